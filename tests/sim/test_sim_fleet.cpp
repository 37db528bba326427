// A fleet behind one simulated modem: each dialled number reaches a console of its own, with
// its own configuration, identity and state; a number that is none of them gets NO ANSWER.

#include "link/modem_answer_loop.h"
#include "link/tapi_connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/session.h"
#include "protocol/wire_constants.h"
#include "sim/console_file.h"
#include "sim/sim_modem_cli.h"
#include "sim/sim_modem_console.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace orvo::sim {
namespace {

using namespace std::chrono_literals;

// Each row goes through ParseStationOption. A refused row has to leave an error text, since that
// text is what the user gets to see; an accepted row is compared field by field.
TEST(SimStation, ParsesNumberFileAndIdentityAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool ok;
        const char* key;
        const char* file;
        const char* firmware;  // nullptr: not given
        const char* serial;
    };
    // A comma ends the file name only where a known key follows: "a,b.ocf,serial=SN-2" gives the
    // file "a,b.ocf" and the serial number "SN-2". The refused rows lack the equals sign, the file
    // or the number, hold a semicolon in the number, exceed a length (11 characters of firmware,
    // 16 of serial) or give a key twice.
    const Case cases[] = {
        {"555-0101=north.ocf", true, "5550101", "north.ocf", nullptr, nullptr},
        {"(555) 0102=a,b.ocf,serial=SN-2,firmware=ORV 5.00", true, "5550102", "a,b.ocf", "ORV 5.00", "SN-2"},
        {"*70 5550103=/x/y.ocf,firmware=", true, "*705550103", "/x/y.ocf", "", nullptr},
        {"north.ocf", false, "", "", nullptr, nullptr},
        {"555-0101=", false, "", "", nullptr, nullptr},
        {"=north.ocf", false, "", "", nullptr, nullptr},
        {"555;rm=north.ocf", false, "", "", nullptr, nullptr},
        {"5550101=n.ocf,firmware=ELEVEN CHAR", false, "", "", nullptr, nullptr},
        {"5550101=n.ocf,serial=SIXTEEN-CHARACTE", false, "", "", nullptr, nullptr},
        {"5550101=n.ocf,serial=A,serial=B", false, "", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto given = ParseStationOption(c.text, error);
        // Fatal on a mismatch, because the lines below dereference the result of an accepted row.
        ASSERT_EQ(given.has_value(), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        // The number is compared by its dial key, which drops spaces, hyphens and brackets but
        // keeps a star: "*70 5550103" becomes "*705550103".
        EXPECT_EQ(DialKey(given->number), c.key) << c.text;
        EXPECT_EQ(given->file, c.file) << c.text;
        // Presence is checked apart from the value, so that "firmware=" (given, but empty) stays
        // distinct from no firmware at all.
        EXPECT_EQ(given->firmwareVersion.has_value(), c.firmware != nullptr) << c.text;
        if (c.firmware) {
            EXPECT_EQ(*given->firmwareVersion, c.firmware) << c.text;
        }
        EXPECT_EQ(given->serialNumber.has_value(), c.serial != nullptr) << c.text;
        if (c.serial) {
            EXPECT_EQ(*given->serialNumber, c.serial) << c.text;
        }
    }
    // The prefix "SIM-" takes 4 of the 15 characters and leaves 11 digits. The second number has
    // 13 digits, 1555123456789, so its first two are dropped and 55123456789 remains.
    EXPECT_EQ(DerivedSerialNumber("555-0101"), "SIM-5550101");
    // Fifteen characters at most: the last digits stay, as they tell stations apart.
    EXPECT_EQ(DerivedSerialNumber("+1 (555) 123-456789"), "SIM-55123456789");
}

// ApplySimModemOption judges one option at a time (1 taken, -1 refused), while
// SimModemUsageProblem judges the finished set and returns an empty string when it fits together.
TEST(SimStation, StationOptionsGoWithTheModemOnlyAndNumbersOnce)
{
    SimModemCli cli;
    std::string error;
    EXPECT_EQ(ApplySimModemOption("--station", "555-0101=a.ocf", cli, error), 1);
    EXPECT_EQ(ApplySimModemOption("--station", "5550102=b.ocf", cli, error), 1);
    // Written with a space instead of a hyphen, but the same dial key as the first station,
    // 5550101, so it counts as a repeat.
    EXPECT_EQ(ApplySimModemOption("--station", "555 0101=c.ocf", cli, error), -1);
    EXPECT_NE(error.find("given twice"), std::string::npos) << error;
    // The refused option must not leave a half-made third station behind.
    ASSERT_EQ(cli.stations.size(), 2u);
    EXPECT_NE(SimModemUsageProblem(cli, false), "");  // no --modem
    // The modem option comes after the stations here and still clears the problem, so the order on
    // the command line does not matter.
    ASSERT_EQ(ApplySimModemOption("--modem", "", cli, error), 1);
    EXPECT_EQ(SimModemUsageProblem(cli, false), "");

    // A save directory is taken as an option by itself; only the check of the whole set finds that
    // there is no station to go with it.
    SimModemCli saveOnly;
    ASSERT_EQ(ApplySimModemOption("--modem", "", saveOnly, error), 1);
    ASSERT_EQ(ApplySimModemOption("--save-dir", "/tmp", saveOnly, error), 1);
    EXPECT_NE(SimModemUsageProblem(saveOnly, true), "");  // nothing to save there
}

// The modem alone, on a made-up clock: the number picks the console that gets the frames.
TEST(SimFleet, TheDialledNumberPicksTheConsoleAndAnUnknownOneGetsNoAnswer)
{
    // The modem reaches the stations through plain pointers, so the consoles are declared before
    // it and outlive it.
    ConsoleEngine own;
    ConsoleEngine north;
    ConsoleEngine south;
    SimModemOptions options;
    options.connectDelay = 10ms;
    SimModem modem(own, options);
    // The keys are bare digits, while the test dials "555-0102" further down: the modem has to
    // reduce the dialled number before it looks it up.
    modem.SetStations({{"5550101", &north}, {"5550102", &south}});
    SimTime now = SimClock::now();
    const auto send = [&](const std::string& text) {
        modem.Receive(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), now);
    };
    // Only output due at the current made-up time comes out, so the clock has to be moved past a
    // delay before its result can be seen.
    const auto drain = [&] {
        SimOutput out = modem.TakeDue(now);
        return std::string(out.bytes.begin(), out.bytes.end());
    };

    // With echo off, later drains hold result codes alone. The drain after it throws away the echo
    // and the OK of this command.
    send("ATE0\r");
    drain();
    send("ATDT5550199\r");
    // 20 ms is past the connect delay of 10 ms, so the outcome of the dial is due.
    now += 20ms;
    EXPECT_EQ(drain(), "\r\nNO ANSWER\r\n");
    // The failed dial has to end in command mode, or the next dial would not be read as a command.
    EXPECT_EQ(modem.State(), SimModemState::kCommand);

    send("ATDT555-0102\r");
    now += 20ms;
    EXPECT_EQ(drain(), "\r\nCONNECT 33600\r\n");
    // The wake-up sequence wakes the dialled console, not the others.
    EXPECT_FALSE(south.Awake());
    // The modem is online now, so these bytes pass through to the dialled console instead of being
    // read as a command.
    modem.Receive(kModemWakeUp, now);
    (void)drain();
    EXPECT_TRUE(south.Awake());
    EXPECT_FALSE(north.Awake());
    EXPECT_FALSE(own.Awake());
}

// The whole way over a pseudo-terminal with the program's modem connection: each number logs
// in to its own console, and what one is sent stays with it.
struct FleetCall : ::testing::Test {
    std::unique_ptr<SimModemConsole> sim;

