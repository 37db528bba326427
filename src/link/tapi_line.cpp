#include "link/tapi_line.h"

#include "link/connection.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

namespace orvo {

namespace {
using Clock = HayesChat::Clock;
using std::chrono::milliseconds;

// Added to the guard time before "+++": the last bytes may still be on the line when the
// write that queued them returns.
milliseconds GuardMargin(milliseconds guard) { return std::max(guard / 10, milliseconds(20)); }

// Every call of the modem is the same call: the modem has one line.
constexpr std::uint32_t kModemCall = 1;

// The modem's serial device as the chat sees it.
class SerialHayesPort final : public HayesPort {
public:
    explicit SerialHayesPort(std::shared_ptr<SerialDevice> device) : m_device(std::move(device)) {}

    PortStatus Write(const std::uint8_t* data, std::size_t count, int timeoutMs) override
    {
        const IoResult r = m_device->Write(data, count, timeoutMs);
        // A write that ends without error but short of count is reported as a timeout, so a
        // command sent in part does not pass as sent.
        if (r.status == IoStatus::kOk) return r.count == count ? PortStatus::kOk : PortStatus::kTimeout;
        return Map(r.status);
    }
    PortStatus ReadSome(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int timeoutMs) override
    {
        ReadDeadline deadline;
        deadline.totalMs = timeoutMs;
        deadline.returnOnAny = true;
        const IoResult r = m_device->Read(buffer, capacity, deadline);
        received = r.count;
        // Bytes that arrived before the time ran out count as a successful read; only an empty
        // wait is a timeout.
        if (r.status == IoStatus::kTimedOut && r.count > 0) return PortStatus::kOk;
        return Map(r.status);
    }
    bool SetDtr(bool on) override { return m_device->SetDtr(on) == 0; }
    std::optional<bool> CarrierDetect() override
    {
        bool on = false;
        // An unreadable carrier line gives no value rather than false: HangUp takes false as proof
        // that the call has ended.
        if (m_device->ReadDcd(on) != 0) return std::nullopt;
        return on;
    }

private:
    static PortStatus Map(IoStatus status)
    {
        switch (status) {
        case IoStatus::kOk: return PortStatus::kOk;
        case IoStatus::kTimedOut: return PortStatus::kTimeout;
        case IoStatus::kCancelled: return PortStatus::kCancelled;
        case IoStatus::kHangup:
        case IoStatus::kError: break;
        }
        return PortStatus::kFailed;
    }

