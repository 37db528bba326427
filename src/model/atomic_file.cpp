// The only file of the model that talks to the operating system.
#include "model/atomic_file.h"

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

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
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

std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random(std::random_device{}());
    const std::string folder = FolderOf(target);
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random());
}

ssize_t PlainWrite(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

}  // namespace

FileResult ReadFileLocked(const std::string& path, std::string& bytes)
{
    bytes.clear();
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return Fail(FileStep::Open);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return Fail(FileStep::Open);
    }
    if (S_ISDIR(info.st_mode)) {
        return Fail(FileStep::Open, EISDIR);
    }
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
        return Fail(FileStep::Lock);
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
            return Fail(FileStep::Read, error);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return {};
}

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes, const WriteFunction& write)
{
    const std::string target = ResolveTarget(path);

    // Our own readers and savers of the old file hold their locks only briefly.
    struct stat oldInfo {};
    const bool exists = ::stat(target.c_str(), &oldInfo) == 0;
    if (exists && S_ISDIR(oldInfo.st_mode)) {
        return Fail(FileStep::Create, EISDIR);
    }
    Descriptor old(exists ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1);
    if (old.get() >= 0 && ::flock(old.get(), LOCK_EX | LOCK_NB) != 0) {
        return Fail(FileStep::Lock);
    }

    std::string temporary;
    Descriptor fd;
    for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
        temporary = TemporaryName(target);
        fd.Reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd.get() < 0 && errno != EEXIST) {
            return Fail(FileStep::Create);
        }
    }
    if (fd.get() < 0) {
        return Fail(FileStep::Create, EEXIST);
    }
    const auto abandon = [&temporary](FileStep step, int error) {
        ::unlink(temporary.c_str());
        return Fail(step, error);
    };
    if (exists && ::fchmod(fd.get(), oldInfo.st_mode & 07777) != 0) {
        const int error = errno;
        fd.Close();
        return abandon(FileStep::Create, error);
    }

    const WriteFunction& writer = write ? write : WriteFunction(PlainWrite);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = writer(fd.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            const int error = wrote == 0 ? ENOSPC : errno;
            fd.Close();
            return abandon(FileStep::Write, error);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd.get()) != 0) {
        const int error = errno;
        fd.Close();
        return abandon(FileStep::Sync, error);
    }
    if (fd.Close() != 0) {
        return abandon(FileStep::Sync, errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return abandon(FileStep::Rename, errno);
    }
    // The rename is durable only once the folder is; the file is in place either way.
    Descriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
    return {};
}

}  // namespace orvo
