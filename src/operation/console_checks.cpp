// The console transfer launchers: retrieve, send, compare and the send of only what changed
// behind the Communicating dialog, on the one transfer path the command line takes as well;
// the history copies around them.
#include "operation/link_controller.h"

#include "model/console_identity.h"
#include "model/history_copy.h"
#include "operation/protocol_trace_hub.h"

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/send_changes.h"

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
    SequenceOptions options;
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
    const int result = Transfer(
        CCommunicatingDlg::kRetrievingText, "ReadFromOrvoThread",
        [&](Connection* connection) { return RetrieveFromConsole(m_doc, connection, m_messages, options); });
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
        outcome = SendToConsole(m_doc, connection, m_messages, options, verify);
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
        comparison = CompareWithConsole(system, connection, m_messages, options);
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
    const COrvoConfigureDoc system = m_doc;
    SendChangesOptions send;
    send.sequence = ProgressOptions();

    ChangeSet changes;
    const int read = Transfer(CCommunicatingDlg::kRetrievingText, "CompareThread", [&](Connection* connection) {
        changes = PrepareChanges(system, connection, m_messages, send.sequence);
        return changes.result;
    });
    if (read < 0) {
        m_messages.Error(kNoRetrieveThreadText);
        return 2;
    }
    if (changes.result != 0) return kNothingSent;
    if (changes.plan.Empty()) {
        // Nothing goes over the line: the outcome is recorded here.
        return SendPreparedChanges(m_doc, std::move(changes), nullptr, m_messages, send).Succeeded() ? 0 : 2;
    }
    if (!confirm || !confirm(changes)) return kNothingSent;

    send.beforeSend = [this, &systemPath, &settings](const COrvoConfigureDoc& before) {
        KeepHistory(before, systemPath, HistoryKind::kBeforeSend, settings.keepHistory, m_messages);
    };
    send.itemSent = [this](const std::string& text) { m_log.WriteLog(text); };
    SendChangesOutcome outcome;
    const int sent = Transfer(CCommunicatingDlg::kSendingText, "WriteToOrvoThread", [&](Connection* connection) {
        outcome = SendPreparedChanges(m_doc, std::move(changes), connection, m_messages, send);
        return outcome.Succeeded() ? 0 : 1;
    });
    if (sent < 0) {
        m_messages.Error(kNoSendThreadText);
        return kNothingSent;
    }
    if (outcome.status == SendChangesStatus::kVerified) {
        KeepHistory(m_doc, systemPath, HistoryKind::kSent, settings.keepHistory, m_messages);
    }
    if (outcome.Succeeded()) return 0;
    return outcome.NothingSent() ? kNothingSent : 2;
}

}  // namespace orvo
