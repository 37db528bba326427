#include "ui/campaign_setup.h"

#include "link/port_map.h"
#include "settings/modem_list_store.h"
#include "settings/settings_scope.h"

#include <QStringList>

namespace orvo::ui {

CampaignSetup LoadCampaignSetup(const ProgramSettings& settings, const SettingsScope& scope)
{
    CampaignSetup setup;
    auto stored = scope.Open();
    stored->beginGroup(QStringLiteral("Price Limits"));
    for (const QString& key : stored->childKeys()) {
        // A value with a comma reads back as a list of two; one that cannot be read as MIN,MAX
        // refuses the plan.
        const QVariant value = stored->value(key);
        const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                      : value.toString();
        setup.limits[key.toStdString()] = campaign::ReadPriceLimit(text.toStdString());
    }
    stored->endGroup();

    bool ok = false;
    const int attempts = stored->value(QStringLiteral("Campaigns/Attempts")).toInt(&ok);
    if (ok && attempts > 0) setup.options.attempts = attempts;
    const int wait = stored->value(QStringLiteral("Campaigns/Retry Wait")).toInt(&ok);
    if (ok && wait >= 0) setup.options.retryWait = std::chrono::seconds(wait);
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
