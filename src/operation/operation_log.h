#pragma once
// The operation log "OrvoConfigure.log" in the default directory: rewritten at every start,
// one time-stamped entry per step of the console workers, whole entries serialised.
// OpenOperationLog puts it in the user's state folder when the default directory is missing or
// cannot be written; it is off when the log's name is a symlink, which is never followed. Stamps use the C
// locale's digits whatever the user's locale. A run holds an exclusive lock on its log for as long as it is open;
// a run that finds it held writes "OrvoConfigure-2.log" (and so on) instead of emptying a log in use.

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace orvo {

inline constexpr const char* kOperationLogName = "OrvoConfigure.log";
// How many runs at once get a log of their own; beyond that logging is off.
inline constexpr int kOperationLogSlots = 16;

class OperationLog {
public:
    OperationLog() = default;
    ~OperationLog();
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

    // Starts a new, empty log in `directory` (the first name no other run holds); false
    // (logging off) when it cannot be created.
    bool Open(const std::string& directory);
    void Close();
    bool IsOpen() const;
    std::string Path() const;

    // 0 written; 1 null text; 2 no log file.
    int WriteLog(const char* text);
    int WriteLog(const std::string& text) { return WriteLog(text.c_str()); }

    // Test seam: the clock of the stamps.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

private:
    mutable std::mutex m_logLock;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::function<std::time_t()> m_clock;
};

enum class LogPlace { kDefaultFolder, kFallbackFolder, kOff };

// The log of a run: in `directory`; when that folder is missing or cannot be written, in
// OperationLogFallbackFolder() (created when absent), so no missing folder turns the log off.
LogPlace OpenOperationLog(OperationLog& log, const std::string& directory);

// $XDG_STATE_HOME/orvo-configure (~/.local/state/orvo-configure without it).
std::string OperationLogFallbackFolder();

}  // namespace orvo
