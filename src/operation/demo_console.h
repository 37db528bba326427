#pragma once
// Demo mode: a simulated console on a pseudo-terminal for direct systems and another behind a
// simulated modem for modem systems, both in this process, bound in a settings scope of their
// own so the user's real settings never change.

#include "settings/settings_scope.h"

#include <memory>
#include <string>

namespace orvo::sim {
class SimulatedConsole;
class SimModemConsole;
}  // namespace orvo::sim

namespace orvo {

class DemoConsole {
public:
    // The settings scope of demo runs.
    static SettingsScope Scope();

    DemoConsole();
    ~DemoConsole();
    DemoConsole(const DemoConsole&) = delete;
    DemoConsole& operator=(const DemoConsole&) = delete;

    // Starts both consoles and binds them in the demo scope for this run only: "COM1" is the
    // direct console, modem 0 the simulated modem (which rings for auto answer). 0 or errno.
    int Start();

    std::string DirectDevice() const;
    std::string ModemDevice() const;
    // One line for the status bar.
    static const char* StatusText();

private:
    std::unique_ptr<sim::SimulatedConsole> m_direct;
    std::unique_ptr<sim::SimModemConsole> m_modem;
};

}  // namespace orvo
