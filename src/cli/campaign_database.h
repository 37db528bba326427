#pragma once
// Where orvoconf campaign keeps a campaign: a file CAMPAIGN.orvocampaign (the default), or a
// name in a PostgreSQL database that several machines share, given by --db URI, otherwise the
// environment's ORVO_CAMPAIGN_DB, otherwise the setting "Campaigns"/"Database".

#include "campaign/campaign_journal.h"
#include "options/option_parser.h"

#include <memory>
#include <string>

namespace orvo::cli {

inline constexpr const char* kDatabaseHelp =
    "a PostgreSQL campaign database (postgresql://user@host:port/dbname);\n"
    "CAMPAIGN is then a name in it (default ORVO_CAMPAIGN_DB, or the setting\n"
    "\"Campaigns\"/\"Database\")";

// The connection string, or empty for a campaign file.
std::string CampaignDatabase(const options::ParsedArgs& parsed);

// For status and reports: a file read only, or the database's campaign.
std::unique_ptr<campaign::CampaignJournal> OpenCampaignForReading(const std::string& database,
                                                                  const std::string& fileOrName);

}  // namespace orvo::cli
