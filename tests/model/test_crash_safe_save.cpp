// Saving a system file survives the process dying at any moment and a disk that refuses the
// write: the file on disk is always one complete version, never a mix or a stump.

#include "model_fixtures.h"

#include "model/orvo_configure_doc.h"
#include "model/system_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvo::test {
namespace {

// Two versions that differ in length and content, so a torn or mixed file cannot pass as either.
COrvoConfigureDoc Version(int which)
{
    COrvoConfigureDoc doc = MakeFullSystem(which == 0 ? 4 : 5);
    doc.m_strSystemName = which == 0 ? "Old station" : "New station with a much longer name";
    if (which == 1) doc.m_strLocation += "\r\nsecond building\r\nnext to the car wash";
    return doc;
}

std::vector<std::string> Leftovers(const std::string& folder, const std::string& keep)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != keep) names.push_back(name);
    }
    return names;
}

// What the child process of a test saw: nothing when every check held.
struct ChildOutcome {
    bool skipped = false;
    std::string text;
};

// Runs `body` in a child process, which may change its mounts and limits without touching the
// test runner. The body returns failures as text, or "skip: reason".
ChildOutcome InChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0) return {false, "fork failed"};
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = body();
        const char* at = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], at, left);
            if (n <= 0) break;
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no test-runner or leak-check teardown in the child
    }
    ::close(fds[1]);
    std::string report;
    char chunk[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) report.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {false, "child died: " + report};
    if (report.rfind("skip: ", 0) == 0) return {true, report.substr(6)};
    return {false, report};
}

// The checks of one refused save, as text: the save error shown, the old file byte-identical,
// no temporary file left beside it, the document still modified.
std::string RefusedSave(const std::string& folder, const std::string& oldBytes, int expectedError,
                        const std::string& expectedMessage)
{
    const std::string path = folder + "/station.ocf";
    COrvoConfigureDoc doc = Version(1);
    doc.SetModifiedFlag();
    const DocResult result = doc.OnSaveDocument(path);
    std::string failures;
    auto check = [&failures](bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    };
    check(!result.ok, "the save reported success");
    check(result.systemError == expectedError,
          "error " + std::to_string(result.systemError) + ", expected " + std::to_string(expectedError));
    check(result.message == expectedMessage, "message \"" + result.message + "\"");
    check(result.detail == std::strerror(expectedError), "detail \"" + result.detail + "\"");
    check(doc.IsModified(), "the modified flag was cleared");
    check(ReadAll(path) == oldBytes, "the old file changed");
    for (const std::string& name : Leftovers(folder, "station.ocf")) {
        check(name == "filler", "left behind: " + name);
    }
    return failures;
}

