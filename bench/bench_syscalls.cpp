// System calls the program's side makes for one whole Tokheim retrieve over a pseudo-terminal,
// unpaced: read(), poll() and write() are counted on the thread that runs the retrieve (the
// simulated console's own thread is not counted). The counting wrappers below stand in for the
// C library's functions in this executable only.
#include "bench_link.h"
#include "model/orvo_configure_doc.h"
#include "protocol/sequences.h"
#include "protocol/session.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

thread_local bool t_counting = false;
thread_local long t_reads = 0;
thread_local long t_polls = 0;
thread_local long t_writes = 0;

template <typename Fn>
Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t n)
{
    static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
    if (t_counting) ++t_reads;
    return real(fd, buffer, n);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t n)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (t_counting) ++t_writes;
    return real(fd, bytes, n);
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout)
{
    static const auto real = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    if (t_counting) ++t_polls;
    return real(fds, count, timeout);
}

namespace orvo {
namespace {

void BM_RetrieveAllSystemCalls(benchmark::State& state)
{
    sim::ConsoleOptions options;
    options.config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    sim::SimulatedConsole console(options);
    auto connection = bench::StartAndOpen(console, state);
    if (!connection) return;
    COrvoConfigureDoc doc;
    std::size_t bytes = 0;
    SequenceOptions sequence;
    sequence.hooks = bench::CountingHooks(bytes);
    t_reads = t_polls = t_writes = 0;
    for (auto _ : state) {
        t_counting = true;
        const CommandResult result = RetrieveAll(doc, connection.get(), sequence).result;
        t_counting = false;
        if (!result.Ok()) {
            state.SkipWithError("retrieve failed");
            break;
        }
    }
    const auto per = [&state](long n) { return static_cast<double>(n) / static_cast<double>(state.iterations()); };
    state.counters["bytes"] = per(static_cast<long>(bytes));
    state.counters["read"] = per(t_reads);
    state.counters["poll"] = per(t_polls);
    state.counters["write"] = per(t_writes);
    EndConnection(doc.m_config, std::move(connection));
}
BENCHMARK(BM_RetrieveAllSystemCalls)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace orvo

BENCHMARK_MAIN();
