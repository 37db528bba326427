#pragma once
// The simulated console behind a simulated modem on a pseudo-terminal, for tests, orvo-sim
// --modem and demos; with stations, a fleet: each telephone number reaches a console of its
// own. Thread-safe; the destructor stops the thread and closes the pair.

#include "sim/console_engine.h"
#include "sim/pty_driver.h"
#include "sim/sim_modem.h"

#include <memory>
#include <string>
#include <vector>

namespace orvo::sim {

// One console of a fleet and the number that reaches it.
struct SimStationOptions {
    std::string number;
    ConsoleOptions console;
};

struct SimModemConsoleOptions {
    ConsoleOptions console;  // the modem's own console: every number when there are no stations
    SimModemOptions modem;
    std::string linkPath;  // optional symlink to the pseudo-terminal
    std::vector<SimStationOptions> stations;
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
    // The console a number reaches; null when it is none of the stations.
    ConsoleEngine* Station(const std::string& number);
    // The stations' numbers as given, in order.
    std::vector<std::string> StationNumbers() const;

private:
    struct StationConsole {
        std::string number;
        std::unique_ptr<ConsoleEngine> engine;
    };

    ConsoleEngine m_engine;
    std::vector<StationConsole> m_stations;
    SimModem m_modem;
    PtyDriver m_driver;  // last: stopped before the others go
};

}  // namespace orvo::sim
