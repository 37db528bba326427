/*
 * Moves bytes over a descriptor by pairing poll() with one transfer at a time: WaitReady says when
 * to try, a function handed in by the caller does the transfer, and a transfer that would block
 * goes back to waiting. Deadlines are absolute points on a steady clock, so each retry waits only
 * for what is left. The cancel event sits in the same poll() and stays raised until ClearCancel,
 * so later waits on it end at once too.
 */
#include "link/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orvo::fdio {

namespace {
// How often a drain looks whether the bytes have left the output queue.
constexpr std::chrono::milliseconds kDrainPoll{2};
}  // namespace

Deadline DeadlineIn(int ms)
{
    if (ms < 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(ms);
}

int MsUntil(Clock::time_point t)
{
    // Rounded up: a wait rounded down ends before its deadline, and a guard time measured by
    // it is short (a modem escape sent 0.9995 s after the last byte is data, not an escape).
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

namespace {
int PollMs(const Deadline& deadline) { return deadline ? MsUntil(*deadline) : -1; }
}  // namespace

// With a negative total the end computed here is just a filler: Next tests totalMs before using
// it.
ReadLimits::ReadLimits(const ReadDeadline& d)
    : m_limits(d), m_totalEnd(Clock::now() + std::chrono::milliseconds(d.totalMs < 0 ? 0 : d.totalMs))
{
}

Deadline ReadLimits::Next() const
{
    Deadline end;
    if (m_limits.totalMs >= 0) end = m_totalEnd;
    // The gap counts only after a first byte. With a total of 500 and an interval of 20, a last
    // byte at 100 ms gives 120, while one at 490 gives 500, the total.
    if (m_limits.intervalMs >= 0 && m_lastByte) {
        const Clock::time_point gap = *m_lastByte + std::chrono::milliseconds(m_limits.intervalMs);
        end = end ? std::min(*end, gap) : gap;
    }
    return end;
}

int OpenCancelEvent() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void RaiseCancel(int event)
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(event, &one, sizeof one);
}

void ClearCancel(int event)
{
    // One read takes the whole counter back to zero, however many raises came before; with none
    // pending it returns at once because the event is non-blocking.
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t ignored = ::read(event, &value, sizeof value);
}

int CloseFd(int& fd)
{
    if (fd < 0) return 0;
    int result = ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    fd = -1;
    return result;
}

Readiness WaitReady(int fd, Want want, int cancelEvent, const Deadline& deadline)
{
    const short events = want == Want::kRead ? POLLIN : POLLOUT;
    Readiness r;
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {cancelEvent, POLLIN, 0}};
        int ready = ::poll(fds, 2, PollMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            r.status = IoStatus::kError;
            r.error = errno;
            return r;
        }
        // Tested first, so a cancel wins even when bytes are ready; they stay unread.
        if (fds[1].revents != 0) {
            r.status = IoStatus::kCancelled;
        } else if (ready == 0) {
            // This also covers a wait that MsUntil cut to INT_MAX.
            if (deadline && Clock::now() < *deadline) continue;  // woke early: not yet the time
            r.status = IoStatus::kTimedOut;
        } else if (fds[0].revents & POLLNVAL) {
            r.status = IoStatus::kCancelled;
        } else {
            r.wanted = (fds[0].revents & events) != 0;
            r.hangup = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
        }
        return r;
    }
}

IoResult ReadOnce(int fd, int cancelEvent, std::uint8_t* buffer, std::size_t n, const Deadline& deadline,
                  const ReadSide& side)
{
    for (;;) {
        const Readiness ready = WaitReady(fd, Want::kRead, cancelEvent, deadline);
        if (ready.status != IoStatus::kOk) return {0, ready.status, ready.error};
        ssize_t got = side.take(fd, buffer, n);
        if (got > 0) return {static_cast<std::size_t>(got), IoStatus::kOk, 0};
        // Under a hang-up poll() returns immediately each time, so waiting again on such a line
        // would spin.
        if (got < 0 && (errno == EAGAIN || errno == EINTR) && !(side.hangupWhenEmpty && ready.hangup)) continue;
        return {0, IoStatus::kHangup, got < 0 ? errno : EIO};
    }
}

IoResult WriteAll(int fd, int cancelEvent, const std::uint8_t* bytes, std::size_t count, const Deadline& deadline,
                  const WriteSide& side)
{
    IoResult r;
    // A put may take only part: of 10 bytes, 4 go, then 6 are offered from offset 4. A count of 0
    // returns kOk without waiting.
    while (r.count < count) {
        const Readiness ready = WaitReady(fd, Want::kWrite, cancelEvent, deadline);
        if (ready.status != IoStatus::kOk) {
            r.status = ready.status;
            r.error = ready.error;
            return r;
        }
        if (side.hangupUnlessWritable && ready.hangup && !ready.wanted) {
            r.status = IoStatus::kHangup;
            r.error = EIO;
            return r;
        }
        ssize_t put = side.put(fd, bytes + r.count, count - r.count);
        if (put > 0) {
            r.count += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        r.error = put < 0 ? errno : EIO;
        r.status = side.failure(r.error);
        return r;
    }
    return r;
}

IoStatus WaitDrained(int fd, unsigned long request, int cancelEvent, const Deadline& deadline)
{
    for (;;) {
        int queued = 0;
        // Looked at before the deadline, so an already empty queue is kOk even when time is up.
        if (::ioctl(fd, request, &queued) != 0 || queued <= 0) return IoStatus::kOk;
        int wait = static_cast<int>(kDrainPoll.count());
        if (deadline) {
            int left = MsUntil(*deadline);
            if (left == 0) return IoStatus::kTimedOut;
            wait = std::min(wait, left);
        }
        pollfd cancel{cancelEvent, POLLIN, 0};
        // Polling the cancel event alone doubles as the sleep between looks; an interrupted poll
        // just leads to the next look.
        if (::poll(&cancel, 1, wait) > 0) return IoStatus::kCancelled;
    }
}

}  // namespace orvo::fdio
