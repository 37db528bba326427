/*
 * Reads the simulator's modem and station options and runs the consoles behind the simulated
 * modem. ApplySimModemOption gathers the options one by one into a SimModemCli,
 * SimModemUsageProblem judges the finished set, and RunSimModemConsole works from it. A run builds
 * a console per station, starts the pseudo-terminal, prints the device path and sleeps until a
 * stop signal; after that it counts violations and saves the consoles. Station lookup and the
 * saved file names rely on the numbers having distinct keys, which ApplySimModemOption enforces.
 */
#include "sim/sim_modem_cli.h"

#include "sim/console_file.h"
#include "sim/sim_modem_console.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace orvo::sim {

const options::OptionTable& SimModemOptionTable()
{
    // Built on the first call and kept, so the returned reference stays valid. Each name needs its
    // branch in ApplySimModemOption, and the defaults quoted in the texts (1000 ms, RING every 2
    // s) repeat those of SimModemOptions: change them together.
    static const options::OptionTable table = {
        {"--modem", "",
         "put the modem in front of the console; it answers AT commands,\n"
         "and the console expects the modem wake-up sequence after CONNECT"},
        {"--dial-result", "RESULT",
         "what a dial ends in: connect (default), busy, noanswer,\n"
         "nocarrier, nodialtone, delayed, blacklisted, silent (no result\n"
         "code at all)"},
        {"--profile", "PROFILE",
         "the modem's stored profile: verbose (default), numeric (V0\n"
         "result codes) or quiet (Q1: no result codes)"},
        {"--connect-delay", "MS", "from ATD or ATA to the result (default 1000)"},
        {"--ring", "", "a call rings in (RING every 2 s) until the program answers it"},
        {"--caller-hangs-up", "", "the ringing caller gives up while being answered (NO CARRIER)"},
        {"--carrier-loss", "MS", "the far end goes away this long after CONNECT (NO CARRIER)"},
        {"--station", "NUMBER=FILE.ocf[,firmware=TEXT][,serial=TEXT]",
         "a console of its own for this telephone number, started from\n"
         "the system file (repeatable); its serial number is SIM- and the\n"
         "number's digits unless given; a number that is none of the\n"
         "stations ends in NO ANSWER",
         0, true},
        {"--save-dir", "DIR", "on exit, write each station's console into DIR/NUMBER.ocf"},
    };
    return table;
}

std::string SimModemHelp()
{
    return "\n"
           "Modem (the console is reached through a simulated Hayes modem):\n" +
           options::OptionsHelp(SimModemOptionTable()) +
           "  The modem hangs up on ATH after the \"+++\" escape (1 s guard time on each side). A\n"
           "  pseudo-terminal carries no DTR, so dropping DTR is not seen as a hang-up.\n";
}

namespace {
// Takes whole milliseconds up to 600000, ten minutes. The check of end refuses anything left over:
// "1500" gives 1500 ms, while "15s" stops at the s and fails, as do an empty text, a minus sign
// and a number too big for unsigned. On failure value keeps what it held.
bool ParseMs(std::string_view text, std::chrono::milliseconds& value)
{
    unsigned ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc() || end != text.data() + text.size() || ms > 600000) return false;
    value = std::chrono::milliseconds(ms);
    return true;
}
}  // namespace

// A refused value returns before cli is changed, so -1 leaves the options as they were. When a
// single-valued option is repeated the last one wins; only --station adds up.
int ApplySimModemOption(const std::string& name, const std::string& value, SimModemCli& cli, std::string& error)
{
    const std::string_view arg = name;
    const std::string_view text = value;
    if (arg == "--modem") {
        cli.enabled = true;
    } else if (arg == "--dial-result") {
        const auto outcome = ParseDialOutcome(value);
        if (!outcome) {
            error =
                "--dial-result takes connect, busy, noanswer, nocarrier, nodialtone, delayed, blacklisted or "
                "silent";
            return -1;
        }
        cli.modem.dialOutcome = *outcome;
    } else if (arg == "--connect-delay") {
        if (!ParseMs(text, cli.modem.connectDelay)) {
            error = "--connect-delay takes milliseconds (0 to 600000)";
            return -1;
        }
    } else if (arg == "--ring") {
        cli.modem.ringing = true;
    } else if (arg == "--carrier-loss") {
        // Parsed into a local because the option is optional: 0 means a loss right at CONNECT,
        // while no value means never.
        std::chrono::milliseconds after{};
        if (!ParseMs(text, after)) {
            error = "--carrier-loss takes milliseconds (0 to 600000)";
            return -1;
        }
        cli.modem.carrierLossAfter = after;
    } else if (arg == "--profile") {
        if (text != "verbose" && text != "numeric" && text != "quiet") {
            error = "--profile takes verbose, numeric or quiet";
            return -1;
        }
        // Both flags are set each time, so a later --profile fully replaces an earlier one:
        // numeric and then quiet ends with storedNumeric false.
        cli.modem.storedNumeric = text == "numeric";
        cli.modem.storedQuiet = text == "quiet";
    } else if (arg == "--caller-hangs-up") {
        cli.modem.callerHangsUp = true;
    } else if (arg == "--station") {
        auto given = ParseStationOption(text, error);
        if (!given) return -1;
        for (const SimStationOption& other : cli.stations) {
            // Compared by key, not by spelling: 555-0101 and 5550101 are one number to the modem,
            // which could reach only one of the two consoles.
            if (DialKey(other.number) == DialKey(given->number)) {
                error = "--station " + given->number + " is given twice";
                return -1;
            }
        }
        cli.stations.push_back(std::move(*given));
    } else if (arg == "--save-dir") {
        if (value.empty()) {
            error = "--save-dir takes a folder";
            return -1;
        }
        cli.saveDir = value;
    } else {
        return 0;
    }
    return 1;
}

