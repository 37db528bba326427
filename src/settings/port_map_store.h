#pragma once
// The port map in the settings group "Ports": one key per COM name, its value the device path
// (COM1=/dev/serial/by-id/usb-...). The CLI and the desktop program share it.

#include "link/port_map.h"
#include "settings/settings_scope.h"

#include <memory>
#include <string>
#include <vector>

namespace orvo {

inline constexpr const char* kPortsGroup = "Ports";

class PortMapSettingsStore : public PortMapStore {
public:
    explicit PortMapSettingsStore(SettingsScope scope = SettingsScope());

    // Bindings ordered by name with numbers compared as numbers (COM2 before COM10).
    bool Load(std::vector<PortBinding>& bindings) override;
    bool Save(const std::vector<PortBinding>& bindings) override;

private:
    SettingsScope m_scope;
};

// Binds the devices found to COM names (new ones get the lowest free number and keep it) and
// makes the map the one connections resolve port names with. Returns the store.
std::shared_ptr<PortMapSettingsStore> InstallPortMap(const std::vector<std::string>& discovered,
                                                     SettingsScope scope = SettingsScope());

}  // namespace orvo
