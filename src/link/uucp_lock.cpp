#include "link/uucp_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

std::mutex g_folderMutex;
std::string g_folder;  // set by SetUucpLockFolder

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The pid a lock file names: ten characters of ASCII (the usual form) or, from old tools, a
// binary int of four bytes. 0 when it names none.
int ReadPid(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    char buffer[32] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    if (n == 4 && (buffer[0] < ' ' || buffer[3] < ' ')) {
        int pid = 0;
        std::memcpy(&pid, buffer, sizeof pid);
        return pid > 0 ? pid : 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(buffer, &end, 10);
    return end != buffer && pid > 0 && pid < 0x7fffffff ? static_cast<int>(pid) : 0;
}

bool Alive(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Whether the process has the device open, as far as we may look: a process of another user
// keeps its secrets, and so keeps the port. A pseudo-terminal's number comes back for the next
// one made, so a live process whose lock names a device it no longer has open (its line was
// freed and the number taken again) does not hold that port; nor does a reused pid.
bool HoldsDevice(int pid, const std::string& devicePath)
{
    std::string device = devicePath;
    if (char* real = ::realpath(devicePath.c_str(), nullptr)) {
        device = real;
        std::free(real);
    }
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* folder = ::opendir(fds.c_str());
    if (folder == nullptr) return true;
    bool holds = false;
    bool looked = false;
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        char target[4096];
        const ssize_t n = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n < 0) continue;
        looked = true;
        if (std::string_view(target, static_cast<std::size_t>(n)) == device) {
            holds = true;
            break;
        }
    }
    ::closedir(folder);
    // A folder we may list but whose links we may not read tells nothing.
    return holds || !looked;
}

std::string ProgramOf(int pid)
{
    std::string name;
    if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, f) != nullptr) name = buffer;
        std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name.empty() ? "a program" : name;
}

// Writes our pid into a file of its own, then links it in: the lock appears whole or not at all.
int WriteLock(const std::string& folder, const std::string& file)
{
    std::string temp = folder + "/LTMP.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::fchmod(fd, 0644);  // others must be able to read who holds the port
    ::close(fd);
    int error = written ? 0 : EIO;
    if (error == 0 && ::link(temp.c_str(), file.c_str()) != 0) error = errno;
    ::unlink(temp.c_str());
    return error;
}

}  // namespace

std::string UucpLockFolder()
{
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folder.empty()) return g_folder;
    }
    if (const char* set = std::getenv("ORVO_LOCK_DIR"); set != nullptr && set[0] != '\0') return set;
    for (const char* folder : {"/run/lock", "/var/lock"}) {
        if (IsFolder(folder)) return folder;
    }
    return {};
}

void SetUucpLockFolder(const std::string& folder)
{
    std::lock_guard lock(g_folderMutex);
    g_folder = folder;
}

std::string UucpLockName(const std::string& devicePath)
{
    std::string path = devicePath;
    if (char* real = ::realpath(devicePath.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    constexpr std::string_view kDev = "/dev/";
    if (path.compare(0, kDev.size(), kDev) == 0) {
        path.erase(0, kDev.size());
    } else if (const auto slash = path.rfind('/'); slash != std::string::npos) {
        path.erase(0, slash + 1);
    }
    for (char& c : path) {
        if (c == '/') c = '_';
    }
    return "LCK.." + path;
}

UucpLockHolder FindUucpLock(const std::string& devicePath, const std::string& folder)
{
    UucpLockHolder holder;
    if (folder.empty()) return holder;
    const std::string file = folder + "/" + UucpLockName(devicePath);
    const int pid = ReadPid(file);
    if (pid == 0 || pid == static_cast<int>(::getpid())) return holder;
    holder.pid = pid;
    holder.file = file;
    holder.running = Alive(pid);
    holder.live = holder.running && HoldsDevice(pid, devicePath);
    if (holder.live) holder.program = ProgramOf(pid);
    return holder;
}

std::string UucpLockText(const UucpLockHolder& holder)
{
    return "The port is in use by another program: " + holder.program + " (pid " + std::to_string(holder.pid) +
           ") holds " + holder.file + ".";
}

int UucpLock::Acquire(const std::string& devicePath, const std::string& folder)
{
    Release();
    m_holder = {};
    if (folder.empty()) return 0;
    const std::string file = folder + "/" + UucpLockName(devicePath);
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    // Twice: a stale file removed, or another program's lock gone meanwhile, gets one more look.
    for (int round = 0; round < 2; ++round) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0) {
            const int pid = ReadPid(file);
            if (pid == static_cast<int>(::getpid())) return 0;  // another device of ours holds it
            if (pid != 0 && Alive(pid)) {
                if (HoldsDevice(pid, devicePath)) {
                    m_holder = {pid, true, true, ProgramOf(pid), file};
                    return EBUSY;
                }
                // Its owner lives but has let the device go: the file is left to it.
                return 0;
            }
            // Stale: its process is gone.
            if (!writable) return 0;
            if (::unlink(file.c_str()) != 0 && errno != ENOENT) return 0;
            continue;
        }
        if (!writable) return 0;
        const int error = WriteLock(folder, file);
        if (error == 0) {
            m_file = file;
            return 0;
        }
        if (error != EEXIST) return 0;  // a lock we cannot write does not keep the port closed
    }
    return 0;
}

void UucpLock::Release()
{
    if (m_file.empty()) return;
    if (ReadPid(m_file) == static_cast<int>(::getpid())) ::unlink(m_file.c_str());
    m_file.clear();
}

}  // namespace orvo
