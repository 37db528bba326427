// State changes made at once share a commit: a change alone is committed at once by itself,
// those that arrive during a commit are committed together by the next one, and each caller
// returns after the commit that holds its change, with its own error. On the campaign file:
// many links at once each find their changes in it once and whole, a failing change is undone
// alone, and a process killed in the middle of a burst leaves every change it acknowledged.
#include "campaign/campaign_store.h"
#include "campaign/group_commit.h"
#include "campaign_fixture.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

// Waits (bounded) until done() holds.
template <typename Done>
bool Eventually(Done done)
{
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(1ms);
    return done();
}

// A commit that applies each change as the store does and records its batches; the first one
// can be held until the test lets it go.
struct RecordingCommit {
    std::mutex mutex;
    std::vector<std::size_t> sizes;  // of each batch, in order
    std::vector<bool> durable;       // each batch, once its commit is over
    bool holdFirst = false;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    GroupCommit::CommitBatch Function()
    {
        return [this](const std::vector<GroupCommit::Change*>& batch) {
            std::size_t number = 0;
            {
                std::lock_guard lock(mutex);
                number = sizes.size();
                sizes.push_back(batch.size());
                durable.push_back(false);
            }
            for (GroupCommit::Change* change : batch) {
                try {
                    (*change->apply)();
                } catch (...) {
                    change->error = std::current_exception();
                }
            }
            if (holdFirst && number == 0) released.wait();
            std::lock_guard lock(mutex);
            durable[number] = true;
        };
    }
    // The batch being applied (from inside a change).
    std::size_t Current()
    {
        std::lock_guard lock(mutex);
        return sizes.size() - 1;
    }
    bool Durable(std::size_t batch)
    {
        std::lock_guard lock(mutex);
        return durable.at(batch);
    }
    std::size_t Batches()
    {
        std::lock_guard lock(mutex);
        return sizes.size();
    }
};

TEST(GroupCommit, AChangeAloneIsCommittedAtOnceByItselfWithItsOwnError)
{
    RecordingCommit commit;
    GroupCommit group(commit.Function());
    for (int i = 0; i < 4; ++i) {
        std::size_t batch = 99;
        group.Run([&] { batch = commit.Current(); });
        EXPECT_EQ(batch, static_cast<std::size_t>(i));
        EXPECT_TRUE(commit.Durable(batch));
    }
    EXPECT_THROW(group.Run([] { throw CampaignStoreError("refused"); }), CampaignStoreError);
    group.Run([] {});
    EXPECT_EQ(commit.sizes, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1}));
}

TEST(GroupCommit, ChangesArrivingDuringACommitShareTheNextAndReturnOnlyAfterIt)
{
    RecordingCommit commit;
    commit.holdFirst = true;
    GroupCommit group(commit.Function());
    std::thread first([&] { group.Run([] {}); });
    ASSERT_TRUE(Eventually([&] { return commit.Batches() == 1; }));

    constexpr int kFollowers = 8;
    std::atomic<int> returned{0};
    std::vector<std::string> errors(kFollowers);
    std::vector<int> durableOnReturn(kFollowers, 0);  // not vector<bool>: each thread writes its own
    std::vector<std::thread> followers;
    for (int i = 0; i < kFollowers; ++i) {
        followers.emplace_back([&, i] {
            std::size_t batch = 0;
            try {
                group.Run([&] {
                    batch = commit.Current();
                    if (i == 3) throw CampaignStoreError("change 3 refused");
                });
            } catch (const CampaignStoreError& error) {
                errors[static_cast<std::size_t>(i)] = error.what();
            }
            durableOnReturn[static_cast<std::size_t>(i)] = commit.Durable(batch) ? 1 : 0;
            ++returned;
        });
    }
    ASSERT_TRUE(Eventually([&] { return group.Queued() == kFollowers; }));
    EXPECT_EQ(returned.load(), 0);  // nobody goes on while the commit before is under way
    commit.release.set_value();
    first.join();
    for (std::thread& t : followers) t.join();

    EXPECT_EQ(commit.sizes, (std::vector<std::size_t>{1, kFollowers}));
    for (int i = 0; i < kFollowers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(durableOnReturn[static_cast<std::size_t>(i)], 1);
        EXPECT_EQ(errors[static_cast<std::size_t>(i)], i == 3 ? "change 3 refused" : "");
    }
}

