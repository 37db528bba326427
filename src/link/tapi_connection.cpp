/*
 * Runs a Connection over a modem call: Open brings the line up through m_tapi, dials or answers,
 * and only then opens the base Connection. The constructor merely probes the chosen device. The
 * constructing thread owns the object until a thread gets past Open's first check and takes over.
 * A Close from any other thread cancels the call, while shutting m_tapi down is left to the owner;
 * m_ownerMutex guards the owner and the cancel flag.
 */
#include "link/tapi_connection.h"

#include "link/tapi_call_device.h"

#include <cerrno>
#include <utility>

namespace orvo {

TapiConnection::TapiConnection(std::uint32_t deviceId, TapiEnvironment environment, int* result)
    : Connection(kConnectionModem), m_tapi(std::move(environment)), m_owner(std::this_thread::get_id())
{
    const TapiResult selected = SelectDevice(deviceId);
    if (result != nullptr) *result = selected;
}

TapiConnection::~TapiConnection() { TearDown(); }

TapiResult TapiConnection::SelectDevice(std::uint32_t id)
{
    // Remembered so that the probe can undo just what it set up: a line that was already open
    // stays open, and an m_tapi already initialised is not shut down.
    const bool wasInitialised = m_tapi.initialised();
    const bool wasOpen = m_tapi.lineOpen();
    TapiResult result = m_tapi.Initialize();
    if (result == 0) result = m_tapi.SelectLine(id);
    // The probe reads the port's settings only; the modem is reset once, by Open.
    if (result == 0) result = m_tapi.OpenLine(/*initialise=*/false);
    if (result == 0 && ProbeSettings() != ConnectionError::kNoError) result = kTapiResourceUnavailable;
    // Kept even when refused, so a later Open fails too instead of opening another modem.
    m_deviceId = id;
    if (!wasInitialised) {
        m_tapi.Shutdown();
    } else if (!wasOpen) {
        m_tapi.CloseLine();
    }
    return result;
}

ConnectionError TapiConnection::SetPhoneNumber(const char* number)
{
    // Null clears the number, whereas an empty string is stored as a number that is set.
    if (number == nullptr) {
        m_phoneNumber.reset();
    } else {
        m_phoneNumber = std::string(number);
    }
    return ConnectionError::kNoError;
}

ConnectionError TapiConnection::Open()
{
    if (isOpen()) return ConnectionError::kAlreadyOpen;
    m_reachedCall = false;
    {
        std::lock_guard lock(m_ownerMutex);
        m_owner = std::this_thread::get_id();
        // A cancel made before Open got here fails it without touching the modem.
        if (m_cancelled) {
            m_lastTapiError = kTapiAborted;
            return ConnectionError::kOpenFailed;
        }
        // Under the same lock as the check, so a cancel from now on is not lost.
        m_tapi.ResetAbort();
    }
    TapiResult result = m_tapi.Initialize();
    if (result == 0) result = m_tapi.SelectLine(m_deviceId);
    if (result == 0) result = m_tapi.OpenLine();
    if (result == 0) {
        // Set only once the line is open, so a failure in the steps before leaves it false.
        m_reachedCall = true;
        result = m_answerMode ? m_tapi.Answer(std::nullopt)
                              : m_tapi.Dial(m_phoneNumber, HayesChat::After(m_tapi.timings().call));
    }
    // The base opens after the call is up because AcquireHandle picks the device by whether a call
    // is connected.
    if (result == 0 && Connection::Open() != ConnectionError::kNoError) {
        result = kTapiResourceUnavailable;
    }
    // A cancel that came while the call was connecting still ends it.
    if (result == 0 && m_tapi.Aborted()) result = kTapiAborted;
    if (result != 0) {
        m_lastTapiError = result;
        TearDown();
        return ConnectionError::kOpenFailed;
    }
    m_lastTapiError = 0;
    return ConnectionError::kNoError;
}

ConnectionError TapiConnection::Close()
{
    bool foreign = false;
    {
        std::lock_guard lock(m_ownerMutex);
        foreign = m_owner != std::this_thread::get_id();
        if (foreign) m_cancelled = true;
    }
    // The owner may still be inside Open, so the line is not shut down under it; its Open sees the
    // abort and tears down itself.
    if (foreign) {
        m_tapi.Abort();
        return Connection::Close() != ConnectionError::kNoError ? ConnectionError::kCloseFailed
                                                                : ConnectionError::kNoError;
    }
    // Both steps run even when the first fails, so a failed base close does not leave the line up.
    const ConnectionError closed = Connection::Close();
    const TapiResult shut = m_tapi.Shutdown();
    return closed != ConnectionError::kNoError || shut != 0 ? ConnectionError::kCloseFailed
                                                            : ConnectionError::kNoError;
}

// Unlike Close, this skips the owner check, so the destructor shuts the line down fully on
// whichever thread it runs.
void TapiConnection::TearDown()
{
    Connection::Close();
    m_tapi.Shutdown();
}

int TapiConnection::AcquireHandle(std::shared_ptr<SerialDevice>& device)
{
    device.reset();
    std::shared_ptr<SerialDevice> line = m_tapi.LineDevice();
    if (!line) return ENODEV;
    // A connected call gets a fresh wrapper that latches loss of carrier; without a call, as in
    // the constructor's probe, the bare line is handed out.
    if (m_tapi.CallConnected()) {
        device = std::make_shared<TapiCallDevice>(std::move(line));
    } else {
        device = std::move(line);
    }
    return 0;
}

}  // namespace orvo