    std::shared_ptr<SerialDevice> m_device;
};

milliseconds Remaining(Clock::time_point deadline)
{
    // A deadline already past gives 0 rather than a negative wait, and part of a millisecond is
    // cut off.
    return std::max(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()), milliseconds(0));
}

std::string Seconds(milliseconds wait)
{
    // Gives tenths only when there are some, cut and not rounded: 2500 ms is "2.5 s", 2000 ms and
    // 2050 ms are both "2 s".
    const auto whole = wait.count() / 1000;
    const auto tenths = (wait.count() % 1000) / 100;
    std::string text = std::to_string(whole);
    if (tenths != 0) text.append(".").append(std::to_string(tenths));
    return text.append(" s");
}

// Characters a modem dials: digits, *, #, and the dial modifiers for pause (,), wait for dial
// tone (W), pulse and tone (P, T), flash (!) and wait for quiet (@).
bool Dialable(char c)
{
    return (c >= '0' && c <= '9') || std::string_view("*#,WwPpTt!@").find(c) != std::string_view::npos;
}

bool Formatting(char c) { return std::string_view(" -().\t").find(c) != std::string_view::npos; }

constexpr std::size_t kMaxDialString = 40;

// Verbose result codes, not quiet, no echo.
constexpr std::string_view kTalkCommand = "ATQ0V1E0";

// ATZ and AT&F bring back a stored or the factory profile, quiet or numeric as it may be.
bool ReloadsProfile(std::string_view command)
{
    std::string upper;
    for (char c : command) {
        if (c != ' ') upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return upper.find('Z', 2) != std::string::npos || upper.find("&F", 2) != std::string::npos;
}

// A result code that reports how a call attempt ended or connected, not whether a command
// was taken (OK, ERROR).
bool EndsACall(const HayesResultCode& code)
{
    return (code.state == HayesCallState::kIdle && code.text != "ERROR") ||
           code.state == HayesCallState::kConnected;
}

// Such codes the initialisation passes over before it takes one for the modem's answer.
constexpr int kEndedCallsPassedOver = 2;

// What came of "+++": the modem's OK (command mode), the end of the call, no answer, or a
// failed or cancelled wait.
enum class Escape { kCommandMode, kCallEnded, kNoAnswer, kFailed };

// After "+++": silence until guardEnd, and the modem's OK, awaited until limit as any command's
// answer is. A busy or slow modem says it well after the guard time; ATH0 sent before it would
// be data to the modem, and the late OK would then pass for the answer to ATH0.
Escape AwaitEscape(HayesChat& chat, Clock::time_point guardEnd, Clock::time_point limit)
{
    bool answered = false;
    for (;;) {
        if (answered && Clock::now() >= guardEnd) return Escape::kCommandMode;
        const ChatResult r = chat.WaitForCode(answered ? guardEnd : limit);
        switch (r.status) {
        case ChatStatus::kCode:
            if (r.code->state == HayesCallState::kIdle) return Escape::kCallEnded;
            if (r.code->state == HayesCallState::kNone) answered = true;
            continue;
        case ChatStatus::kTimeout: return answered ? Escape::kCommandMode : Escape::kNoAnswer;
        case ChatStatus::kCancelled:
        case ChatStatus::kFailed: break;
        }
        return Escape::kFailed;
    }
}
}  // namespace

TapiLine::TapiLine(TapiEnvironment environment) : m_environment(std::move(environment)) {}

TapiLine::~TapiLine() { Shutdown(); }

void TapiLine::SetFailure(std::string detail, int systemError)
{
    // The text has a mutex of its own, so FailureDetail can copy it while another thread is
    // replacing it.
    std::lock_guard lock(m_detailMutex);
    m_failureDetail = std::move(detail);
    m_lastSystemError = systemError;
}

std::string TapiLine::FailureDetail() const
{
    std::lock_guard lock(m_detailMutex);
    return m_failureDetail;
}

TapiResult TapiLine::Initialize()
{
    // A repeated call keeps the list already loaded; only after Shutdown is it read again.
    if (m_initialised) return 0;
    ModemList modems;
    if (m_environment.loadModems && !m_environment.loadModems(modems)) {
        SetFailure("The modem list cannot be read.");
        return kTapiResourceUnavailable;
    }
    m_modems = std::move(modems);
    m_deviceCount = static_cast<std::uint32_t>(m_modems.Count());
    m_initialised = true;
    return 0;
}

TapiResult TapiLine::SelectLine(std::uint32_t id)
{
    if (!m_initialised) return kTapiUninitialised;
    // The open device belongs to the selected entry, so the selection cannot change until the line
    // is closed.
    if (lineOpen()) return kTapiLineBusy;
    // Ids count from 0: with two modems, 0 and 1 are accepted and 2 is refused.
    if (id >= m_deviceCount) {
        SetFailure("There is no modem " + std::to_string(id) + "; the modem list has " +
                   std::to_string(m_deviceCount) + (m_deviceCount == 1 ? " entry." : " entries."));
        return kTapiBadDevice;
    }
    m_lineDevice = id;
    return 0;
}

TapiResult TapiLine::OpenLine(bool initialise)
{
    if (lineOpen()) return 0;
    if (!m_initialised) return kTapiUninitialised;
    const ModemEntry* entry = m_modems.At(m_lineDevice);
    if (entry == nullptr) return kTapiBadDevice;
    if (const std::string why = CheckModemEntry(*entry); !why.empty()) {
        SetFailure(why);
        return kTapiResourceUnavailable;
    }
    std::shared_ptr<SerialDevice> device = m_environment.makeDevice ? m_environment.makeDevice()
                                                                    : MakeTermiosDevice();
    if (!device) return kTapiNoMemory;
    if (const int error = device->Open(entry->device); error != 0) {
        const std::string why = device->OpenDetail();
        SetFailure(entry->device + ": " + (why.empty() ? OpenFailureDetail(error) : why), error);
        return kTapiResourceUnavailable;
    }
    DeviceState original;
    int error = device->SaveState(original);
    if (error == 0) {
        SerialSettings settings;
        settings.baudRate = static_cast<std::uint32_t>(entry->rate);
        settings.byteSize = 8;
        error = device->ApplySettings(settings);
    }
    if (error != 0) {
        if (!original.bytes.empty()) device->RestoreState(original);
        device->Close();
        SetFailure(entry->device + ": the modem port cannot be set to " + std::to_string(entry->rate) +
                       " baud: " + OpenFailureDetail(error),
                   error);
        return kTapiResourceUnavailable;
    }
    device->Purge(kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear);
    m_originalState = std::move(original);
    m_port = std::make_unique<SerialHayesPort>(device);
    m_chat = std::make_unique<HayesChat>(*m_port);
    {
        std::lock_guard lock(m_abortMutex);
        m_device = device;
        if (m_aborted) device->Cancel();
    }
    m_port->SetDtr(true);  // a modem with &D2 stays on hook while DTR is low
    m_events.clear();

    if (!initialise) return 0;
    // Whatever profile the modem has stored (quiet, numeric, echoing), it is made to talk
    // before any answer is relied on, and again after each command that reloads the profile.
    std::vector<std::string> commands{std::string(kTalkCommand)};
    for (const std::string& command : SplitInitString(entry->initString)) {
        commands.push_back(command);
        if (ReloadsProfile(command)) commands.emplace_back(kTalkCommand);
    }
    bool recovered = false;
    int endedCalls = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string& command = commands[i];
        const ChatResult reply = m_chat->Command(command, m_environment.timings.command);
        if (reply.IsOk()) continue;
        // The end of a call attempt answers no command: a run killed while its modem dialled
        // left the dial going, our first byte aborted it, and the modem reports that call (or
        // the dial's own result comes just then). The command may have gone with it: once more.
        if (reply.status == ChatStatus::kCode && EndsACall(*reply.code) && endedCalls < kEndedCallsPassedOver) {
            ++endedCalls;
            --i;  // the loop's increment brings it back to this command
            continue;
        }
        // A quiet profile says nothing to the reset that brings it back; the command after it
        // makes the modem talk again.
        if (reply.status == ChatStatus::kTimeout && ReloadsProfile(command) && i + 1 < commands.size() &&
            commands[i + 1] == kTalkCommand) {
            continue;
        }
        // Silence may be a modem still online: a program killed mid-call, a modem that ignores
        // DTR or sits behind a serial server, passes our commands on to the far end. Once, it is
        // brought back to command mode and hung up, and the whole initialisation starts again.
        if (reply.status == ChatStatus::kTimeout && !recovered) {
            recovered = true;
            if (EscapeAndHangUp()) {
                i = static_cast<std::size_t>(-1);  // the loop's increment starts it at 0
                continue;
            }
            if (Aborted()) {
                SetFailure("Cancelled.");
                CloseDevice();
                return kTapiAborted;
            }
        }
        TapiResult result = kTapiAborted;
        switch (reply.status) {
        case ChatStatus::kCode:
            SetFailure("The modem answered " + m_chat->LastLine() + " to " + command + ".");
            break;
        case ChatStatus::kTimeout:
            SetFailure("The modem did not answer " + command + " with OK within " +
                       Seconds(m_environment.timings.command) + ".");
            break;
        case ChatStatus::kCancelled: SetFailure("Cancelled."); break;
        case ChatStatus::kFailed:
            SetFailure(entry->device + ": the modem device failed.");
            result = kTapiWaitFailed;
            break;
        }
        CloseDevice();
        return result;
    }
    return 0;
}

