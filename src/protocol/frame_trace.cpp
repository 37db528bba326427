/*
 * Turns link traffic into trace events, and events into text lines. The transfer hooks call
 * FrameTracer, which sorts the bytes with BytesEvent, stamps the elapsed time in Emit and hands
 * the event to the sink; FormatTraceLine or FormatTraceBody makes the text. One mutex is held
 * while the retry state changes and the sink runs. That state, the last frame sent and how it was
 * answered, tells a repeated frame from a new one.
 */
#include "protocol/frame_trace.h"

#include "link/connection.h"
#include "protocol/frame.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace orvo {

namespace {

// The length test keeps the reads of class and code inside the frame. It asks only for the header,
// so a password write that was cut short is recognised too.
bool IsPasswordFrame(const std::uint8_t* frame, std::size_t length)
{
    return length >= kFrameHeaderSize && frame[1] == frame_class::kWriteItem &&
           (frame[2] == item_code::kManagerPassword || frame[2] == item_code::kAttendantPassword);
}

// The item part of the read and write command names, by item code.
const char* ItemName(std::uint8_t code)
{
    // A code without a name gives null, and callers then print the code in hex.
    switch (code) {
    case item_code::kTankAssignment: return "TankAssignment";
    case item_code::kProductList: return "ProductList";
    case item_code::kPriceAssignment: return "PriceAssignment";
    case item_code::kHoseSetup: return "HoseSetup";
    case item_code::kReceiptHeader: return "ReceiptHeader";
    case item_code::kServiceTypes: return "ServiceTypes";
    case item_code::kConsoleSetup: return "ConsoleSetup";
    case item_code::kDate: return "Date";
    case item_code::kManagerPassword: return "ManagerPassword";
    case item_code::kTime: return "Time";
    case item_code::kCardReaderFlags: return "CardReaderFlags";
    case item_code::kSelectTypes: return "SelectTypes";
    case item_code::kAttendantPassword: return "AttendantPassword";
    case item_code::kKeypadSetup: return "KeypadSetup";
    case item_code::kTokheimHoseSetup: return "TokheimHoseSetup";
    case item_code::kBlendRatios: return "BlendRatios";
    case item_code::kTokheimPumpTypes: return "TokheimPumpTypes";
    case item_code::kConfigVersion: return "ConfigVersion";
    default: return nullptr;
    }
}

// The mask leaves two digits, so 10 gives "0A" and the text fits with its terminator.
std::string Hex2(int value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFFu);
    return text;
}

// The name of the command a class and code stand for, without the pump.
std::string CommandName(std::uint8_t frameClass, std::uint8_t code)
{
    // Query codes and item codes overlap: 0x01 is both the firmware version and the tank
    // assignment. The class must therefore be looked at before the code.
    if (frameClass == frame_class::kSystemQuery) {
        if (code == query_code::kFirmwareVersion) return "ReadFirmwareVersion";
        if (code == query_code::kSerialNumber) return "ReadSerialNumber";
        return "system query " + Hex2(code);
    }
    if (frameClass == frame_class::kSignOff && code == kSignOffCode) return "EndSession";
    if (frameClass == frame_class::kReadItem || frameClass == frame_class::kWriteItem) {
        const char* item = ItemName(code);
        const std::string verb = frameClass == frame_class::kReadItem ? "Read" : "Write";
        return item != nullptr ? verb + item : verb + " item " + Hex2(code);
    }
    return "class " + Hex2(frameClass) + " code " + Hex2(code);
}

bool IsHoseCode(std::uint8_t code)
{
    return code == item_code::kHoseSetup || code == item_code::kTokheimHoseSetup;
}

// Whole milliseconds with the fraction cut off: 1.9 ms counts as 1.
std::int64_t ElapsedMs(FrameTracer::Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(FrameTracer::Clock::now() - start).count();
}

}  // namespace

