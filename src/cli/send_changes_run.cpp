/*
 * Brings the console into line with a system file by sending just the differences. The document is
 * opened and the session connected, PrepareChanges compares the two and plans the steps, and the
 * differences are printed before a dry run stops or the user is asked. SendPreparedChanges then
 * carries out the plan, calling back to keep a history copy before the send and to report items as
 * they go. The exit code follows from the outcome and from whether the file could be saved.
 */
#include "cli/send_changes_run.h"

#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/history_keeping.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_messages.h"
#include "protocol/frame_trace.h"
#include "protocol/send_changes.h"

#include <filesystem>
#include <ostream>
#include <string_view>

namespace orvo::cli {
namespace {

constexpr const char* kNothingSent = "Nothing was sent.";

void PrintDifferences(const ChangeSet& changes, std::ostream& out)
{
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

// A history entry ("NAME.ocf.history/ENTRY.ocf") stays as it was kept; the copies of its
// send belong to the system NAME.ocf. Empty for an ordinary system file.
std::string SystemOfEntry(const std::string& path)
{
    // For "/a/S.ocf.history/1.ocf" the folder is "S.ocf.history"; cutting the suffix and joining
    // the parent gives "/a/S.ocf". A folder named just ".history" is not longer than the suffix
    // and gives an empty string.
    constexpr std::string_view kSuffix = ".history";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string name = folder.filename().string();
    if (name.size() <= kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return {};
    }
    return (folder.parent_path() / name.substr(0, name.size() - kSuffix.size())).string();
}

}  // namespace

int RunSendChanges(CliIo& io, const ConsoleSessionOptions& options, const SendChangesRequest& request)
{
    // Refused before the file is opened or the console is contacted. A dry run needs no
    // confirmation, so it may run without a terminal.
    if (!request.yes && !request.dryRun && !io.interactive) {
        return UsageError(io, "send", "no terminal to confirm the send on; give --yes");
    }
    COrvoConfigureDoc doc;
    if (!OpenForTransfer(request.path, doc, io.err)) return kExitUsage;

    ConsoleSession session(io, options);
    if (session.Connect(doc, true) != 0) {
        return kExitUsage;  // nothing was sent
    }
    TerminalMessages messages(io, request.yes);
    SendChangesOptions send;
    send.sequence = session.sequenceOptions();
    send.sequence.timings.updatePause = request.pause;

    ChangeSet changes = PrepareChanges(doc, session.connection(), messages, send.sequence);
    if (changes.result != 0) {
        session.End();
        io.err << kNothingSent << '\n';
        return kExitUsage;
    }
    PrintDifferences(changes, io.out);
    if (request.dryRun) {
        if (!changes.plan.Empty()) PrintFrames(changes.plan, io.out);
        io.out.flush();
        session.End();
        return kExitOk;
    }
    // Flushed so that the differences are on the screen before the question about them appears.
    io.out.flush();
    if (!changes.plan.Empty()) {
        // Counts the differences and not the frames, so the number matches the list printed above.
        const std::size_t n = changes.differences.size();
        if (!messages.AskYesNo("Send " + std::to_string(n) + (n == 1 ? " change" : " changes") + " to the Orvo?",
                               MessageAnswer::kNo, MessageIcon::kWarning)) {
            session.End();
            io.err << kNothingSent << '\n';
            return kExitUsage;
        }
    }
    // Sending a history entry files its copies under the system it came from. A non-empty entryOf
    // also keeps the entry itself from being overwritten after the send.
    const std::string entryOf = SystemOfEntry(request.path);
    const std::string historyOf = entryOf.empty() ? request.path : entryOf;
    send.beforeSend = [&](const COrvoConfigureDoc& before) {
        KeepHistory(before, historyOf, HistoryKind::kBeforeSend, io.err);
    };
    send.itemSent = [&io](const std::string& text) { Notices(io) << text << '\n'; };
    // The change set is moved in here, so it must not be read afterwards. The callbacks in send
    // refer to locals of this function.
    const SendChangesOutcome outcome = SendPreparedChanges(doc, std::move(changes), session.connection(), messages,
                                                           send);
    session.End();
    // Both conditions are needed: nothing sent is a failure here only if the outcome did not
    // succeed, and a send that failed part-way goes on to save the file.
    if (outcome.NothingSent() && !outcome.Succeeded()) {
        io.err << kNothingSent << '\n';
        return kExitUsage;
    }
    // Also after a failure: the file then keeps saying it needs synchronising.
    if ((entryOf.empty() && !SaveAfterTransfer(request.path, doc, io.err)) || !outcome.Succeeded()) {
        return kExitFailure;
    }
    // A sent copy goes into the history only for a verified outcome, and after the file was saved,
    // or its saving skipped for a history entry.
    if (outcome.status == SendChangesStatus::kVerified) {
        KeepHistory(doc, historyOf, HistoryKind::kSent, io.err);
    }
    return kExitOk;
}

}  // namespace orvo::cli
