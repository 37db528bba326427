// Console exchanges over a pseudo-terminal against the simulated console: a whole Tokheim
// retrieve on a line paced at 9600 baud, compared with the wire time of its bytes, and single
// frame exchanges unpaced.
#include "bench_link.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "sim/simulated_console.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace orvo {
namespace {

using bench::CountingHooks;

// One byte on a 9600 baud line: start bit, eight data bits, stop bit.
constexpr double kByteSeconds = 10.0 / 9600.0;

// Gives the caller sole ownership of an opened link, or null when the open fails, so each
// benchmark checks it before use. Eight data bits with these parity and stop settings go with the
// ten bits a byte that kByteSeconds counts; change one and the other must follow.
std::unique_ptr<Connection> OpenConsoleLink(const std::string& path)
{
    auto connection = std::make_unique<DirectConnection>(path.c_str());
    connection->SetBaudRate(9600);
    connection->SetParity(0);
    connection->SetByteSize(8);
    connection->SetStopBits(0);
    connection->SetReadIntervalTimeout(0);
    connection->SetReadTotalTimeout(0, 5000);
    connection->SetWriteTotalTimeout(0, 5000);
    if (connection->Open() != ConnectionError::kNoError) {
        return nullptr;
    }
    return connection;
}

// Sums bytes and wall time over all passes, then divides the time by what those bytes alone take
// at 9600 baud. For example, 960 bytes are 1.0 s of wire time, so 1.1 s elapsed gives a ratio of
// 1.1; the excess over 1 is time the line was not busy with counted bytes.
void BM_RetrieveAllTokheimPaced(benchmark::State& state)
{
    sim::ConsoleOptions options;
    options.config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    options.pace = true;
    sim::SimulatedConsole console(options);
    if (console.Start() != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto connection = OpenConsoleLink(console.DevicePath());
    if (!connection) {
        state.SkipWithError("cannot open the console link");
        return;
    }
    COrvoConfigureDoc doc;
    std::size_t bytes = 0;
    SequenceOptions sequence;
    // The hooks hold a reference to bytes, which must outlive every transfer made with this
    // sequence.
    sequence.hooks = CountingHooks(bytes);
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RetrieveAll(doc, connection.get(), sequence).result.Ok()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("retrieve failed");
            break;
        }
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double wire = static_cast<double>(bytes) * kByteSeconds;
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) /
                                                 static_cast<double>(state.iterations()));
    // Both totals cover every pass, so the ratio needs no division by iterations, unlike the bytes
    // counter. With nothing counted it is 0 rather than a division by zero.
    state.counters["ratio_to_wire"] = wire > 0 ? elapsed / wire : 0;
    // Comes after the counters are worked out, so closing the session is in neither the time nor
    // the bytes.
    EndConnection(doc.m_config, std::move(connection));
}
// Wall time is what matters here, as CPU time would miss the waiting on the paced line.
BENCHMARK(BM_RetrieveAllTokheimPaced)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// With no pacing asked for, the time is that of the software and the pseudo-terminal for one
// query. Opening and ending the link stay outside the timed loop.
void BM_FrameExchangeUnpaced(benchmark::State& state)
{
    sim::SimulatedConsole console(sim::ConsoleOptions{});
    if (console.Start() != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto connection = OpenConsoleLink(console.DevicePath());
    if (!connection) {
        state.SkipWithError("cannot open the console link");
        return;
    }
    ConsoleConfig config;
    ConsoleCommands commands(config);
    // Request, ACK, reply, ACK: one whole query.
    for (auto _ : state) {
        if (!commands.ReadFirmwareVersion(*connection).Ok()) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    EndConnection(config, std::move(connection));
}
BENCHMARK(BM_FrameExchangeUnpaced)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace orvo

BENCHMARK_MAIN();