// Writes two digits per byte with a space between bytes. A masked byte keeps its place as "**", so
// positions in the line can still be counted.
std::string FormatFrame(const std::uint8_t* frame, std::size_t length)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool password = IsPasswordFrame(frame, length);
    std::string text;
    text.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) {
            text += ' ';
        }
        // Digits sit at the even bytes 6..12; the checksum would let them be worked out.
        const bool secret = password && ((i >= 6 && i <= 12 && i % 2 == 0) || i + 1 == length);
        // A password write with 9 data bytes is 15 bytes long, so indices 6, 8, 10, 12 and 14 are
        // masked.
        if (secret) {
            text += "**";
        } else {
            text += kHex[frame[i] >> 4];
            text += kHex[frame[i] & 0x0F];
        }
    }
    return text;
}

// Asks only for STX and the minimum length. The checksum is not checked, nor is the declared
// length compared with the real one; BytesEvent compares the lengths before it calls here.
std::string DescribeFrame(const std::uint8_t* frame, std::size_t length, bool fromConsole)
{
    if (frame == nullptr || length < kFrameOverhead || frame[0] != STX) return "not a frame";
    const std::uint8_t frameClass = frame[1];
    const std::uint8_t code = frame[2];
    const std::size_t dataLength = static_cast<std::size_t>(frame[3]) * 256u + frame[4];
    if (frameClass == frame_class::kErrorReply) {
        // The console names the refused command only by its code.
        const char* item = ItemName(code);
        return std::string("error reply to ") + (item != nullptr ? item : "code " + Hex2(code));
    }
    std::string name = CommandName(frameClass, code);
    // The pump is the first data byte. In a frame of 6 bytes that position holds the checksum,
    // hence the test for a longer one. A hose read whose data byte is 3 becomes "ReadHoseSetup
    // pump 3".
    const bool perPump = (frameClass == frame_class::kReadItem || frameClass == frame_class::kWriteItem) &&
                         IsHoseCode(code) && dataLength >= 1 && length > kFrameHeaderSize + 1;
    if (perPump) name += " pump " + std::to_string(frame[kFrameHeaderSize]);
    if (fromConsole) name += " reply";
    return name;
}

std::string FormatTraceLine(const TraceEvent& e)
{
    char stamp[32];
    // The time is right-aligned to seven places so that the lines stay in columns. Even a 64-bit
    // value of 20 characters needs only 25 bytes with its unit and terminator.
    std::snprintf(stamp, sizeof stamp, "%7lld ms ", static_cast<long long>(e.ms));
    return stamp + FormatTraceBody(e);
}

std::string FormatTraceBody(const TraceEvent& e)
{
    std::string line;
    const char* arrow = e.direction == TraceDirection::kSent       ? "> "
                        : e.direction == TraceDirection::kReceived ? "< "
                                                                   : "";
    line += arrow;
    // The kind decides which fields are read: frames and loose bytes print hex, while time-outs,
    // retries and notes print text.
    switch (e.kind) {
    case TraceKind::kFrame:
        line += e.command + "  class " + Hex2(e.frameClass) + " code " + Hex2(e.code) + " len " +
                std::to_string(e.dataLength) + ": " + e.hex;
        break;
    case TraceKind::kAck: line += "ACK"; break;
    case TraceKind::kNak: line += "NAK"; break;
    case TraceKind::kTimeout: line += "! time-out: " + e.text; break;
    case TraceKind::kRetry: line += "! retry: " + e.text; break;
    case TraceKind::kBytes: line += "bytes: " + e.hex; break;
    case TraceKind::kNote: line += "# " + e.text; break;
    }
    return line;
}

std::string TraceHeaderLine(const std::string& program, const std::string& link)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills a local structure, so threads do not share the static one that gmtime uses.
    gmtime_r(&now, &utc);
    char date[40];
    // Digits only: the same bytes whatever the process locale.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return "# " + std::string(date) + "  " + program + "  link " + link;
}

FrameTracer::FrameTracer(Sink sink, Clock::time_point start) : m_sink(std::move(sink)), m_start(start) {}

// Callers hold m_mutex, so events reach the sink one at a time. A sink that called back into the
// tracer would try to lock the mutex again. With an empty sink the event is dropped.
void FrameTracer::Emit(TraceEvent event)
{
    event.ms = ElapsedMs(m_start);
    if (m_sink) m_sink(event);
}

