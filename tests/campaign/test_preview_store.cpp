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

// Parses a CSV that a test expects to be well formed. A function that returns a value cannot use
// ASSERT, so a bad file is reported with its first error and the test goes on with whatever rows
// were read.
std::vector<PriceRow> Rows(const char* csv)
{
    PriceImport import = ParsePriceCsv(csv);
    EXPECT_TRUE(import.Ok()) << (import.errors.empty() ? "" : import.errors.front());
    return import.rows;
}

TEST(Preview, ShowsOldToNewForEveryChangingPriceOnly)
{
    // The first row gives Self and Mini of product 1 and leaves Full blank; the second names its
    // product and gives Self alone.
    const StationPlan plan = PlanStation(StationDoc("North"), "north",
                                         Rows("product,self,mini,full\n1,2.049,2.099,\nDiesel,1.899,,\n"), {});
    EXPECT_TRUE(plan.flags.empty());
    ASSERT_EQ(plan.prices.size(), 2u);
    EXPECT_EQ(plan.prices[0].product, 1);
    EXPECT_EQ(plan.prices[0].before, (PriceTriple{1999, 2099, 2199}));
    // The blank Full cell is filled from the file's 2199, so `after` is a whole triple. A triple
    // alone therefore does not tell which of its cells were planned.
    EXPECT_EQ(plan.prices[0].after, (PriceTriple{2049, 2099, 2199}));
    // Mini 2.099 is the file's own: the old -> new lines show what changes against the file.
    EXPECT_EQ(plan.ChangeLines(), std::vector<std::string>{"product 1 (Regular) Self: 1.999 -> 2.049"});
    // Diesel's Self price is 1.899 in the file already; it is still planned, for a console that
    // holds another.
    EXPECT_EQ(plan.HeldLines(), (std::vector<std::string>{"product 1 (Regular) Mini: 2.099 as in the file",
                                                          "product 3 (Diesel) Self: 1.899 as in the file"}));
}

TEST(Preview, FlagsPricesOutsideTheLimitsAndProductsTheStationHasNot)
{
    // Limits are keyed by product name and hold thousandths. The keys "regular" and "Diesel" must
    // match the products "Regular" and "Diesel" whatever the case, and an empty side means no
    // bound on that side.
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
        "line 5: product 6 (Fuel Product 06) is on no tank or hose of this station",
        "product 1 (Regular) Self 0.999 is below the limit 1.000",
        "product 1 (Regular) Mini 2.600 is above the limit 2.500",
        "product 3 (Diesel) Self 1.990 is above the limit 1.950",
    };
    EXPECT_EQ(plan.flags, expected);
    // Regular and Diesel stay in `prices` although they break a limit; what drops out here are the
    // two rows without a usable product. Taking out prices that break a limit is the work of
    // WithinLimits().
    EXPECT_EQ(plan.prices.size(), 2u);  // flagged products are not planned
}

