// Campaigns at fleet size, against direct simulated consoles (one per link): CPU and wall time
// per station unpaced (`--pause-ms 0`) for 40 to 10,000 stations over 1, 8 and 16 links (on a
// campaign file, with the commits it took a station; and on a campaign database); paced at
// 9600 baud, 1,000 stations over 16 links as wall time over (sum of the stations' own times /
// 16); and what `campaign status` and `campaign report` read from a campaign of 50,000 stations.
// Each runs with the observer a front end sets (one line per change, as `campaign run` prints)
// and with a system file per station, which takes the new prices and a history copy, as
// `campaign run` does.
#include "campaign/campaign_runner.h"
#include "campaign/pg_campaign_store.h"
#include "campaign/receipt.h"
#include "model/console_config.h"
#include "model/orvo_configure_doc.h"
#include "sim/simulated_console.h"
#include "support/pg_server.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;

struct TempFolder {
    std::string path;
    TempFolder()
    {
        // TMPDIR chooses the file system: a memory one shows what the disk's syncs cost.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/orvo-bench-fleet-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

ConsoleConfig ConsoleWithThreeProducts()
{
    ConsoleConfig config;
    for (std::uint16_t p = 0; p < 3; ++p) {
        config.SetTank(p, static_cast<std::uint8_t>(p + 1), 10000000);
        config.SetPrices(p, 1999, 2099, 2199);
    }
    return config;
}

// Every station changes the Self price of product 1, to a value its neighbours do not hold.
// With files, each has its system file, which takes the new prices with a history copy.
std::vector<NewStation> DirectStations(const std::string& folder, int count, bool files = false)
{
    const ConsoleConfig config = ConsoleWithThreeProducts();
    std::vector<NewStation> stations;
    stations.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto self = static_cast<std::uint16_t>(1000 + i % 8000);
        const std::string path = folder + "/s" + std::to_string(i) + ".ocf";
        if (files) {
            COrvoConfigureDoc doc;
            doc.m_strSystemName = "Station " + std::to_string(i);
            doc.m_bDirectConnection = 1;
            doc.m_config = config;
            doc.OnSaveDocument(path);
        }
        stations.push_back(
            {path, "Station " + std::to_string(i), "", true, {{1, "", PricesOf(config, 1), {self, 2099, 2199}}}});
    }
    return stations;
}

// The journal of a run, made from its stations; empty: a campaign file in the run's folder.
using MakeJournal = std::function<std::unique_ptr<CampaignJournal>(const std::vector<NewStation>& stations)>;

void RunFleet(benchmark::State& state, bool paced, const MakeJournal& makeJournal = {})
{
    const int count = static_cast<int>(state.range(0));
    const int linkCount = static_cast<int>(state.range(1));
    const bool files = state.range(2) != 0;
    // Over every iteration: a small fleet is run several times so that its figure is steady.
    double wallTotal = 0;
    double cpuTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        TempFolder folder;
        std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
        std::vector<CampaignLink> links;
        for (int l = 0; l < linkCount; ++l) {
            sim::ConsoleOptions options;
            options.config = ConsoleWithThreeProducts();
            options.pace = paced;
            consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
            if (consoles.back()->Start() != 0) {
                state.SkipWithError("no pseudo-terminal");
                return;
            }
            links.push_back({"COM" + std::to_string(l + 1), false, consoles.back()->DevicePath(), {}});
        }
        std::unique_ptr<CampaignJournal> store;
        CampaignStore* file = nullptr;
        if (makeJournal) {
            store = makeJournal(DirectStations(folder.path, count, true));
        } else {
            auto made = CampaignStore::Create(folder.path + "/fleet.orvocampaign", "fleet",
                                              DirectStations(folder.path, count, true), 1);
            file = made.get();
            store = std::move(made);
        }
        RunnerOptions options;
        options.timings.updatePause = 0ms;  // --pause-ms 0
        // Without files, the system files are read but neither saved nor copied to history.
        options.updateSystemFiles = files;
        options.keepHistory = files;
        // As `campaign run` does: one line per state change.
        std::mutex outputMutex;
        std::size_t output = 0;
        options.changed = [&](const StationRecord& station) {
            const std::string line = station.systemName + ": " + station.StateText() + "\n";
            std::lock_guard lock(outputMutex);
            output += line.size();
        };
        CampaignRunner runner(*store, links, options);
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const RunSummary summary = runner.Run();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        if (summary.done != count) {
            state.SkipWithError(("not every station was done: " + summary.trouble).c_str());
            return;
        }
        benchmark::DoNotOptimize(output);
        wallTotal += wall;
        cpuTotal += cpu;
        ++runs;
        state.counters["wall_ms_per_station"] = wallTotal * 1000.0 / (count * runs);
        state.counters["cpu_ms_per_station"] = cpuTotal * 1000.0 / (count * runs);
        // Two state changes a station: 2 alone, fewer where links' changes share a commit.
        if (file != nullptr) state.counters["commits_per_station"] = static_cast<double>(file->Commits()) / count;
        if (paced) {
            double own = 0;
            for (const StationRecord& station : store->Stations()) {
                for (const AttemptRecord& attempt : store->Attempts(station.id)) {
                    own += static_cast<double>(attempt.endedMs - attempt.startedMs) / 1000.0;
                }
            }
            state.counters["station_s"] = own / count;
            state.counters["ratio"] = wall / (own / linkCount);  // target: at most 1.05
        }
    }
}