bool TapiLine::EscapeAndHangUp()
{
    const TapiTimings& t = m_environment.timings;
    HayesChat& chat = *m_chat;
    // Reads until the time, dropping what comes; false when the wait was cancelled or failed.
    const auto quiet = [&chat](Clock::time_point until) {
        for (;;) {
            const ChatResult r = chat.WaitForCode(until);
            if (r.status == ChatStatus::kTimeout) return true;
            if (r.status != ChatStatus::kCode) return false;
        }
    };
    if (m_port->SetDtr(false)) {
        const bool waited = quiet(Clock::now() + t.dtrLow);
        m_port->SetDtr(true);
        if (!waited) return false;
    }
    // Guard time of silence, the escape, and the guard time again before the modem answers.
    if (!quiet(Clock::now() + t.guard)) return false;
    if (chat.SendRaw("+++", t.write) != ChatStatus::kCode) return false;
    const Clock::time_point escaped = Clock::now();
    if (AwaitEscape(chat, escaped + t.guard, escaped + t.guard + t.command) == Escape::kFailed) return false;
    chat.DiscardInput();
    const ChatResult hungUp = chat.Command("ATH0", t.command);
    chat.DiscardInput();
    return hungUp.status == ChatStatus::kCode || hungUp.status == ChatStatus::kTimeout;
}

