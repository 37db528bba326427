#pragma once
// A byte-stream connection to the console over a serial device. Keeps the working settings and
// time-outs and the device's own ones (restored on Close), validates every change against the
// device's capabilities, and reports every outcome as a ConnectionError code.

#include "link/serial_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace orvo {

// What every Connection call reports; the values are those the operation log and the trace
// files have always shown, so they never change.
enum class ConnectionError : int {
    kNoError = 0,
    kAlreadyOpen = 1,
    kOpenFailed = 2,
    kDeviceError = 3,
    kOutOfMemory = 4,
    kPortNameRequired = 5,
    kInvalidBaudRate = 6,
    kInvalidParity = 7,
    kInvalidByteSize = 8,
    kInvalidStopBits = 9,
    kInvalidIntervalTimeout = 10,
    kInvalidTotalTimeout = 11,
    kCloseFailed = 12,
    kNoData = 13,
    kSendTimeout = 14,
    kFramingError = 15,
    kIoError = 16,
    kBufferOverrun = 17,
    kInputOverflow = 18,
    kParityError = 19,
    kOutputFull = 20,
    kBadHandle = 21,
    kReceiveTimeout = 22,
    kLogError = 23,
};

// The fixed message of a code 0..23; nullptr for any other value.
const char* ConnectionErrorText(ConnectionError code);
// The code as the log and the trace write it.
constexpr int ConnectionErrorNumber(ConnectionError code) { return static_cast<int>(code); }
// For test failure output: the number and its text.
void PrintTo(ConnectionError code, std::ostream* out);

enum ConnectionKind : int {
    kConnectionDirect = 1,
    kConnectionModem = 2,
};

// The reason behind a failed open, for the line after "Unable to open connection."
// (with the dialout group hint for a permission error); empty for 0.
std::string OpenFailureDetail(int systemError);

class Connection {
public:
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual ConnectionError Open();
    // May be called from another thread while a Read or Write waits: that call ends with
    // kBadHandle.
    virtual ConnectionError Close();

    ConnectionError Write(const std::uint8_t* bytes, std::size_t count);
    ConnectionError Read(std::uint8_t* buffer, std::size_t count);
    // Waits for the first byte as Read waits for one, then takes what has arrived, up to count
    // bytes, without waiting for more: received says how many (at least one on kNoError).
    ConnectionError ReadAvailable(std::uint8_t* buffer, std::size_t count, std::size_t& received);

    ConnectionError AbortTransmit();
    ConnectionError AbortReceive();
    ConnectionError ClearTransmit();
    ConnectionError ClearReceive();
    ConnectionError CheckLineErrors();
    ConnectionError ProbeSettings();

    ConnectionError SetBaudRate(std::uint32_t rate);
    ConnectionError SetParity(std::uint8_t parity);
    ConnectionError SetByteSize(std::uint8_t bits);
    ConnectionError SetStopBits(std::uint8_t stopBits);
    ConnectionError SetReadIntervalTimeout(std::uint32_t ms);
    ConnectionError SetReadTotalTimeout(std::uint32_t multiplier, std::uint32_t constant);
    ConnectionError SetWriteTotalTimeout(std::uint32_t multiplier, std::uint32_t constant);

    // Byte trace: each Write adds "\n*" and each Read "\n^", then "%02x " per byte. The
    // connection owns the file and closes it on destruction; nullptr detaches.
    void AttachTrace(std::FILE* file);

    int lastSystemError() const { return m_lastSystemError.load(); }  // errno
    // Why the last open failed, for the line after "Unable to open connection.": the device's
    // own words where it has them (who holds the lock file, a failed name lookup), else
    // OpenFailureDetail(lastSystemError()).
    std::string OpenFailureText() const;
    ConnectionKind kind() const { return m_kind; }
    bool isOpen() const;
    std::uint32_t rxQueueSize() const { return m_rxQueueSize; }
    std::uint32_t txQueueSize() const { return m_txQueueSize; }
    const SerialSettings& settings() const { return m_settings; }
    const SerialSettings& savedSettings() const { return m_savedSettings; }
    const SerialCapabilities& properties() const { return m_properties; }
    const SerialTimeouts& timeouts() const { return m_timeouts; }
    const SerialTimeouts& savedTimeouts() const { return m_savedTimeouts; }

protected:
    // Never throws; `result` (when given) receives kNoError.
    explicit Connection(ConnectionKind kind, ConnectionError* result = nullptr);

