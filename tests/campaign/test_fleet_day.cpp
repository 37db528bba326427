// A fleet day over modems: several simulated consoles, each behind its own simulated modem and
// telephone number, reached through two modem links of which one is dead. Price writes are
// counted per console: each station's console gets its prices once, and a dead link charges
// nothing to the stations it could not call.
#include "campaign/campaign_runner.h"
#include "campaign/receipt.h"
#include "campaign_fixture.h"
#include "link/pseudo_terminal.h"
#include "protocol/frame.h"
#include "sim/sim_modem_console.h"

#include <atomic>
#include <map>
#include <mutex>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;
using test::StationDoc;
using test::TempFolder;

constexpr std::uint8_t kPriceCode = item_code::kPriceAssignment;

// How a link is dead.
enum class DeadLink {
    kNoDevice,     // the modem's device is not there (unplugged)
    kSilentModem,  // the device opens but nothing answers the init commands (switched off)
};

struct FleetDay : ::testing::Test {
    TempFolder folder;
    // The telephone exchange: the console that answers each number.
    std::map<std::string, std::unique_ptr<sim::SimModemConsole>> exchange;
    std::vector<NewStation> stations;
    std::unique_ptr<CampaignStore> store;
    PseudoTerminal switchedOff;
    std::mutex lostMutex;
    std::vector<std::string> lost;  // links taken out, as reported

    // A modem station at `number` whose console holds the file's prices; its plan raises
    // Regular's Self price.
    void AddStation(const std::string& name, const std::string& number)
    {
        COrvoConfigureDoc file = StationDoc(name);
        file.m_bDirectConnection = 0;
        file.m_strTelephone = number;
        const std::string path = test::SaveStation(folder.path, name + ".ocf", file);
        AddConsole(number, file);
        const PriceTriple old = PricesOf(file.m_config, 1);
        stations.push_back({path, name, number, false, {{1, "Regular", old, {2049, old[1], old[2]}}}});
    }

    sim::SimModemConsole& AddConsole(const std::string& number, const COrvoConfigureDoc& file)
    {
        sim::SimModemConsoleOptions options;
        options.console.config = file.m_config;
        options.modem.connectDelay = 20ms;
        options.modem.guardTime = 30ms;
        auto console = std::make_unique<sim::SimModemConsole>(options);
        EXPECT_EQ(console->Start(), 0);
        return *(exchange[number] = std::move(console));
    }

    void CreateStore() { store = CampaignStore::Create(folder.path + "/day.orvocampaign", "day", stations, 1); }

    CampaignLink Modem(const std::string& name, const std::string& device)
    {
        CampaignLink link;
        link.name = name;
        link.modem = true;
        link.modemEntry.name = "Simulated modem";
        link.modemEntry.device = device;
        return link;
    }

    // The live modem reaches whatever console answers the number dialled; a dead link's device
    // is used as it is.
    CampaignLink Live() { return Modem("modem 0", "exchange"); }
    CampaignLink Dead(DeadLink kind)
    {
        if (kind == DeadLink::kNoDevice) return Modem("modem 1", folder.path + "/no-such-modem");
        EXPECT_EQ(switchedOff.Open(), 0);
        return Modem("modem 1", switchedOff.SlavePath());
    }

    RunnerOptions Options()
    {
        RunnerOptions options;
        options.timings = test::FastTimings();
        options.modemTimings = test::FastModemTimings();
        options.retryWait = 20ms;
        options.connect = [this](const CampaignLink& link, const StationRecord& station) {
            CampaignLink wired = link;
            if (link.modemEntry.device == "exchange") {
                const auto console = exchange.find(station.telephone);
                wired.modemEntry.device = console != exchange.end() ? console->second->DevicePath() : "/nowhere";
            }
            return ConnectStation(wired, station, test::FastTimings(), test::FastModemTimings());
        };
        options.linkLost = [this](const CampaignLink& link, const std::string& reason) {
            std::lock_guard lock(lostMutex);
            lost.push_back(link.name + " | " + reason);
        };
        return options;
    }

