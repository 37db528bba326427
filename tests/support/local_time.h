#pragma once
// A moment given as the local clock shows it, for the cases that stamp, name or format by the
// local time: the month counts from 1, and the zone decides whether summer time applies.

#include <ctime>

namespace orvo::test {

inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace orvo::test