void TapiLine::CloseDevice()
{
    std::shared_ptr<SerialDevice> device;
    {
        std::lock_guard lock(m_abortMutex);
        // Taken out under the mutex, so a later Abort finds no device and cannot cancel the
        // restore and close below. A second call finds it null and returns early.
        device = std::move(m_device);
        m_device.reset();
    }
    m_chat.reset();
    m_port.reset();
    m_events.clear();
    if (!device) return;
    // A cancel still pending from Abort is cleared before the port's settings are restored.
    device->ResetCancel();
    if (!m_originalState.bytes.empty()) device->RestoreState(m_originalState);
    device->Close();
    m_originalState = {};
}

TapiResult TapiLine::TranslateAddress(const std::string& number, std::string& dialable)
{
    dialable.clear();
    const ModemEntry* entry = m_initialised ? m_modems.At(m_lineDevice) : nullptr;
    // The entry's prefix goes in front of the number after the dialling rules are applied, and
    // both are then filtered alike. With prefix "9," and rules that change nothing, "555 0100"
    // becomes "9,5550100".
    const std::string full = (entry != nullptr ? entry->dialPrefix : std::string()) +
                             ApplyDiallingRules(number, m_environment.dialling);
    for (char c : full) {
        if (Formatting(c)) continue;
        if (!Dialable(c)) {
            const auto byte = static_cast<unsigned char>(c);
            std::string shown = "a control character";
            // Only printable ASCII is quoted in the message; any other byte is described in words.
            if (byte >= 0x20 && byte < 0x7F) shown = std::string(1, '\'').append(1, c).append(1, '\'');
            SetFailure("The telephone number \"" + number + "\" holds " + shown +
                       ", which a modem cannot dial. Nothing was dialled.");
            return kTapiInvalidAddress;
        }
        dialable.push_back(c);
    }
    // Modifiers alone are no number: "W,," passes the character check but is refused here.
    if (dialable.find_first_of("0123456789*#") == std::string::npos) {
        SetFailure("There is no telephone number to dial.");
        dialable.clear();
        return kTapiInvalidAddress;
    }
    // The limit counts what is sent, prefix included and formatting left out: 40 characters pass,
    // 41 do not.
    if (dialable.size() > kMaxDialString) {
        SetFailure("The telephone number is longer than a modem dials (" + std::to_string(kMaxDialString) +
                   " characters).");
        dialable.clear();
        return kTapiInvalidAddress;
    }
    return 0;
}

void TapiLine::QueueMessage(const LineMessage& message) { m_events.push_back(message); }

