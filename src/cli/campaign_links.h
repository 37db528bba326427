#pragma once
// The links orvoconf campaign and audit work on: serial ports, port lists and modems, and the
// program settings' port and modem when none are given.

#include "campaign/station_link.h"

#include <string>
#include <vector>

namespace orvo::cli {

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
