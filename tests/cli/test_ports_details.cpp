// orvoconf ports: the details that tell ports apart, the names for shell completion, and
// serial device servers bound to COM names.
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "link/pseudo_terminal.h"
#include "settings/serial_port_discovery.h"
#include "settings/settings_scope.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace orvo::cli {
namespace {

using orvo::cli::test::Outcome;

// Binds one port of each kind: COM1 to an adapter that is not there, COM2 to a live
// pseudo-terminal and COM3 to a network address. COM4 is thus the next free name.
class PortsDetails : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::ConfigHome().empty());
        auto settings = SettingsScope().Open();
        settings->remove("Ports");
        settings->setValue("Ports/COM1", "/dev/serial/by-id/usb-FTDI_Gone-if00-port0");
        settings->setValue("Ports/COM2", QString::fromStdString(pty.SlavePath()));
        settings->setValue("Ports/COM3", "tcp://127.0.0.1:4001");
        settings->sync();
    }
    // Removes the bindings again, as they would otherwise stay in the settings for whichever test
    // runs next.
    void TearDown() override { SettingsScope().Open()->remove("Ports"); }
    PseudoTerminal pty{};
    // Opens the terminal during construction, before SetUp asks for its path, and so must stay
    // below pty. An initialiser cannot assert, so the tests check the result.
    bool opened = pty.Open() == 0;
};

TEST_F(PortsDetails, EveryBoundPortIsListedPresentAbsentOrOnTheNetwork)
{
    ASSERT_TRUE(opened);
    const Outcome r = test::RunOrvoconf({"ports"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.out.find("COM1\t/dev/serial/by-id/usb-FTDI_Gone-if00-port0\tabsent\n"), std::string::npos)
        << r.out;
    // The path appears twice: once as the bound device and once as its details, because a
    // pseudo-terminal has no adapter description to show.
    EXPECT_NE(r.out.find("COM2\t" + pty.SlavePath() + "\t" + pty.SlavePath() + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("COM3\ttcp://127.0.0.1:4001\tnetwork\n"), std::string::npos) << r.out;

    const Outcome names = test::RunOrvoconf({"ports", "--names"});
    ASSERT_EQ(names.code, kExitOk);
    EXPECT_NE(names.out.find("COM1\nCOM2\nCOM3\n"), std::string::npos) << names.out;
    // A completion script needs bare names, so no tab and no details may slip in.
    EXPECT_EQ(names.out.find('\t'), std::string::npos);
}

TEST_F(PortsDetails, AnAdaptersDescriptionIdsAndDeviceReadAsOneLine)
{
    const SerialPortDetails adapter{"/dev/ttyUSB0",
                                    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                    "FT232R USB UART", "0403:6001", "A50285BI"};
    ASSERT_TRUE(opened);
    // The adapter as found by its location; a bound path that is there but is no adapter.
    SerialPortDetails here = adapter;
    // Points the made-up adapter at a path that does exist, so that it counts as present without
    // any hardware.
    here.systemLocation = pty.SlavePath();
    here.stableName = pty.SlavePath();
    EXPECT_EQ(PortDetailsText(pty.SlavePath(), {here}),
              "FT232R USB UART (0403:6001, A50285BI)  " + pty.SlavePath());
    // With description, ids and serial number all empty, the brackets and the spacing go too, and
    // just the location is left.
    here.vidPid.clear();
    here.serialNumber.clear();
    here.description.clear();
    EXPECT_EQ(PortDetailsText(pty.SlavePath(), {here}), pty.SlavePath());
    // Being in the list is not enough: the adapter's path does not exist here, so the answer is
    // "absent". The network address below needs no entry in the list at all.
    EXPECT_EQ(PortDetailsText(adapter.stableName, {adapter}), "absent");
    EXPECT_EQ(PortDetailsText("rfc2217://server:2217", {}), "network");
}

TEST_F(PortsDetails, ADeviceServerPortCanBeBound)
{
    Outcome r = test::RunOrvoconf({"ports", "--add", "rfc2217://10.0.0.7:2217"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "COM4\trfc2217://10.0.0.7:2217\n");
    // A TCP address without a port number is refused.
    EXPECT_EQ(test::RunOrvoconf({"ports", "--add", "tcp://10.0.0.7"}).code, kExitUsage);
}

}  // namespace
}  // namespace orvo::cli
