/*
 * Builds the list of usable modems and checks single entries. LoadModemList reads the store and
 * lets Build choose between the user's entries and the port map; FillModemList runs the same load
 * and keeps just the names, so its positions match the list's indexes. CheckModemEntry splits the
 * init string as SplitInitString does and passes each command to the AT chat's own check.
 */
#include "link/modem_list.h"

#include "link/hayes_chat.h"

#include <array>

namespace orvo {

namespace {
std::string TrimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Rates a modem port is commonly set to; the device layer refuses the rest anyway.
constexpr std::array<int, 11> kModemRates = {1200,  2400,   4800,   9600,   19200, 38400,
                                             57600, 115200, 230400, 460800, 921600};
}  // namespace

std::vector<std::string> SplitInitString(const std::string& initString)
{
    std::vector<std::string> commands;
    std::size_t start = 0;
    // The last part has no bar after it, so it is handled before the loop ends: "ATZ| |ATE0" gives
    // ATZ, a blank part that is skipped, and then ATE0.
    for (;;) {
        const std::size_t bar = initString.find('|', start);
        std::string part = TrimBlanks(
            initString.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!part.empty()) commands.push_back(std::move(part));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return commands;
}

std::string CheckModemEntry(const ModemEntry& entry)
{
    const std::string label = entry.name.empty() ? std::string("The modem") : "Modem \"" + entry.name + "\"";
    if (entry.device.empty()) return label + " has no device.";
    bool knownRate = false;
    for (int rate : kModemRates) knownRate = knownRate || rate == entry.rate;
    if (!knownRate) return label + " has an unusable rate " + std::to_string(entry.rate) + ".";
    for (const std::string& command : SplitInitString(entry.initString)) {
        const std::string why = CheckCommandLine(command);
        if (!why.empty()) return label + ": " + why;
    }
    // Printable ASCII is accepted except ';', which in a Hayes dial command returns the modem to
    // command mode instead of waiting for the carrier.
    for (char c : entry.dialPrefix) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == ';') return label + " has a dial prefix a modem cannot dial.";
    }
    return {};
}

std::string PortModemName(const std::string& comName, const std::string& device)
{
    return "Modem on " + comName + " (" + device + ")";
}

ModemList ModemList::Build(const std::optional<std::vector<ModemEntry>>& configured,
                           const std::vector<PortBinding>& ports)
{
    // A configured but empty list counts as none and falls through to the ports.
    if (configured && !configured->empty()) return ModemList(*configured);
    std::vector<ModemEntry> entries;
    entries.reserve(ports.size());
    for (const PortBinding& port : ports) {
        // The init string, rate and empty dial prefix stay at the ModemEntry defaults.
        ModemEntry entry;
        entry.name = PortModemName(port.name, port.device);
        entry.device = port.device;
        entries.push_back(std::move(entry));
    }
    return ModemList(std::move(entries));
}

bool LoadModemList(ModemListStore& store, ModemList& list)
{
    std::optional<std::vector<ModemEntry>> configured;
    if (!store.LoadModems(configured)) {
        list = ModemList();
        return false;
    }
    // The port map is needed only when no modem is configured.
    list = ModemList::Build(configured,
                            configured && !configured->empty() ? std::vector<PortBinding>{} : store.Ports());
    return true;
}

int FillModemList(std::vector<std::string>& list, ModemListStore& store)
{
    list.clear();
    ModemList modems;
    if (!LoadModemList(store, modems)) return 1;
    for (const ModemEntry& entry : modems.Entries()) list.push_back(entry.name);
    return 0;
}

}  // namespace orvo