void TapiLine::QueueCode(const HayesResultCode& code)
{
    switch (code.state) {
    case HayesCallState::kConnected:
        // Once connected, a carriage return would be call data and no longer stop the dial, so
        // m_dialling is cleared and HangUp goes straight to DTR.
        m_connected = true;
        m_dialling = false;
        QueueMessage({m_callHandle, kLineCallState, 0, kCallStateConnected, 0, 0});
        break;
    case HayesCallState::kIdle:
        // Lets DropCall skip the hang-up, as the modem has already ended the call.
        m_callIdle = true;
        m_connected = false;
        m_dialling = false;
        // The call may end before Dial or Answer has set a handle; the message then carries
        // kModemCall instead of 0.
        QueueMessage({m_callHandle != 0 ? m_callHandle : kModemCall, kLineCallState, 0, kCallStateIdle, 0, 0});
        break;
    case HayesCallState::kOffering: QueueMessage({kModemCall, kLineCallState, 0, kCallStateOffering, 0, 0}); break;
    case HayesCallState::kNone: break;  // an OK belongs to a command, not to the call
    }
}

TapiResult TapiLine::WaitForLineEvent(std::uint32_t message, LineMessage& event, Deadline deadline)
{
    for (;;) {
        // Messages already queued are used before the modem is read. Those of another kind stay
        // queued for the wait that asks for them.
        const auto found = std::find_if(m_events.begin(), m_events.end(),
                                        [message](const LineMessage& m) { return m.message == message; });
        if (found != m_events.end()) {
            // Copied out first because the erase below compares against it while moving the
            // queue's elements. Two RINGs queue two equal messages, and one wait for the call
            // takes both.
            event = *found;
            // The same event queued more than once is consumed by this one wait.
            m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
            return 0;
        }
        // Checked on each round, so an abort ends the wait even when codes keep arriving.
        if (Aborted() || !m_chat) return kTapiAborted;
        const ChatResult result = m_chat->WaitForCode(deadline);
        switch (result.status) {
        case ChatStatus::kCode:
            QueueCode(*result.code);
            // Codes that came in the same read are queued before anything is looked at.
            for (ChatResult more = m_chat->WaitForCode(Clock::now()); more.status == ChatStatus::kCode;
                 more = m_chat->WaitForCode(Clock::now())) {
                QueueCode(*more.code);
            }
            continue;
        case ChatStatus::kFailed: SetFailure("The modem device failed."); return kTapiWaitFailed;
        case ChatStatus::kTimeout:
        case ChatStatus::kCancelled: break;
        }
        // A timeout and a cancel look the same to the caller; AwaitConnected tells them apart by
        // asking Aborted().
        return kTapiAborted;
    }
}

TapiResult TapiLine::WaitForCallState(std::uint32_t state, LineMessage& event, Deadline deadline)
{
    for (;;) {
        const TapiResult result = WaitForLineEvent(kLineCallState, event, deadline);
        if (result != 0) return result;
        // Returns 0 when the state is reached, 1 when the call ended first, and otherwise the
        // error of the wait. Other states are consumed and passed over. The wanted state is tested
        // first, so waiting for idle itself gives 0.
        if (event.param1 == state) return 0;
        if (event.param1 == kCallStateIdle) return 1;
    }
}

TapiResult TapiLine::WaitForReply(Deadline deadline)
{
    LineMessage event;
    const TapiResult result = WaitForLineEvent(kLineReply, event, deadline);
    if (result != 0) return result;
    // SendRequest queues its reply with 0 here, so a request the modem took counts as a success.
    return static_cast<TapiResult>(event.param2);
}

TapiResult TapiLine::SendRequest(const std::string& command)
{
    if (!m_chat) return kTapiNoLine;
    if (Aborted()) return kTapiAborted;
    // kCode here means the command was written, not that the modem answered it. The queued reply
    // has its own request number, so WaitForLineEvent does not merge two replies as duplicates.
    switch (m_chat->Send(command, m_environment.timings.write)) {
    case ChatStatus::kCode: break;
    case ChatStatus::kFailed: SetFailure("The modem device failed."); return kTapiWaitFailed;
    case ChatStatus::kTimeout: SetFailure("The modem does not take commands."); return kTapiAborted;
    case ChatStatus::kCancelled: return kTapiAborted;
    }
    // The modem has taken the request; the result codes that follow are the call's states.
    QueueMessage({m_callHandle, kLineReply, 0, m_nextRequest++, 0, 0});
    return 0;
}

