#pragma once
// The modem options of every console command: --modem N|DEVICE with --dial NUMBER or
// --answer. A system read from its file that says "modem" dials its own telephone number on
// the modem of the program settings when no option says otherwise.

#include "cli/console_session.h"
#include "link/modem_list.h"
#include "link/tapi_line.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvo::cli {

struct ModemChoice {
    std::optional<std::uint32_t> index;  // --modem N
    std::optional<std::string> device;   // --modem /dev/...
    std::optional<std::string> number;   // --dial NUMBER
    bool answer = false;                 // --answer
    bool Any() const { return index || device || number || answer; }
};

// Reads the choice from the registered options; false with a reason when malformed.
bool ParseModemChoice(const ConsoleSessionOptions& options, ModemChoice& choice, std::string& error);

// The modem list orvoconf uses: the settings' entries, else the ports of the port map.
bool LoadCliModemList(ModemList& list);

// The waits of the modem: production values unless a test changes them.
void SetCliModemTimings(const TapiTimings& timings);
TapiTimings CliModemTimings();

// Places or answers the call; an open connection, or null with the reason in error.
std::unique_ptr<Connection> ConnectModem(const ModemRequest& request, std::string& error);

}  // namespace orvo::cli
