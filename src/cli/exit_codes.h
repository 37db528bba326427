#pragma once
// The exit codes of orvoconf, named once and listed in --help.

namespace orvo::cli {

enum ExitCode : int {
    kExitOk = 0,       // success; for diff and compare: no differences
    kExitFailure = 1,  // the command failed (message on stderr); for diff and compare: differences
    kExitUsage = 2,    // usage error; for diff and compare: trouble
};

inline constexpr const char* kExitCodeHelp =
    "Exit status:\n"
    "  0  success (diff, compare: no differences)\n"
    "  1  failure, message on standard error (diff, compare: differences found)\n"
    "  2  usage error (diff, compare: trouble reading or connecting)\n";

}  // namespace orvo::cli
