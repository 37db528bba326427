/*
 * Runs the console engine directly on a pseudo-terminal driver, which the destructor stops while
 * the engine still exists.
 */
#include "sim/simulated_console.h"

#include <utility>

namespace orvo::sim {

SimulatedConsole::SimulatedConsole(SimulatedConsoleOptions options)
    : m_engine(std::move(options.console)), m_driver(m_engine, std::move(options.linkPath))
{
}

SimulatedConsole::SimulatedConsole(ConsoleOptions console)
    : SimulatedConsole(SimulatedConsoleOptions{std::move(console), {}})
{
}

SimulatedConsole::~SimulatedConsole() { Stop(); }

int SimulatedConsole::Start() { return m_driver.Start(); }

void SimulatedConsole::Stop() { m_driver.Stop(); }

bool SimulatedConsole::SetFaults(const std::string& text, std::string* error)
{
    // The text is parsed in full before the engine hears of it, so a bad rule leaves the present
    // faults in place.
    auto rules = ParseFaultRules(text, error);
    if (!rules) return false;
    m_engine.SetFaults(std::move(*rules));
    return true;
}

}  // namespace orvo::sim
