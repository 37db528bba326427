/*
 * Carries bytes to and from a serial device and turns its failures into ConnectionError codes.
 * ConfigurePort probes the port for its capabilities and present settings; the setters check their
 * values against these, and Open acquires the device anew and applies them. Read, Write and Purge
 * enter through EnterCall and leave through LeaveCall, and Close cancels waiting calls and lets
 * that count reach zero first. m_mutex guards the device pointer, the call count and the close
 * count, so Close may come from another thread. DirectConnection supplies the device by resolving
 * a port name.
 */
#include "link/connection.h"

#include "link/network_device.h"
#include "link/port_map.h"

#include <cerrno>
#include <climits>
#include <new>
#include <ostream>
#include <system_error>

namespace orvo {

namespace {

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Times are computed in 64 bits and capped here: 3000000000 ms becomes 2147483647 instead of a
// negative int.
int ClampMs(std::uint64_t ms) { return ms > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(ms); }

// A read's deadline from the time-outs, with a COM port's meaning of the special values.
ReadDeadline ReadDeadlineFor(const SerialTimeouts& t, std::size_t count)
{
    ReadDeadline d;
    // Tested before the general sums below, where an all-ones interval with zero totals would
    // become a gap limit of INT_MAX ms instead of an immediate return.
    if (t.readIntervalTimeout == kMaxDword && t.readTotalTimeoutMultiplier == 0 &&
        t.readTotalTimeoutConstant == 0) {
        d.totalMs = 0;  // return at once with whatever is there
        d.returnOnAny = true;
        return d;
    }
    // All ones in both fields ask for a wait of at most the constant that ends as soon as
    // something arrives; the multiplier is only a marker here and is not multiplied.
    if (t.readIntervalTimeout == kMaxDword && t.readTotalTimeoutMultiplier == kMaxDword &&
        t.readTotalTimeoutConstant > 0 && t.readTotalTimeoutConstant < kMaxDword) {
        d.totalMs = ClampMs(t.readTotalTimeoutConstant);
        d.returnOnAny = true;
        return d;
    }
    // With multiplier 10 and constant 500, a read of 20 bytes gets 10 * 20 + 500 = 700 ms.
    if (t.readTotalTimeoutMultiplier != 0 || t.readTotalTimeoutConstant != 0) {
        d.totalMs = ClampMs(static_cast<std::uint64_t>(t.readTotalTimeoutMultiplier) * count +
                            t.readTotalTimeoutConstant);
    }
    if (t.readIntervalTimeout != 0) d.intervalMs = ClampMs(t.readIntervalTimeout);
    return d;
}

int WriteTimeoutFor(const SerialTimeouts& t, std::size_t count)
{
    // Two zeros mean no total limit, as on a COM port; -1 says so, because 0 would be a limit.
    if (t.writeTotalTimeoutMultiplier == 0 && t.writeTotalTimeoutConstant == 0) return -1;
    return ClampMs(static_cast<std::uint64_t>(t.writeTotalTimeoutMultiplier) * count +
                   t.writeTotalTimeoutConstant);
}

std::uint32_t BaudFlag(std::uint32_t rate)
{
    switch (rate) {
    case 110: return caps::kBaud110;
    case 300: return caps::kBaud300;
    case 600: return caps::kBaud600;
    case 1200: return caps::kBaud1200;
    case 2400: return caps::kBaud2400;
    case 4800: return caps::kBaud4800;
    case 9600: return caps::kBaud9600;
    case 14400: return caps::kBaud14400;
    case 19200: return caps::kBaud19200;
    case 38400: return caps::kBaud38400;
    case 56000: return caps::kBaud56K;
    case 57600: return caps::kBaud57600;
    case 115200: return caps::kBaud115200;
    case 128000: return caps::kBaud128K;
    // A rate outside the table passes SetBaudRate only where the device offers custom rates, or
    // where it is the saved rate.
    default: return caps::kBaudUser;
    }
}

std::uint16_t ParityFlag(std::uint8_t parity)
{
    switch (parity) {
    case 0: return caps::kParityNone;
    case 1: return caps::kParityOdd;
    case 2: return caps::kParityEven;
    case 3: return caps::kParityMark;
    case 4: return caps::kParitySpace;
    // 0 is no flag at all, so Acceptable refuses an unknown value unless it is the saved one.
    default: return 0;
    }
}

std::uint16_t DataBitsFlag(std::uint8_t bits)
{
    switch (bits) {
    case 5: return caps::kDataBits5;
    case 6: return caps::kDataBits6;
    case 7: return caps::kDataBits7;
    case 8: return caps::kDataBits8;
    case 16: return caps::kDataBits16;
    default: return 0;
    }
}

std::uint16_t StopBitsFlag(std::uint8_t stopBits)
{
    // The values are codes, not counts: 0 is one stop bit, 1 is one and a half, 2 is two.
    switch (stopBits) {
    case 0: return caps::kStopBits10;
    case 1: return caps::kStopBits15;
    case 2: return caps::kStopBits20;
    default: return 0;
    }
}

// Indexed by ConnectionErrorNumber, so the order must follow the numbers of the codes; a new code
// needs its text at the matching place.
const char* const kErrorTexts[] = {
    "No error.",
    "Connection already open.",
    "Unable to open connection.",
    "Connection device error.",
    "Connection out of memory.",
    "Port name required.",
    "Invalid baud rate.",
    "Invalid parity.",
    "Invalid byte size.",
    "Invalid stop bits setting.",
    "Invalid interval timeout setting.",
    "Invalid total timeout setting.",
    "Unable to close the connection.",
    "No data.",
    "Connection send timeout.",
    "Connection framing error.",
    "Connection I/O error.",
    "Connection buffer overrun.",
    "Connection input overflow.",
    "Connection parity error.",
    "Connection output full.",
    "Connection bad handle.",
    "Connection receive timeout.",
    "Communication log error.",
};

}  // namespace

std::string OpenFailureDetail(int systemError)
{
    switch (systemError) {
    case 0: return {};
    case EACCES:
    case EPERM:
        return "Permission denied. Serial ports belong to the group \"dialout\": add your user to "
               "it (sudo usermod -aG dialout $USER), then log out and in again.";
    case EBUSY:
    case EWOULDBLOCK: return "The port is in use by another program.";
    case ENOENT:
    case ENODEV:
    case ENXIO: return "No such device.";
    case ENOTTY: return "The device is not a serial port.";
    default: return std::generic_category().message(systemError) + ".";
    }
}

Connection::Connection(ConnectionKind kind, ConnectionError* result) : m_kind(kind)
{
    if (result) *result = ConnectionError::kNoError;
}

Connection::~Connection()
{
    // Virtual calls no longer reach a derived class from here, so a class with its own handling
    // must close in its own destructor, as DirectConnection does. After a successful close there,
    // this one finds no device and returns early.
    Connection::Close();
    if (m_traceFile) std::fclose(m_traceFile);
}

const char* ConnectionErrorText(ConnectionError code)
{
    const int number = ConnectionErrorNumber(code);
    if (number < 0 || number >= static_cast<int>(std::size(kErrorTexts))) return nullptr;
    return kErrorTexts[number];
}

void PrintTo(ConnectionError code, std::ostream* out)
{
    const char* text = ConnectionErrorText(code);
    *out << ConnectionErrorNumber(code) << " (" << (text ? text : "unknown") << ")";
}

// Takes ownership: the file is closed when another replaces it or when the connection goes.
// Passing the same file again keeps it open; null closes the old one and ends the trace.
void Connection::AttachTrace(std::FILE* file)
{
    if (m_traceFile && m_traceFile != file) std::fclose(m_traceFile);
    m_traceFile = file;
}

// Each call starts a new line: the bytes 02 41 with the mark * give "*02 41 ". The flush hands
// every block to the system at once, so a run that ends abruptly keeps its trace.
void Connection::Trace(char mark, const std::uint8_t* bytes, std::size_t count)
{
    if (!m_traceFile) return;
    std::fputc('\n', m_traceFile);
    std::fputc(mark, m_traceFile);
    for (std::size_t i = 0; i < count; ++i) std::fprintf(m_traceFile, "%02x ", bytes[i]);
    std::fflush(m_traceFile);
}

bool Connection::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_device != nullptr;
}

