#include "operation/operation_log.h"

#include "model/atomic_file.h"
#include "model/c_locale.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

// "OrvoConfigure.log" for the first run, "OrvoConfigure-2.log" for the second at once, ...
std::string LogName(int slot)
{
    if (slot == 1) return kOperationLogName;
    return "OrvoConfigure-" + std::to_string(slot) + ".log";
}

enum class LockResult { kOpened, kHeld, kFailed };

// Opens `path` under an exclusive lock and only then empties it, so a log that another run
// is writing is never truncated.
LockResult OpenLocked(const std::string& path, std::FILE*& file)
{
    // Never through a symlink: in a shared folder someone else's link could aim the rewrite
    // at any file of ours.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return LockResult::kFailed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? LockResult::kHeld : LockResult::kFailed;
    }
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return LockResult::kFailed;
    }
    file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        return LockResult::kFailed;
    }
    return LockResult::kOpened;
}

}  // namespace

OperationLog::~OperationLog() { Close(); }

bool OperationLog::Open(const std::string& directory)
{
    std::lock_guard lock(m_logLock);
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    if (directory.empty()) return false;
    std::string folder = directory;
    if (folder.back() != '/') folder += '/';
    for (int slot = 1; slot <= kOperationLogSlots; ++slot) {
        const std::string path = folder + LogName(slot);
        switch (OpenLocked(path, m_file)) {
        case LockResult::kOpened: m_path = path; return true;
        case LockResult::kHeld: continue;
        case LockResult::kFailed: return false;
        }
    }
    return false;
}

void OperationLog::Close()
{
    std::lock_guard lock(m_logLock);
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
}

bool OperationLog::IsOpen() const
{
    std::lock_guard lock(m_logLock);
    return m_file != nullptr;
}

std::string OperationLog::Path() const
{
    std::lock_guard lock(m_logLock);
    return m_path;
}

int OperationLog::WriteLog(const char* text)
{
    if (text == nullptr) return 1;
    std::lock_guard lock(m_logLock);
    if (m_file == nullptr) return 2;
    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    const CLocaleScope cLocale;
    char stamp[64] = "";
    std::tm local{};
    // The log's stamp has always carried a two-digit year.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(stamp, sizeof stamp, "%m-%d-%y %H:%M:%S ", &local) == 0) {
#pragma GCC diagnostic pop
        stamp[0] = '\0';
    }
    std::fprintf(m_file, "\n%s%s\n", stamp, text);
    // Flushed per entry, so the log tells what happened even after a crash.
    std::fflush(m_file);
    return 0;
}

}  // namespace orvo

namespace orvo {

std::string OperationLogFallbackFolder() { return FallbackCopyFolder(); }

LogPlace OpenOperationLog(OperationLog& log, const std::string& directory)
{
    if (log.Open(directory)) return LogPlace::kDefaultFolder;
    // A folder that is there and writable but still gave no log (its name is a symlink) keeps
    // logging off: moving elsewhere would hide that someone put a link in its place.
    struct stat info {};
    const bool usable = !directory.empty() && ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                        ::access(directory.c_str(), W_OK | X_OK) == 0;
    if (usable) return LogPlace::kOff;
    const std::string fallback = OperationLogFallbackFolder();
    std::error_code error;
    std::filesystem::create_directories(fallback, error);
    return log.Open(fallback) ? LogPlace::kFallbackFolder : LogPlace::kOff;
}

}  // namespace orvo
