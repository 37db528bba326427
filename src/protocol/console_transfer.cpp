/*
 * Runs a whole-configuration transfer through the sequences and, after a send that was read back,
 * settles what the document records about its synchronisation.
 */
#include "protocol/console_transfer.h"

#include "model/orvo_configure_doc.h"

namespace orvo {

SendOutcome SendToConsole(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options,
                          bool verify)
{
    // Copied before UpdateAll gets the document, because a failed read-back has to restore the
    // value from before the send.
    const std::string lastSync = doc.m_strLastSync;
    SendOutcome outcome;
    outcome.updated = UpdateAll(doc, connection, options);
    outcome.result = outcome.updated.result;
    outcome.update = outcome.updated.outcome;
    // Returning here leaves verifyRan false, which tells a check that never ran from one that
    // failed.
    if (!outcome.updated.EverySent() || !verify) {
        return outcome;
    }
    outcome.verifyRan = true;
    outcome.verification = VerifySent(doc, connection, options);
    outcome.verified = outcome.verification.Same();
    if (!outcome.verified) {
        doc.m_strLastSync = lastSync;
        doc.MarkNeedsSync();
    }
    return outcome;
}

RetrieveOutcome RetrieveFromConsole(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options)
{
    return RetrieveAll(doc, connection, options);
}

}  // namespace orvo
