#include "campaign/campaign_lock.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace orvo::campaign {

namespace {

// The process holding a flock on this file, as the kernel lists it in /proc/locks
// ("3: FLOCK  ADVISORY  WRITE 6780 fe:00:10953441 0 EOF"); 0 when it cannot be found.
pid_t FlockHolder(const struct stat& file)
{
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, advisory, mode, device;
        long pid = 0;
        if (!(in >> number >> kind)) continue;
        if (kind == "->") continue;  // a waiter, not the holder
        if (!(in >> advisory >> mode >> pid >> device) || kind != "FLOCK") continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (inode != static_cast<unsigned long long>(file.st_ino)) continue;
        if (major != ::major(file.st_dev) || minor != ::minor(file.st_dev)) continue;
        return static_cast<pid_t>(pid);
    }
    return 0;
}

}  // namespace

CampaignLock::CampaignLock(const std::string& path)
{
    // Read-only is enough for a flock, and the run itself finds out whether it may write.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_status = Status::kLocked;
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        m_status = Status::kHeld;
        struct stat st {};
        if (::fstat(m_fd, &st) == 0) m_holder = FlockHolder(st);
    } else {
        m_error = path + ": " + std::strerror(error);
    }
    ::close(m_fd);
    m_fd = -1;
}

CampaignLock::~CampaignLock()
{
    if (m_fd >= 0) ::close(m_fd);  // closing lets the lock go
}

std::string CampaignLock::Refusal(const std::string& campaign) const
{
    if (m_status != Status::kHeld) return m_error;
    if (m_holder == 0) return campaign + " is being run by another process.";
    return campaign + " is being run by process " + std::to_string(m_holder) + ".";
}

}  // namespace orvo::campaign
