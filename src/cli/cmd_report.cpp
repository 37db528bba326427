// orvoconf report: the plain-text report of a system.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "model/atomic_file.h"
#include "model/report.h"

#include <cstring>
#include <ostream>

namespace orvo::cli {

namespace {

class ReportCommand : public Command {
public:
    std::string Name() const override { return "report"; }
    std::string Summary() const override { return "write the text report of a system file"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf report FILE [--output OUT|-]\n"
               "Writes the report of the system in FILE, CR LF line ends, to FILE.txt or to OUT;\n"
               "with --output - it goes to standard output, byte for byte the same.\n";
    }

    int Run(const std::vector<std::string>& args, CliIo& io) override
    {
        std::string file;
        std::string output;
        bool outputGiven = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--output" || args[i] == "-o") {
                if (i + 1 >= args.size() || outputGiven) {
                    return UsageError(io, "--output needs one OUT");
                }
                output = args[++i];
                outputGiven = true;
            } else if (args[i].size() > 1 && args[i][0] == '-') {
                return UsageError(io, "unknown option '" + args[i] + "'");
            } else if (file.empty()) {
                file = args[i];
            } else {
                return UsageError(io, "unexpected argument '" + args[i] + "'");
            }
        }
        if (file.empty() || (outputGiven && output.empty())) {
            return UsageError(io, "expected FILE");
        }
        COrvoConfigureDoc doc;
        if (!OpenSystem(Name(), file, doc, io.err)) {
            return kExitFailure;
        }
        if (output == "-") {
            io.out << ReportText(doc);
            io.out.flush();
            return io.out ? kExitOk : kExitFailure;
        }
        const std::string target = outputGiven ? output : doc.ReportPath();
        const FileResult written = WriteFileAtomically(target, ReportText(doc));
        if (!written.ok()) {
            io.err << "orvoconf report: cannot write " << target << " (" << std::strerror(written.systemError) << ")\n";
            return kExitFailure;
        }
        return kExitOk;
    }

private:
    static int UsageError(CliIo& io, const std::string& problem)
    {
        io.err << "orvoconf report: " << problem << "; see orvoconf report --help\n";
        return kExitUsage;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(ReportCommand);

}  // namespace orvo::cli
