#pragma once
// The campaign database of the program settings (group "Campaigns", "Database"): a libpq
// connection string the desktop and orvoconf campaign both take as their default; empty for
// campaign files. The settings never keep a password (~/.pgpass or PGPASSWORD hold it).

#include <QSettings>

#include <string>

namespace orvo {

inline constexpr const char* kCampaignDatabaseKey = "Campaigns/Database";

std::string LoadCampaignDatabase(QSettings& settings);
// An empty connection string removes the value.
void SaveCampaignDatabase(QSettings& settings, const std::string& conninfo);

}  // namespace orvo
