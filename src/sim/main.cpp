// orvo-sim: the simulated console on a pseudo-terminal, for training, demos and tests.

#include "model/value_domains.h"
#include "orvo_version.h"
#include "protocol/frame.h"
#include "sim/console_file.h"
#include "sim/sim_modem_cli.h"
#include "sim/simulated_console.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

namespace {

using namespace orvo;
using namespace orvo::sim;

// kHelpExit spells these statuses out for users, so the two change together. Status 1 also covers
// a --config file that does not load and a --save file that cannot be written.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kHelp =
    "Usage: orvo-sim [OPTIONS]\n"
    "Runs a simulated Orvo console on a pseudo-terminal and prints the device path to open as\n"
    "its serial port. Every frame is logged in hex on standard error (password digits masked).\n"
    "Stops cleanly on SIGTERM, SIGINT (Ctrl+C) or SIGHUP.\n"
    "\n"
    "Options:\n";

// The names must match the strings main asks for with Has and Value; a row main does not ask for
// would have no effect. The static table is built on first use and lives until exit, so main can
// pass its address to Joined.
const options::OptionTable& SimOptions()
{
    static const options::OptionTable table = {
        {"--link", "PATH", "also keep a symlink PATH pointing at the device (never replaces a file)"},
        {"--config", "FILE.ocf", "start from the configuration of this system file"},
        {"--save", "FILE.ocf", "on exit, write the configuration the console holds into this file"},
        {"--maker", "NAME", "pump maker: None, APS, Bennett, Gilbarco, Tokheim, Wayne (or 0..5)"},
        {"--firmware", "TEXT", "firmware version it reports (up to 10 characters)"},
        {"--serial", "TEXT", "serial number it reports (up to 15 characters)"},
        {"--faults", "RULES", "faults to inject, see below"},
        {"--pace", "", "send and answer at the speed of a 9600 baud line"},
        {"--quiet", "", "no frame log"},
        {"--help", "", "this text", 'h'},
        {"--version", "", "the program's name and version"},
    };
    return table;
}

// The user's account of the grammar ParseFaultRules reads. In the example, the first three frames
// with code 0A get a NAK, reads of 05 go unanswered from the fifth to the eighth (COUNT 4, FIRST
// 5), and the first write of 06 is acknowledged but not stored.
const char* const kFaultHelp =
    "\n"
    "Faults: comma-separated rules [CLASS/]CODE:KIND[:COUNT][@FIRST]\n"
    "  CODE   command code in hex (0A console setup, 05 hoses, 01 firmware or tanks ...), or *\n"
    "  CLASS  optional frame class in hex: 01 query, 11 read, 12 write, FF sign-off\n"
    "  KIND   nak      answer NAK\n"
    "         silence  no answer at all\n"
    "         error    ACK, then an error reply (class 99) in place of the reply\n"
    "         badsum   the reply goes out with a wrong checksum (COUNT counts transmissions)\n"
    "         lateack  ACK only after 6 s, past the program's 5 s wait\n"
    "         drop     hang up in the middle of the reply (a write: instead of its ACK)\n"
    "         garbage  line noise before the reply (a write: before its ACK); COUNT is its\n"
    "                  length in bytes (default 5)\n"
    "         ignore   ACK without acting: a write is not stored, a read gets no reply\n"
    "         dup      the reply (a write: its ACK) goes out twice\n"
    "  COUNT  how many times it acts (default 1, * for always)\n"
    "  FIRST  the matching frame it first acts on, from 1 (default 1)\n"
    "  Example: --faults '0A:nak:3,11/05:silence:4@5,12/06:ignore'\n"
    "  After a line drop the console offers a new device; its path is printed again.\n";

const char* const kHelpExit =
    "\n"
    "Exit status: 0 stopped by a signal, 1 the console could not start, 2 bad usage.\n";

// Returns the exit status so that main can leave with return Usage(...). The text goes to standard
// error because standard output carries the device path, which a script may read.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "orvo-sim: %s\nTry 'orvo-sim --help'.\n", message.c_str());
    return kExitUsage;
}

