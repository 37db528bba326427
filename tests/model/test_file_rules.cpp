// What saving and opening keep and refuse: permissions of another user, owner, group, mode,
// hard links, symlinks, shared sticky folders, leftovers of a killed save, and files that
// cannot be system files.
#include "model/atomic_file.h"
#include "model/file_guard.h"
#include "model/orvo_configure_doc.h"
#include "model/system_file.h"

#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {
namespace {

using test::AsOrdinaryUser;
using test::kOrdinaryUser;
using test::MakeFullSystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// Each test gets a folder of its own, a full document and the exact bytes that saving it should
// produce, so saved files are compared byte for byte.
class FileRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Code run as the ordinary user reaches files here by path, which takes search permission
        // on the folder; 0755 gives that without letting the user create or rename entries in it.
        ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
        m_doc = MakeFullSystem(2);
        m_bytes = WriteSystemFile(m_doc);
    }
    // Follows symlinks, so a link's path yields the data of its target. A failed stat marks the
    // test as failed but does not stop it.
    static struct stat Stat(const std::string& path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info;
    }

    TempDir m_dir;
    COrvoConfigureDoc m_doc;
    std::string m_bytes;
};

// The folder belongs to the user, so replacing the file by a rename would succeed there. The
// refusal therefore has to come from the permissions of the file itself.
TEST_F(FileRulesTest, AFileTheUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    ORVO_NEED_ROOT();
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
    } const cases[] = {
        {"own read-only", 0444, kOrdinaryUser},
        {"another owner's", 0644, 0},
    };
    for (const Case& c : cases) {
        const std::string path = m_dir.File("locked.ocf");
        WriteAll(path, "old");
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(m_dir.Path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);  // the folder is the user's
        // The callback can only report through its return value: 0 when the save failed with
        // exactly this message, 1 for anything else, a successful save included.
        const int outcome = AsOrdinaryUser([&] {
            COrvoConfigureDoc doc = m_doc;
            const DocResult result = doc.OnSaveDocument(path);
            return !result.ok && result.message == "Access to " + path + " was denied." ? 0 : 1;
        });
        EXPECT_EQ(outcome, 0) << c.name;
        EXPECT_EQ(ReadAll(path), "old") << c.name;
        // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
        // sticky bits.
        EXPECT_EQ(Stat(path).st_mode & 07777, c.mode) << c.name;
        // The next case uses the same name and must start from a new file, not from the owner and
        // mode left by this one.
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// The three parts build on one file: saved under its only name, then with a second hard link, then
// through a symlink to that second name.
TEST_F(FileRulesTest, OwnerGroupModeHardLinksAndSymlinksAreKept)
{
    ORVO_NEED_ROOT();
    const std::string path = m_dir.File("user.ocf");
    WriteAll(path, "old");
    ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(m_doc.OnSaveDocument(path).ok);  // root saves the user's file
    struct stat info = Stat(path);
    EXPECT_EQ(info.st_uid, kOrdinaryUser);
    EXPECT_EQ(info.st_gid, kOrdinaryUser);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll(path), m_bytes);

    const std::string second = m_dir.File("second name.ocf");
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    // The file already holds m_bytes from the first save; without going back to "old" the check
    // below could not tell whether this save wrote anything.
    WriteAll(path, "old");
    ASSERT_TRUE(m_doc.OnSaveDocument(path).ok);
    // One inode with a link count of 2 means the contents were rewritten in place. A rename over
    // the path would leave the second name on the old inode, with the old text.
    EXPECT_EQ(Stat(path).st_ino, Stat(second).st_ino);
    EXPECT_EQ(Stat(path).st_nlink, 2u);
    EXPECT_EQ(ReadAll(second), m_bytes);

    const std::string link = m_dir.File("link.ocf");
    std::filesystem::create_symlink(second, link);
    ASSERT_TRUE(m_doc.OnSaveDocument(link).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(path), m_bytes);
    // The three entries are user.ocf, second name.ocf and link.ocf; the iterator skips "." and
    // "..", so one forgotten temporary would make it 4.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 3);  // no copies left
}

