#pragma once
// The modems the program can dial and answer with. The user's own entries come first and
// alone when there are any; otherwise every port of the port map is offered as a modem.
// A modem's position in this list is the modem index of the program settings.

#include "link/port_map.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvo {

inline constexpr const char* kDefaultModemInit = "ATZ|ATE0V1X4&C1&D2S0=0";
inline constexpr int kDefaultModemRate = 115200;

struct ModemEntry {
    std::string name;
    std::string device;                          // the modem's device path
    std::string initString = kDefaultModemInit;  // commands separated by '|', each answered OK
    std::string dialPrefix;                      // put before every number, e.g. "9,"
    int rate = kDefaultModemRate;                // the modem port's own rate; calls keep it
};

// The init commands of an entry, in order; blanks around each are dropped, empty ones skipped.
std::vector<std::string> SplitInitString(const std::string& initString);

// Why an entry cannot be used, or empty.
std::string CheckModemEntry(const ModemEntry& entry);

class ModemListStore {
public:
    virtual ~ModemListStore() = default;
    // The user's entries; nothing when none are configured. False when the store cannot be read.
    virtual bool LoadModems(std::optional<std::vector<ModemEntry>>& entries) = 0;
    // The ports of the port map, in map order.
    virtual std::vector<PortBinding> Ports() = 0;
};

class ModemList {
public:
    ModemList() = default;
    explicit ModemList(std::vector<ModemEntry> entries) : m_entries(std::move(entries)) {}

    // Configured entries when there are any, else one entry per port.
    static ModemList Build(const std::optional<std::vector<ModemEntry>>& configured,
                           const std::vector<PortBinding>& ports);

    std::size_t Count() const { return m_entries.size(); }
    const ModemEntry* At(std::size_t index) const
    {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }
    const std::vector<ModemEntry>& Entries() const { return m_entries; }

private:
    std::vector<ModemEntry> m_entries;
};

// "Modem on COM3 (/dev/ttyUSB0)"
std::string PortModemName(const std::string& comName, const std::string& device);

// Loads the list from the store; false when the store cannot be read (the list is then empty).
bool LoadModemList(ModemListStore& store, ModemList& list);

// Fills the names in list order: 0, or 1 when the store cannot be read (the list is then empty).
int FillModemList(std::vector<std::string>& list, ModemListStore& store);

}  // namespace orvo
