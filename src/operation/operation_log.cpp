#include "operation/operation_log.h"

#include "model/c_locale.h"

#include <fcntl.h>
#include <unistd.h>

namespace orvo {

OperationLog::~OperationLog()
{
    Close();
}

bool OperationLog::Open(const std::string& directory)
{
    std::lock_guard lock(m_logLock);
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    if (directory.empty()) return false;
    std::string path = directory;
    if (path.back() != '/') path += '/';
    path += kOperationLogName;
    // Never through a symlink: in a shared folder someone else's link could aim the rewrite
    // at any file of ours.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    m_file = ::fdopen(fd, "w");
    if (m_file == nullptr) {
        ::close(fd);
        return false;
    }
    m_path = path;
    return true;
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
