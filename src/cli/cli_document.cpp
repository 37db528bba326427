#include "cli/cli_document.h"

#include <ostream>

namespace orvo::cli {

void PrintFileError(const std::string& verb, const DocResult& result, std::ostream& err, const std::string& prefix)
{
    err << "orvoconf " << verb << ": ";
    if (!prefix.empty()) {
        err << prefix << ' ';
    }
    err << result.message;
    if (!result.detail.empty()) {
        err << " (" << result.detail << ")";
    }
    err << '\n';
}

bool OpenSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err)
{
    const DocResult result = doc.OnOpenDocument(path);
    if (!result.ok) {
        PrintFileError(verb, result, err);
    }
    return result.ok;
}

bool SaveSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err,
                const std::string& prefix)
{
    const DocResult result = doc.OnSaveDocument(path);
    if (!result.ok) {
        PrintFileError(verb, result, err, prefix);
    }
    return result.ok;
}

}  // namespace orvo::cli
