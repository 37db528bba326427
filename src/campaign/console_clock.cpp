/*
 * Compares a console's clock with the machine's and sets it. A reading goes through ConsoleMoment,
 * which turns the console's fields into a time_t in the machine's zone, so that ReadClockOffset
 * can subtract the machine's time from it. SetConsoleClock takes that offset first, then writes
 * date and time, and reports both in a ClockSetting. Zone conversions take one shared lock.
 */
#include "campaign/console_clock.h"

#include "model/console_config.h"
#include "protocol/console_commands.h"

#include <mutex>

namespace orvo::campaign {

namespace {
// mktime and localtime_r read the time zone into the C library's shared state; the audit's and
// the runner's workers convert at once, so one at a time.
std::mutex& ZoneMutex()
{
    static std::mutex mutex;
    return mutex;
}
}  // namespace

std::optional<std::time_t> ConsoleMoment(const ConsoleConfig& clock)
{
    int hour = clock.hour;
    // Twelve-hour readings fold 12 to 0 before the afternoon's 12 is added: 12 AM gives 0, 12 PM
    // gives 12, 3 PM gives 15.
    if (clock.twelveHour != 0) hour = clock.hour % 12 + (clock.pm != 0 ? 12 : 0);
    if (clock.month < 1 || clock.month > 12 || clock.day < 1 || clock.day > 31 || clock.year > 99 || hour > 23 ||
        clock.minute > 59 || clock.second > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = 100 + clock.year;  // 0..99 stands for 2000..2099
    local.tm_mon = clock.month - 1;
    local.tm_mday = clock.day;
    local.tm_hour = hour;
    local.tm_min = clock.minute;
    local.tm_sec = clock.second;
    // Lets mktime find out whether summer time holds on that date; a fixed 0 would shift summer
    // readings by the zone's summer time difference.
    local.tm_isdst = -1;
    std::time_t moment = 0;
    {
        std::lock_guard lock(ZoneMutex());
        moment = std::mktime(&local);
    }
    // -1 is mktime's failure value; as a moment it lies in 1969, which no year from 2000 on can
    // give.
    if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
    return moment;
}

std::optional<std::int64_t> ReadClockOffset(Connection& connection, const std::function<std::time_t()>& now)
{
    ConsoleConfig clock;
    ConsoleCommands commands(clock);
    if (!commands.ReadDate(connection).Ok() || !commands.ReadTime(connection).Ok()) return std::nullopt;
    const std::time_t machine = now();
    const auto moment = ConsoleMoment(clock);
    if (!moment) return std::nullopt;
    return static_cast<std::int64_t>(*moment) - static_cast<std::int64_t>(machine);
}

std::string ClockSetting::Text() const
{
    if (!set) return "clock not set: " + problem;
    if (!offsetBefore) return "clock set (it showed no time)";
    if (*offsetBefore == 0) return "clock set (it was right)";
    const std::int64_t off = *offsetBefore < 0 ? -*offsetBefore : *offsetBefore;
    return "clock set (it was " + std::to_string(off) + " s " + (*offsetBefore > 0 ? "ahead" : "behind") + ")";
}

ClockSetting SetConsoleClock(Connection& connection, const std::function<std::time_t()>& now)
{
    ClockSetting setting;
    // A failed reading leaves the offset empty and does not stop the setting.
    setting.offsetBefore = ReadClockOffset(connection, now);
    // Asked again, because the reading above took time on the line and the clock should get the
    // present moment.
    const std::time_t machine = now();
    std::tm local{};
    bool converted = false;
    {
        std::lock_guard lock(ZoneMutex());
        converted = localtime_r(&machine, &local) != nullptr;
    }
    // tm_year counts from 1900, so 100 to 199 are the years 2000 to 2099.
    if (!converted || local.tm_year < 100 || local.tm_year > 199) {
        setting.problem = "the console keeps years 2000 to 2099";
        return setting;
    }
    ConsoleConfig clock;
    clock.SetDate(static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday),
                  static_cast<std::uint16_t>(local.tm_year - 100));
    clock.SetTime(static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                  static_cast<std::uint16_t>(local.tm_sec), 0, 0);
    ConsoleCommands commands(clock);
    const CommandResult date = commands.WriteDate(connection);
    // After a failed date the time is not sent; the date's result stands in for it.
    const CommandResult time = date.Ok() ? commands.WriteTime(connection) : date;
    if (!date.Ok() || !time.Ok()) {
        setting.problem = (date.End() == CommandEnd::kErrorReply || time.End() == CommandEnd::kErrorReply)
                              ? "the console refused it"
                              : "no answer from the console";
        return setting;
    }
    setting.set = true;
    return setting;
}

}  // namespace orvo::campaign
