#include "protocol/console_transfer.h"

#include "model/orvo_configure_doc.h"

namespace orvo {

SendOutcome SendToConsole(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                          const SequenceOptions& options, bool verify)
{
    const std::string lastSync = doc.m_strLastSync;
    SendOutcome outcome;
    const UpdateResult update = UpdateAll(doc, connection, messages, options);
    outcome.result = update.result;
    outcome.update = update.outcome;
    if (!update.EverySent() || !verify) {
        return outcome;
    }
    outcome.verification = VerifySent(doc, connection, messages, options);
    outcome.verified = outcome.verification.Same();
    ReportVerification(outcome.verification, messages);
    if (!outcome.verified) {
        doc.m_strLastSync = lastSync;
        doc.MarkNeedsSync();
    }
    return outcome;
}

int RetrieveFromConsole(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                        const SequenceOptions& options)
{
    return RetrieveAll(doc, connection, messages, options);
}

}  // namespace orvo
