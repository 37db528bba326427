#pragma once
// When a price change may reach the consoles, and whether it sets their clocks. A campaign may
// have a time before which nothing is sent (not before) and one after which nothing is sent
// (the deadline): a price that arrives late is worse than one that does not arrive. Times are
// kept as UTC milliseconds with the name of the zone they were given in; the campaign file holds
// them, so every run and every machine of the journal keeps to the same window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::campaign {

struct CampaignSchedule {
    std::int64_t notBeforeMs = 0;  // 0: no such time
    std::int64_t deadlineMs = 0;
    std::string zone;       // the zone the times were given in: "CET", "UTC", "+02:00"
    bool setClock = false;  // each station's session also sets the console's date and time
    bool operator==(const CampaignSchedule&) const = default;
    bool Waits(std::int64_t nowMs) const { return notBeforeMs != 0 && nowMs < notBeforeMs; }
    bool Missed(std::int64_t nowMs) const { return deadlineMs != 0 && nowMs >= deadlineMs; }
};

inline constexpr const char* kMissedDeadline = "missed the deadline";

struct ScheduleTime {
    std::int64_t ms = 0;  // UTC
    std::string zone;
};

// "YYYY-MM-DD HH:MM[:SS]" in the machine's local time, or ISO 8601 "YYYY-MM-DDTHH:MM[:SS]"
// with "Z" or an offset (+HH:MM, +HHMM, +HH). Nothing, with the reason, for anything else
// or a date that does not exist.
std::optional<ScheduleTime> ParseScheduleTime(std::string_view text, std::string& error);

// "2027-01-05 05:00:00 CET": the moment in the machine's local time and its zone.
std::string FormatScheduleTime(std::int64_t ms);

}  // namespace orvo::campaign
