// Serial device servers: raw TCP and Telnet with the COM-port control option.
#include "link/network_device.h"

#include "link/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvo {

namespace {

using fdio::Clock;

namespace telnet {
// Command bytes carry their meaning only right after kIac; elsewhere in the stream the same values
// are plain data. Decode tests the run kWill..kDont as one range, so these four must stay
// consecutive.
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kIac = 255;
// Option numbers follow a WILL, WONT, DO or DONT. kComPort is also the first byte of each
// sub-negotiation sent or accepted here.
constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kComPort = 44;
// Client-to-server COM-port commands; the server answers with the same plus 100.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
// One command serves two purposes here: value 1 asks for no flow control (ApplySettings), and 8 or
// 9 switches DTR on or off (SetDtr).
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kAnswerOffset = 100;
}  // namespace telnet

// A connection opened only to look at the port (the connection's probe before it opens for
// real) is kept for the open that follows at once, so a device server that takes one client at
// a time is not asked twice in a row.
constexpr std::chrono::seconds kParkedLife{3};

// What arrives and is not yet read is kept up to the size of a port's receive queue; past it
// bytes are lost as on an overrun line, so a server that floods the line cannot take memory.
constexpr std::size_t kInputCap = 4096;
// A purge discards at most this much of what is already there: a line that never falls silent
// still lets the purge end (the frame engine rejects what follows as noise).
constexpr std::size_t kPurgeLimit = 64 * 1024;

// The single process-wide slot for a kept connection. While fd is not -1 the slot owns the
// descriptor, and whoever takes it out or replaces it must close it or hand it on. telnet travels
// with the descriptor because the reopening device skips the greeting and has to know how to
// decode the stream.
struct Parked {
    std::mutex mutex;
    std::string path;
    int fd = -1;
    bool telnet = false;
    // When the connection was put here. The age is checked only when the next Open looks into the
    // slot; no timer closes it.
    Clock::time_point at{};
};

Parked& ParkedConnection()
{
    // A function-local static is built on first use, and the language makes that construction
    // thread-safe. Access to the fields still needs the mutex.
    static Parked parked;
    return parked;
}

// Looks without waiting and without consuming anything, so bytes that came in while the connection
// was parked stay for the next reader.
bool StillConnected(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    if ((p.revents & POLLIN) == 0) return true;
    std::uint8_t byte = 0;
    // A socket closed by the other side also polls as readable. Peeking one byte tells the two
    // apart: 1 means data is waiting, 0 means the end of the stream, and -1 an error.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// The parked connection to path, or -1; any other parked connection is closed.
int TakeParked(const std::string& path, bool& telnet)
{
    Parked& p = ParkedConnection();
    std::lock_guard lock(p.mutex);
    int fd = -1;
    if (p.fd >= 0) {
        // The path must match as text, so two spellings of the same server do not share a
        // connection. The poll comes last and runs only for a connection that is otherwise usable.
        if (p.path == path && Clock::now() - p.at < kParkedLife && StillConnected(p.fd)) {
            fd = p.fd;
            telnet = p.telnet;
        } else {
            ::close(p.fd);
        }
        // Emptied in both cases: the descriptor was either closed or now belongs to the caller,
        // and leaving it here would let a second device use or close it.
        p.fd = -1;
    }
    return fd;
}

// Takes over ownership of fd. There is room for one connection, so an earlier one is closed even
// if it leads to another server.
void Park(const std::string& path, int fd, bool telnet)
{
    Parked& p = ParkedConnection();
    std::lock_guard lock(p.mutex);
    if (p.fd >= 0) ::close(p.fd);
    p.path = path;
    p.fd = fd;
    p.telnet = telnet;
    p.at = Clock::now();
}

// A socket reads and writes without waiting (the waits are poll()'s) and never raises SIGPIPE;
// a closed or reset connection is the line gone.
constexpr fdio::ReadSide kSocketRead{
    [](int fd, std::uint8_t* b, std::size_t n) { return ::recv(fd, b, n, MSG_DONTWAIT); }, false};
constexpr fdio::WriteSide kSocketWrite{
    [](int fd, const std::uint8_t* b, std::size_t n) { return ::send(fd, b, n, MSG_NOSIGNAL | MSG_DONTWAIT); },
    [](int error) { return error == EPIPE || error == ECONNRESET ? IoStatus::kHangup : IoStatus::kError; }, false};

// A serial port reached through a TCP socket. Incoming bytes take one path: Fill reads a chunk,
// Decode strips the Telnet layer and queues the data in m_in, and Read hands it out from there.
// Outgoing bytes all pass through SendRaw, with values of 255 doubled first on a Telnet link.
// Server answers to settings are picked out of the same incoming stream, so they are noticed only
// while something calls Fill: Read, Purge or the wait in ApplySettings.
class SocketDevice final : public NetworkDevice {
public:
    explicit SocketDevice(NetworkTimings timings) : m_timings(timings), m_cancel(fdio::OpenCancelEvent()) {}
    ~SocketDevice() override
    {
        // May park the socket instead of closing it, so the descriptor can outlive this object.
        // The cancel event belongs to this object alone and goes with it.
        Close();
        if (m_cancel >= 0) ::close(m_cancel);
    }

    int Open(const std::string& path) override
    {
        if (m_fd >= 0) return EBUSY;
        // The cancel event is made in the constructor, which cannot return an error, so its
        // failure is reported here. Every wait in this class relies on that event.
        if (m_cancel < 0) return EMFILE;
        m_detail.clear();
        NetworkPort port;
        if (!ParseNetworkPort(path, port, m_detail)) return EINVAL;
        m_telnet = port.telnet;
        m_path = path;
        m_used = false;
        m_state = State::kData;
        m_in.clear();
        // A parked connection was already greeted when it was first opened, so the name lookup,
        // the connect and the Telnet hello are all skipped. The decoder state and the input queue
        // were reset just above and start clean.
        if (int fd = TakeParked(path, m_telnet); fd >= 0) {
            m_fd = fd;
            return 0;
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (int rc = ::getaddrinfo(port.host.c_str(), port.service.c_str(), &hints, &found); rc != 0) {
            m_detail = "the name " + port.host + " was not found: " + ::gai_strerror(rc);
            return ENXIO;
        }
        int error = EHOSTUNREACH;
        // Tries the addresses in the resolver's order until one connects; error keeps the reason
        // of the last attempt. Each attempt gets its own connectMs, so with a limit of 3000 ms,
        // two silent addresses take about 6 seconds.
        for (addrinfo* a = found; a != nullptr && m_fd < 0; a = a->ai_next) {
            error = Connect(*a);
        }
        ::freeaddrinfo(found);
        if (m_fd < 0) {
            if (m_detail.empty()) {
                m_detail = error == ETIMEDOUT ? "no answer from " + port.host + ":" + port.service + " within " +
                                                    std::to_string(m_timings.connectMs) + " ms"
                                              : "cannot connect to " + port.host + ":" + port.service + ": " +
                                                    std::strerror(error);
            }
            return error;
        }
        // Without this, the kernel may hold back a small write until earlier data is acknowledged,
        // which would add delays to short request and answer exchanges.
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_state = State::kData;
        m_in.clear();
        m_answers = {};
        if (m_telnet) {
            // Offers COM-port control and binary sending, and asks the server for binary sending
            // and no go-ahead. The replies are not awaited here; they pass through Decode later,
            // mixed with the data.
            const std::uint8_t hello[] = {telnet::kIac, telnet::kWill, telnet::kComPort,
                                          telnet::kIac, telnet::kWill, telnet::kBinary,
                                          telnet::kIac, telnet::kDo,   telnet::kBinary,
                                          telnet::kIac, telnet::kDo,   telnet::kSuppressGoAhead};
            if (IoResult r = SendRaw(hello, sizeof hello, m_timings.connectMs); r.status != IoStatus::kOk) {
                Close();
                return r.error != 0 ? r.error : EIO;
            }
        }
        return 0;
    }

    int Close() override
    {
        if (m_fd < 0) return 0;
        // Nothing went over the line for the caller, so this was a probe: the socket moves to the
        // parking slot and m_fd is cleared without closing it.
        if (!m_used) {
            Park(m_path, m_fd, m_telnet);
            m_fd = -1;
            return 0;
        }
        return fdio::CloseFd(m_fd);
    }

    bool IsOpen() const override { return m_fd >= 0; }

    // A fixed list, the same for raw and Telnet ports; the server is not asked what its port can
    // do.
    int ReadCapabilities(SerialCapabilities& c) override
    {
        if (m_fd < 0) return EBADF;
        c = {};
        c.settableParams = caps::kSettableParity | caps::kSettableBaud | caps::kSettableDataBits |
                           caps::kSettableStopBits;
        c.settableBaud = caps::kBaud300 | caps::kBaud600 | caps::kBaud1200 | caps::kBaud2400 | caps::kBaud4800 |
                         caps::kBaud9600 | caps::kBaud19200 | caps::kBaud38400 | caps::kBaud57600 |
                         caps::kBaud115200;
        c.settableData = caps::kDataBits5 | caps::kDataBits6 | caps::kDataBits7 | caps::kDataBits8;
        c.settableStopParity = caps::kStopBits10 | caps::kStopBits15 | caps::kStopBits20 | caps::kParityNone |
                               caps::kParityOdd | caps::kParityEven | caps::kParityMark | caps::kParitySpace;
        c.provCapabilities = caps::kIntervalTimeouts | caps::kTotalTimeouts;
        // Same size as kInputCap, the real limit of the input queue.
        c.currentRxQueue = 4096;
        c.currentTxQueue = 4096;
        return 0;
    }

    // Returns what ApplySettings last stored, or the initial values before the first call. It does
    // not query the server; the values the server reported are in Answers().
    int ReadSettings(SerialSettings& s) override
    {
        if (m_fd < 0) return EBADF;
        s = m_settings;
        return 0;
    }

    // The far port's state is the server's; nothing of ours to save.
    int SaveState(DeviceState& state) override
    {
        state.bytes.clear();
        return m_fd < 0 ? EBADF : 0;
    }
    int RestoreState(const DeviceState&) override { return m_fd < 0 ? EBADF : 0; }

    int ApplySettings(const SerialSettings& s) override
    {
        if (m_fd < 0) return EBADF;
        // Checked before anything is stored or sent, so refused settings leave both m_settings and
        // the far port as they were.
        if (s.byteSize < 5 || s.byteSize > 8 || s.parity > 4 || s.stopBits > 2 || s.baudRate == 0) return EINVAL;
        m_used = true;
        m_settings = s;
        if (!m_telnet) return 0;  // a raw port's line is set at the server
        const std::uint32_t b = s.baudRate;
        std::vector<std::uint8_t> out;
        // Frames one COM-port command as IAC SB option code value IAC SE. A value byte of 255 is
        // doubled, since a single one would be read as the start of a Telnet command and cut the
        // value short.
        auto command = [&out](std::uint8_t code, std::vector<std::uint8_t> value) {
            out.insert(out.end(), {telnet::kIac, telnet::kSb, telnet::kComPort, code});
            for (std::uint8_t v : value) {
                out.push_back(v);
                if (v == telnet::kIac) out.push_back(v);
            }
            out.insert(out.end(), {telnet::kIac, telnet::kSe});
        };
        // The rate goes out as four bytes, highest first: 9600 is 0x2580 and is sent as 0, 0, 37,
        // 128.
        command(telnet::kSetBaudRate, {static_cast<std::uint8_t>(b >> 24), static_cast<std::uint8_t>(b >> 16),
                                       static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b)});
        command(telnet::kSetDataSize, {s.byteSize});
        // The option numbers parity from 1, because 0 there asks for the current value: 0..4 here
        // become 1..5.
        command(telnet::kSetParity, {static_cast<std::uint8_t>(s.parity + 1)});
        // The option gives 2 to two stop bits and 3 to one and a half, so stopBits 0, 1, 2 are
        // sent as 1, 3, 2.
        const std::uint8_t stop = s.stopBits == 0 ? 1 : s.stopBits == 1 ? 3 : 2;
        command(telnet::kSetStopSize, {stop});
        command(telnet::kSetControl, {1});  // no flow control
        {
            // Cleared before the commands leave, so that the count waited for below starts at
            // zero. The lock is released before sending, as decoding an answer takes it again.
            std::lock_guard lock(m_answerMutex);
            m_answers = {};
            m_answers.asked = true;
        }
        IoResult r = SendRaw(out.data(), out.size(), m_timings.connectMs);
        if (r.status != IoStatus::kOk) return r.error != 0 ? r.error : EIO;
        // Wait a little for the server's word; a server that keeps quiet still carries the line.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_timings.settingsAnswerMs);
        // Five commands were sent, so five counted answers end the wait early. Line data that
        // arrives meanwhile is queued in m_in and stays for Read. Returning 0 means the commands
        // were sent, not that the server accepted them; Answers() shows what it replied.
        while (Answers().answered < 5) {
            if (fdio::MsUntil(end) == 0) break;
            if (Fill(end).status != IoStatus::kOk) break;
        }
        return 0;
    }

    IoResult Read(std::uint8_t* buffer, std::size_t count, const ReadDeadline& d) override
    {
        IoResult r;
        if (m_fd < 0) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        m_used = true;
        if (count == 0) return r;
        fdio::ReadLimits limits(d);
        // Queued bytes are served first, and the socket is touched only when they do not satisfy
        // the call. If 12 bytes are queued and 10 are wanted, the call returns at once and 2 stay
        // for the next Read. A successful Fill may have brought only Telnet commands and no data,
        // which is why the loop checks again instead of returning.
        for (;;) {
            while (!m_in.empty() && r.count < count) {
                buffer[r.count++] = m_in.front();
                m_in.pop_front();
                // Tells the limits that a byte came, so that the deadline from Next() can take it
                // into account.
                limits.ByteArrived();
            }
            if (r.count == count || (d.returnOnAny && r.count > 0)) return r;
            IoResult got = Fill(limits.Next());
            if (got.status != IoStatus::kOk) {
                // Bytes already copied to the buffer are reported along with the time-out, cancel
                // or hang-up; without this they would be lost to the caller, since they have left
                // m_in.
                got.count = r.count;
                return got;
            }
        }
    }

    IoResult Write(const std::uint8_t* bytes, std::size_t count, int totalMs) override
    {
        m_used = true;
        if (!m_telnet) return SendRaw(bytes, count, totalMs);
        std::vector<std::uint8_t> escaped;
        escaped.reserve(count + 8);
        for (std::size_t i = 0; i < count; ++i) {
            escaped.push_back(bytes[i]);
            if (bytes[i] == telnet::kIac) escaped.push_back(telnet::kIac);
        }
        IoResult r = SendRaw(escaped.data(), escaped.size(), totalMs);
        // After success the caller gets its own byte count, not the escaped one: 3 bytes with one
        // 255 among them go out as 4 and are reported as 3.
        r.count = r.status == IoStatus::kOk ? count : std::min(count, r.count);
        return r;
    }

    // Discards what has arrived; what was written has already left (Write waits for that).
    int Purge(unsigned flags) override
    {
        if (m_fd < 0) return EBADF;
        if ((flags & (kPurgeRxAbort | kPurgeRxClear)) != 0) {
            for (std::size_t taken = 0; taken < kPurgeLimit;) {
                // Emptied before each round so that the queue does not fill up. The deadline
                // passed to Fill is already over, so it takes only what has arrived, and the loop
                // ends at the first read that brings nothing.
                m_in.clear();
                IoResult r = Fill(Clock::now());
                if (r.status != IoStatus::kOk) break;
                taken += r.count;
            }
            m_in.clear();
        }
        return 0;
    }

    int ReadLineCounters(LineCounters&) override { return ENOTTY; }
    // Nothing is sent to the server; on an open port this simply succeeds.
    int ClearBreak() override { return m_fd < 0 ? EBADF : 0; }
    // A raw TCP port has no way to carry modem lines, hence ENOTTY. On Telnet, success means that
    // the command left, not that the server has acted on it.
    int SetDtr(bool on) override
    {
        if (!m_telnet) return ENOTTY;
        const std::uint8_t command[] = {telnet::kIac,
                                        telnet::kSb,
                                        telnet::kComPort,
                                        telnet::kSetControl,
                                        static_cast<std::uint8_t>(on ? 8 : 9),
                                        telnet::kIac,
                                        telnet::kSe};
        IoResult r = SendRaw(command, sizeof command, m_timings.connectMs);
        return r.status == IoStatus::kOk ? 0 : (r.error != 0 ? r.error : EIO);
    }
    int ReadDcd(bool&) override { return ENOTTY; }

    void Cancel() override { fdio::RaiseCancel(m_cancel); }
    void ResetCancel() override { fdio::ClearCancel(m_cancel); }

    std::string OpenDetail() const override { return m_detail; }
    ComPortAnswers Answers() const override
    {
        std::lock_guard lock(m_answerMutex);
        return m_answers;
    }

private:
    // Where the decoder stands between two bytes: plain data, after an IAC, after
    // WILL/WONT/DO/DONT, inside a sub-negotiation, and after an IAC inside one.
    enum class State { kData, kIac, kOption, kSub, kSubIac };

    int Connect(const addrinfo& a)
    {
        int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
        if (fd < 0) return errno;
        if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
            // On a non-blocking socket EINPROGRESS is the normal case: the connect goes on in the
            // background and the wait below, which a cancel can end, watches it.
            if (errno != EINPROGRESS) {
                int error = errno;
                ::close(fd);
                return error;
            }
            const fdio::Readiness ready = fdio::WaitReady(fd, fdio::Want::kWrite, m_cancel,
                                                          fdio::DeadlineIn(m_timings.connectMs));
            if (ready.status != IoStatus::kOk) {
                ::close(fd);
                return ready.status == IoStatus::kTimedOut ? ETIMEDOUT : ECANCELED;
            }
            int error = 0;
            // A refused connection can make the socket writable too, so readiness alone proves
            // nothing. SO_ERROR holds the actual outcome, with 0 for connected.
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) {
                ::close(fd);
                return error;
            }
        }
        // Set only once the connection stands; Open's loop and its failure check both go by m_fd.
        m_fd = fd;
        return 0;
    }

