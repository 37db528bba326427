#pragma once
// The simulated console on a pseudo-terminal, for tests, orvo-sim and the desktop demo:
//   SimulatedConsole sim(options); sim.Start(); open sim.DevicePath() as a serial port;
//   sim.Config(); sim.SetFaults(...); sim.Stop();
// Every member is thread-safe; the destructor stops the thread and closes the pair.

#include "sim/console_engine.h"
#include "sim/pty_driver.h"

#include <functional>
#include <memory>
#include <string>

namespace orvo::sim {

struct SimulatedConsoleOptions {
    ConsoleOptions console;
    std::string linkPath;  // optional symlink to the pseudo-terminal
};

class SimulatedConsole {
public:
    explicit SimulatedConsole(SimulatedConsoleOptions options = {});
    explicit SimulatedConsole(ConsoleOptions console);
    ~SimulatedConsole();
    SimulatedConsole(const SimulatedConsole&) = delete;
    SimulatedConsole& operator=(const SimulatedConsole&) = delete;

    // 0, or errno when the pseudo-terminal or the symlink could not be made.
    int Start();
    void Stop();

    // The slave side, to be opened as a serial port; it changes after a line drop.
    std::string DevicePath() const { return m_driver.DevicePath(); }
    int LineDrops() const { return m_driver.HangUps(); }
    // Called on the console's thread with the new device path after each line drop.
    void SetReopenHook(std::function<void(const std::string&)> hook) { m_driver.SetReopenHook(std::move(hook)); }

    ConsoleConfig Config() const { return m_engine.Config(); }
    void SetConfig(const ConsoleConfig& config) { m_engine.SetConfig(config); }
    void SetFaults(std::vector<FaultRule> faults) { m_engine.SetFaults(std::move(faults)); }
    // Text form of fault_plan.h; false (faults unchanged) with error set when it does not parse.
    bool SetFaults(const std::string& text, std::string* error = nullptr);
    void SetPace(bool pace) { m_engine.SetPace(pace); }

    std::vector<ReceivedPassword> ReceivedPasswords() const { return m_engine.ReceivedPasswords(); }
    int FramesReceived() const { return m_engine.FramesReceived(); }
    // For tests on other threads: waits for the console to have taken in count frames.
    bool WaitForFrames(int count, std::chrono::milliseconds limit) const
    {
        return m_engine.WaitForFrames(count, limit);
    }
    std::optional<DateSet> LastDateSet() const { return m_engine.LastDateSet(); }
    std::optional<TimeSet> LastTimeSet() const { return m_engine.LastTimeSet(); }

    ConsoleEngine& Engine() { return m_engine; }
    const ConsoleEngine& Engine() const { return m_engine; }

private:
    ConsoleEngine m_engine;
    PtyDriver m_driver;  // after the engine: stopped before it goes
};

}  // namespace orvo::sim
