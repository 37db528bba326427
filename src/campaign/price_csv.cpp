/*
 * Turns the bytes of a price list into rows of planned prices, or into error texts that name the
 * lines at fault. ReadPriceFile fetches the bytes; ParsePriceCsv cuts them into lines, lets the
 * header fix the separator, the column places and the row width, and checks the later lines
 * against these. Errors in rows are gathered instead of ending the parse, so rows can be filled
 * while errors exist, and a caller has to ask PriceImport::Ok before using them. Which product of
 * a station a name means is not settled here, since that needs the station's configuration.
 */
#include "campaign/price_csv.h"

#include "campaign/shown_text.h"
#include "model/cp1252.h"

#include <charconv>
#include <fstream>
#include <map>
#include <tuple>

namespace orvo::campaign {

namespace {

// The order matters: kSelf, kMini and kFull follow one another as the price kinds do, so a price's
// column is found as kSelf + kind, and kColumnNames is indexed by the same values.
enum Column { kStation, kProduct, kSelf, kMini, kFull, kColumns };
constexpr std::array<const char*, kColumns> kColumnNames = {"station", "product", "self", "mini", "full"};
constexpr std::size_t kShownErrors = 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lines ended by CR LF, LF or CR alone.
std::vector<std::string_view> Lines(std::string_view text)
{
    // The views point into text and are valid only as long as it is. Breaks are found before
    // quotes are looked at, so a quoted field cannot span lines; it shows up later as a quote left
    // open.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // With <=, a text ending in a line break yields one last empty line, and an empty text yields
    // one empty line. The parser skips both as blank.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // CR LF has to count as one break, or an empty line would follow each real one and the
        // line numbers in messages would run ahead of the file.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

// A cell as UTF-8 for a message, cut.
std::string Shown(const std::string& windows1252) { return Echoed(NameText(windows1252)); }

bool AllEmpty(const std::vector<std::string>& fields)
{
    for (const std::string& field : fields) {
        if (!Trim(field).empty()) return false;
    }
    return true;
}

// A price of a ';' file: a decimal comma in place of the point.
std::optional<std::uint16_t> CommaPrice(std::string text)
{
    // A point is refused, not read as a decimal sign, because in a decimal-comma file it may group
    // thousands. "1,999" becomes "1.999" and goes to ParsePrice; "1.999" is no price here.
    if (text.find('.') != std::string::npos) return std::nullopt;
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    return ParsePrice(text);
}

}  // namespace

std::string PriceRow::ProductText() const
{
    return productNumber != 0 ? "product " + std::to_string(productNumber)
                              : "product \"" + Echoed(NameText(productName)) + "\"";
}

bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields, char separator)
{
    // There is at least one field, even for an empty line. The line a,,"b,c" gives three: a, an
    // empty one, and b,c.
    fields.assign(1, std::string());
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or its first half would
            // close the field. Inside quotes, "" adds one quote character and both are consumed.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            // A quote opens a quoted stretch anywhere in a field, not just at its start: ab"c,d"
            // reads as the one field abc,d.
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

std::string CsvField(const std::string& text)
{
    // The comma is the only separator tested for, so the result suits lines split at ",". The text
    // 5" pipe holds a quote and becomes "5"" pipe".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

bool ReadPriceFile(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    // One byte more than the limit is asked for, so a file of exactly the limit passes and a
    // larger one is noticed without being read whole.
    text.assign(kMaxPriceCsvBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the stream's eof and fail bits, which is the usual case
    // here; only the bad bit means that reading went wrong.
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxPriceCsvBytes) {
        error = path + " is larger than 1 MiB; it is not a price list";
        return false;
    }
    return true;
}

PriceImport ParsePriceCsv(std::string_view input, const std::vector<std::string>& productNames)
{
    PriceImport import;
    // Checked again because the text need not have come through ReadPriceFile.
    if (input.size() > kMaxPriceCsvBytes) {
        import.errors.push_back("the file is larger than 1 MiB; it is not a price list");
        return import;
    }
    // The mark goes before anything else is read, or it would stick to the first column's name and
    // make that column unknown.
    if (input.substr(0, kByteOrderMark.size()) == kByteOrderMark) input.remove_prefix(kByteOrderMark.size());
    // Spreadsheets write UTF-8 or the Windows code page; names are compared as system files
    // hold them.
    const bool utf8 = IsUtf8(input);
    std::array<int, kColumns> at{};
    // -1 marks a column the header does not name. Field 0 is a valid place, so zero could not
    // serve.
    at.fill(-1);
    bool header = false;
    char separator = ',';
    std::size_t width = 0;
    // The first line that set each cell: station key, product key, kind.
    std::map<std::tuple<std::string, std::string, int>, int> cellLines;
    const std::vector<std::string_view> lines = Lines(input);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int number = static_cast<int>(index) + 1;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::string line(lines[index]);
        if (utf8) {
            // The encoding is judged for the whole file but converted line by line, so that an
            // error can name its line.
            const std::optional<std::string> converted = Utf8ToCp1252(line);
            if (!converted) {
                import.errors.push_back(where + "a character that a system file cannot hold (Windows-1252)");
                continue;
            }
            line = *converted;
        }
        const std::string trimmed = Trim(line);
        if (trimmed.empty()) continue;
        if (!header) {
            if (trimmed[0] == '#') continue;
            // A header with ';' and no ',' is a spreadsheet's of a decimal-comma locale.
            separator = line.find(';') != std::string::npos && line.find(',') == std::string::npos ? ';' : ',';
        }
        std::vector<std::string> fields;
        const bool closed = SplitCsvLine(line, fields, separator);
        if (!header) {
            if (!closed) {
                import.errors.push_back(where + "a quoted field is not closed");
                return import;
            }
            header = true;
            width = fields.size();
            for (std::size_t f = 0; f < fields.size(); ++f) {
                bool known = false;
                for (std::size_t c = 0; c < kColumns; ++c) {
                    if (SameName(fields[f], kColumnNames[c])) {
                        if (at[c] >= 0)
                            import.errors.push_back(where + "the column \"" + Shown(Trim(fields[f])) +
                                                    "\" appears twice");
                        at[c] = static_cast<int>(f);
                        known = true;
                    }
                }
                if (!known) import.errors.push_back(where + "unknown column \"" + Shown(Trim(fields[f])) + "\"");
            }
            if (at[kProduct] < 0) import.errors.push_back(where + "the header names no \"product\" column");
            if (at[kSelf] < 0 && at[kMini] < 0 && at[kFull] < 0) {
                import.errors.push_back(where + "the header names no price column (self, mini, full)");
            }
            // Without a sound header no row can be read, so the parse ends here, after all the
            // faults of the header have been collected.
            if (!import.errors.empty()) return import;
            continue;
        }
        // A sound header has at least two columns, so a note without a separator never has the
        // width of a row. With two columns, "# old, new" does and is refused.
        if (trimmed[0] == '#') {
            // A note may stay; a station whose name begins with "#" may not pass for one.
            if (closed && fields.size() == width) {
                import.errors.push_back(where +
                                        "begins with \"#\" but reads as a row; put a station name that "
                                        "begins with \"#\" in double quotes, or remove the line");
            }
            continue;
        }
        if (!closed) {
            import.errors.push_back(where + "a quoted field is not closed");
            continue;
        }
        // This comes before the width check, because an empty row may have another number of
        // separators than the header.
        if (AllEmpty(fields)) continue;  // what spreadsheets write for an empty row
        if (fields.size() != width) {
            import.errors.push_back(where + "expected " + std::to_string(width) + " fields, found " +
                                    std::to_string(fields.size()));
            continue;
        }
        PriceRow row;
        row.line = number;
        // Past the width check, each column place taken from the header is a valid index into
        // fields. The station column is optional; without it the station stays empty and the row
        // applies to every station.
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
        // Only a cell that is a number to its last character counts as one. "3" gives product 3,
        // while "3x" or a number too large for an int is kept as a name.
        if (failure == std::errc() && end == product.data() + product.size()) {
            bool named = false;
            // A matching name does not rescue a number outside 1..8; it only selects the message
            // that tells the user why "95" was refused.
            for (const std::string& name : productNames) named = named || SameName(name, product);
            if (value < 1 || value > kProducts) {
                import.errors.push_back(where + (named ? "the product \"" + Shown(product) +
                                                             "\" is ambiguous: not a product number 1..8, but "
                                                             "a product's name; give the product's number"
                                                       : "product number " + Shown(product) + " is not 1..8"));
                continue;
            }
            row.productNumber = value;
        }
        // Kept for a number too: a product may be named "3".
        row.productName = product;
        bool bad = false;
        bool any = false;
        for (int kind = 0; kind < kPriceKinds; ++kind) {
            const int column = at[static_cast<std::size_t>(kSelf + kind)];
            if (column < 0) continue;
            const std::string cell = Trim(fields[static_cast<std::size_t>(column)]);
            // An empty cell leaves the price unset, which is not the same as a price of 0.
            if (cell.empty()) continue;
            const auto price = separator == ';' ? CommaPrice(cell) : ParsePrice(cell);
            if (!price) {
                import.errors.push_back(where + "the " + kPriceKindNames[static_cast<std::size_t>(kind)] +
                                        " price \"" + Shown(cell) + "\" is not a price (" +
                                        (separator == ';' ? "0,000 to 65,535" : "0.000 to 65.535") + ")");
                bad = true;
                break;
            }
            row.prices[static_cast<std::size_t>(kind)] = price;
            any = true;
        }
        // The first bad price drops the row, so one row reports at most one bad price.
        if (bad) continue;
        if (!any) {
            import.errors.push_back(where + "no price given");
            continue;
        }
        bool twice = false;
        for (int kind = 0; kind < kPriceKinds && !twice; ++kind) {
            if (!row.prices[static_cast<std::size_t>(kind)]) continue;
            // The key holds the product as written, so "3" and "Diesel" do not meet here even if
            // they are one product. PlanStation catches that pair once both are resolved to a
            // number.
            const auto key = std::make_tuple(NameKey(row.station), NameKey(product), kind);
            const auto [first, added] = cellLines.emplace(key, number);
            if (added) continue;
            import.errors.push_back("lines " + std::to_string(first->second) + " and " + std::to_string(number) +
                                    " both set the " + kPriceKindNames[static_cast<std::size_t>(kind)] +
                                    " price of " + row.ProductText() +
                                    (row.station.empty() ? " for every station" : " of " + Shown(row.station)));
            twice = true;
        }
        if (twice) continue;
        import.rows.push_back(std::move(row));
    }
    // Reached when the text holds nothing but blank lines and notes.
    if (!header) import.errors.push_back("line 1: no header row");
    if (import.errors.size() > kShownErrors) {
        // The full count has to be taken before the list is cut. With 25 errors the list ends up
        // with 21 entries: the first 20 and the line that gives the count.
        const std::size_t all = import.errors.size();
        import.errors.resize(kShownErrors);
        import.errors.push_back(std::to_string(all) + " bad lines in all; the first " +
                                std::to_string(kShownErrors) + " are shown");
    }
    return import;
}

}  // namespace orvo::campaign
