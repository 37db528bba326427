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

namespace orvo {

namespace {

constexpr const char* kNoRetrieveThreadText =
    "Error! Could not start a thread to retrieve the Orvo's current configuration.";
constexpr const char* kNoSendThreadText = "Error! Could not start a thread to update the Orvo's configuration.";

constexpr int kNothingSent = 3;

// systemPath: the history's system; a copy of what the console held has no path of its own.
void KeepHistory(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind, bool keepHistory,
                 Messages& messages)
{
    const HistoryResult kept = KeepHistoryCopy(doc, systemPath, kind, keepHistory);
    if (!kept.ok) messages.Warning(kept.message, kept.detail);
}

}  // namespace

bool LinkController::AdmitAnsweringConsole()
{
    const std::string path = m_doc.GetPathName();
    const ConsoleCheck check = CheckConsole(path, m_doc.m_config);
    bool accept = false;
    if (check.match == ConsoleMatch::kOther) {
        std::string text = check.Refusal();
        text[0] = 'A';
        text += ".\r\n\r\nSend to this console and take it as the station's console from now on?";
        accept = m_messages.AskYesNo(text, MessageAnswer::kNo, MessageIcon::kWarning);
        if (!accept) {
            m_log.WriteLog("Nothing was sent: " + check.Refusal() + ".");
            return false;
        }
    }
    const ConsoleAdmission admission = AdmitConsole(path, m_doc.m_config, accept);
    if (!admission.warning.empty()) m_messages.Warning(admission.warning);
    return admission.admitted;
}

SequenceOptions LinkController::ProgressOptions()
{
    SequenceOptions options = Asking({}, m_messages);
    options.timings = m_timings;
    options.hooks = ProtocolTraceHub::Instance().Hooks();
    options.progress = [this](const SequenceProgress& progress) {
        m_communicatingDlg->ShowProgress(progress.step, progress.steps, progress.Text());
    };
    return options;
}

int LinkController::RetrieveFromOrvo()
{
    if (!IsConnected()) return 1;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const SequenceOptions options = ProgressOptions();
    const int result = Transfer(CCommunicatingDlg::kRetrievingText, "ReadFromOrvoThread",
                                [&](Connection* connection) {
                                    const RetrieveOutcome read = RetrieveFromConsole(m_doc, connection, options);
                                    ShowRetrieve(read, m_messages);
                                    return read.result;
                                });
    if (result < 0) {
        m_messages.Error(kNoRetrieveThreadText);
        return 2;
    }
    if (result == 0) {
        KeepHistory(m_doc, m_doc.GetPathName(), HistoryKind::kRetrieved, settings.keepHistory, m_messages);
        // The console read is the station's console from now on.
        if (!m_doc.GetPathName().empty()) {
            const std::string trouble = RecordConsole(StationOfPath(m_doc.GetPathName()),
                                                      IdentityOf(m_doc.m_config));
            if (!trouble.empty()) m_messages.Warning(trouble);
        }
    }
    return result;
}

int LinkController::SendToOrvo()
{
    if (!IsConnected()) return 1;
    if (!AdmitAnsweringConsole()) return 2;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const bool verify = settings.verifyAfterSend;
    const SequenceOptions options = ProgressOptions();
    SendOutcome outcome;
    const int result = Transfer(CCommunicatingDlg::kSendingText, "WriteToOrvoThread", [&](Connection* connection) {
        outcome = SendToConsole(m_doc, connection, options, verify);
        ShowSend(outcome, m_messages);
        // A declined send is no failure; a failed verification is.
        if (outcome.result != 0) return outcome.result;
        return outcome.EverySent() && !outcome.Succeeded(verify) ? 2 : 0;
    });
    if (result < 0) {
        m_messages.Error(kNoSendThreadText);
        return 2;
    }
    if (result == 0 && outcome.Succeeded(verify)) {
        KeepHistory(m_doc, m_doc.GetPathName(), HistoryKind::kSent, settings.keepHistory, m_messages);
    }
    return result;
}

int LinkController::CompareWithOrvo(std::vector<FieldDifference>& differences)
{
    if (!IsConnected()) return 1;
    const COrvoConfigureDoc system = m_doc;
    const SequenceOptions options = ProgressOptions();
    ConsoleComparison comparison;
    const int result = Transfer(CCommunicatingDlg::kRetrievingText, "CompareThread", [&](Connection* connection) {
        comparison = CompareWithConsole(system, connection, options);
        ShowReadFailure(comparison.read, m_messages);
        return comparison.result;
    });
    if (result < 0) {
        m_messages.Error(kNoRetrieveThreadText);
        return 2;
    }
    if (result != 0) return 2;
    differences = std::move(comparison.differences);
    return 0;
}

int LinkController::SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm)
{
    if (!IsConnected()) return 1;
    if (!AdmitAnsweringConsole()) return kNothingSent;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const std::string systemPath = m_doc.GetPathName();
    SendChangesOptions send;
    send.sequence = ProgressOptions();
    int noThread = 0;  // what to return when a worker could not start
    send.onLink = [this, &noThread](SendStage stage, const std::function<bool(Connection*)>& work) {
        const bool reading = stage == SendStage::kReading;
        const int result = Transfer(reading ? CCommunicatingDlg::kRetrievingText : CCommunicatingDlg::kSendingText,
                                    reading ? "CompareThread" : "WriteToOrvoThread",
                                    [&work](Connection* connection) { return work(connection) ? 0 : 1; });
        if (result >= 0) return true;
        m_messages.Error(reading ? kNoRetrieveThreadText : kNoSendThreadText);
        noThread = reading ? 2 : kNothingSent;
        return false;
    };
    send.confirm = [&confirm](const ChangeSet& changes) { return confirm && confirm(changes); };
    send.beforeSend = [this, &systemPath, &settings](const COrvoConfigureDoc& before) {
        KeepHistory(before, systemPath, HistoryKind::kBeforeSend, settings.keepHistory, m_messages);
    };
    send.itemSent = [this](const std::string& text) { m_log.WriteLog(text); };
    send.keepSent = [this, &systemPath, &settings](const COrvoConfigureDoc& sent) {
        KeepHistory(sent, systemPath, HistoryKind::kSent, settings.keepHistory, m_messages);
    };
    send.finished = [this](const SendChangesOutcome& outcome) { ShowSendChanges(outcome, m_messages); };
    const SendChangesOutcome outcome = RunSend(m_doc, nullptr, send);
    if (noThread != 0) return noThread;
    if (outcome.Succeeded()) return 0;
    return outcome.NothingSent() ? kNothingSent : 2;
}

}  // namespace orvo
