#pragma once
// The modem list kept in the settings group "Modems": an array of entries, each with Name,
// Device, Init (commands separated by '|'), DialPrefix and Rate. Without entries the ports of
// the port map are offered as modems.

#include "link/modem_list.h"
#include "link/port_map.h"
#include "settings/settings_scope.h"

#include <QSettings>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {

inline constexpr const char* kModemsGroup = "Modems";

// Entries of the group; nothing when it has none.
std::optional<std::vector<ModemEntry>> ReadModemEntries(QSettings& settings);
void WriteModemEntries(QSettings& settings, const std::vector<ModemEntry>& entries);

class ModemListSettingsStore : public ModemListStore {
public:
    // ports may be null: then no port is offered as a modem.
    ModemListSettingsStore(SettingsScope scope, std::shared_ptr<PortMapStore> ports);

    bool LoadModems(std::optional<std::vector<ModemEntry>>& entries) override;
    std::vector<PortBinding> Ports() override;

private:
    SettingsScope m_scope;
    std::shared_ptr<PortMapStore> m_ports;
};

// What a modem connection loads its list with: the settings read afresh on every call, so a
// change applies to the next connection. Safe on any thread.
std::function<bool(ModemList&)> ModemListLoader(SettingsScope scope, std::shared_ptr<PortMapStore> ports);

}  // namespace orvo