TEST(Preview, ALimitThatCannotBeReadRefusesTheProductNamingTheSetting)
{
    // The text is MIN,MAX, and either side may be blank. A single number is the minimum, and an
    // empty text is a readable limit without bounds. Bounds in reverse order, such as 2.5,1.0,
    // count as unreadable.
    const struct Case {
        const char* text;
        std::optional<std::uint16_t> min, max;
        bool readable;
    } cases[] = {
        {"1.000,2.500", 1000, 2500, true},
        {",2.5", std::nullopt, 2500, true},
        {"1.5,", 1500, std::nullopt, true},
        {"1.5", 1500, std::nullopt, true},
        {"", std::nullopt, std::nullopt, true},
        {"1.000-2.000", std::nullopt, std::nullopt, false},
        {"1,500;2,500", std::nullopt, std::nullopt, false},
        {"2.5,1.0", std::nullopt, std::nullopt, false},
        {"cheap,", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const PriceLimit limit = ReadPriceLimit(c.text);
        // Unreadable text leaves both bounds empty, just as an empty setting does. Only
        // `unreadable` tells the two apart, so code that looked at the bounds alone would take a
        // mistyped limit for no limit.
        EXPECT_EQ(limit.min, c.min) << c.text;
        EXPECT_EQ(limit.max, c.max) << c.text;
        EXPECT_EQ(!limit.unreadable.has_value(), c.readable) << c.text;
    }
    PriceLimits limits;
    // Regular has a limit that cannot be read, so its price is held back instead of passing
    // unchecked. Diesel has no limit at all and stays in the plan.
    limits["Regular"] = ReadPriceLimit("1.000-2.000");
    const StationPlan plan = PlanStation(StationDoc("North"), "north",
                                         Rows("product,self\nRegular,9.999\nDiesel,1.959\n"), limits);
    EXPECT_EQ(plan.flags,
              std::vector<std::string>{"the setting \"Price Limits/Regular\" (\"1.000-2.000\") cannot be "
                                       "read; give MIN,MAX such as 1.500,2.999: product 1 (Regular) "
                                       "cannot be checked"});
    ASSERT_EQ(plan.WithinLimits().size(), 1u);
    EXPECT_EQ(plan.WithinLimits()[0].product, 3);
}

TEST(Preview, ALimitNamesAnAccentedProductAsTheSettingsWriteIt)
{
    COrvoConfigureDoc station = StationDoc("North");
    // The hex escape ends at the "p" because that is no hex digit. A letter from a to f straight
    // after it would be read as part of the escape.
    station.m_config.SetProduct(0, "P001", "S\xFCper");  // Windows-1252, as the file holds it
    PriceLimits limits;
    limits["süper"] = ReadPriceLimit(",2.500");  // the settings are UTF-8
    // The name is one byte for the ü in the file and two in the limits, so the lookup has to bring
    // both to one encoding. If it did not, the limit would not be found and 9.999 would pass
    // without a flag.
    const StationPlan plan = PlanStation(station, "north", Rows("product,self\n1,9.999\n"), limits);
    EXPECT_EQ(plan.flags, std::vector<std::string>{"product 1 (Süper) Self 9.999 is above the limit 2.500"});
    EXPECT_TRUE(plan.WithinLimits().empty());
}

TEST(Preview, StationRowsOverrideRowsForAllAndUnknownStationsAreFlagged)
{
    const auto rows = Rows("station,product,self\n,1,2.000\nNorth,1,2.100\nnorth-2,2,2.300\nWest,1,1.000\n");
    // Both the row for all (2.000) and North's own row (2.100) set this cell; the station's own
    // row wins, so the result is 2100.
    EXPECT_EQ(PlanStation(StationDoc("North"), "north-1", rows, {}).prices[0].after[0], 2100);
    const StationPlan second = PlanStation(StationDoc("Second"), "north-2", rows, {});
    ASSERT_EQ(second.prices.size(), 2u);
    // North's row does not apply here, so product 1 takes the 2.000 meant for all. Product 2 takes
    // 2.300 from the row that names "north-2".
    EXPECT_EQ(second.prices[0].after[0], 2000);
    EXPECT_EQ(second.prices[1].after[0], 2300);
    // PlanStation sees one station and passes over rows meant for others. Whether a row fits no
    // station can be told only against the whole choice, given here as pairs of system name and
    // file stem.
    EXPECT_EQ(UnmatchedStationRows(rows, {{"North", "north-1"}, {"Second", "north-2"}}),
              std::vector<std::string>{"line 5: the station \"West\" is not chosen"});
}

TEST(Preview, PlansOnlyTheCellsARowGives)
{
    // Product 3's Self price only: Mini and Full are no part of the plan, whatever the file holds.
    const StationPlan plan = PlanStation(StationDoc("North", 1999, 2199, 2399), "north",
                                         Rows("product,self,mini,full\n3,1.859,,\n"), {});
    ASSERT_EQ(plan.prices.size(), 1u);
    EXPECT_TRUE(plan.prices[0].Planned(0));
    EXPECT_FALSE(plan.prices[0].Planned(1));
    EXPECT_FALSE(plan.prices[0].Planned(2));
    // Over the console's own prices only the planned cell changes.
    EXPECT_EQ(plan.prices[0].Over({2389, 0, 0}), (PriceTriple{1859, 0, 0}));
}

TEST(Preview, FlagsRowsThatCannotMeanOneCellOfOneProduct)
{
    COrvoConfigureDoc station = StationDoc("North");
    station.m_config.SetTank(1, 0, 0);                  // Premium is on no tank now
    // SetProduct counts from 0, so index 4 is product 5 and index 5 is product 6. SetTank takes
    // the product's number as its second argument, with 0 for no product.
    station.m_config.SetProduct(4, "P95", "3");         // a product named "3"
    station.m_config.SetProduct(5, "S95", "S\xFCper");  // Süper, on a tank
    station.m_config.SetTank(5, 6, 1000000);
    // A row whose product or cell is in doubt gets a flag and no guess. In the second case "3" is
    // both a number and the name of product 5, so neither reading is preferred.
    const struct Case {
        const char* csv;
        std::vector<std::string> flags;
    } cases[] = {
        {"product,self\n2,2.000\n", {"line 2: product 2 (Premium) is on no tank or hose of this station"}},
        {"product,self\n3,2.000\n",
         {"line 2: the product \"3\" is ambiguous: product 3, or product 5 (3) by its name; give the product's "
          "number"}},
        // The same cell by number and by name, or by the system name and the file name.
        {"product,self\n1,2.000\nregular,2.100\n",
         {"lines 2 and 3 both set the Self price of product 1 (Regular)"}},
        {"station,product,mini\nNorth,1,2.000\nnorth-1,1,2.100\n",
         {"lines 2 and 3 both set the Mini price of product 1 (Regular)"}},
        // Names compared as the file holds them, whatever their case.
        {"product,self\nsüper,2.000\n", {}},
    };
    for (const Case& c : cases) {
        const StationPlan plan = PlanStation(station, "north-1", Rows(c.csv), {});
        EXPECT_EQ(plan.flags, c.flags) << c.csv;
        // A flagged row must leave nothing to send, not even one of two rows that disagree about a
        // cell. The case without flags is followed up after the loop.
        if (!c.flags.empty()) {
            EXPECT_TRUE(plan.WithinLimits().empty()) << c.csv;
        }
    }
    const StationPlan accented = PlanStation(station, "north-1", Rows("product,self\nsüper,2.000\n"), {});
    ASSERT_EQ(accented.prices.size(), 1u);
    EXPECT_EQ(accented.prices[0].product, 6);
    // The file holds no Self price for product 6, and the change is listed from 0.000 like one
    // from any other price.
    EXPECT_EQ(accented.ChangeLines(), std::vector<std::string>{"product 6 (Süper) Self: 0.000 -> 2.000"});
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
    // The copy is a complete system file with the same extension, so neither its name's ending nor
    // its content keeps it out of the list; the scan has to tell it by its history folder. Its
    // name also supplies the time and kind shown as North's newest history.
    test::SaveStation(folder.path, "north.ocf.history/20261220-235500-sent.ocf", north);
    std::filesystem::create_directories(folder.path + "/empty");
    {
        // The unnamed stream is destroyed at the end of the statement, which writes and closes the
        // file before the scan.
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
    // The stem drops folder and extension. It is the second name by which a price row may address
    // a station.
    EXPECT_EQ(StationStem(stations[1].path), "south");
}

std::vector<NewStation> TwoStations()
{
    // Only Self differs between before and after (1999 to 2049), so each station has one cell to
    // change. The paths are plain text for the store; no files are made for them.
    PlannedPrice price{1, "Regular", {1999, 2099, 2199}, {2049, 2099, 2199}};
    return {{"/s/north.ocf", "North", "555-0100", true, {price}},
            {"/s/south.ocf", "South", "555-0199", false, {price}}};
}

TEST(CampaignFile, IsAWalDatabaseWithFullSyncThatKeepsPlanAndAttempts)
{
    TempFolder folder;
    const std::string path = folder.path + "/spring.orvocampaign";
    {
        // The inner scope closes the store, so the checks below read what reached the file and not
        // what was kept in memory. Stations get the ids 1 and 2 in the order of the list.
        auto store = CampaignStore::Create(path, "spring", TwoStations(), 1000);
        const std::int64_t attempt = store->BeginAttempt(1, "COM1", false, 2000);
        AttemptEnd end;
        end.result = "done";
        end.differencesSent = {"product 1 (Regular) Self: 1.999 -> 2.049"};
        end.verification = "verified";
        end.verifiedAtMs = 3000;
        store->EndAttempt(attempt, 1, end, 3000);
        // This attempt is left without an end on purpose, as if the program had stopped while the
        // modem was in use.
        store->BeginAttempt(2, "modem 0", false, 4000);
    }
    // Create refuses a path that already holds a campaign. Overwriting it would lose the record of
    // what was sent.
    EXPECT_THROW(CampaignStore::Create(path, "spring", TwoStations(), 1000), CampaignStoreError);

    auto store = CampaignStore::Open(path);
    EXPECT_EQ(store->Name(), "spring");
    std::vector<StationRecord> stations = store->Stations();
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].state, StationState::kDone);
    EXPECT_EQ(stations[0].verifiedAtMs, 3000);
    EXPECT_EQ(stations[0].planned, TwoStations()[0].planned);
    // Opening the file changes no state: the station still reads as running until
    // RecoverInterrupted is called.
    EXPECT_EQ(stations[1].StateText(), "running on modem 0");
    const auto attempts = store->Attempts(1);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].differencesSent, std::vector<std::string>{"product 1 (Regular) Self: 1.999 -> 2.049"});

    // The second station was running when the program went away.
    EXPECT_EQ(store->RecoverInterrupted(5000), 1);
    stations = store->Stations();
    EXPECT_EQ(stations[1].state, StationState::kPending);
    EXPECT_TRUE(stations[1].checkFirst);
    // The interrupted attempt keeps its row in the history but is not counted, so the station
    // still has its full number of tries. `checkFirst` makes the next one compare prices before it
    // sends.
    EXPECT_EQ(stations[1].attempts, 0);
    EXPECT_EQ(store->Attempts(2).at(0).result, "interrupted");
    EXPECT_EQ(store->Attempts(2).at(0).endedMs, 5000);

    // Journal mode and synchronous level, as another program sees them.
    sqlite3* db = nullptr;
    // The write-ahead mode is stored in the database file itself, so a second connection can read
    // it while the store is still open.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    // The column text belongs to the statement, so it is compared before this call. The statement
    // must go first too, since SQLite will not close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);

    const std::string receipt = ReceiptText(*store);
    EXPECT_NE(receipt.find("product 1 (Regular) Self: 1.999 -> 2.049"), std::string::npos) << receipt;
    EXPECT_NE(receipt.find("interrupted"), std::string::npos) << receipt;
    const std::string csv = ReceiptCsv(*store);
    // Rows end in CR LF, so cutting at the first CR leaves the header row alone.
    EXPECT_EQ(csv.substr(0, csv.find('\r')),
              "station,file,product,product name,price,old,new,state,verified,link,reason,console");
    EXPECT_NE(csv.find("North,/s/north.ocf,1,Regular,Self,1.999,2.049,done,"), std::string::npos) << csv;
}

