// The simulated console against the program's own commands over a serial connection, so the
// two sides are checked against each other, faults included.

#include "sim_test_support.h"

#include "link/connection.h"
#include "protocol/console_commands.h"
#include "sim/simulated_console.h"
#include "support/direct_link.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvo::sim::test {
namespace {

// Short link time-outs keep the silent cases quick; the late ACK comes between one and two.
constexpr std::uint32_t kLinkTimeoutMs = 300;
// The first time-out ends at 300 ms and a second would at 600 ms, so at 450 ms the program has
// already repeated its frame when the ACK comes.
constexpr auto kLateAck = 450ms;

// Runs the program's commands over a serial link to a simulated console. A test starts the
// console, which also connects, reads or sets values through `record`, and asks the simulator what
// it received.
class AgainstProgramTest : public ::testing::Test {
protected:
    void StartConsole(ConsoleOptions options = {})
    {
        // Replaces the delay in the test's options, so that it fits kLinkTimeoutMs.
        options.timing.lateAckDelay = kLateAck;
        sim = std::make_unique<SimulatedConsole>(std::move(options));
        ASSERT_EQ(sim->Start(), 0);
        Connect();
    }

    void Connect()
    {
        // A fatal failure inside OpenDirectLink would only leave that helper; the wrapper makes it
        // fatal here too. The console must have started, as its device path is needed.
        ASSERT_NO_FATAL_FAILURE(orvo::test::OpenDirectLink(sim->DevicePath(), kLinkTimeoutMs, link));
    }

    void TearDown() override
    {
        // Null when the console failed to start, since Connect was then not reached.
        if (link) link->Close();
    }

