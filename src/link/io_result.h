#pragma once
// Outcome of one blocking read or write on a device or a pseudo-terminal.

#include <cstddef>

namespace orvo {

enum class IoStatus {
    kOk,         // all bytes moved (a stream read: at least one byte)
    kTimedOut,   // the time-out expired; `count` bytes were moved before it
    kCancelled,  // Cancel() woke the call, or the descriptor is closed
    kHangup,     // the other side went away (EIO, POLLHUP)
    kError,      // any other failure; `error` holds errno
};

struct IoResult {
    std::size_t count = 0;
    IoStatus status = IoStatus::kOk;
    int error = 0;  // errno for kHangup and kError
};

}  // namespace orvo
