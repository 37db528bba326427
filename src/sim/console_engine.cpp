/*
 * Plays the console's side of the serial protocol in simulated time. Receive feeds bytes to a
 * state machine that gathers a frame, checks it and hands it to HandleFrame, where the fault plan
 * may bend the outcome. Answers are not sent directly: Schedule queues them with a due time, and
 * the caller collects them with TakeDue, using NextDue to learn when to come back. After a reply
 * the machine waits for ACK or NAK and drops or repeats the reply accordingly. The entry points
 * take m_mutex; helpers such as Feed, Schedule and ClearLine rely on it being held.
 */
#include "sim/console_engine.h"

#include "protocol/frame.h"
#include "protocol/frame_trace.h"
#include "protocol/wire_constants.h"
#include "sim/console_items.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace orvo::sim {

namespace {

// The program's frames carry at most 168 data bytes; a header announcing more is noise.
constexpr std::size_t kMaxDataLength = 255;

// Line noise for the garbage fault: no STX, ACK or NAK among it.
constexpr std::array<std::uint8_t, 5> kNoise = {0x00, 0xFF, 0x55, 0xAA, 0x7F};

// Repeats the pattern as needed: 7 bytes are 00 FF 55 AA 7F 00 FF. An amount of zero or less gives
// nothing, which Schedule passes over.
std::vector<std::uint8_t> Noise(int bytes)
{
    std::vector<std::uint8_t> noise;
    for (int i = 0; i < bytes; ++i) noise.push_back(kNoise[static_cast<std::size_t>(i) % kNoise.size()]);
    return noise;
}

template <std::size_t N>
void StoreIdentity(std::array<char, N>& field, const std::string& text)
{
    field.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

std::vector<std::uint8_t> IdentityBytes(const std::string& text, std::size_t width)
{
    std::vector<std::uint8_t> bytes(width, 0);
    for (std::size_t i = 0; i < width && i < text.size(); ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

// Function statics: observers are installed from other files' static initialisers.
std::mutex& ObserverMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& Observer()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

}  // namespace

void SetViolationObserver(std::function<void(const std::string&)> observer)
{
    std::lock_guard lock(ObserverMutex());
    // An empty function removes the observer, since Violation tests it before the call.
    Observer() = std::move(observer);
}

ConsoleEngine::ConsoleEngine(ConsoleOptions options)
    : m_config(std::move(options.config)), m_options(std::move(options)), m_faults(m_options.faults)
{
    m_options.faults.clear();
}

void ConsoleEngine::Receive(std::span<const std::uint8_t> bytes, SimTime now)
{
    std::lock_guard lock(m_mutex);
    for (std::uint8_t byte : bytes) Feed(byte, now);
}

void ConsoleEngine::Feed(std::uint8_t byte, SimTime now)
{
    if (now < m_busyUntil) {
        // Busy with a frame whose ACK is still to go out: what comes meanwhile (the program's
        // repetition) waits in the input buffer, as on a UART.
        m_held.emplace_back(now, byte);
        return;
    }
    if (m_state == State::kFrame && now - m_lastByte > m_options.timing.interByteLimit) {
        m_state = State::kIdle;  // the rest of that frame never came
    }
    m_lastByte = now;
    // Paced, every byte the program sends holds the incoming line for one byte time.
    if (m_options.pace) m_rxLineFreeAt = std::max(now, m_rxLineFreeAt) + m_options.timing.byteTime;
    switch (m_state) {
    case State::kAwaitAnswer:
        if (byte == ACK) {
            m_state = State::kIdle;
            m_reply.clear();
            return;
        }
        if (byte == NAK) {
            // kReplyTransmissions counts the first sending too; after the last one a further NAK
            // gives the reply up.
            if (m_replySends < kReplyTransmissions) {
                SendReply(now);
            } else {
                m_state = State::kIdle;
                m_reply.clear();
            }
            return;
        }
        // Sent before the reply was out (held while busy), it is no answer to it.
        if (now >= m_replyOutAt) Violation(byte);
        m_state = State::kIdle;
        m_reply.clear();
        // A program that moves on without answering starts its next frame here, so its STX must
        // not be lost.
        if (byte != STX) return;
        [[fallthrough]];
    case State::kIdle:
        if (byte != STX) return;  // stray answer bytes and noise
        m_rx.assign(1, byte);
        m_state = State::kFrame;
        return;
    case State::kFrame: m_rx.push_back(byte); break;
    }

    // The sequence is gathered in m_rx like a frame, so it is compared before the bytes are read
    // as a header.
    if (m_rx.size() == kModemWakeUp.size() && std::equal(m_rx.begin(), m_rx.end(), kModemWakeUp.begin())) {
        m_state = State::kIdle;
        m_awake = true;
        if (m_options.log) m_options.log("rx wake-up sequence");
        return;
    }
    if (m_rx.size() == kFrameHeaderSize && FrameDataLength(m_rx) > kMaxDataLength) {
        // Not a header after all: look for a frame start in what followed the STX.
        std::vector<std::uint8_t> rest(m_rx.begin() + 1, m_rx.end());
        m_state = State::kIdle;
        // Feed reuses m_rx, hence the copy; the rest is one byte short of a header, so this branch
        // is not entered again from here.
        for (std::uint8_t b : rest) Feed(b, now);
        return;
    }
    if (m_rx.size() >= kFrameHeaderSize && m_rx.size() == FrameDataLength(m_rx) + kFrameOverhead) {
        OnFrameComplete(now);
    }
}

void ConsoleEngine::OnFrameComplete(SimTime now)
{
    std::vector<std::uint8_t> frame;
    frame.swap(m_rx);
    m_state = State::kIdle;
    // Paced, the frame is answered only once it could have crossed a real line.
    const SimTime answerAt = m_options.pace ? std::max(now, m_rxLineFreeAt) : now;
    Log("rx", frame);
    if (!VerifyFrame(frame.data(), frame.size())) {
        Schedule(std::array<std::uint8_t, 1>{NAK}, answerAt);
        return;
    }
    if (m_expectWakeUp && !m_awake) {
        if (m_options.log) m_options.log("   ignored: no wake-up sequence yet");
        return;
    }
    // A long demo must not grow without bound: only the latest frames are kept.
    if (m_frames.size() == kKeptFrames) m_frames.pop_front();
    m_frames.push_back(frame);
    // Goes on counting when old frames are dropped, so WaitForFrames can wait for more than
    // kKeptFrames.
    ++m_frameCount;
    m_frameArrived.notify_all();
    HandleFrame(frame, answerAt);
}

void ConsoleEngine::HandleFrame(const std::vector<std::uint8_t>& frame, SimTime answerAt)
{
    const std::uint8_t frameClass = FrameClass(frame);
    const std::uint8_t code = FrameCode(frame);
    const bool query = frameClass == frame_class::kSystemQuery || frameClass == frame_class::kReadItem;
    const bool write = frameClass == frame_class::kWriteItem;
    const bool signOff = frameClass == frame_class::kSignOff && code == kSignOffCode;
    const std::array<std::uint8_t, 1> ack{ACK};
    const std::array<std::uint8_t, 1> nak{NAK};

    if (!query && !write && !signOff) {
        Schedule(nak, answerAt);
        return;
    }
    // The trial run comes before the fault plan: a write the console refuses anyway is not shown
    // to the plan.
    if (write && !Store(frame, /*dryRun=*/true)) {
        Schedule(nak, answerAt);  // not an item this console takes, or not in its shape
        return;
    }

    auto action = m_faults.OnFrame(frameClass, code, query);
    const FaultKind kind = action ? action->kind : FaultKind::kNak;
    auto is = [&](FaultKind k) { return action && kind == k; };
    if (action && m_options.log) {
        m_options.log("   fault " + std::string(FaultKindName(kind)));
    }
    if (is(FaultKind::kNak)) {
        Schedule(nak, answerAt);
        return;
    }
    if (is(FaultKind::kSilence)) return;
    // A write or sign-off is cut off before its ACK and not carried out; a query loses the line
    // halfway through its reply, further down.
    if (is(FaultKind::kDrop) && !query) {
        ScheduleHangUp(answerAt);
        return;
    }

    SimTime ackAt = answerAt;
    if (is(FaultKind::kLateAck)) {
        ackAt = answerAt + m_options.timing.lateAckDelay;
        // Until then Feed parks incoming bytes in m_held, and TakeDue feeds them once this time is
        // reached.
        m_busyUntil = ackAt;
    }
    if (is(FaultKind::kGarbage) && !query) Schedule(Noise(action->amount), ackAt);
    Schedule(ack, ackAt);

    if (!query) {
        if (is(FaultKind::kDup)) Schedule(ack, ackAt);
        if (is(FaultKind::kError)) {
            // The program reads no reply to a write, so none is awaited: the refusal goes out
            // once and the console stays ready for the next frame.
            Schedule(BuildFrame(frame_class::kErrorReply, code), ackAt);
            return;
        }
        if (is(FaultKind::kIgnore)) return;
        if (signOff) {
            ++m_signOffs;
        } else {
            Store(frame, /*dryRun=*/false);
        }
        return;
    }

    // The query gets its ACK but no reply, and with the state still idle no answer is awaited.
    if (is(FaultKind::kIgnore)) return;
    bool refused = false;
    m_reply = is(FaultKind::kError) ? BuildFrame(frame_class::kErrorReply, code) : Reply(frame, refused);
    m_replySends = 0;
    // SendReply counts this down: 2 spoils the first two sendings, a negative amount spoils all of
    // them.
    m_badSumLeft = is(FaultKind::kBadSum) ? action->amount : 0;
    if (is(FaultKind::kGarbage)) Schedule(Noise(action->amount), ackAt);
    if (is(FaultKind::kDrop)) {
        // A 9-byte reply stops after 4 bytes. SendReply is bypassed, so the state stays idle and
        // no ACK is awaited for the fragment.
        const std::size_t half = m_reply.size() / 2;
        Schedule(std::span(m_reply).first(half), ackAt);
        ScheduleHangUp(ackAt);
        m_reply.clear();
        return;
    }
    SendReply(ackAt);
    // The second copy bypasses SendReply: it does not count as a transmission, keeps its good
    // checksum, and m_replyOutAt stays at the end of the first.
    if (is(FaultKind::kDup)) Schedule(m_reply, ackAt);
}

// Answers system queries from the identity in m_options and item reads from m_config; a request
// that yields no data becomes an error reply carrying its code.
std::vector<std::uint8_t> ConsoleEngine::Reply(const std::vector<std::uint8_t>& frame, bool& refused) const
{
    const std::uint8_t frameClass = FrameClass(frame);
    const std::uint8_t code = FrameCode(frame);
    std::optional<std::vector<std::uint8_t>> data;
    if (frameClass == frame_class::kSystemQuery) {
        if (code == query_code::kFirmwareVersion) {
            data = IdentityBytes(m_options.firmwareVersion, item_length::kFirmwareVersion);
        } else if (code == query_code::kSerialNumber) {
            data = IdentityBytes(m_options.serialNumber, item_length::kSerialNumber);
        }
    } else {
        data = EncodeItem(m_config, code, FrameData(frame));
    }
    refused = !data;
    if (refused) return BuildFrame(frame_class::kErrorReply, code);
    return BuildFrame(frameClass, code, *data);
}

// Runs twice for a write: the dry run only tells whether the item is acceptable and changes
// nothing, the real run stores it and counts it. HandleFrame needs the verdict before it answers,
// while a fault may still prevent the storing.
bool ConsoleEngine::Store(const std::vector<std::uint8_t>& frame, bool dryRun)
{
    const std::uint8_t code = FrameCode(frame);
    const auto data = FrameData(frame);
    if (data.size() != WriteLength(code)) return false;
    if (code == item_code::kManagerPassword || code == item_code::kAttendantPassword) {
        auto digits = DecodePassword(data);
        if (!digits) return false;
        if (dryRun) return true;
        auto& field = code == item_code::kManagerPassword ? m_config.managerPassword : m_config.attendantPassword;
        StoreFixedText<kPasswordWidth>(field, *digits);
        m_passwords.push_back({code, *digits});
    } else if (code == item_code::kConfigVersion) {
        if (dryRun) return true;
        // High byte first: 01 2C gives 300.
        m_configVersion = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    } else {
        ConsoleConfig scratch;
        ConsoleConfig& target = dryRun ? scratch : m_config;
        if (!ApplyItem(target, code, data)) return false;
        if (dryRun) return true;
        if (code == item_code::kDate) m_dateSet = DateSet{m_config.month, m_config.day, m_config.year};
        if (code == item_code::kTime) {
            m_timeSet = TimeSet{m_config.hour, m_config.minute, m_config.second, m_config.twelveHour, m_config.pm};
        }
    }
    ++m_writesStored[code];
    return true;
}

void ConsoleEngine::SendReply(SimTime at)
{
    std::vector<std::uint8_t> bytes = m_reply;
    if (m_badSumLeft != 0) {
        // The last byte is the checksum; adding one makes it wrong, with FF wrapping to 00. Only
        // the copy is spoiled, so m_reply stays intact for the next NAK.
        bytes.back() = static_cast<std::uint8_t>(bytes.back() + 1);
        if (m_badSumLeft > 0) --m_badSumLeft;
        if (m_options.log) m_options.log("   reply with a bad checksum");
    }
    ++m_replySends;
    Schedule(bytes, at);
    // Read after Schedule, when it holds the due time of the reply's last byte; Feed reports a
    // wrong answer only from then on.
    m_replyOutAt = m_lineFreeAt;
    m_state = State::kAwaitAnswer;
}

// Bytes go out back to back: with a byte time of 1 ms, a free line and an earliest time of 10 ms,
// three bytes are due at 11, 12 and 13 ms when paced, otherwise all at 10 ms.
void ConsoleEngine::Schedule(std::span<const std::uint8_t> bytes, SimTime earliest)
{
    if (bytes.empty()) return;
    Log("tx", bytes);
    for (std::uint8_t byte : bytes) {
        // Paced, a byte is handed over when its stop bit would have arrived.
        SimTime at = std::max(earliest, m_lineFreeAt);
        if (m_options.pace) at += m_options.timing.byteTime;
        m_out.push_back({at, byte, false});
        m_lineFreeAt = at;
    }
}

// The drop waits for the bytes already queued plus the delay. It leaves m_lineFreeAt alone, but
// whatever is queued later stands behind it and is discarded by ClearLine.
void ConsoleEngine::ScheduleHangUp(SimTime earliest)
{
    if (m_options.log) m_options.log("   line drop");
    const SimTime at = std::max(earliest, m_lineFreeAt) + m_options.timing.hangUpDelay;
    m_out.push_back({at, 0, true});
}

// A due hang-up ends the batch: the bytes before it are returned with it and the rest of the queue
// is dropped.
SimOutput ConsoleEngine::TakeDue(SimTime now)
{
    std::lock_guard lock(m_mutex);
    SimOutput out;
    for (;;) {
        while (!m_out.empty() && m_out.front().at <= now) {
            if (m_out.front().hangUp) {
                out.hangUp = true;
                ClearLine();
                return out;
            }
            out.bytes.push_back(m_out.front().byte);
            m_out.pop_front();
        }
        if (m_held.empty() || now < m_busyUntil) return out;
        FeedHeld();  // its answers may be due at once
    }
}

void ConsoleEngine::FeedHeld()
{
    std::vector<std::pair<SimTime, std::uint8_t>> held;
    // Feed may hold bytes again if one of these frames gets a late ACK, so m_held is emptied and
    // m_busyUntil reset first; otherwise the bytes, older than that time, would be parked anew.
    held.swap(m_held);
    m_busyUntil = {};
    // Each byte keeps the time it came in: a repetition sent before the reply went out is
    // not taken as the program's answer to it.
    for (const auto& [at, byte] : held) Feed(byte, at);
}

std::optional<SimTime> ConsoleEngine::NextDue() const
{
    std::lock_guard lock(m_mutex);
    std::optional<SimTime> next;
    if (!m_out.empty()) next = m_out.front().at;
    // Held bytes need a visit at the end of the busy time even when nothing is queued.
    if (!m_held.empty() && (!next || m_busyUntil < *next)) next = m_busyUntil;
    return next;
}

// Must run before m_reply is cleared, whose class and code it prints; a reply too short to have
// them prints as 00/00.
void ConsoleEngine::Violation(std::uint8_t byte)
{
    char text[96];
    std::snprintf(text, sizeof text,
                  "protocol violation: the reply %02X/%02X was followed by %02X, not ACK or NAK",
                  m_reply.size() > 2 ? m_reply[1] : 0, m_reply.size() > 2 ? m_reply[2] : 0, byte);
    m_violations.emplace_back(text);
    if (m_options.log) m_options.log(std::string("   ") + text);
    if (m_options.violation) m_options.violation(text);
    // The observer runs with this lock held, so it must not call SetViolationObserver, which would
    // wait for the same mutex.
    std::lock_guard lock(ObserverMutex());
    if (Observer()) Observer()(text);
}

int ConsoleEngine::Violations() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_violations.size());
}

std::vector<std::string> ConsoleEngine::ViolationTexts() const
{
    std::lock_guard lock(m_mutex);
    return m_violations;
}

void ConsoleEngine::LineReset()
{
    std::lock_guard lock(m_mutex);
    ClearLine();
}

// Forgets the traffic in both directions and asks for a new wake-up where one is expected;
// configuration, counters and recorded frames stay. It takes no lock, as TakeDue calls it with
// m_mutex already held.
void ConsoleEngine::ClearLine()
{
    m_out.clear();
    m_lineFreeAt = {};
    m_rxLineFreeAt = {};
    m_busyUntil = {};
    m_held.clear();
    m_state = State::kIdle;
    m_rx.clear();
    m_reply.clear();
    m_awake = !m_expectWakeUp;
}

void ConsoleEngine::Log(const char* direction, std::span<const std::uint8_t> bytes) const
{
    if (!m_options.log) return;
    // The same decoding as the program's trace; password digits and their checksum masked.
    const bool fromConsole = direction[0] == 't';
    const TraceEvent event = BytesEvent(bytes, fromConsole,
                                        fromConsole ? TraceDirection::kSent : TraceDirection::kReceived);
    m_options.log(std::string(direction) + " " + FormatTraceBody(event));
}

void ConsoleEngine::SetExpectWakeUp(bool expect)
{
    std::lock_guard lock(m_mutex);
    m_expectWakeUp = expect;
    // Switching this on asks for a fresh sequence even when one has been seen already.
    m_awake = !expect;
}

bool ConsoleEngine::Awake() const
{
    std::lock_guard lock(m_mutex);
    return m_awake;
}

ConsoleConfig ConsoleEngine::Config() const
{
    std::lock_guard lock(m_mutex);
    ConsoleConfig config = m_config;
    // The identity lives in m_options, so it replaces whatever SetConfig put in these two fields.
    StoreIdentity(config.firmwareVersion, m_options.firmwareVersion);
    StoreIdentity(config.serialNumber, m_options.serialNumber);
    return config;
}

void ConsoleEngine::SetConfig(const ConsoleConfig& config)
{
    std::lock_guard lock(m_mutex);
    m_config = config;
}

void ConsoleEngine::SetFaults(std::vector<FaultRule> faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = FaultPlan(std::move(faults));
}

void ConsoleEngine::SetPace(bool pace)
{
    std::lock_guard lock(m_mutex);
    m_options.pace = pace;
}

void ConsoleEngine::SetTiming(const ConsoleTiming& timing)
{
    std::lock_guard lock(m_mutex);
    m_options.timing = timing;
}

void ConsoleEngine::SetIdentity(const std::string& firmwareVersion, const std::string& serialNumber)
{
    std::lock_guard lock(m_mutex);
    m_options.firmwareVersion = firmwareVersion;
    m_options.serialNumber = serialNumber;
}

std::vector<ReceivedPassword> ConsoleEngine::ReceivedPasswords() const
{
    std::lock_guard lock(m_mutex);
    return m_passwords;
}

std::optional<std::uint16_t> ConsoleEngine::ConfigVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_configVersion;
}

std::vector<std::vector<std::uint8_t>> ConsoleEngine::ReceivedFrames() const
{
    std::lock_guard lock(m_mutex);
    return {m_frames.begin(), m_frames.end()};
}

int ConsoleEngine::FramesReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_frameCount;
}

// count is the total since the engine was built, not since the call, so frames that came earlier
// satisfy it at once. The wait releases m_mutex so Receive can go on; false means the limit passed
// first.
bool ConsoleEngine::WaitForFrames(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_frameArrived.wait_for(lock, limit, [&] { return m_frameCount >= count; });
}

std::optional<DateSet> ConsoleEngine::LastDateSet() const
{
    std::lock_guard lock(m_mutex);
    return m_dateSet;
}

std::optional<TimeSet> ConsoleEngine::LastTimeSet() const
{
    std::lock_guard lock(m_mutex);
    return m_timeSet;
}

int ConsoleEngine::SignOffs() const
{
    std::lock_guard lock(m_mutex);
    return m_signOffs;
}

// Repeated writes count again; trial runs and refused writes do not.
int ConsoleEngine::WritesStored(std::uint8_t code) const
{
    std::lock_guard lock(m_mutex);
    return m_writesStored[code];
}

}  // namespace orvo::sim
