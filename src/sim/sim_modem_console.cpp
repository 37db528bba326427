/*
 * Wires the simulated consoles, the modem and the pseudo-terminal driver into one object, and
 * finds a station's console by the key of its number.
 */
#include "sim/sim_modem_console.h"

#include "sim/sim_station.h"

#include <map>
#include <utility>

namespace orvo::sim {

SimModemConsole::SimModemConsole(SimModemConsoleOptions options)
    : m_engine(std::move(options.console)),
      m_modem(m_engine, std::move(options.modem)),
      m_driver(m_modem, std::move(options.linkPath))
{
    std::map<std::string, ConsoleEngine*> byKey;
    for (SimStationOptions& station : options.stations) {
        auto engine = std::make_unique<ConsoleEngine>(std::move(station.console));
        // The modem gets bare pointers; they stay valid when m_stations grows, since the engines
        // live on the heap. Keys should be distinct, as the map holds one engine for each.
        byKey[DialKey(station.number)] = engine.get();
        m_stations.push_back({station.number, std::move(engine)});
    }
    if (!byKey.empty()) m_modem.SetStations(std::move(byKey));
}

SimModemConsole::~SimModemConsole() { m_driver.Stop(); }

ConsoleEngine* SimModemConsole::Station(const std::string& number)
{
    const std::string key = DialKey(number);
    for (StationConsole& station : m_stations) {
        if (DialKey(station.number) == key) return station.engine.get();
    }
    return nullptr;
}

std::vector<std::string> SimModemConsole::StationNumbers() const
{
    std::vector<std::string> numbers;
    for (const StationConsole& station : m_stations) numbers.push_back(station.number);
    return numbers;
}

}  // namespace orvo::sim
