/*
 * Writes a system file's configuration to a console and records the outcome in that file. The
 * command line is checked first; --changes is then handed over whole to RunSendChanges, while a
 * plain send opens the file, connects, checks that the console is the expected one, compares if
 * asked, and sends. One document passes through all these steps. A complete send is saved before
 * the session ends, and the exit status depends on the write, the verification and the save
 * together.
 */
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "cli/send_changes_run.h"
#include "messages/console_messages.h"
#include "messages/workflow_messages.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/sequences.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace orvo::cli {
namespace {

// send's own options; the console options come first.
const OptionTable& SendOptions()
{
    // The limit in the --pause-ms text is written out by hand, while RunWith checks against
    // kMaxPauseMs, so a change of one has to be made in the other.
    static const OptionTable table = {
        {"--yes", "", "overwrite without asking"},
        {"--pause-ms", "N", "pause after each item in milliseconds (default 1000, at most 60000)"},
        {"--compare", "", "read the console first and show what the send would change"},
        {"--verify", "",
         "read the console back afterwards and compare the items sent; the\n"
         "synchronisation is recorded only when they match"},
        {"--changes", "",
         "read the console first, print what differs and send only that\n"
         "(the configuration version first, the console setup last), then\n"
         "read back and compare what was sent; what the console held is kept\n"
         "as a before-send history entry"},
        {"--dry-run", "",
         "with --changes: print the differences and the frames that would be\n"
         "sent, and send nothing"},
        {"--accept-console", "",
         "take the console that answers as this station's console, although\n"
         "another one was recorded for it"},
    };
    return table;
}

class SendCommand : public ConsoleCommand {
public:
    std::string Name() const override { return "send"; }
    std::string Summary() const override { return "write a system file's configuration to the console"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf send FILE [--port NAME] [--trace FILE] [--yes] [--pause-ms N]\n"
               "                     [--compare] [--verify] [--accept-console]\n"
               "       orvoconf send FILE --changes [--dry-run] [--yes] [--pause-ms N] [--port NAME]\n"
               "                     [--trace FILE] [--accept-console]\n"
               "Logs in to the console and writes every configuration item of FILE to it, then\n"
               "saves FILE with the time of this synchronisation and keeps a copy in FILE.history.\n"
               "The overwrite is confirmed on the terminal; without a terminal --yes is required.\n"
               "The console that answers must be the one last exchanged with (its serial number,\n"
               "kept in FILE.console); another one is refused unless --accept-console.\n\n" +
               ConsoleOptionsUsage(SendOptions());
    }
    const ExitTable& ExitStatuses() const override
    {
        // Built once and returned by reference. The texts describe the return statements of
        // RunWith and the results of --changes, so they have to change along with them.
        static const ExitTable table = WithInterruptions({
            {kExitOk,
             "sent (and verified, with --verify or --changes); with --changes also:\n"
             "the console already held it"},
            {kExitFailure,
             "a write failed or the read-back did not match (the console may hold\n"
             "part of it), or FILE could not be saved afterwards; without --changes\n"
             "also: nothing was sent for want of a connection, a read or a Yes"},
            {kExitUsage,
             "usage error, or nothing was sent: FILE cannot be used, another console\n"
             "answered; with --changes also: the connection, the console's read or\n"
             "the question answered No"},
        });
        return table;
    }

protected:
    const OptionTable& OwnOptions() const override { return SendOptions(); }