std::shared_ptr<SerialDevice> Connection::Device() const
{
    std::lock_guard lock(m_mutex);
    return m_device;
}

// Hands out the device and counts the caller in one locked step, so Close cannot slip in between.
// Each non-null result needs one LeaveCall, or Close waits for ever; a null result needs none.
std::shared_ptr<SerialDevice> Connection::EnterCall()
{
    std::lock_guard lock(m_mutex);
    if (!m_device) return nullptr;
    ++m_callsInside;
    return m_device;
}

void Connection::LeaveCall()
{
    std::lock_guard lock(m_mutex);
    if (--m_callsInside == 0) m_idle.notify_all();
}

int Connection::ReleaseHandle(SerialDevice& device) { return device.Close(); }

std::string Connection::OpenFailureText() const
{
    return m_openDetail.empty() ? OpenFailureDetail(lastSystemError()) : m_openDetail;
}

ConnectionError Connection::Acquire(std::shared_ptr<SerialDevice>& device)
{
    m_openDetail.clear();
    int error = AcquireHandle(device);
    if (error == 0 && device) return ConnectionError::kNoError;
    // Success without a device counts as a failure too; ENODEV then gives the caller something to
    // report.
    SetLastSystemError(error != 0 ? error : ENODEV);
    return ConnectionError::kOpenFailed;
}

