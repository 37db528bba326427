#include "link/pseudo_terminal.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvo {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll(); -1 without a limit.
int Remaining(bool limited, Clock::time_point deadline)
{
    if (!limited) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() { Close(); }

int PseudoTerminal::Open(bool holdSlave)
{
    std::lock_guard lock(m_mutex);
    if (m_master >= 0) return EBUSY;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return errno;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        int error = errno;
        ::close(master);
        return error;
    }
    int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        int error = errno;
        ::close(master);
        return error;
    }
    int cancel = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (cancel < 0) {
        int error = errno;
        ::close(master);
        return error;
    }
    int slave = -1;
    if (holdSlave) {
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (slave < 0) {
            int error = errno;
            ::close(master);
            ::close(cancel);
            return error;
        }
    }
    m_master = master;
    m_slave = slave;
    m_cancel = cancel;
    m_slavePath = name;
    return 0;
}

bool PseudoTerminal::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_master >= 0;
}

bool PseudoTerminal::Enter(int& master, int& cancel)
{
    std::lock_guard lock(m_mutex);
    if (m_master < 0) return false;
    ++m_callsInside;
    master = m_master;
    cancel = m_cancel;
    return true;
}

void PseudoTerminal::Leave()
{
    std::lock_guard lock(m_mutex);
    if (--m_callsInside == 0) m_idle.notify_all();
}

IoResult PseudoTerminal::Read(std::uint8_t* buffer, std::size_t n, int timeoutMs)
{
    IoResult result;
    int master = -1;
    int cancel = -1;
    if (!Enter(master, cancel)) {
        result.status = IoStatus::kCancelled;
        return result;
    }
    const bool limited = timeoutMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {cancel, POLLIN, 0}};
        int ready = ::poll(fds, 2, Remaining(limited, deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            result = {0, IoStatus::kError, errno};
            break;
        }
        if (fds[1].revents != 0) {
            result.status = IoStatus::kCancelled;
            break;
        }
        if (ready == 0) {
            result.status = IoStatus::kTimedOut;
            break;
        }
        if (n == 0) break;
        ssize_t got = ::read(master, buffer, n);
        if (got > 0) {
            result.count = static_cast<std::size_t>(got);
            break;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // EIO (or end of file): nobody holds the slave side any more.
        result = {0, IoStatus::kHangup, got < 0 ? errno : EIO};
        break;
    }
    Leave();
    return result;
}

IoResult PseudoTerminal::Write(const std::uint8_t* bytes, std::size_t n, int timeoutMs)
{
    IoResult result;
    int master = -1;
    int cancel = -1;
    if (!Enter(master, cancel)) {
        result.status = IoStatus::kCancelled;
        return result;
    }
    const bool limited = timeoutMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    while (result.count < n) {
        pollfd fds[2] = {{master, POLLOUT, 0}, {cancel, POLLIN, 0}};
        int ready = ::poll(fds, 2, Remaining(limited, deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            result.status = IoStatus::kError;
            result.error = errno;
            break;
        }
        if (fds[1].revents != 0) {
            result.status = IoStatus::kCancelled;
            break;
        }
        if (ready == 0) {
            result.status = IoStatus::kTimedOut;
            break;
        }
        ssize_t put = ::write(master, bytes + result.count, n - result.count);
        if (put > 0) {
            result.count += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        result.status = IoStatus::kHangup;
        result.error = put < 0 ? errno : EIO;
        break;
    }
    Leave();
    return result;
}

void PseudoTerminal::Cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancel < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_cancel, &one, sizeof one);
}

void PseudoTerminal::ResetCancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancel < 0) return;
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t ignored = ::read(m_cancel, &value, sizeof value);
}

void PseudoTerminal::Close()
{
    std::unique_lock lock(m_mutex);
    if (m_master < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_cancel, &one, sizeof one);
    // close(2) under a blocked poll races; wait until every call has left.
    m_idle.wait(lock, [this] { return m_callsInside == 0; });
    CloseFd(m_master);
    CloseFd(m_slave);
    CloseFd(m_cancel);
    m_slavePath.clear();
}

void PseudoTerminal::ReleaseSlave()
{
    std::lock_guard lock(m_mutex);
    CloseFd(m_slave);
}

}  // namespace orvo
