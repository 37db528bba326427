#pragma once
// The system document: a station's identity and its console configuration, with the path,
// title and modified flag of the file it lives in. One object serves the whole run; it is
// cleared and reused for every system.

#include "model/atomic_file.h"
#include "model/console_config.h"

#include <ctime>
#include <functional>
#include <string>

namespace orvo {

// The outcome of opening or saving. message is the standard text to show in a warning box
// ("Access to <path> was denied.", "Failed to save document.", ...); detail is the system's
// reason (strerror) when there is one, for the informative text, the log and the CLI.
struct DocResult {
    bool ok = true;
    std::string message;
    std::string detail;
    int systemError = 0;
    // SaveIfUnchanged found the file changed by someone else and wrote nothing.
    bool changedMeanwhile = false;
};

inline constexpr const char* kNeverSynchronized = "Never";

class COrvoConfigureDoc {
public:
    COrvoConfigureDoc();

    std::string m_strSystemName;
    std::string m_strLocation;  // lines separated by CR LF
    std::string m_strTelephone;
    int m_bDirectConnection = 0;
    int m_bKeypadSetup = 0;
    std::string m_strLastSync = kNeverSynchronized;
    ConsoleConfig m_config;
    int m_bNeedsSync = 0;  // 1 while the console may hold other values; set through the methods below

    // The sync state. The console took everything at `when`: last sync is that time.
    void MarkSent(std::time_t when);
    // The configuration may differ from the console's.
    void MarkNeedsSync() { m_bNeedsSync = 1; }
    // The configuration is what the console holds; last sync stays.
    void MarkInSync() { m_bNeedsSync = 0; }
    bool NeedsSync() const { return m_bNeedsSync != 0; }
    // Last sync and needs sync as other has them (a history copy and its restore).
    void TakeSyncState(const COrvoConfigureDoc& other);

    // Identity empty, flags 0, last sync "Never", configuration at its defaults.
    void DeleteContents();
    // DeleteContents, no path, title "Untitled", modified flag clear. Always succeeds.
    bool OnNewDocument();
    // On failure to open the document is left as it was; on a read failure it is cleared.
    DocResult OnOpenDocument(const std::string& path);
    // On success clears the modified flag; on failure the old file and the flag stay.
    DocResult OnSaveDocument(const std::string& path);

    // The save after an exchange with the console, which may have taken minutes: it goes ahead
    // only when the file at path still holds what this document last read from it or wrote to
    // it (nothing, when the document came from no file), so an edit made meanwhile by another
    // program is never undone. Otherwise nothing is written: "PATH was changed while the
    // console was being updated; it was not saved."
    DocResult SaveIfUnchanged(const std::string& path);

    // Whether the file last opened or saved begins as a system file: what it holds was filed
    // as a system, not other text read leniently as one of defaults. False for no file.
    bool OpenedSystemFile() const;
    // The file last opened was empty (as one made by touch): it reads as a new system.
    bool OpenedEmptyFile() const { return m_onDisk.exists && m_onDisk.bytes.empty(); }

    // Whether a save to path could succeed, checked before work that would otherwise be lost
    // (a retrieve): the folder exists and may be written, the file may be written or is
    // absent. The result carries the save's own messages.
    static DocResult CheckCanSave(const std::string& path);

    // Writes the report to the path name + ".txt": 0 written, 1 the file could not be created.
    int WriteReport() const;
    std::string ReportPath() const { return m_pathName + ".txt"; }

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool flag = true) { m_modified = flag; }

    const std::string& GetPathName() const { return m_pathName; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    // Stores the full path, sets the title to the file name and, when asked, hands the
    // path to the recent-file hook.
    void SetPathName(const std::string& path, bool addToRecent = true);

    void SetRecentFileHook(std::function<void(const std::string&)> hook) { m_recentHook = std::move(hook); }
    // Test seam: the write(2) used when saving.
    void SetWriteFunction(WriteFunction write) { m_write = std::move(write); }

    // "%x %I:%M %p" of the C locale for the local time; "" when the time cannot be converted or is too long.
    static std::string FormatLastSync(std::time_t when);

private:
    std::string m_pathName;
    std::string m_title = "Untitled";
    bool m_modified = false;
    std::function<void(const std::string&)> m_recentHook;
    WriteFunction m_write;
    // The file's bytes as last read or written; exists false for a document of no file.
    ExpectedContent m_onDisk;
};

}  // namespace orvo
