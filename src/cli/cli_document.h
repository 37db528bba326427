#pragma once
// Opening and saving system files for the file commands, with the document's messages and
// the system's reason on standard error.

#include "model/orvo_configure_doc.h"

#include <iosfwd>
#include <string>

namespace orvo::cli {

// On failure prints "orvoconf VERB: MESSAGE (REASON)" to err and returns false.
bool OpenSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err);
bool SaveSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err,
                const std::string& prefix = {});

void PrintFileError(const std::string& verb, const DocResult& result, std::ostream& err,
                    const std::string& prefix = {});

}  // namespace orvo::cli
