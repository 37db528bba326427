// What a campaign leaves on a console: the console's own configuration with exactly the planned
// price cells replaced, whatever the station file says of the other cells. Fixed cases and a
// seeded random loop run the whole chain (CSV, plan, campaign file, runner, strict simulated
// console) and compare the console's end state with its start state and the plan.
#include "campaign/campaign_runner.h"
#include "campaign/price_csv.h"
#include "campaign_fixture.h"
#include "model/config_diff.h"
#include "protocol/console_commands.h"
#include "sim/simulated_console.h"
#include "support/strict_console.h"

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

namespace orvo::campaign {
namespace {

using test::TempFolder;

// A station: its file, and the console as it is at the station when the campaign runs.
struct StationCase {
    std::string stem;
    COrvoConfigureDoc file;
    ConsoleConfig console;
};

// The console's end state as the plan means it: for each product the station uses, a cell a row
// gives (a row naming the station over a row for all) replaces the console's value, also where
// the file holds that value already; every other cell and item stays as the console held it.
ConsoleConfig Expected(const StationCase& station, const std::vector<PriceRow>& rows)
{
    ConsoleConfig expected = station.console;
    const ConsoleConfig& file = station.file.m_config;
    for (int product = 1; product <= kProducts; ++product) {
        int tankProduct = 0;
        std::uint32_t volume = 0;
        bool inUse = false;
        for (std::uint16_t tank = 0; tank < 8; ++tank) {
            inUse = inUse || (file.GetTank(tank, tankProduct, volume) == 0 && tankProduct == product);
        }
        if (!inUse) continue;
        std::array<std::optional<std::uint16_t>, kPriceKinds> given;
        for (int pass = 0; pass < 2; ++pass) {
            for (const PriceRow& row : rows) {
                if (row.station.empty() != (pass == 0)) continue;
                if (!row.station.empty() && row.station != station.stem) continue;
                const bool same = row.productNumber == product ||
                                  (row.productNumber == 0 &&
                                   SameName(row.productName, ProductName(file, product)));
                if (!same) continue;
                for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                    if (row.prices[kind]) given[kind] = row.prices[kind];
                }
            }
        }
        PriceTriple prices = PricesOf(expected, product);
        for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
            if (given[kind]) prices[kind] = *given[kind];
        }
        SetPricesOf(expected, product, prices);
    }
    return expected;
}

struct PlannedCells : ::testing::Test {
    TempFolder folder;

    // Plans the CSV for the stations, runs the campaign against their consoles and checks each
    // console's end state. Returns false when a check failed.
    void RunAndCompare(const std::vector<StationCase>& cases, const std::string& csv)
    {
        const PriceImport import = ParsePriceCsv(csv);
        ASSERT_TRUE(import.Ok()) << import.errors.front() << "\n" << csv;
        std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
        std::map<std::string, sim::SimulatedConsole*> consoleOf;
        std::vector<NewStation> stations;
        for (const StationCase& station : cases) {
            const std::string path = test::SaveStation(folder.path, station.stem + ".ocf", station.file);
            const StationPlan plan = PlanStation(station.file, station.stem, import.rows, {});
            sim::ConsoleOptions options;
            options.config = station.console;
            consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
            ASSERT_EQ(consoles.back()->Start(), 0);
            consoleOf[path] = consoles.back().get();
            if (plan.WithinLimits().empty()) continue;
            stations.push_back({path, station.file.m_strSystemName, "", true, plan.WithinLimits()});
        }
        if (!stations.empty()) {
            auto store = CampaignStore::Create(
                folder.path + "/c" + std::to_string(++m_campaigns) + ".orvocampaign", "c", stations, 1);
            RunnerOptions options;
            options.timings = test::FastTimings();
            options.updateSystemFiles = false;
            options.keepHistory = false;
            options.connect = [&consoleOf](const CampaignLink& link, const StationRecord& station) {
                CampaignLink wired = link;
                wired.device = consoleOf.at(station.path)->DevicePath();
                return ConnectStation(wired, station, test::FastTimings(), {});
            };
            CampaignRunner runner(*store, {{"COM1", false, {}, {}}}, options);
            const RunSummary summary = runner.Run();
            EXPECT_EQ(summary.done, static_cast<int>(stations.size())) << summary.trouble << "\n" << csv;
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const ConsoleConfig expected = Expected(cases[i], import.rows);
            const ConsoleConfig held = consoles[i]->Config();
            for (const FieldDifference& d : DiffConfigs(held, expected)) {
                ADD_FAILURE() << cases[i].stem << ": " << d.path << " is " << d.left << ", planned " << d.right
                              << "\n"
                              << csv;
            }
            // Nothing is written to a console that already holds its planned cells.
            if (DiffConfigs(cases[i].console, expected).empty()) {
                EXPECT_EQ(consoles[i]->Engine().WritesStored(item_code::kPriceAssignment), 0) << cases[i].stem;
            }
        }
    }

private:
    int m_campaigns = 0;
};

// Two products on tanks: 1 Regular at 2.199/2.299/2.399 and 3 Diesel at 2.399/2.499/2.599.
StationCase Station(const std::string& stem, PriceTriple regularAtConsole, PriceTriple dieselAtConsole)
{
    StationCase station;
    station.stem = stem;
    station.file.m_strSystemName = stem;
    station.file.m_bDirectConnection = 1;
    ConsoleConfig& file = station.file.m_config;
    file.SetProduct(0, "REG", "Regular");
    file.SetProduct(2, "DSL", "Diesel");
    file.SetTank(0, 1, 10000000);
    file.SetTank(1, 3, 10000000);
    file.SetPrices(0, 2199, 2299, 2399);
    file.SetPrices(2, 2399, 2499, 2599);
    station.console = file;
    SetPricesOf(station.console, 1, regularAtConsole);
    SetPricesOf(station.console, 3, dieselAtConsole);
    return station;
}

