#pragma once
// The receipt of a campaign: per station the planned cells (old as the file held it -> new),
// per attempt each cell as the console held it before and what went out, when they were
// verified, the link, and the failures with their reasons; as text and as CSV, in UTF-8.

#include "campaign/campaign_journal.h"

#include <string>

namespace orvo::campaign {

std::string ReceiptText(const CampaignJournal& store);
// One row per station and planned cell: station, file, product, product name, price, old (the
// file's), new, state, verified, link, reason, console (its value before the latest send).
std::string ReceiptCsv(const CampaignJournal& store);

// A CSV cell a spreadsheet will not run: a text beginning with = + - @, a tab or a CR gets a
// leading "'" (a negative number stays a number). For every CSV the campaign writes.
std::string SpreadsheetCell(const std::string& text);

// "2026-12-21 14:05:09" in local time; empty for 0.
std::string FormatTimeMs(std::int64_t ms);

}  // namespace orvo::campaign