    // A null firmware or serial number leaves the default of ConsoleOptions in place.
    static ConsoleOptions Console(std::uint16_t selfPrice, const char* firmware, const char* serial)
    {
        ConsoleOptions console;
        console.config.priceAssignment[0].selfPrice = selfPrice;
        if (firmware) console.firmwareVersion = firmware;
        if (serial) console.serialNumber = serial;
        return console;
    }

    void SetUp() override
    {
        SimModemConsoleOptions options;
        options.modem.connectDelay = 20ms;
        // Shorter than the 30 ms guard that Dial gives the connection, so a pause of that length
        // is long enough for the modem to accept the escape.
        options.modem.guardTime = 20ms;
        // The stations differ in price, firmware and serial number, so a call that lands on the
        // wrong console shows in each of the three.
        options.stations.push_back({"555-0101", Console(1999, "ORV 4.12", "NORTH-1")});
        options.stations.push_back({"555-0102", Console(2049, "ORV 5.00", "SOUTH-2")});
        sim = std::make_unique<SimModemConsole>(std::move(options));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // simulator without checking it.
        ASSERT_EQ(sim->Start(), 0);
    }

    // Returns a connection that is set up but not opened, so each test can judge the outcome of
    // Open itself.
    std::unique_ptr<TapiConnection> Dial(const char* number)
    {
        ModemEntry entry;
        entry.name = "Simulated modem";
        entry.device = sim->DevicePath();
        TapiEnvironment env;
        // The one entry points at the pseudo-terminal, in place of the machine's own modem list.
        // It is captured by copy, because the function is kept in the environment and may run
        // after this scope has ended.
        env.loadModems = [entry](ModemList& list) {
            list = ModemList({entry});
            return true;
        };
        env.timings.call = 2s;
        env.timings.drop = 3s;
        env.timings.command = 1s;
        env.timings.guard = 30ms;
        env.timings.dtrLow = 10ms;
        env.timings.write = 1s;
        int selected = -1;
        auto connection = std::make_unique<TapiConnection>(0, std::move(env), &selected);
        EXPECT_EQ(selected, 0);
        connection->SetPhoneNumber(number);
        EXPECT_EQ(ApplyConsoleLinkSettings(*connection, 300), ConnectionError::kNoError);
        return connection;
    }

