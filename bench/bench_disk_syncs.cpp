// What the disk under a fleet run can sync: atomic saves of a station-sized file (its temporary
// file's sync and its folder's) by 1 to 16 threads at once, each in a folder of its own, as the
// links of a campaign save their stations' files and history copies. The saves per second at 16
// threads, over the syncs a station needs, is the floor under a 16-link run's time per station
// that no journal can lower.
#include "model/atomic_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvo {
namespace {

std::string Folder(int thread)
{
    // TMPDIR chooses the file system, as for the fleet benchmarks.
    const char* base = std::getenv("TMPDIR");
    const std::string root = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvo-bench-syncs";
    const std::string folder = root + "/" + std::to_string(thread);
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_AtomicSaves(benchmark::State& state)
{
    const std::string path = Folder(state.thread_index()) + "/station.ocf";
    const std::string bytes(1400, 'x');  // about a system file
    for (auto _ : state) {
        if (!WriteFileAtomically(path, bytes).Ok()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    // Two syncs a save: the temporary file and the folder.
    state.counters["syncs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AtomicSaves)->ThreadRange(1, 16)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace orvo

BENCHMARK_MAIN();
