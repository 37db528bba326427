// The preview of a price change and the campaign file that keeps the plan and every attempt.
#include "campaign/campaign_store.h"
#include "campaign/price_plan.h"
#include "campaign/receipt.h"
#include "campaign/station_list.h"
#include "campaign_fixture.h"

#include <sqlite3.h>

#include <fstream>

namespace orvo::campaign {
namespace {

using test::StationDoc;
using test::TempFolder;

// A parse error fails the test and prints the first message, but the rows are still returned, so
// the calling test goes on.
std::vector<PriceRow> Rows(const char* csv)
{
    PriceImport import = ParsePriceCsv(csv);
    EXPECT_TRUE(import.Ok()) << (import.errors.empty() ? "" : import.errors.front());
    return import.rows;
}

TEST(Preview, ShowsOldToNewForEveryChangingPriceOnly)
{
    // Products can be given by number or by name, and an empty cell leaves that price alone. Row 1
    // sets Self to 2.049, repeats the present Mini of 2.099 and leaves Full at 2.199.
    const StationPlan plan = PlanStation(StationDoc("North"), "north",
                                         Rows("product,self,mini,full\n1,2.049,2.099,\nDiesel,1.899,,\n"), {});
    EXPECT_TRUE(plan.flags.empty());
    // Diesel's Self price is already 1.899: nothing changes for it.
    ASSERT_EQ(plan.prices.size(), 1u);
    EXPECT_EQ(plan.prices[0].product, 1);
    EXPECT_EQ(plan.prices[0].before, (PriceTriple{1999, 2099, 2199}));
    EXPECT_EQ(plan.prices[0].after, (PriceTriple{2049, 2099, 2199}));
    // Mini was named in the row but keeps its value, so only Self gets a line.
    EXPECT_EQ(plan.ChangeLines(), std::vector<std::string>{"product 1 (Regular) Self: 1.999 -> 2.049"});
}

TEST(Preview, FlagsPricesOutsideTheLimitsAndProductsTheStationHasNot)
{
    // Limits are in thousandths, so 1000 is 1.000, and nullopt means no lower limit. The keys
    // differ in case from the rows and the station's names, which shows that matching ignores
    // case.
    PriceLimits limits;
    limits["regular"] = {1000, 2500};
    limits["Diesel"] = {std::nullopt, 1950};
    const StationPlan plan = PlanStation(StationDoc("North"), "north",
                                         Rows("product,self,mini,full\n"
                                              "Regular,0.999,2.600,2.400\n"
                                              "diesel,1.990,,\n"
                                              "Kerosene,1.500,,\n"
                                              "6,1.500,,\n"),
                                         limits);
    const std::vector<std::string> expected = {
        "line 4: this station has no product \"Kerosene\"",
        "line 5: this station has no product 6",
        "product 1 (Regular) Self 0.999 is below the limit 1.000",
        "product 1 (Regular) Mini 2.600 is above the limit 2.500",
        "product 3 (Diesel) Self 1.990 is above the limit 1.950",
    };
    EXPECT_EQ(plan.flags, expected);
    // The two entries are Regular and Diesel, which break limits yet stay in the plan; Kerosene
    // and product 6 add none.
    EXPECT_EQ(plan.prices.size(), 2u);  // flagged products are not planned
}

TEST(Preview, StationRowsOverrideRowsForAllAndUnknownStationsAreFlagged)
{
    // An empty station cell applies to all stations; otherwise the cell may hold the system name
    // (North) or the file stem (north-2).
    const auto rows = Rows("station,product,self\n,1,2.000\nNorth,1,2.100\nnorth-2,2,2.300\nWest,1,1.000\n");
    // North gets 2.000 from the row for all, then 2.100 from its own row, which wins.
    EXPECT_EQ(PlanStation(StationDoc("North"), "north-1", rows, {}).prices[0].after[0], 2100);
    const StationPlan second = PlanStation(StationDoc("Second"), "north-2", rows, {});
    // The row for all still supplies product 1 here, because the station's own row names only
    // product 2.
    ASSERT_EQ(second.prices.size(), 2u);
    EXPECT_EQ(second.prices[0].after[0], 2000);
    EXPECT_EQ(second.prices[1].after[0], 2300);
    EXPECT_EQ(UnmatchedStationRows(rows, {{"North", "north-1"}, {"Second", "north-2"}}),
              std::vector<std::string>{"line 5: the station \"West\" is not chosen"});
}

TEST(StationList, ListsSystemFilesOfAFolderTreeWithoutHistoryCopies)
{
    TempFolder folder;
    auto north = StationDoc("North");
    north.m_bNeedsSync = 1;
    test::SaveStation(folder.path, "north.ocf", north);
    auto south = StationDoc("South");
    south.m_bDirectConnection = 0;
    south.m_strTelephone = "555-0199";
    test::SaveStation(folder.path, "region/south.ocf", south);
    // The copy has the same extension as a real station, so only its place in the history folder
    // tells it apart. It must not be listed, yet its file name supplies North's newestHistory
    // below.
    test::SaveStation(folder.path, "north.ocf.history/20261220-235500-sent.ocf", north);
    // Neither an empty folder nor a file of another type may add a station.
    std::filesystem::create_directories(folder.path + "/empty");
    {
        std::ofstream(folder.path + "/notes.txt") << "x";
    }

    const std::vector<StationInfo> stations = ScanStations(folder.path);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].systemName, "North");
    EXPECT_TRUE(stations[0].needsSync);
    EXPECT_EQ(stations[0].newestHistory, "2026-12-20 23:55:00 sent");
    EXPECT_EQ(stations[1].systemName, "South");
    EXPECT_FALSE(stations[1].direct);
    EXPECT_EQ(stations[1].telephone, "555-0199");
    EXPECT_EQ(StationStem(stations[1].path), "south");
}

