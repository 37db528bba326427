// The modem line against a scripted modem device: its steps, its event queue, its refusals,
// cancelling a wait from another thread, and how it hangs up.

#include "link/tapi_call_device.h"
#include "link/tapi_connection.h"
#include "link/tapi_line.h"
#include "support/fake_serial_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace orvo {
namespace {

using namespace std::chrono_literals;
using test::FakeSerialDevice;
using test::MakeModemPort;

// The verbal form frames a result code with CR LF on both sides; the numeric form used in later
// tests is digits and a single CR.
constexpr const char* kOk = "\r\nOK\r\n";

// Waits that have to run out cost only milliseconds here. The 500 ms for a call is also the figure
// the unanswered dial expects to read back as "0.5 s" in its failure text.
TapiTimings ShortTimings()
{
    TapiTimings t;
    t.call = 500ms;
    t.drop = 1000ms;
    t.command = 300ms;
    t.guard = 20ms;
    t.dtrLow = 10ms;
    t.write = 300ms;
    return t;
}

// One modem entry on a scripted device that answers the default init string.
struct LineFixture : ::testing::Test {
    // Shared between the test and the line under test, so the test can still read what was written
    // after the line has closed or been destroyed.
    std::shared_ptr<FakeSerialDevice> device = MakeModemPort();
    ModemEntry entry;

    // The replies belong to this one device. A test that puts a fresh MakeModemPort() in its place
    // loses them and has to script its own answers to the init commands.
    LineFixture()
    {
        entry.name = "Bench modem";
        entry.device = "/dev/ttyBENCH";
        device->Reply("ATQ0V1E0", kOk);
        device->Reply("ATZ", kOk);
        device->Reply("ATE0V1X4&C1&D2S0=0", kOk);
        device->Reply("ATH0", kOk);
    }

    // The lambdas capture the fixture and read entry and device when the line calls them, not when
    // this function runs. A test may therefore change either one up to that moment, and the
    // fixture has to outlive the line. With modems above one, the list holds that many copies of
    // the same entry.
    TapiEnvironment Environment(std::size_t modems = 1)
    {
        TapiEnvironment env;
        env.loadModems = [this, modems](ModemList& list) {
            list = ModemList(std::vector<ModemEntry>(modems, entry));
            return true;
        };
        env.makeDevice = [this] { return device; };
        env.timings = ShortTimings();
        return env;
    }

