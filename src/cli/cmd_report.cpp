// orvoconf report: the plain-text report of a system.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "model/atomic_file.h"
#include "model/report.h"

#include <cstring>
#include <optional>
#include <ostream>

namespace orvo::cli {

namespace {

// One table serves the parser, Options and the help text; the last value of the entry is the short
// form of the option.
const OptionTable& ReportOptions()
{
    static const OptionTable table = {
        {"--output", "OUT|-", "write the report to OUT, or with - to standard output", 'o'},
    };
    return table;
}

// The system is opened before the output is touched, so a FILE that cannot be read leaves an
// earlier report as it was.
class ReportCommand : public Command {
public:
    std::string Name() const override { return "report"; }
    std::string Summary() const override { return "write the text report of a system file"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf report FILE [--output OUT|-]\n"
               "Writes the report of the system in FILE, CR LF line ends, to FILE.txt or to OUT;\n"
               "with --output - it goes to standard output, byte for byte the same.\n\n" +
               OptionsHelp(ReportOptions());
    }

    OptionTable Options() const override { return ReportOptions(); }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, ReportOptions(), parsed); usage != 0) return usage;
        if (parsed.positional.size() > 1)
            return UsageError(io, Name(), "unexpected argument '" + parsed.positional[1] + "'");
        const std::optional<std::string> given = parsed.Value("--output");
        // An empty --output is refused together with a missing FILE, since it would otherwise
        // reach WriteFileAtomically as an empty path.
        if (parsed.positional.empty() || (given && given->empty())) return UsageError(io, Name(), "expected FILE");
        const std::string& file = parsed.positional[0];
        const bool outputGiven = given.has_value();
        const std::string output = given.value_or("");
        COrvoConfigureDoc doc;
        if (!OpenSystem(Name(), file, doc, io.err)) {
            return kExitFailure;
        }
        if (output == "-") {
            io.out << ReportText(doc);
            // Flushed before the test, so an error that shows only when buffered text is written
            // out still counts.
            io.out.flush();
            return io.out ? kExitOk : kExitFailure;
        }
        // An explicit OUT wins over the path the document supplies. Since "-" was taken above, a
        // file of that name has to be given as "./-".
        const std::string target = outputGiven ? output : doc.ReportPath();
        const FileResult written = WriteFileAtomically(target, ReportText(doc));
        if (!written.Ok()) {
            // The system error number kept in the result supplies the reason shown to the user.
            io.err << "orvoconf report: cannot write " << target << " (" << std::strerror(written.systemError)
                   << ")\n";
            return kExitFailure;
        }
        return kExitOk;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(ReportCommand);

}  // namespace orvo::cli
