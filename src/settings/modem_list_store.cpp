/*
 * Keeps the modem list as a settings array and supplies it, together with the port bindings, to
 * the code that builds a ModemList. Reading tolerates gaps, missing names and bad rates, and caps
 * the number of entries. Writing replaces the whole array.
 */
#include "settings/modem_list_store.h"

#include "settings/settings_limits.h"

#include <QtGlobal>

#include <algorithm>

#include <utility>

namespace orvo {

namespace {
std::string ToStd(const QVariant& value) { return value.toString().toStdString(); }
}  // namespace

std::optional<std::vector<ModemEntry>> ReadModemEntries(QSettings& settings)
{
    const int size = settings.beginReadArray(kModemsGroup);
    if (size > kMaxSettingsListEntries) {
        qWarning("Settings: the modem list claims %d entries; only the first %d are read.", size,
                 kMaxSettingsListEntries);
    }
    std::vector<ModemEntry> entries;
    int gaps = 0;
    // The cap bounds the loop even when the stored size is far larger than the real list.
    for (int i = 0; i < std::min(size, kMaxSettingsListEntries); ++i) {
        settings.setArrayIndex(i);
        if (settings.childKeys().isEmpty()) {  // a gap in a hand-edited array
            ++gaps;
            continue;
        }
        ModemEntry entry;
        entry.name = ToStd(settings.value("Name"));
        entry.device = ToStd(settings.value("Device"));
        // Without the key the entry keeps its default init string, whereas a key with an empty
        // value sets it to empty.
        if (settings.contains("Init")) entry.initString = ToStd(settings.value("Init"));
        entry.dialPrefix = ToStd(settings.value("DialPrefix"));
        if (settings.contains("Rate")) {
            bool ok = false;
            const int rate = settings.value("Rate").toInt(&ok);
            entry.rate = ok ? rate : 0;  // an unreadable rate is refused when the modem opens
        }
        // The number is the array position, counting gaps: an unnamed entry at index 2 with device
        // COM5 becomes "Modem 3 (COM5)".
        if (entry.name.empty()) entry.name = "Modem " + std::to_string(i + 1) + " (" + entry.device + ")";
        entries.push_back(std::move(entry));
    }
    settings.endArray();
    if (gaps > 0) qWarning("Settings: %d missing modem entries are passed over.", gaps);
    // An absent list and one holding only gaps look the same to the caller.
    if (entries.empty()) return std::nullopt;
    return entries;
}

void WriteModemEntries(QSettings& settings, const std::vector<ModemEntry>& entries)
{
    // Removing the group first keeps entries of a longer, older list from surviving. An empty list
    // stops here and reads back as nullopt.
    settings.remove(kModemsGroup);
    if (entries.empty()) return;
    settings.beginWriteArray(kModemsGroup, static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        const ModemEntry& entry = entries[i];
        settings.setValue("Name", QString::fromStdString(entry.name));
        settings.setValue("Device", QString::fromStdString(entry.device));
        settings.setValue("Init", QString::fromStdString(entry.initString));
        settings.setValue("DialPrefix", QString::fromStdString(entry.dialPrefix));
        settings.setValue("Rate", entry.rate);
    }
    settings.endArray();
}

ModemListSettingsStore::ModemListSettingsStore(SettingsScope scope, std::shared_ptr<PortMapStore> ports)
    : m_scope(std::move(scope)), m_ports(std::move(ports))
{
}

bool ModemListSettingsStore::LoadModems(std::optional<std::vector<ModemEntry>>& entries)
{
    auto settings = m_scope.Open();
    // On failure entries is left untouched, so false is distinct from a successful read that found
    // no modems.
    if (settings->status() != QSettings::NoError) return false;
    entries = ReadModemEntries(*settings);
    return true;
}

std::vector<PortBinding> ModemListSettingsStore::Ports()
{
    std::vector<PortBinding> bindings;
    // Bindings from a failed load are dropped; without a port store the result is empty as well.
    if (m_ports && !m_ports->Load(bindings)) bindings.clear();
    return bindings;
}

std::function<bool(ModemList&)> ModemListLoader(SettingsScope scope, std::shared_ptr<PortMapStore> ports)
{
    // The returned function owns its scope and shares the port store, so it can outlive this call.
    // It opens the settings again on each load.
    return [scope = std::move(scope), ports = std::move(ports)](ModemList& list) {
        ModemListSettingsStore store(scope, ports);
        return LoadModemList(store, list);
    };
}

}  // namespace orvo
