// The one file of the link layer that speaks termios and the tty ioctls.
#include "link/fd_io.h"
#include "link/port_access.h"
#include "link/serial_device.h"
#include "link/uucp_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvo {

namespace {

using fdio::Clock;

// The longest a purge waits for output to leave; a line stalled longer is past saving.
constexpr std::chrono::milliseconds kPurgeDrainLimit{2000};

struct SpeedEntry {
    std::uint32_t rate;
    speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// On a tty a read that would block while poll() reports a hang-up is that hang-up.
constexpr fdio::ReadSide kTtyRead{[](int fd, std::uint8_t* b, std::size_t n) { return ::read(fd, b, n); }, true};
// EIO on a tty is the other side hanging up; a hang-up shows before the write is tried.
constexpr fdio::WriteSide kTtyWrite{[](int fd, const std::uint8_t* b, std::size_t n) { return ::write(fd, b, n); },
                                    [](int error) { return error == EIO ? IoStatus::kHangup : IoStatus::kError; },
                                    true};

class TermiosDevice final : public SerialDevice {
public:
    TermiosDevice() : m_cancel(fdio::OpenCancelEvent()) {}
    ~TermiosDevice() override
    {
        Close();
        if (m_cancel >= 0) ::close(m_cancel);
    }

    int Open(const std::string& path) override
    {
        if (m_fd >= 0) return EBUSY;
        if (m_cancel < 0) return EMFILE;
        m_detail.clear();
        // O_NONBLOCK: opening must not wait for carrier; every wait below is a poll().
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM) m_detail = DeniedAccessText(path);
            return error;
        }
        if (!::isatty(fd)) {
            ::close(fd);
            return ENOTTY;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            return error;
        }
        // The advisory lock is the exclusion: it dies with the process. TIOCEXCL would not, on a
        // line whose other side stays open (a pseudo-terminal, a socat link), and would lock out
        // every later open by an ordinary user after a crash.
        // Terminal programs mark the port with a lock file instead; a live one is honoured.
        if (m_uucpLock.Acquire(path) != 0) {
            m_detail = UucpLockText(m_uucpLock.holder());
            ::flock(fd, LOCK_UN);
            ::close(fd);
            return EBUSY;
        }
        m_fd = fd;
        return 0;
    }

    int Close() override
    {
        if (m_fd < 0) return 0;
        ::flock(m_fd, LOCK_UN);
        const int error = fdio::CloseFd(m_fd);
        m_uucpLock.Release();
        return error;
    }

    bool IsOpen() const override { return m_fd >= 0; }
    std::string OpenDetail() const override { return m_detail; }

    int ReadCapabilities(SerialCapabilities& c) override
    {
        if (m_fd < 0) return EBADF;
        c = {};
        c.settableParams = caps::kSettableParity | caps::kSettableBaud | caps::kSettableDataBits |
                           caps::kSettableStopBits;
        c.settableBaud = caps::kBaud110 | caps::kBaud300 | caps::kBaud600 | caps::kBaud1200 | caps::kBaud2400 |
                         caps::kBaud4800 | caps::kBaud9600 | caps::kBaud19200 | caps::kBaud38400 |
                         caps::kBaud57600 | caps::kBaud115200;
        c.settableData = caps::kDataBits5 | caps::kDataBits6 | caps::kDataBits7 | caps::kDataBits8;
        c.settableStopParity = caps::kStopBits10 | caps::kStopBits20 | caps::kParityNone | caps::kParityOdd |
                               caps::kParityEven | caps::kParityMark | caps::kParitySpace;
        c.provCapabilities = caps::kIntervalTimeouts | caps::kTotalTimeouts;
        c.currentRxQueue = 4096;  // the tty layer's input buffer
        c.currentTxQueue = 4096;
        return 0;
    }

