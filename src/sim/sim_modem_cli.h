#pragma once
// orvo-sim's modem options: --modem puts the simulated modem in front of the console.

#include "options/option_parser.h"
#include "sim/console_engine.h"
#include "sim/sim_modem.h"
#include "sim/sim_station.h"

#include <string>
#include <vector>

#include <signal.h>

namespace orvo::sim {

struct SimModemCli {
    bool enabled = false;
    SimModemOptions modem;
    std::vector<SimStationOption> stations;  // --station: a console per number
    std::string saveDir;                     // --save-dir: where each station's console is saved on exit
};

// The modem options of orvo-sim, and the lines of its --help about the modem.
const options::OptionTable& SimModemOptionTable();
std::string SimModemHelp();

// When name is a modem option, takes it with its value ("" for a flag) and returns 1; -1 with
// the reason when the value is malformed; 0 when it is none. A repeatable option (--station)
// is taken once per value.
int ApplySimModemOption(const std::string& name, const std::string& value, SimModemCli& cli, std::string& error);

// The closing line of orvo-sim on standard error: how many protocol violations the program made.
void ReportViolations(const ConsoleEngine& engine);
void ReportViolationCount(int count);

// Empty, or why the modem options do not go together (--station without --modem ...).
std::string SimModemUsageProblem(const SimModemCli& cli, bool savePathGiven);

// Runs the console behind the modem on a pseudo-terminal, prints the device path, and stops
// on one of the signals (blocked by the caller). savePath: when not empty, the configuration
// the console holds is written there on exit; the stations' consoles go to cli.saveDir as
// NUMBER.ocf (the number's digits), each with its station file's identity. Returns the exit
// status.
int RunSimModemConsole(ConsoleOptions console, const std::string& linkPath, const SimModemCli& cli,
                       const sigset_t& stopSignals, const std::string& savePath);

}  // namespace orvo::sim
