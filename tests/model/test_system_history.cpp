// The history folder of a system: entry names, order, the limit and loading an entry back.
#include "model/config_diff.h"
#include "model/system_file.h"
#include "model/system_history.h"
#include "model_fixtures.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using test::MakeFullSystem;
using test::TempDir;

// 2026-12-20 23:55:00 local time plus seconds.
std::time_t At(int seconds) { return test::LocalTime(2026, 12, 20, 23, 55, seconds); }

// Keeps the order of the list, so one comparison checks both which entries are listed and that the
// newest comes first.
std::vector<std::string> Names(const std::vector<HistoryEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// The members are built in the order they are declared, and system is made from dir, so dir has to
// stay first. doc is never tied to the file unless a test does it, because AddHistoryEntry takes
// the path as an argument of its own.
class SystemHistoryTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string system = dir.File("station.ocf");
    COrvoConfigureDoc doc = MakeFullSystem(4);
};

TEST_F(SystemHistoryTest, EntriesAreNamedByTimeAndKindNewestFirst)
{
    EXPECT_TRUE(ListHistory(system).empty());  // no folder yet

    // The time is passed in instead of being read from the clock, so a test can expect exact
    // names: At(0) is 23:55:00 and gives the stamp 20261220-235500.
    ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kRetrieved, At(0)).ok);
    ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kSent, At(1)).ok);
    // Same second, same kind: a counter keeps both.
    const HistoryResult second = AddHistoryEntry(doc, system, HistoryKind::kSent, At(1));
    ASSERT_TRUE(second.ok) << second.message;
    const HistoryResult third = AddHistoryEntry(doc, system, HistoryKind::kSent, At(1));
    ASSERT_TRUE(third.ok);

    EXPECT_EQ(HistoryFolder(system), system + ".history");
    // The counter stands between stamp and kind. The first entry of a second carries none, so
    // counting starts at 2: the three sent entries of 23:55:01 end in -sent, -2-sent and -3-sent.
    EXPECT_EQ(second.path, system + ".history/20261220-235501-2-sent.ocf");
    const std::vector<HistoryEntry> entries = ListHistory(system);
    // Within one second the higher counter is the newer entry. Sorting the names downwards as
    // plain text would not give this order: the letter s sorts after the digit 3, which would put
    // 20261220-235501-sent.ocf in front.
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"20261220-235501-3-sent.ocf", "20261220-235501-2-sent.ocf",
                                        "20261220-235501-sent.ocf", "20261220-235500-retrieved.ocf"}));
    EXPECT_EQ(entries.back().kind, HistoryKind::kRetrieved);
    EXPECT_EQ(entries.back().When(), "2026-12-20 23:55:00");
    EXPECT_EQ(entries.front().kind, HistoryKind::kSent);
}

TEST_F(SystemHistoryTest, AnEntryLoadsBackIdenticalAndKeepsTheDocumentsPath)
{
    doc.SetPathName(system, false);
    const HistoryResult written = AddHistoryEntry(doc, system, HistoryKind::kSent, At(0));
    ASSERT_TRUE(written.ok);
    // An entry has the same bytes as a saved system file, so both can be read by the same code.
    EXPECT_EQ(test::ReadAll(written.path), WriteSystemFile(doc));

    COrvoConfigureDoc other;
    // The target gets a path that differs from both the entry and the original system, so a load
    // that took over either of them would show in the GetPathName check below.
    other.SetPathName(dir.File("other.ocf"), false);
    ASSERT_TRUE(LoadHistoryEntry(written.path, other).ok);
    EXPECT_TRUE(DiffSystems(other, doc).empty());
    EXPECT_EQ(other.GetPathName(), dir.File("other.ocf"));
    EXPECT_FALSE(other.IsModified());

    // other still holds the system loaded above. A failed load that emptied or half filled it
    // would therefore show up as a difference from doc.
    const DocResult missing = LoadHistoryEntry(dir.File("gone.ocf"), other);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(DiffSystems(other, doc).empty());  // left as it was
}

TEST_F(SystemHistoryTest, ACopyIsAsPrivateAsTheSystemFile)
{
    // The system file has to be on disk before the entry is made, because its permissions are the
    // ones the copy is measured against.
    ASSERT_TRUE(doc.OnSaveDocument(system).ok);
    // Set by hand so that the expected value does not depend on the umask of the test run. A copy
    // created with common default permissions would be readable by others and fail the check.
    fs::permissions(system, fs::perms::owner_read | fs::perms::owner_write);
    const HistoryResult written = AddHistoryEntry(doc, system, HistoryKind::kRetrieved, At(0));
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(fs::status(written.path).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SystemHistoryTest, TheOldestEntriesGoBeyondTheLimitAndStrangersStay)
{
    // The folder is made by hand here, so the foreign files are already in it when the first entry
    // is added and pruning starts.
    fs::create_directory(HistoryFolder(system));
    const std::string stranger = HistoryFolder(system) + "/notes.txt";
    test::WriteAll(stranger, "mine");
    // Stamp and extension are right, but "edited" is no kind. Its stamp equals that of the oldest
    // real entry, so pruning that looked at the stamp alone would be tempted to take it. It must
    // not be listed, counted or removed.
    test::WriteAll(HistoryFolder(system) + "/20261220-235500-edited.ocf", "not ours");

    // With a limit of 3, i = 0, 1 and 2 fill the folder and remove nothing. i = 3 pushes out
    // 23:55:00 and i = 4 pushes out 23:55:01, which leaves :02, :03 and :04. The kinds alternate
    // to show that the limit counts them together.
    for (int i = 0; i < 5; ++i) {
        const HistoryResult r = AddHistoryEntry(doc, system, i % 2 ? HistoryKind::kSent : HistoryKind::kRetrieved,
                                                At(i), 3);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.removed, i < 3 ? 0 : 1);
    }
    EXPECT_EQ(Names(ListHistory(system)),
              (std::vector<std::string>{"20261220-235504-retrieved.ocf", "20261220-235503-sent.ocf",
                                        "20261220-235502-retrieved.ocf"}));
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_TRUE(fs::exists(HistoryFolder(system) + "/20261220-235500-edited.ocf"));
}

