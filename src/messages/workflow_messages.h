#pragma once
// What both front ends show of a console workflow: the questions and failures while it runs
// (as hooks) and the boxes of how it ended, in the workflows' own texts and in their order.

#include "protocol/console_compare.h"
#include "protocol/console_transfer.h"
#include "protocol/send_changes.h"
#include "protocol/sequences.h"

namespace orvo {

class Messages;

// options with the overwrite question (Enter answers No), each failed item's box and the
// update-all's last box.
SequenceOptions Asking(SequenceOptions options, Messages& messages);
// The question before a send of only what changed, for SendChangesOptions::confirm.
std::function<bool(const ChangeSet& changes)> AskToSend(Messages& messages);

// A failed read: "Error! Not connected!" or the item that could not be read; nothing for a
// read that succeeded or was stopped.
void ShowReadFailure(const RetrieveOutcome& read, Messages& messages);
// A retrieve: its failure, or "Orvo configuration retrieved successfully!".
void ShowRetrieve(const RetrieveOutcome& read, Messages& messages);
// An update-all's last box.
void ShowUpdate(const UpdateResult& update, Messages& messages);
// A verification: the read-back's failure, then passed or what differs.
void ShowVerification(const ConsoleComparison& verification, Messages& messages);
// A send's verification, when it ran (the update-all's own boxes come through Asking).
void ShowSend(const SendOutcome& outcome, Messages& messages);
// A send of only what changed: the read's failure, or how the send ended.
void ShowSendChanges(const SendChangesOutcome& outcome, Messages& messages);

}  // namespace orvo
