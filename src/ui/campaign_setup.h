#pragma once
// What a price change run from the desktop takes from the program settings: the campaign
// settings (price limits, attempts, the wait between them) as orvoconf takes them, and its
// links: the serial port of the program settings for direct stations, the chosen modem for
// modem stations.

#include "campaign/campaign_runner.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"

#include <string>
#include <vector>

namespace orvo::ui {

struct CampaignSetup {
    campaign::PriceLimits limits;
    std::vector<campaign::CampaignLink> links;
    campaign::RunnerOptions options;
    std::string problems;  // links that could not be set up, for the user
};

CampaignSetup LoadCampaignSetup(const ProgramSettings& settings, const SettingsScope& scope);

}  // namespace orvo::ui