    // Cuts the production waits of 15 s and 1 s to 10 ms each, as the simulated console needs no
    // time to settle.
    static SessionOptions Session()
    {
        SessionOptions options;
        options.timings.modemWait = 10ms;
        options.timings.wakeUpPause = 10ms;
        return options;
    }
};

TEST_F(FleetCall, EachNumberReachesItsOwnConsoleWithItsOwnState)
{
    struct Case {
        const char* number;
        const char* firmware;
        const char* serial;
        std::uint16_t selfPrice;
    };
    // The second number is spelled differently from the "555-0102" it was registered under, and
    // has to reach the same station.
    const Case cases[] = {
        {"555-0101", "ORV 4.12", "NORTH-1", 1999},
        {"(555) 0102", "ORV 5.00", "SOUTH-2", 2049},
    };
    for (const Case& c : cases) {
        auto connection = Dial(c.number);
        ASSERT_EQ(connection->Open(), ConnectionError::kNoError)
            << c.number << ": " << connection->FailureDetail();
        COrvoConfigureDoc doc;
        ASSERT_EQ(LogIn(doc, *connection, Session()), 0) << c.number;
        EXPECT_STREQ(doc.m_config.firmwareVersion.data(), c.firmware);
        EXPECT_STREQ(doc.m_config.serialNumber.data(), c.serial);
        // The commands work on the document's own configuration: a read fills it and a write sends
        // what it holds.
        ConsoleCommands commands(doc.m_config);
        ASSERT_EQ(commands.ReadPriceAssignment(*connection).Code(), 0) << c.number;
        EXPECT_EQ(doc.m_config.priceAssignment[0].selfPrice, c.selfPrice) << c.number;
        // A write reaches this console only.
        doc.m_config.priceAssignment[0].selfPrice = static_cast<std::uint16_t>(c.selfPrice + 1);
        ASSERT_EQ(commands.WritePriceAssignment(*connection).Code(), 0) << c.number;
        // Takes over the connection and ends the call, which frees the modem for the next number.
        EXPECT_EQ(EndConnection(doc.m_config, std::move(connection), Session()), ConnectionError::kNoError);
    }
    // Read after both calls, so a second write that strayed to the first console would show: 1999
    // + 1 = 2000 here, 2049 + 1 = 2050 there.
    EXPECT_EQ(sim->Station("5550101")->Config().priceAssignment[0].selfPrice, 2000);
    EXPECT_EQ(sim->Station("5550102")->Config().priceAssignment[0].selfPrice, 2050);
    EXPECT_EQ(sim->Engine().FramesReceived(), 0);  // the modem's own console heard nothing
    EXPECT_EQ(sim->Station("555-0101")->Violations() + sim->Station("555-0102")->Violations(), 0);
}

TEST_F(FleetCall, ANumberOfNoStationEndsInNoAnswer)
{
    auto connection = Dial("555-0199");
    EXPECT_NE(connection->Open(), ConnectionError::kNoError);
    EXPECT_NE(connection->FailureDetail().find("NO ANSWER"), std::string::npos) << connection->FailureDetail();
    // An unanswered dial does not count as a call.
    EXPECT_EQ(sim->Modem().Calls(), 0);
}

TEST(SimFleetSave, TheSavedConsoleKeepsItsStationsIdentity)
{
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orvo-fleet-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    COrvoConfigureDoc station;
    station.OnNewDocument();
    station.m_strSystemName = "North";
    station.m_strTelephone = "555-0101";
    station.m_bDirectConnection = 0;
    ASSERT_TRUE(station.OnSaveDocument((dir / "north.ocf").string()).ok);

    // The price is changed in a copy only. After the save, 3499 can have come only from the held
    // configuration, and the name and telephone number only from north.ocf.
    ConsoleConfig held = station.m_config;
    held.priceAssignment[2].fullPrice = 3499;
    std::string error;
    ASSERT_TRUE(SaveStationConsoleFile((dir / "5550101.ocf").string(), (dir / "north.ocf").string(), held, &error))
        << error;
    COrvoConfigureDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument((dir / "5550101.ocf").string()).ok);
    EXPECT_EQ(saved.m_strSystemName, "North");
    EXPECT_EQ(saved.m_strTelephone, "555-0101");
    EXPECT_EQ(saved.m_bDirectConnection, 0);
    EXPECT_EQ(saved.m_config.priceAssignment[2].fullPrice, 3499);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvo::sim
