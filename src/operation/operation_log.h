#pragma once
// The operation log "OrvoConfigure.log" in the default directory: rewritten at every start,
// one time-stamped entry per step of the console workers, whole entries serialised.
// Without a writable folder logging is simply off; so it is when the log's name is a symlink,
// which is never followed. Stamps use the C locale's digits whatever the user's locale.

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace orvo {

inline constexpr const char* kOperationLogName = "OrvoConfigure.log";

class OperationLog {
public:
    OperationLog() = default;
    ~OperationLog();
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

    // Starts a new, empty log in `directory`; false (logging off) when it cannot be created.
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

}  // namespace orvo
