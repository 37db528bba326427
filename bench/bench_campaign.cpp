// Campaigns: 40 stations over 4 simulated modems, paced at 9600 baud with a short connect
// delay, as the ratio of the campaign's wall time to the sum of the stations' own times over
// the four links (1.0: the links never wait for each other or for the campaign file); and
// reading the station list of a folder of 500 system files.
#include "campaign/campaign_runner.h"
#include "campaign/price_plan.h"
#include "campaign/station_list.h"
#include "model/orvo_configure_doc.h"
#include "sim/sim_modem_console.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;

// Times two campaign operations. The campaign benchmark builds four paced modem consoles, forty
// saved station files and a store inside each iteration, runs them through one CampaignRunner,
// then reads the attempts back from the store to compare wall time with the time the stations used
// themselves. The listing benchmark saves its 500 files once and repeats only the scan. Both take
// their systems from Station and keep their files in a TempFolder, whose destructor removes the
// folder and everything in it.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/orvo-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

// Only the name and the telephone depend on i: Station(7) is "Station 7" with "555-1007". The
// configuration is the same for every i, which the campaign benchmark relies on when it gives all
// its consoles the configuration of Station(0).
COrvoConfigureDoc Station(int i)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = "Station " + std::to_string(i);
    doc.m_strTelephone = "555-" + std::to_string(1000 + i);
    doc.m_bDirectConnection = 0;
    for (std::uint16_t p = 0; p < 3; ++p) {
        doc.m_config.SetTank(p, static_cast<std::uint8_t>(p + 1), 10000000);
        doc.m_config.SetPrices(p, 1999, 2099, 2199);
    }
    return doc;
}

void BM_CampaignOverFourModems(benchmark::State& state)
{
    constexpr int kStations = 40;
    constexpr int kModems = 4;
    for (auto _ : state) {
        // Declared before the modems, the store and the runner, so it is destroyed after them and
        // the files stay on disk for as long as those objects exist.
        TempFolder folder;
        // Held by pointer, so a started console keeps its address while the vector grows.
        std::vector<std::unique_ptr<sim::SimModemConsole>> modems;
        std::vector<CampaignLink> links;
        for (int m = 0; m < kModems; ++m) {
            sim::SimModemConsoleOptions options;
            options.console.config = Station(0).m_config;
            options.console.pace = true;
            options.modem.connectDelay = 50ms;
            options.modem.guardTime = 50ms;
            modems.push_back(std::make_unique<sim::SimModemConsole>(options));
            if (modems.back()->Start() != 0) {
                state.SkipWithError("no pseudo-terminal");
                return;
            }
            CampaignLink link;
            link.name = "modem " + std::to_string(m);
            link.modem = true;
            link.modemEntry.name = link.name;
            // The device path is read only after Start has succeeded.
            link.modemEntry.device = modems.back()->DevicePath();
            links.push_back(link);
        }
        std::vector<NewStation> stations;
        for (int i = 0; i < kStations; ++i) {
            COrvoConfigureDoc doc = Station(i);
            const std::string path = folder.path + "/s" + std::to_string(i) + ".ocf";
            doc.OnSaveDocument(path);
            // Every station gets a price the console does not hold yet.
            const auto self = static_cast<std::uint16_t>(2000 + i);
            // Only the first price of product 1 changes: station 5 goes from 1999, 2099, 2199 to
            // 2005, 2099, 2199. The forty new prices run from 2000 to 2039, all different, so a
            // console that has already served one station still has something to change for the
            // next.
            stations.push_back({path,
                                doc.m_strSystemName,
                                doc.m_strTelephone,
                                false,
                                {{1, "", PricesOf(doc.m_config, 1), {self, 2099, 2199}}}});
        }
        auto store = CampaignStore::Create(folder.path + "/bench.orvocampaign", "bench", stations, 1);
        RunnerOptions options;
        options.timings.modemWait = 10ms;
        options.timings.wakeUpPause = 10ms;
        // The same 50 ms guard time as the simulated modems were given above; change the two
        // together.
        options.modemTimings.guard = 50ms;
        options.modemTimings.dtrLow = 10ms;
        options.keepHistory = false;
        CampaignRunner runner(*store, links, options);
        // The clock starts after the files, modems and store are ready, so the ratio leaves out
        // set-up. The time the benchmark library reports covers the whole iteration, set-up
        // included.
        const auto start = std::chrono::steady_clock::now();
        const RunSummary summary = runner.Run();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // An unfinished campaign would end early and give a ratio that looks better than it is.
        if (summary.done != kStations) {
            state.SkipWithError("not every station was done");
            return;
        }
        double own = 0;
        // Every attempt counts, so a station tried twice adds both times. With 400 s in all, four
        // links need at least 100 s; a wall time of 110 s gives a ratio of 1.10.
        for (const StationRecord& station : store->Stations()) {
            for (const AttemptRecord& attempt : store->Attempts(station.id)) {
                own += static_cast<double>(attempt.endedMs - attempt.startedMs) / 1000.0;
            }
        }
        state.counters["wall_s"] = wall;
        state.counters["station_s"] = own / kStations;
        state.counters["ratio"] = wall / (own / kModems);  // target: at most 1.15
    }
}
BENCHMARK(BM_CampaignOverFourModems)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_StationListOf500Files(benchmark::State& state)
{
    TempFolder folder;
    for (int i = 0; i < 500; ++i) {
        COrvoConfigureDoc doc = Station(i);
        // The running number keeps the names apart, since the region repeats every ten files: 123
        // gives region3-123.ocf.
        doc.OnSaveDocument(folder.path + "/region" + std::to_string(i % 10) + "-" + std::to_string(i) + ".ocf");
    }
    for (auto _ : state) {
        const std::vector<StationInfo> stations = ScanStations(folder.path);
        benchmark::DoNotOptimize(stations.data());
        if (stations.size() != 500) state.SkipWithError("not every file was listed");
    }
    // Target: under 0.5 s per listing.
}
BENCHMARK(BM_StationListOf500Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvo::campaign

BENCHMARK_MAIN();
