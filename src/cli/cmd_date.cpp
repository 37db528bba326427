/*
 * Reads and sets the console's date by filling in a ClockVerb, the table of texts and functions
 * that ClockCommand works from. SetDate turns a written date, or today's, into the console's
 * configuration and returns a text when it refuses; ShownDate turns the configuration back into
 * YYYY-MM-DD. The console keeps the year as two digits, so both convert to and from the years 2000
 * to 2099.
 */
#include "cli/clock_command.h"
#include "cli/command.h"
#include "model/console_config.h"
#include "protocol/console_commands.h"

#include <charconv>
#include <cstdio>

namespace orvo::cli {
namespace {

// Needs a month from 1 to 12, as it indexes the table with month - 1. 2000 is a leap year because
// 400 divides it, 2100 is not.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD" into numbers; false when it is not of that shape.
bool ParseDate(const std::string& text, int& year, int& month, int& day)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto number = [&text](std::size_t at, std::size_t n, int& out) {
        const char* begin = text.data() + at;
        const auto [end, ec] = std::from_chars(begin, begin + n, out);
        return ec == std::errc() && end == begin + n;
    };
    return number(0, 4, year) && number(5, 2, month) && number(8, 2, day);
}

// Starts from the local date, which ParseDate overwrites when a text is given.
std::string SetDate(const std::string* text, const std::tm& now, ConsoleConfig& config)
{
    int year = now.tm_year + 1900;
    int month = now.tm_mon + 1;
    int day = now.tm_mday;
    if (text != nullptr && !ParseDate(*text, year, month, day)) return "the date is written YYYY-MM-DD";
    // 2009 becomes 9. A year outside the range becomes 100, which no two-digit year can be, so
    // that SetDate refuses it instead of storing a wrong century.
    const auto yy = static_cast<std::uint16_t>(year >= 2000 && year <= 2099 ? year - 2000 : 100);
    switch (config.SetDate(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day), yy)) {
    case 0: break;
    case 1: return "the month is 01 to 12";
    case 2: return "the day is 01 to 31";
    default: return "the console keeps years 2000 to 2099";
    }
    // Nothing goes to the console for a day its month does not have (2009-02-31); the local
    // calendar never shows one.
    if (text != nullptr && day > DaysInMonth(year, month)) return "there is no " + *text;
    // By now config already holds the date, even when the month's length refused it; the returned
    // text is what tells the caller to stop.
    return {};
}

std::string ShownDate(const ConsoleConfig& config)
{
    char text[16];
    // The remainders keep each part to two digits, so the ten characters fit the buffer: year 9,
    // month 2, day 3 gives 2009-02-03.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2000 + config.year % 100, config.month % 100,
                  config.day % 100);
    return text;
}

// ClockCommand keeps a reference to this table, so it must live as long as the command. The names
// follow the order of the fields in ClockVerb, as the language demands.
const ClockVerb kDate = {
    .noun = "date",
    .format = "YYYY-MM-DD",
    .read = &ConsoleCommands::ReadDate,
    .write = &ConsoleCommands::WriteDate,
    .readFailed = "Error! Unable to retrieve the date from the Orvo.",
    .writeFailed = "Error! Unable to modify the date.",
    .updated = "The date has been updated.",
    .set = SetDate,
    .shown = ShownDate,
};

class DateCommand : public ClockCommand {
public:
    DateCommand() : ClockCommand(kDate) {}
    std::string Summary() const override { return "read or set the console's date"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf date get|set [YYYY-MM-DD] [--port NAME] [--trace FILE]\n"
               "get prints the console's date as YYYY-MM-DD; set gives it a date of the years\n"
               "2000 to 2099 (today's when none is given).\n\n" +
               ConsoleOptionsUsage();
    }
};

ORVO_REGISTER_COMMAND(DateCommand);

}  // namespace
}  // namespace orvo::cli