// Accepts a name in either letter case or the maker's number. On no match it returns false and
// leaves maker as it was.
bool ParseMaker(std::string_view text, std::int32_t& maker)
{
    for (const auto& entry : PumpMakerTable()) {
        std::string_view name = entry.text;
        bool same = name.size() == text.size();
        for (std::size_t i = 0; same && i < name.size(); ++i) {
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(text[i]));
        }
        // The number is compared as text, in the form to_string gives: 3 matches the entry with
        // value 3, but 03 and +3 do not.
        if (same || text == std::to_string(entry.value)) {
            maker = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    SimulatedConsoleOptions options;
    std::string configPath;
    std::string savePath;
    std::string makerText;
    bool quiet = false;
    SimModemCli modemCli;
    std::vector<FaultRule> faultRules;
    bool pace = false;

    const std::vector<std::string> args(argv + 1, argv + argc);
    options::ParsedArgs parsed;
    const options::OptionTable table = options::Joined({&SimOptions(), &SimModemOptionTable()});
    if (const std::string problem = options::ParseOptions(args, table, parsed); !problem.empty())
        return Usage(problem);
    // Help and version come before the check for stray arguments, so such an argument does not
    // keep the user from the help; a problem ParseOptions reports still does.
    if (parsed.Has("--help")) {
        std::fputs(kHelp, stdout);
        std::fputs(options::OptionsHelp(SimOptions()).c_str(), stdout);
        std::fputs(kFaultHelp, stdout);
        std::fputs(SimModemHelp().c_str(), stdout);
        std::fputs(kHelpExit, stdout);
        return kExitOk;
    }
    if (parsed.Has("--version")) {
        std::printf("orvo-sim %s\n", ORVO_VERSION);
        return kExitOk;
    }
    if (!parsed.positional.empty()) return Usage("unexpected argument " + parsed.positional[0]);
    options.linkPath = parsed.Value("--link").value_or("");
    configPath = parsed.Value("--config").value_or("");
    savePath = parsed.Value("--save").value_or("");
    makerText = parsed.Value("--maker").value_or("");
    if (const auto text = parsed.Value("--firmware")) {
        if (text->size() > item_length::kFirmwareVersion) return Usage("--firmware takes up to 10 characters");
        options.console.firmwareVersion = *text;
    }
    if (const auto text = parsed.Value("--serial")) {
        if (text->size() > item_length::kSerialNumber) return Usage("--serial takes up to 15 characters");
        options.console.serialNumber = *text;
    }
    if (const auto text = parsed.Value("--faults")) {
        std::string error;
        auto rules = ParseFaultRules(*text, &error);
        if (!rules) return Usage(error);
        options.console.faults = *rules;
        // A second copy, because options is moved into the console further down and the start line
        // prints the rules after that. The local pace is kept for the same reason.
        faultRules = *rules;
    }
    pace = parsed.Has("--pace");
    options.console.pace = pace;
    quiet = parsed.Has("--quiet");
    // Goes by the table, not by the command line: the values of one option are applied in turn
    // before those of the next, whatever order the user mixed them in.
    for (const options::OptionSpec& entry : SimModemOptionTable()) {
        for (const std::string& value : parsed.All(entry.name)) {
            std::string error;
            if (ApplySimModemOption(entry.name, value, modemCli, error) < 0) return Usage(error);
        }
    }
    if (const std::string problem = SimModemUsageProblem(modemCli, !savePath.empty()); !problem.empty())
        return Usage(problem);

    // The file comes first and --maker second, since both write into the same config: a file that
    // says Wayne with --maker aps starts as APS. In the other order the file could overwrite the
    // option.
    if (!configPath.empty()) {
        std::string error;
        if (!LoadConsoleFile(configPath, options.console.config, &error)) {
            std::fprintf(stderr, "orvo-sim: %s: %s\n", configPath.c_str(), error.c_str());
            return kExitFailure;
        }
    }
    if (!makerText.empty() && !ParseMaker(makerText, options.console.config.pumpMaker)) {
        return Usage("unknown pump maker " + makerText);
    }

    // A steady clock keeps the log's times from jumping when the system time is set. If the first
    // line gives 5000 ms and a frame is logged at 250 ms, that frame belongs to 5250 ms.
    const auto started = std::chrono::steady_clock::now();
    if (!quiet) {
        // The log's times count from here; this line ties them to the calendar.
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::fprintf(stderr, "orvo-sim: log times in ms from %lld ms after 1970-01-01 00:00:00 UTC\n",
                     static_cast<long long>(wall.count()));
        options.console.log = [started](const std::string& line) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            std::fprintf(stderr, "%7lld ms %s\n", static_cast<long long>(ms.count()), line.c_str());
        };
    }

    // Every violation is reported, quiet or not: a test that drives the console reads them.
    options.console.violation = [](const std::string& text) {
        std::fprintf(stderr, "orvo-sim: %s\n", text.c_str());
    };

    // A closed standard output must not end the console when it prints a new device path.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are taken by sigwait below, never by the console's thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before the console's thread starts, because a new thread inherits the mask of its
    // creator. A thread with these signals unblocked could take a SIGTERM itself, and the default
    // action would end the process without the save below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // With a modem the rest of main is not used: RunSimModemConsole gets the blocked signal set
    // and the save path, and its result is the exit status.
    if (modemCli.enabled) {
        return RunSimModemConsole(std::move(options.console), options.linkPath, modemCli, stopSignals, savePath);
    }

    SimulatedConsole console(std::move(options));
    if (int error = console.Start(); error != 0) {
        std::fprintf(stderr, "orvo-sim: cannot start the console: %s\n", std::strerror(error));
        return kExitFailure;
    }
    // Prints later paths in the same form as the first one below, so a reader can take the last
    // line as the current device. Without the flush a line would sit in the buffer when standard
    // output is a pipe or a file.
    console.SetReopenHook([](const std::string& path) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    });
    std::printf("%s\n", console.DevicePath().c_str());
    std::fflush(stdout);
    if (!quiet) {
        const ConsoleConfig held = console.Config();
        const std::string faults = FormatFaultRules(faultRules);
        std::fprintf(stderr, "orvo-sim: console on %s, pump maker %s%s%s%s\n", console.DevicePath().c_str(),
                     DomainText(PumpMakerTable(), held.pumpMaker), pace ? ", paced" : "",
                     faults.empty() ? "" : ", faults ", faults.c_str());
    }

    int signal = 0;
    // Blocks main until one of the three signals arrives; one sent after the mask was set has
    // stayed pending and ends the wait at once. Which signal it was makes no difference.
    sigwait(&stopSignals, &signal);
    // A copy of what the console holds at the end of the run, taken before Stop; --save writes
    // this one, not the starting configuration.
    const ConsoleConfig held = console.Config();
    console.Stop();
    ReportViolations(console.Engine());

    // A failed save gives status 1 although the console ran to its end, so a script does not take
    // an old file for the result.
    if (!savePath.empty()) {
        std::string error;
        if (!SaveConsoleFile(savePath, held, &error)) {
            std::fprintf(stderr, "orvo-sim: %s: %s\n", savePath.c_str(), error.c_str());
            return kExitFailure;
        }
    }
    return kExitOk;
}
