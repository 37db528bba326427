// orvoconf diff: the fields in which two system files differ.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "model/config_diff.h"

#include <ostream>

namespace orvo::cli {

namespace {

class DiffCommand : public Command {
public:
    std::string Name() const override { return "diff"; }
    std::string Summary() const override { return "list the fields in which two system files differ"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf diff A B\n"
               "Lists every field that differs between the systems in A and B, one per line as\n"
               "\"path: valueInA -> valueInB\" with the paths of `orvoconf dump` (0-based), e.g.\n"
               "  prices[2].self: 1999 -> 2049\n"
               "Texts are quoted.\n";
    }
    const ExitTable& ExitStatuses() const override
    {
        static const ExitTable table = {
            {kExitOk, "the two are the same"},
            {kExitFailure, "they differ"},
            {kExitUsage, "trouble: usage, or a file that cannot be read"},
        };
        return table;
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 2) {
            io.err << "orvoconf diff: expected A and B; see orvoconf diff --help\n";
            return kExitUsage;
        }
        COrvoConfigureDoc a;
        COrvoConfigureDoc b;
        // The files are opened in order and the second is not tried when the first fails, so one
        // run reports one bad file.
        if (!OpenSystem(Name(), args[0], a, io.err) || !OpenSystem(Name(), args[1], b, io.err)) {
            return kExitUsage;  // trouble
        }
        const std::vector<FieldDifference> differences = DiffSystems(a, b);
        for (const FieldDifference& difference : differences) {
            io.out << FormatDifference(difference) << '\n';
        }
        // Tested before the result is returned, because a failed write would otherwise pass for a
        // complete list.
        if (!io.out) {
            return kExitUsage;
        }
        // Differences are a result and not an error, yet they return kExitFailure, so that a
        // script can tell them from equal files without reading the output.
        return differences.empty() ? kExitOk : kExitFailure;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(DiffCommand);

}  // namespace orvo::cli