void Connection::RestoreSavedState(SerialDevice& device)
{
    if (!m_savedState.bytes.empty()) device.RestoreState(m_savedState);
}

ConnectionError Connection::CallFailure(const IoResult& r, SerialDevice& device)
{
    // Close cancels waiting calls, so a cancelled one is reported like a call on a closed
    // connection, but with ECANCELED instead of EBADF.
    if (r.status == IoStatus::kCancelled) {
        SetLastSystemError(ECANCELED);
        return ConnectionError::kBadHandle;
    }
    SetLastSystemError(r.error);
    ConnectionError line = CheckLineErrorsOn(device);
    return line != ConnectionError::kNoError ? line : ConnectionError::kDeviceError;
}

// Fills what the setters compare against, so it has to succeed before they are of use. The device
// is opened only for this and released again.
ConnectionError Connection::ProbeSettings()
{
    if (isOpen()) return ConnectionError::kAlreadyOpen;
    std::shared_ptr<SerialDevice> dev;
    if (ConnectionError acquired = Acquire(dev); acquired != ConnectionError::kNoError) return acquired;
    SetLastSystemError(0);
    // Old values go first, so a failed probe cannot leave the limits of another port behind.
    m_properties = {};
    m_settings = {};
    m_savedSettings = {};
    m_timeouts = {};
    m_savedTimeouts = {};
    m_savedState = {};

    ConnectionError result = ConnectionError::kNoError;
    int error = dev->ReadCapabilities(m_properties);
    if (error == 0) error = dev->ReadSettings(m_savedSettings);
    if (error == 0) error = dev->SaveState(m_savedState);
    if (error == 0) {
        // The device keeps no time-outs of its own: its saved ones are all zero.
        m_timeouts = m_savedTimeouts;
        m_settings = m_savedSettings;
        m_rxQueueSize = m_properties.currentRxQueue;
        m_txQueueSize = m_properties.currentTxQueue;
    } else {
        m_properties = {};
        m_savedSettings = {};
        m_savedState = {};
        result = ConnectionError::kDeviceError;
    }
    int closeError = ReleaseHandle(*dev);
    // The probe's own error wins over one from closing; a failed close alone is noted but does not
    // fail the probe.
    if (result != ConnectionError::kNoError)
        SetLastSystemError(error);
    else if (closeError != 0)
        SetLastSystemError(closeError);
    return result;
}

ConnectionError Connection::Open()
{
    unsigned closesBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_device) return ConnectionError::kAlreadyOpen;
        // Remembered so that a Close during the slow part below, which runs without the lock, is
        // noticed: noted as 3 and found as 4, the open is given up.
        closesBefore = m_closeCount;
    }
    std::shared_ptr<SerialDevice> dev;
    if (ConnectionError acquired = Acquire(dev); acquired != ConnectionError::kNoError) return acquired;
    int error = dev->ApplySettings(m_settings);
    if (error != 0) {
        RestoreSavedState(*dev);
        ReleaseHandle(*dev);
        SetLastSystemError(error);
        return ConnectionError::kDeviceError;
    }
    // Read and Write use this copy, so a time-out changed on an open connection takes effect at
    // the next Open.
    m_appliedTimeouts = m_timeouts;
    dev->Purge(kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear);
    // The counters at opening are the baseline, so errors from before are not blamed on this
    // session.
    m_lineCountersKnown = dev->ReadLineCounters(m_lineCounters) == 0;
    std::unique_lock lock(m_mutex);
    if (m_closeCount != closesBefore) {
        // Closed from another thread while opening (a cancelled connect): stay closed.
        lock.unlock();
        RestoreSavedState(*dev);
        ReleaseHandle(*dev);
        SetLastSystemError(ECANCELED);
        return ConnectionError::kOpenFailed;
    }
    m_device = std::move(dev);
    return ConnectionError::kNoError;
}

