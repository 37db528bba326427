#pragma once
// The one path by which both front ends move a whole configuration. RetrieveFromConsole reads
// the console into the document; SendToConsole writes the document, reads the sent items back
// when asked, and decides what the document then records about the synchronisation. Callers
// present the outcome, save the file and keep the history copy.

#include "protocol/console_compare.h"
#include "protocol/sequences.h"

namespace orvo {

class COrvoConfigureDoc;
class Connection;

struct SendOutcome {
    CommandResult result;  // UpdateAll's result: done also when the user declined
    UpdateOutcome update = UpdateOutcome::kDeclined;
    UpdateResult updated;   // the update-all as it ended
    bool verified = false;  // verification ran and passed
    ConsoleComparison verification;
    bool verifyRan = false;
    // Every item went out (not declined, nothing failed).
    bool EverySent() const { return update == UpdateOutcome::kEverySent; }
    // Every item sent, and verified when verification was asked for.
    bool Succeeded(bool verify) const { return result.Ok() && EverySent() && (!verify || verified); }
};

// UpdateAll; when every item went out and verify is set, the read-back of the sent items and
// its report. A failed verification puts the last synchronisation back as it was and leaves the
// system marked as needing synchronisation: the console does not hold what the file says.
SendOutcome SendToConsole(COrvoConfigureDoc& doc, Connection* connection, const SequenceOptions& options,
                          bool verify);

// RetrieveAll: every item read into doc, or the failing read (what was read so far stays).
RetrieveOutcome RetrieveFromConsole(COrvoConfigureDoc& doc, Connection* connection,
                                    const SequenceOptions& options);

}  // namespace orvo
