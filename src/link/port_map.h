#pragma once
// The port map: COM names bound to device paths, so a system's "COM1" means the same device on
// every run. The map lives in the program's settings, behind PortMapStore.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

struct PortBinding {
    std::string name;    // "COM3"
    std::string device;  // "/dev/serial/by-id/usb-...", "/dev/ttyS0"
    bool operator==(const PortBinding&) const = default;
};

class PortMapStore {
public:
    virtual ~PortMapStore() = default;
    // The bindings in map order; false when the map cannot be read.
    virtual bool Load(std::vector<PortBinding>& bindings) = 0;
    // Replaces the whole map; false when it cannot be written.
    virtual bool Save(const std::vector<PortBinding>& bindings) = 0;
};

// The lowest "COMn" (n >= 1) that no binding uses (names compared ignoring letter case).
std::string NextFreeComName(const std::vector<PortBinding>& bindings);

// Gives every device not yet bound the lowest free COM number, in the order given; devices
// already bound keep their names. True when the map changed.
bool BindDevices(std::vector<PortBinding>& bindings, const std::vector<std::string>& devices);

// Loads the map, binds the devices found and saves it when it changed. False when the map
// cannot be read or written.
bool RefreshPortMap(PortMapStore& store, const std::vector<std::string>& devices);

// Adds one device under the next free COM name (or returns the name it already has).
// Empty when the map cannot be read or written.
std::string AddPort(PortMapStore& store, const std::string& device);

// Fills a list with the port names beginning with COM (any letter case), in map order.
// `add` returns false when the list refuses an item. Returns 0; 1 when the map cannot be read
// (nothing is added); 2 when an item was refused (filling stops there).
int EnumerateSerialPorts(PortMapStore& store, const std::function<bool(const std::string&)>& add);

// The map used to resolve port names when a connection opens; set once at start-up.
void SetPortMapStore(std::shared_ptr<PortMapStore> store);
std::shared_ptr<PortMapStore> CurrentPortMapStore();

// The device path of a port name: an absolute path stands for itself; a COM name is looked up
// in the map (letter case ignored). Empty when the name is not bound.
std::string ResolvePortName(const std::string& name, PortMapStore* store);

}  // namespace orvo
