// Building the modem list from the user's entries or, without any, from the port map.

#include "link/modem_list.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Public fields are the script: a test fills them, then calls the code. LoadModems hands over its
// copy of modems even when it returns false, so the caller has to go by the return value and not
// by entries. An empty optional and an empty vector are different inputs here, and the tests
// expect both to fall back to Ports.
class MemoryModemStore : public ModemListStore {
public:
    bool readable = true;
    std::optional<std::vector<ModemEntry>> modems;
    std::vector<PortBinding> ports;

    bool LoadModems(std::optional<std::vector<ModemEntry>>& entries) override
    {
        entries = modems;
        return readable;
    }
    std::vector<PortBinding> Ports() override { return ports; }
};

TEST(ModemList, WithoutEntriesEveryPortIsAModemInMapOrder)
{
    MemoryModemStore store;
    store.ports = {{"COM10", "/dev/ttyUSB1"}, {"COM1", "/dev/ttyS0"}};
    // The leftover name shows that FillModemList replaces the vector's content instead of
    // appending to it.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(FillModemList(names, store), 0);
    // COM10 stays ahead of COM1, so the names are not sorted; they follow the order of the
    // bindings.
    EXPECT_EQ(names, (std::vector<std::string>{"Modem on COM10 (/dev/ttyUSB1)", "Modem on COM1 (/dev/ttyS0)"}));

    ModemList list;
    ASSERT_TRUE(LoadModemList(store, list));
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.At(1)->device, "/dev/ttyS0");
    EXPECT_EQ(list.At(1)->initString, "ATZ|ATE0V1X4&C1&D2S0=0");
    EXPECT_EQ(list.At(1)->dialPrefix, "");
    // At counts from 0, so with two modems index 2 is the first one past the end and gives a null
    // pointer.
    EXPECT_EQ(list.At(2), nullptr);
}

TEST(ModemList, ConfiguredEntriesReplaceThePorts)
{
    MemoryModemStore store;
    store.ports = {{"COM1", "/dev/ttyS0"}};
    ModemEntry usb;
    usb.name = "USB modem";
    usb.device = "/dev/ttyACM0";
    usb.dialPrefix = "9,";
    store.modems = std::vector<ModemEntry>{usb};
    std::vector<std::string> names;
    EXPECT_EQ(FillModemList(names, store), 0);
    EXPECT_EQ(names, std::vector<std::string>{"USB modem"});

    store.modems = std::vector<ModemEntry>{};  // an empty group counts as none
    EXPECT_EQ(FillModemList(names, store), 0);
    EXPECT_EQ(names, std::vector<std::string>{"Modem on COM1 (/dev/ttyS0)"});
}

TEST(ModemList, UnreadableStoreLeavesTheListEmpty)
{
    MemoryModemStore store;
    store.readable = false;
    store.ports = {{"COM1", "/dev/ttyS0"}};
    std::vector<std::string> names{"stale"};
    // The list is cleared and 1 returned although a port is at hand: a failed load must not look
    // like a user without entries.
    EXPECT_EQ(FillModemList(names, store), 1);
    EXPECT_TRUE(names.empty());
}

TEST(ModemList, InitStringSplitsIntoCommands)
{
    EXPECT_EQ(SplitInitString(kDefaultModemInit), (std::vector<std::string>{"ATZ", "ATE0V1X4&C1&D2S0=0"}));
    // The two bars make three pieces. The middle one is a lone blank and yields no command; the
    // outer ones lose the blanks around them.
    EXPECT_EQ(SplitInitString(" AT&F | |ATS0=0 "), (std::vector<std::string>{"AT&F", "ATS0=0"}));
    EXPECT_TRUE(SplitInitString("").empty());
}

TEST(ModemList, EntryChecksNameTheFault)
{
    struct Case {
        ModemEntry entry;
        const char* fault;  // a part of the reason, or "" for a usable entry
    };
    ModemEntry good;
    good.name = "M";
    good.device = "/dev/ttyS0";
    // Works on a copy, so a bad case differs from the good entry in one field and the fault can
    // come from nowhere else.
    auto with = [&good](auto change) {
        ModemEntry e = good;
        change(e);
        return e;
    };
    const Case cases[] = {
        {good, ""},
        {with([](ModemEntry& e) { e.device.clear(); }), "no device"},
        {with([](ModemEntry& e) { e.rate = 12345; }), "rate"},
        {with([](ModemEntry& e) { e.initString = "ATZ|DROP"; }), "begin with AT"},
        {with([](ModemEntry& e) { e.dialPrefix = "9;"; }), "dial prefix"},
    };
    for (const Case& c : cases) {
        const std::string why = CheckModemEntry(c.entry);
        // An empty text is found in every string, so without this branch the good entry would pass
        // whatever reason came back.
        if (std::string(c.fault).empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.fault), std::string::npos) << why;
        }
    }
}

}  // namespace
}  // namespace orvo
