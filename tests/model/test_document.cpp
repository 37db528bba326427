/*
 * Exercises the life of a system document: clearing, opening, saving, saving only when the file is
 * unchanged, and writing the report. A test typically fills a document with MakeFullSystem, runs
 * one action, then compares contents, path, title, modified flag and the bytes on disk.
 * WriteSystemFile supplies the expected bytes, and an empty diff means two systems are equal.
 * Failures are provoked by real means such as a held lock, permission bits or a replaced write
 * function, so the system error reported can be checked too. The last test stands apart and covers
 * only the text of the last sync time.
 */
#include "model/config_diff.h"
#include "model/orvo_configure_doc.h"
#include "model/report.h"
#include "model/system_file.h"

#include "model_fixtures.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {
namespace {

using test::MakeFullSystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// GoogleTest constructs a new fixture for each test, so every test starts with its own folder and
// files cannot carry over.
class DocumentTest : public testing::Test {
protected:
    // Counts the direct entries of the folder, without descending. A save that left its temporary
    // file behind would raise the count above one.
    std::size_t FilesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                                                      std::filesystem::directory_iterator()));
    }

    TempDir m_dir;
};

TEST_F(DocumentTest, NewClearsEverythingButDeleteContentsLeavesTheModifiedFlag)
{
    COrvoConfigureDoc doc = MakeFullSystem(4);
    doc.SetPathName(m_dir.File("a.ocf"), false);
    doc.SetModifiedFlag();
    doc.DeleteContents();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_strSystemName, "");
    EXPECT_EQ(doc.m_strLocation, "");
    EXPECT_EQ(doc.m_strTelephone, "");
    // Adding the three flags checks in one line that none is still set.
    EXPECT_EQ(doc.m_bDirectConnection + doc.m_bKeypadSetup + doc.m_bNeedsSync, 0);
    EXPECT_EQ(doc.m_strLastSync, "Never");
    EXPECT_TRUE(DiffConfigs(doc.m_config, ConsoleConfig()).empty());
    // DeleteContents clears what the system holds but not which file it belongs to; only
    // OnNewDocument drops path, title and modified flag.
    EXPECT_EQ(doc.GetTitle(), "a.ocf");

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_EQ(doc.GetTitle(), "Untitled");
}

TEST_F(DocumentTest, SaveThenOpenRestoresTheSystemPathTitleAndFlags)
{
    std::vector<std::string> recent;
    COrvoConfigureDoc saved = MakeFullSystem(2);
    saved.SetModifiedFlag();
    const std::string path = m_dir.File("Main Street.ocf");
    const DocResult save = saved.OnSaveDocument(path);
    ASSERT_TRUE(save.ok) << save.message;
    EXPECT_FALSE(saved.IsModified());
    // The comparison serialises the document after the save, so saving must not alter anything
    // that is written to the file.
    EXPECT_EQ(ReadAll(path), WriteSystemFile(saved));
    EXPECT_EQ(FilesInFolder(), 1u);

    COrvoConfigureDoc opened;
    opened.SetRecentFileHook([&recent](const std::string& p) { recent.push_back(p); });
    // A leftover value that opening has to replace, not merge with.
    opened.m_strSystemName = "previous";
    const DocResult open = opened.OnOpenDocument(path);
    ASSERT_TRUE(open.ok) << open.message;
    EXPECT_TRUE(DiffSystems(saved, opened).empty());
    EXPECT_FALSE(opened.IsModified());
    EXPECT_EQ(opened.m_bNeedsSync, 1);
    EXPECT_EQ(opened.GetPathName(), path);
    EXPECT_EQ(opened.GetTitle(), "Main Street.ocf");
    // The hook must have run exactly once, with the opened path.
    EXPECT_EQ(recent, std::vector<std::string>{path});
}

// A file of zero bytes is a valid system and not an error: it gives the defaults, and the document
// still takes the file's path as its own.
TEST_F(DocumentTest, OpeningAnEmptyFileGivesTheClearedDocument)
{
    const std::string path = m_dir.File("empty.ocf");
    WriteAll(path, "");
    COrvoConfigureDoc doc = MakeFullSystem(1);
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnOpenDocument(path).ok);
    EXPECT_EQ(doc.m_strSystemName, "");
    EXPECT_EQ(doc.m_strLastSync, "Never");
    EXPECT_TRUE(DiffConfigs(doc.m_config, ConsoleConfig()).empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "empty.ocf");
}

