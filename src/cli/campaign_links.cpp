/*
 * Builds the links of a campaign from what the command line or the program settings name. PortLink
 * resolves a port name to a device path and ModemLink takes a modem number or a device path; the
 * two Default functions fetch the setting and go through the same checks. ReadPortList only
 * collects names, which still have to pass through PortLink. Nothing is opened here except the
 * port list file.
 */
#include "cli/campaign_links.h"

#include "cli/modem_options.h"
#include "link/port_map.h"
#include "settings/port_map_store.h"
#include "settings/program_settings.h"
#include "settings/serial_port_discovery.h"
#include "settings/settings_scope.h"

#include <charconv>
#include <fstream>
#include <set>

namespace orvo::cli {

bool PortLink(const std::string& port, campaign::CampaignLink& link, std::string& error)
{
    // Names are resolved through the current map, so one is installed first, but a map already in
    // place is kept.
    if (!CurrentPortMapStore()) InstallPortMap(DiscoverSerialDevices());
    link = {};
    link.name = port;
    link.device = ResolvePortName(port, CurrentPortMapStore().get());
    if (link.device.empty()) {
        error = "the port " + port + " is not bound to a device; give a device path or bind it (orvoconf ports)";
        return false;
    }
    return true;
}

bool ReadPortList(const std::string& file, std::vector<std::string>& ports, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the port list " + file;
        return false;
    }
    // Starting from the ports the caller already has, a port in the list that repeats one of those
    // is refused as well.
    std::set<std::string> seen(ports.begin(), ports.end());
    int number = 0;
    // Only ports added by this file count, so a list of nothing but comments fails even if the
    // caller brought ports along.
    const std::size_t before = ports.size();
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Skipping the carriage return lets files with Windows line ends work. A # starts a
        // comment only as the first character of the text; later in a line it belongs to the name.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        // For "  COM3 " the first character is at 2 and the last at 5, which gives a length of 4.
        const std::string port = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (!seen.insert(port).second) {
            error = file + ":" + std::to_string(number) + ": the port " + port + " is given twice";
            return false;
        }
        ports.push_back(port);
    }
    if (ports.size() == before) {
        error = "the port list " + file + " names no port";
        return false;
    }
    return true;
}

bool ModemLink(const std::string& modem, campaign::CampaignLink& link, std::string& error)
{
    link = {};
    link.modem = true;
    // A device path does without the modem list, so a modem that is not listed can be used.
    if (!modem.empty() && modem[0] == '/') {
        link.name = "modem " + modem;
        link.modemEntry.name = "Modem on " + modem;
        link.modemEntry.device = modem;
        return true;
    }
    std::uint32_t index = 0;
    const auto [end, failure] = std::from_chars(modem.data(), modem.data() + modem.size(), index);
    // The number must take up the whole text: "2x" stops early and is refused, as are "" and "-1".
    if (failure != std::errc() || end != modem.data() + modem.size()) {
        error = "--modem takes a modem number (see orvoconf modems) or a device path, not '" + modem + "'";
        return false;
    }
    ModemList modems;
    if (!LoadCliModemList(modems)) {
        error = "the modem list cannot be read";
        return false;
    }
    if (modems.At(index) == nullptr) {
        error = "there is no modem " + modem + " (orvoconf modems lists them)";
        return false;
    }
    link.name = "modem " + modem;
    // Copied, because modems ends with this function.
    link.modemEntry = *modems.At(index);
    return true;
}

bool DefaultPortLink(campaign::CampaignLink& link, std::string& error)
{
    return PortLink(LoadProgramSettings(*SettingsScope().Open()).serialPort, link, error);
}

bool DefaultModemLink(campaign::CampaignLink& link, std::string& error)
{
    const int index = LoadProgramSettings(*SettingsScope().Open()).modemIndex;
    // Tested here because ModemLink would report "-1" as a wrong --modem value that the user never
    // typed.
    if (index < 0) {
        error = "no modem is chosen in the program settings; give --modem N";
        return false;
    }
    return ModemLink(std::to_string(index), link, error);
}

}  // namespace orvo::cli
