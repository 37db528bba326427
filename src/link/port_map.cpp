/*
 * Gives devices stable COM names and turns names back into device paths. Each operation on a store
 * loads the whole map into a local vector and works on that copy; the ones that bind devices save
 * it whole, and only if a binding was added. The store shared by the process sits in one slot
 * behind a mutex, which covers swapping and copying the pointer, not the loads and saves made
 * through it.
 */
#include "link/port_map.h"

#include "link/network_device.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

namespace orvo {

namespace {

std::string Upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, and a plain char above 0x7F may be
    // negative, hence the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool BeginsWithCom(const std::string& name) { return name.size() >= 3 && Upper(name.substr(0, 3)) == "COM"; }

std::mutex& StoreMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PortMapStore>& StoreSlot()
{
    static std::shared_ptr<PortMapStore> store;
    return store;
}

}  // namespace

std::string NextFreeComName(const std::vector<PortBinding>& bindings)
{
    std::set<std::string> used;
    for (const auto& b : bindings) used.insert(Upper(b.name));
    // Fills gaps first: with "com1" and "COM3" bound, the set holds COM1 and COM3, so n stops at
    // 2.
    for (unsigned n = 1;; ++n) {
        std::string name = "COM" + std::to_string(n);
        if (!used.count(name)) return name;
    }
}

bool BindDevices(std::vector<PortBinding>& bindings, const std::vector<std::string>& devices)
{
    bool changed = false;
    for (const auto& device : devices) {
        if (device.empty()) continue;
        bool known = std::any_of(bindings.begin(), bindings.end(),
                                 [&](const PortBinding& b) { return b.device == device; });
        if (known) continue;
        // Binding inside the loop lets the next search see this name, and a device listed twice is
        // bound once.
        bindings.push_back({NextFreeComName(bindings), device});
        changed = true;
    }
    return changed;
}

bool RefreshPortMap(PortMapStore& store, const std::vector<std::string>& devices)
{
    std::vector<PortBinding> bindings;
    if (!store.Load(bindings)) return false;
    if (!BindDevices(bindings, devices)) return true;
    return store.Save(bindings);
}

std::string AddPort(PortMapStore& store, const std::string& device)
{
    std::vector<PortBinding> bindings;
    if (device.empty() || !store.Load(bindings)) return {};
    for (const auto& b : bindings)
        if (b.device == device) return b.name;
    std::string name = NextFreeComName(bindings);
    bindings.push_back({name, device});
    // The new binding exists only in the local copy until Save succeeds, so a failed save must not
    // hand out the name.
    return store.Save(bindings) ? name : std::string();
}

int EnumerateSerialPorts(PortMapStore& store, const std::function<bool(const std::string&)>& add)
{
    std::vector<PortBinding> bindings;
    if (!store.Load(bindings)) return 1;
    for (const auto& b : bindings) {
        if (!BeginsWithCom(b.name)) continue;
        if (!add(b.name)) return 2;
    }
    return 0;
}

void SetPortMapStore(std::shared_ptr<PortMapStore> store)
{
    std::lock_guard lock(StoreMutex());
    StoreSlot() = std::move(store);
}

std::shared_ptr<PortMapStore> CurrentPortMapStore()
{
    std::lock_guard lock(StoreMutex());
    // The caller gets its own reference, so a store replaced meanwhile stays alive while in use.
    return StoreSlot();
}

std::string ResolvePortName(const std::string& name, PortMapStore* store)
{
    // Paths and network names are settled before the store is looked at, so they resolve even when
    // it is null.
    if (!name.empty() && name.front() == '/') return name;
    if (IsNetworkPortName(name)) return name;
    if (name.empty() || !store) return {};
    std::vector<PortBinding> bindings;
    if (!store->Load(bindings)) return {};
    const std::string wanted = Upper(name);
    for (const auto& b : bindings)
        if (Upper(b.name) == wanted) return b.device;
    return {};
}

}  // namespace orvo
