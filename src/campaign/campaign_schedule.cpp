/*
 * Turns written calendar times into milliseconds since 1970-01-01 UTC and formats such values as
 * local time for display. Parsing checks the fixed positions first, then the calendar, and then
 * takes one of two paths. Text without an offset is resolved by the C library in the machine's
 * local zone, while text ending in Z or a numeric offset is computed here arithmetically, so the
 * machine's zone plays no part. Nothing is kept between calls apart from the C library's own time
 * zone state.
 */
#include "campaign/campaign_schedule.h"

#include <cstdio>
#include <ctime>

namespace orvo::campaign {

namespace {

// Takes exactly count digits, with no sign or space allowed. The length check comes first, so a
// caller may ask past the end of the text and simply gets false; value may then hold a partial
// number.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool DaysInMonthHold(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), for UTC without the C library.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day last: 1970-01-01 becomes year 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

std::optional<ScheduleTime> ParseScheduleTime(std::string_view text, std::string& error)
{
    // Set in advance for the plain format failures below. It stays set on success too, so the
    // returned optional tells the outcome, not this text.
    error = "\"" + std::string(text) + "\" is not a time; write YYYY-MM-DD HH:MM[:SS]";
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The size test must stay ahead of the direct indexing of text[4] and later positions.
    if (!Digits(text, 0, 4, year) || text.size() < 16 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || (text[10] != ' ' && text[10] != 'T') ||
        !Digits(text, 11, 2, hour) || text[13] != ':' || !Digits(text, 14, 2, minute)) {
        return std::nullopt;
    }
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!Digits(text, at + 1, 2, second)) return std::nullopt;
        at += 3;
    }
    if (!DaysInMonthHold(year, month, day) || hour > 23 || minute > 59 || second > 59) {
        error = "\"" + std::string(text) + "\" names no moment of the calendar";
        return std::nullopt;
    }
    const std::string_view offset = text.substr(at);
    ScheduleTime time;
    if (offset.empty()) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A negative value makes mktime work out whether summer time applies.
        local.tm_isdst = -1;
        const std::time_t moment = std::mktime(&local);
        // A local time the clocks skip when summer time begins does not come back as written.
        if (moment == static_cast<std::time_t>(-1) || local.tm_hour != hour || local.tm_min != minute) {
            error = "\"" + std::string(text) + "\" does not occur in the local time of this machine";
            return std::nullopt;
        }
        time.ms = static_cast<std::int64_t>(moment) * 1000;
        time.zone = local.tm_zone != nullptr ? local.tm_zone : "local";
        return time;
    }
    if (text[10] != 'T') return std::nullopt;  // an offset goes with the ISO 8601 form
    int offsetMinutes = 0;
    if (offset == "Z") {
        time.zone = "UTC";
    } else {
        const int sign = offset[0] == '+' ? 1 : offset[0] == '-' ? -1 : 0;
        int hours = 0, minutes = 0;
        const bool colon = offset.size() == 6 && offset[3] == ':';
        // Accepts +HH, +HHMM and +HH:MM, or the same with a minus; with hours alone, minutes stays
        // 0.
        if (sign == 0 || !Digits(offset, 1, 2, hours) ||
            !(offset.size() == 3 || (offset.size() == 5 && Digits(offset, 3, 2, minutes)) ||
              (colon && Digits(offset, 4, 2, minutes))) ||
            hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (hours * 60 + minutes);
        char zone[32];
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", sign > 0 ? '+' : '-', hours, minutes);
        time.zone = zone;
    }
    // The offset is subtracted to reach UTC: 1970-01-01T01:30+01:30 gives 5400 - 5400 = 0.
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                                 static_cast<std::int64_t>(offsetMinutes) * 60;
    time.ms = seconds * 1000;
    return time;
}

// Milliseconds are dropped, and a moment localtime_r cannot convert is returned as the bare
// number.
std::string FormatScheduleTime(std::int64_t ms)
{
    const auto when = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return std::to_string(ms);
    char text[64] = "";
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    return text;
}

}  // namespace orvo::campaign