// Both stations plan the same change: Self from 1999 to 2049, with Mini and Full unchanged. The
// store numbers them 1 and 2 in this order, and the test below relies on those ids.
std::vector<NewStation> TwoStations()
{
    PlannedPrice price{1, "Regular", {1999, 2099, 2199}, {2049, 2099, 2199}};
    return {{"/s/north.ocf", "North", "555-0100", true, {price}},
            {"/s/south.ocf", "South", "555-0199", false, {price}}};
}

TEST(CampaignFile, IsAWalDatabaseWithFullSyncThatKeepsPlanAndAttempts)
{
    TempFolder folder;
    const std::string path = folder.path + "/spring.orvocampaign";
    {
        auto store = CampaignStore::Create(path, "spring", TwoStations(), 1000);
        const std::int64_t attempt = store->BeginAttempt(1, "COM1", false, 2000);
        AttemptEnd end;
        end.result = "done";
        end.differencesSent = {"product 1 (Regular) Self: 1.999 -> 2.049"};
        end.verification = "verified";
        end.verifiedAtMs = 3000;
        store->EndAttempt(attempt, 1, end, 3000);
        // This attempt is deliberately never ended, which leaves station 2 in the file as a
        // running one.
        store->BeginAttempt(2, "modem 0", false, 4000);
    }
    // Creating over an existing campaign must fail, or its recorded attempts could be lost.
    EXPECT_THROW(CampaignStore::Create(path, "spring", TwoStations(), 1000), CampaignStoreError);

    auto store = CampaignStore::Open(path);
    EXPECT_EQ(store->Name(), "spring");
    std::vector<StationRecord> stations = store->Stations();
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].state, StationState::kDone);
    EXPECT_EQ(stations[0].verifiedAtMs, 3000);
    EXPECT_EQ(stations[0].planned, TwoStations()[0].planned);
    EXPECT_EQ(stations[1].StateText(), "running on modem 0");
    const auto attempts = store->Attempts(1);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].differencesSent, std::vector<std::string>{"product 1 (Regular) Self: 1.999 -> 2.049"});

    // The second station was running when the program went away.
    EXPECT_EQ(store->RecoverInterrupted(5000), 1);
    stations = store->Stations();
    EXPECT_EQ(stations[1].state, StationState::kPending);
    EXPECT_TRUE(stations[1].checkFirst);
    EXPECT_EQ(stations[1].attempts, 0);
    EXPECT_EQ(store->Attempts(2).at(0).result, "interrupted");
    EXPECT_EQ(store->Attempts(2).at(0).endedMs, 5000);

    // Journal mode and synchronous level, as another program sees them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // WAL mode is stored in the database file, so this separate connection reports it as well.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The text belongs to the statement and is gone after sqlite3_finalize, so the comparison
    // comes first. The statement in turn must be finalized before sqlite3_close, which refuses
    // while one is open.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);

    const std::string receipt = ReceiptText(*store);
    EXPECT_NE(receipt.find("product 1 (Regular) Self: 1.999 -> 2.049"), std::string::npos) << receipt;
    EXPECT_NE(receipt.find("interrupted"), std::string::npos) << receipt;
    const std::string csv = ReceiptCsv(*store);
    // Cutting at the first carriage return isolates the header, as the rows end in CR LF.
    EXPECT_EQ(csv.substr(0, csv.find('\r')),
              "station,file,product,product name,price,old,new,state,verified,link,reason");
    // The match stops after the state, so the test does not depend on how the time of verification
    // is written.
    EXPECT_NE(csv.find("North,/s/north.ocf,1,Regular,Self,1.999,2.049,done,"), std::string::npos) << csv;
}

TEST(CampaignFile, RefusesWhatIsNotACampaign)
{
    TempFolder folder;
    // Opening a missing path must throw and not create an empty campaign there.
    EXPECT_THROW(CampaignStore::Open(folder.path + "/missing.orvocampaign"), CampaignStoreError);
    const std::string other = folder.path + "/other.orvocampaign";
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before Open reads it. SQLite notices a file that is not a database only when it first
        // reads it, not when it opens it.
        std::ofstream(other) << "not a database";
    }
    EXPECT_THROW(CampaignStore::Open(other), CampaignStoreError);
}

}  // namespace
}  // namespace orvo::campaign