    std::unique_ptr<SimulatedConsole> sim;
    std::unique_ptr<DirectConnection> link;
    ConsoleConfig record;
    // Built from `record` and so declared after it. Reads fill the record, and writes send what it
    // holds at that moment.
    ConsoleCommands commands{record};
};

ConsoleConfig Station()
{
    ConsoleConfig c;
    c.pumpMaker = 4;  // Tokheim: eight hoses, pump types and blend ratios
    c.consoleType = 16;
    c.maxPreset = 1250;
    c.autoAuthorize = 1;
    c.SetProduct(0, "UNL", "Unleaded");
    c.SetProduct(7, "DSL", "Diesel");
    c.SetTank(2, 8, 40000000);
    c.SetPrices(7, 1899, 1999, 2099);
    // Pump and hose count from 0 here, so this is hose 8 of pump 16; the fifth argument is the
    // second tank, checked below as 4.
    c.SetHose(15, 7, 8, 3, 4, 0);
    c.SetServiceType(3, 2);
    c.SetSelectType(4, 1);
    c.SetTokheimPumpType(5, 2);
    c.SetCardReader(6, 1);
    c.SetReceiptLine(3, "Thank you");
    c.SetKeyCode(32, 0x7F);
    c.SetBlendRatio(2, 40);
    return c;
}

TEST_F(AgainstProgramTest, RetrievesAndSendsAWholeConfiguration)
{
    ConsoleOptions options;
    options.config = Station();
    options.firmwareVersion = "ORV 9.99";
    StartConsole(options);

    ASSERT_EQ(commands.ReadFirmwareVersion(*link).Code(), 0);
    EXPECT_EQ(FieldText(record.firmwareVersion), "ORV 9.99");
    ASSERT_EQ(commands.ReadSerialNumber(*link).Code(), 0);
    ASSERT_EQ(commands.ReadConsoleSetup(*link).Code(), 0);
    ASSERT_EQ(commands.ReadProductList(*link).Code(), 0);
    ASSERT_EQ(commands.ReadTankAssignment(*link).Code(), 0);
    ASSERT_EQ(commands.ReadTokheimHoseSetup(*link).Code(), 0);
    ASSERT_EQ(commands.ReadReceiptHeader(*link).Code(), 0);
    ASSERT_EQ(commands.ReadServiceTypes(*link).Code(), 0);
    ASSERT_EQ(commands.ReadSelectTypes(*link).Code(), 0);
    ASSERT_EQ(commands.ReadCardReaderFlags(*link).Code(), 0);
    ASSERT_EQ(commands.ReadPriceAssignment(*link).Code(), 0);
    ASSERT_EQ(commands.ReadKeypadSetup(*link).Code(), 0);
    ASSERT_EQ(commands.ReadBlendRatios(*link).Code(), 0);
    ASSERT_EQ(commands.ReadTokheimPumpTypes(*link).Code(), 0);

    const ConsoleConfig station = Station();
    EXPECT_EQ(record.pumpMaker, 4);
    EXPECT_EQ(record.maxPreset, 1250);
    EXPECT_EQ(record.autoAuthorize, 1);
    EXPECT_EQ(record.productName, station.productName);
    EXPECT_EQ(record.tankAssignment[2].volume, 40000000u);
    EXPECT_EQ(record.priceAssignment[7].fullPrice, 2099);
    EXPECT_EQ(record.pumpSetup[15].hoses[7].secondTank, 4);
    EXPECT_EQ(record.pumpSetup[3].serviceType, 2);
    EXPECT_EQ(record.pumpSetup[4].selectType, 1);
    EXPECT_EQ(record.pumpSetup[5].tokheimPumpType, 2);
    EXPECT_EQ(record.pumpSetup[6].hasCardReader, 1);
    EXPECT_EQ(record.receiptLine, station.receiptLine);
    EXPECT_EQ(record.keyCodes, station.keyCodes);
    EXPECT_EQ(record.blendRatio, station.blendRatio);

    // Back the other way, changed.
    record.SetPrices(0, 1111, 2222, 3333);
    record.SetHose(0, 0, 1, 2, 3, 0);
    record.SetMaxPreset(800);
    ASSERT_EQ(record.SetManagerPassword("2468"), 0);
    // Year 28 is a leap year, so 29 February is a valid date.
    ASSERT_EQ(record.SetDate(2, 29, 28), 0);
    ASSERT_EQ(commands.WriteConfigVersion(*link).Code(), 0);
    ASSERT_EQ(commands.WritePriceAssignment(*link).Code(), 0);
    ASSERT_EQ(commands.WriteTokheimHoseSetup(*link).Code(), 0);
    ASSERT_EQ(commands.WriteConsoleSetup(*link).Code(), 0);
    ASSERT_EQ(commands.WriteManagerPassword(*link).Code(), 0);
    // None of the writes so far may count as setting the date.
    EXPECT_FALSE(sim->LastDateSet().has_value());
    ASSERT_EQ(commands.WriteDate(*link).Code(), 0);
    ASSERT_EQ(record.SetTime(11, 5, 0, 1, 1), 0);
    ASSERT_EQ(commands.WriteTime(*link).Code(), 0);
    ASSERT_EQ(commands.EndSession(*link).Code(), 0);
    // The count is already reached, so this holds at once, while one frame more does not come
    // within 10 ms: nothing follows the end of the session.
    EXPECT_TRUE(sim->WaitForFrames(sim->FramesReceived(), 1ms));
    EXPECT_FALSE(sim->WaitForFrames(sim->FramesReceived() + 1, 10ms));

    ASSERT_TRUE(sim->LastDateSet().has_value());
    EXPECT_EQ(sim->LastDateSet()->year, 28);
    ASSERT_TRUE(sim->LastTimeSet().has_value());
    EXPECT_EQ(sim->LastTimeSet()->hour, 11);
    EXPECT_EQ(sim->LastTimeSet()->pm, 1);

    const ConsoleConfig held = sim->Config();
    EXPECT_EQ(held.priceAssignment[0].miniPrice, 2222);
    EXPECT_EQ(held.pumpSetup[0].hoses[0].secondTank, 3);
    EXPECT_EQ(held.maxPreset, 800);
    EXPECT_EQ(held.month, 2);
    EXPECT_EQ(held.day, 29);
    EXPECT_EQ(sim->Engine().ConfigVersion(), 117);
    EXPECT_EQ(sim->Engine().SignOffs(), 1);
    ASSERT_EQ(sim->ReceivedPasswords().size(), 1u);
    EXPECT_EQ(sim->ReceivedPasswords()[0].digits, "2468");
}

TEST_F(AgainstProgramTest, FaultsShowInTheProgramsResults)
{
    struct Case {
        const char* faults;
        int result;  // of ReadConsoleSetup
        int frames;  // console setup frames the console took in; -1: not checked
    };
    // The program sends a frame at most four times: after three NAKs the fourth try succeeds,
    // after four the command fails. With a bad checksum the request was accepted and the reply is
    // what repeats, so the frame count stays 1.
    const Case cases[] = {
        {"0A:nak:3", 0, 4},
        {"0A:nak:4", TransferCode(TransferError::kSendFailed), 4},
        {"0A:silence:4", TransferCode(ConnectionError::kReceiveTimeout), 4},
        {"0A:error", kConsoleErrorReply, 1},
        {"0A:badsum", 0, 1},
        {"0A:badsum:4", ReceiveStepCode(TransferCode(TransferError::kReceiveFailed)), 1},
        {"0A:garbage", 0, 1},
        {"0A:dup", 0, 1},
        {"0A:lateack", 0, -1},  // the repetition may or may not fall into the busy time
    };
    StartConsole();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        // FramesReceived counts on from case to case, as one console serves them all, so each case
        // needs its own starting point.
        const int before = sim->FramesReceived();
        ASSERT_TRUE(sim->SetFaults(c.faults));
        EXPECT_EQ(commands.ReadConsoleSetup(*link).Code(), c.result);
        if (c.frames >= 0) {
            EXPECT_EQ(sim->FramesReceived() - before, c.frames);
        }
        // The line is usable again for the next command, stale bytes and all.
        sim->SetFaults(std::vector<FaultRule>{});
        EXPECT_EQ(commands.ReadSerialNumber(*link).Code(), 0);
    }
}

