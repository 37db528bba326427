/*
 * Repeats one attempt after another until a log-in succeeds or a stop is requested: create a
 * connection, apply the link settings, open it, log in. A failed attempt is ended before the next
 * begins. On success the loop returns without calling endConnection, so the stored connection
 * stays open for the caller.
 */
#include "link/modem_answer_loop.h"

namespace orvo {

ConnectionError ApplyConsoleLinkSettings(Connection& connection, std::uint32_t timeoutMs)
{
    ConnectionError result = connection.SetParity(0);
    if (result == ConnectionError::kNoError) result = connection.SetByteSize(8);
    if (result == ConnectionError::kNoError) result = connection.SetStopBits(0);
    if (result == ConnectionError::kNoError) result = connection.SetReadIntervalTimeout(0);
    if (result == ConnectionError::kNoError) result = connection.SetReadTotalTimeout(0, timeoutMs);
    if (result == ConnectionError::kNoError) result = connection.SetWriteTotalTimeout(0, timeoutMs);
    return result;
}

bool RunAnswerLoop(const AnswerLoopSteps& steps)
{
    const auto log = [&steps](const std::string& text) {
        if (steps.log) steps.log(text);
    };
    for (;;) {
        log("Preparing to use a TAPI connection...");
        Connection* connection = steps.createConnection ? steps.createConnection() : nullptr;
        // A stop that came first is why nothing was made, not a lack of memory.
        if (connection == nullptr && steps.stopRequested && steps.stopRequested()) {
            log("Auto-answer mode canceled by user.");
            return false;
        }
        if (connection == nullptr) log("Unable to allocate a TAPI connection object. Out of memory!");
        log("Waiting for an incoming call...");
        // The && chain fixes the order: settings go in before Open, and the log-in sees only an
        // open connection. An unset logIn counts as a failed attempt.
        if (connection != nullptr &&
            ApplyConsoleLinkSettings(*connection, steps.linkTimeoutMs) == ConnectionError::kNoError &&
            connection->Open() == ConnectionError::kNoError && steps.logIn && steps.logIn(*connection) == 0) {
            log("Incoming connection established.");
            return true;
        }
        // Ending the connection comes before the stop check, so a cancelled attempt is released as
        // well.
        if (connection != nullptr && steps.endConnection) steps.endConnection();
        if (steps.stopRequested && steps.stopRequested()) {
            log("Auto-answer mode canceled by user.");
            return false;
        }
        if (steps.pause && !steps.pause(steps.retryPause)) {
            log("Auto-answer mode canceled by user.");
            return false;
        }
    }
}

}  // namespace orvo
