// The three whole-configuration launchers: retrieve, send and compare behind the
// Communicating dialog, on the one transfer path the command line takes as well; the history
// copy after a successful retrieve or send.
#include "operation/link_controller.h"

#include "model/history_copy.h"
#include "operation/protocol_trace_hub.h"

#include "model/orvo_configure_doc.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/messages.h"

namespace orvo {

namespace {

constexpr const char* kNoRetrieveThreadText =
    "Error! Could not start a thread to retrieve the Orvo's current configuration.";
constexpr const char* kNoSendThreadText = "Error! Could not start a thread to update the Orvo's configuration.";

void KeepHistory(const COrvoConfigureDoc& doc, HistoryKind kind, bool keepHistory, Messages& messages)
{
    const HistoryResult kept = KeepHistoryCopy(doc, doc.GetPathName(), kind, keepHistory);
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

int LinkController::RetrieveFromOrvo()
{
    if (!IsConnected()) return 1;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const SequenceOptions options = ProgressOptions();
    const int result = Transfer(CCommunicatingDlg::kRetrievingText, "ReadFromOrvoThread",
                                [&](Connection* connection) {
                                    return RetrieveFromConsole(m_doc, connection, m_messages, options);
                                });
    if (result < 0) {
        m_messages.Error(kNoRetrieveThreadText);
        return 2;
    }
    if (result == 0) KeepHistory(m_doc, HistoryKind::kRetrieved, settings.keepHistory, m_messages);
    return result;
}

int LinkController::SendToOrvo()
{
    if (!IsConnected()) return 1;
    const ProgramSettings settings = m_settingsProvider ? m_settingsProvider() : ProgramSettings();
    const bool verify = settings.verifyAfterSend;
    const SequenceOptions options = ProgressOptions();
    SendOutcome outcome;
    const int result = Transfer(CCommunicatingDlg::kSendingText, "WriteToOrvoThread",
                                [&](Connection* connection) {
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
        KeepHistory(m_doc, HistoryKind::kSent, settings.keepHistory, m_messages);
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

}  // namespace orvo