void BM_FleetUnpaced(benchmark::State& state) { RunFleet(state, false); }
// Targets: CPU per station at 10,000 x 1 at most 1.2 x that at 40 x 1; 10,000 x 16 at least
// 12 x faster (wall) than 10,000 x 1.
BENCHMARK(BM_FleetUnpaced)
    ->ArgNames({"stations", "links", "files"})
    ->Args({40, 1, 1})
    ->Iterations(10)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_FleetUnpaced)
    ->ArgNames({"stations", "links", "files"})
    ->Args({1000, 1, 1})
    ->Args({1000, 16, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 8, 1})
    ->Args({10000, 16, 1})
    // Without the system files: the journal's own commits alone.
    ->Args({10000, 1, 0})
    ->Args({10000, 16, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The same on a campaign in a PostgreSQL server of its own (syncing its commits, as in
// production): each link's state changes are commits of their own there. Skipped as root.
void BM_FleetUnpacedDatabase(benchmark::State& state)
{
    test::PgServer server(true);
    if (!server.Skipped().empty()) {
        state.SkipWithError(("no PostgreSQL server: " + server.Skipped()).c_str());
        return;
    }
    int made = 0;
    RunFleet(state, false, [&](const std::vector<NewStation>& stations) {
        return PgCampaignStore::Create(server.Uri(), "fleet" + std::to_string(++made), stations);
    });
}
BENCHMARK(BM_FleetUnpacedDatabase)
    ->ArgNames({"stations", "links", "files"})
    ->Args({2000, 1, 1})
    ->Args({2000, 16, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_FleetPaced(benchmark::State& state) { RunFleet(state, true); }
BENCHMARK(BM_FleetPaced)
    ->ArgNames({"stations", "links", "files"})
    ->Args({1000, 16, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A finished campaign of `count` stations: three planned prices each, every station done after
// a BUSY retry, so two attempts each. Written with one transaction, as a run would leave it.
std::string FinishedCampaign(const std::string& folder, int count)
{
    const std::string path = folder + "/big.orvocampaign";
    std::vector<NewStation> stations = DirectStations(folder, count);
    for (NewStation& s : stations) {
        s.planned.push_back({2, "Premium", {2099, 2199, 2299}, {2109, 2199, 2299}});
        s.planned.push_back({3, "Diesel", {1899, 1999, 2099}, {1909, 1999, 2099}});
    }
    CampaignStore::Create(path, "big", stations, 1);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return {};
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "INSERT INTO attempt (station_id, started, ended, link, result) "
                 "SELECT id, 1000, 2000, 'COM1', 'retry: BUSY' FROM station",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "INSERT INTO attempt (station_id, started, ended, link, result, differences_sent, verification) "
        "SELECT id, 3000, 4500, 'COM2', 'done', 'product 1 Self: 1.999 -> 2.049', 'verified' FROM station",
        nullptr, nullptr, nullptr);
    sqlite3_exec(db, "UPDATE station SET state = 'done', attempts = 2, link = 'COM2', verified_at = 4500", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// What `campaign status` does: open, read every station, one line each.
void BM_CampaignStatus(benchmark::State& state)
{
    TempFolder folder;
    const std::string path = FinishedCampaign(folder.path, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto store = CampaignStore::Open(path);
        std::string text;
        for (const StationRecord& s : store->Stations()) text += s.systemName + ": " + s.StateText() + "\n";
        benchmark::DoNotOptimize(text.data());
    }
    // Target at 50,000 stations: under 0.5 s.
}
BENCHMARK(BM_CampaignStatus)->Arg(5000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `campaign report` does: open and write the receipt, as text or (1) as CSV.
void BM_CampaignReport(benchmark::State& state)
{
    TempFolder folder;
    const std::string path = FinishedCampaign(folder.path, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto store = CampaignStore::Open(path);
        const std::string text = state.range(1) != 0 ? ReceiptCsv(*store) : ReceiptText(*store);
        benchmark::DoNotOptimize(text.data());
    }
    // Target at 50,000 stations: under 0.5 s.
}
BENCHMARK(BM_CampaignReport)
    ->ArgNames({"stations", "csv"})
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvo::campaign

BENCHMARK_MAIN();
