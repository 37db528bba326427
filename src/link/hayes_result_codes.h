#pragma once
// The modem's result codes as data, verbal (V1) and numeric (V0), and the matcher that finds
// them in the byte stream. A code counts only as a whole line ("\r\nBUSY\r\n", "7\r"), so a
// number or a name that merely contains "OK" never ends a wait.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// What a result code means for the call in progress.
enum class HayesCallState {
    kNone,       // a command was accepted (OK)
    kOffering,   // a call rings in (RING)
    kConnected,  // the carrier is up (CONNECT)
    kIdle,       // the attempt is over (NO CARRIER, BUSY, NO DIALTONE, NO ANSWER, ERROR, DELAYED, BLACKLISTED)
};

struct HayesResultCode {
    std::string_view text;
    HayesCallState state;
    // Final codes end the command that is waiting; a retryable one (RING) repeats on its own
    // and leaves the wait running unless it is what the wait is for.
    bool final;
    // CONNECT may carry the line rate and protocol ("CONNECT 33600/ARQ").
    bool mayCarryDetail;
    int numeric;  // the V0 form; -1: none
};

inline constexpr std::array<HayesResultCode, 11> kHayesResultCodes = {{
    {"OK", HayesCallState::kNone, true, false, 0},
    {"CONNECT", HayesCallState::kConnected, true, true, 1},
    {"RING", HayesCallState::kOffering, false, false, 2},
    {"NO CARRIER", HayesCallState::kIdle, true, false, 3},
    {"ERROR", HayesCallState::kIdle, true, false, 4},
    {"NO DIALTONE", HayesCallState::kIdle, true, false, 6},
    {"NO DIAL TONE", HayesCallState::kIdle, true, false, -1},
    {"BUSY", HayesCallState::kIdle, true, false, 7},
    {"NO ANSWER", HayesCallState::kIdle, true, false, 8},
    // The network refuses a number dialled too often: the dial is over at once.
    {"DELAYED", HayesCallState::kIdle, true, false, -1},
    {"BLACKLISTED", HayesCallState::kIdle, true, false, -1},
}};

// Numeric codes that report a connection at a rate (5 = CONNECT 1200, 10 = CONNECT 2400, ...).
bool IsNumericConnectRate(int code);

// The code a complete line stands for, or null. Leading and trailing blanks are ignored.
const HayesResultCode* FindHayesResultCode(std::string_view line);

// Fed one byte at a time; keeps the current line in a bounded rolling buffer and reports a
// result code when the line that just ended (by CR or LF) is one. Anything else (echo,
// banners, empty lines) is dropped.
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
