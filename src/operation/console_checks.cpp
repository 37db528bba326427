// The console transfer launchers: retrieve, send, compare and the send of only what changed
// behind the Communicating dialog, on the one transfer path the command line takes as well;
// the history copies around them.
#include "operation/link_controller.h"

#include "model/console_identity.h"
#include "model/history_copy.h"
#include "operation/protocol_trace_hub.h"

#include "messages/messages.h"
#include "messages/workflow_messages.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/run_send.h"

#include <optional>

namespace orvo {

namespace {

constexpr const char* kNoRetrieveThreadText =
    "Error! Could not start a thread to retrieve the Orvo's current configuration.";
constexpr const char* kNoSendThreadText = "Error! Could not start a thread to update the Orvo's configuration.";

// systemPath: the history's system; a copy of what the console held has no path of its own.
void KeepHistory(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind, bool keepHistory,
                 Messages& messages)
{
    const HistoryResult kept = KeepHistoryCopy(doc, systemPath, kind, keepHistory);
    // A copy that could not be kept is only a warning; the transfer it belongs to keeps its
    // result.
    if (!kept.ok) messages.Warning(kept.message, kept.detail);
}

}  // namespace

// Decides whether the connected console may receive this document. Only a console that checks as
// another one raises the question, with No as the default answer; a refusal is logged and ends the
// send before anything goes out.
bool LinkController::AdmitAnsweringConsole()
{
    const std::string path = m_doc.GetPathName();
    const ConsoleCheck check = CheckConsole(path, m_doc.m_config);
    bool accept = false;
    if (check.match == ConsoleMatch::kOther) {
        std::string text = check.Refusal();
        // The refusal text opens a sentence here, so its first character is replaced by a capital
        // A; this relies on the text starting with "a".
        text[0] = 'A';
        text += ".\r\n\r\nSend to this console and take it as the station's console from now on?";
        accept = m_messages.AskYesNo(text, MessageAnswer::kNo, MessageIcon::kWarning);
        if (!accept) {
            m_log.WriteLog("Nothing was sent: " + check.Refusal() + ".");
            return false;
        }
    }
    // Runs for a matching console too, with accept still false; its answer, not the check above,
    // decides the send.
    const ConsoleAdmission admission = AdmitConsole(path, m_doc.m_config, accept);
    if (!admission.warning.empty()) m_messages.Warning(admission.warning);
    return admission.admitted;
}

SequenceOptions LinkController::ProgressOptions()
{
    SequenceOptions options = Asking({}, m_messages);
    options.timings = m_timings;
    options.hooks = ProtocolTraceHub::Instance().Hooks();
    // The dialog pointer is read when progress arrives, not when the options are built, so the
    // options can be made before Transfer is called.
    options.progress = [this](const SequenceProgress& progress) {
        m_communicatingDlg->ShowProgress(progress.step, progress.steps, progress.Text());
    };
    return options;
}

// Reads the console straight into m_doc, then keeps a history copy and records the console's
// identity. Both follow only a successful read, so a failed one leaves neither behind.
LinkResult LinkController::RetrieveFromOrvo()
{
    if (!IsConnected()) return LinkResult::kNoConnection;
    // Without a provider the default settings apply.
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const SequenceOptions options = ProgressOptions();
    // The work uses locals by reference, here and in the launchers below, so Transfer must not
    // return while it is still running.
    const WorkerEnd end = Transfer(
        CCommunicatingDlg::kRetrievingText, "ReadFromOrvoThread", [&](Connection* connection) {
            const RetrieveOutcome read = RetrieveFromConsole(m_doc, connection, options);
            ShowRetrieve(read, m_messages);
            return read.Succeeded();
        });
    if (end == WorkerEnd::kNotStarted) {
        m_messages.Error(kNoRetrieveThreadText);
        return LinkResult::kFailed;
    }
    // ShowRetrieve has already reported the outcome inside the work, so no second message is
    // shown.
    if (end == WorkerEnd::kFailed) return LinkResult::kFailed;
    KeepHistory(m_doc, m_doc.GetPathName(), HistoryKind::kRetrieved, settings.keepHistory, m_messages);
    // The console read is the station's console from now on.
    if (!m_doc.GetPathName().empty()) {
        // An unsaved document has no path and so no station to record the console under.
        const std::string trouble = RecordConsole(StationOfPath(m_doc.GetPathName()), IdentityOf(m_doc.m_config));
        if (!trouble.empty()) m_messages.Warning(trouble);
    }
    return LinkResult::kDone;
}

LinkResult LinkController::SendToOrvo()
{
    if (!IsConnected()) return LinkResult::kNoConnection;
    // Must come before the transfer: once the work runs, nothing asks again which console is on
    // the line.
    if (!AdmitAnsweringConsole()) return LinkResult::kFailed;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    // Read once, so the send and both judgements of its outcome go by the same setting.
    const bool verify = settings.verifyAfterSend;
    const SequenceOptions options = ProgressOptions();
    SendOutcome outcome;
    const WorkerEnd end = Transfer(
        CCommunicatingDlg::kSendingText, "WriteToOrvoThread", [&](Connection* connection) {
            // The work's verdict has three cases: a result that is not Ok fails; Ok with not
            // everything sent, as after a decline, passes; everything sent but not
            // Succeeded(verify) fails.
            outcome = SendToConsole(m_doc, connection, options, verify);
            ShowSend(outcome, m_messages);
            // A declined send is no failure; a failed verification is.
            return outcome.result.Ok() && !(outcome.EverySent() && !outcome.Succeeded(verify));
        });
    if (end == WorkerEnd::kNotStarted) {
        m_messages.Error(kNoSendThreadText);
        return LinkResult::kFailed;
    }
    if (end == WorkerEnd::kFailed) return LinkResult::kFailed;
    // A declined send also gets this far, so the copy depends on the outcome and not on how the
    // worker ended.
    if (outcome.Succeeded(verify)) {
        KeepHistory(m_doc, m_doc.GetPathName(), HistoryKind::kSent, settings.keepHistory, m_messages);
    }
    return LinkResult::kDone;
}

LinkResult LinkController::CompareWithOrvo(std::vector<FieldDifference>& differences)
{
    if (!IsConnected()) return LinkResult::kNoConnection;
    // The comparison works on a copy, so the document itself is not handed to the worker.
    const COrvoConfigureDoc system = m_doc;
    const SequenceOptions options = ProgressOptions();
    ConsoleComparison comparison;
    const WorkerEnd end = Transfer(CCommunicatingDlg::kRetrievingText, "CompareThread",
                                   [&](Connection* connection) {
                                       comparison = CompareWithConsole(system, connection, options);
                                       ShowReadFailure(comparison.read, m_messages);
                                       return comparison.result.Ok();
                                   });
    if (end == WorkerEnd::kNotStarted) {
        m_messages.Error(kNoRetrieveThreadText);
        return LinkResult::kFailed;
    }
    if (end == WorkerEnd::kFailed) return LinkResult::kFailed;
    // Filled only on success; after a failure the caller's list is as it was.
    differences = std::move(comparison.differences);
    return LinkResult::kDone;
}

// Supplies RunSend with everything it needs from the desktop: the worker and its dialog through
// onLink, the user's consent, the history copies, the log and the closing message. RunSend decides
// the order of the stages; this method turns its outcome into a LinkResult.
LinkResult LinkController::SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm)
{
    if (!IsConnected()) return LinkResult::kNoConnection;
    // A refused console counts as nothing sent here, while SendToOrvo reports the same refusal as
    // kFailed.
    if (!AdmitAnsweringConsole()) return LinkResult::kNothingSent;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const std::string systemPath = m_doc.GetPathName();
    SendChangesOptions send;
    send.sequence = ProgressOptions();
    std::optional<LinkResult> noThread;  // when a worker could not start
    send.onLink = [this, &noThread](SendStage stage, const std::function<bool(Connection*)>& work) {
        const bool reading = stage == SendStage::kReading;
        const WorkerEnd end = Transfer(
            reading ? CCommunicatingDlg::kRetrievingText : CCommunicatingDlg::kSendingText,
            reading ? "CompareThread" : "WriteToOrvoThread", work);
        // True means only that the work ran, even if it failed.
        if (end != WorkerEnd::kNotStarted) return true;
        m_messages.Error(reading ? kNoRetrieveThreadText : kNoSendThreadText);
        // Without a thread for reading the whole operation failed; without one for sending, the
        // console has been read but not written.
        noThread = reading ? LinkResult::kFailed : LinkResult::kNothingSent;
        return false;
    };
    // A missing confirm function counts as a no.
    send.confirm = [&confirm](const ChangeSet& changes) { return confirm && confirm(changes); };
    send.beforeSend = [this, &systemPath, &settings](const COrvoConfigureDoc& before) {
        KeepHistory(before, systemPath, HistoryKind::kBeforeSend, settings.keepHistory, m_messages);
    };
    send.itemSent = [this](const std::string& text) { m_log.WriteLog(text); };
    send.finished = [this](const SendChangesOutcome& outcome) { ShowSendChanges(outcome, m_messages); };
    send.keepSent = [this, &systemPath, &settings](const COrvoConfigureDoc& sent) {
        KeepHistory(sent, systemPath, HistoryKind::kSent, settings.keepHistory, m_messages);
    };
    // No connection is passed here, because each stage's work receives one from Transfer.
    const SendChangesOutcome outcome = RunSend(m_doc, nullptr, send);
    // Comes first, since the outcome alone cannot tell that a thread was missing.
    if (noThread) return *noThread;
    if (outcome.Succeeded()) return LinkResult::kDone;
    return outcome.NothingSent() ? LinkResult::kNothingSent : LinkResult::kFailed;
}

}  // namespace orvo
