/*
 * Turns the three schedule options of a new campaign into a CampaignSchedule and words that
 * schedule for people. The option table lets the command parse them; ScheduleFromOptions then
 * reads the parsed values and checks the times against each other and against the caller's clock,
 * and ScheduleText gives the result back as lines. A time of 0 stands for one not given, so each
 * check and each line tests for it first.
 */
#include "cli/campaign_window.h"

namespace orvo::cli {

using namespace orvo::campaign;

const options::OptionTable& ScheduleOptionTable()
{
    static const options::OptionTable table = {
        {"--not-before", "TIME",
         "send nothing before this time: \"YYYY-MM-DD HH:MM[:SS]\" in local time,\n"
         "or ISO 8601 with T and an offset (2027-01-05T05:00:00+01:00)"},
        {"--deadline", "TIME",
         "send nothing after this time; stations not done by then end\n\"missed the deadline\""},
        {"--set-clock", "", "each station's session also sets the console's date and time to\nthis machine's"},
    };
    return table;
}

bool ScheduleFromOptions(const options::ParsedArgs& parsed, std::int64_t nowMs, CampaignSchedule& schedule,
                         std::string& error)
{
    schedule = {};
    std::string zone;
    for (const char* name : {"--not-before", "--deadline"}) {
        const auto text = parsed.Value(name);
        if (!text) continue;
        const auto time = ParseScheduleTime(*text, error);
        if (!time) {
            error = std::string(name) + ": " + error;
            return false;
        }
        (std::string(name) == "--deadline" ? schedule.deadlineMs : schedule.notBeforeMs) = time->ms;
        // --not-before is read first, so its zone is kept when both times carry one; the
        // deadline's zone counts only when the first gave none.
        if (zone.empty()) zone = time->zone;
    }
    schedule.zone = zone;
    schedule.setClock = parsed.Has("--set-clock");
    // A deadline equal to nowMs counts as passed.
    if (schedule.deadlineMs != 0 && schedule.deadlineMs <= nowMs) {
        error = "the deadline " + FormatScheduleTime(schedule.deadlineMs) + " has passed";
        return false;
    }
    // Equal times are refused as well, since nothing could be sent between them.
    if (schedule.deadlineMs != 0 && schedule.notBeforeMs != 0 && schedule.deadlineMs <= schedule.notBeforeMs) {
        error = "the deadline is not after the --not-before time";
        return false;
    }
    return true;
}

std::string ScheduleText(const CampaignSchedule& schedule)
{
    std::string text;
    if (schedule.notBeforeMs != 0) text += "Not before " + FormatScheduleTime(schedule.notBeforeMs) + "\n";
    if (schedule.deadlineMs != 0) text += "Deadline " + FormatScheduleTime(schedule.deadlineMs) + "\n";
    if (schedule.setClock) text += "The consoles' clocks are set to this machine's.\n";
    return text;
}

}  // namespace orvo::cli
