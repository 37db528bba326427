/*
 * Sets up a demo without hardware: one configuration built in code is given to two simulated
 * consoles, one reached directly and one through a simulated modem. Start gets both running first
 * and only then writes their device paths into the demo settings scope, because the paths are
 * asked of the started consoles. Until Start has created the consoles, the device accessors return
 * empty strings.
 */
#include "operation/demo_console.h"

#include "link/modem_list.h"
#include "settings/modem_list_store.h"
#include "settings/port_map_store.h"
#include "settings/program_settings.h"
#include "sim/sim_modem_console.h"
#include "sim/simulated_console.h"

#include <chrono>

namespace orvo {

namespace {

using namespace std::chrono_literals;

// A console with something to look at.
sim::ConsoleOptions DemoOptions()
{
    sim::ConsoleOptions options;
    ConsoleConfig& config = options.config;
    config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    const char* names[] = {"Unleaded", "Premium", "Diesel", "Super"};
    const char* codes[] = {"UNL", "PRE", "DSL", "SUP"};
    for (std::uint16_t i = 0; i < 4; ++i) {
        config.SetProduct(i, codes[i], names[i]);
        // Product 0 gets 1899, 1949 and 1999, product 3 gets 2199, 2249 and 2299; the casts bring
        // the int sums back to 16 bits.
        config.SetPrices(i, static_cast<std::uint16_t>(1899 + 100 * i), static_cast<std::uint16_t>(1949 + 100 * i),
                         static_cast<std::uint16_t>(1999 + 100 * i));
        config.SetTank(i, static_cast<std::uint8_t>(i + 1), 20000000);
    }
    config.SetReceiptLine(0, "  DEMO FUEL STATION");
    config.SetReceiptLine(1, "  1 Main Street");
    for (std::uint16_t pump = 0; pump < 4; ++pump) {
        for (std::uint16_t hose = 0; hose < 3; ++hose) {
            // All four pumps are alike: hose 0 passes 1 twice, hose 2 passes 3 twice.
            config.SetHose(pump, hose, static_cast<std::uint8_t>(hose + 1), static_cast<std::uint8_t>(hose + 1), 0,
                           0);
        }
    }
    options.serialNumber = "DEMO-0000001";
    // As fast as a real line, so the progress dialogs can be seen.
    options.pace = true;
    return options;
}

}  // namespace

SettingsScope DemoConsole::Scope()
{
    return SettingsScope(QString::fromLatin1(SettingsScope::kOrganisation), QStringLiteral("Orvo Configure Demo"));
}

DemoConsole::DemoConsole() = default;

// Defined here, where the simulator types are complete; the header only declares them, and
// unique_ptr could not delete them there.
DemoConsole::~DemoConsole() = default;

const char* DemoConsole::StatusText() { return "Demo mode: a simulated console is attached."; }

int DemoConsole::Start()
{
    m_direct = std::make_unique<sim::SimulatedConsole>(DemoOptions());
    // A failure here or in the modem console returns before any setting is written, so the demo
    // scope keeps what it held.
    if (const int error = m_direct->Start(); error != 0) return error;
    sim::SimModemConsoleOptions modemOptions;
    modemOptions.console = DemoOptions();
    modemOptions.modem.connectDelay = 1500ms;
    modemOptions.modem.ringing = true;
    modemOptions.modem.ringDelay = 2s;
    m_modem = std::make_unique<sim::SimModemConsole>(modemOptions);
    if (const int error = m_modem->Start(); error != 0) return error;

    // Bound for this run only: the pseudo-terminals are new at every start.
    PortMapSettingsStore ports(Scope());
    ports.Save({PortBinding{"COM1", m_direct->DevicePath()}});
    auto settings = Scope().Open();
    ModemEntry modem;
    modem.name = "Simulated modem";
    modem.device = m_modem->DevicePath();
    WriteModemEntries(*settings, {modem});
    // Loaded first and saved whole, so the other demo settings keep their values.
    ProgramSettings program = LoadProgramSettings(*settings);
    program.serialPort = "COM1";
    program.modemIndex = 0;
    SaveProgramSettings(*settings, program);
    settings->sync();
    return 0;
}

std::string DemoConsole::DirectDevice() const { return m_direct ? m_direct->DevicePath() : std::string(); }

std::string DemoConsole::ModemDevice() const { return m_modem ? m_modem->DevicePath() : std::string(); }

}  // namespace orvo
