// Whole-configuration transfers for every pump maker against the simulated console paced at
// 9600 baud, as a ratio to the wire time of the bytes exchanged (update pauses set to 0), and
// the CPU a modem connection uses while it waits in auto answer for a call that never comes.
#include "bench_link.h"
#include "link/connection.h"
#include "link/modem_list.h"
#include "link/tapi_connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "sim/sim_modem_console.h"
#include "sim/simulated_console.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>

namespace orvo {
namespace {

using bench::CountingHooks;
using bench::StartAndOpen;

using namespace std::chrono_literals;

// One byte on a 9600 baud line: start bit, eight data bits, stop bit.
constexpr double kByteSeconds = 10.0 / 9600.0;

template <bool Update>
void BM_PacedSequence(benchmark::State& state)
{
    const int maker = static_cast<int>(state.range(0));
    sim::ConsoleOptions options;
    options.config.pumpMaker = maker;
    options.pace = true;
    sim::SimulatedConsole console(options);
    auto connection = StartAndOpen(console, state);
    if (!connection) return;
    COrvoConfigureDoc doc;
    doc.m_config.pumpMaker = maker;
    doc.m_bKeypadSetup = 1;  // the full update
    std::size_t bytes = 0;
    SequenceOptions sequence;
    sequence.timings.updatePause = 0ms;
    sequence.hooks = CountingHooks(bytes);
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const CommandResult result = Update ? UpdateAll(doc, connection.get(), sequence).result
                                            : RetrieveAll(doc, connection.get(), sequence).result;
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.Ok()) {
            state.SkipWithError("the sequence failed");
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes) / iterations;
    state.counters["wire_ms"] = static_cast<double>(bytes) * kByteSeconds * 1000.0 / iterations;
    state.counters["ratio_to_wire"] = bytes > 0 ? elapsed / (static_cast<double>(bytes) * kByteSeconds) : 0;
    state.SetLabel(std::string(Update ? "UpdateAll" : "RetrieveAll") + " maker " + std::to_string(maker));
    EndConnection(doc.m_config, std::move(connection));
}

void EveryMaker(benchmark::internal::Benchmark* b)
{
    for (int maker = 0; maker <= 5; ++maker) b->Arg(maker);
}

BENCHMARK(BM_PacedSequence<false>)
    ->Name("RetrieveAllPaced")
    ->Apply(EveryMaker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_PacedSequence<true>)
    ->Name("UpdateAllPaced")
    ->Apply(EveryMaker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Auto answer with no call coming: the waiting thread and the whole process (the simulated
// modem's thread included) over a 10 s wait, then a cancel from this thread.
void BM_AutoAnswerWaitCpu(benchmark::State& state)
{
    const auto waitFor = std::chrono::seconds(state.range(0));
    sim::SimModemConsole modem;
    if (modem.Start() != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ModemEntry entry;
    entry.name = "Simulated modem";
    entry.device = modem.DevicePath();
    TapiEnvironment environment;
    environment.loadModems = [entry](ModemList& list) {
        list = ModemList({entry});
        return true;
    };
    for (auto _ : state) {
        int selected = -1;
        TapiConnection connection(0, environment, &selected);
        if (selected != 0) {
            state.SkipWithError("the simulated modem is not usable");
            break;
        }
        connection.SetAnswerMode(true);
        double waiterCpu = 0;
        const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        std::thread waiter([&connection, &waiterCpu] {
            const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            (void)connection.Open();  // ends when the cancel below closes it
            waiterCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        });
        std::this_thread::sleep_for(waitFor);
        connection.Close();  // the cancel from another thread
        waiter.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        state.counters["waiter_cpu_pct"] = 100.0 * waiterCpu / wall;
        state.counters["process_cpu_pct"] = 100.0 * process / wall;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_AutoAnswerWaitCpu)->Arg(10)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace orvo

BENCHMARK_MAIN();