TEST_F(DocumentTest, FailingToOpenLeavesTheDocumentAsItWas)
{
    const std::string locked = m_dir.File("locked.ocf");
    WriteAll(locked, WriteSystemFile(MakeFullSystem(0)));
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock belongs to the open file description, not to the process, so this second descriptor
    // conflicts with the document's own even though both live in the test process.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);  // another writer is saving it

    struct Row {
        std::string path;
        std::string message;
        int error;
    };
    // The folder row matters most: Linux lets a folder be opened for reading and only the read
    // fails with EISDIR, yet the document must still be untouched.
    const Row rows[] = {
        {m_dir.File("missing.ocf"), m_dir.File("missing.ocf") + " was not found.", ENOENT},
        {m_dir.Path(), "Failed to open document.", EISDIR},
        {locked, "A sharing violation occurred while accessing " + locked + ".", EWOULDBLOCK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        COrvoConfigureDoc doc = MakeFullSystem(3);
        doc.SetPathName(m_dir.File("current.ocf"), false);
        doc.SetModifiedFlag();
        const DocResult result = doc.OnOpenDocument(row.path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, row.message);
        EXPECT_EQ(result.systemError, row.error);
        EXPECT_FALSE(result.detail.empty());
        EXPECT_TRUE(DiffSystems(doc, MakeFullSystem(3)).empty());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetTitle(), "current.ocf");
    }
    ::close(holder);
}