    int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) override
    {
        const bool yes = parsed.Has("--yes");
        const bool compare = parsed.Has("--compare");
        const bool verify = parsed.Has("--verify");
        const bool changes = parsed.Has("--changes");
        const bool dryRun = parsed.Has("--dry-run");
        // Starts from the general console timings, so without --pause-ms their update pause
        // applies.
        Timings timings = ConsoleTimings();
        if (const auto value = parsed.Value("--pause-ms")) {
            long ms = -1;
            // The whole value must be a number: "250x" stops at the x, so end is not the end of
            // the text. An empty value or one too large for long sets ec, and "-5" is read but
            // fails the range test.
            const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), ms);
            if (ec != std::errc() || end != value->data() + value->size() || ms < 0 || ms > kMaxPauseMs) {
                return UsageError(io, Name(), "--pause-ms takes milliseconds 0.." + std::to_string(kMaxPauseMs));
            }
            timings.updatePause = std::chrono::milliseconds(ms);
        }
        const std::vector<std::string>& positional = parsed.positional;
        if (positional.size() != 1) return UsageError(io, Name(), "give one system file");
        // Without --changes a dry run would fall through to the real send below, so the pair is
        // checked before anything else happens.
        if (dryRun && !changes) return UsageError(io, Name(), "--dry-run goes with --changes");
        const bool acceptConsole = parsed.Has("--accept-console");
        // On this way --compare and --verify make no difference, and the terminal test below is
        // not reached. The values are passed by position, and since yes and dryRun are both bool
        // the compiler would not notice them swapped.
        if (changes) {
            // Reading first and verifying afterwards are part of it.
            return RunSendChanges(io, options, {positional[0], yes, dryRun, timings.updatePause, acceptConsole});
        }
        // Tested before the file is opened or the console called, so an unattended run without
        // --yes ends at once.
        if (!yes && !io.interactive) {
            return UsageError(io, Name(), "no terminal to confirm the overwrite on; give --yes");
        }
        const std::string& path = positional[0];

        // A file that cannot be used: nothing was sent, as with --changes.
        COrvoConfigureDoc doc;
        if (!OpenToSend(path, doc, io.err)) return kExitUsage;

        ConsoleSession session(io, options);
        // A failed Connect returns its own status without End. Once it has succeeded, every later
        // return comes after session.End().
        if (int failed = session.Connect(doc, true); failed != 0) return failed;
        // Asked before the console is compared or written to, so a refused one receives no
        // configuration item. With --accept-console the flag is passed on and the decision stays
        // with AdmitConsoleFor.
        if (!AdmitConsoleFor(path, doc, acceptConsole, io.err)) {
            session.End();
            return kExitUsage;
        }
        TerminalMessages messages(io, yes);
        SequenceOptions sequence = Asking(session.sequenceOptions(), messages);
        // The options come from the session, so the pause chosen on the command line has to be put
        // in afterwards.
        sequence.timings.updatePause = timings.updatePause;
        if (compare) {
            const ConsoleComparison before = CompareWithConsole(doc, session.connection(), sequence);
            ShowReadFailure(before.read, messages);
            // The user asked to see the differences first, so a failed read ends the run instead
            // of sending without them.
            if (!before.result.Ok()) {
                session.End();
                io.err << "Nothing was sent.\n";
                return kExitFailure;
            }
            io.out << (before.differences.empty() ? "No differences." : "Differences, console against file:")
                   << '\n';
            for (const std::string& line : ComparisonLines(before.differences)) {
                io.out << "  " << line << '\n';
            }
            // Flushed so that the differences are out before the send starts and the terminal
            // messages follow.
            io.out.flush();
        }
        const SendOutcome outcome = SendToConsole(doc, session.connection(), sequence, verify);
        ShowSend(outcome, messages);
        // Every item sent is a whole send: it is recorded before the session ends, so a signal
        // that came meanwhile ends the run as interrupted with the file saying what was sent.
        const bool complete = outcome.result.Ok() && outcome.EverySent();
        // Record runs only for a complete send, because the && stops at false. A send whose
        // verification fails is still recorded, with false as its third argument.
        const bool recorded = complete && Record(path, doc, outcome.Succeeded(verify), io);
        session.End();
        // ShowSend has already been given the outcome, so no further message is added here.
        if (!outcome.result.Ok()) {
            return kExitFailure;
        }
        // The result is Ok here, yet not every item went out; this is told apart from a write that
        // failed and ends as a failure too.
        if (!complete) {
            io.err << "Nothing was sent.\n";
            return kExitFailure;
        }
        // Success needs both the save and the verdict of the send. With --verify and a mismatch,
        // recorded is true but Succeeded is false, so the file is saved and the status is
        // kExitFailure.
        return recorded && outcome.Succeeded(verify) ? kExitOk : kExitFailure;
    }

private:
    // Saved also after a failed verification: the file then keeps saying it needs
    // synchronising, and no history entry is kept.
    bool Record(const std::string& path, COrvoConfigureDoc& doc, bool succeeded, CliIo& io) const
    {
        // A failed save returns before the history is touched, so no entry is added for a system
        // that FILE itself does not hold.
        if (!SaveAfterTransfer(Name(), path, doc, io.err, "the system as sent")) return false;
        if (succeeded) KeepHistory(doc, path, HistoryKind::kSent, io.err);
        return true;
    }
};

ORVO_REGISTER_COMMAND(SendCommand);

}  // namespace
}  // namespace orvo::cli
