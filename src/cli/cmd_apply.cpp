// orvoconf apply: partial JSON of the dump schema applied to a system file.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/config_json.h"
#include "cli/exit_codes.h"

#include <fstream>
#include <istream>
#include <ostream>

namespace orvo::cli {

namespace {

// Works on a document in memory and writes FILE only as the last step, so each earlier return
// leaves the file as it was.
class ApplyCommand : public Command {
public:
    std::string Name() const override { return "apply"; }
    std::string Summary() const override { return "apply JSON changes to a system file"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf apply FILE CHANGES.json\n"
               "Applies CHANGES.json (- for standard input), any subset of the keys of\n"
               "`orvoconf dump` (an array given has its full length; objects may be partial),\n"
               "through the same checks as the dialogs, and saves FILE. The first refusal is\n"
               "an error naming the field, e.g.\n"
               "  pumps[3].hoses[7].percent: 150 is not within 0..100\n"
               "and FILE stays untouched. Changing a configuration item marks the system as\n"
               "needing synchronisation unless needsSync is given.\n";
    }

    std::string FileKinds() const override { return "ocf|json"; }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        // No options are declared, so the table is empty. A result other than 0 is the exit status
        // to end with.
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 2) {
            io.err << "orvoconf apply: expected FILE and CHANGES.json; see orvoconf apply --help\n";
            return kExitUsage;
        }
        nlohmann::json changes;
        std::string error;
        bool read = false;
        // Only the exact word - means standard input; a file of that name can still be given as
        // ./-.
        if (args[1] == "-") {
            read = ReadChangesJson(io.in, changes, error);
        } else {
            // Opened here rather than in ReadChangesJson so that a file that cannot be read gets a
            // message of its own, apart from one whose JSON is bad.
            std::ifstream in(args[1], std::ios::binary);
            if (!in) {
                io.err << "orvoconf apply: cannot read " << args[1] << '\n';
                return kExitFailure;
            }
            read = ReadChangesJson(in, changes, error);
        }
        if (!read) {
            io.err << "orvoconf apply: " << args[1] << " is not valid JSON (" << error << ")\n";
            return kExitFailure;
        }
        // The changes have been parsed by now, so bad JSON is reported before the system file is
        // even opened.
        COrvoConfigureDoc doc;
        if (!OpenSystem(Name(), args[0], doc, io.err)) {
            return kExitFailure;
        }
        if (!doc.OpenedSystemFile() && !doc.OpenedEmptyFile()) {
            // The save would replace text of another kind with a system; an empty file is a new one.
            io.err << "orvoconf apply: " << args[0] << " is not a system file.\n";
            return kExitFailure;
        }
        // An empty string means that all was accepted. After a refusal doc is simply dropped,
        // whatever part of the changes it already took.
        const std::string refusal = ApplyJson(changes, doc);
        if (!refusal.empty()) {
            io.err << "orvoconf apply: " << refusal << '\n';
            return kExitFailure;
        }
        // Marks the document as changed before it is saved, even if the JSON held the values it
        // already had.
        doc.SetModifiedFlag();
        return SaveSystem(Name(), args[0], doc, io.err) ? kExitOk : kExitFailure;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(ApplyCommand);

}  // namespace orvo::cli
