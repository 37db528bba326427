#pragma once
// The planned prices as a CSV file: a header row naming the columns "product", "self",
// "mini", "full" and optionally "station" (any order, any case), then one row per product, or
// one row per station and product. A product is its number 1..8 or its name; a station is its
// system name or its file name without ".ocf"; an empty station cell means every station. An
// empty price cell keeps that price. Spreadsheet exports read as they are: a UTF-8 byte-order
// mark, CR LF, LF or CR line ends, UTF-8 or (when the file is not valid UTF-8) Windows-1252,
// and, when the header is separated by ";", ";" between fields and a decimal comma in prices.
// Blank lines, rows of empty fields and notes starting with "#" are skipped; a "#" line that
// reads as a row is refused. Any malformed row, and two rows setting one cell, refuse the whole
// file; at most 20 errors are listed, then the count. Files over 1 MiB are refused.

#include "campaign/prices.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::campaign {

// Texts of a row are Windows-1252, as system files hold names.
struct PriceRow {
    int line = 0;                                                  // 1-based line of the file
    std::string station;                                           // empty: every station
    int productNumber = 0;                                         // 1..8, or 0 when the product is named
    std::string productName;                                       // the product cell (kept for a number too)
    std::array<std::optional<std::uint16_t>, kPriceKinds> prices;  // Self, Mini, Full
    // "product 3" or "product \"Diesel\"", UTF-8
    std::string ProductText() const;
};

struct PriceImport {
    std::vector<PriceRow> rows;
    std::vector<std::string> errors;  // UTF-8: "line 4: the Self price \"1,999\" is not a price"
    bool Ok() const { return errors.empty(); }
};

inline constexpr std::size_t kMaxPriceCsvBytes = 1024 * 1024;

// productNames: the product names of the chosen stations, so a number out of range that is a
// product's name ("95") is said to be ambiguous.
PriceImport ParsePriceCsv(std::string_view text, const std::vector<std::string>& productNames = {});
// Reads a price file of at most kMaxPriceCsvBytes; false with the error otherwise.
bool ReadPriceFile(const std::string& path, std::string& text, std::string& error);

// Splits one CSV line: separators, fields in double quotes with "" inside. False when a quote
// is left open.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields, char separator = ',');
// A field for a CSV line: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

}  // namespace orvo::campaign
