// The only file of the model that talks to the operating system.
#include "model/atomic_file.h"

#include "model/file_guard.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <signal.h>
#include <string_view>
#include <vector>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    int Close()
    {
        int result = 0;
        if (m_fd >= 0) {
            result = ::close(m_fd);
            m_fd = -1;
        }
        return result;
    }

private:
    int m_fd;
};

FileResult Fail(FileStep step, int error = errno) { return {error != 0 ? error : EIO, step}; }

FileResult Refuse(FileStep step, FileRefusal refusal) { return {0, step, refusal}; }

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link is saved through: the file it names is replaced, the link stays.
std::string ResolveTarget(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return path;
}

// ".NAME.tmp-PID-COUNTER-RANDOM": the pid tells a later save whether its writer still lives.
std::string TemporaryPrefix(const std::string& target) { return "." + NameOf(target) + ".tmp-"; }

std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random(std::random_device{}());
    return FolderOf(target) + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random());
}

// The writer's process id in a temporary's name after its prefix ("PID-..."); 0 when none.
pid_t WriterOf(std::string_view rest)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-') return 0;
    return pid > 0 ? pid : 0;
}

// Temporaries of other processes, by folder, as the folder held them when this process first
// saved into it: a folder of thousands of system files is read once, not at every save.
struct OthersTemporaries {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> byFolder;
};

OthersTemporaries& KnownTemporaries()
{
    static OthersTemporaries known;
    return known;
}

// Temporary files of this file left by a save that was killed: their process is gone.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    OthersTemporaries& known = KnownTemporaries();
    std::lock_guard lock(known.mutex);
    auto found = known.byFolder.find(folder);
    if (found == known.byFolder.end()) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            const std::size_t mark = name.find(".tmp-");
            if (name.empty() || name[0] != '.' || mark == std::string_view::npos) continue;
            const pid_t pid = WriterOf(name.substr(mark + 5));
            // Ours are being written now; no save of ours is ever left behind while we run.
            if (pid != 0 && pid != ::getpid()) names.emplace_back(name);
        }
        ::closedir(dir);
        found = known.byFolder.emplace(folder, std::move(names)).first;
    }
    std::vector<std::string>& names = found->second;
    for (auto it = names.begin(); it != names.end();) {
        const pid_t pid = it->compare(0, prefix.size(), prefix) == 0
                              ? WriterOf(std::string_view(*it).substr(prefix.size()))
                              : 0;
        if (pid != 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlink((folder + "/" + *it).c_str());
            it = names.erase(it);
        } else {
            ++it;
        }
    }
}

bool InOurGroups(gid_t gid)
{
    if (gid == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// A rename gives the file a new inode in its folder: other hard links keep the old content, a
// folder we cannot write refuses it, and an owner we cannot give back would change.
bool RenameWouldLoseSomething(const struct stat& info, const std::string& folder)
{
    if (info.st_nlink > 1) {
        return true;
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        return true;
    }
    if (::geteuid() == 0) {
        return false;
    }
    return info.st_uid != ::geteuid() || !InOurGroups(info.st_gid);
}

ssize_t PlainWrite(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

// Writes everything through writer; errno is set on failure.
bool WriteAll(int fd, std::string_view bytes, const WriteFunction& writer)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = writer(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

// Writes and syncs the new content to a fresh file whose name starts with prefix in folder.
FileResult WriteCopy(const std::string& folder, const std::string& prefix, std::string_view bytes,
                     const WriteFunction& writer, std::string& copy)
{
    Descriptor fd;
    for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
        copy = folder + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd.Reset(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
        if (fd.get() < 0 && errno != EEXIST) {
            return Fail(FileStep::kCreate);
        }
    }
    if (fd.get() < 0) {
        return Fail(FileStep::kCreate, EEXIST);
    }
    if (!WriteAll(fd.get(), bytes, writer) || ::fsync(fd.get()) != 0) {
        const int error = errno;
        fd.Close();
        ::unlink(copy.c_str());
        return Fail(FileStep::kWrite, error);
    }
    fd.Close();
    SyncFolder(folder);
    return {};
}

// Rewrites the open file itself, after a synced copy of the new content, so a crash leaves
// either the whole old file or the copy. A failure puts the old content back.
FileResult SaveInPlace(int fd, const std::string& target, std::string_view bytes, const WriteFunction& writer)
{
    std::string old;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail(FileStep::kRead);
        if (got == 0) break;
        old.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }

    const std::string prefix = "." + NameOf(target) + ".saving-";
    std::string copy;
    FileResult copied = Fail(FileStep::kCreate, EACCES);
    if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK, AT_EACCESS) == 0) {
        copied = WriteCopy(FolderOf(target), prefix, bytes, writer, copy);
    }
    if (!copied.Ok()) {
        const std::string fallback = FallbackCopyFolder();
        std::error_code ignored;
        std::filesystem::create_directories(fallback, ignored);
        copied = WriteCopy(fallback, prefix, bytes, writer, copy);
        if (!copied.Ok()) return copied;
    }

    const auto size = static_cast<off_t>(bytes.size());
    // Room first, so a full disk fails before the first byte of the old file changes.
    if (bytes.size() > old.size()) {
        const int error = ::posix_fallocate(fd, 0, size);
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            ::unlink(copy.c_str());
            return Fail(FileStep::kWrite, error);
        }
    }
    const auto rewrite = [fd, &writer](std::string_view content) {
        return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, content, writer) &&
               ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
    };
    if (!rewrite(bytes)) {
        const int error = errno;
        if (rewrite(old)) {
            ::unlink(copy.c_str());
        }  // otherwise the copy stays: it is the whole new content
        return Fail(FileStep::kWrite, error);
    }
    ::unlink(copy.c_str());
    return {};
}

}  // namespace

