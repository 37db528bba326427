// The campaign file read at fleet size: every station with its own plan in one pass, one station
// by id, every attempt grouped by station, the index behind a station's attempts, and the
// runner handing its observer the one station that changed.
#include "campaign/campaign_runner.h"
#include "campaign_fixture.h"
#include "model/orvo_configure_doc.h"

#include <sqlite3.h>

#include <map>
#include <mutex>

namespace orvo::campaign {
namespace {

using test::TempFolder;

PlannedPrice Price(int product, std::uint16_t self)
{
    return {product, "P" + std::to_string(product), {1999, 2099, 2199}, {self, 2099, 2199}};
}

// Stations with none, one and several planned prices, so a row given to the wrong station or
// lost at a station boundary shows.
std::vector<NewStation> MixedStations()
{
    return {{"/s/a.ocf", "A", "1", true, {Price(1, 2001), Price(2, 2002), Price(3, 2003)}},
            {"/s/b.ocf", "B", "2", true, {}},
            {"/s/c.ocf", "C", "3", false, {Price(8, 2008)}},
            {"/s/d.ocf", "D", "4", true, {Price(2, 2012), Price(5, 2015)}}};
}

TEST(Journal, EveryStationCarriesItsOwnPlanAndOneStationIsReadByItsId)
{
    TempFolder folder;
    auto store = CampaignStore::Create(folder.path + "/j.orvocampaign", "j", MixedStations(), 1);
    const std::vector<StationRecord> stations = store->Stations();
    ASSERT_EQ(stations.size(), 4u);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        SCOPED_TRACE(stations[i].systemName);
        EXPECT_EQ(stations[i].systemName, MixedStations()[i].systemName);
        EXPECT_EQ(stations[i].planned, MixedStations()[i].planned);
        const std::optional<StationRecord> one = store->Station(stations[i].id);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->path, stations[i].path);
        EXPECT_EQ(one->direct, stations[i].direct);
        EXPECT_EQ(one->planned, stations[i].planned);
    }
    EXPECT_FALSE(store->Station(stations.back().id + 1).has_value());

    // A state change shows in that station's record at once.
    store->BeginAttempt(stations[2].id, "modem 0", false, 10);
    EXPECT_EQ(store->Station(stations[2].id)->StateText(), "running on modem 0");
    EXPECT_EQ(store->Station(stations[1].id)->StateText(), "pending");
}

TEST(Journal, AllAttemptsComeGroupedByStationInTheOrderMade)
{
    TempFolder folder;
    auto store = CampaignStore::Create(folder.path + "/j.orvocampaign", "j", MixedStations(), 1);
    const std::vector<StationRecord> stations = store->Stations();
    // Made interleaved, as links working side by side make them.
    const std::vector<std::size_t> order = {3, 0, 3, 2, 0, 3};
    std::vector<std::int64_t> made;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::int64_t id = stations[order[i]].id;
        made.push_back(store->BeginAttempt(id, "COM" + std::to_string(i), false, 100 + static_cast<int>(i)));
        AttemptEnd end;
        end.state = StationState::kRetry;
        end.result = "retry: BUSY";
        store->EndAttempt(made.back(), id, end, 200 + static_cast<int>(i));
    }
    const std::vector<AttemptRecord> all = store->AllAttempts();
    ASSERT_EQ(all.size(), order.size());
    std::vector<AttemptRecord> expected;
    for (const StationRecord& s : stations) {
        for (const AttemptRecord& a : store->Attempts(s.id)) expected.push_back(a);
    }
    ASSERT_EQ(expected.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(all[i].stationId, expected[i].stationId);
        EXPECT_EQ(all[i].link, expected[i].link);
        EXPECT_EQ(all[i].result, "retry: BUSY");
    }
    // Station A's two attempts, then C's one, then D's three, each station's oldest first.
    EXPECT_EQ(all[0].id, made[1]);
    EXPECT_EQ(all[1].id, made[4]);
    EXPECT_EQ(all[2].id, made[3]);
    EXPECT_EQ(all[3].id, made[0]);
}

// The names of the columns of every index on a table.
std::vector<std::string> IndexedColumns(const std::string& path, const char* table)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> columns;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT ii.name FROM pragma_index_list('") + table +
                            "') AS il, pragma_index_info(il.name) AS ii WHERE il.origin = 'c'";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return columns;
}