    // A line that is open and initialised.
    std::unique_ptr<TapiLine> OpenLine()
    {
        auto line = std::make_unique<TapiLine>(Environment());
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so
        // does not compile in a function that returns one.
        EXPECT_EQ(line->Initialize(), 0);
        EXPECT_EQ(line->SelectLine(0), 0);
        EXPECT_EQ(line->OpenLine(), 0);
        return line;
    }
};

TEST_F(LineFixture, OpenLineSendsTheInitCommandsAndCloseLineLetsGo)
{
    auto line = OpenLine();
    // Made to talk before anything else and again after the reset that reloads its profile.
    EXPECT_EQ(device->WrittenText(), "ATQ0V1E0\rATZ\rATQ0V1E0\rATE0V1X4&C1&D2S0=0\r");
    EXPECT_TRUE(device->IsOpen());
    // Selecting is refused while the line is open, even for the index that is already selected.
    EXPECT_EQ(line->SelectLine(0), kTapiLineBusy);
    EXPECT_EQ(line->Shutdown(), 0);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(line->initialised());
    EXPECT_EQ(line->deviceCount(), 0u);
}

TEST_F(LineFixture, InitRefusedOrUnansweredClosesTheDevice)
{
    struct Case {
        const char* atzReply;  // nullptr: no answer at all
        const char* detail;
    };
    for (const Case& c :
         {Case{"\r\nERROR\r\n", "answered ERROR to ATZ"}, Case{nullptr, "did not answer ATQ0V1E0"}}) {
        // The fixture's device would answer ATQ0V1E0, so the silent case needs a port with no
        // script. There the first command already fails, which is why the detail names ATQ0V1E0
        // and not ATZ.
        device = MakeModemPort();
        if (c.atzReply != nullptr) {
            device->Reply("ATQ0V1E0", kOk);
            device->Reply("ATZ", c.atzReply);
        }
        // Built by hand, since the OpenLine helper expects the open to succeed.
        TapiLine line(Environment());
        ASSERT_EQ(line.Initialize(), 0);
        ASSERT_EQ(line.SelectLine(0), 0);
        EXPECT_EQ(line.OpenLine(), kTapiAborted);
        EXPECT_FALSE(device->IsOpen());
        EXPECT_FALSE(line.lineOpen());
        EXPECT_NE(line.FailureDetail().find(c.detail), std::string::npos) << line.FailureDetail();
    }
}

TEST_F(LineFixture, StepsOutOfOrderAreRefused)
{
    // Two modems make 0 and 1 the valid indexes, so 2 is the first one out of range.
    TapiLine line(Environment(2));
    EXPECT_EQ(line.SelectLine(0), kTapiUninitialised);
    ASSERT_EQ(line.Initialize(), 0);
    EXPECT_EQ(line.deviceCount(), 2u);
    EXPECT_EQ(line.SelectLine(2), kTapiBadDevice);
    // Without a limit this wait could last for ever, so a line that is not open has to be refused
    // before any waiting starts.
    EXPECT_EQ(line.Answer(std::nullopt), kTapiNoLine);
    EXPECT_EQ(line.apiVersion(), 0x00010004u);
    EXPECT_EQ(line.mediaMode(), 0x10u);
}

TEST_F(LineFixture, DeviceIndexNotBelowTheCountFailsSelectAndOpen)
{
    // The constructor reports the outcome of its selection through this pointer. It starts at 0,
    // the success value, so the check below passes only if the constructor wrote to it; where
    // success is expected, the start value is -1 instead.
    TapiResult selected = 0;
    TapiConnection connection(1, Environment(1), &selected);
    EXPECT_EQ(selected, kTapiBadDevice);
    EXPECT_EQ(connection.Open(), ConnectionError::kOpenFailed);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(device->IsOpen());
    // The count also rules out a device that was opened for a moment and closed again, which
    // IsOpen() alone would not show.
    EXPECT_EQ(device->Opens(), 0);
    // Without a probe the settings are zero: the first console link setting is refused.
    EXPECT_EQ(connection.SetByteSize(8), ConnectionError::kInvalidByteSize);
}

TEST_F(LineFixture, CancelBeforeOpenIsNotLost)
{
    TapiResult selected = -1;
    TapiConnection connection(0, Environment(), &selected);
    ASSERT_EQ(selected, 0);
    connection.SetPhoneNumber("5551234");
    // The user cancels from another thread before the worker has begun to dial.
    std::thread([&connection] { EXPECT_EQ(connection.Close(), ConnectionError::kNoError); }).join();
    // The join puts the whole Close before this call, so there is no running dial to interrupt:
    // the connection has to remember the cancel until Open looks for it.
    EXPECT_EQ(connection.Open(), ConnectionError::kOpenFailed);
    EXPECT_EQ(device->WrittenText().find("ATD"), std::string::npos);
    EXPECT_FALSE(device->IsOpen());
}

TEST_F(LineFixture, CloseOnTheOwningThreadAllowsAnotherOpen)
{
    device->Reply("ATDT1", "\r\nCONNECT\r\n");
    TapiConnection connection(0, Environment());
    connection.SetPhoneNumber("1");
    ASSERT_EQ(connection.Open(), ConnectionError::kNoError) << connection.FailureDetail();
    EXPECT_EQ(connection.Open(), ConnectionError::kAlreadyOpen);
    // Unlike a Close from another thread, this one must not leave a cancel behind, or the second
    // Open would fail. The one scripted CONNECT answers both dials.
    EXPECT_EQ(connection.Close(), ConnectionError::kNoError);
    EXPECT_FALSE(device->IsOpen());
    ASSERT_EQ(connection.Open(), ConnectionError::kNoError) << connection.FailureDetail();
    EXPECT_TRUE(connection.isOpen());
}

TEST_F(LineFixture, NumbersAreTranslatedOrRefused)
{
    struct Case {
        const char* prefix;
        const char* number;
        const char* dialable;  // nullptr: refused
    };
    // Spaces, brackets, hyphens and dots are dropped, and the prefix goes in front untouched: "9,"
    // with "555.1234" gives "9,5551234". Dial characters such as * # W and the comma stay. Refused
    // are a plus, a semicolon, a CR (which would end the command early), ordinary letters, a
    // number with nothing left after dropping, and one of 43 digits.
    const Case cases[] = {
        {"", "(555) 123-4567", "5551234567"},
        {"9,", "555.1234", "9,5551234"},
        {"", "*70W555#", "*70W555#"},
        {"", "+1 555 1234", nullptr},
        {"", "5551234;", nullptr},
        {"", "555\r1234", nullptr},
        {"", "CALL ME", nullptr},
        {"", "  - ", nullptr},
        {"", "1234567890123456789012345678901234567890123", nullptr},
    };
    for (const Case& c : cases) {
        // Set before Initialize, because the modem list copies the entry when it is loaded; that
        // is why each case builds its own line. Translation needs a selected modem but no open
        // line.
        entry.dialPrefix = c.prefix;
        TapiLine line(Environment());
        ASSERT_EQ(line.Initialize(), 0);
        ASSERT_EQ(line.SelectLine(0), 0);
        std::string dialable;
        const TapiResult result = line.TranslateAddress(c.number, dialable);
        SCOPED_TRACE(c.number);
        if (c.dialable == nullptr) {
            EXPECT_EQ(result, kTapiInvalidAddress);
            EXPECT_FALSE(line.FailureDetail().empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(dialable, c.dialable);
        }
    }
}

TEST_F(LineFixture, RefusedNumberIsNeverSent)
{
    auto line = OpenLine();
    // The line is open and ready, so the number itself is the only reason left for the refusal.
    EXPECT_EQ(line->Dial(std::string("+44 20 7946 0000"), HayesChat::After(1s)), kTapiInvalidAddress);
    EXPECT_EQ(device->WrittenText().find("ATD"), std::string::npos);
    EXPECT_NE(line->FailureDetail().find("'+'"), std::string::npos);
}

TEST_F(LineFixture, IdenticalEventsQueuedTwiceAreConsumedByOneWait)
{
    auto line = OpenLine();
    const LineMessage offering{1, kLineCallState, 0, kCallStateOffering, 0, 0};
    line->QueueMessage(offering);
    line->QueueMessage(offering);
    line->QueueMessage({1, kLineCallState, 0, kCallStateConnected, 0, 0});
    LineMessage event;
    EXPECT_EQ(line->WaitForCallState(kCallStateOffering, event, HayesChat::After(1s)), 0);
    EXPECT_EQ(event, offering);
    // This wait accepts any call state, so a leftover second offering would come out here ahead of
    // the connected event.
    EXPECT_EQ(line->WaitForLineEvent(kLineCallState, event, HayesChat::After(1s)), 0);
    EXPECT_EQ(event.param1, kCallStateConnected);
    // Nothing is left: the next wait runs into its deadline.
    EXPECT_EQ(line->WaitForLineEvent(kLineCallState, event, HayesChat::After(20ms)), kTapiAborted);
}

TEST_F(LineFixture, RingsInOneReadAnswerOnce)
{
    auto line = OpenLine();
    device->Reply("ATA", "\r\nCONNECT 9600\r\n");
    // Fed after the init exchange, so both rings are already waiting when Answer starts to read.
    device->Feed("\r\nRING\r\n\r\nRING\r\n");
    EXPECT_EQ(line->Answer(HayesChat::After(1s)), 0);
    EXPECT_TRUE(line->CallConnected());
    const std::string written = device->WrittenText();
    // The first and the last position agree when ATA occurs once. It cannot be absent, as the
    // connection checked above came as the reply to it.
    EXPECT_EQ(written.find("ATA"), written.rfind("ATA"));
}

TEST_F(LineFixture, ResultCodesEndTheDialAsIdleInEitherForm)
{
    struct Case {
        const char* reply;
        const char* shown;
    };
    // A numeric code has to be reported under its verbal name, so "7\r" shows BUSY just as the
    // spelled-out form does.
    const Case cases[] = {
        {"\r\nBUSY\r\n", "BUSY"},
        {"\r\nNO ANSWER\r\n", "NO ANSWER"},
        {"\r\nNO CARRIER\r\n", "NO CARRIER"},
        {"\r\nNO DIALTONE\r\n", "NO DIALTONE"},
        {"\r\nERROR\r\n", "ERROR"},
        {"\r\nDELAYED\r\n", "DELAYED"},
        {"\r\nBLACKLISTED\r\n", "BLACKLISTED"},
        // A numeric profile (V0): the code and a CR.
        {"7\r", "BUSY"},
        {"8\r", "NO ANSWER"},
        {"3\r", "NO CARRIER"},
        {"6\r", "NO DIALTONE"},
        {"4\r", "ERROR"},
        {"BUSY\r", "BUSY"},  // verbal, ended by CR alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        device = MakeModemPort();
        device->Reply("ATQ0V1E0", kOk);
        device->Reply("ATZ", "0\r");  // the stored profile answers the reset in numbers
        device->Reply("ATE0V1X4&C1&D2S0=0", kOk);
        // The script is keyed by what goes over the wire: "555-1234" loses its hyphen in
        // translation and follows ATDT.
        device->Reply("ATDT5551234", c.reply);
        auto line = OpenLine();
        const auto start = std::chrono::steady_clock::now();
        // The result 1 means the modem ended the call, which is kept apart from kTapiAborted, the
        // result of a deadline or an abort.
        EXPECT_EQ(line->Dial(std::string("555-1234"), HayesChat::After(1s)), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);  // at once, not at the deadline
        EXPECT_EQ(line->callHandle(), 0u);
        EXPECT_NE(line->FailureDetail().find(c.shown), std::string::npos) << line->FailureDetail();
        // The call was over already: no escape and no hang-up command follow.
        EXPECT_EQ(device->WrittenText().find("ATH"), std::string::npos);
    }
}

TEST_F(LineFixture, NumericConnectCodesConnect)
{
    // The init commands are answered verbally and the dial may be answered in numbers, so both
    // forms have to be understood within one session.
    for (const char* reply : {"1\r", "5\r", "12\r", "\r\nCONNECT 921600\r\n"}) {
        SCOPED_TRACE(reply);
        device = MakeModemPort();
        device->Reply("ATQ0V1E0", kOk);
        device->Reply("ATZ", kOk);
        device->Reply("ATE0V1X4&C1&D2S0=0", kOk);
        device->Reply("ATDT5551234", reply);
        auto line = OpenLine();
        EXPECT_EQ(line->Dial(std::string("555-1234"), HayesChat::After(1s)), 0);
        EXPECT_TRUE(line->CallConnected());
    }
}

TEST_F(LineFixture, AQuietProfileIsMadeToTalkAfterItsReset)
{
    // ATZ brings back a quiet profile: no answer to it, then the modem talks again.
    device = MakeModemPort();
    // ATZ gets no scripted reply. Silence after the reset is tolerated and the sequence goes on,
    // whereas silence after the first ATQ0V1E0 fails the open.
    device->Reply("ATQ0V1E0", kOk);
    device->Reply("ATE0V1X4&C1&D2S0=0", kOk);
    auto line = OpenLine();
    EXPECT_TRUE(line->lineOpen());
    EXPECT_EQ(device->WrittenText(), "ATQ0V1E0\rATZ\rATQ0V1E0\rATE0V1X4&C1&D2S0=0\r");
}

// A modem left online (its program killed mid-call, no DTR to drop) passes the init on to the
// far end and answers nothing until the escape: the line escapes with silence on both sides,
// hangs up and initialises once more.
TEST_F(LineFixture, AModemLeftOnlineIsEscapedHungUpAndInitialisedAgain)
{
    device->hasModemLines = false;
    device->answersCommands = false;
    device->escapeAnswered = false;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> writes;
    device->onWrite = [&](const std::vector<std::uint8_t>& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        writes.emplace_back(text, std::chrono::steady_clock::now());
        if (text == "+++") {
            device->answersCommands = true;  // back in command mode
            device->Feed(kOk);
        }
    };
    auto line = OpenLine();
    ASSERT_TRUE(line->lineOpen()) << line->FailureDetail();
    EXPECT_EQ(device->WrittenText(), "ATQ0V1E0\r+++ATH0\rATQ0V1E0\rATZ\rATQ0V1E0\rATE0V1X4&C1&D2S0=0\r");
    ASSERT_GE(writes.size(), 3u);
    const auto guard = ShortTimings().guard;
    EXPECT_GE(writes[1].second - writes[0].second, guard);  // silence before the escape
    EXPECT_GE(writes[2].second - writes[1].second, guard);  // and after it
    EXPECT_EQ(writes[1].first, "+++");
}

// A run killed while its modem dialled leaves the dial going: the first byte of the next run's
// init aborts it, and the modem reports the end of that call (or the dial's own result comes
// just then). That code answers no command: the command goes once more and the line opens.
TEST_F(LineFixture, TheEndOfAnEarlierRunsCallIsNoAnswerToTheInit)
{
    for (const char* code : {"\r\nNO CARRIER\r\n", "\r\nBUSY\r\n", "3\r", "\r\nNO ANSWER\r\n"}) {
        SCOPED_TRACE(code);
        device = MakeModemPort();
        device->Reply("ATZ", kOk);
        device->Reply("ATE0V1X4&C1&D2S0=0", kOk);
        int talks = 0;
        device->onWrite = [&](const test::Bytes& bytes) {
            if (std::string(bytes.begin(), bytes.end()) == "ATQ0V1E0\r") device->Feed(talks++ == 0 ? code : kOk);
        };
        auto line = OpenLine();
        EXPECT_TRUE(line->lineOpen()) << line->FailureDetail();
        EXPECT_EQ(device->WrittenText(), "ATQ0V1E0\rATQ0V1E0\rATZ\rATQ0V1E0\rATE0V1X4&C1&D2S0=0\r");
    }
}

// A modem that says nothing else is not asked for ever.
TEST_F(LineFixture, AModemThatOnlyReportsEndedCallsFailsTheOpen)
{
    device = MakeModemPort();
    device->Reply("ATQ0V1E0", "\r\nNO CARRIER\r\n");
    TapiLine line(Environment());
    ASSERT_EQ(line.Initialize(), 0);
    ASSERT_EQ(line.SelectLine(0), 0);
    EXPECT_EQ(line.OpenLine(), kTapiAborted);
    EXPECT_FALSE(line.lineOpen());
    EXPECT_NE(line.FailureDetail().find("answered NO CARRIER to ATQ0V1E0"), std::string::npos)
        << line.FailureDetail();
}

TEST_F(LineFixture, UnansweredDialIsAbortedByACharacter)
{
    device->Reply("", "\r\nNO CARRIER\r\n");  // the aborting CR ends an empty line
    auto line = OpenLine();
    const auto start = std::chrono::steady_clock::now();
    // The wait ends at the 100 ms deadline passed in, but the failure text below quotes the
    // configured call time of 500 ms.
    EXPECT_EQ(line->Dial(std::string("5551234"), HayesChat::After(100ms)), kTapiAborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const std::string written = device->WrittenText();
    // The first CR ends the dial command and the second is the aborting character.
    EXPECT_NE(written.find("ATDT5551234\r\r"), std::string::npos) << written;
    // The escape has a meaning only on a connected call, and this one never got that far.
    EXPECT_EQ(written.find("+++"), std::string::npos);
    EXPECT_NE(line->FailureDetail().find("No connection within 0.5 s"), std::string::npos)
        << line->FailureDetail();
}

TEST_F(LineFixture, OnlineCallHangsUpByEscapeWithoutModemLines)
{
    device->Reply("ATDT1", "\r\nCONNECT\r\n");
    device->Reply("ATH0", kOk);
    auto line = OpenLine();
    ASSERT_EQ(line->Dial(std::string("1"), HayesChat::After(1s)), 0);
    EXPECT_EQ(line->DropCall(1000ms), 0);
    const std::string written = device->WrittenText();
    // The search for ATH0 starts at the escape because the order matters: while the modem is
    // online, a command sent before the escape would go to the far end as data.
    const auto escape = written.find("+++");
    ASSERT_NE(escape, std::string::npos) << written;
    EXPECT_NE(written.find("ATH0\r", escape), std::string::npos) << written;
    EXPECT_EQ(line->callHandle(), 0u);
}

// The escape comes only after the guard time and a margin of silence, measured on the
// monotonic clock, whatever the waits in between do (this device's reads end at once).
TEST_F(LineFixture, TheEscapeWaitsTheGuardTimeAndAMarginAfterTheLastByte)
{
    device->Reply("ATDT1", "\r\nCONNECT\r\n");
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> writes;
    device->onWrite = [&](const test::Bytes& bytes) {
        writes.emplace_back(std::chrono::steady_clock::now(), std::string(bytes.begin(), bytes.end()));
    };
    auto line = OpenLine();
    ASSERT_EQ(line->Dial(std::string("1"), HayesChat::After(1s)), 0);
    EXPECT_EQ(line->DropCall(1000ms), 0);
    const auto escape = std::find_if(writes.begin(), writes.end(),
                                     [](const auto& w) { return w.second == "+++"; });
    ASSERT_NE(escape, writes.end());
    ASSERT_NE(escape, writes.begin());
    EXPECT_GE(escape->first - std::prev(escape)->first, ShortTimings().guard + 20ms);
}

// A modem that is slow to leave the call (a busy machine, a modem taking its time) answers
// the escape after more than the two guard times: ATH0 sent before that OK would be data to it,
// and the late OK must not pass for the answer to ATH0 while the call goes on.
TEST_F(LineFixture, ALateAnswerToTheEscapeIsAwaitedBeforeHangingUp)
{
    device->Reply("ATDT1", "\r\nCONNECT\r\n");
    auto line = OpenLine();
    ASSERT_EQ(line->Dial(std::string("1"), HayesChat::After(1s)), 0);
    device->answersCommands = false;  // online: what comes is data
    device->escapeAnswered = false;
    std::atomic<bool> commandMode{false};
    std::atomic<bool> hungUp{false};
    std::future<void> escape;
    device->onWrite = [&](const test::Bytes& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        if (text == "+++") {
            escape = std::async(std::launch::async, [&] {
                std::this_thread::sleep_for(3 * ShortTimings().guard);
                commandMode = true;
                device->Feed(kOk);
            });
        } else if (text == "ATH0\r" && commandMode) {
            hungUp = true;
            device->Feed(kOk);
        }
    };
    EXPECT_EQ(line->DropCall(1000ms), 0) << line->FailureDetail();
    if (escape.valid()) escape.wait();
    EXPECT_TRUE(hungUp) << "the modem was left online: " << device->WrittenText();
}

TEST_F(LineFixture, OnlineCallHangsUpByDtrWhenCarrierDrops)
{
    device->hasModemLines = true;
    device->Reply("ATDT1", "\r\nCONNECT\r\n");
    auto line = OpenLine();
    ASSERT_EQ(line->Dial(std::string("1"), HayesChat::After(1s)), 0);
    // Set before DropCall, which runs on this same thread, so it finds the carrier gone and has no
    // need to fall back to the escape.
    device->dcd = false;  // the modem has let go of the line
    EXPECT_EQ(line->DropCall(1000ms), 0);
    // Lowering DTR is what hangs up, as the init string's &D2 asks of the modem, and &C1 makes DCD
    // follow the carrier. DTR ends up raised again, ready for another call.
    EXPECT_EQ(device->DtrChanges(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(device->WrittenText().find("+++"), std::string::npos);
}

TEST_F(LineFixture, AbortFromAnotherThreadEndsAnUnlimitedAnswerAtOnce)
{
    // Declared before the future, so it is destroyed after it: the future's destructor waits for
    // the thread that still uses the line.
    auto line = OpenLine();
    // The launch policy forces a real thread. A deferred task would not start until get(), and the
    // waits below would report neither a time-out nor ready.
    auto answer = std::async(std::launch::async, [&line] { return line->Answer(std::nullopt); });
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);  // waiting for a call
    const auto abortedAt = std::chrono::steady_clock::now();
    line->Abort();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - abortedAt, 1s);
    EXPECT_EQ(answer.get(), kTapiAborted);
}

}  // namespace
}  // namespace orvo

namespace orvo {
namespace {

TEST(TapiCallDevice, NoCarrierInTheDataIsAHangUpAndOtherDataPassesIntact)
{
    struct Case {
        const char* first;   // what is there when the read starts
        const char* second;  // what comes while it looks at the end of the first
        bool hangUp;
        const char* data;  // what the reads hand out, without a hang-up
    };
    // The third row is the hard one: "\r\nNO" could be the start of the message, yet once "T A
    // CODE" follows, all of it has to reach the caller in order and with nothing lost.
    const Case cases[] = {
        {"\x02\x11\r\nNO CARRIER\r\n", "", true, ""},
        {"\r\nNO C", "ARRIER\r\n", true, ""},
        {"ab\r\nNO", "T A CODE", false, "ab\r\nNOT A CODE"},
        {"\r\n", "NO CARRIER\r\n", true, ""},  // caught by the read that gets the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // The test keeps its own pointer to the inner port so that it can feed more bytes after
        // the wrapper has been built around it.
        auto inner = MakeModemPort();
        TapiCallDevice device(inner);
        inner->Feed(c.first);
        std::string handed;
        bool hungUp = false;
        std::uint8_t buffer[64];
        ReadDeadline deadline;
        deadline.totalMs = 50;
        deadline.returnOnAny = true;
        // The first read sees only the first part, and the second part is fed once it has
        // returned. Up to two more reads collect the rest. Only the joined bytes are compared, so
        // how they are divided between the reads does not matter.
        for (int read = 0; read < 3 && !hungUp; ++read) {
            if (read == 0) {
                const IoResult r = device.Read(buffer, sizeof buffer, deadline);
                hungUp = r.status == IoStatus::kHangup;
                handed.append(reinterpret_cast<char*>(buffer), r.count);
                inner->Feed(c.second);
                continue;
            }
            const IoResult r = device.Read(buffer, sizeof buffer, deadline);
            hungUp = r.status == IoStatus::kHangup;
            if (!hungUp) handed.append(reinterpret_cast<char*>(buffer), r.count);
        }
        EXPECT_EQ(hungUp, c.hangUp);
        if (!c.hangUp) {
            EXPECT_EQ(handed, c.data);
        }
    }
}

}  // namespace
}  // namespace orvo
