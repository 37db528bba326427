/*
 * Creates a pseudo-terminal pair and runs timed reads and writes on its master side, which other
 * threads may cancel or close. Read and Write both pass through WhileOpen, which copies the
 * descriptors and counts the call under the mutex, then does the I/O unlocked. Close raises the
 * cancel event, waits for that count to reach zero and only then closes the descriptors, so a
 * running call keeps valid ones.
 */
#include "link/pseudo_terminal.h"

#include "link/fd_io.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace orvo {

namespace {

// The master side: a read or write that fails means nobody holds the slave side any more.
constexpr fdio::ReadSide kMasterRead{[](int fd, std::uint8_t* b, std::size_t n) { return ::read(fd, b, n); }};
constexpr fdio::WriteSide kMasterWrite{
    [](int fd, const std::uint8_t* b, std::size_t n) { return ::write(fd, b, n); },
    [](int) { return IoStatus::kHangup; }};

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
        // Saved first because close may overwrite errno.
        int error = errno;
        ::close(master);
        return error;
    }
    // A master left in blocking mode could hold a call inside read or write, out of reach of its
    // deadline and the cancel event.
    int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        int error = errno;
        ::close(master);
        return error;
    }
    int cancel = fdio::OpenCancelEvent();
    if (cancel < 0) {
        int error = errno;
        ::close(master);
        return error;
    }
    int slave = -1;
    if (holdSlave) {
        // O_NOCTTY keeps the slave from becoming the process's controlling terminal.
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (slave < 0) {
            int error = errno;
            ::close(master);
            ::close(cancel);
            return error;
        }
    }
    // The members are set only after every step has succeeded, so a failed Open leaves the object
    // closed and it can be tried again.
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
    // The last call out wakes a Close waiting for the count to drop to zero.
    if (--m_callsInside == 0) m_idle.notify_all();
}

template <class Io>
IoResult PseudoTerminal::WhileOpen(Io&& io)
{
    int master = -1;
    int cancel = -1;
    if (!Enter(master, cancel)) return {0, IoStatus::kCancelled, 0};
    // Runs without the mutex so that Cancel and Close can take it while io blocks. io must not
    // throw: Leave would be skipped and Close would wait forever.
    const IoResult result = io(master, cancel);
    Leave();
    return result;
}

IoResult PseudoTerminal::Read(std::uint8_t* buffer, std::size_t n, int timeoutMs)
{
    return WhileOpen([&](int master, int cancel) {
        const fdio::Deadline deadline = fdio::DeadlineIn(timeoutMs);
        // A request for zero bytes takes the path below: it waits for readiness and reports the
        // status without consuming data.
        if (n > 0) return fdio::ReadOnce(master, cancel, buffer, n, deadline, kMasterRead);
        const fdio::Readiness ready = fdio::WaitReady(master, fdio::Want::kRead, cancel, deadline);
        return IoResult{0, ready.status, ready.error};
    });
}

IoResult PseudoTerminal::Write(const std::uint8_t* bytes, std::size_t n, int timeoutMs)
{
    return WhileOpen([&](int master, int cancel) {
        return fdio::WriteAll(master, cancel, bytes, n, fdio::DeadlineIn(timeoutMs), kMasterWrite);
    });
}

void PseudoTerminal::Cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancel >= 0) fdio::RaiseCancel(m_cancel);
}

void PseudoTerminal::ResetCancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancel >= 0) fdio::ClearCancel(m_cancel);
}

void PseudoTerminal::Close()
{
    std::unique_lock lock(m_mutex);
    if (m_master < 0) return;
    // Must come before the wait, or a read with no time limit might never leave. The wait releases
    // the mutex, which Leave needs to lower the count.
    fdio::RaiseCancel(m_cancel);
    // close(2) under a blocked poll races; wait until every call has left.
    m_idle.wait(lock, [this] { return m_callsInside == 0; });
    fdio::CloseFd(m_master);
    fdio::CloseFd(m_slave);
    fdio::CloseFd(m_cancel);
    m_slavePath.clear();
}

void PseudoTerminal::ReleaseSlave()
{
    std::lock_guard lock(m_mutex);
    fdio::CloseFd(m_slave);
}

}  // namespace orvo