TEST(Journal, AStationsAttemptsAreFoundThroughAnIndexAlsoInOlderFiles)
{
    TempFolder folder;
    const std::string path = folder.path + "/j.orvocampaign";
    CampaignStore::Create(path, "j", MixedStations(), 1);
    EXPECT_EQ(IndexedColumns(path, "attempt"), std::vector<std::string>{"station_id"});

    // A file written before there was an index gets it when opened.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM pragma_index_list('attempt') WHERE origin = 'c'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    std::vector<std::string> names;
    while (sqlite3_step(statement) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    for (const std::string& name : names) {
        ASSERT_EQ(sqlite3_exec(db, ("DROP INDEX " + name).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
    ASSERT_TRUE(IndexedColumns(path, "attempt").empty());
    auto store = CampaignStore::Open(path);
    EXPECT_EQ(IndexedColumns(path, "attempt"), std::vector<std::string>{"station_id"});
    EXPECT_EQ(store->Stations().size(), 4u);
}

// The statements of a state change are prepared once and kept: in a file made before the cell
// tables, the first attempt with cells makes its table, and the next ones, the station read
// with each change and the attempts read afterwards all see it.
TEST(Journal, StateChangesInAnOlderFileWithoutCellTablesKeepEveryCell)
{
    TempFolder folder;
    const std::string path = folder.path + "/j.orvocampaign";
    CampaignStore::Create(path, "j", MixedStations(), 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const char* table : {"planned_cell", "attempt_cell"}) {
        ASSERT_EQ(sqlite3_exec(db, (std::string("DROP TABLE ") + table).c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    sqlite3_close(db);

    auto store = CampaignStore::Open(path);
    const std::vector<StationRecord> stations = store->Stations();
    ASSERT_EQ(stations.size(), 4u);
    std::map<std::int64_t, std::vector<CellAttempt>> written;
    for (int round = 0; round < 2; ++round) {
        for (const StationRecord& s : stations) {
            SCOPED_TRACE(s.systemName + " round " + std::to_string(round));
            StationRecord changed;
            const std::int64_t attempt = store->BeginAttempt(s.id, "COM1", false, 10, &changed);
            EXPECT_EQ(changed.StateText(), "running on COM1");
            EXPECT_EQ(changed.planned, s.planned);
            AttemptEnd end;
            end.state = round == 0 ? StationState::kRetry : StationState::kDone;
            end.result = round == 0 ? "retry: BUSY" : "done";
            for (const PlannedPrice& price : s.planned) {
                end.cells.push_back({price.product, price.productName, 0, price.before[0],
                                     static_cast<std::uint16_t>(price.before[0] + round), price.after[0]});
            }
            store->EndAttempt(attempt, s.id, end, 20, &changed);
            EXPECT_EQ(changed.state, end.state);
            EXPECT_EQ(changed.planned, s.planned);
            written[attempt] = end.cells;
        }
    }
    std::size_t seen = 0;
    for (const StationRecord& s : stations) {
        for (const AttemptRecord& a : store->Attempts(s.id)) {
            SCOPED_TRACE(a.id);
            EXPECT_EQ(a.cells, written[a.id]);
            ++seen;
        }
    }
    EXPECT_EQ(seen, written.size());
}

TEST(CampaignRunner, TheObserverGetsTheOneStationThatChangedAsTheFileHoldsIt)
{
    TempFolder folder;
    std::vector<NewStation> stations = MixedStations();
    for (NewStation& s : stations) {
        // The runner reads each station's identity from its file.
        s.direct = true;
        s.path = folder.path + "/" + s.systemName + ".ocf";
        COrvoConfigureDoc file;
        file.m_strSystemName = s.systemName;
        file.m_strTelephone = s.telephone;
        file.m_bDirectConnection = 1;
        ASSERT_TRUE(file.OnSaveDocument(s.path).ok);
    }
    auto store = CampaignStore::Create(folder.path + "/j.orvocampaign", "j", stations, 1);
    RunnerOptions options;
    options.retryWait = std::chrono::milliseconds(1);
    std::mutex mutex;
    std::map<std::string, int> connects;
    // B is busy once; the others answer with no console behind them, so they fail for good.
    options.connect = [&](const CampaignLink&, const StationRecord& station) {
        std::lock_guard lock(mutex);
        const bool busy = station.systemName == "B" && connects[station.systemName]++ == 0;
        return ConnectOutcome{nullptr, busy ? "BUSY" : "no console", busy};
    };
    std::vector<StationRecord> seen;
    std::vector<std::optional<StationRecord>> inFile;
    options.changed = [&](const StationRecord& station) {
        // No lock of the file is held: the observer may read it.
        std::optional<StationRecord> now = store->Station(station.id);
        std::lock_guard lock(mutex);
        seen.push_back(station);
        inFile.push_back(std::move(now));
    };
    CampaignRunner runner(*store, {{"COM1", false, {}, {}}, {"COM2", false, {}, {}}}, options);
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.failed, 4);

    // Two changes per attempt (it starts, it ends), each naming the one station it changed.
    const std::vector<AttemptRecord> attempts = store->AllAttempts();
    ASSERT_EQ(attempts.size(), 5u);
    ASSERT_EQ(seen.size(), 2 * attempts.size());
    std::map<std::int64_t, std::vector<StationState>> states;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].systemName);
        ASSERT_TRUE(inFile[i].has_value());
        EXPECT_EQ(inFile[i]->id, seen[i].id);
        EXPECT_EQ(seen[i].planned, store->Station(seen[i].id)->planned);
        states[seen[i].id].push_back(seen[i].state);
        if (seen[i].state == StationState::kRunning) {
            EXPECT_EQ(seen[i].link.substr(0, 3), "COM");
        }
    }
    const std::vector<StationRecord> final = store->Stations();
    for (const StationRecord& s : final) {
        SCOPED_TRACE(s.systemName);
        const std::vector<StationState> expected =
            s.systemName == "B" ? std::vector<StationState>{StationState::kRunning, StationState::kRetry,
                                                            StationState::kRunning, StationState::kFailed}
                                : std::vector<StationState>{StationState::kRunning, StationState::kFailed};
        EXPECT_EQ(states[s.id], expected);
    }
}

}  // namespace
}  // namespace orvo::campaign
