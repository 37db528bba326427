/*
 * Turns what a console workflow asks and reports into message boxes. Asking and AskToSend build
 * hooks to be called while the workflow runs, and the Show functions take a finished outcome and
 * choose its icon, or no box at all. The wording comes from the outcomes and their text helpers,
 * so only the choice of box is made here. Larger outcomes hand their inner read or verification to
 * the function for that part.
 */
#include "messages/workflow_messages.h"

#include "messages/messages.h"

namespace orvo {

// The hooks hold messages by reference, so it must outlive the returned options and every copy of
// them. Hooks already set in these three fields are replaced.
SequenceOptions Asking(SequenceOptions options, Messages& messages)
{
    options.confirm = [&messages](const std::string& question) {
        return messages.AskYesNo(question, MessageAnswer::kNo, MessageIcon::kWarning);
    };
    options.itemFailed = [&messages](UpdateStep step) { messages.Information(UpdateStepFailure(step)); };
    options.updated = [&messages](const UpdateResult& update) { ShowUpdate(update, messages); };
    return options;
}

std::function<bool(const ChangeSet& changes)> AskToSend(Messages& messages)
{
    return [&messages](const ChangeSet& changes) {
        return messages.AskYesNo(SendChangesQuestion(changes), MessageAnswer::kNo, MessageIcon::kWarning);
    };
}

void ShowReadFailure(const RetrieveOutcome& read, Messages& messages)
{
    switch (read.status) {
    case RetrieveStatus::kNoConnection: messages.Error(read.Text()); break;
    case RetrieveStatus::kItemFailed: messages.Information(read.Text()); break;
    case RetrieveStatus::kRetrieved:
    case RetrieveStatus::kStopped: break;
    }
}

void ShowRetrieve(const RetrieveOutcome& read, Messages& messages)
{
    if (read.Succeeded()) {
        messages.Information(read.Text());
        return;
    }
    ShowReadFailure(read, messages);
}

void ShowUpdate(const UpdateResult& update, Messages& messages)
{
    switch (update.outcome) {
    case UpdateOutcome::kEverySent: messages.Information(update.Text()); break;
    case UpdateOutcome::kNoConnection:
    case UpdateOutcome::kSomeFailed: messages.Error(update.Text()); break;
    case UpdateOutcome::kDeclined:
    case UpdateOutcome::kStopped: break;
    }
}

void ShowVerification(const ConsoleComparison& verification, Messages& messages)
{
    // Show blocks, so a read failure is answered before the comparison's own box appears.
    ShowReadFailure(verification.read, messages);
    if (verification.Same()) {
        messages.Information(ReportVerification(verification));
    } else {
        messages.Error(ReportVerification(verification));
    }
}

void ShowSend(const SendOutcome& outcome, Messages& messages)
{
    if (outcome.verifyRan) ShowVerification(outcome.verification, messages);
}

void ShowSendChanges(const SendChangesOutcome& outcome, Messages& messages)
{
    switch (outcome.status) {
    // The inner read picks the icon: a failed item is shown as information, a missing connection
    // as an error.
    case SendChangesStatus::kReadFailed: ShowReadFailure(outcome.changes.read, messages); break;
    case SendChangesStatus::kNothingToSend:
    case SendChangesStatus::kVerified: messages.Information(outcome.Text()); break;
    case SendChangesStatus::kNoConnection:
    case SendChangesStatus::kSendFailed:
    case SendChangesStatus::kNotVerified: messages.Error(outcome.Text()); break;
    case SendChangesStatus::kDeclined: break;
    }
}

}  // namespace orvo