TEST(CrashSafeSave, KilledAtRandomPointsTheFileIsAlwaysOneCompleteVersion)
{
    TempDir dir;
    const std::string path = dir.File("station.ocf");
    const std::string versions[2] = {WriteSystemFile(Version(0)), WriteSystemFile(Version(1))};
    ASSERT_NE(versions[0].size(), versions[1].size());
    COrvoConfigureDoc first = Version(0);
    ASSERT_TRUE(first.OnSaveDocument(path).ok);

    // The child counts its saves here, so the test knows the kills fell inside saving.
    struct Shared {
        std::atomic<int> saves;
        std::atomic<int> saving;
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::minstd_rand random(seed);
    std::uniform_int_distribution<int> delayUs(0, 4000);

    constexpr int kRounds = 60;
    int killedWhileSaving = 0;
    int seen[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Small writes widen the window in which the temporary file is half written.
            COrvoConfigureDoc doc[2] = {Version(0), Version(1)};
            for (auto& d : doc) {
                d.SetWriteFunction([](int fd, const char* data, std::size_t size) {
                    return ::write(fd, data, std::min<std::size_t>(size, 97));
                });
            }
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1) ::_exit(2);
            for (int i = 0;; ++i) {
                shared->saving.store(1);
                if (!doc[i % 2].OnSaveDocument(path).ok) ::_exit(3);
                shared->saving.store(0);
                shared->saves.fetch_add(1);
            }
        }
        ::close(ready[1]);
        char go = 0;
        const ssize_t started = ::read(ready[0], &go, 1);  // the child is about to save
        ::close(ready[0]);
        // Every fourth round lets one save finish first, so a slow, loaded machine still kills
        // some children after a complete save and not only inside the first one.
        if (round % 4 == 3) {
            const int before = shared->saves.load();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (shared->saves.load() == before && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));  // the random point
        const bool inSave = shared->saving.load() == 1;
        // Killed and reaped before any check, so a failing check leaves no child saving on.
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_EQ(started, 1);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child stopped by itself, status " << status;
        if (inSave) ++killedWhileSaving;

        const std::string onDisk = ReadAll(path);
        const bool isOld = onDisk == versions[0];
        const bool isNew = onDisk == versions[1];
        ASSERT_TRUE(isOld || isNew) << "round " << round << ": a torn file of " << onDisk.size() << " bytes";
        ++seen[isOld ? 0 : 1];
        // A killed save can leave only its own temporary file, never a second file of the system.
        for (const std::string& name : Leftovers(dir.Path(), "station.ocf")) {
            ASSERT_EQ(name.rfind(".station.ocf.tmp-", 0), 0u) << name;
            std::filesystem::remove(dir.File(name));
        }
    }
    EXPECT_GT(shared->saves.load(), 0) << "no save ever completed";
    EXPECT_GT(killedWhileSaving, 0) << "no kill fell inside a save";
    RecordProperty("old", seen[0]);
    RecordProperty("new", seen[1]);
    ::munmap(memory, sizeof(Shared));
}

// A full disk and a read-only folder, on a small tmpfs mounted in a mount namespace of a child.
TEST(CrashSafeSave, FullDiskOrReadOnlyFolderShowsTheErrorAndKeepsTheOldFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    TempDir dir;
    const std::string folder = dir.Path();
    const ChildOutcome outcome = InChild([&folder]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
        }
        const std::string path = folder + "/station.ocf";
        COrvoConfigureDoc old = Version(0);
        if (!old.OnSaveDocument(path).ok) return "the old file could not be saved";
        const std::string oldBytes = ReadAll(path);

        // Fill the rest of the disk.
        const std::string filler = folder + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
        std::string failures = RefusedSave(folder, oldBytes, ENOSPC, "Failed to save document.");
        ::unlink(filler.c_str());

        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return failures + "cannot remount read-only: " + std::strerror(errno) + "\n";
        }
        failures += RefusedSave(folder, oldBytes, EROFS, "Access to " + path + " was denied.");
        ::umount(folder.c_str());
        return failures;
    });
    if (outcome.skipped) {
        GTEST_SKIP() << outcome.text;
    }
    EXPECT_EQ(outcome.text, "");
}

// A file size limit stops the write halfway for any user, as a full disk does.
TEST(CrashSafeSave, WriteStoppedHalfwayKeepsTheOldFile)
{
    TempDir dir;
    const std::string folder = dir.Path();
    const ChildOutcome outcome = InChild([&folder]() -> std::string {
        const std::string path = folder + "/station.ocf";
        COrvoConfigureDoc old = Version(0);
        if (!old.OnSaveDocument(path).ok) return "the old file could not be saved";
        const std::string oldBytes = ReadAll(path);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit limit{oldBytes.size() / 2, oldBytes.size() / 2};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: ") + std::strerror(errno);
        return RefusedSave(folder, oldBytes, EFBIG, "Failed to save document.");
    });
    if (outcome.skipped) {
        GTEST_SKIP() << outcome.text;
    }
    EXPECT_EQ(outcome.text, "");
}

}  // namespace
}  // namespace orvo::test
