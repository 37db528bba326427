#pragma once
// The AT command chat with a Hayes modem: one command line out, then bytes in until a result
// code completes a line. Every wait has its own deadline and ends early when the port is
// cancelled; nothing spins.

#include "link/hayes_port.h"
#include "link/hayes_result_codes.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

enum class ChatStatus { kCode, kTimeout, kCancelled, kFailed };

struct ChatResult {
    ChatStatus status = ChatStatus::kTimeout;
    const HayesResultCode* code = nullptr;  // set for ChatStatus::kCode

    bool IsOk() const { return status == ChatStatus::kCode && code->state == HayesCallState::kNone; }
};

class HayesChat {
public:
    using Clock = std::chrono::steady_clock;
    // nothing: wait without limit.
    using Deadline = std::optional<Clock::time_point>;

    explicit HayesChat(HayesPort& port) : m_port(port) {}

    static Deadline After(std::chrono::milliseconds wait) { return Clock::now() + wait; }

    // Sends the command line followed by CR.
    ChatStatus Send(std::string_view command, std::chrono::milliseconds writeTimeout);
    // Sends raw bytes (the escape sequence) without CR.
    ChatStatus SendRaw(std::string_view bytes, std::chrono::milliseconds writeTimeout);
    // The next result code, or why none came before the deadline.
    ChatResult WaitForCode(Deadline deadline);
    // Sends a command and waits for its final code within the time-out (RING in between is
    // skipped); IsOk() tells whether it was OK.
    ChatResult Command(std::string_view command, std::chrono::milliseconds timeout);
    // Drops whatever was read but not yet matched.
    void DiscardInput();
    // The last matched line ("CONNECT 9600").
    const std::string& LastLine() const { return m_matcher.LastLine(); }

private:
    HayesPort& m_port;
    HayesResultMatcher m_matcher;
    std::deque<std::uint8_t> m_unread;  // bytes read past the last code
};

// Why a command line cannot go to the modem, or empty when it can: it must start with AT
// and hold printable characters only, so one setting cannot smuggle in a second command.
std::string CheckCommandLine(std::string_view command);

}  // namespace orvo