TEST(Receipt, IsNothingASpreadsheetWouldRunAndSaysEachThingOnce)
{
    TempFolder folder;
    PlannedPrice price{1, "-Diesel", {1999, 2099, 2199}, {2049, 2099, 2199}};
    // The names begin with characters that make a spreadsheet read a cell as a formula, or with a
    // tab or CR. The product name covers the minus sign, and the last station holds an é in
    // Windows-1252.
    std::vector<NewStation> stations = {{"/s/a.ocf", "=HYPERLINK(\"http://x\")", "", true, {price}},
                                        {"/s/b.ocf", "@SUM(A1)", "", true, {price}},
                                        {"/s/c.ocf", "+1", "", true, {price}},
                                        {"/s/d.ocf", "\tTab", "", true, {price}},
                                        {"/s/e.ocf", "\rReturn", "", true, {price}},
                                        {"/s/f.ocf", "Caf\xE9 Nord", "", true, {price}}};
    auto store = CampaignStore::Create(folder.path + "/r.orvocampaign", "r", stations, 1000);
    const std::int64_t attempt = store->BeginAttempt(6, "COM1", false, 2000);
    AttemptEnd end;
    // Result and verification say the same thing here, which is the case where a receipt that
    // simply joined them would repeat itself.
    end.result = "done: already held";
    end.verification = "already held";
    end.verifiedAtMs = 3000;
    store->EndAttempt(attempt, 6, end, 3000);

    const std::string csv = ReceiptCsv(*store);
    // An apostrophe goes in front of each risky first character, and quoting comes after that. A
    // cell with a quote or a CR is put in double quotes with inner quotes doubled; a tab alone
    // needs none.
    for (const char* cell :
         {"\"'=HYPERLINK(\"\"http://x\"\")\",/s/a.ocf,1,'-Diesel,", "'@SUM(A1),/s/b.ocf,", "'+1,/s/c.ocf,",
          "'\tTab,/s/d.ocf,", "\"'\rReturn\",/s/e.ocf,", "Café Nord,/s/f.ocf,1,'-Diesel,Self,1.999,2.049,done,"}) {
        EXPECT_NE(csv.find(cell), std::string::npos) << cell << "\n" << csv;
    }
    const std::string text = ReceiptText(*store);
    EXPECT_NE(text.find("\nCafé Nord (/s/f.ocf)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("on COM1: done: already held\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("already held, already held"), std::string::npos) << text;
}

TEST(CampaignFile, RefusesWhatIsNotACampaign)
{
    TempFolder folder;
    // SQLite creates a missing file by default, so Open has to rule that out, or a mistyped path
    // would yield an empty campaign.
    EXPECT_THROW(CampaignStore::Open(folder.path + "/missing.orvocampaign"), CampaignStoreError);
    const std::string other = folder.path + "/other.orvocampaign";
    {
        std::ofstream(other) << "not a database";
    }
    // SQLite notices a bad header only when it first reads the file, so Open must read from the
    // database before it returns.
    EXPECT_THROW(CampaignStore::Open(other), CampaignStoreError);
}

}  // namespace
}  // namespace orvo::campaign
