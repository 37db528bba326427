// The sequences and the log-in against the simulated console over a pseudo-terminal, with
// short link time-outs. Each injected fault against each command is the fault matrix's.
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "sim/simulated_console.h"
#include "support/direct_link.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"
#include "support/strict_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvo {
namespace {

using std::chrono::milliseconds;
using test::ScriptedMessages;

class SimulatedConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FreshConsole());
        sequence.wait = [this](milliseconds d) {
            pauses.push_back(d);
            return true;
        };
    }
    void TearDown() override
    {
        connection.reset();
        console->Stop();
    }

    // A console of its own, so nothing still on its way from an earlier exchange can arrive.
    void FreshConsole(std::uint32_t linkTimeoutMs = 200)
    {
        connection.reset();
        if (console) console->Stop();
        sim::ConsoleOptions options;
        options.timing.lateAckDelay = milliseconds(400);
        console = std::make_unique<sim::SimulatedConsole>(options);
        ASSERT_EQ(console->Start(), 0);
        std::unique_ptr<DirectConnection> direct;
        ASSERT_NO_FATAL_FAILURE(test::OpenDirectLink(console->DevicePath(), linkTimeoutMs, direct));
        connection = std::move(direct);
    }

    void Faults(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(console->SetFaults(text, &error)) << error;
    }
    void Maker(int maker)
    {
        ConsoleConfig c = console->Config();
        c.pumpMaker = maker;
        console->SetConfig(c);
    }
    std::vector<int> Codes(int frameClass) const
    {
        std::vector<int> codes;
        for (const auto& f : console->Engine().ReceivedFrames()) {
            if (f[1] == frameClass && (codes.empty() || codes.back() != f[2])) codes.push_back(f[2]);
        }
        return codes;
    }

    std::unique_ptr<sim::SimulatedConsole> console;
    std::unique_ptr<Connection> connection;
    COrvoConfigureDoc doc;
    ScriptedMessages messages;
    SequenceOptions sequence;
    std::vector<milliseconds> pauses;
};

