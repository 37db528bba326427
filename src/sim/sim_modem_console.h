#pragma once
// The simulated console behind a simulated modem on a pseudo-terminal, for tests, orvo-sim
// --modem and demos. Thread-safe; the destructor stops the thread and closes the pair.

#include "sim/console_engine.h"
#include "sim/pty_driver.h"
#include "sim/sim_modem.h"

#include <string>

namespace orvo::sim {

struct SimModemConsoleOptions {
    ConsoleOptions console;
    SimModemOptions modem;
    std::string linkPath;  // optional symlink to the pseudo-terminal
};

class SimModemConsole {
public:
    explicit SimModemConsole(SimModemConsoleOptions options = {});
    ~SimModemConsole();
    SimModemConsole(const SimModemConsole&) = delete;
    SimModemConsole& operator=(const SimModemConsole&) = delete;

    // 0, or errno when the pseudo-terminal or the symlink could not be made.
    int Start() { return m_driver.Start(); }
    void Stop() { m_driver.Stop(); }
    std::string DevicePath() const { return m_driver.DevicePath(); }

    ConsoleEngine& Engine() { return m_engine; }
    SimModem& Modem() { return m_modem; }

private:
    ConsoleEngine m_engine;
    SimModem m_modem;
    PtyDriver m_driver;  // last: stopped before the others go
};

}  // namespace orvo::sim
