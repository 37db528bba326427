// orvoconf history: the copies kept of a system at each retrieve and send.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "model/config_diff.h"
#include "model/system_history.h"

#include <algorithm>
#include <ostream>

namespace orvo::cli {
namespace {

// Each kept copy is compared with the system as it is on disk now, not with the copy before it, so
// the counts of two rows do not add up to a sequence of changes.
class HistoryCommand : public Command {
public:
    std::string Name() const override { return "history"; }
    std::string Summary() const override { return "list the copies kept of a system at each retrieve and send"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf history FILE\n"
               "Lists the history entries of FILE (kept in FILE.history beside it), newest first,\n"
               "each with how many fields differ from FILE now:\n"
               "  20261220-235501-sent.ocf       sent       same as the system\n"
               "  20261220-235500-retrieved.ocf  retrieved  2 differences\n"
               "`orvoconf diff FILE.history/ENTRY FILE` shows the fields. A copy is kept after every\n"
               "successful retrieve and send while the setting \"Keep History\" is on; the newest\n"
               "50 are kept.\n";
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 1) {
            io.err << "orvoconf history: give one system file; see orvoconf history --help\n";
            return kExitUsage;
        }
        const std::string& path = args[0];
        COrvoConfigureDoc current;
        // Opened before the listing because every row is compared with this document; if it cannot
        // be read, no entry is shown.
        if (!OpenSystem(Name(), path, current, io.err)) return kExitFailure;

        const std::vector<HistoryEntry> entries = ListHistory(path);
        // Having no entries is a normal result: the message goes through Notices, io.out gets
        // nothing and the exit code is kExitOk.
        if (entries.empty()) {
            Notices(io) << "No history entries for " << path << ".\n";
            return kExitOk;
        }
        std::size_t width = 0;
        // The longest name sets the column. With names of 24 and 29 characters the width is 29, so
        // the next column starts after 31 characters and the shorter name is followed by 7 spaces.
        for (const HistoryEntry& entry : entries) width = std::max(width, entry.name.size());
        for (const HistoryEntry& entry : entries) {
            std::string line = entry.name;
            line.resize(width + 2, ' ');
            std::string kind = HistoryKindText(entry.kind);
            // Pads to 11 characters, so "sent" gets 7 spaces and "retrieved" gets 2. A text of 11
            // or more characters still gets one space, which keeps it apart from the result.
            kind.resize(std::max<std::size_t>(11, kind.size() + 1), ' ');
            line += kind;
            COrvoConfigureDoc kept;
            // An unreadable copy costs only its own row; the loop goes on and the exit code does
            // not change.
            if (!LoadHistoryEntry(entry.path, kept).ok) {
                line += "cannot be read";
            } else {
                const std::size_t count = DiffSystems(kept, current).size();
                line += count == 0 ? std::string("same as the system")
                                   : std::to_string(count) + (count == 1 ? " difference" : " differences");
            }
            io.out << line << '\n';
        }
        // Flushed before the test below, so that a write error still hidden in the buffer counts
        // as a failure.
        io.out.flush();
        return io.out ? kExitOk : kExitFailure;
    }
};

ORVO_REGISTER_COMMAND(HistoryCommand);

}  // namespace
}  // namespace orvo::cli
