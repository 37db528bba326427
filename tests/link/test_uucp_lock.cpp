// The lock files terminal programs leave beside a port, in a folder of the test's own.
#include "link/uucp_lock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// Each test gets its own instance and so its own new folder, which keeps lock files written by one
// test out of the next.
struct LockFolder : ::testing::Test {
    fs::path folder;
    LockFolder()
    {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvo-lock-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) folder = pattern;
    }
    ~LockFolder() override
    {
        std::error_code ec;
        // One test takes write permission from the folder, and without it the entries inside could
        // not be deleted, so it is given back before remove_all. The error_code overloads keep a
        // failed cleanup from throwing out of a destructor.
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the caller goes on to read it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // The pid is right-aligned in ten characters and followed by a newline: 1234 gives six spaces,
    // "1234" and the newline, 11 bytes in all.
    static std::string Ten(int pid)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", pid);
        return text;
    }
    // A process that is gone: its pid names nobody.
    static int DeadPid()
    {
        // The child exits at once, and waiting for it is what frees the pid: an unreaped child
        // would still be in the process table and could pass for alive.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return static_cast<int>(child);
    }
};

TEST_F(LockFolder, NamesFollowTheDeviceBelowDev)
{
    EXPECT_EQ(UucpLockName("/dev/ttyS0"), "LCK..ttyS0");
    EXPECT_EQ(UucpLockName("/dev/orvo-no-such/ttyX"), "LCK..orvo-no-such_ttyX");
    // A symbolic link (a by-id name) has the lock file of the device it points at.
    const fs::path link = folder / "usb-Example-if00";
    // The link lies outside /dev and its own name is nothing like the expected one, so the result
    // can only come from following it.
    fs::create_symlink("/dev/null", link);
    EXPECT_EQ(UucpLockName(link.string()), "LCK..null");
}

TEST_F(LockFolder, ALiveLockIsHonouredAndAStaleOneIsReplaced)
{
    // A port of our own, and a program that has it open as a terminal program would.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The terminal side of the pair cannot be opened until grantpt and unlockpt have both
    // succeeded, so they come before the fork.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);
    const std::string name = UucpLockName(device);
    // The pipe holds the parent back until the child has tried to open the port; otherwise Acquire
    // could run while nobody has it open yet.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Opened after the fork, so this descriptor belongs to the holder alone; the test process
        // itself keeps just the master side.
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');
    // A process of ours that lives, but has not this port open.
    const pid_t elsewhere = ::fork();
    if (elsewhere == 0) {
        ::pause();
        ::_exit(0);
    }
    // What Acquire should do with the file it finds: fail with EBUSY, put its own pid in place of
    // the old content, or succeed without touching the file.
    enum class Then { kRefused, kReplaced, kLeftAlone };
    struct Case {
        const char* name;
        std::string bytes;
        Then then;
    };
    // This copy gives the pid as the raw bytes of an int in the machine's own byte order, the
    // second form a lock file may take.
    int binary = holder;
    const std::vector<Case> cases = {
        {"ten characters of a live pid that has it open", Ten(holder), Then::kRefused},
        {"that pid as a binary int", std::string(reinterpret_cast<const char*>(&binary), sizeof binary),
         Then::kRefused},
        {"a pid that is gone", Ten(DeadPid()), Then::kReplaced},
        {"no pid at all", "garbage\n", Then::kReplaced},
        {"a live pid that has let the port go", Ten(static_cast<int>(elsewhere)), Then::kLeftAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(name, c.bytes);
        UucpLock lock;
        const int result = lock.Acquire(device, folder.string());
        if (c.then == Then::kRefused) {
            EXPECT_EQ(result, EBUSY);
            EXPECT_EQ(lock.holder().pid, holder);
            EXPECT_FALSE(lock.holder().program.empty());
            EXPECT_EQ(UucpLockText(lock.holder()),
                      "The port is in use by another program: " + lock.holder().program + " (pid " +
                          std::to_string(holder) + ") holds " + (folder / name).string() + ".");
            EXPECT_TRUE(FindUucpLock(device, folder.string()).live);
            EXPECT_TRUE(fs::exists(folder / name));  // never taken from its owner
        } else if (c.then == Then::kReplaced) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(lock.file(), (folder / name).string());
            std::ifstream in(folder / name);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Ten(static_cast<int>(::getpid())));
            lock.Release();
            EXPECT_FALSE(fs::exists(folder / name));
        } else {
            EXPECT_EQ(result, 0);
            // Success with an empty file() means the port may be used although this object owns no
            // lock file.
            EXPECT_TRUE(lock.file().empty());
            EXPECT_FALSE(FindUucpLock(device, folder.string()).live);
            std::ifstream in(folder / name);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes)
                << "another's file was touched";
        }
        // Refused and left-alone cases leave their file behind, so it goes before the next case;
        // after a replaced one it is already gone, which fs::remove does not treat as an error.
        fs::remove(folder / name);
    }
    for (const pid_t child : {holder, elsewhere}) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(master);
}

TEST_F(LockFolder, AStaleLockIsSeenAsStale)
{
    const int dead = DeadPid();
    Write("LCK..ttyS1", Ten(dead));
    const UucpLockHolder found = FindUucpLock("/dev/ttyS1", folder.string());
    // The pid is reported even for a stale lock, so callers must look at live, not at a nonzero
    // pid. With no lock file at all the pid is 0.
    EXPECT_EQ(found.pid, dead);
    EXPECT_FALSE(found.live);
    EXPECT_EQ(FindUucpLock("/dev/ttyS2", folder.string()).pid, 0);
}

TEST_F(LockFolder, WhereNoLockCanBeWrittenOnlyALiveOneIsLookedFor)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    // Another user's process: what it has open cannot be looked at, so its lock counts.
    const int live = 1;
    Write("LCK..ttyS0", Ten(live));
    // The lock file has to be written before this. Read and execute still let files be found and
    // opened, but none can be created or removed.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    UucpLock refused;
    EXPECT_EQ(refused.Acquire("/dev/ttyS0", folder.string()), EBUSY);
    UucpLock free;
    // Neither a lock for this port nor a way to write one: the port is still granted, with file()
    // left empty.
    EXPECT_EQ(free.Acquire("/dev/ttyS3", folder.string()), 0);
    EXPECT_TRUE(free.file().empty());
}

TEST(UucpLockFolder, TheSystemFolderUnlessOneIsSet)
{
    ::unsetenv("ORVO_LOCK_DIR");
    const std::string system = UucpLockFolder();
    EXPECT_TRUE(system.empty() || system == "/run/lock" || system == "/var/lock") << system;
    ::setenv("ORVO_LOCK_DIR", "/tmp/orvo-elsewhere", 1);
    EXPECT_EQ(UucpLockFolder(), "/tmp/orvo-elsewhere");
    // The folder set by call wins over the environment variable, which is still set at this point.
    SetUucpLockFolder("/tmp/orvo-set");
    EXPECT_EQ(UucpLockFolder(), "/tmp/orvo-set");
    SetUucpLockFolder("");
    ::unsetenv("ORVO_LOCK_DIR");
    EXPECT_EQ(UucpLockFolder(), system);
}

}  // namespace
}  // namespace orvo