ConnectionError Connection::Close()
{
    std::unique_lock lock(m_mutex);
    // Counted even without a device, since that is how an Open still under way learns that it is
    // cancelled.
    ++m_closeCount;
    if (!m_device) return ConnectionError::kNoError;
    // Wake any Read or Write waiting in the device, and wait until it has left, so that the
    // device is never closed under a blocked call.
    m_device->Cancel();
    // The wait gives up the lock so that LeaveCall can get in; afterwards the lock is held again,
    // and new calls stop at EnterCall until Close returns.
    m_idle.wait(lock, [this] { return m_callsInside == 0; });
    SerialDevice& dev = *m_device;
    dev.Purge(kPurgeTxAbort);
    dev.Purge(kPurgeRxAbort);
    dev.Purge(kPurgeTxClear);
    dev.Purge(kPurgeRxClear);
    RestoreSavedState(dev);
    // m_mutex is already held here, so CheckLineErrors, which locks it through EnterCall, cannot
    // be used.
    CheckLineErrorsOn(dev);
    dev.ResetCancel();
    int error = ReleaseHandle(dev);
    if (error != 0) {
        SetLastSystemError(error);
        return ConnectionError::kCloseFailed;
    }
    m_device.reset();
    return ConnectionError::kNoError;
}

ConnectionError Connection::Write(const std::uint8_t* bytes, std::size_t count)
{
    if (!bytes) return ConnectionError::kNoData;
    Trace('*', bytes, count);
    std::shared_ptr<SerialDevice> dev = EnterCall();
    if (!dev) {
        SetLastSystemError(EBADF);
        return ConnectionError::kBadHandle;
    }
    IoResult r = dev->Write(bytes, count, WriteTimeoutFor(m_appliedTimeouts, count));
    ConnectionError result = ConnectionError::kNoError;
    switch (r.status) {
    case IoStatus::kOk:
        result = r.count < count ? ConnectionError::kSendTimeout : ConnectionError::kNoError;
        break;
    case IoStatus::kTimedOut: result = ConnectionError::kSendTimeout; break;
    case IoStatus::kCancelled:
    case IoStatus::kHangup:
    // The failure is examined before LeaveCall, while Close still has to wait and cannot release
    // the device.
    case IoStatus::kError: result = CallFailure(r, *dev); break;
    }
    LeaveCall();
    return result;
}

ConnectionError Connection::Read(std::uint8_t* buffer, std::size_t count)
{
    if (!buffer) return ConnectionError::kNoData;
    std::shared_ptr<SerialDevice> dev = EnterCall();
    if (!dev) {
        SetLastSystemError(EBADF);
        return ConnectionError::kBadHandle;
    }
    IoResult r = dev->Read(buffer, count, ReadDeadlineFor(m_appliedTimeouts, count));
    ConnectionError result = ConnectionError::kNoError;
    switch (r.status) {
    case IoStatus::kOk:
    case IoStatus::kTimedOut:
        // What came before a time-out is in the buffer and in the trace, but Read does not tell
        // how much it was; ReadAvailable does.
        Trace('^', buffer, r.count);
        result = r.count < count ? ConnectionError::kReceiveTimeout : ConnectionError::kNoError;
        break;
    case IoStatus::kCancelled:
    case IoStatus::kHangup:
    case IoStatus::kError: result = CallFailure(r, *dev); break;
    }
    LeaveCall();
    return result;
}

ConnectionError Connection::ReadAvailable(std::uint8_t* buffer, std::size_t count, std::size_t& received)
{
    received = 0;
    if (!buffer || count == 0) return ConnectionError::kNoData;
    std::shared_ptr<SerialDevice> dev = EnterCall();
    if (!dev) {
        SetLastSystemError(EBADF);
        return ConnectionError::kBadHandle;
    }
    // The limits of a one-byte read, so the gaps allowed between bytes stay what they were.
    ReadDeadline deadline = ReadDeadlineFor(m_appliedTimeouts, 1);
    // With multiplier 10 and constant 500 the total limit is 510 ms for any buffer size, and the
    // first bytes end the wait.
    deadline.returnOnAny = true;
    IoResult r = dev->Read(buffer, count, deadline);
    ConnectionError result = ConnectionError::kNoError;
    switch (r.status) {
    case IoStatus::kOk:
    case IoStatus::kTimedOut:
        Trace('^', buffer, r.count);
        received = r.count;
        result = r.count == 0 ? ConnectionError::kReceiveTimeout : ConnectionError::kNoError;
        break;
    case IoStatus::kCancelled:
    case IoStatus::kHangup:
    case IoStatus::kError: result = CallFailure(r, *dev); break;
    }
    LeaveCall();
    return result;
}

