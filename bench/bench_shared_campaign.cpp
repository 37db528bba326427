// One campaign of 240 direct stations worked by real `orvoconf campaign run` processes over
// simulated consoles paced at 9600 baud (`--pause-ms 0`): three processes with four links each
// on a campaign in a throw-away PostgreSQL server, beside one process with twelve links on a
// campaign file. Each row gives wall time over (sum of the stations' own times / 12), from the
// first process started to the last one ended. PostgreSQL does not run as root: there the
// database row is skipped with the reason.
#include "campaign/campaign_store.h"
#include "campaign/pg_campaign_store.h"
#include "model/console_config.h"
#include "model/orvo_configure_doc.h"
#include "sim/simulated_console.h"
#include "support/pg_server.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace orvo::campaign {
namespace {

constexpr int kStations = 240;
constexpr int kLinksPerRun = 4;
constexpr int kDatabaseRuns = 3;
constexpr int kLinks = kLinksPerRun * kDatabaseRuns;

struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/orvo-bench-shared-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

ConsoleConfig StationConsole()
{
    ConsoleConfig config;
    config.SetTank(0, 1, 10000000);
    config.SetPrices(0, 1999, 2099, 2199);
    return config;
}

// Each station changes product 1's Self price and has its system file, as a fleet's would.
std::vector<NewStation> Stations(const std::string& folder)
{
    const ConsoleConfig config = StationConsole();
    std::vector<NewStation> stations;
    for (int i = 0; i < kStations; ++i) {
        const std::string path = folder + "/s" + std::to_string(i) + ".ocf";
        COrvoConfigureDoc doc;
        doc.m_strSystemName = "Station " + std::to_string(i);
        doc.m_bDirectConnection = 1;
        doc.m_config = config;
        doc.OnSaveDocument(path);
        const auto self = static_cast<std::uint16_t>(1000 + i);
        stations.push_back(
            {path, doc.m_strSystemName, "", true, {{1, "", PricesOf(config, 1), {self, 2099, 2199}}}});
    }
    return stations;
}

// `orvoconf campaign run` with its own settings folder, so the user's campaign database and
// limits stay out of it; its output is thrown away.
pid_t StartRun(const std::string& settings, const std::vector<std::string>& args)
{
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + settings, "HOME=" + settings, "PATH=/usr/bin:/bin",
                                 "QT_QPA_PLATFORM=offscreen"};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{ORVO_ORVOCONF, "campaign", "run"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Fleet {
    std::vector<std::unique_ptr<sim::SimulatedConsole>> consoles;
    bool Start()
    {
        for (int l = 0; l < kLinks; ++l) {
            sim::ConsoleOptions options;
            options.config = StationConsole();
            options.pace = true;
            consoles.push_back(std::make_unique<sim::SimulatedConsole>(options));
            if (consoles.back()->Start() != 0) return false;
        }
        return true;
    }
    // The ports of runs [first, first + count).
    std::vector<std::string> Ports(int first, int count) const
    {
        std::vector<std::string> args;
        for (int l = first; l < first + count; ++l) {
            args.push_back("--port");
            args.push_back(consoles[static_cast<std::size_t>(l)]->DevicePath());
        }
        return args;
    }
};

// Starts the runs, waits for them all; the wall time in seconds, or a negative one when one
// failed.
double RunAll(const std::string& settings, const std::vector<std::vector<std::string>>& runs)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (const auto& args : runs) pids.push_back(StartRun(settings, args));
    bool ok = true;
    for (pid_t pid : pids) ok = pid > 0 && Wait(pid) && ok;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? wall : -1;
}

void Report(benchmark::State& state, const CampaignJournal& journal, double wall)
{
    double own = 0;
    int done = 0;
    for (const AttemptRecord& attempt : journal.AllAttempts())
        own += static_cast<double>(attempt.endedMs - attempt.startedMs) / 1000.0;
    for (const StationRecord& station : journal.Stations()) done += station.state == StationState::kDone ? 1 : 0;
    if (done != kStations) {
        state.SkipWithError(("only " + std::to_string(done) + " stations done").c_str());
        return;
    }
    state.SetIterationTime(wall);
    state.counters["wall_s"] = wall;
    state.counters["station_s"] = own / kStations;
    state.counters["ratio"] = wall / (own / kLinks);  // target: at most 1.10
}

// The same stations on a campaign file, one process with all twelve links.
void BM_SharedCampaignFile(benchmark::State& state)
{
    for (auto _ : state) {
        TempFolder folder;
        Fleet fleet;
        if (!fleet.Start()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        const std::string file = folder.path + "/fleet" + kCampaignExtension;
        auto store = CampaignStore::Create(file, "fleet", Stations(folder.path), 1);
        store.reset();
        std::vector<std::string> args{file, "--pause-ms", "0"};
        for (const std::string& port : fleet.Ports(0, kLinks)) args.push_back(port);
        const double wall = RunAll(folder.path, {args});
        if (wall < 0) {
            state.SkipWithError("orvoconf campaign run failed");
            return;
        }
        Report(state, *CampaignStore::OpenReadOnly(file), wall);
    }
}
BENCHMARK(BM_SharedCampaignFile)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// Three machines on one campaign in the database, four links each.
void BM_SharedCampaignDatabase(benchmark::State& state)
{
    test::PgServer server;
    if (!server.Skipped().empty()) {
        state.SkipWithError(("no PostgreSQL server: " + server.Skipped()).c_str());
        return;
    }
    for (auto _ : state) {
        TempFolder folder;
        Fleet fleet;
        if (!fleet.Start()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        const std::string database = server.Uri();
        PgCampaignStore::Create(database, "fleet", Stations(folder.path)).reset();
        std::vector<std::vector<std::string>> runs;
        for (int r = 0; r < kDatabaseRuns; ++r) {
            std::vector<std::string> args{"fleet", "--db", database, "--pause-ms", "0"};
            for (const std::string& port : fleet.Ports(r * kLinksPerRun, kLinksPerRun)) args.push_back(port);
            runs.push_back(args);
        }
        const double wall = RunAll(folder.path, runs);
        if (wall < 0) {
            state.SkipWithError("orvoconf campaign run failed");
            return;
        }
        Report(state, *PgCampaignStore::Open(database, "fleet"), wall);
    }
}
BENCHMARK(BM_SharedCampaignDatabase)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace
}  // namespace orvo::campaign

BENCHMARK_MAIN();
