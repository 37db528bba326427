#pragma once
// The campaign settings the desktop and orvoconf campaign both take, read and written here
// only: the price limits per product name (group "Price Limits", "NAME=MIN,MAX", either side
// may be empty; none by default), the attempts per station and the wait before a station is
// tried again (group "Campaigns", "Attempts" and "Retry Wait" in seconds; defaults 3 and
// 300 s), and the campaign database ("Campaigns", "Database": a libpq connection string,
// empty for campaign files; the settings never keep a password, ~/.pgpass or PGPASSWORD
// hold it).

#include "campaign/price_plan.h"

#include <QSettings>

#include <chrono>
#include <string>

namespace orvo {

inline constexpr const char* kPriceLimitsGroup = "Price Limits";
inline constexpr const char* kCampaignAttemptsKey = "Campaigns/Attempts";
inline constexpr const char* kCampaignRetryWaitKey = "Campaigns/Retry Wait";
inline constexpr const char* kCampaignDatabaseKey = "Campaigns/Database";

class CampaignSettings {
public:
    explicit CampaignSettings(QSettings& settings) : m_settings(settings) {}

    // By product name; a limit that cannot be read as MIN,MAX stays unreadable, so its
    // product's prices are refused rather than left unchecked.
    campaign::PriceLimits PriceLimits() const;
    // The stored whole number from 1, else the default.
    int Attempts() const;
    // The stored whole number of seconds from 0, else the default.
    std::chrono::milliseconds RetryWait() const;
    std::string Database() const;

    // "MIN,MAX" for a product name; an empty text removes the limit.
    void SetPriceLimit(const std::string& product, const std::string& text);
    void SetAttempts(int attempts);
    void SetRetryWait(std::chrono::seconds wait);
    // An empty connection string removes the value.
    void SetDatabase(const std::string& conninfo);

private:
    QSettings& m_settings;
};

}  // namespace orvo
