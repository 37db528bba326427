#pragma once
// The history copies orvoconf keeps after a successful retrieve or send, when the program
// setting "Keep History" is on (the default).

#include "model/system_history.h"

#include <iosfwd>
#include <string>

namespace orvo::cli {

bool KeepHistoryEnabled();

// Stores doc as a history entry of the system at path; a failure is a warning on err, the
// command itself has succeeded.
void KeepHistory(const COrvoConfigureDoc& doc, const std::string& path, HistoryKind kind, std::ostream& err);

}  // namespace orvo::cli
