#pragma once
// The fixture of the in-process tests that reach a simulated console: a work folder of their
// own, console timings fast enough for a test (the production ones come back afterwards), and
// the console started on a pseudo-terminal whose path is `port`.

#include "cli_support.h"
#include "model/console_config.h"
#include "sim/simulated_console.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvo::cli::test {

class ConsoleFixture : public ::testing::Test {
protected:
    // Called from SetUp: the console starts with `config` and a link waits `linkTimeout` for
    // each answer; updates do not pause.
    void StartConsole(const ConsoleConfig& config,
                      std::chrono::milliseconds linkTimeout = std::chrono::milliseconds(300));
    void TearDown() override;

    Outcome Run(const std::vector<std::string>& args, const std::string& input = "", bool interactive = false);
    // The simulated console's fault rules, as orvo-sim --faults takes them.
    void Faults(const std::string& text);

    orvo::test::TempFolder folder;
    std::filesystem::path work{folder.path().toStdString()};
    std::string port;
    std::unique_ptr<sim::SimulatedConsole> console;
};

}  // namespace orvo::cli::test
