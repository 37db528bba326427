#pragma once
// Helpers for the simulated console's tests: hex bytes, and an engine driven on a made-up clock.

#include "protocol/frame.h"
#include "sim/console_engine.h"
#include "support/strict_console.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::sim::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

inline Bytes Hex(std::string_view text)
{
    Bytes bytes;
    int high = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

inline Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The console engine on a clock the test moves.
struct EngineHarness {
    explicit EngineHarness(ConsoleOptions options = {}) : engine(WithLog(std::move(options), log)) {}

    static ConsoleOptions WithLog(ConsoleOptions options, std::vector<std::string>& lines)
    {
        options.log = [&lines](const std::string& line) { lines.push_back(line); };
        return options;
    }

    void Send(const Bytes& bytes) { engine.Receive(bytes, now); }

    // Everything the console sends within `within` of now (the clock stays where it is).
    Bytes Drain(SimClock::duration within = 1h)
    {
        SimOutput out = engine.TakeDue(now + within);
        hungUp = hungUp || out.hangUp;
        return out.bytes;
    }

    Bytes Exchange(const Bytes& frame, SimClock::duration within = 1h)
    {
        Send(frame);
        return Drain(within);
    }

    std::vector<std::string> log;
    ConsoleEngine engine;
    SimTime now = SimTime{} + 1h;
    bool hungUp = false;
};

inline Bytes Ack() { return {ACK}; }
inline Bytes Nak() { return {NAK}; }

}  // namespace orvo::sim::test