TEST_F(PlannedCells, OnlyThePlannedCellsOfTheConsoleChange)
{
    const struct Case {
        const char* what;
        PriceTriple regular;  // at the console
        PriceTriple diesel;
        const char* csv;
    } cases[] = {
        // The console lost Mini and Full; only Self is planned.
        {"self only", {2199, 2299, 2399}, {2389, 0, 0}, "product,self,mini,full\n3,1.859,,\n"},
        {"by name, two cells",
         {2199, 0, 2399},
         {2399, 2499, 2599},
         "product,self,mini,full\nregular,,2.249,2.349\n"},
        {"all three", {1, 2, 3}, {4, 5, 6}, "product,self,mini,full\n1,1.000,1.100,1.200\n"},
        // Self from the row for all, Mini from the row naming the station.
        {"station over all",
         {2199, 2299, 2399},
         {0, 0, 0},
         "station,product,self,mini\n,3,1.859,\nnorth,3,,1.959\nsouth,3,9.999,\n"},
        // The console already holds the planned price: nothing to write.
        {"already held", {2049, 1, 2}, {2399, 2499, 2599}, "product,self\n1,2.049\n"},
        // Self as the file holds it, but not the console: the console gets it too.
        {"same as the file", {1999, 2299, 2399}, {2399, 2499, 2599}, "product,self,mini\n1,2.199,2.300\n"},
        {"only what the file holds", {1999, 0, 2399}, {2399, 2499, 2599}, "product,self,mini\n1,2.199,2.299\n"},
        // Only a column for Full.
        {"one column", {0, 0, 0}, {0, 0, 0}, "full,product\n2.000,Diesel\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunAndCompare({Station("north", c.regular, c.diesel)}, c.csv);
    }
}

// A random price; often one of a few, so cells meet the file's and the console's values.
std::uint16_t RandomPrice(std::mt19937& random)
{
    static const std::uint16_t common[] = {0, 1859, 1999, 2199};
    if (random() % 3 == 0) return common[random() % 4];
    return static_cast<std::uint16_t>(random() % 10000);
}

StationCase RandomStation(std::mt19937& random, const std::string& stem)
{
    StationCase station;
    station.stem = stem;
    station.file.m_strSystemName = "System " + stem;
    station.file.m_bDirectConnection = 1;
    ConsoleConfig& file = station.file.m_config;
    for (std::uint16_t index = 0; index < kProducts; ++index) {
        const std::string name = "Fuel " + std::to_string(index + 1);
        file.SetProduct(index, ("F" + std::to_string(index + 1)).c_str(), name.c_str());
        if (random() % 4 != 0) file.SetTank(index, static_cast<std::uint8_t>(index + 1), 1000000);
        file.SetPrices(index, RandomPrice(random), RandomPrice(random), RandomPrice(random));
    }
    station.console = file;
    for (int product = 1; product <= kProducts; ++product) {
        PriceTriple prices = PricesOf(station.console, product);
        for (std::uint16_t& cell : prices) {
            if (random() % 3 == 0) cell = RandomPrice(random);
        }
        SetPricesOf(station.console, product, prices);
    }
    // Items a price change has no business with, changed at the station too.
    station.console.SetMaxPreset(static_cast<std::int64_t>(random() % 900) + 1);
    station.console.SetReceiptLine(0, ("Changed " + std::to_string(random() % 1000)).c_str());
    return station;
}

// Rows for all and per station, products by number or name, cells empty or not; at most one
// row per product and station.
std::string RandomCsv(std::mt19937& random, const std::vector<StationCase>& stations)
{
    std::ostringstream csv;
    csv << "station,product,self,mini,full\n";
    std::vector<std::string> scopes = {""};
    for (const StationCase& s : stations) scopes.push_back(s.stem);
    for (const std::string& scope : scopes) {
        for (int product = 1; product <= kProducts; ++product) {
            if (random() % 3 != 0) continue;
            std::string cells[kPriceKinds];
            bool any = false;
            for (std::string& cell : cells) {
                if (random() % 2 == 0) continue;
                cell = FormatPrice(RandomPrice(random));
                any = true;
            }
            if (!any) cells[random() % kPriceKinds] = FormatPrice(RandomPrice(random));
            csv << scope << ','
                << (random() % 2 == 0 ? std::to_string(product) : "fuel " + std::to_string(product));
            for (const std::string& cell : cells) csv << ',' << cell;
            csv << '\n';
        }
    }
    return csv.str();
}

TEST_F(PlannedCells, RandomFilesConsolesAndPlans)
{
    const char* given = std::getenv("ORVO_PLANNED_CELLS_SEED");
    const unsigned base = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device()();
    for (unsigned round = 0; round < 12; ++round) {
        const unsigned seed = base + round;
        SCOPED_TRACE("seed " + std::to_string(seed) + " (ORVO_PLANNED_CELLS_SEED=" + std::to_string(seed) +
                     " repeats it)");
        std::mt19937 random(seed);
        std::vector<StationCase> stations;
        for (int i = 0; i < 3; ++i) stations.push_back(RandomStation(random, "s" + std::to_string(i)));
        RunAndCompare(stations, RandomCsv(random, stations));
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace orvo::campaign