    int PriceWrites(const std::string& number) { return exchange.at(number)->Engine().WritesStored(kPriceCode); }
};

class DeadLinks : public FleetDay, public ::testing::WithParamInterface<DeadLink> {};

TEST_P(DeadLinks, ADeadLinkIsTakenOutOnceAndChargesNoStation)
{
    const std::vector<std::string> numbers = {"555-0101", "555-0102", "555-0103", "555-0104", "555-0105"};
    for (std::size_t i = 0; i < numbers.size(); ++i) AddStation("station-" + std::to_string(i), numbers[i]);
    CreateStore();
    // The dead link comes first, so it takes a station before the live one has the rest.
    CampaignRunner runner(*store, {Dead(GetParam()), Live()}, Options());
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.done, 5) << summary.trouble;
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(summary.trouble.empty()) << summary.trouble;
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].rfind("modem 1 | modem 1: ", 0), 0u) << lost[0];
    EXPECT_EQ(summary.linksLost.size(), 1u);
    for (const std::string& number : numbers) EXPECT_EQ(PriceWrites(number), 1) << number;
    for (const StationRecord& station : store->Stations()) {
        EXPECT_EQ(station.state, StationState::kDone) << station.systemName;
        EXPECT_EQ(station.attempts, 1) << station.systemName;
        const auto attempts = store->Attempts(station.id);
        ASSERT_EQ(attempts.size(), 1u) << station.systemName;
        EXPECT_EQ(attempts[0].link, "modem 0");
    }
}

TEST_P(DeadLinks, StationsOnlyADeadLinkCouldCallWaitAsTheyWere)
{
    AddStation("north", "555-0201");
    AddStation("south", "555-0202");
    CreateStore();
    CampaignRunner runner(*store, {Dead(GetParam())}, Options());
    const RunSummary summary = runner.Run();
    EXPECT_EQ(summary.done, 0);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(summary.open, 2);
    EXPECT_FALSE(summary.trouble.empty());  // not finished: stations no link can reach
    EXPECT_EQ(lost.size(), 1u);
    for (const StationRecord& station : store->Stations()) {
        EXPECT_EQ(station.state, StationState::kPending) << station.systemName;
        EXPECT_EQ(station.attempts, 0);
        EXPECT_TRUE(store->Attempts(station.id).empty());
    }
    for (const auto& [number, console] : exchange)
        EXPECT_TRUE(console->Modem().DialledNumbers().empty()) << number;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeadLinks, ::testing::Values(DeadLink::kNoDevice, DeadLink::kSilentModem),
                         [](const ::testing::TestParamInfo<DeadLink>& kind) {
                             return kind.param == DeadLink::kNoDevice ? "NoDevice" : "SilentModem";
                         });

TEST_F(FleetDay, ARenumberedStationIsDialledAtTheNumberItsFileHoldsNow)
{
    AddStation("depot", "555-0300");
    CreateStore();
    // The number was wrong when the campaign was made; the file is corrected afterwards, and
    // another console still answers the old number.
    COrvoConfigureDoc corrected;
    ASSERT_TRUE(corrected.OnOpenDocument(stations[0].path).ok);
    corrected.m_strTelephone = "555-0399";
    ASSERT_TRUE(corrected.OnSaveDocument(stations[0].path).ok);
    AddConsole("555-0399", corrected);

    CampaignRunner runner(*store, {Live()}, Options());
    EXPECT_EQ(runner.Run().done, 1);
    EXPECT_EQ(PriceWrites("555-0300"), 0);
    EXPECT_EQ(PriceWrites("555-0399"), 1);
    EXPECT_TRUE(exchange.at("555-0300")->Modem().DialledNumbers().empty());
    EXPECT_EQ(exchange.at("555-0399")->Modem().DialledNumbers(), std::vector<std::string>{"5550399"});
    EXPECT_EQ(store->Stations().at(0).telephone, "555-0399");
}

