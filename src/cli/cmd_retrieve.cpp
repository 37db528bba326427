#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "messages/console_messages.h"
#include "messages/workflow_messages.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_transfer.h"

#include <filesystem>
#include <ostream>

namespace orvo::cli {
namespace {

class RetrieveCommand : public ConsoleCommand {
public:
    std::string Name() const override { return "retrieve"; }
    std::string Summary() const override { return "read the console's whole configuration into a system file"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf retrieve FILE [--port NAME] [--trace FILE]\n"
               "Opens FILE (an empty system when it does not exist), logs in to the console,\n"
               "reads every configuration item and saves FILE. On failure FILE is not written.\n"
               "FILE must be writable before the console is reached; should the save still\n"
               "fail, the retrieved system goes to a recovery file in the default folder.\n"
               "A copy goes to FILE.history (see orvoconf history).\n\n" +
               ConsoleOptionsUsage();
    }

protected:
    int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) override
    {
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 1) return UsageError(io, Name(), "give one system file");
        const std::string& path = args[0];

        COrvoConfigureDoc doc;
        std::error_code ec;
        const bool exists = std::filesystem::exists(path, ec);
        if (!exists) {
            doc.OnNewDocument();
        } else if (!OpenForTransfer(path, doc, io.err)) {
            return kExitFailure;
        } else if (!doc.OpenedSystemFile() && !doc.OpenedEmptyFile()) {
            // The save would write a system over text of another kind; an empty file is a new one.
            PrintNotASystemFile(path, io.err);
            return kExitFailure;
        }
        // Nothing is read from the console that could not be kept afterwards.
        if (const DocResult writable = COrvoConfigureDoc::CheckCanSave(path); !writable.ok) {
            PrintFileError(Name(), writable, io.err);
            return kExitFailure;
        }

        ConsoleSession session(io, options);
        if (int failed = session.Connect(doc, exists); failed != 0) return failed;
        TerminalMessages messages(io);
        const RetrieveOutcome read = RetrieveFromConsole(doc, session.connection(), session.sequenceOptions());
        ShowRetrieve(read, messages);
        // Every item read is a whole retrieve: it is saved before the session ends, so a signal
        // that came meanwhile ends the run as interrupted without losing it.
        const bool saved = read.Succeeded() &&
                           SaveAfterTransfer(Name(), path, doc, io.err, "the retrieved system");
        if (saved) {
            KeepHistory(doc, path, HistoryKind::kRetrieved, io.err);
            RecordConsoleFor(path, doc, io.err);
        }
        session.End();
        return saved ? kExitOk : kExitFailure;
    }
};

ORVO_REGISTER_COMMAND(RetrieveCommand);

}  // namespace
}  // namespace orvo::cli
