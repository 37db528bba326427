/*
 * Talks to a modem through m_port: sends command lines and picks result codes out of the bytes
 * that come back. WaitForCode feeds received bytes to m_matcher one at a time and stops at the
 * first code, leaving the rest in m_unread for the next wait. Command joins the two, sending a
 * line and then waiting until a final code or a failure.
 */
#include "link/hayes_chat.h"

#include <algorithm>
#include <array>

namespace orvo {

namespace {
constexpr std::size_t kReadChunk = 64;

ChatStatus FromPort(PortStatus status)
{
    switch (status) {
    case PortStatus::kOk: return ChatStatus::kCode;
    case PortStatus::kTimeout: return ChatStatus::kTimeout;
    case PortStatus::kCancelled: return ChatStatus::kCancelled;
    case PortStatus::kFailed: break;
    }
    return ChatStatus::kFailed;
}

int RemainingMs(const HayesChat::Deadline& deadline)
{
    if (!deadline) return HayesPort::kNoLimit;
    // Rounded up so that 0.3 ms left becomes 1: a result of 0 then means the deadline has passed,
    // which WaitForCode relies on to stop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - HayesChat::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}
}  // namespace

ChatStatus HayesChat::SendRaw(std::string_view bytes, std::chrono::milliseconds writeTimeout)
{
    const PortStatus status = m_port.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                           static_cast<int>(writeTimeout.count()));
    // For a send, kCode means only that the bytes were written; no code has been read yet.
    return status == PortStatus::kOk ? ChatStatus::kCode : FromPort(status);
}

ChatStatus HayesChat::Send(std::string_view command, std::chrono::milliseconds writeTimeout)
{
    std::string line(command);
    line.push_back('\r');
    return SendRaw(line, writeTimeout);
}

ChatResult HayesChat::WaitForCode(Deadline deadline)
{
    for (;;) {
        // Bytes already received are used up before the clock is looked at, so a code among them
        // is returned even after the deadline.
        while (!m_unread.empty()) {
            const std::uint8_t byte = m_unread.front();
            m_unread.pop_front();
            if (const HayesResultCode* code = m_matcher.Feed(byte)) return {ChatStatus::kCode, code};
        }
        const int timeoutMs = RemainingMs(deadline);
        if (timeoutMs == 0) return {ChatStatus::kTimeout, nullptr};
        std::array<std::uint8_t, kReadChunk> buffer{};
        std::size_t received = 0;
        const PortStatus status = m_port.ReadSome(buffer.data(), buffer.size(), received, timeoutMs);
        m_unread.insert(m_unread.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received));
        if (status != PortStatus::kOk && m_unread.empty()) return {FromPort(status), nullptr};
        if (status == PortStatus::kCancelled || status == PortStatus::kFailed) {
            // What did arrive may still hold a code; the next wait reports the failure.
            continue;
        }
    }
}

ChatResult HayesChat::Command(std::string_view command, std::chrono::milliseconds timeout)
{
    // Taken before sending, so the time spent writing comes off the wait for the answer.
    const Deadline deadline = After(timeout);
    const ChatStatus sent = Send(command, timeout);
    if (sent != ChatStatus::kCode) return {sent, nullptr};
    for (;;) {
        const ChatResult result = WaitForCode(deadline);
        // Codes not marked final are passed over without extending the deadline.
        if (result.status != ChatStatus::kCode || result.code->final) return result;
    }
}

void HayesChat::DiscardInput()
{
    m_unread.clear();
    // A half-matched code must go along with the bytes, or later input could complete it. Bytes
    // the port has not yet handed over are untouched.
    m_matcher.Reset();
}

std::string CheckCommandLine(std::string_view command)
{
    if (command.size() < 2 || (command[0] != 'A' && command[0] != 'a') ||
        (command[1] != 'T' && command[1] != 't')) {
        return "A modem command must begin with AT: \"" + std::string(command) + "\"";
    }
    // Control characters are refused because Send ends the line with a carriage return itself; one
    // inside the command would end it early.
    const bool printable = std::all_of(command.begin(), command.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
    if (!printable) return "A modem command may hold printable characters only.";
    return {};
}

}  // namespace orvo
