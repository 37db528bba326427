// orvoconf dump: a system file as JSON.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/config_json.h"
#include "cli/exit_codes.h"

#include <ostream>

namespace orvo::cli {

namespace {

// The document is a local of Run, so the file is read anew on each call and no state stays in the
// command object.
class DumpCommand : public Command {
public:
    std::string Name() const override { return "dump"; }
    std::string Summary() const override { return "print a system file as JSON"; }
    std::string Usage() const override
    {
        // The key names are plain text, so a key renamed or added in SystemToJson has to be
        // changed here by hand.
        return "Usage: orvoconf dump FILE\n"
               "Prints the system in FILE as JSON (UTF-8): systemName, location (CR LF between\n"
               "lines), telephone, directConnection, keypadSetup, lastSync, needsSync,\n"
               "consoleSetup, pumps (16, each with 8 hoses), receiptHeader, products, tanks,\n"
               "prices, keyCodes, blendRatios. Texts are shown at their full stored width.\n"
               "Values outside their domains in a damaged file show as their defaults.\n";
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        // A non-zero result ends the run with that exit code; only 0 lets the command go on.
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 1) {
            io.err << "orvoconf dump: expected one FILE; see orvoconf dump --help\n";
            return kExitUsage;
        }
        COrvoConfigureDoc doc;
        // OpenSystem gets the error stream for its own messages, so nothing more is printed here.
        if (!OpenSystem(Name(), args[0], doc, io.err)) {
            return kExitFailure;
        }
        // The whole JSON text is built before the first byte is written, with an indent of 2.
        io.out << SystemToJson(doc).dump(2) << '\n';
        return io.out ? kExitOk : kExitFailure;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(DumpCommand);

}  // namespace orvo::cli