TraceEvent BytesEvent(std::span<const std::uint8_t> frame, bool fromConsole, TraceDirection direction)
{
    TraceEvent e;
    e.direction = direction;
    // A lone ACK or NAK byte is a complete answer; the same value within longer input is ordinary
    // data.
    if (frame.size() == 1 && (frame[0] == ACK || frame[0] == NAK)) {
        e.kind = frame[0] == ACK ? TraceKind::kAck : TraceKind::kNak;
        return e;
    }
    // Formatted before the frame check, so loose bytes carry their hex too and pass through the
    // same masking.
    e.hex = FormatFrame(frame.data(), frame.size());
    // The size test comes first because FrameDataLength reads bytes 3 and 4. The total must match
    // exactly: 29 data bytes need 35 in all, and 34 or 36 would be shown as loose bytes.
    if (frame.size() < kFrameOverhead || frame[0] != STX ||
        frame.size() != FrameDataLength(frame) + kFrameOverhead) {
        e.kind = TraceKind::kBytes;
        return e;
    }
    e.kind = TraceKind::kFrame;
    e.command = DescribeFrame(frame.data(), frame.size(), fromConsole);
    e.frameClass = frame[1];
    e.code = frame[2];
    e.dataLength = FrameDataLength(frame);
    return e;
}

// Identical bytes count as a retry while the last frame is unanswered or was answered with NAK;
// after an ACK they are a new request. The retry event goes out before the frame's own event, and
// the first repeat is attempt 2.
void FrameTracer::OnSend(const std::uint8_t* frame, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    TraceEvent e = BytesEvent({frame, length}, false, TraceDirection::kSent);
    const std::string bytes(reinterpret_cast<const char*>(frame), length);
    if (bytes == m_lastSent && (m_awaitingAnswer || m_lastNaked)) {
        ++m_attempt;
        TraceEvent retry;
        retry.kind = TraceKind::kRetry;
        retry.direction = TraceDirection::kSent;
        retry.command = e.command;
        retry.text = e.command + ", attempt " + std::to_string(m_attempt);
        Emit(retry);
    } else {
        m_attempt = 1;
    }
    m_lastSent = bytes;
    m_lastCommand = e.command;
    // Set for repeats as well, so another identical send without an answer becomes attempt 3.
    m_awaitingAnswer = true;
    m_lastNaked = false;
    Emit(std::move(e));
}

// Leaves the retry state alone: a data frame does not settle the last frame sent, a received ACK
// or NAK does.
void FrameTracer::OnReceive(const std::uint8_t* frame, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    Emit(BytesEvent({frame, length}, true, TraceDirection::kReceived));
}

void FrameTracer::OnAnswer(TraceKind kind, TraceDirection direction)
{
    std::lock_guard lock(m_mutex);
    // An answer sent by this side concerns the console's frame, so it must not settle our own.
    if (direction == TraceDirection::kReceived) {
        m_awaitingAnswer = false;
        m_lastNaked = kind == TraceKind::kNak;
    }
    TraceEvent e;
    e.kind = kind;
    e.direction = direction;
    Emit(std::move(e));
}

// m_awaitingAnswer stays true, so sending the same frame next is counted as a retry.
void FrameTracer::OnTimeout()
{
    std::lock_guard lock(m_mutex);
    TraceEvent e;
    e.kind = TraceKind::kTimeout;
    e.direction = TraceDirection::kReceived;
    e.command = m_lastCommand;
    e.text = "no answer to " + (m_lastCommand.empty() ? std::string("the frame") : m_lastCommand);
    Emit(std::move(e));
}

void FrameTracer::Note(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    TraceEvent e;
    e.text = text;
    Emit(std::move(e));
}

// Directions are seen from the console: what it sends is marked as sent, the reverse of the hooks.
// The retry state is not touched, so repeated bytes appear as plain events.
void FrameTracer::Bytes(std::span<const std::uint8_t> bytes, bool fromConsole)
{
    if (bytes.empty()) return;
    std::lock_guard lock(m_mutex);
    const TraceDirection direction = fromConsole ? TraceDirection::kSent : TraceDirection::kReceived;
    Emit(BytesEvent(bytes, fromConsole, direction));
}