    // Waits until the deadline (none: no limit; passed: not at all) for bytes from the socket
    // and decodes them into m_in. kOk when something arrived.
    IoResult Fill(const fdio::Deadline& deadline)
    {
        std::uint8_t chunk[1024];
        IoResult r = fdio::ReadOnce(m_fd, m_cancel, chunk, sizeof chunk, deadline, kSocketRead);
        if (r.status == IoStatus::kOk) Decode(chunk, r.count);
        return r;
    }

    // Turns received bytes into queued data. The state lives in members, so a Telnet command split
    // between two reads is still recognised. On a Telnet link the bytes 65, 255, 255, 66 yield the
    // data 65, 255, 66.
    void Decode(const std::uint8_t* bytes, std::size_t count)
    {
        if (!m_telnet) {
            // Takes only what still fits: with 4000 bytes queued and 1024 arriving, the first 96
            // are kept. The inner min keeps the unsigned subtraction from wrapping around.
            m_in.insert(m_in.end(), bytes, bytes + std::min(count, kInputCap - std::min(kInputCap, m_in.size())));
            return;
        }
        const auto keep = [this](std::uint8_t b) {
            // A full queue drops data bytes only; the state machine still sees every byte, so
            // commands and answers are not missed.
            if (m_in.size() < kInputCap) m_in.push_back(b);
        };
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t b = bytes[i];
            switch (m_state) {
            case State::kData:
                if (b == telnet::kIac)
                    m_state = State::kIac;
                else
                    keep(b);
                break;
            case State::kIac:
                if (b == telnet::kIac) {
                    keep(b);
                    m_state = State::kData;
                } else if (b == telnet::kSb) {
                    m_sub.clear();
                    m_state = State::kSub;
                } else if (b >= telnet::kWill && b <= telnet::kDont) {
                    m_verb = b;
                    m_state = State::kOption;
                } else {
                    m_state = State::kData;  // NOP, GA and the like
                }
                break;
            case State::kOption:
                Negotiate(m_verb, b);
                m_state = State::kData;
                break;
            case State::kSub:
                if (b == telnet::kIac)
                    m_state = State::kSubIac;
                else if (m_sub.size() < 64)
                    m_sub.push_back(b);
                break;
            case State::kSubIac:
                if (b == telnet::kSe) {
                    SubNegotiation();
                    m_state = State::kData;
                } else {
                    // The usual case is a doubled 255, which stands for one value byte of 255.
                    // Only IAC SE ends the sub-negotiation.
                    if (m_sub.size() < 64) m_sub.push_back(b);
                    m_state = State::kSub;
                }
                break;
            }
        }
    }

    // We offered what we want; anything else the server proposes is declined once.
    void Negotiate(std::uint8_t verb, std::uint8_t option)
    {
        const bool ours = option == telnet::kBinary || option == telnet::kComPort ||
                          option == telnet::kSuppressGoAhead;
        // These are the options named in the hello, so a message about them can be the server's
        // reply to it. Answering replies could keep both sides acknowledging each other without
        // end.
        if (ours) return;
        // DO is declined with WONT and WILL with DONT. WONT and DONT already say no and need no
        // reply.
        if (verb == telnet::kDo || verb == telnet::kWill) {
            const std::uint8_t reply[] = {telnet::kIac, verb == telnet::kDo ? telnet::kWont : telnet::kDont,
                                          option};
            (void)SendRaw(reply, sizeof reply, 1000, false);
        }
    }

    // Handles one complete sub-negotiation. Taking off the offset gives back the command number:
    // an answer code of 101 belongs to kSetBaudRate. The lock is held while the fields change,
    // because Answers() copies them under the same mutex.
    void SubNegotiation()
    {
        if (m_sub.size() < 2 || m_sub[0] != telnet::kComPort) return;
        const int code = m_sub[1] - telnet::kAnswerOffset;
        const std::vector<std::uint8_t> value(m_sub.begin() + 2, m_sub.end());
        std::lock_guard lock(m_answerMutex);
        auto count = [this] { ++m_answers.answered; };
        // A one-byte answer, kept and counted when it is there.
        auto one = [&](int& field) {
            if (value.empty()) return;
            field = value[0];
            count();
        };
        switch (code) {
        case telnet::kSetBaudRate:
            if (value.size() >= 4) {
                // Highest byte first, as it was sent: 0, 1, 194, 0 gives 115200.
                m_answers.baudRate = static_cast<std::uint32_t>(value[0]) << 24 |
                                     static_cast<std::uint32_t>(value[1]) << 16 |
                                     static_cast<std::uint32_t>(value[2]) << 8 | value[3];
                count();
            }
            break;
        case telnet::kSetDataSize: one(m_answers.dataSize); break;
        case telnet::kSetParity: one(m_answers.parity); break;
        case telnet::kSetStopSize: one(m_answers.stopSize); break;
        case telnet::kSetControl:
            // Answers to SetDtr use the same command with values 8 and 9. Only 0..3 count as flow
            // control, so a DTR reply neither overwrites the field nor counts as one of the five
            // awaited answers.
            if (!value.empty() && value[0] <= 3) one(m_answers.control);
            break;
        default: break;
        }
        (void)telnet::kPurgeData;
    }

    // Sends every byte and waits until the kernel has handed them to the network.
    IoResult SendRaw(const std::uint8_t* bytes, std::size_t count, int totalMs, bool drain = true)
    {
        IoResult r;
        if (m_fd < 0) {
            r.status = IoStatus::kCancelled;
            return r;
        }
        // One deadline covers both the writing and the draining, so a slow write leaves less time
        // for the drain. Negotiate turns the drain off, because it runs in the middle of decoding
        // received bytes and should not hold up the reader.
        const fdio::Deadline end = fdio::DeadlineIn(totalMs);
        r = fdio::WriteAll(m_fd, m_cancel, bytes, count, end, kSocketWrite);
        if (r.status != IoStatus::kOk || !drain) return r;
        r.status = fdio::WaitDrained(m_fd, SIOCOUTQNSD, m_cancel, end);
        return r;
    }

    const NetworkTimings m_timings;
    const int m_cancel;
    int m_fd = -1;
    bool m_telnet = false;
    bool m_used = false;  // anything read, written or set since Open
    std::string m_path;
    std::string m_detail;
    SerialSettings m_settings{9600, 0, 8, 0};
    std::deque<std::uint8_t> m_in;
    State m_state = State::kData;
    std::uint8_t m_verb = 0;
    std::vector<std::uint8_t> m_sub;
    mutable std::mutex m_answerMutex;
    ComPortAnswers m_answers;
};

