/*
 * Holds one system in memory and moves it between its fields and its file. Opening reads the
 * bytes, parses them into the fields and keeps the raw bytes in m_onDisk; saving serialises the
 * fields, writes them and refreshes m_onDisk. SaveIfUnchanged relies on those kept bytes to notice
 * that the file was altered in between. File failures come back as a DocResult with a message for
 * the user and the system's reason.
 */
#include "model/orvo_configure_doc.h"

#include "model/c_locale.h"
#include "model/report.h"
#include "model/system_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvo {

namespace {

std::string WithPath(const char* before, const std::string& path, const char* after)
{
    return std::string(before) + path + after;
}

std::string SystemReason(int error) { return error != 0 ? std::string(std::strerror(error)) : std::string(); }

// The standard text of a file error, with the file's path in it.
std::string RefusalMessage(const FileResult& result, const std::string& path)
{
    // Both message functions come here only for a refusal other than kNone, so the empty text is
    // just a fallback.
    switch (result.refusal) {
    case FileRefusal::kNotRegular: return WithPath("", path, " is not a system file.");
    case FileRefusal::kTooLarge:
        return WithPath("", path, " is too large to be a system file (more than 16 MiB).");
    case FileRefusal::kChanged:
        return WithPath("", path, " was changed while the console was being updated; it was not saved.");
    case FileRefusal::kNone: break;
    }
    return {};
}

std::string OpenMessage(const FileResult& result, const std::string& path)
{
    // A refusal is tested before the error number because it has its own wording, whatever
    // systemError holds.
    if (result.refusal != FileRefusal::kNone) return RefusalMessage(result, path);
    switch (result.systemError) {
    case EACCES:
    case EPERM: return WithPath("Access to ", path, " was denied.");
    case EWOULDBLOCK: return WithPath("A sharing violation occurred while accessing ", path, ".");
    case ENOENT: return WithPath("", path, " was not found.");
    default: return "Failed to open document.";
    }
}

std::string SaveMessage(const FileResult& result, const std::string& path)
{
    if (result.refusal != FileRefusal::kNone) return RefusalMessage(result, path);
    switch (result.systemError) {
    case EACCES:
    case EPERM:
    case EROFS: return WithPath("Access to ", path, " was denied.");
    case EWOULDBLOCK: return WithPath("A sharing violation occurred while accessing ", path, ".");
    default: break;
    }
    // Reached only for errors not named above, so a denied create still reports access and not a
    // bad name.
    if (result.failedStep == FileStep::kCreate) {
        return "Invalid filename.";
    }
    return "Failed to save document.";
}

// Works on the text of the path alone: "/a/b/../c.ocf" becomes "/a/c.ocf" and symlinks are not
// resolved. If the absolute path cannot be formed, the path is returned as given.
std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

COrvoConfigureDoc::COrvoConfigureDoc() = default;

// Resets only the system's own data; the path, title and m_onDisk are left for the callers to set.
void COrvoConfigureDoc::DeleteContents()
{
    m_strSystemName.clear();
    m_strLocation.clear();
    m_strTelephone.clear();
    m_bDirectConnection = 0;
    m_bKeypadSetup = 0;
    m_strLastSync = kNeverSynchronized;
    MarkInSync();
    m_config.ResetAll();
}

void COrvoConfigureDoc::MarkSent(std::time_t when)
{
    m_strLastSync = FormatLastSync(when);
    MarkInSync();
}

// Copies the two fields directly, without setting the modified flag.
void COrvoConfigureDoc::TakeSyncState(const COrvoConfigureDoc& other)
{
    m_strLastSync = other.m_strLastSync;
    m_bNeedsSync = other.m_bNeedsSync;
}

bool COrvoConfigureDoc::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    m_title = "Untitled";
    m_modified = false;
    m_onDisk = {};
    return true;
}

