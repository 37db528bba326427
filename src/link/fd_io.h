#pragma once
// The waits every descriptor-backed line shares (the termios port, the network port, the
// pseudo-terminal's master side): poll() on the descriptor and on a cancel eventfd, against a
// deadline that a signal does not stretch. What an outcome means on a line (a failed write, a
// hang-up while nothing is there to read) stays with that line's device and is handed in.

#include "link/io_result.h"
#include "link/serial_device.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <sys/types.h>

namespace orvo::fdio {

using Clock = std::chrono::steady_clock;
// When a wait must end; nothing: no limit.
using Deadline = std::optional<Clock::time_point>;

// ms from now; ms < 0: no limit.
Deadline DeadlineIn(int ms);
// Milliseconds left until t for poll(), rounded up so that a wait never ends before t: 0 once
// passed, at most INT_MAX.
int MsUntil(Clock::time_point t);

// A read's two limits as its bytes come in: the total from the start, and the gap after the
// last byte once one has come.
class ReadLimits {
public:
    explicit ReadLimits(const ReadDeadline& d);
    void ByteArrived() { m_lastByte = Clock::now(); }
    // The earlier of the limits that apply now.
    Deadline Next() const;

private:
    ReadDeadline m_limits;
    Clock::time_point m_totalEnd;
    std::optional<Clock::time_point> m_lastByte;
};

// The cancel event: an eventfd that wakes every wait on it until it is cleared.
int OpenCancelEvent();  // -1 with errno when none can be had
void RaiseCancel(int event);
void ClearCancel(int event);

// Closes fd (when open) and forgets it: 0 or errno. An interrupted close has closed it anyway.
int CloseFd(int& fd);

enum class Want { kRead, kWrite };

struct Readiness {
    // kOk: fd is ready; kCancelled: the cancel event was raised or fd was closed under the
    // wait; kTimedOut; kError with errno.
    IoStatus status = IoStatus::kOk;
    bool wanted = false;  // the event asked for is there
    bool hangup = false;  // POLLHUP or POLLERR
    int error = 0;
};

// Waits until fd is ready for the wanted side, the cancel event is raised or the deadline
// passes.
Readiness WaitReady(int fd, Want want, int cancelEvent, const Deadline& deadline);

struct ReadSide {
    ssize_t (*take)(int fd, std::uint8_t* buffer, std::size_t n);
    // A read that would block while the line reports a hang-up is that hang-up (a tty whose
    // carrier went); otherwise it simply waits again.
    bool hangupWhenEmpty = false;
};

// Waits until fd is readable, then reads once: kOk with 1..n bytes, kHangup at end of file
// or on a failed read (with its errno, EIO for end of file), or why the wait ended.
IoResult ReadOnce(int fd, int cancelEvent, std::uint8_t* buffer, std::size_t n, const Deadline& deadline,
                  const ReadSide& side);

struct WriteSide {
    ssize_t (*put)(int fd, const std::uint8_t* bytes, std::size_t n);
    // What a failed put means on this line, from its errno (EIO when it moved nothing).
    IoStatus (*failure)(int error);
    // POLLHUP or POLLERR without room to write is a hang-up before any put is tried.
    bool hangupUnlessWritable = false;
};

// Puts all count bytes as fd takes them; count says how many went before a failure.
IoResult WriteAll(int fd, int cancelEvent, const std::uint8_t* bytes, std::size_t count, const Deadline& deadline,
                  const WriteSide& side);

// Waits until ioctl(fd, request) counts no byte still queued for output, or cannot tell (kOk);
// kTimedOut past the deadline, kCancelled when the cancel event is raised.
IoStatus WaitDrained(int fd, unsigned long request, int cancelEvent, const Deadline& deadline);

}  // namespace orvo::fdio