TEST_F(SimulatedConsoleTest, RetrieveReadsTenElevenOrTwelveItems)
{
    struct Case {
        int maker;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {5, {0x0A, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11}},
        {2, {0x0A, 0x03, 0x01, 0x05, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11, 0x13}},
        {4, {0x0A, 0x03, 0x01, 0x12, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x11, 0x13, 0x14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maker);
        ASSERT_NO_FATAL_FAILURE(FreshConsole());
        Maker(c.maker);
        ASSERT_EQ(test::RetrieveShown(doc, connection.get(), messages, sequence), 0);
        EXPECT_EQ(Codes(0x11), c.codes);
        EXPECT_EQ(item_data::ProductList(doc.m_config), item_data::ProductList(console->Config()));
    }
}

TEST_F(SimulatedConsoleTest, UpdateWritesWithAndWithoutKeypadAndStoresEverything)
{
    doc.m_config.pumpMaker = 4;
    doc.m_config.SetProduct(7, "LPG", "Autogas");
    doc.m_config.SetKeyCode(3, 42);
    doc.m_config.SetHose(2, 7, 1, 1, 0, 0);
    doc.m_bKeypadSetup = 0;
    ASSERT_EQ(test::UpdateShown(doc, connection.get(), messages, sequence).result.Code(), 0);
    EXPECT_EQ(Codes(0x12),
              (std::vector<int>{0x15, 0x03, 0x01, 0x12, 0x06, 0x07, 0x0F, 0x0E, 0x04, 0x13, 0x14, 0x0A}));
    EXPECT_EQ(pauses.size(), 13u);
    EXPECT_EQ(console->Config().keyCodes[3], 0);
    EXPECT_EQ(console->Engine().ConfigVersion(), std::optional<std::uint16_t>(117));
    EXPECT_EQ(item_data::TokheimHoseSetup(console->Config(), 2), item_data::TokheimHoseSetup(doc.m_config, 2));

    doc.m_bKeypadSetup = 1;
    ASSERT_EQ(test::UpdateShown(doc, connection.get(), messages, sequence).result.Code(), 0);
    EXPECT_EQ(console->Config().keyCodes[3], 42);
    EXPECT_EQ(item_data::ProductList(console->Config()), item_data::ProductList(doc.m_config));
}

TEST_F(SimulatedConsoleTest, FailingStepsInBothSequences)
{
    Maker(5);
    Faults("11/04:error");
    doc.m_config.SetReceiptLine(0, "old");
    EXPECT_EQ(test::RetrieveShown(doc, connection.get(), messages, sequence), kConsoleErrorReply);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unable to retrieve the price assignment."});
    EXPECT_EQ(FieldText(doc.m_config.receiptLine[0]), std::string(20, ' '));  // already replaced
    EXPECT_FALSE(doc.IsModified());

    messages.Clear();
    Faults("12/01:nak:4,12/04:nak:4");
    doc.m_strLastSync = "before";
    EXPECT_EQ(test::UpdateShown(doc, connection.get(), messages, sequence).result.Code(),
              TransferCode(TransferError::kSendFailed));
    EXPECT_EQ(messages.Texts().size(), 4u);
    EXPECT_EQ(messages.LastText(), "Error! Some or all configuration items failed to update.");
    EXPECT_EQ(doc.m_strLastSync, "before");
    EXPECT_EQ(Codes(0x12).back(), 0x0A);
}

TEST_F(SimulatedConsoleTest, LogInRetriesAndWakesAModemConsole)
{
    SessionOptions session;
    session.wait = [](milliseconds) { return true; };
    Faults("01/02:nak:4");
    Maker(2);
    ASSERT_EQ(LogIn(doc, *connection, session), 0);
    EXPECT_EQ(doc.m_config.pumpMaker, 2);
    EXPECT_EQ(FieldText(doc.m_config.serialNumber), "SIM-0000001");

    // Behind a modem the console hears nothing before the wake-up sequence.
    console->Engine().SetExpectWakeUp(true);
    EXPECT_EQ(LogIn(doc, *connection, session), kLogInFailed);
    // The pause after the wake-up is really taken: without it the purge before the next frame
    // could discard the wake-up before the console has read it.
    session.wait = nullptr;
    session.timings.modemWait = milliseconds(0);
    session.timings.wakeUpPause = milliseconds(50);
    session.modemLink = true;
    EXPECT_EQ(LogIn(doc, *connection, session), 0);
    EXPECT_TRUE(console->Engine().Awake());
}

TEST_F(SimulatedConsoleTest, ClosingTheLinkFromAnotherThreadEndsALogInAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(FreshConsole(5000));  // production time-outs
    Faults("*:silence:*");
    std::thread canceller([this] {
        std::this_thread::sleep_for(milliseconds(100));
        connection->Close();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LogIn(doc, *connection, SessionOptions{}), kLogInFailed);
    canceller.join();
    // Three attempts of four 5 s waits each, had the close not ended them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
}  // namespace orvo

namespace orvo {
namespace {

// Noise before a reply: fewer bytes than a header shift every header read off the frame, so
// the reply is lost - after four misaligned header reads, or after a header read's time-out
// when the last one runs past the reply's end; a whole header's worth is skipped cleanly.
TEST_F(SimulatedConsoleTest, GarbageBeforeAReplyLosesItUnlessItIsAWholeHeader)
{
    struct Case {
        int bytes;
        int result;
    };
    constexpr int kLostReply = ReceiveStepCode(TransferCode(TransferError::kReceiveFailed));
    const Case cases[] = {
        {1, kLostReply}, {2, kLostReply}, {3, ReceiveStepCode(TransferCode(ConnectionError::kReceiveTimeout))},
        {4, kLostReply}, {5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_NO_FATAL_FAILURE(FreshConsole());
        Faults("01/02:garbage:" + std::to_string(c.bytes));
        ConsoleConfig config;
        ConsoleCommands commands(config);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(commands.ReadSerialNumber(*connection).Code(), c.result);
        const auto took = std::chrono::steady_clock::now() - start;
        if (c.result == 0) {
            EXPECT_EQ(FieldText(config.serialNumber), "SIM-0000001");
        }
        if (c.result == 0 || c.result == kLostReply) {
            EXPECT_LT(took, milliseconds(150));  // no time-out spent
        } else {
            EXPECT_GE(took, milliseconds(150));  // the header read's time-out (200 ms here)
        }
    }
}

}  // namespace
}  // namespace orvo
