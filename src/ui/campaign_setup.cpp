/*
 * Builds the links, limits and run options of a price change from two sources: the campaign
 * settings opened through the scope and the ProgramSettings passed in. A link that cannot be set
 * up does not stop the load: it is left out of links and a line is added to problems. A caller can
 * therefore get no link, one or both, and has to look at problems too.
 */
#include "ui/campaign_setup.h"

#include "link/port_map.h"
#include "settings/campaign_settings.h"
#include "settings/modem_list_store.h"
#include "settings/settings_scope.h"

namespace orvo::ui {

CampaignSetup LoadCampaignSetup(const ProgramSettings& settings, const SettingsScope& scope)
{
    CampaignSetup setup;
    {
        // The opened settings are released at the end of this block, before the modem list is
        // loaded from the same scope.
        auto opened = scope.Open();
        const CampaignSettings stored(*opened);
        setup.limits = stored.PriceLimits();
        setup.options.attempts = stored.Attempts();
        setup.options.retryWait = stored.RetryWait();
    }
    setup.options.keepHistory = settings.keepHistory;

    campaign::CampaignLink port;
    port.name = settings.serialPort;
    port.device = ResolvePortName(settings.serialPort, CurrentPortMapStore().get());
    if (!port.device.empty()) {
        setup.links.push_back(port);
    } else {
        setup.problems += "The port " + settings.serialPort + " is not bound to a device; direct stations wait.\n";
    }
    ModemList modems;
    // The sign is tested before the cast, since -1 would become the index 4294967295. The short
    // circuit also means the list is not loaded at all for a negative index.
    if (settings.modemIndex >= 0 && ModemListLoader(scope, CurrentPortMapStore())(modems) &&
        modems.At(static_cast<std::uint32_t>(settings.modemIndex)) != nullptr) {
        campaign::CampaignLink modem;
        modem.modem = true;
        modem.name = "modem " + std::to_string(settings.modemIndex);
        modem.modemEntry = *modems.At(static_cast<std::uint32_t>(settings.modemIndex));
        setup.links.push_back(modem);
    } else {
        setup.problems += "No modem is chosen in the program settings; modem stations wait.\n";
    }
    return setup;
}

}  // namespace orvo::ui
