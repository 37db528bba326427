#pragma once
// The console's clock against the machine's: read it (how far off it is) and set it to the
// machine's local date and time, with the existing date and time commands, on a connection
// whose session is open.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace orvo {
class Connection;
class ConsoleConfig;
}  // namespace orvo

namespace orvo::campaign {

// The console's date and time as a moment of the machine's local time; nothing for a reading
// that is no date and time (a console whose clock was never set may report zeros).
std::optional<std::time_t> ConsoleMoment(const ConsoleConfig& clock);

// Reads the console's date and time; its offset from now in seconds (console minus machine).
// Nothing when the console did not answer or reports no moment.
std::optional<std::int64_t> ReadClockOffset(Connection& connection, const std::function<std::time_t()>& now);

struct ClockSetting {
    bool set = false;
    std::optional<std::int64_t> offsetBefore;  // how far off the console was
    std::string problem;                       // why it was not set
    // "clock set (it was 75 s ahead)", "clock set (it was right)", "clock not set: ..."
    std::string Text() const;
};

// Reads the console's clock, then writes the machine's local date and time to it.
ClockSetting SetConsoleClock(Connection& connection, const std::function<std::time_t()>& now);

}  // namespace orvo::campaign