ConnectionError Connection::Purge(unsigned flags)
{
    std::shared_ptr<SerialDevice> dev = EnterCall();
    // With no device there is nothing to purge, so this is a success, unlike Read and Write on a
    // closed connection.
    if (!dev) return ConnectionError::kNoError;
    int error = dev->Purge(flags);
    LeaveCall();
    if (error == 0) return ConnectionError::kNoError;
    SetLastSystemError(error);
    return ConnectionError::kDeviceError;
}

ConnectionError Connection::AbortTransmit() { return Purge(kPurgeTxAbort); }
ConnectionError Connection::AbortReceive() { return Purge(kPurgeRxAbort); }
ConnectionError Connection::ClearTransmit() { return Purge(kPurgeTxClear); }
ConnectionError Connection::ClearReceive() { return Purge(kPurgeRxClear); }

ConnectionError Connection::CheckLineErrors()
{
    std::shared_ptr<SerialDevice> dev = EnterCall();
    if (!dev) return ConnectionError::kBadHandle;
    ConnectionError result = CheckLineErrorsOn(*dev);
    LeaveCall();
    return result;
}

ConnectionError Connection::CheckLineErrorsOn(SerialDevice& device)
{
    LineCounters now;
    if (device.ReadLineCounters(now) != 0) return ConnectionError::kNoError;  // not counted here
    // Without a baseline the totals could hold old errors, so the first reading only sets it.
    if (!m_lineCountersKnown) {
        m_lineCounters = now;
        m_lineCountersKnown = true;
        return ConnectionError::kNoError;
    }
    const LineCounters was = m_lineCounters;
    // Stored at once, so a rise is not reported twice. Only one code comes back: if frame goes
    // from 4 to 5 and parity from 2 to 3, the framing error is returned and the parity error is
    // not reported later.
    m_lineCounters = now;
    ConnectionError result = ConnectionError::kNoError;
    if (now.frame != was.frame)
        result = ConnectionError::kFramingError;
    else if (now.overrun != was.overrun)
        result = ConnectionError::kBufferOverrun;
    else if (now.bufOverrun != was.bufOverrun)
        result = ConnectionError::kInputOverflow;
    else if (now.parity != was.parity)
        result = ConnectionError::kParityError;
    if (now.brk != was.brk) device.ClearBreak();
    return result;
}

ConnectionError Connection::SetBaudRate(std::uint32_t rate)
{
    // The rate the port already had needs no capability. Like the other setters this only stores
    // the value; the device gets it at Open.
    if (rate == m_savedSettings.baudRate) {
        m_settings.baudRate = rate;
        return ConnectionError::kNoError;
    }
    if ((m_properties.settableParams & caps::kSettableBaud) == 0 ||
        (m_properties.settableBaud & BaudFlag(rate)) == 0)
        return ConnectionError::kInvalidBaudRate;
    m_settings.baudRate = rate;
    return ConnectionError::kNoError;
}

namespace {
// The saved value always passes; another one needs its parameter settable and its flag offered.
bool Acceptable(bool saved, const SerialCapabilities& caps, std::uint32_t parameter, std::uint16_t flag,
                std::uint16_t offered)
{
    return saved || ((caps.settableParams & parameter) != 0 && flag != 0 && (offered & flag) != 0);
}
}  // namespace

ConnectionError Connection::SetParity(std::uint8_t parity)
{
    if (!Acceptable(parity == m_savedSettings.parity, m_properties, caps::kSettableParity, ParityFlag(parity),
                    m_properties.settableStopParity))
        return ConnectionError::kInvalidParity;
    m_settings.parity = parity;
    return ConnectionError::kNoError;
}

ConnectionError Connection::SetByteSize(std::uint8_t bits)
{
    if (!Acceptable(bits == m_savedSettings.byteSize, m_properties, caps::kSettableDataBits, DataBitsFlag(bits),
                    m_properties.settableData))
        return ConnectionError::kInvalidByteSize;
    m_settings.byteSize = bits;
    return ConnectionError::kNoError;
}

