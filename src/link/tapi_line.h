#pragma once
// The telephony line of a modem connection: the line-service steps (initialise, select, open,
// translate, dial, answer, drop, close, shut down) carried out with a Hayes modem on a serial
// device. Result codes from the modem become queued line events, and every wait takes its
// events from that queue. One thread operates the line; Abort() from any other thread ends a
// pending wait at once and leaves the clean-up to the operating thread.

#include "link/dialling_rules.h"
#include "link/hayes_chat.h"
#include "link/hayes_port.h"
#include "link/modem_list.h"
#include "link/serial_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orvo {

using TapiResult = std::int32_t;

constexpr TapiResult TapiError(std::uint32_t value) { return static_cast<TapiResult>(value); }

// Errors of the line. They stay inside the modem connection, whose Open reports 2 for all.
inline constexpr TapiResult kTapiBadDevice = TapiError(0x80000002u);       // index not below the count
inline constexpr TapiResult kTapiInvalidAddress = TapiError(0x80000007u);  // a number the modem cannot dial
inline constexpr TapiResult kTapiNoLine = TapiError(0x8000002Bu);          // answering without an open line
inline constexpr TapiResult kTapiNoMemory = TapiError(0x80000044u);
inline constexpr TapiResult kTapiResourceUnavailable = TapiError(0x80000047u);  // device cannot be opened or used
inline constexpr TapiResult kTapiAborted = TapiError(
    0x80000048u);  // wait aborted, timed out, or the modem refused
inline constexpr TapiResult kTapiLineBusy = TapiError(0x80000049u);  // a line is already open
inline constexpr TapiResult kTapiUninitialised = TapiError(0x80000050u);
inline constexpr TapiResult kTapiWaitFailed = -1;  // the device failed during a wait

// Line events and call states.
inline constexpr std::uint32_t kLineCallState = 2;
inline constexpr std::uint32_t kLineReply = 12;
inline constexpr std::uint32_t kCallStateIdle = 0x0001;
inline constexpr std::uint32_t kCallStateOffering = 0x0002;
inline constexpr std::uint32_t kCallStateConnected = 0x0100;
inline constexpr std::uint32_t kTapiVersion = 0x00010004;
inline constexpr std::uint32_t kMediaDataModem = 0x10;

struct LineMessage {
    std::uint32_t device = 0;  // the call the event is about
    std::uint32_t message = 0;
    std::uint32_t instance = 0;
    std::uint32_t param1 = 0;  // LINE_CALLSTATE: the new state; LINE_REPLY: the request
    std::uint32_t param2 = 0;  // LINE_REPLY: the request's result
    std::uint32_t param3 = 0;
    bool operator==(const LineMessage&) const = default;
};

// The waits of the modem line, with their production values.
struct TapiTimings {
    std::chrono::milliseconds call{60000};    // dial or answer request to CONNECT
    std::chrono::milliseconds drop{10000};    // hanging up a call
    std::chrono::milliseconds command{5000};  // each init command to its OK
    std::chrono::milliseconds guard{1000};    // silence before and after "+++"
    std::chrono::milliseconds dtrLow{500};    // how long DTR stays low to hang up
    std::chrono::milliseconds write{5000};    // writing one command line
};

// What the line is given in place of a telephony service: where the modems come from and how
// a device is made.
struct TapiEnvironment {
    std::function<bool(ModemList&)> loadModems;                 // empty: no modems
    std::function<std::shared_ptr<SerialDevice>()> makeDevice;  // empty: the termios device
    TapiTimings timings;
    DiallingRules dialling;  // for numbers in the canonical "+CC (AREA) NUMBER" form
};

class TapiLine {
public:
    using Deadline = HayesChat::Deadline;

    explicit TapiLine(TapiEnvironment environment);
    ~TapiLine();
    TapiLine(const TapiLine&) = delete;
    TapiLine& operator=(const TapiLine&) = delete;

