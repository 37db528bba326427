#pragma once
// The auto-answer loop of the workers: make an answer-mode modem connection, wait for a call,
// answer it and log in; a call that fails is hung up and the next one awaited, until a call
// logs in or the user stops the loop. Knows nothing of the console protocol: the log-in and
// the ending of a connection are handed in.

#include "link/connection.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvo {

struct AnswerLoopSteps {
    // Makes the connection in answer mode and stores it where a cancel can reach it (the
    // caller's lock around it); returns it, or nullptr when it could not be made.
    std::function<Connection*()> createConnection;
    // 0 when the console on the open connection has been identified.
    std::function<int(Connection&)> logIn;
    // Takes the stored connection away, ends the exchange and releases it.
    std::function<void()> endConnection;
    // Set by the user's cancel.
    std::function<bool()> stopRequested;
    // Waits up to the time; false when the stop came first. Unset: no pause.
    std::function<bool(std::chrono::milliseconds)> pause;
    // One line per step for the operation log.
    std::function<void(const std::string&)> log;
    // Between attempts that fail (a modem that cannot be opened fails at once): no spinning.
    std::chrono::milliseconds retryPause{1000};
    // The read and write time-outs of the console link.
    std::uint32_t linkTimeoutMs = 5000;
};

// Applies the console link settings every connection gets before Open (the rate is left to the
// caller: a modem keeps its own). kNoError, or the first refusing setting's code.
ConnectionError ApplyConsoleLinkSettings(Connection& connection, std::uint32_t timeoutMs = 5000);

// Runs until a call has logged in (true) or the stop was requested (false).
bool RunAnswerLoop(const AnswerLoopSteps& steps);

}  // namespace orvo
