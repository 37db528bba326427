/*
 * Decides where a campaign is kept and opens it for reading; an empty database string stands for a
 * campaign file throughout.
 */
#include "cli/campaign_database.h"

#include "campaign/campaign_store.h"
#include "campaign/pg_campaign_store.h"
#include "settings/campaign_settings.h"
#include "settings/settings_scope.h"

#include <cstdlib>

namespace orvo::cli {

std::string CampaignDatabase(const options::ParsedArgs& parsed)
{
    // The last --db counts, and even an empty one ends the search, so it selects a campaign file
    // whatever the environment and settings say.
    if (const std::vector<std::string>& given = parsed.All("--db"); !given.empty()) return given.back();
    // An empty variable counts as unset.
    if (const char* set = std::getenv("ORVO_CAMPAIGN_DB"); set != nullptr && *set != '\0') return set;
    return CampaignSettings(*SettingsScope().Open()).Database();
}

std::unique_ptr<campaign::CampaignJournal> OpenCampaignForReading(const std::string& database,
                                                                  const std::string& fileOrName)
{
    if (database.empty()) return campaign::CampaignStore::OpenReadOnly(fileOrName);
    return campaign::PgCampaignStore::Open(database, fileOrName);
}

}  // namespace orvo::cli