    int ReadSettings(SerialSettings& s) override
    {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0) return errno;
        s = {};
        speed_t speed = ::cfgetospeed(&t);
        for (const auto& e : kSpeeds)
            if (e.speed == speed) s.baudRate = e.rate;
        switch (t.c_cflag & CSIZE) {
        case CS5: s.byteSize = 5; break;
        case CS6: s.byteSize = 6; break;
        case CS7: s.byteSize = 7; break;
        default: s.byteSize = 8; break;
        }
        if ((t.c_cflag & PARENB) == 0)
            s.parity = 0;
        else if (t.c_cflag & CMSPAR)
            s.parity = (t.c_cflag & PARODD) ? 3 : 4;
        else
            s.parity = (t.c_cflag & PARODD) ? 1 : 2;
        if (t.c_cflag & CSTOPB) s.stopBits = s.byteSize == 5 ? 1 : 2;
        return 0;
    }

    int SaveState(DeviceState& state) override
    {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0) return errno;
        state.bytes.resize(sizeof t);
        std::memcpy(state.bytes.data(), &t, sizeof t);
        return 0;
    }

    int RestoreState(const DeviceState& state) override
    {
        termios t{};
        if (state.bytes.size() != sizeof t) return EINVAL;
        std::memcpy(&t, state.bytes.data(), sizeof t);
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0 ? 0 : errno;
    }

    int ApplySettings(const SerialSettings& s) override
    {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0) return errno;
        speed_t speed = 0;
        bool known = false;
        for (const auto& e : kSpeeds)
            if (e.rate == s.baudRate) {
                speed = e.speed;
                known = true;
            }
        if (!known) return EINVAL;
        // Raw binary line, whatever mode the device was left in: no canonical input, echo,
        // signals, CR/LF translation or software flow control.
        ::cfmakeraw(&t);
        // cfmakeraw leaves flow control as it was: a port left with RTS/CTS by another program
        // would stall every write on a three-wire cable.
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
        t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        // HUPCL: the last close drops DTR, so a modem hangs up even when we are killed mid-call.
        t.c_cflag |= CREAD | CLOCAL | HUPCL;
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        switch (s.byteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return EINVAL;
        }
        switch (s.parity) {
        case 0: break;
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 4: t.c_cflag |= PARENB | CMSPAR; break;
        default: return EINVAL;
        }
        if (s.parity != 0) t.c_iflag |= INPCK;
        switch (s.stopBits) {
        case 0: break;
        case 1:
            if (s.byteSize != 5) return EINVAL;  // one and a half exists only with 5 bits
            t.c_cflag |= CSTOPB;
            break;
        case 2: t.c_cflag |= CSTOPB; break;
        default: return EINVAL;
        }
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return errno;
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0 ? 0 : errno;
    }

    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& d) override
    {
        IoResult r;
        if (m_fd < 0) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        if (count == 0) return r;
        fdio::ReadLimits limits(d);
        for (;;) {
            const IoResult got = fdio::ReadOnce(m_fd, m_cancel, buffer + r.count, count - r.count, limits.Next(),
                                                kTtyRead);
            if (got.status != IoStatus::kOk) {
                r.status = got.status;
                r.error = got.error;
                return r;
            }
            r.count += got.count;
            limits.ByteArrived();
            if (r.count == count || d.returnOnAny) return r;
        }
    }

    IoResult Write(const std::uint8_t* bytes, std::size_t count, int totalMs) override
    {
        IoResult r;
        if (m_fd < 0) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        const fdio::Deadline end = fdio::DeadlineIn(totalMs);
        r = fdio::WriteAll(m_fd, m_cancel, bytes, count, end, kTtyWrite);
        if (r.status != IoStatus::kOk) return r;
        // Done only once the bytes have left the output queue. Drivers that cannot tell
        // (ioctl fails) count as drained.
        r.status = fdio::WaitDrained(m_fd, TIOCOUTQ, m_cancel, end);
        return r;
    }

    int Purge(unsigned flags) override
    {
        if (m_fd < 0) return EBADF;
        // The output side is drained, never flushed: a byte Write has reported as written (the
        // ACK to a reply the peer has not read yet) must reach the peer. On a UART that is what
        // a flush after a completed write comes to anyway.
        if (flags & (kPurgeTxAbort | kPurgeTxClear))
            fdio::WaitDrained(m_fd, TIOCOUTQ, m_cancel, Clock::now() + kPurgeDrainLimit);
        if ((flags & (kPurgeRxAbort | kPurgeRxClear)) && ::tcflush(m_fd, TCIFLUSH) != 0) return errno;
        return 0;
    }

    int ReadLineCounters(LineCounters& counters) override
    {
        serial_icounter_struct ic{};
        if (::ioctl(m_fd, TIOCGICOUNT, &ic) != 0) return errno;
        counters.frame = static_cast<std::uint32_t>(ic.frame);
        counters.overrun = static_cast<std::uint32_t>(ic.overrun);
        counters.parity = static_cast<std::uint32_t>(ic.parity);
        counters.brk = static_cast<std::uint32_t>(ic.brk);
        counters.bufOverrun = static_cast<std::uint32_t>(ic.buf_overrun);
        return 0;
    }

    int ClearBreak() override { return ::ioctl(m_fd, TIOCCBRK) == 0 ? 0 : errno; }

    int SetDtr(bool on) override
    {
        int bits = TIOCM_DTR;
        return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
    }

    int ReadDcd(bool& on) override
    {
        int bits = 0;
        if (::ioctl(m_fd, TIOCMGET, &bits) != 0) return errno;
        on = (bits & TIOCM_CAR) != 0;
        return 0;
    }

    void Cancel() override { fdio::RaiseCancel(m_cancel); }
    void ResetCancel() override { fdio::ClearCancel(m_cancel); }

private:
    int m_fd = -1;
    UucpLock m_uucpLock;
    std::string m_detail;  // why the last Open failed, where errno does not say
    const int m_cancel;    // eventfd; lives as long as the object, so no call can race its close
};

}  // namespace

std::shared_ptr<SerialDevice> MakeTermiosDevice() { return std::make_shared<TermiosDevice>(); }

}  // namespace orvo