TEST_F(DocumentTest, AReadFailureAfterClearingLeavesTheClearedDocument)
{
    // Reading a process's own memory file from its start fails with EIO.
    const char* failing = "/proc/self/mem";
    if (::access(failing, R_OK) != 0) {
        GTEST_SKIP() << "no " << failing;
    }
    COrvoConfigureDoc doc = MakeFullSystem(3);
    doc.SetPathName(m_dir.File("current.ocf"), false);
    doc.SetModifiedFlag();
    // The open itself succeeds and the first read fails, by which time the old contents are gone.
    // Path, title and modified flag are therefore reset as well, so the emptied document is no
    // longer tied to current.ocf.
    const DocResult result = doc.OnOpenDocument(failing);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Failed to open document.");
    EXPECT_EQ(result.systemError, EIO);
    EXPECT_EQ(doc.m_strSystemName, "");
    EXPECT_TRUE(DiffConfigs(doc.m_config, ConsoleConfig()).empty());
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, AWriteThatFailsMidwayLeavesThePreviousFileByteIdentical)
{
    const std::string path = m_dir.File("station.ocf");
    const std::string previous = WriteSystemFile(MakeFullSystem(5));
    WriteAll(path, previous);

    COrvoConfigureDoc doc = MakeFullSystem(4);
    doc.SetModifiedFlag();
    std::size_t written = 0;
    // Takes at most 700 bytes a call and fails once more than 1000 are through. With full parts
    // the count goes 700, then 1400, and the third call returns ENOSPC. The save reads the cause
    // from errno, so it must be set before returning -1.
    doc.SetWriteFunction([&written](int fd, const char* data, std::size_t size) -> ssize_t {
        if (written > 1000) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min<std::size_t>(size, 700);
        written += part;
        return ::write(fd, data, part);
    });
    const DocResult result = doc.OnSaveDocument(path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Failed to save document.");
    EXPECT_EQ(result.systemError, ENOSPC);
    EXPECT_EQ(result.detail, std::strerror(ENOSPC));
    // Proves that the failure came midway and not on the first write, without which the checks on
    // the old file would show little.
    EXPECT_GT(written, 1000u);
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(FilesInFolder(), 1u) << "the temporary file is removed";
    EXPECT_TRUE(doc.IsModified());

    // Short writes alone are no failure.
    doc.SetWriteFunction([](int fd, const char* data, std::size_t size) -> ssize_t {
        // With three bytes accepted a call, the save has to continue from where each write stopped
        // until all is written. The same document also shows that a failed save can be repeated.
        return ::write(fd, data, std::min<std::size_t>(size, 3));
    });
    ASSERT_TRUE(doc.OnSaveDocument(path).ok);
    EXPECT_EQ(ReadAll(path), WriteSystemFile(doc));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, SavingKeepsPermissionsAndLinksAndRefusesWhatItCannotCreate)
{
    const std::string path = m_dir.File("station.ocf");
    WriteAll(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = m_dir.File("link.ocf");
    std::filesystem::create_symlink(path, link);

    COrvoConfigureDoc doc = MakeFullSystem(1);
    // Saving through the link must update its target. Renaming a new file over the link would
    // replace the link and leave station.ocf old.
    ASSERT_TRUE(doc.OnSaveDocument(link).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(path), WriteSystemFile(doc));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving only the permissions, which must match the 0640
    // set before the save.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const DocResult missing = doc.OnSaveDocument(m_dir.File("no such folder/x.ocf"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "Invalid filename.");

    if (::geteuid() != 0) {  // root writes anywhere; as root the file rules test covers this
        const std::string folder = m_dir.File("protected");
        std::filesystem::create_directory(folder);
        WriteAll(folder + "/old.ocf", "old");
        ::chmod((folder + "/old.ocf").c_str(), 0444);
        doc.SetModifiedFlag();
        // The file is read-only but its folder is writable, so a plain rename over it would
        // succeed. The refusal has to come from the file's own permissions.
        const DocResult denied = doc.OnSaveDocument(folder + "/old.ocf");
        EXPECT_FALSE(denied.ok);
        EXPECT_EQ(denied.message, "Access to " + folder + "/old.ocf was denied.");
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(ReadAll(folder + "/old.ocf"), "old");
    }
}

TEST_F(DocumentTest, SavingAFileAnotherWriterHoldsIsASharingViolation)
{
    const std::string path = m_dir.File("busy.ocf");
    WriteAll(path, "old");
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // Even a shared lock must stop a save, and LOCK_NB makes a conflict fail at once instead of
    // waiting. Closing the descriptor releases the lock, after which the same save succeeds.
    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);  // a reader is reading it
    COrvoConfigureDoc doc;
    const DocResult result = doc.OnSaveDocument(path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "A sharing violation occurred while accessing " + path + ".");
    EXPECT_EQ(ReadAll(path), "old");
    ::close(holder);
    EXPECT_TRUE(doc.OnSaveDocument(path).ok);
}

TEST_F(DocumentTest, TheSaveAfterAnExchangeNeverUndoesAnEditMadeMeanwhile)
{
    const std::string path = m_dir.File("st.ocf");
    COrvoConfigureDoc original = MakeFullSystem(5);
    ASSERT_TRUE(original.OnSaveDocument(path).ok);

    struct Case {
        const char* name;
        bool fromFile;  // the document was opened from path (else a new document)
        std::function<void()> meanwhile;
        bool saved;
    };
    // A document opened from the path expects the file as it read it, while a new document expects
    // no file there. So a removed file blocks the first kind and suits the second.
    const std::vector<Case> cases = {
        {"unchanged", true, [] {}, true},
        {"edited by another program", true,
         [&] {
             COrvoConfigureDoc other;
             ASSERT_TRUE(other.OnOpenDocument(path).ok);
             other.m_strLocation = "Edited meanwhile";
             ASSERT_TRUE(other.OnSaveDocument(path).ok);
         },
         false},
        {"removed", true, [&] { std::filesystem::remove(path); }, false},
        {"new, and still absent", false, [&] { std::filesystem::remove(path); }, true},
        {"new, and made meanwhile", false, [&] { WriteAll(path, "[System]\r\n"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the original file back, since earlier cases edit, replace or remove it.
        ASSERT_TRUE(original.OnSaveDocument(path).ok);
        COrvoConfigureDoc doc;
        if (c.fromFile) {
            ASSERT_TRUE(doc.OnOpenDocument(path).ok);
        } else {
            doc.OnNewDocument();
        }
        // Must run after the document was opened or made new and before SaveIfUnchanged, as it
        // plays the change that happens during the exchange.
        c.meanwhile();
        // Taken just before the save, so a refused save can be shown to have neither created,
        // removed nor rewritten the file.
        const bool existed = std::filesystem::exists(path);
        const std::string before = existed ? ReadAll(path) : std::string();
        doc.m_strSystemName = "After the exchange";
        doc.SetModifiedFlag(true);
        const DocResult result = doc.SaveIfUnchanged(path);
        EXPECT_EQ(result.ok, c.saved) << result.message;
        if (c.saved) {
            COrvoConfigureDoc reread;
            ASSERT_TRUE(reread.OnOpenDocument(path).ok);
            EXPECT_EQ(reread.m_strSystemName, "After the exchange");
            // A second save goes against what the first one wrote.
            doc.m_strSystemName = "Again";
            // Succeeds only if the first save also renewed what the document expects on disk;
            // otherwise its own write would look like another program's edit.
            EXPECT_TRUE(doc.SaveIfUnchanged(path).ok);
        } else {
            EXPECT_TRUE(result.changedMeanwhile);
            EXPECT_EQ(result.message,
                      path + " was changed while the console was being updated; it was not saved.");
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(std::filesystem::exists(path), existed);
            if (existed) {
                EXPECT_EQ(ReadAll(path), before) << "the other program's file stays";
            }
        }
    }
}

TEST_F(DocumentTest, ReportGoesNextToTheSystemFile)
{
    COrvoConfigureDoc doc = MakeFullSystem(0);
    doc.SetPathName(m_dir.File("Main.ocf"), false);
    EXPECT_EQ(doc.ReportPath(), m_dir.File("Main.ocf.txt"));
    // Old text that the report must replace entirely rather than append to.
    WriteAll(doc.ReportPath(), "stale");
    ASSERT_EQ(doc.WriteReport(), 0);
    EXPECT_EQ(ReadAll(doc.ReportPath()), ReportText(doc));
    // The folder does not exist, so the report cannot be created and WriteReport returns 1 instead
    // of 0.
    doc.SetPathName(m_dir.File("missing/Main.ocf"), false);
    EXPECT_EQ(doc.WriteReport(), 1);
}

TEST(LastSync, FormatsTheLocalTimeWithTheShortDate)
{
    // The date order and the AM/PM text depend on the process locale, so it is fixed before
    // formatting.
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(COrvoConfigureDoc::FormatLastSync(test::LocalTime(2026, 12, 31, 23, 59)), "12/31/26 11:59 PM");
    // On the 12-hour clock hour 0 is written as 12, so 0:05 gives 12:05 AM, and single digits are
    // padded with a zero.
    EXPECT_EQ(COrvoConfigureDoc::FormatLastSync(test::LocalTime(2026, 1, 2, 0, 5)), "01/02/26 12:05 AM");
}

}  // namespace
}  // namespace orvo
