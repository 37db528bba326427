// Sending a two-price change with RunSend, the send every front end takes (the read of the console and the
// read-back included) against the full UpdateAll of the same system, both against the simulated console paced at
// 9600 baud with the production pause of 1000 ms after each step sent. The ratio of the two times, measured in the
// same run, is the figure; the target is at most 0.40.
#include "bench_link.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/run_send.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "sim/simulated_console.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace orvo {
namespace {

using bench::CountingHooks;
using bench::StartAndOpen;

// Measures two ways of bringing the same console to the same target in one iteration: SendChanges
// first, then UpdateAll, each from the same held configuration. Both go over one open link and
// count their bytes through hooks. The totals are divided by the iterations for the counters, and
// the ratio is the send total over the update total.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SendChangesOverUpdateAll(benchmark::State& state)
{
    const int maker = static_cast<int>(state.range(0));
    sim::ConsoleOptions options;
    options.config.pumpMaker = maker;
    options.config.consoleType = 16;
    options.config.SetPrices(2, 1999, 2099, 2199);
    options.config.SetPrices(5, 3199, 3299, 3399);
    options.pace = true;
    sim::SimulatedConsole console(options);
    auto connection = StartAndOpen(console, state);
    if (!connection) return;
    const ConsoleConfig held = console.Config();
    COrvoConfigureDoc doc;
    doc.m_config = held;
    doc.m_bKeypadSetup = 1;
    doc.m_config.SetPrices(2, 2049, 2099, 2199);
    doc.m_config.SetPrices(5, 3199, 3299, 3499);

    double sendSeconds = 0;
    double updateSeconds = 0;
    std::size_t sendBytes = 0;
    std::size_t updateBytes = 0;
    for (auto _ : state) {
        console.SetConfig(held);
        SendChangesOptions send;  // production pauses
        std::size_t bytes = 0;
        send.sequence.hooks = CountingHooks(bytes);
        auto start = std::chrono::steady_clock::now();
        const SendChangesOutcome outcome = RunSend(doc, connection.get(), send);
        const double thisSend = Seconds(start);
        sendSeconds += thisSend;
        sendBytes += bytes;
        if (outcome.status != SendChangesStatus::kVerified) {
            state.SkipWithError("RunSend did not verify");
            break;
        }

        console.SetConfig(held);
        SequenceOptions update;
        bytes = 0;
        update.hooks = CountingHooks(bytes);
        start = std::chrono::steady_clock::now();
        const CommandResult result = UpdateAll(doc, connection.get(), update).result;
        updateSeconds += Seconds(start);
        updateBytes += bytes;
        if (!result.Ok()) {
            state.SkipWithError("UpdateAll failed");
            break;
        }
        state.SetIterationTime(thisSend);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["send_changes_ms"] = sendSeconds * 1000.0 / n;
    state.counters["update_all_ms"] = updateSeconds * 1000.0 / n;
    state.counters["send_changes_bytes"] = static_cast<double>(sendBytes) / n;
    state.counters["update_all_bytes"] = static_cast<double>(updateBytes) / n;
    state.counters["ratio"] = updateSeconds > 0 ? sendSeconds / updateSeconds : 0;
    state.SetLabel("maker " + std::to_string(maker));
    EndConnection(doc.m_config, std::move(connection));
}

BENCHMARK(BM_SendChangesOverUpdateAll)
    ->Name("SendChangesTwoPricesOverUpdateAll")
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
}  // namespace orvo

BENCHMARK_MAIN();
