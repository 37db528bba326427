#pragma once
// The one way every front end sends only what changed: read the console, work out what
// differs, confirm, keep what the console held, send, read back and compare, and hand the
// system as sent to the history. The desktop, the command line and the price campaign differ
// only in their hooks (where the link work runs, what is asked, what is kept) and in the
// scope (a price change sends the price assignment alone).

#include "protocol/send_changes.h"

namespace orvo {

class COrvoConfigureDoc;
class Connection;

// doc is read against, planned from (after options.shape) and marked with the outcome.
SendChangesOutcome RunSend(COrvoConfigureDoc& doc, Connection* connection, const SendChangesOptions& options = {});

}  // namespace orvo
