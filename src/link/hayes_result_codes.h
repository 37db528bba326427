#pragma once
// The modem's verbose result codes as data, and the matcher that finds them in the byte stream.
// A code counts only as a whole line ("\r\nBUSY\r\n"), so a number or a name that merely
// contains "OK" never ends a wait.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// What a result code means for the call in progress.
enum class HayesCallState {
    None,       // a command was accepted (OK)
    Offering,   // a call rings in (RING)
    Connected,  // the carrier is up (CONNECT)
    Idle,       // the attempt is over (NO CARRIER, BUSY, NO DIALTONE, NO ANSWER, ERROR)
};

struct HayesResultCode {
    std::string_view text;
    HayesCallState state;
    // Final codes end the command that is waiting; a retryable one (RING) repeats on its own
    // and leaves the wait running unless it is what the wait is for.
    bool final;
    // CONNECT may carry the line rate and protocol ("CONNECT 33600/ARQ").
    bool mayCarryDetail;
};

inline constexpr std::array<HayesResultCode, 9> kHayesResultCodes = {{
    {"OK", HayesCallState::None, true, false},
    {"CONNECT", HayesCallState::Connected, true, true},
    {"RING", HayesCallState::Offering, false, false},
    {"NO CARRIER", HayesCallState::Idle, true, false},
    {"ERROR", HayesCallState::Idle, true, false},
    {"NO DIALTONE", HayesCallState::Idle, true, false},
    {"NO DIAL TONE", HayesCallState::Idle, true, false},
    {"BUSY", HayesCallState::Idle, true, false},
    {"NO ANSWER", HayesCallState::Idle, true, false},
}};

// The code a complete line stands for, or null. Leading and trailing blanks are ignored.
const HayesResultCode* FindHayesResultCode(std::string_view line);

// Fed one byte at a time; keeps the current line in a bounded rolling buffer and reports a
// result code when the line that just ended is one. Anything else (echo, banners) is dropped.
class HayesResultMatcher {
public:
    static constexpr std::size_t kMaxLine = 96;

    const HayesResultCode* Feed(std::uint8_t byte);
    // The last line that matched, detail included ("CONNECT 9600").
    const std::string& LastLine() const { return m_lastLine; }
    void Reset();

private:
    std::string m_line;
    std::string m_lastLine;
    bool m_overlong = false;
};

}  // namespace orvo
