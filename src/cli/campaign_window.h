#pragma once
// The options of `campaign new` that say when the prices may reach the consoles and whether
// the consoles' clocks are set: --not-before, --deadline, --set-clock.

#include "campaign/campaign_schedule.h"
#include "options/option_parser.h"

#include <cstdint>
#include <string>

namespace orvo::cli {

const options::OptionTable& ScheduleOptionTable();

// The schedule the options give; false with the reason when a time cannot be read, the
// deadline is not after the start, or it has passed already.
bool ScheduleFromOptions(const options::ParsedArgs& parsed, std::int64_t nowMs,
                         campaign::CampaignSchedule& schedule, std::string& error);

// The lines the preview and the status say of it; empty for none.
std::string ScheduleText(const campaign::CampaignSchedule& schedule);

}  // namespace orvo::cli
