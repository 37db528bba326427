#pragma once
// The console workflows as a front end runs them: questions and failed items through a
// messages service while they run, then the boxes of how they ended.

#include "messages/messages.h"
#include "messages/workflow_messages.h"
#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/run_send.h"
#include "protocol/send_changes.h"
#include "protocol/sequences.h"

namespace orvo::test {

inline int RetrieveShown(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                         const SequenceOptions& options = {})
{
    const RetrieveOutcome read = RetrieveAll(doc, connection, options);
    ShowRetrieve(read, messages);
    return read.result.Code();
}

inline UpdateResult UpdateShown(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                                const SequenceOptions& options = {})
{
    return UpdateAll(doc, connection, Asking(options, messages));
}

inline ConsoleComparison CompareShown(const COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                                      const SequenceOptions& options = {})
{
    ConsoleComparison comparison = CompareWithConsole(doc, connection, options);
    ShowReadFailure(comparison.read, messages);
    return comparison;
}

inline SendOutcome SendShown(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                             const SequenceOptions& options, bool verify)
{
    SendOutcome outcome = SendToConsole(doc, connection, Asking(options, messages), verify);
    ShowSend(outcome, messages);
    return outcome;
}

// The whole send of only what changed; without a confirm of its own the question is asked.
inline SendChangesOutcome SendChangesShown(COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                                           SendChangesOptions options = {})
{
    options.sequence = Asking(options.sequence, messages);
    if (!options.confirm) options.confirm = AskToSend(messages);
    options.finished = [&messages](const SendChangesOutcome& outcome) { ShowSendChanges(outcome, messages); };
    return RunSend(doc, connection, options);
}

}  // namespace orvo::test