// Chooses the real device when the path is known; until then a Cancel is remembered.
class PortDevice final : public SerialDevice {
public:
    // Makes a fresh inner device on every call. It stays in place even when its Open fails, so
    // that OpenDetail can still give the reason.
    int Open(const std::string& path) override
    {
        std::shared_ptr<SerialDevice> inner;
        if (IsNetworkPortName(path))
            inner = MakeNetworkDevice();
        else
            inner = MakeTermiosDevice();
        {
            std::lock_guard lock(m_mutex);
            if (m_inner && m_inner->IsOpen()) return EBUSY;
            m_inner = inner;
            // A Cancel that came before the inner device existed is passed on now, ahead of its
            // Open. The flag stays set until ResetCancel.
            if (m_cancelled) m_inner->Cancel();
        }
        // Runs outside the lock: connecting may take long, and Cancel needs the same mutex to
        // reach the device and break it off.
        return inner->Open(path);
    }
    int Close() override { return Inner() ? Inner()->Close() : 0; }
    bool IsOpen() const override { return Inner() && Inner()->IsOpen(); }
    std::string OpenDetail() const override { return Inner() ? Inner()->OpenDetail() : std::string(); }
    int ReadCapabilities(SerialCapabilities& c) override { return Inner() ? Inner()->ReadCapabilities(c) : EBADF; }
    int ReadSettings(SerialSettings& s) override { return Inner() ? Inner()->ReadSettings(s) : EBADF; }
    int SaveState(DeviceState& s) override { return Inner() ? Inner()->SaveState(s) : EBADF; }
    int RestoreState(const DeviceState& s) override { return Inner() ? Inner()->RestoreState(s) : EBADF; }
    int ApplySettings(const SerialSettings& s) override { return Inner() ? Inner()->ApplySettings(s) : EBADF; }
    IoResult Read(std::uint8_t* b, std::size_t n, const ReadDeadline& d) override
    {
        if (!Inner()) return {0, IoStatus::kCancelled, 0};
        return Inner()->Read(b, n, d);
    }
    IoResult Write(const std::uint8_t* b, std::size_t n, int ms) override
    {
        if (!Inner()) return {0, IoStatus::kCancelled, 0};
        return Inner()->Write(b, n, ms);
    }
    int Purge(unsigned flags) override { return Inner() ? Inner()->Purge(flags) : EBADF; }
    int ReadLineCounters(LineCounters& c) override { return Inner() ? Inner()->ReadLineCounters(c) : EBADF; }
    int ClearBreak() override { return Inner() ? Inner()->ClearBreak() : EBADF; }
    int SetDtr(bool on) override { return Inner() ? Inner()->SetDtr(on) : EBADF; }
    int ReadDcd(bool& on) override { return Inner() ? Inner()->ReadDcd(on) : EBADF; }
    void Cancel() override
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        if (m_inner) m_inner->Cancel();
    }
    void ResetCancel() override
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
        if (m_inner) m_inner->ResetCancel();
    }

