// The launchers of compare, verify after sending and the history copies: small steps around
// the retrieve and send launchers, whose sequences stay as they are.
#include "operation/link_controller.h"

#include "operation/protocol_trace_hub.h"

#include "model/orvo_configure_doc.h"
#include "model/system_history.h"
#include "protocol/console_compare.h"
#include "protocol/messages.h"

#include <ctime>

namespace orvo {

namespace {

constexpr const char* kNoThreadText =
    "Error! Could not start a thread to retrieve the Orvo's current configuration.";

void KeepHistoryCopy(const COrvoConfigureDoc& doc, HistoryKind kind, Messages& messages)
{
    // A system that has no file yet has no place for its history.
    if (doc.GetPathName().empty()) return;
    const HistoryResult kept = AddHistoryEntry(doc, doc.GetPathName(), kind, std::time(nullptr));
    if (!kept.ok) messages.Warning(kept.message, kept.detail);
}

}  // namespace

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

int LinkController::ReadBack(const char* name, const std::function<ConsoleComparison(Connection*)>& read,
                             ConsoleComparison& comparison)
{
    const int result = Transfer(CCommunicatingDlg::kRetrievingText, name, [&](Connection* connection) {
        comparison = read(connection);
        return comparison.result;
    });
    if (result < 0) {
        m_messages.Error(kNoThreadText);
        comparison.result = kNotConnected;
        return 2;
    }
    return result;
}

int LinkController::CompareWithOrvo(std::vector<FieldDifference>& differences)
{
    if (!IsConnected()) return 1;
    const COrvoConfigureDoc system = m_doc;
    const SequenceOptions options = ProgressOptions();
    ConsoleComparison comparison;
    const int result = ReadBack("CompareThread", [&](Connection* connection) {
        return CompareWithConsole(system, connection, m_messages, options);
    }, comparison);
    if (result != 0) return 2;
    differences = std::move(comparison.differences);
    return 0;
}

int LinkController::RetrieveFromOrvoKept()
{
    const int result = RetrieveFromOrvo();
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    if (result == 0 && settings.keepHistory) KeepHistoryCopy(m_doc, HistoryKind::Retrieved, m_messages);
    return result;
}

int LinkController::SendToOrvoChecked()
{
    if (!IsConnected()) return 1;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const std::string lastSync = m_doc.m_strLastSync;
    const int needsSync = m_doc.m_bNeedsSync;
    // The update clears this flag exactly when every item went out, which tells a send from
    // one that was declined or failed.
    m_doc.m_bNeedsSync = 1;
    const int result = SendToOrvo();
    if (result != 0 || m_doc.m_bNeedsSync != 0) {
        m_doc.m_bNeedsSync = needsSync;
        return result;
    }
    if (settings.verifyAfterSend) {
        const COrvoConfigureDoc sent = m_doc;
        const SequenceOptions options = ProgressOptions();
        ConsoleComparison verification;
        ReadBack("VerifyThread", [&](Connection* connection) {
            return VerifySent(sent, connection, m_messages, options);
        }, verification);
        ReportVerification(verification, m_messages);
        if (!verification.Same()) {
            // The console does not hold what the file says: no synchronisation to record.
            m_doc.m_strLastSync = lastSync;
            m_doc.m_bNeedsSync = 1;
            return 2;
        }
    }
    if (settings.keepHistory) KeepHistoryCopy(m_doc, HistoryKind::Sent, m_messages);
    return 0;
}

}  // namespace orvo
