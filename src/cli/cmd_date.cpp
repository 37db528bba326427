#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <ostream>

namespace orvo::cli {
namespace {

// "YYYY-MM-DD" into numbers; false when it is not of that shape.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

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

class DateCommand : public Command {
public:
    std::string Name() const override { return "date"; }
    std::string Summary() const override { return "read or set the console's date"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf date get|set [YYYY-MM-DD] [--port NAME] [--trace FILE]\n"
               "get prints the console's date as YYYY-MM-DD; set gives it a date of the years\n"
               "2000 to 2099 (today's when none is given).\n\n" +
               ConsoleOptionsUsage();
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ConsoleSessionOptions options;
        ParsedArgs parsed;
        if (int usage = ParseConsoleArgs(io, Name(), arguments, options, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        const bool get = !args.empty() && args[0] == "get";
        const bool set = !args.empty() && args[0] == "set";
        if ((!get && !set) || (get && args.size() != 1) || args.size() > 2) {
            return UsageError(io, Name(), "give get, or set with a date YYYY-MM-DD");
        }

        COrvoConfigureDoc doc;
        ConsoleConfig& config = doc.m_config;
        if (set) {
            int year = 0, month = 0, day = 0;
            if (args.size() == 2) {
                if (!ParseDate(args[1], year, month, day)) {
                    return UsageError(io, Name(), "the date is written YYYY-MM-DD");
                }
            } else {
                // Today on the local calendar, as the console's clock shows local time.
                const std::time_t now = std::time(nullptr);
                std::tm local{};
                if (localtime_r(&now, &local) == nullptr) {
                    return UsageError(io, Name(), "the local date is not known; give YYYY-MM-DD");
                }
                year = local.tm_year + 1900;
                month = local.tm_mon + 1;
                day = local.tm_mday;
            }
            const auto yy = static_cast<std::uint16_t>(year >= 2000 && year <= 2099 ? year - 2000 : 100);
            switch (config.SetDate(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day), yy)) {
            case 0: break;
            case 1: return UsageError(io, Name(), "the month is 01 to 12");
            case 2: return UsageError(io, Name(), "the day is 01 to 31");
            default: return UsageError(io, Name(), "the console keeps years 2000 to 2099");
            }
            // Nothing goes to the console for a day its month does not have (2009-02-31).
            if (day > DaysInMonth(year, month)) {
                return UsageError(io, Name(), "there is no " + args[1]);
            }
        }
        ConsoleSession session(io, options);
        if (int failed = session.Connect(doc); failed != 0) return failed;
        ConsoleCommands commands(config);
        commands.hooks() = session.Hooks();
        const int result = get ? commands.ReadDate(*session.connection())
                               : commands.WriteDate(*session.connection());
        session.End();
        if (result != 0) {
            io.err << (get ? "Error! Unable to retrieve the date from the Orvo."
                           : "Error! Unable to modify the date.")
                   << '\n';
            return kExitFailure;
        }
        if (get) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2000 + config.year % 100, config.month % 100,
                          config.day % 100);
            io.out << text << '\n';
        } else {
            Notices(io) << "The date has been updated.\n";
        }
        return kExitOk;
    }
};

ORVO_REGISTER_COMMAND(DateCommand);

}  // namespace
}  // namespace orvo::cli
