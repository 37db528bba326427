// orvoconf ports over a settings file of its own.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "settings/settings_scope.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace orvo::cli {
namespace {

using orvo::cli::test::Outcome;
using orvo::cli::test::Slurp;

Outcome Orvoconf(const std::vector<std::string>& args, const std::string& input = {})
{
    return test::RunOrvoconf(args, input);
}

class PortsCommandTest : public ::testing::Test {
protected:
    // The settings outlive a single test, so the whole Ports group is removed and written back
    // before each one. Tests may then count on COM1 being free.
    void SetUp() override
    {
        ASSERT_FALSE(test::ConfigHome().empty());
        auto settings = SettingsScope().Open();
        settings->remove("Ports");
        settings->sync();
    }
};

TEST_F(PortsCommandTest, ListsComNamesWithTheirDevicesInNumberOrder)
{
    {
        // The block ends the use of the settings object before the command runs; QSettings writes
        // pending changes when it is destroyed.
        auto settings = SettingsScope().Open();
        settings->setValue("Ports/COM10", "/dev/serial/by-id/usb-Cable");
        settings->setValue("Ports/COM2", "/dev/ttyS1");
        settings->setValue("Ports/bench", "/dev/ttyS7");
    }
    Outcome r = Orvoconf({"ports"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // The names must be ordered as numbers, since as text COM10 would come before COM2. What
    // follows the last tab is left open, because /dev/ttyS1 may or may not exist on the machine.
    const auto com2 = r.out.find("COM2\t/dev/ttyS1\t");
    // Bound but not plugged in: listed, and said to be absent.
    const auto com10 = r.out.find("COM10\t/dev/serial/by-id/usb-Cable\tabsent\n");
    ASSERT_NE(com2, std::string::npos) << r.out;
    ASSERT_NE(com10, std::string::npos) << r.out;
    EXPECT_LT(com2, com10);
    // A key in the group that is not a COM name is passed over.
    EXPECT_EQ(r.out.find("bench"), std::string::npos);
}

TEST_F(PortsCommandTest, AddBindsTheNextFreeName)
{
    // With COM1 taken the next free name is COM2. Adding the same device again has to answer with
    // the name it already has, not bind COM3.
    SettingsScope().Open()->setValue("Ports/COM1", "/dev/ttyS0");
    Outcome added = Orvoconf({"ports", "--add", "/dev/pts/9"});
    ASSERT_EQ(added.code, kExitOk) << added.err;
    EXPECT_EQ(added.out, "COM2\t/dev/pts/9\n");
    EXPECT_EQ(Orvoconf({"ports", "--add", "/dev/pts/9"}).out, "COM2\t/dev/pts/9\n");
    EXPECT_NE(Orvoconf({"ports"}).out.find("COM2\t/dev/pts/9\t"), std::string::npos);
}

TEST_F(PortsCommandTest, UsageErrors)
{
    // In turn: an operand the verb does not take, a missing value, a path that is not absolute,
    // and a path with a line break in it.
    const std::vector<std::vector<std::string>> cases = {
        {"ports", "extra"},
        {"ports", "--add"},
        {"ports", "--add", "pts/9"},
        {"ports", "--add", "/dev/x\nCOM9=/dev/y"},
    };
    for (const auto& args : cases) {
        Outcome r = Orvoconf(args);
        EXPECT_EQ(r.code, kExitUsage) << args.back();
        EXPECT_FALSE(r.err.empty());
    }
    auto settings = SettingsScope().Open();
    // COM1 is the name a wrongly accepted device would have received, so a null value shows that
    // nothing was bound.
    EXPECT_TRUE(settings->value("Ports/COM1").isNull());
}

}  // namespace
}  // namespace orvo::cli