    // Opens the device this connection talks through: 0 and a device, or an errno value.
    virtual int AcquireHandle(std::shared_ptr<SerialDevice>& device) = 0;
    // Gives the device back; the default closes it. 0 or errno.
    virtual int ReleaseHandle(SerialDevice& device);

    void SetLastSystemError(int error) { m_lastSystemError.store(error); }
    // What AcquireHandle found out about a failed open, in words.
    void SetOpenDetail(std::string detail) { m_openDetail = std::move(detail); }
    // The open device, or nullptr while closed.
    std::shared_ptr<SerialDevice> Device() const;

private:
    ConnectionError Purge(unsigned flags);
    // AcquireHandle with its failure as kOpenFailed (and the errno kept).
    ConnectionError Acquire(std::shared_ptr<SerialDevice>& device);
    // Gives the device back the line state it had before we changed it.
    void RestoreSavedState(SerialDevice& device);
    // What a Read or Write the device ended early comes to: kBadHandle when the connection was
    // closed under it, else the line error the driver counted, or a device error.
    ConnectionError CallFailure(const IoResult& r, SerialDevice& device);
    ConnectionError CheckLineErrorsOn(SerialDevice& device);
    ConnectionError CheckTimeouts(const SerialTimeouts& t) const;
    // The new time-outs when the device can keep them; unchanged otherwise.
    ConnectionError TakeTimeouts(const SerialTimeouts& wanted);
    void Trace(char mark, const std::uint8_t* bytes, std::size_t count);
    // Registers a call inside the device so that Close waits for it; nullptr while closed.
    std::shared_ptr<SerialDevice> EnterCall();
    void LeaveCall();

    ConnectionKind m_kind;
    std::atomic<int> m_lastSystemError{0};
    std::string m_openDetail;
    std::uint32_t m_rxQueueSize = 0;
    std::uint32_t m_txQueueSize = 0;
    SerialSettings m_settings;
    SerialSettings m_savedSettings;
    SerialCapabilities m_properties;
    SerialTimeouts m_timeouts;
    SerialTimeouts m_savedTimeouts;
    SerialTimeouts m_appliedTimeouts;  // what Open applied; setters change only m_timeouts
    DeviceState m_savedState;
    LineCounters m_lineCounters;
    bool m_lineCountersKnown = false;
    std::FILE* m_traceFile = nullptr;

    mutable std::mutex m_mutex;      // guards m_device and m_callsInside
    std::condition_variable m_idle;  // signalled when the last call leaves the device
    std::shared_ptr<SerialDevice> m_device;
    int m_callsInside = 0;
    unsigned m_closeCount = 0;  // lets an Open notice a Close that came meanwhile
};

// A connection over a serial port named "COMn" (looked up in the port map) or by device path.
class DirectConnection : public Connection {
public:
    using DeviceFactory = std::function<std::shared_ptr<SerialDevice>()>;

    // Probes the port; `result` receives ConfigurePort's code.
    explicit DirectConnection(const char* portName, ConnectionError* result = nullptr);
    // Tests hand in the device to use.
    DirectConnection(const char* portName, DeviceFactory factory, ConnectionError* result = nullptr);
    ~DirectConnection() override;

    ConnectionError ConfigurePort(const char* portName);
    const std::string& portName() const { return m_portName; }

protected:
    int AcquireHandle(std::shared_ptr<SerialDevice>& device) override;

private:
    DeviceFactory m_factory;
    std::string m_portName;
    bool m_hasPortName = false;
};

}  // namespace orvo