// On the campaign file.

std::vector<NewStation> Stations(int count)
{
    std::vector<NewStation> stations;
    for (int i = 0; i < count; ++i) {
        const auto self = static_cast<std::uint16_t>(1000 + i);
        stations.push_back({"/s/" + std::to_string(i) + ".ocf",
                            "S" + std::to_string(i),
                            "",
                            true,
                            {{1, "Regular", {1999, 2099, 2199}, {self, 2099, 2199}}}});
    }
    return stations;
}

// What a link writes when it ends a station's attempt done: three cells, the first one sent.
AttemptEnd DoneBy(const std::string& link, std::int64_t stationId)
{
    AttemptEnd end;
    end.state = StationState::kDone;
    end.result = "done by " + link;
    end.differencesSent = {"product 1 Self"};
    end.verification = "verified";
    end.verifiedAtMs = 5;
    for (int kind = 0; kind < 3; ++kind) {
        end.cells.push_back(
            {1, "Regular", kind, 1999, 1999, static_cast<std::uint16_t>(kind == 0 ? stationId : 2099)});
    }
    return end;
}

// Holds the file's write lock from a connection of its own until released, so the store's
// first commit waits and the changes made meanwhile queue up behind it.
struct WriteLock {
    sqlite3* db = nullptr;
    explicit WriteLock(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void Release()
    {
        if (db == nullptr) return;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~WriteLock() { Release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
};

TEST(CampaignFileGroupCommit, OneLinkAloneCommitsEachChangeAtOnceByItself)
{
    TempFolder folder;
    const std::string path = folder.path + "/alone.orvocampaign";
    auto store = CampaignStore::Create(path, "alone", Stations(3), 1);
    std::uint64_t commits = store->Commits();
    for (const StationRecord& station : store->Stations()) {
        const std::int64_t attempt = store->BeginAttempt(station.id, "COM1", false, 2);
        EXPECT_EQ(store->Commits(), ++commits);
        // Already in the file as another connection reads it.
        EXPECT_EQ(CampaignStore::OpenReadOnly(path)->Station(station.id)->StateText(), "running on COM1");
        store->EndAttempt(attempt, station.id, DoneBy("COM1", station.id), 3);
        EXPECT_EQ(store->Commits(), ++commits);
        EXPECT_EQ(CampaignStore::OpenReadOnly(path)->Station(station.id)->state, StationState::kDone);
    }
}

TEST(CampaignFileGroupCommit, ManyLinksAtOnceEachFindTheirChangesInTheFileOnceAndWhole)
{
    TempFolder folder;
    const std::string path = folder.path + "/burst.orvocampaign";
    constexpr int kLinks = 16;
    constexpr int kEach = 12;
    auto store = CampaignStore::Create(path, "burst", Stations(kLinks * kEach), 1);
    const std::vector<StationRecord> stations = store->Stations();
    const std::uint64_t commitsBefore = store->Commits();

    // Each link works its own stations in turn: station i belongs to link i % kLinks.
    std::vector<std::vector<std::string>> problems(kLinks);
    std::vector<std::map<std::int64_t, std::int64_t>> attemptOf(kLinks);  // station -> attempt
    std::atomic<int> started{0};
    WriteLock held(path);
    std::vector<std::thread> links;
    for (int l = 0; l < kLinks; ++l) {
        links.emplace_back([&, l] {
            const std::string name = "COM" + std::to_string(l + 1);
            auto& mine = problems[static_cast<std::size_t>(l)];
            ++started;
            for (std::size_t i = static_cast<std::size_t>(l); i < stations.size(); i += kLinks) {
                const std::int64_t id = stations[i].id;
                StationRecord after;
                const std::int64_t attempt = store->BeginAttempt(id, name, false, 2, &after);
                if (after.id != id || after.state != StationState::kRunning || after.link != name)
                    mine.push_back(name + " began station " + std::to_string(id) + " as " + after.StateText());
                attemptOf[static_cast<std::size_t>(l)][id] = attempt;
                store->EndAttempt(attempt, id, DoneBy(name, id), 3, &after);
                if (after.id != id || after.state != StationState::kDone || after.attempts != 1)
                    mine.push_back(name + " ended station " + std::to_string(id) + " as " + after.StateText());
            }
        });
    }
    ASSERT_TRUE(Eventually([&] { return started.load() == kLinks; }));
    std::this_thread::sleep_for(50ms);  // the first link's commit waits for the lock meanwhile
    held.Release();
    for (std::thread& t : links) t.join();
    for (const auto& mine : problems) {
        for (const std::string& problem : mine) ADD_FAILURE() << problem;
    }
    // The links' changes shared commits.
    const std::uint64_t changes = 2 * stations.size();
    EXPECT_LT(store->Commits() - commitsBefore, changes);

    // Read back through a connection of its own: each attempt once, as its link wrote it.
    store.reset();
    auto reread = CampaignStore::OpenReadOnly(path);
    std::set<std::int64_t> ids;
    const std::vector<AttemptRecord> attempts = reread->AllAttempts();
    ASSERT_EQ(attempts.size(), stations.size());
    for (const AttemptRecord& attempt : attempts) {
        const int link = static_cast<int>((attempt.stationId - stations.front().id) % kLinks);
        const std::string name = "COM" + std::to_string(link + 1);
        SCOPED_TRACE(attempt.stationId);
        ids.insert(attempt.id);
        EXPECT_EQ(attemptOf[static_cast<std::size_t>(link)].at(attempt.stationId), attempt.id);
        EXPECT_EQ(attempt.link, name);
        EXPECT_EQ(attempt.result, "done by " + name);
        EXPECT_EQ(attempt.cells, DoneBy(name, attempt.stationId).cells);
    }
    EXPECT_EQ(ids.size(), stations.size());
    for (const StationRecord& station : reread->Stations()) {
        EXPECT_EQ(station.state, StationState::kDone) << station.id;
        EXPECT_EQ(station.attempts, 1) << station.id;
    }
}

// A change the file refuses, made in the same commit as others.
struct Refusal {
    const char* what;
    const char* error;  // part of the message its caller gets
};

class CampaignFileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CampaignFileRefusal, IsUndoneAloneAndOnlyItsCallerGetsTheError)
{
    TempFolder folder;
    const std::string path = folder.path + "/refusal.orvocampaign";
    constexpr int kGood = 6;
    auto store = CampaignStore::Create(path, "refusal", Stations(kGood + 1), 1);
    const std::vector<StationRecord> stations = store->Stations();
    const std::int64_t refused = stations.back().id;
    const bool byTrigger = std::string(GetParam().what) == "trigger";
    std::int64_t earlier = 0;
    if (byTrigger) {
        // The file refuses an attempt of that station after the station's row was changed.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const std::string trigger = "CREATE TRIGGER refuse BEFORE INSERT ON attempt WHEN NEW.station_id = " +
                                    std::to_string(refused) +
                                    " BEGIN SELECT RAISE(ABORT, 'refused by the file'); END";
        ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        earlier = store->BeginAttempt(refused, "COM9", false, 2);
    }

    WriteLock held(path);
    std::atomic<int> started{0};
    std::vector<std::string> errors(kGood + 1);
    std::vector<std::thread> callers;
    for (int i = 0; i <= kGood; ++i) {
        callers.emplace_back([&, i] {
            const std::int64_t id = stations[static_cast<std::size_t>(i)].id;
            ++started;
            try {
                if (id != refused || byTrigger) {
                    store->BeginAttempt(id, "COM" + std::to_string(i + 1), false, 2);
                } else {
                    // Cells of an attempt that does not exist: the foreign key refuses them.
                    store->EndAttempt(earlier + 1000, id, DoneBy("COM9", id), 3);
                }
            } catch (const CampaignStoreError& error) {
                errors[static_cast<std::size_t>(i)] = error.what();
            }
        });
    }
    ASSERT_TRUE(Eventually([&] { return started.load() == kGood + 1; }));
    std::this_thread::sleep_for(50ms);
    held.Release();
    for (std::thread& t : callers) t.join();

    for (int i = 0; i <= kGood; ++i) {
        SCOPED_TRACE(i);
        if (i < kGood) {
            EXPECT_EQ(errors[static_cast<std::size_t>(i)], "");
        } else {
            EXPECT_NE(errors[static_cast<std::size_t>(i)].find(GetParam().error), std::string::npos)
                << errors[static_cast<std::size_t>(i)];
        }
    }
    store.reset();
    auto reread = CampaignStore::OpenReadOnly(path);
    for (const StationRecord& station : reread->Stations()) {
        SCOPED_TRACE(station.id);
        const std::vector<AttemptRecord> attempts = reread->Attempts(station.id);
        if (station.id != refused) {
            EXPECT_EQ(station.state, StationState::kRunning);
            EXPECT_EQ(attempts.size(), 1u);
        } else if (byTrigger) {
            // The station's row had been changed inside the refused change: undone with it.
            EXPECT_EQ(station.state, StationState::kPending);
            EXPECT_EQ(station.link, "");
            EXPECT_TRUE(attempts.empty());
        } else {
            EXPECT_EQ(station.StateText(), "running on COM9");
            ASSERT_EQ(attempts.size(), 1u);
            EXPECT_EQ(attempts[0].endedMs, 0);
            EXPECT_TRUE(attempts[0].cells.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, CampaignFileRefusal,
                         ::testing::Values(Refusal{"foreign key", "FOREIGN KEY constraint failed"},
                                           Refusal{"trigger", "refused by the file"}),
                         [](const ::testing::TestParamInfo<Refusal>& param) {
                             return std::string(param.param.what) == "trigger" ? "Trigger" : "ForeignKey";
                         });

// In a child process: links threads work their stations, each writing "B station attempt" and
// "E station attempt" to out once the call returned; "Q" once every station is done, and then
// it waits to be killed.
[[noreturn]] void Burst(const std::string& path, int out, int links)
{
    try {
        auto store = CampaignStore::Open(path);
        const std::vector<StationRecord> stations = store->Stations();
        std::vector<std::thread> threads;
        for (int l = 0; l < links; ++l) {
            threads.emplace_back([&, l] {
                const std::string name = "COM" + std::to_string(l + 1);
                for (std::size_t i = static_cast<std::size_t>(l); i < stations.size();
                     i += static_cast<std::size_t>(links)) {
                    const std::int64_t id = stations[i].id;
                    const std::int64_t attempt = store->BeginAttempt(id, name, false, 2);
                    std::string line = "B " + std::to_string(id) + " " + std::to_string(attempt) + "\n";
                    if (::write(out, line.data(), line.size()) < 0) _exit(3);
                    store->EndAttempt(attempt, id, DoneBy(name, id), 3);
                    line = "E " + std::to_string(id) + " " + std::to_string(attempt) + "\n";
                    if (::write(out, line.data(), line.size()) < 0) _exit(3);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        if (::write(out, "Q\n", 2) < 0) _exit(3);
        for (;;) ::pause();
    } catch (const std::exception& error) {
        const std::string line = std::string("X ") + error.what() + "\n";
        [[maybe_unused]] const auto wrote = ::write(out, line.data(), line.size());
        _exit(2);
    }
}

// When the kill comes: after this many attempts were acknowledged ended, in the middle of the
// burst; or (0) once the burst is over and the last changes were acknowledged.
class KilledInABurst : public ::testing::TestWithParam<int> {};

TEST_P(KilledInABurst, KeepsEveryChangeItAcknowledgedWhole)
{
    TempFolder folder;
    const std::string path = folder.path + "/killed.orvocampaign";
    constexpr int kLinks = 16;
    const int killAfter = GetParam();
    CampaignStore::Create(path, "killed", Stations(kLinks * (killAfter > 0 ? 100 : 8)), 1);
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        Burst(path, pipeFds[1], kLinks);
    }
    ::close(pipeFds[1]);

    std::string text;
    int ended = 0;
    bool killed = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            // Each line is written whole: a line's first letter follows a newline or nothing.
            if (buffer[i] == 'E' && (text.empty() || text.back() == '\n')) ++ended;
            if (buffer[i] == 'Q' && (text.empty() || text.back() == '\n')) ended = -1;
            text += buffer[i];
        }
        if (!killed && (killAfter > 0 ? ended >= killAfter : ended < 0)) {
            ::kill(child, SIGKILL);
            killed = true;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << text.substr(0, 2000);
    ASSERT_TRUE(WIFSIGNALED(status)) << text.substr(0, 2000);
    if (killAfter > 0) {
        EXPECT_EQ(text.find("Q\n"), std::string::npos) << "the burst was over before the kill";
    }

    // What the child acknowledged (a line cut by the kill was not).
    std::map<std::int64_t, std::int64_t> begun;  // attempt -> station
    std::set<std::int64_t> finished;             // attempts
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (lines.eof()) break;  // no newline: cut
        std::istringstream fields(line);
        char kind = 0;
        std::int64_t station = 0;
        std::int64_t attempt = 0;
        if (line == "Q") continue;
        ASSERT_TRUE(fields >> kind >> station >> attempt) << line;
        if (kind == 'B') begun[attempt] = station;
        if (kind == 'E') finished.insert(attempt);
    }

    auto store = CampaignStore::Open(path);
    std::map<std::int64_t, AttemptRecord> inFile;
    for (AttemptRecord& attempt : store->AllAttempts()) inFile[attempt.id] = std::move(attempt);
    for (const auto& [attempt, station] : begun) {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(inFile.count(attempt), 1u);
        EXPECT_EQ(inFile[attempt].stationId, station);
    }
    for (const std::int64_t attempt : finished) EXPECT_GT(inFile[attempt].endedMs, 0) << attempt;
    // Every change in the file is whole: an ended attempt with its cells and its station done,
    // a running one without cells and its station running; a station never begun untouched.
    std::map<std::int64_t, const AttemptRecord*> attemptOfStation;
    for (const auto& [id, attempt] : inFile) attemptOfStation[attempt.stationId] = &attempt;
    for (const StationRecord& station : store->Stations()) {
        SCOPED_TRACE(station.id);
        const auto found = attemptOfStation.find(station.id);
        if (found == attemptOfStation.end()) {
            EXPECT_EQ(station.state, StationState::kPending);
            EXPECT_EQ(station.link, "");
            continue;
        }
        const AttemptRecord& attempt = *found->second;
        if (attempt.endedMs > 0) {
            EXPECT_EQ(station.state, StationState::kDone);
            EXPECT_EQ(station.attempts, 1);
            EXPECT_EQ(attempt.result, "done by " + station.link);
            EXPECT_EQ(attempt.cells, DoneBy(station.link, station.id).cells);
        } else {
            EXPECT_EQ(station.state, StationState::kRunning);
            EXPECT_EQ(station.attempts, 0);
            EXPECT_TRUE(attempt.cells.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledInABurst, ::testing::Values(300, 0));

}  // namespace
}  // namespace orvo::campaign
