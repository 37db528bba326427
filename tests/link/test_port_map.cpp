// The port map's rules over an in-memory store.
#include "link/port_map.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// A failed Load leaves out untouched, and saves counts the writes, so a test can show that the map
// was not written at all.
class MemoryPortMap : public PortMapStore {
public:
    std::vector<PortBinding> bindings;
    bool readable = true;
    int saves = 0;
    bool Load(std::vector<PortBinding>& out) override
    {
        if (!readable) return false;
        out = bindings;
        return true;
    }
    bool Save(const std::vector<PortBinding>& in) override
    {
        ++saves;
        bindings = in;
        return true;
    }
};

TEST(PortMap, DevicesKeepTheirNumbersAndNewOnesTakeTheLowestFree)
{
    MemoryPortMap store;
    ASSERT_TRUE(RefreshPortMap(store, {"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(store.bindings, (std::vector<PortBinding>{{"COM1", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyUSB1"}}));

    // Next run: the first adapter is unplugged, a new one appears.
    ASSERT_TRUE(RefreshPortMap(store, {"/dev/ttyUSB1", "/dev/ttyACM0"}));
    // The unplugged ttyUSB0 still owns COM1, so the new device gets COM3 and not the number of an
    // absent one.
    EXPECT_EQ(store.bindings, (std::vector<PortBinding>{
                                  {"COM1", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyUSB1"}, {"COM3", "/dev/ttyACM0"}}));
    const int saves = store.saves;
    ASSERT_TRUE(RefreshPortMap(store, {"/dev/ttyACM0"}));
    EXPECT_EQ(store.saves, saves);  // nothing new, nothing written

    store.bindings = {{"com1", "/dev/a"}, {"COM3", "/dev/c"}};
    ASSERT_TRUE(RefreshPortMap(store, {"/dev/new"}));
    // "com1" takes number 1 despite its lower case and COM3 takes 3, which leaves 2 as the lowest
    // free. The new binding goes to the end of the map and is not sorted in.
    EXPECT_EQ(store.bindings.back(), (PortBinding{"COM2", "/dev/new"}));
}

TEST(PortMap, UnreadableMapIsLeftAlone)
{
    MemoryPortMap store;
    store.readable = false;
    EXPECT_FALSE(RefreshPortMap(store, {"/dev/ttyUSB0"}));
    // Saving after a failed load would replace the user's bindings with the devices present now,
    // so nothing may be written.
    EXPECT_EQ(store.saves, 0);
    EXPECT_EQ(AddPort(store, "/dev/pts/3"), "");
}

TEST(PortMap, AddPortBindsTheNextFreeNameOnce)
{
    MemoryPortMap store;
    store.bindings = {{"COM1", "/dev/ttyS0"}};
    EXPECT_EQ(AddPort(store, "/dev/pts/7"), "COM2");
    // The device is already bound, so its name comes back and no second binding is made. With the
    // empty path refused too, the map ends at two entries.
    EXPECT_EQ(AddPort(store, "/dev/pts/7"), "COM2");
    EXPECT_EQ(AddPort(store, ""), "");
    EXPECT_EQ(store.bindings.size(), 2u);
}

TEST(PortMap, EnumerationListsComNamesInMapOrder)
{
    MemoryPortMap store;
    store.bindings = {
        {"COM10", "/dev/a"}, {"COM1", "/dev/b"}, {"bench", "/dev/c"}, {"com3", "/dev/d"}, {"CO", "/dev/e"}};
    std::vector<std::string> listed;
    auto add = [&](const std::string& name) {
        listed.push_back(name);
        return true;
    };
    EXPECT_EQ(EnumerateSerialPorts(store, add), 0);
    // Names count when they begin with COM in either case, so "bench" and "CO" are passed over;
    // "com3" keeps the spelling of the map.
    EXPECT_EQ(listed, (std::vector<std::string>{"COM10", "COM1", "com3"}));

    listed = {"kept"};
    store.readable = false;
    // An unreadable map gives 1 and no call of add, so the caller's list stays as it was.
    EXPECT_EQ(EnumerateSerialPorts(store, add), 1);
    EXPECT_EQ(listed, (std::vector<std::string>{"kept"}));

    store.readable = true;
    listed.clear();
    // Takes one name and refuses from then on. The result 2 tells a stop by the callback from the
    // 1 of an unreadable map, and the name already accepted remains.
    auto refuseSecond = [&](const std::string& name) {
        if (listed.size() == 1) return false;
        listed.push_back(name);
        return true;
    };
    EXPECT_EQ(EnumerateSerialPorts(store, refuseSecond), 2);
    EXPECT_EQ(listed, (std::vector<std::string>{"COM10"}));
}

TEST(PortMap, PortNamesResolveToDevices)
{
    MemoryPortMap store;
    store.bindings = {{"COM10", "/dev/serial/by-id/usb-x"}, {"COM1", "/dev/ttyS0"}};
    struct Case {
        const char* name;
        const char* expected;
    };
    // A COM name needs a binding, matched without regard to case, while an absolute path comes
    // back unchanged although the map does not hold it.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com10", "/dev/serial/by-id/usb-x"},
        {"COM4", ""},
        {"", ""},
        {"/dev/pts/4", "/dev/pts/4"},
        {"ttyS0", ""},  // a relative path is not a port name
    };
    for (const auto& tc : cases) EXPECT_EQ(ResolvePortName(tc.name, &store), tc.expected) << tc.name;
    // A null store is allowed and acts as a map without bindings.
    EXPECT_EQ(ResolvePortName("COM1", nullptr), "");
    EXPECT_EQ(NextFreeComName({}), "COM1");
}

}  // namespace
}  // namespace orvo
