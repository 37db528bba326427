// orvoconf doctor: one line per check and the exit status the shell relies on.
#include "../link/rfc2217_server.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "sim/simulated_console.h"

#include <gtest/gtest.h>

namespace orvo::cli {
namespace {

using orvo::cli::test::Outcome;

// Runs the doctor command on a working console, on the same console behind an RFC 2217 server, on
// a missing device and with bad arguments, matching the lines it prints to its exit status.
TEST(DoctorCommand, ExitsByWhatItFound)
{
    ASSERT_FALSE(test::ConfigHome().empty());
    sim::ConsoleOptions options;
    sim::SimulatedConsole console(options);
    ASSERT_EQ(console.Start(), 0);

    Outcome r = test::RunOrvoconf({"doctor", console.DevicePath(), "--listen-ms", "20", "--timeout-ms", "300"});
    EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
    EXPECT_NE(r.out.find("ok       console: firmware ORV 4.12, serial number SIM-0000001"), std::string::npos)
        << r.out;

    // The server passes the simulated console's device on over the network, so the console has to
    // keep running until this doctor run is over.
    orvo::test::Rfc2217Server server(console.DevicePath());
    r = test::RunOrvoconf({"doctor", server.Url(), "--timeout-ms", "300"});
    EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
    EXPECT_NE(r.out.find("ok       port settings: the server set 9600 8N1, no flow control"), std::string::npos)
        << r.out;
    console.Stop();

    r = test::RunOrvoconf({"doctor", "/dev/ttyUSB-orvo-missing"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.out.find("problem  device: /dev/ttyUSB-orvo-missing does not exist"), std::string::npos) << r.out;
    // With no device the console check is reported as skipped; the problem line above it is what
    // goes with the failing exit status.
    EXPECT_NE(r.out.find("skipped  console: "), std::string::npos) << r.out;

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"doctor", "a", "b"},
                                                {"doctor", "--listen-ms", "soon"},
                                                {"doctor", "--bogus"}}) {
        EXPECT_EQ(test::RunOrvoconf(bad).code, kExitUsage) << bad.back();
    }
}

}  // namespace
}  // namespace orvo::cli
