/*
 * Starts a simulated console for a test and runs the tool against it, with the shared console
 * timings shortened until TearDown restores the defaults.
 */
#include "console_fixture.h"

#include "cli/console_session.h"

namespace orvo::cli::test {

void ConsoleFixture::StartConsole(const ConsoleConfig& config, std::chrono::milliseconds linkTimeout)
{
    ASSERT_FALSE(ConfigHome().empty());
    Timings fast;
    fast.linkTimeout = linkTimeout;
    fast.updatePause = std::chrono::milliseconds(0);
    SetConsoleTimings(fast);
    sim::ConsoleOptions options;
    options.config = config;
    console = std::make_unique<sim::SimulatedConsole>(options);
    ASSERT_EQ(console->Start(), 0);
    port = console->DevicePath();
}

void ConsoleFixture::TearDown()
{
    // TearDown also runs after a failed SetUp, and the console is still null if the settings
    // folder check stopped StartConsole early.
    if (console) console->Stop();
    SetConsoleTimings(Timings{});
}

Outcome ConsoleFixture::Run(const std::vector<std::string>& args, const std::string& input, bool interactive)
{
    return RunOrvoconf(args, input, interactive);
}

void ConsoleFixture::Faults(const std::string& text)
{
    std::string error;
    ASSERT_TRUE(console->SetFaults(text, &error)) << error;
}

}  // namespace orvo::cli::test
