#include "settings/campaign_database_setting.h"

namespace orvo {

std::string LoadCampaignDatabase(QSettings& settings)
{
    return settings.value(QString::fromLatin1(kCampaignDatabaseKey)).toString().trimmed().toStdString();
}

void SaveCampaignDatabase(QSettings& settings, const std::string& conninfo)
{
    const QString key = QString::fromLatin1(kCampaignDatabaseKey);
    if (conninfo.empty()) {
        settings.remove(key);
    } else {
        settings.setValue(key, QString::fromStdString(conninfo));
    }
}

}  // namespace orvo