// Only the file is given to the user; the folder keeps its owner and mode 0755. No temporary can
// be created beside the file, which leaves rewriting it as the way to save.
TEST_F(FileRulesTest, AWritableFileInAFolderTheUserCannotWriteIsSavedInPlace)
{
    ORVO_NEED_ROOT();
    const std::string path = m_dir.File("shared.ocf");
    WriteAll(path, "old");
    ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    const ino_t inode = Stat(path).st_ino;
    TempDir home;
    ASSERT_EQ(::chown(home.Path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    // With XDG_STATE_HOME unset the state folder falls back to .local/state under HOME, which is
    // where the last check looks for the copy.
    const int outcome = AsOrdinaryUser([&] {
        ::setenv("HOME", home.Path().c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
        COrvoConfigureDoc doc = m_doc;
        return doc.OnSaveDocument(path).ok ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(ReadAll(path), m_bytes);
    EXPECT_EQ(Stat(path).st_ino, inode);
    // The copy written before the rewrite is gone once the file is complete.
    EXPECT_TRUE(std::filesystem::is_empty(home.Path() + "/.local/state/orvo-configure"));
}

// The process and the folder belong to root while the planted links belong to the ordinary user.
// In a sticky folder open to all, a link is followed only if its owner is the one following it or
// the folder's owner.
TEST_F(FileRulesTest, AnotherUsersSymlinkInAStickySharedFolderIsNotFollowed)
{
    ORVO_NEED_ROOT();
    const std::string shared = m_dir.File("shared");
    std::filesystem::create_directory(shared);
    // The mode is set separately because the umask would cut bits from the one given at creation.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string victim = m_dir.File("victim.ocf");
    WriteAll(victim, "precious");
    // Two links are needed because the report goes to its own file, named after the document with
    // .txt added.
    for (const char* name : {"/planted.ocf", "/planted.ocf.txt"}) {
        const std::string link = shared + name;
        std::filesystem::create_symlink(victim, link);
        // lchown changes the link itself; chown would follow it and give the victim file to the
        // user instead.
        ASSERT_EQ(::lchown(link.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    const DocResult saved = m_doc.OnSaveDocument(shared + "/planted.ocf");
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.message, "Access to " + shared + "/planted.ocf was denied.");
    m_doc.SetPathName(shared + "/planted.ocf", false);
    EXPECT_EQ(m_doc.WriteReport(), 1);
    COrvoConfigureDoc reader;
    EXPECT_FALSE(reader.OnOpenDocument(shared + "/planted.ocf").ok);
    EXPECT_EQ(ReadAll(victim), "precious");

    // The folder's owner's own link is followed, as the kernel does.
    const std::string own = shared + "/own.ocf";
    // Without an lchown the link keeps the owner of the creating process, who also owns the
    // folder.
    std::filesystem::create_symlink(victim, own);
    EXPECT_TRUE(m_doc.OnSaveDocument(own).ok);
    EXPECT_EQ(ReadAll(victim), m_bytes);
}

TEST_F(FileRulesTest, TemporariesOfAKilledSaveGoAtTheNextSave)
{
    const std::string path = m_dir.File("Main.ocf");
    WriteAll(path, "old");
    // A child that exits at once supplies a process id that belongs to no running writer. It has
    // to be waited for, since an unreaped child still counts as an existing process.
    const pid_t gone = ::fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the test process.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The number after "tmp-" is the writer's process id, and it decides whether a leftover may
    // go: this one names the dead child, the next one this running test.
    const std::string stale = m_dir.File(".Main.ocf.tmp-" + std::to_string(gone) + "-0-12345");
    const std::string live = m_dir.File(".Main.ocf.tmp-" + std::to_string(::getpid()) + "-999-1");
    const std::string other = m_dir.File(".Other.ocf.tmp-" + std::to_string(gone) + "-0-1");
    for (const std::string& file : {stale, live, other}) WriteAll(file, "half");
    ASSERT_TRUE(m_doc.OnSaveDocument(path).ok);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));   // its writer may still be at work
    EXPECT_TRUE(std::filesystem::exists(other));  // another file's
}

TEST_F(FileRulesTest, WhatCannotBeASystemFileIsRefusedQuickly)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // check has to happen without such a wait.
    const std::string fifo = m_dir.File("pipe.ocf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = m_dir.File("big.ocf");
    WriteAll(big, "");
    // Growing the file by truncate makes it one byte too long without writing 16 MiB of data.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxReadableFileSize) + 1), 0);
    const std::string fits = m_dir.File("fits.ocf");
    WriteAll(fits, m_bytes);
    // Exactly at the limit is still accepted, and the zero bytes that fill up the file after its
    // text do not disturb the reading.
    ASSERT_EQ(::truncate(fits.c_str(), static_cast<off_t>(kMaxReadableFileSize)), 0);
    struct Case {
        std::string path;
        std::string message;
    } const cases[] = {
        {"/dev/zero", "/dev/zero is not a system file."},
        {fifo, fifo + " is not a system file."},
        {big, big + " is too large to be a system file (more than 16 MiB)."},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case shows whether a refused open has touched the document that
        // was already loaded.
        COrvoConfigureDoc doc = m_doc;
        const auto started = std::chrono::steady_clock::now();
        const DocResult result = doc.OnOpenDocument(c.path);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.path;
        EXPECT_FALSE(result.ok) << c.path;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(doc.m_strSystemName, m_doc.m_strSystemName) << "left as it was";
    }
    COrvoConfigureDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(fits).ok);
    EXPECT_EQ(doc.m_strSystemName, m_doc.m_strSystemName);

    // The program's own campaign journal begins with the SQLite header.
    const std::string journal = m_dir.File("copy.orvocampaign");
    // The explicit length 16 keeps the zero byte that ends the header. With 4080 filler bytes the
    // text line starts at offset 4096, behind binary data, and must not make the file pass.
    WriteAll(journal, std::string("SQLite format 3\0", 16) + std::string(4080, '\x01') + "\r\n[System]\r\n");
    bool recent = false;
    COrvoConfigureDoc other = m_doc;
    other.SetRecentFileHook([&recent](const std::string&) { recent = true; });
    const DocResult foreign = other.OnOpenDocument(journal);
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.message, journal + " is not a system file.");
    EXPECT_EQ(other.m_strSystemName, m_doc.m_strSystemName) << "left as it was";
    EXPECT_FALSE(recent) << "never a recent file";

    // Saving is held to the same rule as opening: opening a pipe for writing would wait for a
    // reader.
    const DocResult intoFifo = m_doc.OnSaveDocument(fifo);
    EXPECT_FALSE(intoFifo.ok);
    EXPECT_EQ(intoFifo.message, fifo + " is not a system file.");
}

}  // namespace
}  // namespace orvo
