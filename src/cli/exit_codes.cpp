/*
 * Builds the exit-status tables and the help text made from them. The console table is the general
 * one with two signal rows appended, so a changed general row appears in both.
 */
#include "cli/exit_codes.h"

#include <algorithm>

namespace orvo::cli {

const ExitTable& GeneralExitStatuses()
{
    static const ExitTable table = {
        {kExitOk, "success"},
        {kExitFailure, "failure, message on standard error"},
        {kExitUsage, "usage error"},
    };
    return table;
}

ExitTable WithInterruptions(ExitTable table)
{
    table.push_back({kExitInterrupted, "interrupted (Ctrl+C); the console was signed off, nothing saved"});
    table.push_back({kExitTerminated, "ended by SIGTERM; the console was signed off, nothing saved"});
    return table;
}

const ExitTable& ConsoleExitStatuses()
{
    static const ExitTable table = WithInterruptions(GeneralExitStatuses());
    return table;
}

std::string ExitStatusHelp(const ExitTable& table)
{
    std::string text = "Exit status:\n";
    for (const ExitStatus& row : table) {
        std::string code = std::to_string(row.code);
        // Pads to five columns, or two spaces past a longer code: 0 and 130 both fill five. With
        // the indent of two, meanings start after seven characters, matching the seven spaces put
        // after a line break.
        code.resize(std::max<std::size_t>(code.size() + 2, 5), ' ');
        std::string line = "  " + code;
        for (const char c : row.meaning) {
            line += c;
            if (c == '\n') line += "       ";
        }
        text += line + '\n';
    }
    return text;
}

}  // namespace orvo::cli
