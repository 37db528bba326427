#pragma once
// The simulated console without a transport: it consumes the bytes it receives and produces
// the bytes it sends, each at a time of its own, so a driver can run it on a pseudo-terminal
// and a modem front end can wrap it. It answers every frame as the console does, holds a whole
// configuration, keeps what it is sent and injects the faults of its plan. Thread-safe: every
// member takes the engine's lock, so tests may read it while a driver thread runs it.

#include "model/console_config.h"
#include "sim/fault_plan.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvo::sim {

using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;

struct ConsoleTiming {
    // One byte at 9600 baud with a start and a stop bit: 10 bits, 1.04 ms.
    std::chrono::microseconds byteTime{1042};
    // Past the program's 5 s wait for an answer byte.
    std::chrono::milliseconds lateAckDelay{6000};
    // A frame whose next byte is this late is abandoned, so a torn frame does not swallow the
    // next one.
    std::chrono::milliseconds interByteLimit{1000};
    // A line drop comes this long after the last byte before it, so those bytes reach the
    // program before the hang-up discards what it has not read.
    std::chrono::milliseconds hangUpDelay{100};
};

struct ConsoleOptions {
    ConsoleConfig config;                      // the configuration the console starts with
    std::string firmwareVersion = "ORV 4.12";  // up to 10 characters
    std::string serialNumber = "SIM-0000001";  // up to 15 characters
    bool pace = false;                         // send and answer at the speed of a 9600 baud line
    ConsoleTiming timing;
    std::vector<FaultRule> faults;
    // Lines of the frame log ("rx 02 11 0A 00 00 E5"); password data is masked. Called with
    // the engine's lock held: it must not call back into the engine.
    std::function<void(const std::string&)> log;
    // Called for each protocol violation of the program (with the engine's lock held, like log).
    std::function<void(const std::string&)> violation;
};

// One event on the outgoing line: bytes, or a hang-up after the bytes before it.
struct SimOutput {
    std::vector<std::uint8_t> bytes;
    bool hangUp = false;
};

// A password the console received, decoded.
struct ReceivedPassword {
    std::uint8_t code;  // 0x0C manager, 0x10 attendant
    std::string digits;
};

// The date and the time as the program last set them.
struct DateSet {
    std::uint16_t month = 0, day = 0, year = 0;
};
struct TimeSet {
    std::uint16_t hour = 0, minute = 0, second = 0;
    std::uint8_t twelveHour = 0, pm = 0;
};

// Something that sits on the far end of a byte stream: the console, or a modem in front of it.
class SimPeer {
public:
    virtual ~SimPeer() = default;
    // Bytes that arrived from the line at time now.
    virtual void Receive(std::span<const std::uint8_t> bytes, SimTime now) = 0;
    // Everything due by now, up to and including a hang-up.
    virtual SimOutput TakeDue(SimTime now) = 0;
    // When the next byte or hang-up is due; nothing when the line is quiet.
    virtual std::optional<SimTime> NextDue() const = 0;
    // The line went away (or came back): forget any frame in progress and pending output.
    virtual void LineReset() = 0;
};

// Sees every violation of every console in the process (tests fail on them). Called with the
// reporting engine's lock held; empty: none.
void SetViolationObserver(std::function<void(const std::string&)> observer);

class ConsoleEngine final : public SimPeer {
public:
    explicit ConsoleEngine(ConsoleOptions options = {});

    void Receive(std::span<const std::uint8_t> bytes, SimTime now) override;
    SimOutput TakeDue(SimTime now) override;
    std::optional<SimTime> NextDue() const override;
    void LineReset() override;

    // Modem front end: frames are ignored until the wake-up sequence has arrived, and again
    // after each LineReset.
    void SetExpectWakeUp(bool expect);
    bool Awake() const;

    ConsoleConfig Config() const;
    void SetConfig(const ConsoleConfig& config);
    void SetFaults(std::vector<FaultRule> faults);
    void SetPace(bool pace);
    void SetTiming(const ConsoleTiming& timing);
    void SetIdentity(const std::string& firmwareVersion, const std::string& serialNumber);

    // What the console was sent, for tests.
    std::vector<ReceivedPassword> ReceivedPasswords() const;
    std::optional<std::uint16_t> ConfigVersion() const;  // last version written, if any
    // Verified frames in order, the latest 4096 of them.
    std::vector<std::vector<std::uint8_t>> ReceivedFrames() const;
    int FramesReceived() const;  // verified frames so far
    // Waits until at least count verified frames have come in; false after limit.
    bool WaitForFrames(int count, std::chrono::milliseconds limit) const;
    std::optional<DateSet> LastDateSet() const;
    std::optional<TimeSet> LastTimeSet() const;
    int SignOffs() const;
    int WritesStored(std::uint8_t code) const;  // writes of code acted on
    // What the program did wrong: a reply followed by anything but ACK or NAK. A console that
    // resends unanswered replies would put a stale frame before the program's next exchange.
    int Violations() const;
    std::vector<std::string> ViolationTexts() const;

private:
    enum class State { kIdle, kFrame, kAwaitAnswer };

    void Feed(std::uint8_t byte, SimTime now);
    void OnFrameComplete(SimTime now);
    void HandleFrame(const std::vector<std::uint8_t>& frame, SimTime answerAt);
    void SendReply(SimTime at);
    void Schedule(std::span<const std::uint8_t> bytes, SimTime earliest);
    void ScheduleHangUp(SimTime earliest);
    void Log(const char* direction, std::span<const std::uint8_t> bytes) const;
    std::vector<std::uint8_t> Reply(const std::vector<std::uint8_t>& frame, bool& refused) const;
    // Stores a write; with dryRun only says whether it could.
    bool Store(const std::vector<std::uint8_t>& frame, bool dryRun);
    void ClearLine();
    void FeedHeld();
    void Violation(std::uint8_t byte);

    struct OutItem {
        SimTime at;
        std::uint8_t byte = 0;
        bool hangUp = false;
    };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_frameArrived;
    ConsoleConfig m_config;
    ConsoleOptions m_options;  // identity, pacing, timing, log (config and faults live apart)
    FaultPlan m_faults;

    State m_state = State::kIdle;
    std::vector<std::uint8_t> m_rx;
    SimTime m_rxLineFreeAt{};  // paced: when the bytes received so far have crossed the line
    SimTime m_lastByte{};
    SimTime m_busyUntil{};  // input is held until then (a late ACK pending)
    std::vector<std::pair<SimTime, std::uint8_t>> m_held;
    bool m_expectWakeUp = false;
    bool m_awake = true;

    // The reply awaiting the program's answer byte.
    std::vector<std::uint8_t> m_reply;
    int m_replySends = 0;
    int m_badSumLeft = 0;
    SimTime m_replyOutAt{};  // when the reply's last byte left; answers count from then

    std::deque<OutItem> m_out;
    SimTime m_lineFreeAt{};

    std::vector<ReceivedPassword> m_passwords;
    std::optional<std::uint16_t> m_configVersion;
    std::optional<DateSet> m_dateSet;
    std::optional<TimeSet> m_timeSet;
    static constexpr std::size_t kKeptFrames = 4096;
    std::deque<std::vector<std::uint8_t>> m_frames;
    int m_frameCount = 0;
    int m_signOffs = 0;
    std::vector<std::string> m_violations;
    std::vector<int> m_writesStored = std::vector<int>(256, 0);
};

}  // namespace orvo::sim
