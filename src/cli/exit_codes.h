#pragma once
// The exit codes of orvoconf, named once; each verb lists its own in --help from its table.

#include <string>
#include <vector>

namespace orvo::cli {

enum ExitCode : int {
    kExitOk = 0,       // success; for diff and compare: no differences
    kExitFailure = 1,  // the command failed (message on stderr); for diff and compare: differences
    kExitUsage = 2,    // usage error; for diff and compare: trouble; for send: nothing was sent
};

// The statuses a console command ends with when a signal stopped it: 128 + the signal.
inline constexpr int kExitInterrupted = 130;  // SIGINT, Ctrl+C
inline constexpr int kExitTerminated = 143;   // SIGTERM

inline constexpr const char* kExitCodeHelp =
    "Exit status:\n"
    "  0  success (diff, compare: no differences)\n"
    "  1  failure, message on standard error (diff, compare: differences found)\n"
    "  2  usage error (diff, compare: trouble reading or connecting)\n";

// One row of a verb's exit statuses; the meaning may run over several lines.
struct ExitStatus {
    int code;
    std::string meaning;
};
using ExitTable = std::vector<ExitStatus>;

// 0 success, 1 failure, 2 usage error.
const ExitTable& GeneralExitStatuses();
// The general ones and the two signals a console command stops for.
const ExitTable& ConsoleExitStatuses();
// The table with the interrupted rows appended.
ExitTable WithInterruptions(ExitTable table);
// "Exit status:" and one row per status, as the end of a verb's --help.
std::string ExitStatusHelp(const ExitTable& table);

}  // namespace orvo::cli
