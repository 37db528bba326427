#pragma once
// The links a campaign works through: serial ports for direct stations and modems that dial
// modem stations. Each link serves one station at a time.

#include "campaign/campaign_store.h"
#include "link/modem_list.h"
#include "link/tapi_line.h"
#include "protocol/timings.h"

#include <memory>
#include <string>

namespace orvo {
class Connection;
}

namespace orvo::campaign {

struct CampaignLink {
    std::string name;  // "COM1", "modem 0"
    bool modem = false;
    std::string device;     // direct: the port's device path
    ModemEntry modemEntry;  // modem: the modem to dial with
    bool Serves(const StationRecord& station) const { return modem != station.direct; }
};

struct ConnectOutcome {
    std::unique_ptr<Connection> connection;  // open, or null
    std::string reason;                      // "BUSY", "NO ANSWER", "NO CARRIER", or what else went wrong
    bool retry = true;                       // worth another attempt later
    // The link itself failed before any call was placed (the port or the modem cannot be
    // opened or initialised): the station is not at fault and was never reached.
    bool linkFailed = false;
};

using ConnectFunction = std::function<ConnectOutcome(const CampaignLink& link, const StationRecord& station)>;

// Opens the port at the console's line settings, or dials the station's telephone number.
ConnectOutcome ConnectStation(const CampaignLink& link, const StationRecord& station, const Timings& timings,
                              const TapiTimings& modemTimings);

// The call's outcome named by the modem's result code where there is one.
std::string DialFailureReason(const std::string& detail);

}  // namespace orvo::campaign
