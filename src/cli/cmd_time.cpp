/*
 * Supplies the time-of-day half of a clock command: the kTime table carries the texts, the
 * ConsoleCommands read and write methods and two conversion functions, and ClockCommand is
 * constructed with it. SetTime turns text or the current time into ConsoleConfig fields, and
 * ShownTime turns those fields back into 24-hour text.
 */
#include "cli/clock_command.h"
#include "cli/command.h"
#include "model/console_config.h"
#include "protocol/console_commands.h"

#include <charconv>
#include <cstdio>

namespace orvo::cli {
namespace {

// Checks the form only. "25:00" passes here and is left to the range check in
// ConsoleConfig::SetTime, while "9:05" fails on its length.
bool ParseTime(const std::string& text, int& hour, int& minute)
{
    if (text.size() != 5 || text[2] != ':') return false;
    const auto number = [&text](std::size_t at, int& out) {
        const char* begin = text.data() + at;
        const auto [end, ec] = std::from_chars(begin, begin + 2, out);
        // Both characters must be used up, so "1x:30" is refused instead of being read as hour 1.
        return ec == std::errc() && end == begin + 2;
    };
    return number(0, hour) && number(3, minute);
}

// The hour on the 24-hour clock: a 12-hour reading has 12 AM as midnight.
int Hour24(const ConsoleConfig& c)
{
    if (c.twelveHour == 0) return c.hour;
    // The remainder maps 12 to 0 before the afternoon offset: 12 AM gives 0, 12 PM gives 12 and 3
    // PM gives 15.
    const int hour = c.hour % 12;
    return c.pm != 0 ? hour + 12 : hour;
}

// Returns an empty string on success, otherwise the problem to show. A null text keeps the hour
// and minute of `now`.
std::string SetTime(const std::string* text, const std::tm& now, ConsoleConfig& config)
{
    int hour = now.tm_hour;
    int minute = now.tm_min;
    if (text != nullptr && !ParseTime(*text, hour, minute)) return "the time is written HH:MM";
    switch (config.SetTime(static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute), 0, 0, 0)) {
    case 0: return {};
    case 1: return "the hour is 00 to 23";
    default: return "the minute is 00 to 59";
    }
}

std::string ShownTime(const ConsoleConfig& config)
{
    char text[16];
    // The remainders limit each number to two digits, so an odd reading from the console cannot
    // outgrow the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", Hour24(config) % 100, config.minute % 100,
                  config.second % 100);
    return text;
}

// Defined above the registrar because statics of one file are initialised in order, and
// TimeCommand takes this table when it is constructed.
const ClockVerb kTime = {
    .noun = "time",
    .format = "HH:MM",
    .read = &ConsoleCommands::ReadTime,
    .write = &ConsoleCommands::WriteTime,
    .readFailed = "Error! Unable to retrieve the time from the Orvo.",
    .writeFailed = "Error! Unable to update the time.",
    .updated = "The time has been updated.",
    .set = SetTime,
    .shown = ShownTime,
};

class TimeCommand : public ClockCommand {
public:
    TimeCommand() : ClockCommand(kTime) {}
    std::string Summary() const override { return "read or set the console's time"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf time get|set [HH:MM] [--port NAME] [--trace FILE]\n"
               "get prints the console's time as HH:MM:SS on the 24-hour clock; set gives it a\n"
               "time on the 24-hour clock (now when none is given).\n\n" +
               ConsoleOptionsUsage();
    }
};

ORVO_REGISTER_COMMAND(TimeCommand);

}  // namespace
}  // namespace orvo::cli
