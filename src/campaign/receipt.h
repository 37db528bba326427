#pragma once
// The receipt of a campaign: per station the old and new prices, when they were verified, the
// link, and the failures with their reasons; as text and as CSV.

#include "campaign/campaign_store.h"

#include <string>

namespace orvo::campaign {

std::string ReceiptText(const CampaignStore& store);
// One row per station and price that changes: station, file, product, product name, price,
// old, new, state, verified, link, reason.
std::string ReceiptCsv(const CampaignStore& store);

// "2026-12-21 14:05:09" in local time; empty for 0.
std::string FormatTimeMs(std::int64_t ms);

}  // namespace orvo::campaign
