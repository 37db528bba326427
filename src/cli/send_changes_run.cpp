#include "cli/send_changes_run.h"

#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "messages/console_messages.h"
#include "messages/workflow_messages.h"
#include "model/config_diff.h"
#include "model/console_identity.h"
#include "model/orvo_configure_doc.h"
#include "protocol/frame_trace.h"
#include "protocol/run_send.h"

#include <optional>
#include <ostream>
#include <string_view>

namespace orvo::cli {
namespace {

constexpr const char* kNothingSent = "Nothing was sent.";

void PrintDifferences(const ChangeSet& changes, std::ostream& out)
{
    if (!changes.makerDifference.empty()) out << changes.makerDifference << '\n';
    if (changes.plan.Empty()) {
        out << kNoDifferencesText << '\n';
        return;
    }
    out << "Differences, console against file:\n";
    for (const std::string& line : ComparisonLines(changes.differences)) {
        out << "  " << line << '\n';
    }
}

// When a step has pumps, they run parallel to its frames: pumps[i] names the pump of frames[i], so
// that list must be at least as long as the frame list.
void PrintFrames(const ChangePlan& plan, std::ostream& out)
{
    out << "Frames that would be sent:\n";
    for (const PlannedStep& step : plan.steps) {
        for (std::size_t i = 0; i < step.frames.size(); ++i) {
            out << "  " << UpdateStepName(step.step);
            if (!step.pumps.empty()) out << ", pump " << step.pumps[i];
            out << ": " << FormatFrame(step.frames[i].data(), step.frames[i].size()) << '\n';
        }
    }
}

// After a history entry went to the console: its system no longer says what the console holds
// (unless it holds the same configuration as the entry), so it is marked as needing
// synchronisation, and the user is told.
void MarkSystemOfEntry(const std::string& system, const COrvoConfigureDoc& entry, bool partly, CliIo& io)
{
    COrvoConfigureDoc doc;
    if (!doc.OnOpenDocument(system).ok) return;  // an entry of a system that is gone
    if (doc.m_bNeedsSync == 1 || (!partly && DiffConfigs(doc.m_config, entry.m_config).empty())) return;
    doc.MarkNeedsSync();
    const DocResult saved = doc.OnSaveDocument(system);
    if (!saved.ok) {
        PrintFileError("send", saved, io.err, "could not mark the system as needing synchronisation:");
        return;
    }
    Notices(io) << system << " now needs synchronising: the console holds "
                << (partly ? "part of the history entry" : "the history entry") << ", not this system.\n";
}

}  // namespace

int RunSendChanges(CliIo& io, const ConsoleSessionOptions& options, const SendChangesRequest& request)
{
    if (!request.yes && !request.dryRun && !io.interactive) {
        return UsageError(io, "send", "no terminal to confirm the send on; give --yes");
    }
    COrvoConfigureDoc doc;
    if (!OpenToSend(request.path, doc, io.err)) return kExitUsage;

    ConsoleSession session(io, options);
    // The log-in takes the console's pump maker into the record; the plan is the file's.
    const int fileMaker = doc.m_config.pumpMaker;
    if (session.Connect(doc, true) != 0) {
        return kExitUsage;  // nothing was sent
    }
    doc.m_config.pumpMaker = fileMaker;
    if (!AdmitConsoleFor(request.path, doc, request.acceptConsole, io.err, !request.dryRun)) {
        session.End();
        return kExitUsage;
    }
    TerminalMessages messages(io, request.yes);
    SendChangesOptions send;
    send.sequence = Asking(session.sequenceOptions(), messages);
    send.sequence.timings.updatePause = request.pause;
    send.prepared = [&](const ChangeSet& changes) {
        PrintDifferences(changes, io.out);
        if (request.dryRun && !changes.plan.Empty()) PrintFrames(changes.plan, io.out);
        io.out.flush();
    };
    send.confirm = [&](const ChangeSet& changes) {
        if (request.dryRun) return false;
        const std::size_t n = changes.differences.size();
        std::string question = "Send " + std::to_string(n) + (n == 1 ? " change" : " changes") + " to the Orvo?";
        if (changes.plan.otherMaker) question = "Send every item (the pump makers differ) to the Orvo?";
        return messages.AskYesNo(question, MessageAnswer::kNo, MessageIcon::kWarning);
    };
    const std::string station = StationOfPath(request.path);
    const bool isEntry = station != request.path;
    send.beforeSend = [&](const COrvoConfigureDoc& before) {
        KeepHistory(before, station, HistoryKind::kBeforeSend, io.err);
    };
    send.itemSent = [&io](const std::string& text) { Notices(io) << text << '\n'; };
    // The file says what the console now holds (or, after a failure, that it needs
    // synchronising); an entry's system is marked instead.
    const auto record = [&](bool partly) {
        if (isEntry) MarkSystemOfEntry(station, doc, partly, io);
        return isEntry || SaveAfterTransfer("send", request.path, doc, io.err, "the system as sent");
    };
    // What the outcome leaves in the files, and the exit status.
    const auto conclude = [&](const SendChangesOutcome& outcome) {
        if (request.dryRun && outcome.status != SendChangesStatus::kReadFailed) return kExitOk;
        if (outcome.NothingSent() && !outcome.Succeeded()) {
            io.err << kNothingSent << '\n';
            return kExitUsage;
        }
        if (outcome.status == SendChangesStatus::kVerified) {
            if (!record(false)) return kExitFailure;
            KeepHistory(doc, station, HistoryKind::kSent, io.err);
            return kExitOk;
        }
        return record(!outcome.Succeeded()) && outcome.Succeeded() ? kExitOk : kExitFailure;
    };
    std::optional<int> concluded;
    send.finished = [&](const SendChangesOutcome& outcome) {
        // A dry run sends nothing, so only a failed read has anything to say.
        if (!request.dryRun || outcome.status == SendChangesStatus::kReadFailed)
            ShowSendChanges(outcome, messages);
        // Every planned item sent is a whole send: it is recorded before the session ends, so a
        // signal that came meanwhile ends the run as interrupted with the file saying what was sent.
        const bool complete = outcome.status == SendChangesStatus::kVerified ||
                              outcome.status == SendChangesStatus::kNotVerified;
        if (complete && !concluded) concluded = conclude(outcome);
        session.End();
    };
    const SendChangesOutcome outcome = RunSend(doc, session.connection(), send);
    return concluded ? *concluded : conclude(outcome);
}

}  // namespace orvo::cli
