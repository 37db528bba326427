/*
 * Reads price rows from CSV text and writes single CSV fields. ParsePriceCsv cuts the text into
 * lines, takes the first line that is neither blank nor a comment as the header, and uses the
 * column positions found there to read the later rows. A header error ends the parse, while row
 * errors are collected so one run reports them together. Good rows stay in the result beside the
 * errors, so callers must check Ok() before using them.
 */
#include "campaign/price_csv.h"

#include <charconv>

namespace orvo::campaign {

namespace {

// The three price columns must stay adjacent and in the order of the price kinds, because
// ParsePriceCsv finds a price column as kSelf + kind. kColumnNames follows the same order.
enum Column { kStation, kProduct, kSelf, kMini, kFull, kColumns };
constexpr std::array<const char*, kColumns> kColumnNames = {"station", "product", "self", "mini", "full"};

// The returned views point into text, which must outlive them. Cutting happens before quotes are
// looked at, so a quoted field cannot span lines.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // With <=, empty text still gives one empty line, and "a\n" gives "a" and "".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string PriceRow::ProductText() const
{
    return productNumber != 0 ? "product " + std::to_string(productNumber) : "product \"" + productName + "\"";
}

// Quotes may open and close anywhere in a field, so ab"c,d"e is the single field abc,de. Blanks
// are kept; callers trim.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields)
{
    // Starting with one empty field keeps fields.back() valid, and drops what the caller's vector
    // held.
    fields.assign(1, std::string());
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote must be tested before a closing one: "a ""b""" reads as a "b".
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

PriceImport ParsePriceCsv(std::string_view text)
{
    PriceImport import;
    std::array<int, kColumns> at{};
    // -1 marks a missing column, since 0 is a valid position.
    at.fill(-1);
    bool header = false;
    std::size_t width = 0;
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Skipped lines count too, so the number matches the line in the file.
        const int number = static_cast<int>(index) + 1;
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::string trimmed = Trim(lines[index]);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::vector<std::string> fields;
        if (!SplitCsvLine(lines[index], fields)) {
            import.errors.push_back(where + "a quoted field is not closed");
            continue;
        }
        if (!header) {
            header = true;
            width = fields.size();
            for (std::size_t f = 0; f < fields.size(); ++f) {
                bool known = false;
                for (std::size_t c = 0; c < kColumns; ++c) {
                    if (SameName(fields[f], kColumnNames[c])) {
                        if (at[c] >= 0)
                            import.errors.push_back(where + "the column \"" + Trim(fields[f]) +
                                                    "\" appears twice");
                        at[c] = static_cast<int>(f);
                        known = true;
                    }
                }
                if (!known) import.errors.push_back(where + "unknown column \"" + Trim(fields[f]) + "\"");
            }
            if (at[kProduct] < 0) import.errors.push_back(where + "the header names no \"product\" column");
            if (at[kSelf] < 0 && at[kMini] < 0 && at[kFull] < 0) {
                import.errors.push_back(where + "the header names no price column (self, mini, full)");
            }
            // Also stops here when an earlier line failed on an open quote, as its error is
            // already in the list.
            if (!import.errors.empty()) return import;
            continue;
        }
        // This catches an unquoted decimal comma: under "product,self" the row 3,1,999 has three
        // fields, not two.
        if (fields.size() != width) {
            import.errors.push_back(where + "expected " + std::to_string(width) + " fields, found " +
                                    std::to_string(fields.size()));
            continue;
        }
        PriceRow row;
        row.line = number;
        if (at[kStation] >= 0) {
            row.station = Trim(fields[static_cast<std::size_t>(at[kStation])]);
        }
        const std::string product = Trim(fields[static_cast<std::size_t>(at[kProduct])]);
        int value = 0;
        const auto [end, failure] = std::from_chars(product.data(), product.data() + product.size(), value);
        if (product.empty()) {
            import.errors.push_back(where + "the product is empty");
            continue;
        }
        // A number must fill the whole cell. "3" is product 3, "3x" is taken as a name, and "9" is
        // refused rather than tried as a name.
        if (failure == std::errc() && end == product.data() + product.size()) {
            if (value < 1 || value > kProducts) {
                import.errors.push_back(where + "product number " + product + " is not 1..8");
                continue;
            }
            row.productNumber = value;
        } else {
            row.productName = product;
        }
        bool bad = false;
        bool any = false;
        for (int kind = 0; kind < kPriceKinds; ++kind) {
            const int column = at[static_cast<std::size_t>(kSelf + kind)];
            if (column < 0) continue;
            const std::string cell = Trim(fields[static_cast<std::size_t>(column)]);
            // An empty cell leaves the optional unset, which PlanStation reads as "keep"; "0"
            // would set 0.000.
            if (cell.empty()) continue;
            const auto price = ParsePrice(cell);
            if (!price) {
                import.errors.push_back(where + "the " + kPriceKindNames[static_cast<std::size_t>(kind)] +
                                        " price \"" + cell + "\" is not a price (0.000 to 65.535)");
                bad = true;
                // One bad price rejects the row, so its remaining cells go unreported.
                break;
            }
            row.prices[static_cast<std::size_t>(kind)] = price;
            any = true;
        }
        if (bad) continue;
        if (!any) {
            import.errors.push_back(where + "no price given");
            continue;
        }
        import.rows.push_back(std::move(row));
    }
    if (!header) import.errors.push_back("line 1: no header row");
    return import;
}

}  // namespace orvo::campaign
