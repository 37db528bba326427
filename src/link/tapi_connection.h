#pragma once
// A connection over a modem call: Open dials the system's number (or, in answer mode, waits
// for the console's call and answers it), and from then on the call is an ordinary Connection
// on the modem's own device, which keeps the modem port's rate.
//
// The connection is operated by one thread (the one that opens it). A Close from any other
// thread is a cancel: it ends a pending dial or answer wait and a pending read at once, and
// leaves the hang-up and the closing of the modem to the operating thread's next Close or
// to the destructor. A later Open of a cancelled connection fails.

#include "link/connection.h"
#include "link/tapi_line.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvo {

class TapiConnection : public Connection {
public:
    // Checks the modem and reads its port settings; `result` receives SelectDevice's result.
    TapiConnection(std::uint32_t deviceId, TapiEnvironment environment, int* result = nullptr);
    ~TapiConnection() override;

    TapiResult SelectDevice(std::uint32_t id);
    // A null number clears it: Open then places no call and uses the modem's device as it is.
    ConnectionError SetPhoneNumber(const char* number);
    void SetAnswerMode(bool answer) { m_answerMode = answer; }
    bool answerMode() const { return m_answerMode; }

    // kNoError, kAlreadyOpen, or kOpenFailed after any failure (the connection is then closed).
    ConnectionError Open() override;
    // kNoError, or kCloseFailed when closing reported an error.
    ConnectionError Close() override;

    std::uint32_t deviceId() const { return m_deviceId; }
    const std::optional<std::string>& phoneNumber() const { return m_phoneNumber; }
    TapiLine& tapi() { return m_tapi; }
    // The line error behind the last failed Open, and its reason in words.
    TapiResult lastTapiError() const { return m_lastTapiError; }
    std::string FailureDetail() const { return m_tapi.FailureDetail(); }
    // Whether the last Open got as far as dialling (or answering): a failure before that is the
    // modem's (it cannot be opened or initialised), not the call's.
    bool ReachedCall() const { return m_reachedCall; }

protected:
    int AcquireHandle(std::shared_ptr<SerialDevice>& device) override;
    // The device belongs to the line, which closes it after the hang-up.
    int ReleaseHandle(SerialDevice&) override { return 0; }

private:
    void TearDown();

    TapiLine m_tapi;
    std::uint32_t m_deviceId = 0;
    std::optional<std::string> m_phoneNumber;
    bool m_answerMode = false;
    bool m_reachedCall = false;
    TapiResult m_lastTapiError = 0;

    std::mutex m_ownerMutex;  // guards m_owner and m_cancelled
    std::thread::id m_owner;
    bool m_cancelled = false;
};

}  // namespace orvo
