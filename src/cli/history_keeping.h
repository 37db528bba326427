#pragma once
// How orvoconf keeps the history copy after a successful retrieve or send: the program
// setting "Keep History" (on by default) decides, the copy is the one the desktop keeps too,
// and a failure is a warning on standard error.

#include "model/system_history.h"

#include <iosfwd>
#include <string>

namespace orvo::cli {

bool KeepHistoryEnabled();

// Stores doc as a history entry of the system at path; a failure is a warning on err, the
// command itself has succeeded.
void KeepHistory(const COrvoConfigureDoc& doc, const std::string& path, HistoryKind kind, std::ostream& err);

// Whether the console that answered (its identification in doc, read at log-in) may be sent
// the system at path: the station's own console, the first one met, or another one the user
// accepted (--accept-console), which is then recorded. False after printing why nothing goes.
// A dry run (record false) checks the same and records nothing.
bool AdmitConsoleFor(const std::string& path, const COrvoConfigureDoc& doc, bool accept, std::ostream& err,
                     bool record = true);
// After a retrieve: the console read is the station's console from now on.
void RecordConsoleFor(const std::string& path, const COrvoConfigureDoc& doc, std::ostream& err);

}  // namespace orvo::cli
