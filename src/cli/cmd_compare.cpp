// orvoconf compare: the fields in which the console's configuration differs from a system file.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "messages/console_messages.h"
#include "messages/workflow_messages.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"

#include <ostream>

namespace orvo::cli {
namespace {

class CompareCommand : public ConsoleCommand {
public:
    std::string Name() const override { return "compare"; }
    std::string Summary() const override
    {
        return "list the fields in which the console differs from a system file";
    }
    std::string Usage() const override
    {
        return "Usage: orvoconf compare FILE [--port NAME] [--trace FILE]\n"
               "Logs in to the console, reads its whole configuration and prints one line per\n"
               "field that differs from FILE, grouped by item, e.g.\n"
               "  Prices, product 3, Self: console 1.999, file 2.049\n"
               "Neither FILE nor the console is changed. Passwords, the console's date and time\n"
               "and its identification are not compared.\n\n" +
               ConsoleOptionsUsage();
    }
    const ExitTable& ExitStatuses() const override
    {
        static const ExitTable table = WithInterruptions({
            {kExitOk, "the console holds what FILE says"},
            {kExitFailure, "they differ"},
            {kExitUsage, "trouble: usage, the file, the link or a failed read"},
        });
        return table;
    }

protected:
    int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) override
    {
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 1) return UsageError(io, Name(), "give one system file");

        COrvoConfigureDoc system;
        if (!OpenSystem(Name(), args[0], system, io.err)) return kExitUsage;
        // The log-in puts the console's pump maker into the record it is given; the file's
        // own is what is compared.
        COrvoConfigureDoc session = system;
        ConsoleSession link(io, options);
        if (link.Connect(session, true) != 0) return kExitUsage;
        TerminalMessages messages(io);
        const ConsoleComparison comparison = CompareWithConsole(system, link.connection(), link.sequenceOptions());
        ShowReadFailure(comparison.read, messages);
        link.End();
        if (!comparison.result.Ok()) return kExitUsage;
        for (const std::string& line : ComparisonLines(comparison.differences)) {
            io.out << line << '\n';
        }
        io.out.flush();
        if (!io.out) return kExitUsage;
        if (comparison.differences.empty()) {
            Notices(io) << kNoDifferencesText << '\n';
            return kExitOk;
        }
        return kExitFailure;
    }
};

ORVO_REGISTER_COMMAND(CompareCommand);

}  // namespace
}  // namespace orvo::cli
