// The simulated modem on its own (a made-up clock), and the modem connection against it on a
// real pseudo-terminal: dialling, answering, the failures of a call, cancelling, the log-in
// with its wake-up sequence, and the answer loop.

#include "link/modem_answer_loop.h"
#include "link/tapi_connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "protocol/timings.h"
#include "protocol/wire_constants.h"
#include "sim/sim_modem.h"
#include "sim/sim_modem_cli.h"
#include "sim/sim_modem_console.h"
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace orvo::sim {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// The modem alone.

struct ModemHarness {
    // Runs the modem without threads or real waiting: a test sends text, moves the clock by hand
    // and drains what has become due.
    explicit ModemHarness(SimModemOptions options = {}) : modem(console, std::move(options)) {}

    // The bytes arrive at the current made-up time, and sending does not move the clock.
    // Everything in one call therefore arrives at the same instant, which matters for the guard
    // times of the escape.
    void Send(const std::string& text)
    {
        modem.Receive(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), now);
    }
    // Takes the output that is due by now out of the modem, so the next drain shows only what came
    // after.
    std::string Drain()
    {
        SimOutput out = modem.TakeDue(now);
        return std::string(out.bytes.begin(), out.bytes.end());
    }
    // Moves the clock without telling the modem, which learns of the new time at the next Send or
    // Drain.
    void Advance(SimClock::duration by) { now += by; }

    // Declared before the modem, because members are built in this order and the modem is
    // constructed with the console.
    ConsoleEngine console;
    SimModem modem;
    SimTime now = SimClock::now();
};

TEST(SimModem, AnswersCommandsWithEchoUntilEchoIsOff)
{
    ModemHarness h;
    h.Send("ATZ\r");
    EXPECT_EQ(h.Drain(), "ATZ\r\r\nOK\r\n");
    // A chain of settings gets one OK. The line that turns echo off is still echoed itself, as
    // echo was on while it arrived; the plain AT after it is not.
    h.Send("ATE0V1X4&C1&D2S0=0\r");
    EXPECT_EQ(h.Drain(), "ATE0V1X4&C1&D2S0=0\r\r\nOK\r\n");
    h.Send("AT\r");
    EXPECT_EQ(h.Drain(), "\r\nOK\r\n");
    h.Send("HELLO\r");  // no AT: no answer
    EXPECT_EQ(h.Drain(), "");
}

TEST(SimModem, DialReportsItsOutcomeAfterTheDelay)
{
    struct Case {
        SimDialOutcome outcome;
        const char* said;
        SimModemState after;
    };
    // Outcomes other than a connection return the modem to command mode, except the silent one: it
    // says nothing and goes on dialling until something else ends it.
    const Case cases[] = {
        {SimDialOutcome::kConnect, "\r\nCONNECT 33600\r\n", SimModemState::kOnline},
        {SimDialOutcome::kBusy, "\r\nBUSY\r\n", SimModemState::kCommand},
        {SimDialOutcome::kNoAnswer, "\r\nNO ANSWER\r\n", SimModemState::kCommand},
        {SimDialOutcome::kNoCarrier, "\r\nNO CARRIER\r\n", SimModemState::kCommand},
        {SimDialOutcome::kNoDialtone, "\r\nNO DIALTONE\r\n", SimModemState::kCommand},
        {SimDialOutcome::kSilent, "", SimModemState::kDialling},
    };
    for (const Case& c : cases) {
        SimModemOptions options;
        options.dialOutcome = c.outcome;
        options.connectDelay = 500ms;
        ModemHarness h(options);
        h.Send("ATE0\r");
        h.Drain();
        h.Send("ATDT555-1234\r");
        // 499 ms and then 1 ms more pin the delay exactly: nothing is said just before 500 ms, and
        // the result is there at 500 ms.
        h.Advance(499ms);
        EXPECT_EQ(h.Drain(), "");
        h.Advance(1ms);
        EXPECT_EQ(h.Drain(), c.said);
        EXPECT_EQ(h.modem.State(), c.after);
        // The number is kept as it was dialled, hyphen included, whatever the outcome of the call.
        EXPECT_EQ(h.modem.DialledNumbers(), std::vector<std::string>{"555-1234"});
    }
}

