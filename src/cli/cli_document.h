#pragma once
// Opening and saving system files for the file commands, with the document's messages and
// the system's reason on standard error.

#include "model/orvo_configure_doc.h"

#include <iosfwd>
#include <string>

namespace orvo::cli {

// On failure prints "orvoconf VERB: MESSAGE (REASON)" to err and returns false. A save that
// succeeds warns of identity lines the Windows program would misread.
bool OpenSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err);
bool SaveSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err,
                const std::string& prefix = {});

// After a save of what was read from the console failed: writes the system to a recovery file
// in the default folder ("NAME (recovered YYYYMMDD-HHMMSS).ocf") and names it on err, so
// nothing read is lost. False when that failed too.
bool SaveRecoveryCopy(const std::string& verb, const std::string& path, const COrvoConfigureDoc& doc,
                      std::ostream& err, const std::string& what = "the retrieved system");

// "orvoconf VERB: warning: ..." for each identity line longer than 99 characters.
void WarnAboutLongLines(const std::string& verb, const COrvoConfigureDoc& doc, std::ostream& err);

void PrintFileError(const std::string& verb, const DocResult& result, std::ostream& err,
                    const std::string& prefix = {});

// The console commands word a file that cannot be used as the desktop does: "orvoconf: MESSAGE"
// on opening, "Unable to save configuration to disk. ..." on saving, each with the reason on a
// line of its own. False after printing that.
bool OpenForTransfer(const std::string& path, COrvoConfigureDoc& doc, std::ostream& err);
// OpenForTransfer for a send: what reaches the console must be what was filed, so a file that
// does not begin as a system file (text of another kind, or an empty file, which would send
// defaults) is refused with "orvoconf: PATH is not a system file." before any port is opened.
bool OpenToSend(const std::string& path, COrvoConfigureDoc& doc, std::ostream& err);
// "orvoconf: PATH is not a system file." on err.
void PrintNotASystemFile(const std::string& path, std::ostream& err);
// The save after the exchange: only while FILE still holds what was read from it (another
// program's edit made meanwhile is never undone); otherwise, as after any failed save, what
// the exchange left in doc goes to the recovery copy, named on err with `what` it is.
bool SaveAfterTransfer(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err,
                       const std::string& what);

}  // namespace orvo::cli