TEST_F(AgainstProgramTest, AnIgnoredWriteLooksSentButIsNotKept)
{
    ConsoleOptions options;
    // The rule hits the first service types write. The second, with the record unchanged, gets
    // through.
    options.faults = {FaultRule{std::uint8_t{0x12}, std::uint8_t{0x07}, FaultKind::kIgnore, 1, 1}};
    StartConsole(options);
    record.SetServiceType(0, 1);
    // Result 0 tells that the exchange went well, not that the console kept the value.
    EXPECT_EQ(commands.WriteServiceTypes(*link).Code(), 0);
    EXPECT_EQ(sim->Config().pumpSetup[0].serviceType, 0);
    EXPECT_EQ(commands.WriteServiceTypes(*link).Code(), 0);
    EXPECT_EQ(sim->Config().pumpSetup[0].serviceType, 1);
}

TEST_F(AgainstProgramTest, LineDropFailsTheReadWithAConnectionError)
{
    ConsoleOptions options;
    options.faults = {FaultRule{std::nullopt, std::uint8_t{0x0A}, FaultKind::kDrop, 1, 1}};
    StartConsole(options);
    const int result = commands.ReadConsoleSetup(*link).Code();
    EXPECT_GT(result, ReceiveStepCode(kConnectionErrorBase));  // a connection error of the receive step
    EXPECT_NE(result, ReceiveStepCode(TransferCode(ConnectionError::kReceiveTimeout)))
        << "a hang-up, not a time-out";
    EXPECT_EQ(sim->LineDrops(), 1);
    // After a hang-up the old link is closed before Connect replaces it. The rule is spent by
    // then, so the second read goes through.
    link->Close();
    Connect();  // the fresh line
    EXPECT_EQ(commands.ReadConsoleSetup(*link).Code(), 0);
}

TEST_F(AgainstProgramTest, PacedReadLastsAtLeastItsWireTime)
{
    ConsoleOptions options;
    // The bound below is 6 + 1 + 174 = 181 bytes at the default byte time. Of the 174, 6 are
    // framing and 168 are product data. It is a lower bound, since a busy machine may take longer.
    options.pace = true;
    StartConsole(options);
    // Taken after StartConsole, so opening the link does not count towards the time.
    const auto start = SimClock::now();
    ASSERT_EQ(commands.ReadProductList(*link).Code(), 0);
    // 6 bytes out, the ACK and 174 bytes back.
    EXPECT_GE(SimClock::now() - start, 181 * ConsoleTiming{}.byteTime);
}

}  // namespace
}  // namespace orvo::sim::test
