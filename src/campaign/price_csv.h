#pragma once
// The planned prices as a CSV file: a header row naming the columns "product", "self",
// "mini", "full" and optionally "station" (any order, any case), then one row per product, or
// one row per station and product. A product is its number 1..8 or its name; a station is its
// system name or its file name without ".ocf"; an empty station cell means every station. An
// empty price cell keeps that price. Blank
// lines and lines starting with "#" are skipped. Any malformed row refuses the whole file.

#include "campaign/prices.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::campaign {

struct PriceRow {
    int line = 0;           // 1-based line of the file
    std::string station;    // empty: every station
    int productNumber = 0;  // 1..8, or 0 when the product is named
    std::string productName;
    std::array<std::optional<std::uint16_t>, kPriceKinds> prices;  // Self, Mini, Full
    // "product 3" or "product \"Diesel\""
    std::string ProductText() const;
};

struct PriceImport {
    std::vector<PriceRow> rows;
    std::vector<std::string> errors;  // "line 4: the Self price \"1,999\" is not a price"
    bool Ok() const { return errors.empty(); }
};

PriceImport ParsePriceCsv(std::string_view text);

// Splits one CSV line: commas, fields in double quotes with "" inside. False when a quote is
// left open.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields);
// A field for a CSV line: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

}  // namespace orvo::campaign