DocResult COrvoConfigureDoc::OnOpenDocument(const std::string& path)
{
    std::string bytes;
    const FileResult read = ReadFileLocked(path, bytes);
    // A refusal, or a failure before the read step, returns here with the current document
    // untouched. A failure while reading passes on and ends in an empty, untitled document.
    if (!read.Ok() && (read.failedStep != FileStep::kRead || read.refusal != FileRefusal::kNone)) {
        return {false, OpenMessage(read, path), SystemReason(read.systemError), read.systemError};
    }
    // Tested before DeleteContents, so choosing a foreign file does not cost the user the open
    // document.
    if (read.Ok() && IsForeignFile(bytes)) {
        return {false, WithPath("", path, " is not a system file."), {}, 0};
    }
    DeleteContents();
    SetModifiedFlag(true);
    if (!read.Ok()) {
        DeleteContents();
        m_pathName.clear();
        m_title = "Untitled";
        m_modified = false;
        return {false, "Failed to open document.", SystemReason(read.systemError), read.systemError};
    }
    // An empty file is accepted and opens as a system at its defaults.
    if (!bytes.empty()) {
        ReadSystemFile(bytes, *this);
    }
    // The bytes are moved away here, so parsing has to come first.
    m_onDisk = {true, std::move(bytes)};
    SetModifiedFlag(false);
    SetPathName(FullPath(path), true);
    return {};
}

// Judges the bytes last read or saved, not the fields as edited since.
bool COrvoConfigureDoc::OpenedSystemFile() const { return m_onDisk.exists && IsSystemFileText(m_onDisk.bytes); }

// Writes whatever the file now holds, without comparing it with m_onDisk. The path is not adopted
// as the document's own; that takes a SetPathName call. On failure the modified flag and m_onDisk
// keep their values.
DocResult COrvoConfigureDoc::OnSaveDocument(const std::string& path)
{
    std::string bytes = WriteSystemFile(*this);
    const FileResult saved = WriteFileAtomically(path, bytes, m_write);
    if (!saved.Ok()) {
        return {false, SaveMessage(saved, path), SystemReason(saved.systemError), saved.systemError};
    }
    SetModifiedFlag(false);
    m_onDisk = {true, std::move(bytes)};
    return {};
}

DocResult COrvoConfigureDoc::SaveIfUnchanged(const std::string& path)
{
    std::string bytes = WriteSystemFile(*this);
    const ExpectedContent expected = m_onDisk;
    const FileResult saved = WriteFileAtomically(path, bytes, m_write, &expected);
    if (!saved.Ok()) {
        // The last value is true only for a file that changed since it was read or saved, letting
        // callers tell this from other failures.
        return {false, SaveMessage(saved, path), SystemReason(saved.systemError), saved.systemError,
                saved.refusal == FileRefusal::kChanged};
    }
    SetModifiedFlag(false);
    m_onDisk = {true, std::move(bytes)};
    return {};
}

// Reports with the same messages as a real save, but leaves the document's state alone.
DocResult COrvoConfigureDoc::CheckCanSave(const std::string& path)
{
    const FileResult checked = CheckWritable(path);
    if (!checked.Ok()) {
        return {false, SaveMessage(checked, path), SystemReason(checked.systemError), checked.systemError};
    }
    return {};
}

// Callers learn only success (0) or failure (1); the reason is dropped.
int COrvoConfigureDoc::WriteReport() const
{
    return WriteFileAtomically(ReportPath(), ReportText(*this), m_write).Ok() ? 0 : 1;
}

// "/a/b.ocf" gives the title "b.ocf", and a name without a slash is its own title. The hook
// receives the whole path.
void COrvoConfigureDoc::SetPathName(const std::string& path, bool addToRecent)
{
    m_pathName = path;
    const std::size_t slash = path.find_last_of('/');
    m_title = slash == std::string::npos ? path : path.substr(slash + 1);
    if (addToRecent && m_recentHook) {
        m_recentHook(path);
    }
}

std::string COrvoConfigureDoc::FormatLastSync(std::time_t when)
{
    std::tm local{};
    // A time that cannot be converted to local time gives an empty text.
    if (localtime_r(&when, &local) == nullptr) {
        return {};
    }
    char buffer[128];
    // Stored in the file, so the C locale's short date and AM/PM whatever the user's locale:
    // another locale's date order or script would not read back and is no Windows-1252 text.
    const CLocaleScope cLocale;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
#endif
    // In the C locale %x is month/day/two-digit year, so 7 March 2025 at 14:05 gives "03/07/25
    // 02:05 PM". The two-digit year is what the silenced warning is about.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%x %I:%M %p", &local);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return std::string(buffer, length);
}

}  // namespace orvo