// Needs the complete set of options, since they may come in any order. savePathGiven changes only
// the wording of the refusal.
std::string SimModemUsageProblem(const SimModemCli& cli, bool savePathGiven)
{
    if (!cli.enabled && !cli.stations.empty()) return "--station needs --modem";
    if (!cli.saveDir.empty() && cli.stations.empty()) {
        return savePathGiven ? "--save-dir takes the consoles of --station; --save keeps the one console"
                             : "--save-dir takes the consoles of --station";
    }
    return {};
}

namespace {

// Each station's console from its file, with the options of the modem's own console (faults,
// pace, timing) and its frame log lines marked with its number.
bool StationConsoles(const ConsoleOptions& base, const SimModemCli& cli, std::vector<SimStationOptions>& stations)
{
    for (const SimStationOption& given : cli.stations) {
        SimStationOptions station;
        station.number = given.number;
        station.console = base;
        std::string error;
        if (!LoadConsoleFile(given.file, station.console.config, &error)) {
            std::fprintf(stderr, "orvo-sim: %s: %s\n", given.file.c_str(), error.c_str());
            return false;
        }
        // An empty text (firmware= with nothing after it) still counts as given and overrides the
        // default. Without a serial the number supplies one, SIM-5550101 for 555-0101, so that the
        // stations do not share base's.
        station.console.firmwareVersion = given.firmwareVersion.value_or(base.firmwareVersion);
        station.console.serialNumber = given.serialNumber.value_or(DerivedSerialNumber(given.number));
        if (base.log) {
            // The closure outlives this loop, so it holds its own copies of the log function and
            // the mark.
            station.console.log = [log = base.log, mark = "[" + given.number + "] "](const std::string& line) {
                log(mark + line);
            };
            base.log("station " + given.number + ": " + given.file + ", firmware " +
                     station.console.firmwareVersion + ", serial " + station.console.serialNumber);
        }
        stations.push_back(std::move(station));
    }
    return true;
}

}  // namespace

int RunSimModemConsole(ConsoleOptions console, const std::string& linkPath, const SimModemCli& cli,
                       const sigset_t& stopSignals, const std::string& savePath)
{
    SimModemConsoleOptions options;
    if (!StationConsoles(console, cli, options.stations)) return 1;
    if (!cli.saveDir.empty()) {
        std::error_code ec;
        // Checked before the run, so a mistyped folder is reported now and not on exit, when the
        // consoles should be saved. With the error code a failed query does not throw and counts
        // as no folder.
        if (!std::filesystem::is_directory(cli.saveDir, ec)) {
            std::fprintf(stderr, "orvo-sim: %s is not a folder\n", cli.saveDir.c_str());
            return 1;
        }
    }
    options.modem = cli.modem;
    // Must come before console is moved into options below, which may leave its log empty.
    options.modem.log = console.log;  // the modem's lines go with the frame log
    options.console = std::move(console);
    options.linkPath = linkPath;
    SimModemConsole sim(std::move(options));
    if (int error = sim.Start(); error != 0) {
        std::fprintf(stderr, "orvo-sim: cannot start the modem: %s\n", std::strerror(error));
        return 1;
    }
    std::printf("%s\n", sim.DevicePath().c_str());
    // When stdout is a pipe the path would otherwise sit in the buffer while sigwait blocks, and a
    // program waiting for it would never open the device.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    const ConsoleConfig held = sim.Engine().Config();
    sim.Stop();
    // Read after Stop, when the driver no longer feeds the engines; they belong to sim and are
    // still there.
    int violations = sim.Engine().Violations();
    for (const std::string& number : sim.StationNumbers()) violations += sim.Station(number)->Violations();
    ReportViolationCount(violations);
    // A failed save sets this to 1 without returning, so the remaining consoles are still written.
    int status = 0;
    if (!savePath.empty()) {
        std::string error;
        if (!SaveConsoleFile(savePath, held, &error)) {
            std::fprintf(stderr, "orvo-sim: %s: %s\n", savePath.c_str(), error.c_str());
            status = 1;
        }
    }
    if (!cli.saveDir.empty()) {
        for (const SimStationOption& given : cli.stations) {
            // The key names the file, 5550101.ocf for 555-0101. Station finds a console for each
            // entry because options.stations was filled from the same list.
            const std::string path =
                (std::filesystem::path(cli.saveDir) / (DialKey(given.number) + ".ocf")).string();
            std::string error;
            if (!SaveStationConsoleFile(path, given.file, sim.Station(given.number)->Config(), &error)) {
                std::fprintf(stderr, "orvo-sim: %s: %s\n", path.c_str(), error.c_str());
                status = 1;
            }
        }
    }
    return status;
}

void ReportViolations(const ConsoleEngine& engine) { ReportViolationCount(engine.Violations()); }

void ReportViolationCount(int count)
{
    std::fprintf(stderr, "orvo-sim: %d protocol violation%s\n", count, count == 1 ? "" : "s");
}

}  // namespace orvo::sim