private:
    // Hands out a shared copy, so the mutex is held only for the copying. A blocked Read therefore
    // does not keep Cancel waiting, and the device stays alive until the call returns even if Open
    // replaces it.
    std::shared_ptr<SerialDevice> Inner() const
    {
        std::lock_guard lock(m_mutex);
        return m_inner;
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<SerialDevice> m_inner;
    bool m_cancelled = false;
};

}  // namespace

bool IsNetworkPortName(const std::string& name)
{
    // With start position 0, rfind matches at the beginning only, so this is a case-sensitive
    // prefix test. PortDevice picks the device type by it; the prefixes must stay the same as
    // those in ParseNetworkPort.
    return name.rfind("tcp://", 0) == 0 || name.rfind("rfc2217://", 0) == 0;
}

// Splits a name into host, service and the Telnet flag: after the prefix, "server:4001/" gives
// host "server" and service "4001". On failure error is set and port may be partly filled, so its
// content counts only when true is returned.
bool ParseNetworkPort(const std::string& name, NetworkPort& port, std::string& error)
{
    port = {};
    std::string rest;
    if (name.rfind("tcp://", 0) == 0) {
        rest = name.substr(6);
    } else if (name.rfind("rfc2217://", 0) == 0) {
        port.telnet = true;
        rest = name.substr(10);
    } else {
        error = name + " is not a tcp:// or rfc2217:// port";
        return false;
    }
    std::size_t colon = std::string::npos;
    // An IPv6 address contains colons itself; the brackets mark where it ends, and the port's
    // colon must follow directly. The brackets are not kept in host.
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            error = name + ": give the host as [ADDRESS]:PORT";
            return false;
        }
        port.host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.rfind(':');
        if (colon == std::string::npos) {
            error = name + ": the port number is missing (HOST:PORT)";
            return false;
        }
        port.host = rest.substr(0, colon);
    }
    port.service = rest.substr(colon + 1);
    if (!port.service.empty() && port.service.back() == '/') port.service.pop_back();
    // At most five digits, so the number always fits an int. The check below tests digits before
    // it calls std::stoi, which would throw on an empty or non-numeric text. "70000" passes here
    // and is refused by the range.
    bool digits = !port.service.empty() && port.service.size() <= 5;
    for (char c : port.service) digits = digits && c >= '0' && c <= '9';
    if (port.host.empty() || !digits || std::stoi(port.service) < 1 || std::stoi(port.service) > 65535) {
        error = name + ": give HOST:PORT with a port number 1..65535";
        return false;
    }
    return true;
}

std::shared_ptr<NetworkDevice> MakeNetworkDevice(NetworkTimings timings)
{
    return std::make_shared<SocketDevice>(timings);
}

std::shared_ptr<SerialDevice> MakePortDevice() { return std::make_shared<PortDevice>(); }

}  // namespace orvo