TEST_F(SystemHistoryTest, TheConsolesCopyBeforeASendIsAnEntryOfItsOwnKind)
{
    // Counters run for each kind separately: the second before-send entry of this second gets a 2,
    // while the sent entry of the same second stays without one.
    ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kBeforeSend, At(0)).ok);
    ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kBeforeSend, At(0)).ok);
    ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kSent, At(0)).ok);
    // AddHistoryEntry goes from no counter straight to 2, so a name with counter 1 is not one of
    // its own and must be left out of the list.
    test::WriteAll(HistoryFolder(system) + "/20261220-235500-1-before-send.ocf", "no first counter");
    test::WriteAll(HistoryFolder(system) + "/20261220-235500-before-sent.ocf", "no such kind");
    const std::vector<HistoryEntry> entries = ListHistory(system);
    // All three share one second, so the counter decides first and puts 2 in front. This kind has
    // a hyphen in its own text, so a name cannot be taken apart at its last hyphen: that would
    // yield "send".
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"20261220-235500-2-before-send.ocf", "20261220-235500-sent.ocf",
                                        "20261220-235500-before-send.ocf"}));
    EXPECT_EQ(entries.front().kind, HistoryKind::kBeforeSend);
    EXPECT_EQ(entries.front().counter, 2);
    EXPECT_STREQ(HistoryKindText(HistoryKind::kBeforeSend), "before-send");
}

// Puts TZ back when the test ends.
class TimeZone {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset then makes the C library's local time functions take up the new zone.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was not set before is removed again, not set to an empty text, because an
    // empty TZ is still a setting.
    ~TimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would put TZ back a second time, possibly after another zone had been set.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Empty when TZ was not set at all, which is different from TZ set to an empty string.
    std::optional<std::string> m_old;
};

TEST_F(SystemHistoryTest, PruningFollowsTheEntriesTimeThroughAZoneChangeAndAClockSetBack)
{
    // Taken before any zone is changed. At() works in local time, so the same call under another
    // TZ would mean another moment.
    const std::time_t start = At(0);
    {
        // In POSIX notation the sign is reversed: EET-2 is UTC+2 and EST5 is UTC-5. The inner
        // block ends this zone before the next one is set, so each object saves and restores the
        // original value.
        TimeZone east("EET-2");  // names two hours ahead of UTC
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kSent, start + i * 60, 4).ok);
    }
    TimeZone west("EST5");  // the same machine moved west: new names seven hours "earlier"
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        // These are made ten minutes after start and so are truly newer than the last eastern
        // entry at three minutes. Their names, however, read 6 hours 50 minutes before the first
        // eastern one. Pruning by name would throw out each new entry as soon as it was written.
        const HistoryResult r = AddHistoryEntry(doc, system, HistoryKind::kRetrieved, start + 600 + i * 60, 4);
        ASSERT_TRUE(r.ok);
        made.push_back(fs::path(r.path).filename().string());
    }
    std::vector<std::string> names = Names(ListHistory(system));
    // The limit of 4 leaves the three new entries and one of the four eastern ones.
    EXPECT_EQ(names.size(), 4u);
    for (const std::string& name : made)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // The clock set back a year: what is made now is newer than the entries dated ahead.
    made.clear();
    for (int i = 0; i < 3; ++i) {
        // Here the time handed in is itself a year behind the entries in the folder, so pruning by
        // that time alone would remove the new entry at once.
        const HistoryResult r = AddHistoryEntry(doc, system, HistoryKind::kSent, start - 365 * 86400 + i * 60, 4);
        ASSERT_TRUE(r.ok);
        made.push_back(fs::path(r.path).filename().string());
    }
    names = Names(ListHistory(system));
    EXPECT_EQ(names.size(), 4u);
    for (const std::string& name : made)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(SystemHistoryTest, TheProductionLimitIsFifty)
{
    EXPECT_EQ(kHistoryLimit, 50);
    // No limit is passed, so the default one applies. 52 entries are made and the first two, At(0)
    // and At(1), have to go, which leaves 23:55:02 as the oldest.
    for (int i = 0; i < kHistoryLimit + 2; ++i) {
        ASSERT_TRUE(AddHistoryEntry(doc, system, HistoryKind::kRetrieved, At(i)).ok);
    }
    const std::vector<HistoryEntry> entries = ListHistory(system);
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_EQ(entries.back().When(), "2026-12-20 23:55:02");
}

TEST_F(SystemHistoryTest, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    // A plain file already has the folder's name, so the folder cannot be created. The file's
    // contents are compared at the end to show that it was not replaced.
    test::WriteAll(HistoryFolder(system), "a file in the way");
    const HistoryResult r = AddHistoryEntry(doc, system, HistoryKind::kRetrieved, At(0));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("history"), std::string::npos);
    EXPECT_EQ(test::ReadAll(HistoryFolder(system)), "a file in the way");

    // A system without a file has nowhere to keep a history (not the working folder).
    EXPECT_FALSE(AddHistoryEntry(doc, "", HistoryKind::kRetrieved, At(0)).ok);
    // An empty path plus ".history" would name a folder in the current directory, so both adding
    // and listing have to stop before using it.
    EXPECT_TRUE(ListHistory("").empty());
    EXPECT_FALSE(fs::exists(".history"));
}

}  // namespace
}  // namespace orvo
