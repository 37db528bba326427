// The launcher of sending only what changed: the read and the send each behind the
// Communicating dialog, the question in between on the GUI thread.
#include "operation/link_controller.h"

#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "protocol/messages.h"
#include "protocol/send_changes.h"

#include <ctime>

namespace orvo {

namespace {

constexpr int kNothingSent = 3;

// A failed copy ends in a warning and is not reported to the caller, so it cannot stop or fail a
// send.
void KeepCopy(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind, Messages& messages)
{
    if (systemPath.empty()) return;  // no file yet, no place for a history
    const HistoryResult kept = AddHistoryEntry(doc, systemPath, kind, std::time(nullptr));
    if (!kept.ok) messages.Warning(kept.message, kept.detail);
}

}  // namespace

// Reads and compares, asks, then sends. Returns 0 when the prepared changes succeeded, even if
// there were none to send; 1 without a connection; 2 when the read could not start or the outcome
// failed; and kNothingSent when the read failed, the user declined, the send could not start or
// nothing went out.
int LinkController::SendChangesToOrvo(const std::function<bool(const ChangeSet& changes)>& confirm)
{
    if (!IsConnected()) return 1;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const std::string systemPath = m_doc.GetPathName();
    // The comparison works on this copy, not on m_doc.
    const COrvoConfigureDoc system = m_doc;
    SendChangesOptions send;
    send.sequence = ProgressOptions();

    ChangeSet changes;
    // The lambda fills a local by reference, so Transfer() must not return while it can still run;
    // the same holds for the send below.
    const int read = Transfer(CCommunicatingDlg::kRetrievingText, "CompareThread", [&](Connection* connection) {
        changes = PrepareChanges(system, connection, m_messages, send.sequence);
        return changes.result;
    });
    if (read < 0) {
        m_messages.Error("Error! Could not start a thread to retrieve the Orvo's current configuration.");
        return 2;
    }
    if (changes.result != 0) return kNothingSent;
    if (changes.plan.Empty()) {
        // Nothing goes over the line: the outcome is recorded here.
        return SendPreparedChanges(m_doc, std::move(changes), nullptr, m_messages, send).Succeeded() ? 0 : 2;
    }
    // A missing confirm counts as a no.
    if (!confirm || !confirm(changes)) return kNothingSent;

    if (settings.keepHistory) {
        send.beforeSend = [this, &systemPath](const COrvoConfigureDoc& before) {
            KeepCopy(before, systemPath, HistoryKind::BeforeSend, m_messages);
        };
    }
    send.itemSent = [this](const std::string& text) { m_log.WriteLog(text); };
    // Carries the full outcome out of the worker, whose return value tells just 0 from 1.
    SendChangesOutcome outcome;
    const int sent = Transfer(CCommunicatingDlg::kSendingText, "WriteToOrvoThread", [&](Connection* connection) {
        outcome = SendPreparedChanges(m_doc, std::move(changes), connection, m_messages, send);
        return outcome.Succeeded() ? 0 : 1;
    });
    if (sent < 0) {
        m_messages.Error("Error! Could not start a thread to update the Orvo's configuration.");
        return kNothingSent;
    }
    // Asks for Verified itself: with any other status no Sent entry is written, whatever
    // Succeeded() says.
    if (outcome.status == SendChangesStatus::Verified && settings.keepHistory) {
        KeepCopy(m_doc, systemPath, HistoryKind::Sent, m_messages);
    }
    if (outcome.Succeeded()) return 0;
    return outcome.NothingSent() ? kNothingSent : 2;
}

}  // namespace orvo
