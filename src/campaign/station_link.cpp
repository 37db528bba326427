/*
 * Turns a campaign link and a station into an open connection or a reason why there is none. A
 * direct link opens its serial port; a modem link dials the station's number. Both run a chain in
 * which a step is taken only while the result is still kNoError, so the first failure decides the
 * outcome. The connection is handed over only after Open has succeeded; otherwise it is destroyed
 * on return, once its failure text has been read.
 */
#include "campaign/station_link.h"

#include "link/connection.h"
#include "link/modem_answer_loop.h"
#include "link/tapi_connection.h"

#include <array>

namespace orvo::campaign {

// A code is found anywhere in the text, so "modem: BUSY" becomes "BUSY"; text without a code
// passes through unchanged unless one of the last two cases applies.
std::string DialFailureReason(const std::string& detail)
{
    static constexpr std::array<const char*, 4> kCodes = {"BUSY", "NO ANSWER", "NO CARRIER", "NO DIALTONE"};
    for (const char* code : kCodes) {
        if (detail.find(code) != std::string::npos) return code;
    }
    // rfind from position 0 matches only at the start of the text.
    if (detail.rfind("No connection within", 0) == 0) return "NO ANSWER";
    return detail.empty() ? "Unable to establish a connection." : detail;
}

ConnectOutcome ConnectStation(const CampaignLink& link, const StationRecord& station, const Timings& timings,
                              const TapiTimings& modemTimings)
{
    ConnectOutcome outcome;
    const auto timeout = static_cast<std::uint32_t>(timings.linkTimeout.count());
    constexpr ConnectionError kNoError = ConnectionError::kNoError;
    ConnectionError result = kNoError;
    if (!link.modem) {
        auto connection = std::make_unique<DirectConnection>(link.device.c_str(), &result);
        if (result == kNoError) result = connection->SetBaudRate(9600);
        if (result == kNoError) result = ApplyConsoleLinkSettings(*connection, timeout);
        if (result == kNoError) result = connection->Open();
        if (result != kNoError) {
            const char* text = ConnectionErrorText(result);
            outcome.reason = link.name + ": " + (text != nullptr ? text : "Unable to open connection.");
            const std::string detail = connection->OpenFailureText();
            if (!detail.empty()) outcome.reason += " " + detail;
            outcome.linkFailed = true;
            return outcome;
        }
        outcome.connection = std::move(connection);
        return outcome;
    }
    if (station.telephone.empty()) {
        outcome.reason = "no telephone number";
        // Another attempt cannot supply a number, so this is the one failure here that is not
        // retried.
        outcome.retry = false;
        return outcome;
    }
    TapiEnvironment environment;
    // The list holds just this link's modem, which is why index 0 below selects it. The entry is
    // captured by copy, so the loader does not depend on link staying alive.
    environment.loadModems = [entry = link.modemEntry](ModemList& list) {
        list = ModemList({entry});
        return true;
    };
    environment.timings = modemTimings;
    int selected = 0;
    auto connection = std::make_unique<TapiConnection>(0, std::move(environment), &selected);
    if (selected != 0) result = ConnectionError::kOpenFailed;
    if (result == kNoError) result = ApplyConsoleLinkSettings(*connection, timeout);
    if (result == kNoError) result = connection->SetPhoneNumber(station.telephone.c_str());
    if (result == kNoError) result = connection->Open();
    if (result != kNoError) {
        // Before a call is reached the modem is to blame; after that the reason is the station's,
        // without the link's name.
        outcome.linkFailed = !connection->ReachedCall();
        const std::string detail = connection->FailureDetail();
        outcome.reason = outcome.linkFailed
                             ? link.name + ": " + (detail.empty() ? "the modem cannot be used." : detail)
                             : DialFailureReason(detail);
        return outcome;
    }
    outcome.connection = std::move(connection);
    return outcome;
}

}  // namespace orvo::campaign
