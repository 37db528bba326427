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

bool ParseTime(const std::string& text, int& hour, int& minute)
{
    if (text.size() != 5 || text[2] != ':') return false;
    const auto number = [&text](std::size_t at, int& out) {
        const char* begin = text.data() + at;
        const auto [end, ec] = std::from_chars(begin, begin + 2, out);
        return ec == std::errc() && end == begin + 2;
    };
    return number(0, hour) && number(3, minute);
}

// The hour on the 24-hour clock: a 12-hour reading has 12 AM as midnight.
int Hour24(const ConsoleConfig& c)
{
    if (c.twelveHour == 0) return c.hour;
    const int hour = c.hour % 12;
    return c.pm != 0 ? hour + 12 : hour;
}

class TimeCommand : public Command {
public:
    std::string Name() const override { return "time"; }
    std::string Summary() const override { return "read or set the console's time"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf time get|set [HH:MM] [--port NAME] [--trace FILE]\n"
               "get prints the console's time as HH:MM:SS on the 24-hour clock; set gives it a\n"
               "time on the 24-hour clock (now when none is given).\n\n" +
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
            return UsageError(io, Name(), "give get, or set with a time HH:MM");
        }

        COrvoConfigureDoc doc;
        ConsoleConfig& config = doc.m_config;
        if (set) {
            int hour = 0, minute = 0;
            if (args.size() == 2) {
                if (!ParseTime(args[1], hour, minute)) {
                    return UsageError(io, Name(), "the time is written HH:MM");
                }
            } else {
                const std::time_t now = std::time(nullptr);
                std::tm local{};
                if (localtime_r(&now, &local) == nullptr) {
                    return UsageError(io, Name(), "the local time is not known; give HH:MM");
                }
                hour = local.tm_hour;
                minute = local.tm_min;
            }
            switch (
                config.SetTime(static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute), 0, 0, 0)) {
            case 0: break;
            case 1: return UsageError(io, Name(), "the hour is 00 to 23");
            default: return UsageError(io, Name(), "the minute is 00 to 59");
            }
        }

        ConsoleSession session(io, options);
        if (int failed = session.Connect(doc); failed != 0) return failed;
        ConsoleCommands commands(config);
        commands.hooks() = session.Hooks();
        const int result = get ? commands.ReadTime(*session.connection())
                               : commands.WriteTime(*session.connection());
        session.End();
        if (result != 0) {
            io.err << (get ? "Error! Unable to retrieve the time from the Orvo."
                           : "Error! Unable to update the time.")
                   << '\n';
            return kExitFailure;
        }
        if (get) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", Hour24(config) % 100, config.minute % 100,
                          config.second % 100);
            io.out << text << '\n';
        } else {
            Notices(io) << "The time has been updated.\n";
        }
        return kExitOk;
    }
};

ORVO_REGISTER_COMMAND(TimeCommand);

}  // namespace
}  // namespace orvo::cli
