/*
 * Recognises a system file by its first bytes and loads one into a document, returning an empty
 * text on success or the reason for the failure.
 */
#include "campaign/station_file.h"

#include "model/orvo_configure_doc.h"
#include "model/system_file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

namespace orvo::campaign {

bool IsSystemFile(const std::string& path)
{
    struct stat st {};
    // Opening is tried only on regular files, so a directory or a pipe is turned down first.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[11] = {};
    in.read(head, sizeof head);
    // A file shorter than the buffer passes on only the bytes read.
    return IsSystemFileText(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

std::string ReadStationFile(const std::string& path, COrvoConfigureDoc& doc)
{
    struct stat st {};
    // Checked separately because IsSystemFile answers false for a missing file too, which would
    // hide the reason.
    if (::stat(path.c_str(), &st) != 0) {
        const std::error_code error(errno, std::generic_category());
        if (error == std::errc::no_such_file_or_directory) return "the system file " + path + " is gone";
        return "the system file " + path + " cannot be read (" + error.message() + ")";
    }
    if (!IsSystemFile(path)) return path + " is not a system file.";
    const DocResult opened = doc.OnOpenDocument(path);
    if (!opened.ok) return opened.message + (opened.detail.empty() ? "" : " (" + opened.detail + ")");
    return {};
}

}  // namespace orvo::campaign
