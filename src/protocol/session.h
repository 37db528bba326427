#pragma once
// Opening and closing the exchange with the console on an open connection, shared by the
// desktop program's workers and the command-line tool.

#include "protocol/message_transfer.h"
#include "protocol/timings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvo {

class COrvoConfigureDoc;
class ConsoleConfig;
class Connection;

inline constexpr int kLogInAttempts = 3;
inline constexpr int kLogInWakeUpFailed = 1;  // also: cancelled during a modem wait
inline constexpr int kLogInFailed = 2;

struct SessionOptions {
    Timings timings;
    // Cancelling ends the modem waits at once; LogIn then fails.
    CancelToken* cancel = nullptr;
    WaitFunction wait;
    // Unset: a modem link when the connection's kind says so.
    std::optional<bool> modemLink;
    // One line per step for the operation log.
    std::function<void(const std::string&)> log;
    // Installed on every command engine used (status texts, frame trace).
    MessageTransfer::Hooks hooks;
    // Told as each log-in attempt starts (1-based), so a silent line shows it is still tried.
    std::function<void(int attempt, int attempts)> attempt;
};

// Identifies the console: firmware version and serial number into the document's record and
// the console's pump maker, learned through a scratch record, copied into it. Nothing else
// of the record changes. 0 on success, 1 when the wake-up cannot be sent or the wait was
// cancelled, 2 after three failed attempts.
int LogIn(COrvoConfigureDoc& doc, Connection& connection, const SessionOptions& options = {});

// Sends the sign-off frame (its result ignored), closes and releases the connection.
// Returns the result of Close; kNoError when there was no connection.
ConnectionError EndConnection(ConsoleConfig& config, std::unique_ptr<Connection> connection,
                              const SessionOptions& options = {});

}  // namespace orvo