TapiResult TapiLine::Dial(const std::optional<std::string>& number, Deadline deadline)
{
    // No number means no call: the line stays open and nothing is sent.
    if (!number) return 0;
    if (!m_chat) return kTapiNoLine;
    std::string dialable;
    // The number is checked before any call state changes, so a refused one leaves no call to
    // drop.
    if (const TapiResult refused = TranslateAddress(*number, dialable); refused != 0) return refused;

    m_events.clear();
    m_chat->DiscardInput();  // a RING or a late code of an earlier call is not this call's
    m_callHandle = kModemCall;
    m_connected = false;
    m_callIdle = false;
    if (const TapiResult sent = SendRequest("ATDT" + dialable); sent != 0) {
        // Nothing is under way, so the handle is cleared and a later DropCall has no hang-up to
        // do.
        m_callHandle = 0;
        return sent;
    }
    m_dialling = true;  // from here nothing is sent until a result code arrives
    return AwaitConnected(
        deadline, [](const std::string& reported) { return "The modem reported " + reported + "."; },
        "No connection within " + Seconds(m_environment.timings.call) + ".");
}

TapiResult TapiLine::Answer(Deadline offered)
{
    if (!m_chat) return kTapiNoLine;
    m_connected = false;
    m_callIdle = false;
    m_dialling = false;
    LineMessage event;
    // The handle is set only after the ring, so a wait that fails here leaves no call to hang up.
    // A ring already queued ends the wait at once.
    TapiResult result = WaitForCallState(kCallStateOffering, event, offered);
    if (result != 0) return result;

    m_callHandle = event.device;
    if (const TapiResult sent = SendRequest("ATA"); sent != 0) return sent;
    m_dialling = true;  // answering: any character would end it
    // The call's time limit starts now and not with the wait for the ring, however long that took.
    return AwaitConnected(
        HayesChat::After(m_environment.timings.call),
        [](const std::string& reported) { return "The caller hung up (" + reported + ")."; },
        "No connection within " + Seconds(m_environment.timings.call) + " of answering.");
}

TapiResult TapiLine::AwaitConnected(Deadline deadline, std::string (*refused)(const std::string& reported),
                                    const std::string& noConnection)
{
    LineMessage event;
    TapiResult result = WaitForReply(deadline);
    if (result == 0) result = WaitForCallState(kCallStateConnected, event, deadline);
    if (result == 0) return 0;
    // Read before DropCall, whose own exchange with the modem replaces the last line.
    const std::string reported = m_chat->LastLine();
    DropCall(m_environment.timings.drop);
    // Said after the hang-up, which may have troubles of its own: the user needs this one.
    if (result == 1) {
        // A result of 1 means the modem reported the end of the call, so its words, such as BUSY,
        // go into the message.
        SetFailure(refused(reported));
    } else if (result == kTapiAborted && !Aborted()) {
        // Aborted without an Abort can only be the deadline running out; a real cancel gets no
        // such message.
        SetFailure(noConnection);
    }
    return result;
}

TapiResult TapiLine::DropCall(std::chrono::milliseconds limit)
{
    TapiResult result = 0;
    if (m_callHandle != 0) {
        // A call the modem has already ended needs no commands. The call state below is cleared
        // even when the hang-up fails, so the next call starts fresh.
        if (!m_callIdle && m_chat) {
            m_events.clear();
            result = HangUp(Clock::now() + limit);
        }
        m_callHandle = 0;
        m_connected = false;
        m_callIdle = false;
        m_dialling = false;
    }
    return result;
}

