// orvoconf normalize: a system file read and written again.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"

#include <ostream>

namespace orvo::cli {

namespace {

// The document in memory is the only link between the two files: what OpenSystem could not take
// from IN is not carried over to OUT.
class NormalizeCommand : public Command {
public:
    std::string Name() const override { return "normalize"; }
    std::string Summary() const override { return "read a system file and write it out again"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf normalize IN OUT\n"
               "Reads the system file IN as the program opens it (a damaged file yields what can\n"
               "be read, the rest at its defaults) and writes it to OUT as the program saves it:\n"
               "CR LF line ends, every section, 7 or 8 hose records by pump maker. OUT may be IN.\n";
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        // Both paths are required, so rewriting a file in place means naming it twice.
        if (args.size() != 2) {
            io.err << "orvoconf normalize: expected IN and OUT; see orvoconf normalize --help\n";
            return kExitUsage;
        }
        COrvoConfigureDoc doc;
        // The order matters: when IN cannot be opened the second call is not made and OUT stays
        // untouched. IN has been read into the document before OUT is written, which is why both
        // may be the same path.
        if (!OpenSystem(Name(), args[0], doc, io.err) || !SaveSystem(Name(), args[1], doc, io.err)) {
            return kExitFailure;
        }
        return kExitOk;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(NormalizeCommand);

}  // namespace orvo::cli