ConnectionError Connection::SetStopBits(std::uint8_t stopBits)
{
    if (!Acceptable(stopBits == m_savedSettings.stopBits, m_properties, caps::kSettableStopBits,
                    StopBitsFlag(stopBits), m_properties.settableStopParity))
        return ConnectionError::kInvalidStopBits;
    m_settings.stopBits = stopBits;
    return ConnectionError::kNoError;
}

// Looks at every member, so a setter can also fail on one an earlier setter changed.
ConnectionError Connection::CheckTimeouts(const SerialTimeouts& t) const
{
    // The saved time-outs are zero, so a zero passes on every device and another value needs the
    // capability.
    const SerialTimeouts& s = m_savedTimeouts;
    if (t.readIntervalTimeout != s.readIntervalTimeout &&
        (m_properties.provCapabilities & caps::kIntervalTimeouts) == 0)
        return ConnectionError::kInvalidIntervalTimeout;
    if ((t.readTotalTimeoutMultiplier != s.readTotalTimeoutMultiplier ||
         t.readTotalTimeoutConstant != s.readTotalTimeoutConstant ||
         t.writeTotalTimeoutMultiplier != s.writeTotalTimeoutMultiplier ||
         t.writeTotalTimeoutConstant != s.writeTotalTimeoutConstant) &&
        (m_properties.provCapabilities & caps::kTotalTimeouts) == 0)
        return ConnectionError::kInvalidTotalTimeout;
    return ConnectionError::kNoError;
}

ConnectionError Connection::TakeTimeouts(const SerialTimeouts& wanted)
{
    // All or nothing: a refused set leaves m_timeouts as it was, which is why the setters work on
    // a copy.
    const ConnectionError result = CheckTimeouts(wanted);
    if (result == ConnectionError::kNoError) m_timeouts = wanted;
    return result;
}

ConnectionError Connection::SetReadIntervalTimeout(std::uint32_t ms)
{
    SerialTimeouts t = m_timeouts;
    t.readIntervalTimeout = ms;
    return TakeTimeouts(t);
}

ConnectionError Connection::SetReadTotalTimeout(std::uint32_t multiplier, std::uint32_t constant)
{
    SerialTimeouts t = m_timeouts;
    t.readTotalTimeoutMultiplier = multiplier;
    t.readTotalTimeoutConstant = constant;
    return TakeTimeouts(t);
}

ConnectionError Connection::SetWriteTotalTimeout(std::uint32_t multiplier, std::uint32_t constant)
{
    SerialTimeouts t = m_timeouts;
    t.writeTotalTimeoutMultiplier = multiplier;
    t.writeTotalTimeoutConstant = constant;
    return TakeTimeouts(t);
}

DirectConnection::DirectConnection(const char* portName, ConnectionError* result)
    : DirectConnection(
          portName, [] { return MakePortDevice(); }, result)
{
}

DirectConnection::DirectConnection(const char* portName, DeviceFactory factory, ConnectionError* result)
    : Connection(kConnectionDirect, result), m_factory(std::move(factory))
{
    // The base constructor has set kNoError; the real outcome replaces it. A failed probe still
    // leaves an object, so the caller must look at result.
    ConnectionError code = ConfigurePort(portName);
    if (result) *result = code;
}

DirectConnection::~DirectConnection() { Close(); }

ConnectionError DirectConnection::ConfigurePort(const char* portName)
{
    if (!portName) return ConnectionError::kPortNameRequired;
    // The name and the probed values belong to the open device, so they must not change under it.
    if (isOpen()) return ConnectionError::kAlreadyOpen;
    try {
        m_portName = portName;
    } catch (const std::bad_alloc&) {
        m_hasPortName = false;
        return ConnectionError::kOutOfMemory;
    }
    m_hasPortName = true;
    return ProbeSettings();
}

int DirectConnection::AcquireHandle(std::shared_ptr<SerialDevice>& device)
{
    device.reset();
    if (!m_hasPortName) return ENOENT;
    std::shared_ptr<PortMapStore> store = CurrentPortMapStore();
    std::string path = ResolvePortName(m_portName, store.get());
    // An empty path ends as ENOENT, which OpenFailureDetail words as "No such device."
    if (path.empty()) return ENOENT;
    std::shared_ptr<SerialDevice> dev;
    try {
        if (m_factory) dev = m_factory();
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    if (!dev) return ENOMEM;
    int error = dev->Open(path);
    if (error != 0) {
        // Saved now because the device object, which holds the reason, is dropped on return.
        SetOpenDetail(dev->OpenDetail());
        return error;
    }
    device = std::move(dev);
    return 0;
}

}  // namespace orvo