std::string FallbackCopyFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/orvo-configure";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/state/orvo-configure";
}

FileResult ReadFileLocked(const std::string& path, std::string& bytes)
{
    bytes.clear();
    if (!SymlinkMayBeFollowed(path)) {
        return Fail(FileStep::kOpen, EACCES);
    }
    // Non-blocking, so a FIFO or a device never holds the caller before fstat has refused it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return Fail(FileStep::kOpen);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return Fail(FileStep::kOpen);
    }
    if (S_ISDIR(info.st_mode)) {
        return Fail(FileStep::kOpen, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return Refuse(FileStep::kOpen, FileRefusal::kNotRegular);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxReadableFileSize) {
        return Refuse(FileStep::kOpen, FileRefusal::kTooLarge);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
        return Fail(FileStep::kLock);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            bytes.clear();
            return Fail(FileStep::kRead, error);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxReadableFileSize) {  // it grew while we read
            bytes.clear();
            return Refuse(FileStep::kRead, FileRefusal::kTooLarge);
        }
    }
    return {};
}

FileResult CheckWritable(const std::string& path)
{
    if (!SymlinkMayBeFollowed(path)) {
        return Fail(FileStep::kOpen, EACCES);
    }
    const std::string target = ResolveTarget(path);
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Fail(FileStep::kCreate, EISDIR);
        if (!S_ISREG(info.st_mode)) return Refuse(FileStep::kCreate, FileRefusal::kNotRegular);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(FileStep::kOpen);
        return {};
    }
    if (errno != ENOENT) {
        return Fail(FileStep::kOpen);
    }
    struct stat folder {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0) {
        return Fail(FileStep::kCreate);
    }
    if (!S_ISDIR(folder.st_mode)) {
        return Fail(FileStep::kCreate, ENOTDIR);
    }
    if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return Fail(FileStep::kCreate);
    }
    return {};
}

namespace {

// The whole file from its start, or false when it cannot be read or is too large to be ours.
bool ReadWhole(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxReadableFileSize) return false;
        at += got;
    }
}

}  // namespace

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes, const WriteFunction& write,
                               const ExpectedContent* expected)
{
    if (!SymlinkMayBeFollowed(path)) {
        return Fail(FileStep::kOpen, EACCES);
    }
    const std::string target = ResolveTarget(path);

    // Opened for writing as the original did: a file the user may not write is refused here.
    Descriptor old(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (old.get() < 0 && errno != ENOENT) {
        return Fail(errno == EISDIR ? FileStep::kCreate : FileStep::kOpen);
    }
    const bool exists = old.get() >= 0;
    struct stat oldInfo {};
    if (exists) {
        if (::fstat(old.get(), &oldInfo) != 0) {
            return Fail(FileStep::kOpen);
        }
        if (!S_ISREG(oldInfo.st_mode)) {
            return Refuse(FileStep::kCreate, FileRefusal::kNotRegular);
        }
        // Our own readers and savers of the old file hold their locks only briefly.
        if (::flock(old.get(), LOCK_EX | LOCK_NB) != 0) {
            return Fail(FileStep::kLock);
        }
    }
    if (expected != nullptr) {
        std::string held;
        const bool same = exists ? expected->exists && ReadWhole(old.get(), held) && held == expected->bytes
                                 : !expected->exists;
        if (!same) return Refuse(FileStep::kOpen, FileRefusal::kChanged);
    }
    RemoveStaleTemporaries(target);
    const WriteFunction& writer = write ? write : WriteFunction(PlainWrite);
    if (exists && RenameWouldLoseSomething(oldInfo, FolderOf(target))) {
        return SaveInPlace(old.get(), target, bytes, writer);
    }

    std::string temporary;
    Descriptor fd;
    for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
        temporary = TemporaryName(target);
        fd.Reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd.get() < 0 && errno != EEXIST) {
            return Fail(FileStep::kCreate);
        }
    }
    if (fd.get() < 0) {
        return Fail(FileStep::kCreate, EEXIST);
    }
    const auto abandon = [&temporary](FileStep step, int error) {
        ::unlink(temporary.c_str());
        return Fail(step, error);
    };
    // Owner before mode: a change of owner clears set-id bits.
    if (exists && (oldInfo.st_uid != ::geteuid() || oldInfo.st_gid != ::getegid()) &&
        ::fchown(fd.get(), oldInfo.st_uid, oldInfo.st_gid) != 0) {
        const int error = errno;
        fd.Close();
        return abandon(FileStep::kCreate, error);
    }
    if (exists && ::fchmod(fd.get(), oldInfo.st_mode & 07777) != 0) {
        const int error = errno;
        fd.Close();
        return abandon(FileStep::kCreate, error);
    }
    if (!WriteAll(fd.get(), bytes, writer)) {
        const int error = errno;
        fd.Close();
        return abandon(FileStep::kWrite, error);
    }
    if (::fsync(fd.get()) != 0) {
        const int error = errno;
        fd.Close();
        return abandon(FileStep::kSync, error);
    }
    if (fd.Close() != 0) {
        return abandon(FileStep::kSync, errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return abandon(FileStep::kRename, errno);
    }
    // The rename is durable only once the folder is; the file is in place either way.
    SyncFolder(FolderOf(target));
    return {};
}

}  // namespace orvo