// The hooks hold a plain pointer to this tracer, which must outlive them and their copies unless
// they come from OwningHooks.
MessageTransfer::Hooks FrameTracer::Hooks()
{
    MessageTransfer::Hooks hooks;
    hooks.aboutToSend = {[this](const std::uint8_t* f, std::size_t n, std::uint32_t) { OnSend(f, n); }, 0};
    hooks.frameReceived = {[this](const std::uint8_t* f, std::size_t n, std::uint32_t) { OnReceive(f, n); }, 0};
    hooks.ackReceived = {[this](std::uint32_t) { OnAnswer(TraceKind::kAck, TraceDirection::kReceived); }, 0};
    hooks.nakReceived = {[this](std::uint32_t) { OnAnswer(TraceKind::kNak, TraceDirection::kReceived); }, 0};
    hooks.ackSent = {[this](std::uint32_t) { OnAnswer(TraceKind::kAck, TraceDirection::kSent); }, 0};
    hooks.nakSent = {[this](std::uint32_t) { OnAnswer(TraceKind::kNak, TraceDirection::kSent); }, 0};
    hooks.answerTimedOut = {[this](std::uint32_t) { OnTimeout(); }, 0};
    hooks.statusText = {[this](const char* text, std::uint32_t) {
                            const std::string line = text;
                            // This time-out arrives as status text, so it is recognised by
                            // comparing with ConnectionErrorText. It becomes a time-out event
                            // instead of a note.
                            if (line == ConnectionErrorText(ConnectionError::kReceiveTimeout)) {
                                std::lock_guard lock(m_mutex);
                                TraceEvent e;
                                e.kind = TraceKind::kTimeout;
                                e.direction = TraceDirection::kReceived;
                                e.text = "no frame from the console";
                                Emit(std::move(e));
                            } else {
                                // The inner block ends before Note is called, because Note locks
                                // the same mutex itself.
                                if (line == TransferErrorText(TransferError::kSendFailed)) {
                                    // The engine gave up on that frame; sending it again is a new try.
                                    std::lock_guard lock(m_mutex);
                                    m_awaitingAnswer = false;
                                    m_lastNaked = false;
                                }
                                Note(line);
                            }
                        },
                        0};
    return hooks;
}

// Wraps each hook so that it shares ownership of the tracer. A hook added to Hooks must be added
// to the calls below as well, or it would hold only the plain pointer.
MessageTransfer::Hooks FrameTracer::OwningHooks(const std::shared_ptr<FrameTracer>& tracer)
{
    MessageTransfer::Hooks hooks = tracer->Hooks();
    auto keep = [tracer](auto& hook) {
        // inner copies the old function before the assignment replaces it, so the wrapper calls
        // the original and not itself.
        hook.function = [tracer, inner = hook.function](auto&&... args) {
            inner(std::forward<decltype(args)>(args)...);
        };
    };
    keep(hooks.aboutToSend);
    keep(hooks.frameReceived);
    keep(hooks.ackReceived);
    keep(hooks.nakReceived);
    keep(hooks.ackSent);
    keep(hooks.nakSent);
    keep(hooks.answerTimedOut);
    keep(hooks.statusText);
    return hooks;
}

// Each call makes a tracer of its own, so attempts are counted separately for each set of hooks,
// while copies of one set share the count.
MessageTransfer::Hooks FrameTracer::LineHooks(std::function<void(const std::string&)> sink)
{
    // The hooks own the tracer: they are copied between engines and may outlive the caller.
    return OwningHooks(std::make_shared<FrameTracer>(
        [sink = std::move(sink)](const TraceEvent& e) { sink(FormatTraceLine(e)); }));
}

MessageTransfer::Hooks TraceHooks(std::function<void(const std::string&)> sink)
{
    return FrameTracer::LineHooks(std::move(sink));
}

}  // namespace orvo
