#pragma once
// What orvoconf campaign takes from the program settings: the price limits per product name
// (group "Price Limits", "NAME=MIN,MAX", either side may be empty; none by default), the
// attempts and the wait between them (group "Campaigns", "Attempts" and "Retry Wait" in
// seconds), and the links a run uses when none are given.

#include "campaign/price_plan.h"
#include "campaign/station_link.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvo::cli {

inline constexpr const char* kPriceLimitsGroup = "Price Limits";
inline constexpr const char* kCampaignsGroup = "Campaigns";

campaign::PriceLimits LoadPriceLimits();
int LoadCampaignAttempts();
std::chrono::milliseconds LoadCampaignRetryWait();

// A serial port link (a COM name of the port map or a device path).
bool PortLink(const std::string& port, campaign::CampaignLink& link, std::string& error);
// The ports listed in file, one a line (COM names, device paths, tcp://, rfc2217://); blank
// lines and lines starting with # are left out. False with the reason when it cannot be read,
// names no port, or names one twice.
bool ReadPortList(const std::string& file, std::vector<std::string>& ports, std::string& error);
// A modem link: its number in the modem list, or a device path.
bool ModemLink(const std::string& modem, campaign::CampaignLink& link, std::string& error);
// The configured serial port and modem of the program settings.
bool DefaultPortLink(campaign::CampaignLink& link, std::string& error);
bool DefaultModemLink(campaign::CampaignLink& link, std::string& error);

}  // namespace orvo::cli