TapiResult TapiLine::HangUp(Clock::time_point deadline)
{
    std::shared_ptr<SerialDevice> device = LineDevice();
    if (!device) return 0;
    // A cancel that ended the wait must not end the hang-up: a modem left off hook keeps the
    // telephone line busy.
    device->ResetCancel();
    HayesChat& chat = *m_chat;
    const TapiTimings& t = m_environment.timings;
    const auto until = [deadline](milliseconds wait) { return std::min(deadline, Clock::now() + wait); };
    // Reads until the time, noting whether the modem reported the end of the call.
    const auto pause = [&chat](Clock::time_point time) {
        bool ended = false;
        for (ChatResult r = chat.WaitForCode(time); r.status == ChatStatus::kCode; r = chat.WaitForCode(time)) {
            ended = ended || r.code->state == HayesCallState::kIdle;
        }
        return ended;
    };

    if (m_dialling) {
        // Any character ends a dial or an answer in progress; the modem then reports the end.
        chat.SendRaw("\r", t.write);
        m_dialling = false;
        for (ChatResult r = chat.WaitForCode(until(t.command)); r.status == ChatStatus::kCode;
             r = chat.WaitForCode(until(t.command))) {
            if (r.code->state == HayesCallState::kIdle || r.code->state == HayesCallState::kNone) return 0;
            if (r.code->state == HayesCallState::kConnected) break;  // it connected just now
        }
    }

    if (m_port->SetDtr(false)) {
        const bool ended = pause(until(t.dtrLow));
        m_port->SetDtr(true);
        const std::optional<bool> carrier = m_port->CarrierDetect();
        if (ended || (carrier && !*carrier)) return 0;
        // Where carrier detect tells nothing, an OK to AT would only show command mode; ATH0
        // puts the modem on hook for certain.
        const char* confirm = carrier ? "AT" : "ATH0";
        if (chat.Command(confirm, std::min(t.guard, Remaining(deadline))).IsOk()) return 0;
    }

    // Still online: escape to command mode with silence on both sides of "+++", then hang up.
    // The silence before it is the guard time and a margin on the monotonic clock, however the
    // wait ends: "+++" within the guard time is data, and reaches the console as stray bytes.
    const Clock::time_point quiet = until(t.guard + GuardMargin(t.guard));
    if (pause(quiet)) return 0;
    if (Clock::now() < quiet) std::this_thread::sleep_until(quiet);
    if (Clock::now() >= deadline) {
        SetFailure("The modem did not hang up within " + Seconds(t.drop) + ".");
        return kTapiAborted;
    }
    chat.SendRaw("+++", t.write);
    // The modem answers OK once the guard time after the escape has passed.
    const Clock::time_point escaped = Clock::now();
    if (AwaitEscape(chat, escaped + t.guard, until(t.guard + t.command)) == Escape::kCallEnded) return 0;
    if (chat.Command("ATH0", Remaining(deadline)).IsOk()) return 0;
    SetFailure("The modem did not hang up within " + Seconds(t.drop) + ".");
    return kTapiAborted;
}

TapiResult TapiLine::CloseLine()
{
    if (!lineOpen()) return 0;
    // The hang-up needs the chat and the port, both of which CloseDevice destroys.
    DropCall(m_environment.timings.drop);
    CloseDevice();
    // Locked only now, since LineDevice and CloseDevice take the same mutex themselves. The flag
    // stays set until ResetAbort, which TapiConnection::Open calls before it uses the line again.
    std::lock_guard lock(m_abortMutex);
    m_aborted = true;  // whoever still waits on the line gives up
    return 0;
}

TapiResult TapiLine::Shutdown()
{
    // Two threads shutting down at once take turns, and the second finds m_initialised false and
    // does nothing.
    std::lock_guard lock(m_lock);
    if (!m_initialised) return 0;
    CloseLine();
    m_initialised = false;
    m_deviceCount = 0;
    m_lineDevice = 0;
    m_modems = ModemList();
    return 0;
}

void TapiLine::Abort()
{
    std::lock_guard lock(m_abortMutex);
    m_aborted = true;
    // Cancelled with the mutex held, so CloseDevice cannot take the device away and close it in
    // between. The chat is left alone, as the waiting thread may be using it.
    if (m_device) m_device->Cancel();
}

void TapiLine::ResetAbort()
{
    std::lock_guard lock(m_abortMutex);
    m_aborted = false;
    if (m_device) m_device->ResetCancel();
}

bool TapiLine::Aborted() const
{
    std::lock_guard lock(m_abortMutex);
    return m_aborted;
}

std::shared_ptr<SerialDevice> TapiLine::LineDevice() const
{
    std::lock_guard lock(m_abortMutex);
    // The caller gets a shared pointer of its own, so the object outlives a CloseDevice that runs
    // meanwhile.
    return m_device;
}

}  // namespace orvo