TEST(SimModem, AnyCharacterAbortsADial)
{
    ModemHarness h;
    // Two command lines in one go are handled in order, so echo is already off when the dial
    // arrives.
    h.Send("ATE0\rATDT1\r");
    h.Drain();
    // The clock has not moved since the dial, so its result is still pending. Even a lone carriage
    // return ends the attempt.
    h.Send("\r");
    EXPECT_EQ(h.Drain(), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(h.modem.State(), SimModemState::kCommand);
}

// The escape needs silence before the three pluses and again after them. It only brings the modem
// to command mode with the call still up; ATH0 then ends the call.
TEST(SimModem, EscapeNeedsItsGuardTimesThenAthHangsUp)
{
    SimModemOptions options;
    // Without a delay the connection is due at once, so the first drain already finds the modem
    // online and the clock can stay put.
    options.connectDelay = 0ms;
    options.guardTime = 100ms;
    ModemHarness h(options);
    h.Send("ATE0\rATDT1\r");
    h.Drain();
    ASSERT_EQ(h.modem.State(), SimModemState::kOnline);

    // Pluses right after other data are data.
    h.Advance(200ms);
    // The x and the pluses arrive at the same instant, so the silence before the pluses is
    // missing. The 200 ms that follow do not make up for it.
    h.Send("x+++");
    h.Advance(200ms);
    EXPECT_EQ(h.Drain(), "");
    EXPECT_EQ(h.modem.State(), SimModemState::kOnline);

    h.Advance(200ms);
    h.Send("+++");
    // With a guard time of 100 ms, nothing is said after 99 ms, and the OK comes with the last
    // millisecond.
    h.Advance(99ms);
    EXPECT_EQ(h.Drain(), "");
    h.Advance(1ms);
    EXPECT_EQ(h.Drain(), "\r\nOK\r\n");
    // This state is distinct from kCommand because the call is still up: the hang-up is counted
    // only after ATH0.
    EXPECT_EQ(h.modem.State(), SimModemState::kOnlineCommand);
    h.Send("ATH0\r");
    EXPECT_EQ(h.Drain(), "\r\nOK\r\n");
    EXPECT_EQ(h.modem.State(), SimModemState::kCommand);
    EXPECT_EQ(h.modem.HangUps(), 1);
}

// The escape is made by the guard time passing, not by the modem looking: a command that
// comes after it finds the modem in command mode even when nothing looked in between.
TEST(SimModem, TheEscapeHoldsWhenTheNextCommandComesBeforeTheModemLooked)
{
    SimModemOptions options;
    options.connectDelay = 0ms;
    options.guardTime = 100ms;
    ModemHarness h(options);
    h.Send("ATE0\rATDT1\r");
    h.Drain();
    ASSERT_EQ(h.modem.State(), SimModemState::kOnline);
    h.Advance(200ms);
    h.Send("+++");
    // 150 ms is past the guard time of 100 ms, but there is no drain here, so the modem first
    // hears of the passed time with the next command.
    h.Advance(150ms);
    h.Send("ATH0\r");
    // The first OK belongs to the escape and the second to ATH0. Had the command been taken as
    // call data, neither the second OK nor the hang-up would be there.
    EXPECT_EQ(h.Drain(), "\r\nOK\r\n\r\nOK\r\n");
    EXPECT_EQ(h.modem.State(), SimModemState::kCommand);
    EXPECT_EQ(h.modem.HangUps(), 1);
}

// Both runs are the same up to the answer; only the result after the connect delay tells them
// apart.
TEST(SimModem, RingsUntilAnsweredAndTheCallerMayGiveUp)
{
    for (bool callerHangsUp : {false, true}) {
        SimModemOptions options;
        options.ringing = true;
        options.ringDelay = 500ms;
        options.ringInterval = 1s;
        options.connectDelay = 100ms;
        options.callerHangsUp = callerHangsUp;
        ModemHarness h(options);
        // The first ring comes at the ring delay of 500 ms and the next one ring interval later,
        // at 1500 ms.
        h.Advance(500ms);
        EXPECT_EQ(h.Drain(), "\r\nRING\r\n");
        h.Advance(1s);
        EXPECT_EQ(h.Drain(), "\r\nRING\r\n");
        h.Send("ATA\r");
        EXPECT_EQ(h.Drain(), "ATA\r");  // the echo; the result comes after the delay
        h.Advance(100ms);
        EXPECT_EQ(h.Drain(), callerHangsUp ? "\r\nNO CARRIER\r\n" : "\r\nCONNECT 33600\r\n");
        EXPECT_EQ(h.modem.State(), callerHangsUp ? SimModemState::kCommand : SimModemState::kOnline);
    }
}

// A call can end from the line side as well as by command. Both ways count as a hang-up, and after
// the first the modem takes a new dial.
TEST(SimModem, DtrDropAndLineResetEndTheCall)
{
    SimModemOptions options;
    options.connectDelay = 0ms;
    ModemHarness h(options);
    h.Send("ATE0\rATDT1\r");
    h.Drain();
    // The drop takes effect at once: NO CARRIER is due without the clock moving.
    h.modem.DtrDropped(h.now);
    EXPECT_EQ(h.Drain(), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(h.modem.State(), SimModemState::kCommand);
    h.Send("ATDT1\r");
    h.Drain();
    h.modem.LineReset();
    EXPECT_EQ(h.modem.State(), SimModemState::kCommand);
    // One for the dropped DTR and one for the line reset.
    EXPECT_EQ(h.modem.HangUps(), 2);
}

// Each row starts with fresh settings, so no option can lean on one taken before it. A refused
// value has to come with an error text.
TEST(SimModemCli, TakesItsOptionsAndRefusesBadValues)
{
    struct Case {
        std::vector<std::string> args;
        int taken;  // 1 taken, 0 not ours, -1 refused
    };
    const Case cases[] = {
        {{"--modem"}, 1},
        {{"--dial-result", "busy"}, 1},
        {{"--dial-result", "maybe"}, -1},
        {{"--dial-result"}, -1},
        {{"--connect-delay", "250"}, 1},
        {{"--connect-delay", "-5"}, -1},
        {{"--carrier-loss", "900"}, 1},
        {{"--ring"}, 1},
        {{"--caller-hangs-up"}, 1},
        {{"--pace"}, 0},
    };
    for (const Case& c : cases) {
        SimModemCli cli;
        std::string error;
        // A missing value reaches the option as an empty one.
        const std::string value = c.args.size() > 1 ? c.args[1] : "";
        EXPECT_EQ(ApplySimModemOption(c.args[0], value, cli, error), c.taken) << c.args[0];
        if (c.taken < 0) {
            EXPECT_FALSE(error.empty());
        }
    }
    // A return of 1 alone does not show that the value was stored, so one option is followed into
    // the modem settings.
    SimModemCli cli;
    std::string error;
    ASSERT_EQ(ApplySimModemOption("--dial-result", "noanswer", cli, error), 1);
    EXPECT_EQ(cli.modem.dialOutcome, SimDialOutcome::kNoAnswer);
}

// ---------------------------------------------------------------------------------------------
// The modem connection against the simulated modem on a pseudo-terminal.

TapiTimings ShortTapiTimings()
{
    // Production waits up to 60 s for a call and 10 s for a drop; these limits let the failing
    // calls end within seconds. The guard of 60 ms stays above the modem's 20 ms set in StartSim.
    TapiTimings t;
    t.call = 2s;
    t.drop = 3s;
    t.command = 1s;
    t.guard = 60ms;
    t.dtrLow = 10ms;
    t.write = 1s;
    return t;
}

// The production waits of 15 s for the modem and 1 s after the wake-up become 10 ms each.
SessionOptions ShortSession()
{
    SessionOptions options;
    options.timings.modemWait = 10ms;
    options.timings.wakeUpPause = 10ms;
    return options;
}

// Counts the entries of this process's descriptor directory, which exists on Linux. The iterator
// holds a descriptor of its own while it counts, so the number is useful only against another
// count made the same way.
int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// The simulator is not started in SetUp, because each test needs modem options of its own.
// StartSim has to come before Connect or Environment, which ask the simulator for its device path.
struct ModemCall : ::testing::Test {
    std::unique_ptr<SimModemConsole> sim;

    // The options are taken by value and their guard time is overwritten, so a guard time set by a
    // caller has no effect.
    void StartSim(SimModemOptions modem, std::vector<FaultRule> faults = {})
    {
        SimModemConsoleOptions options;
        options.console.firmwareVersion = "SIM 7.01";
        options.console.serialNumber = "MODEM-0042";
        options.console.faults = std::move(faults);
        modem.guardTime = 20ms;
        options.modem = std::move(modem);
        sim = std::make_unique<SimModemConsole>(std::move(options));
        ASSERT_EQ(sim->Start(), 0);
    }

    // A call that rings at once and every 100 ms, its carrier up `connectDelay` after the answer.
    static SimModemOptions Ringing(std::chrono::milliseconds connectDelay)
    {
        SimModemOptions modem;
        modem.ringing = true;
        modem.ringDelay = 0ms;
        modem.ringInterval = 100ms;
        modem.connectDelay = connectDelay;
        return modem;
    }

    // A fresh environment for each connection. The modem list holds only the simulated device, so
    // index 0 is the right choice whatever the machine has installed.
    TapiEnvironment Environment()
    {
        ModemEntry entry;
        entry.name = "Simulated modem";
        entry.device = sim->DevicePath();
        TapiEnvironment env;
        // Captures the entry by copy, as the function outlives this scope inside the environment.
        env.loadModems = [entry](ModemList& list) {
            list = ModemList({entry});
            return true;
        };
        env.timings = ShortTapiTimings();
        return env;
    }

    // A modem connection with the console link settings, short read time-outs.
    std::unique_ptr<TapiConnection> Connect(bool answer, const char* number = "555-1234")
    {
        int selected = -1;
        auto connection = std::make_unique<TapiConnection>(0, Environment(), &selected);
        EXPECT_EQ(selected, 0) << connection->FailureDetail();
        // The connection either waits for a call or dials a number; a number passed along with
        // answer mode is not used.
        if (answer) {
            connection->SetAnswerMode(true);
        } else {
            connection->SetPhoneNumber(number);
        }
        EXPECT_EQ(ApplyConsoleLinkSettings(*connection, 300), ConnectionError::kNoError);
        return connection;
    }
};

TEST_F(ModemCall, DialsLogsInAndHangsUp)
{
    SimModemOptions modem;
    modem.connectDelay = 50ms;
    StartSim(modem);
    auto connection = Connect(false);
    ASSERT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
    // The hyphen of "555-1234" is gone by the time the number reaches the modem.
    EXPECT_EQ(sim->Modem().DialledNumbers(), std::vector<std::string>{"5551234"});
    EXPECT_EQ(connection->kind(), kConnectionModem);

    COrvoConfigureDoc doc;
    ASSERT_EQ(LogIn(doc, *connection, ShortSession()), 0);
    EXPECT_STREQ(doc.m_config.firmwareVersion.data(), "SIM 7.01");
    EXPECT_STREQ(doc.m_config.serialNumber.data(), "MODEM-0042");

    // The connection is moved in and must not be used afterwards. The checks below look at the
    // simulator instead: one sign-off reached the console and one hang-up the modem.
    EXPECT_EQ(EndConnection(doc.m_config, std::move(connection), ShortSession()), ConnectionError::kNoError);
    EXPECT_EQ(sim->Modem().State(), SimModemState::kCommand);
    EXPECT_EQ(sim->Modem().HangUps(), 1);
    EXPECT_EQ(sim->Engine().SignOffs(), 1);
}

TEST_F(ModemCall, FailedCallsEndOpenWithTwoAndLeaveNothingOpen)
{
    struct Case {
        SimDialOutcome outcome;
        std::chrono::milliseconds connectDelay;
        const char* detail;
    };
    // The first two end by a result code, the last two by the call limit. In the last one the
    // modem would connect after 5 s, but the connection gives up after 2 s.
    const Case cases[] = {
        {SimDialOutcome::kBusy, 10ms, "BUSY"},
        {SimDialOutcome::kNoAnswer, 10ms, "NO ANSWER"},
        {SimDialOutcome::kSilent, 10ms, "No connection within 2 s"},
        {SimDialOutcome::kConnect, 5s, "No connection within 2 s"},  // later than the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        SimModemOptions modem;
        modem.dialOutcome = c.outcome;
        modem.connectDelay = c.connectDelay;
        StartSim(modem);
        // Counted after the simulator has started, so its own descriptors are in both counts and
        // only those of the connection can make a difference.
        const int before = OpenDescriptors();
        auto connection = Connect(false);
        EXPECT_EQ(connection->Open(), ConnectionError::kOpenFailed);
        EXPECT_FALSE(connection->isOpen());
        EXPECT_FALSE(connection->tapi().lineOpen());
        EXPECT_FALSE(connection->tapi().initialised());
        EXPECT_NE(connection->FailureDetail().find(c.detail), std::string::npos) << connection->FailureDetail();
        // Checked while the connection object still exists, so the failed Open has to release the
        // device itself and cannot leave it to the destructor.
        EXPECT_EQ(OpenDescriptors(), before);
        EXPECT_EQ(sim->Modem().State(), SimModemState::kCommand);  // hung up, also the silent one
        // The connection goes before the simulator whose device it was made for, and both are gone
        // before the next case starts its own.
        connection.reset();
        sim.reset();
    }
}

TEST_F(ModemCall, AnswerWithoutACallWaitsUntilClosedFromAnotherThread)
{
    StartSim({});  // no call ever rings
    // The first promise hands the connection to this thread; the second holds Open back until this
    // thread has the pointer. The worker owns the object, and the pointer is only borrowed.
    std::promise<TapiConnection*> made;
    std::promise<void> mayOpen;
    auto worker = std::async(std::launch::async, [&] {
        auto connection = Connect(true);
        made.set_value(connection.get());
        mayOpen.get_future().wait();
        const ConnectionError opened = connection->Open();
        // The time is taken in the worker as soon as Open returns, so destroying the connection
        // and waking this thread do not count against the limit.
        return std::make_pair(opened, std::chrono::steady_clock::now());
    });
    TapiConnection* connection = made.get_future().get();
    mayOpen.set_value();
    // The worker waits for a RING: nothing comes within a while.
    ASSERT_EQ(worker.wait_for(300ms), std::future_status::timeout);
    const auto closedAt = std::chrono::steady_clock::now();
    // Called while the worker is inside Open: it has to end the wait there, and the Open then
    // reports a failure.
    EXPECT_EQ(connection->Close(), ConnectionError::kNoError);
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    const auto [opened, returnedAt] = worker.get();
    EXPECT_EQ(opened, ConnectionError::kOpenFailed);
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr auto kLimit = 1000ms;  // instrumented builds run slower
#else
    // Far below the 2 s call limit, so only a wait that was really interrupted can pass.
    constexpr auto kLimit = 100ms;
#endif
    EXPECT_LT(returnedAt - closedAt, kLimit);
}

TEST_F(ModemCall, LostCarrierFailsThePendingReadAsADeviceError)
{
    SimModemOptions modem;
    modem.connectDelay = 10ms;
    modem.carrierLossAfter = 200ms;
    StartSim(modem);
    auto connection = Connect(false);
    // The read would wait 5 s by itself. The carrier goes 200 ms after the connection, so an end
    // within 4 s must come from the loss.
    connection->SetReadTotalTimeout(0, 5000);
    ASSERT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
    // NO CARRIER with its line ends is 14 characters, so the 8 bytes asked for are full before the
    // whole code has been seen. The read still has to report the loss.
    std::uint8_t buffer[8];  // shorter than the code: its start alone is no proof
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection->Read(buffer, sizeof buffer), ConnectionError::kDeviceError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);  // not the read's time-out
}

// The far end hangs up while nothing reads (the log-in is done, the update not yet started):
// the purge before the first frame finds the modem's NO CARRIER, and from then on no frame
// byte goes to the modem, which is back in command mode. Every step of the update still runs
// and fails at once.
TEST_F(ModemCall, CarrierLostBetweenFramesStopsEveryFrameFromReachingTheModem)
{
    SimModemOptions modem;
    modem.connectDelay = 10ms;
    StartSim(modem);
    auto connection = Connect(false);
    connection->SetReadTotalTimeout(0, 1000);
    connection->SetWriteTotalTimeout(0, 1000);
    ASSERT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
    COrvoConfigureDoc doc;
    ASSERT_EQ(LogIn(doc, *connection, ShortSession()), 0);
    // Baselines from after the log-in. The checks at the end compare against them, so the dial
    // commands and the log-in frames do not count.
    const std::size_t commandsBefore = sim->Modem().Commands().size();
    const int framesAfterLogIn = sim->Engine().FramesReceived();

    // The simulator started with a copy of these options, so the change takes effect only through
    // SetOptions. The log-in has thus run on a sound line before the carrier goes.
    modem.carrierLossAfter = 0ms;
    sim->Modem().SetOptions(modem);
    const auto lost = std::chrono::steady_clock::now() + 2s;
    // The simulator works in real time here, so its state is polled every 5 ms, for 2 s at most.
    while (sim->Modem().State() != SimModemState::kCommand && std::chrono::steady_clock::now() < lost)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(sim->Modem().State(), SimModemState::kCommand);
    std::this_thread::sleep_for(50ms);  // the code is in the port's input queue, unread

    test::ScriptedMessages messages;
    SequenceOptions options;
    options.timings.updatePause = 1ms;
    const auto start = std::chrono::steady_clock::now();
    // The whole update runs on the dead line and has to report the device error, not a time-out.
    EXPECT_EQ(test::UpdateShown(doc, connection.get(), messages, options).result.Code(),
              TransferCode(ConnectionError::kDeviceError));
    // One step that waited for its 1 s read time-out would use up half of this limit, and two
    // would break it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // each step fails at once
    EXPECT_EQ(messages.LastText(), "Error! Some or all configuration items failed to update.");
    const std::vector<std::string> commands = sim->Modem().Commands();
    // Looks only at command lines that came after the log-in. In command mode the modem would take
    // stray frame bytes for a command line, and the 0x02 in them gives them away.
    for (std::size_t i = commandsBefore; i < commands.size(); ++i)
        EXPECT_EQ(commands[i].find('\x02'), std::string::npos) << "frame bytes as a command line";
    EXPECT_EQ(sim->Engine().FramesReceived(), framesAfterLogIn);
}

// Modems as they come: a stored profile that answers in numbers, or not at all, is made to
// talk, and the modem is reset once per connect.
TEST_F(ModemCall, NumericAndQuietStoredProfilesConnectAndLogIn)
{
    // The names are for the failure trace only; the two flags choose how the stored profile
    // answers.
    struct Case {
        const char* name;
        bool numeric;
        bool quiet;
    };
    for (const Case& c : {Case{"numeric", true, false}, Case{"quiet", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        SimModemOptions modem;
        modem.connectDelay = 10ms;
        modem.storedNumeric = c.numeric;
        modem.storedQuiet = c.quiet;
        // The code a modem with numeric answers gives for a connection. The program has to reach
        // the log-in whether or not it ever sees this form.
        modem.numericConnect = "18";
        StartSim(modem);
        auto connection = Connect(false);
        ASSERT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
        COrvoConfigureDoc doc;
        ASSERT_EQ(LogIn(doc, *connection, ShortSession()), 0);
        EXPECT_STREQ(doc.m_config.serialNumber.data(), "MODEM-0042");
        EXPECT_EQ(EndConnection(doc.m_config, std::move(connection), ShortSession()), ConnectionError::kNoError);
        const std::vector<std::string> commands = sim->Modem().Commands();
        // A reset brings the stored profile back, and with it the numeric or quiet answers. A
        // second one during the same connect would undo the settings made after the first.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATZ"), 1);
        sim.reset();
    }
}

// Both results are final, so the connection has to give up on hearing them and name them in its
// failure detail.
TEST_F(ModemCall, DelayedAndBlacklistedEndTheDialAtOnce)
{
    for (SimDialOutcome outcome : {SimDialOutcome::kDelayed, SimDialOutcome::kBlacklisted}) {
        SimModemOptions modem;
        modem.connectDelay = 10ms;
        modem.dialOutcome = outcome;
        StartSim(modem);
        auto connection = Connect(false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(connection->Open(), ConnectionError::kOpenFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);  // not the 2 s call wait
        EXPECT_NE(
            connection->FailureDetail().find(outcome == SimDialOutcome::kDelayed ? "DELAYED" : "BLACKLISTED"),
            std::string::npos)
            << connection->FailureDetail();
        sim.reset();
    }
}

TEST_F(ModemCall, CancelDuringTheCallEndsTheReadAndTheOwnerStillHangsUp)
{
    SimModemOptions modem;
    modem.connectDelay = 10ms;
    StartSim(modem);
    // The first promise tells this thread that the call is up. The second keeps the worker from
    // closing until this thread has checked that its own Close did not hang up.
    std::promise<TapiConnection*> opened;
    std::promise<void> cancelled;
    auto worker = std::async(std::launch::async, [&] {
        auto connection = Connect(false);
        connection->SetReadTotalTimeout(0, 5000);
        EXPECT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
        opened.set_value(connection.get());
        std::uint8_t buffer[8];
        const ConnectionError read = connection->Read(buffer, sizeof buffer);  // nothing comes: waits
        cancelled.get_future().wait();
        const ConnectionError closed = connection->Close();  // the worker's own clean-up
        return std::make_pair(read, closed);
    });
    TapiConnection* connection = opened.get_future().get();
    // The worker is still blocked in its read after 100 ms, so the cancel below meets a read that
    // is really pending.
    ASSERT_EQ(worker.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(connection->Close(), ConnectionError::kNoError);  // from this thread: a cancel
    EXPECT_EQ(sim->Modem().HangUps(), 0);                       // the hang-up is left to the worker
    cancelled.set_value();
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    const auto [read, closed] = worker.get();
    // A cancelled read ends with this code, which tells it apart from the device error of a lost
    // carrier.
    EXPECT_EQ(read, ConnectionError::kBadHandle);
    EXPECT_EQ(closed, ConnectionError::kNoError);
    EXPECT_EQ(sim->Modem().State(), SimModemState::kCommand);
    // Two closes, one hang-up: only the Close made by the worker ends the call on the modem.
    EXPECT_EQ(sim->Modem().HangUps(), 1);
}

TEST_F(ModemCall, AnswersARingingCallAndLogsIn)
{
    // It rings at once, so the connection finds a call waiting and needs no second party in the
    // test.
    StartSim(Ringing(20ms));
    auto connection = Connect(true);
    ASSERT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
    COrvoConfigureDoc doc;
    EXPECT_EQ(LogIn(doc, *connection, ShortSession()), 0);
    EXPECT_EQ(sim->Modem().Calls(), 1);
}

// The caller is gone before the carrier is up, so the answer ends in NO CARRIER. In answer mode
// the failure detail puts this as the caller hanging up.
TEST_F(ModemCall, CallerHangingUpWhileAnsweredFailsOpen)
{
    SimModemOptions modem = Ringing(20ms);
    modem.callerHangsUp = true;
    StartSim(modem);
    auto connection = Connect(true);
    EXPECT_EQ(connection->Open(), ConnectionError::kOpenFailed);
    EXPECT_NE(connection->FailureDetail().find("caller hung up"), std::string::npos)
        << connection->FailureDetail();
    EXPECT_FALSE(connection->tapi().lineOpen());
}

TEST_F(ModemCall, WakeUpGoesOutBeforeEveryLogInAttempt)
{
    SimModemOptions modem;
    modem.connectDelay = 10ms;
    // The first attempt's firmware query goes unanswered in all its transmissions.
    StartSim(modem, {FaultRule{0x01, 0x01, FaultKind::kSilence, 4, 1}});
    // The silence covers the first attempt alone, so the log-in succeeds at its second and the
    // trace should hold two wake-ups.
    auto connection = Connect(false);
    ASSERT_EQ(connection->Open(), ConnectionError::kNoError) << connection->FailureDetail();
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    // Attached after Open, so the dialling is not in the trace and the log-in starts at its very
    // first byte.
    connection->AttachTrace(trace);
    COrvoConfigureDoc doc;
    ASSERT_EQ(LogIn(doc, *connection, ShortSession()), 0);

    // A stream that was written has to be flushed or repositioned before it is read, and the
    // reading has to start at the beginning.
    std::fflush(trace);
    std::rewind(trace);
    std::string text;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, trace)) > 0;) text.append(chunk, n);
    // Builds the wake-up as the trace writes it: a new line, a star, each byte as two hex digits
    // and a space, then a line end. A byte of 10 would read "0a ".
    std::string wakeUp = "\n*";
    for (std::uint8_t byte : kModemWakeUp) {
        // Two digits, the space and the terminating zero fill the four characters exactly.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", byte);
        wakeUp += hex;
    }
    wakeUp += "\n";
    int wakeUps = 0;
    // The search goes on one character after each hit, not after its end, because the line end of
    // one wake-up may also be the start of the next.
    for (auto at = text.find(wakeUp); at != std::string::npos; at = text.find(wakeUp, at + 1)) ++wakeUps;
    EXPECT_EQ(wakeUps, 2) << text;
    EXPECT_EQ(text.find(wakeUp), 0u) << text;  // the first bytes of the log-in
}

TEST_F(ModemCall, AnswerLoopKeepsAnsweringUntilACallLogsIn)
{
    // Every transmission of the first call's three attempts goes unanswered.
    StartSim(Ringing(10ms), {FaultRule{0x01, 0x01, FaultKind::kSilence, 12, 1}});
    // Three attempts of four transmissions each make the 12 silences of the fault rule, so the
    // first call fails as a whole and the second meets a console that answers.
    COrvoConfigureDoc doc;
    // The test owns the connection and the loop gets a plain pointer to it, so the connection of
    // the successful call is still there when the loop has returned.
    std::unique_ptr<TapiConnection> current;
    std::vector<std::string> log;
    AnswerLoopSteps steps;
    steps.createConnection = [&] {
        current = std::make_unique<TapiConnection>(0, Environment());
        current->SetAnswerMode(true);
        return current.get();
    };
    steps.logIn = [&doc](Connection& connection) { return LogIn(doc, connection, ShortSession()); };
    // Moves the connection out, which leaves the pointer empty until the next round makes a new
    // one.
    steps.endConnection = [&] { EndConnection(doc.m_config, std::move(current), ShortSession()); };
    steps.stopRequested = [] { return false; };
    steps.log = [&log](const std::string& line) { log.push_back(line); };
    steps.linkTimeoutMs = 200;

    EXPECT_TRUE(RunAnswerLoop(steps));
    // The connection of the second call was neither ended nor closed: a log-in that worked hands
    // an open line to the caller.
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->isOpen());
    // Two calls but one hang-up, as only the failed call was ended.
    EXPECT_EQ(sim->Modem().Calls(), 2);
    EXPECT_EQ(sim->Modem().HangUps(), 1);
    EXPECT_STREQ(doc.m_config.serialNumber.data(), "MODEM-0042");
    // Each round logs its two opening lines, so they come twice; the last line belongs to the
    // second call only.
    const std::vector<std::string> expected = {
        "Preparing to use a TAPI connection...", "Waiting for an incoming call...",
        "Preparing to use a TAPI connection...", "Waiting for an incoming call...",
        "Incoming connection established."};
    EXPECT_EQ(log, expected);
}

TEST(AnswerLoop, StopEndsItAndAFailingModemIsNotRetriedInATightLoop)
{
    int attempts = 0;
    std::vector<std::chrono::milliseconds> pauses;
    AnswerLoopSteps steps;
    // The return type is written out because a lambda that returns only nullptr would otherwise
    // not yield a Connection pointer.
    steps.createConnection = [&attempts]() -> Connection* {
        ++attempts;
        return nullptr;  // cannot be made
    };
    // Turns true during the third attempt, so the loop has to notice the stop after a failure as
    // well as between rounds.
    steps.stopRequested = [&attempts] { return attempts == 3; };
    // Records the wait instead of sleeping. The answer true lets the loop go on to its next
    // attempt.
    steps.pause = [&pauses](std::chrono::milliseconds wait) {
        pauses.push_back(wait);
        return true;
    };
    std::vector<std::string> log;
    steps.log = [&log](const std::string& line) { log.push_back(line); };
    EXPECT_FALSE(RunAnswerLoop(steps));
    EXPECT_EQ(attempts, 3);
    // Three attempts but two pauses: after the third the stop is seen first, and the loop ends
    // without waiting another second.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms}));
    EXPECT_EQ(log.back(), "Auto-answer mode canceled by user.");
    // The second line of the first round, right after the one that announces the connection.
    EXPECT_EQ(log[1], "Unable to allocate a TAPI connection object. Out of memory!");
}

TEST(AnswerLoop, AStopThatKeptTheConnectionFromBeingMadeIsLoggedAsACancel)
{
    bool stopped = false;
    AnswerLoopSteps steps;
    steps.createConnection = [&stopped]() -> Connection* {
        // The stop arrives inside the creation step, so the loop sees a null connection and a stop
        // request together, and the stop has to win.
        stopped = true;  // the user cancelled while it was being made
        return nullptr;
    };
    steps.stopRequested = [&stopped] { return stopped; };
    steps.pause = [](std::chrono::milliseconds) { return true; };
    std::vector<std::string> log;
    steps.log = [&log](const std::string& line) { log.push_back(line); };
    EXPECT_FALSE(RunAnswerLoop(steps));
    // The out-of-memory line must be absent, as the missing connection was the user's doing and
    // not a failure.
    EXPECT_EQ(log, (std::vector<std::string>{"Preparing to use a TAPI connection...",
                                             "Auto-answer mode canceled by user."}));
}

// The tests above replace most of these values with short ones, so a changed default would go
// unnoticed without this check.
TEST(ModemTimings, ProductionValues)
{
    const TapiTimings modem;
    EXPECT_EQ(modem.call, 60000ms);
    EXPECT_EQ(modem.drop, 10000ms);
    EXPECT_EQ(modem.command, 5000ms);
    EXPECT_EQ(modem.guard, 1000ms);
    const Timings session;
    EXPECT_EQ(session.modemWait, 15000ms);
    EXPECT_EQ(session.wakeUpPause, 1000ms);
    const AnswerLoopSteps loop;
    EXPECT_EQ(loop.retryPause, 1000ms);
    EXPECT_EQ(loop.linkTimeoutMs, 5000u);
    const SimModemOptions sim;
    // Equal to the guard of the real connection, so the simulator asks for the same silence around
    // the escape unless a test shortens it.
    EXPECT_EQ(sim.guardTime, 1000ms);
}

}  // namespace
}  // namespace orvo::sim
