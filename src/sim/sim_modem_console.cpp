/*
 * Builds engine, modem and driver in member order, each handed the one before it, and stops the
 * driver first.
 */
#include "sim/sim_modem_console.h"

#include <utility>

namespace orvo::sim {

SimModemConsole::SimModemConsole(SimModemConsoleOptions options)
    : m_engine(std::move(options.console)),
      m_modem(m_engine, std::move(options.modem)),
      m_driver(m_modem, std::move(options.linkPath))
{
}

SimModemConsole::~SimModemConsole() { m_driver.Stop(); }

}  // namespace orvo::sim
