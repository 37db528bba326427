/*
 * Keeps the port map as keys of one settings group and puts it in force at start. Load reads the
 * group and sorts the bindings, Save rewrites the group from the list it is given, and both report
 * a settings error as false. InstallPortMap has the map refreshed with the discovered devices
 * before it makes the store the shared one.
 */
#include "settings/port_map_store.h"

#include "settings/settings_limits.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <utility>

namespace orvo {

namespace {

// "COM10" after "COM2": letters compared as text, the trailing number as a number.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        std::size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
        std::string head = s.substr(0, digits);
        for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::pair{head, s.substr(digits)};
    };
    auto [headA, numA] = split(a);
    auto [headB, numB] = split(b);
    if (headA != headB) return headA < headB;
    // Leading zeros aside, a longer number is the larger one.
    auto strip = [](std::string n) {
        // For "00" no other character is found, and min turns npos into the full length, so the
        // number becomes empty and counts as the smallest.
        n.erase(0, std::min(n.find_first_not_of('0'), n.size()));
        return n;
    };
    numA = strip(numA);
    numB = strip(numB);
    if (numA.size() != numB.size()) return numA.size() < numB.size();
    // At equal lengths text order is numeric order, with no conversion that a long number could
    // overflow.
    if (numA != numB) return numA < numB;
    // "COM1" and "com01" tie up to here; the raw text then gives them a fixed order.
    return a < b;
}

// A name that QSettings would take for a group path or a comment cannot be a key.
bool UsableKey(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\;#=") == std::string::npos;
}

}  // namespace

PortMapSettingsStore::PortMapSettingsStore(SettingsScope scope) : m_scope(std::move(scope)) {}

bool PortMapSettingsStore::Load(std::vector<PortBinding>& bindings)
{
    auto settings = m_scope.Open();
    // Tested before the clear, so a failed open leaves the caller's list as it was.
    if (settings->status() != QSettings::NoError) return false;
    bindings.clear();
    settings->beginGroup(kPortsGroup);
    for (const QString& key : settings->childKeys()) {
        const std::string device = settings->value(key).toString().toStdString();
        if (device.empty()) continue;
        if (static_cast<int>(bindings.size()) == kMaxSettingsListEntries) {
            qWarning("Settings: the port map has more than %d ports; the rest are passed over.",
                     kMaxSettingsListEntries);
            break;
        }
        bindings.push_back({key.toStdString(), device});
    }
    settings->endGroup();
    std::sort(bindings.begin(), bindings.end(),
              [](const PortBinding& a, const PortBinding& b) { return NaturalLess(a.name, b.name); });
    return true;
}

bool PortMapSettingsStore::Save(const std::vector<PortBinding>& bindings)
{
    auto settings = m_scope.Open();
    if (settings->status() != QSettings::NoError) return false;
    // The old keys go first; otherwise a port dropped from the list would come back at the next
    // load.
    settings->remove(kPortsGroup);
    settings->beginGroup(kPortsGroup);
    for (const PortBinding& b : bindings) {
        if (!UsableKey(b.name) || b.device.empty()) continue;
        settings->setValue(QString::fromStdString(b.name), QString::fromStdString(b.device));
    }
    settings->endGroup();
    // Writes the changes out now, so the status returned covers the write too.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::shared_ptr<PortMapSettingsStore> InstallPortMap(const std::vector<std::string>& discovered,
                                                     SettingsScope scope)
{
    auto store = std::make_shared<PortMapSettingsStore>(std::move(scope));
    RefreshPortMap(*store, discovered);
    SetPortMapStore(store);
    return store;
}

}  // namespace orvo
