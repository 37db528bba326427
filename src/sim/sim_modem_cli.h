#pragma once
// orvo-sim's modem options: --modem puts the simulated modem in front of the console.

#include "options/option_parser.h"
#include "sim/console_engine.h"
#include "sim/sim_modem.h"

#include <string>

#include <signal.h>

namespace orvo::sim {

struct SimModemCli {
    bool enabled = false;
    SimModemOptions modem;
};

// The modem options of orvo-sim, and the lines of its --help about the modem.
const options::OptionTable& SimModemOptionTable();
std::string SimModemHelp();

// When name is a modem option, takes it with its value ("" for a flag) and returns 1; -1 with
// the reason when the value is malformed; 0 when it is none.
int ApplySimModemOption(const std::string& name, const std::string& value, SimModemCli& cli, std::string& error);

// Runs the console behind the modem on a pseudo-terminal, prints the device path, and stops
// on one of the signals (blocked by the caller). savePath: when not empty, the configuration
// the console holds is written there on exit. Returns the exit status.
// The closing line of orvo-sim on standard error: how many protocol violations the program made.
void ReportViolations(const ConsoleEngine& engine);

int RunSimModemConsole(ConsoleOptions console, const std::string& linkPath, const SimModemCli& cli,
                       const sigset_t& stopSignals, const std::string& savePath);

}  // namespace orvo::sim