// A spreadsheet's price list over the fleet: UTF-8 with a byte-order mark, ';' and decimal
// commas, a station whose name begins with "#", an accented one, a row of empty fields; the
// consoles out of step with their files. Each console takes one price write and ends as it began
// with exactly its planned cells replaced.
TEST_F(FleetDay, ASpreadsheetsPriceListReachesEachConsoleAsPlanned)
{
    const std::vector<std::pair<std::string, std::string>> named = {
        {"#12 Downtown", "555-0401"}, {"Caf\xE9 Nord", "555-0402"}, {"Ring Road", "555-0403"}};
    std::map<std::string, ConsoleConfig> before;
    std::vector<COrvoConfigureDoc> files;
    for (std::size_t i = 0; i < named.size(); ++i) {
        COrvoConfigureDoc file = StationDoc(named[i].first);
        file.m_bDirectConnection = 0;
        file.m_strTelephone = named[i].second;
        test::SaveStation(folder.path, "station-" + std::to_string(i) + ".ocf", file);
        // Changed at the station since the file was last in step.
        COrvoConfigureDoc console = file;
        SetPricesOf(console.m_config, 1, {1979, 0, 0});
        SetPricesOf(console.m_config, 3, {1899, 1, 2});
        before[named[i].second] = AddConsole(named[i].second, console).Engine().Config();
        files.push_back(file);
    }
    const PriceImport import = ParsePriceCsv(
        "\xEF\xBB\xBFstation;product;self;mini;full\r\n"
        ";Regular;2,049;;\r\n"
        "\"#12 Downtown\";regular;1,999;;\r\n"
        "CAFÉ NORD;diesel;1,859;;2,059\r\n"
        ";;;;\r\n");
    ASSERT_TRUE(import.Ok()) << import.errors.front();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder.path + "/station-" + std::to_string(i) + ".ocf";
        const StationPlan plan = PlanStation(files[i], "station-" + std::to_string(i), import.rows, {});
        ASSERT_TRUE(plan.flags.empty()) << plan.flags.front();
        stations.push_back({path, files[i].m_strSystemName, named[i].second, false, plan.WithinLimits()});
    }
    CreateStore();
    CampaignRunner runner(*store, {Dead(DeadLink::kNoDevice), Live()}, Options());
    EXPECT_EQ(runner.Run().done, 3);

    const std::map<std::string, std::map<int, PriceTriple>> planned = {
        {"555-0401", {{1, {1999, 0, 0}}}},
        {"555-0402", {{1, {2049, 0, 0}}, {3, {1859, 1, 2059}}}},
        {"555-0403", {{1, {2049, 0, 0}}}},
    };
    for (const auto& [number, prices] : planned) {
        EXPECT_EQ(PriceWrites(number), 1) << number;
        ConsoleConfig expected = before.at(number);
        for (const auto& [product, triple] : prices) SetPricesOf(expected, product, triple);
        const ConsoleConfig held = exchange.at(number)->Engine().Config();
        for (int product = 1; product <= kProducts; ++product) {
            EXPECT_EQ(PricesOf(held, product), PricesOf(expected, product)) << number << " product " << product;
        }
    }
    const std::string receipt = ReceiptText(*store);
    EXPECT_NE(receipt.find("\nCafé Nord ("), std::string::npos) << receipt;
    for (const char* line : {"    sent product 1 (Regular) Self: file 1.999, console 1.979 -> 2.049\n",
                             "    sent product 3 (Diesel) Self: 1.899 -> 1.859\n",
                             "    sent product 3 (Diesel) Full: file 2.099, console 0.002 -> 2.059\n"}) {
        EXPECT_NE(receipt.find(line), std::string::npos) << line << receipt;
    }
}

}  // namespace
}  // namespace orvo::campaign