    // Loads the modem list; its size is the device count.
    TapiResult Initialize();
    TapiResult SelectLine(std::uint32_t id);
    // Opens the modem's device exclusively at its rate and, with initialise, gets it talking and
    // sends its init commands (a probe of the device's settings needs none of that).
    TapiResult OpenLine(bool initialise = true);
    // The entry's dial prefix and the number (a canonical one after the dialling rules),
    // formatting dropped; refuses what cannot be dialled.
    TapiResult TranslateAddress(const std::string& number, std::string& dialable);
    // Dials and waits until connected. No number: nothing is dialled.
    TapiResult Dial(const std::optional<std::string>& number, Deadline deadline);
    // Waits for a call until the deadline (nothing: without limit), answers it and waits
    // `timings.call` for the connection.
    TapiResult Answer(Deadline offered);
    TapiResult DropCall(std::chrono::milliseconds limit);
    TapiResult CloseLine();
    TapiResult Shutdown();

    // From any thread: every pending and later wait fails until ResetAbort().
    void Abort();
    void ResetAbort();
    bool Aborted() const;

    TapiResult WaitForLineEvent(std::uint32_t message, LineMessage& event, Deadline deadline);
    // 0 when the call reaches `state`, 1 when it goes idle first, else the failed wait.
    TapiResult WaitForCallState(std::uint32_t state, LineMessage& event, Deadline deadline);
    TapiResult WaitForReply(Deadline deadline);
    // Adds an event to the queue as the modem's result codes do.
    void QueueMessage(const LineMessage& message);

    // The device a call talks through: the modem's own, or nullptr without an open line.
    std::shared_ptr<SerialDevice> LineDevice() const;
    bool CallConnected() const { return m_callHandle != 0 && m_connected; }

    bool initialised() const { return m_initialised; }
    bool lineOpen() const { return LineDevice() != nullptr; }
    std::uint32_t callHandle() const { return m_callHandle; }
    std::uint32_t deviceCount() const { return m_deviceCount; }
    std::uint32_t lineDevice() const { return m_lineDevice; }
    std::uint32_t apiVersion() const { return m_apiVersion; }
    std::uint32_t mediaMode() const { return m_mediaMode; }
    const TapiTimings& timings() const { return m_environment.timings; }
    // What went wrong last, in words for the user ("The modem did not answer ATZ with OK.").
    std::string FailureDetail() const;
    int lastSystemError() const { return m_lastSystemError; }

private:
    void QueueCode(const HayesResultCode& code);
    void SetFailure(std::string detail, int systemError = 0);
    TapiResult SendRequest(const std::string& command);
    // After a dial or answer request: the modem's reply, then the connected state. A call that
    // does not come about is dropped and the failure says why: refused(the modem's line) when
    // the modem or the caller ended it, noConnection when the time ran out.
    TapiResult AwaitConnected(Deadline deadline, std::string (*refused)(const std::string& reported),
                              const std::string& noConnection);
    TapiResult HangUp(HayesChat::Clock::time_point deadline);
    // A modem that does not answer its initialisation may still be online: guard time, "+++",
    // guard time, ATH0. False when the device failed or the wait was cancelled.
    bool EscapeAndHangUp();
    void CloseDevice();

    TapiEnvironment m_environment;
    bool m_initialised = false;  // the line application
    std::uint32_t m_callHandle = 0;
    bool m_connected = false;  // the call has reached CONNECT
    bool m_callIdle = false;   // the modem reported the end of the call
    bool m_dialling = false;   // ATD sent, no result code yet
    std::uint32_t m_deviceCount = 0;
    std::uint32_t m_apiVersion = kTapiVersion;
    std::uint32_t m_lineDevice = 0;
    std::uint32_t m_mediaMode = kMediaDataModem;
    std::uint32_t m_nextRequest = 1;
    ModemList m_modems;

    std::deque<LineMessage> m_events;
    std::unique_ptr<HayesPort> m_port;
    std::unique_ptr<HayesChat> m_chat;
    DeviceState m_originalState;

    mutable std::mutex m_abortMutex;  // guards m_device and m_aborted against Abort()
    std::shared_ptr<SerialDevice> m_device;
    bool m_aborted = false;

    std::mutex m_lock;  // serialises Shutdown
    mutable std::mutex m_detailMutex;
    std::string m_failureDetail;
    std::atomic<int> m_lastSystemError{0};
};

}  // namespace orvo
