#pragma once
// What the console benchmarks share: the simulated console started and the link to it, a
// byte count of everything on the line.
#include "link/connection.h"
#include "protocol/message_transfer.h"
#include "sim/simulated_console.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

namespace orvo::bench {

// 9600 baud, 5 s time-outs, as the program opens a direct line.
inline std::unique_ptr<Connection> OpenLink(const std::string& path)
{
    auto connection = std::make_unique<DirectConnection>(path.c_str());
    connection->SetBaudRate(9600);
    connection->SetReadIntervalTimeout(0);
    connection->SetReadTotalTimeout(0, 5000);
    connection->SetWriteTotalTimeout(0, 5000);
    if (connection->Open() != ConnectionError::kNoError) return nullptr;
    return connection;
}

// Starts the console and opens the link to it; null, the benchmark skipped, when either fails.
inline std::unique_ptr<Connection> StartAndOpen(sim::SimulatedConsole& console, benchmark::State& state)
{
    if (console.Start() != 0) {
        state.SkipWithError("no pseudo-terminal");
        return nullptr;
    }
    auto connection = OpenLink(console.DevicePath());
    if (!connection) state.SkipWithError("cannot open the console link");
    return connection;
}

// Counts every byte on the line: frames both ways and the answer byte of each.
inline MessageTransfer::Hooks CountingHooks(std::size_t& bytes)
{
    MessageTransfer::Hooks hooks;
    hooks.aboutToSend = {[&bytes](const std::uint8_t*, std::size_t n, std::uint32_t) { bytes += n; }, 0};
    hooks.frameReceived = {[&bytes](const std::uint8_t*, std::size_t n, std::uint32_t) { bytes += n; }, 0};
    hooks.ackReceived = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    hooks.nakReceived = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    hooks.ackSent = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    hooks.nakSent = {[&bytes](std::uint32_t) { ++bytes; }, 0};
    return hooks;
}

}  // namespace orvo::bench
