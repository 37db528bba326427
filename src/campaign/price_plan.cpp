/*
 * Works out what a price list means for one station: which products get which prices, and what
 * speaks against them. PlanStation resolves each row to a product, lays the row's prices over
 * those in the station's configuration and checks the result against the limits. Doubts are
 * written to the plan's flags, and products whose prices are in doubt are also listed in
 * outOfLimits, which WithinLimits filters by. Planning only reads the station; SetPricesOf is what
 * writes prices to a configuration. PlannedPrice::Planned decides which prices count as planned,
 * and comparing, merging and listing them build on it.
 */
#include "campaign/price_plan.h"

#include "campaign/shown_text.h"
#include "model/cp1252.h"
#include "model/orvo_configure_doc.h"

#include <algorithm>

namespace orvo::campaign {

namespace {

// Products are numbered from 1, the configuration counts from 0. Product 0 would wrap to 65535, so
// callers have to rule out "no product" first.
std::uint16_t Index(int product) { return static_cast<std::uint16_t>(product - 1); }

using PriceLines = std::array<int, kPriceKinds>;

// A product counts as present when a tank or a hose uses it.
bool InUse(const ConsoleConfig& config, int product)
{
    for (std::uint16_t tank = 0; tank < 8; ++tank) {
        int p = 0;
        std::uint32_t volume = 0;
        // A result of 0 is taken as success; p is compared only then.
        if (config.GetTank(tank, p, volume) == 0 && p == product) return true;
    }
    for (std::uint16_t pump = 0; pump < 16; ++pump) {
        for (std::uint16_t hose = 0; hose < 8; ++hose) {
            int p = 0, first = 0, second = 0;
            std::uint8_t percent = 0;
            if (config.GetHose(pump, hose, p, first, second, percent) == 0 && p == product) return true;
        }
    }
    return false;
}

std::string Label(int product, const std::string& name)
{
    return "product " + std::to_string(product) + " (" + NameText(name) + ")";
}

std::string Label(const PlannedPrice& price) { return Label(price.product, price.productName); }

std::string LineText(int line) { return "line " + std::to_string(line); }

// The product of this station a row means, or 0 with a flag saying why none.
int ProductOfRow(const ConsoleConfig& config, const PriceRow& row, std::vector<std::string>& flags)
{
    const std::string where = LineText(row.line) + ": ";
    int product = row.productNumber;
    // A number is checked against the names of the other products. If product 5 is named "3", a
    // cell "3" could mean either, so the row is flagged and sets nothing. A product 3 that is
    // itself named "3" is no conflict, hence p == product is passed over.
    if (product != 0) {
        // "95" is an octane as often as a number: a product of that name makes the cell ambiguous.
        const std::string text = row.productName.empty() ? std::to_string(product) : row.productName;
        for (int p = 1; p <= kProducts; ++p) {
            if (p == product || !SameName(ProductName(config, p), text)) continue;
            flags.push_back(where + "the product \"" + Echoed(NameText(text)) + "\" is ambiguous: product " +
                            std::to_string(product) + ", or " + Label(p, ProductName(config, p)) +
                            " by its name; give the product's number");
            return 0;
        }
    } else {
        // The search stops at the first match, so the lowest product number is taken.
        for (int p = 1; p <= kProducts && product == 0; ++p) {
            if (SameName(ProductName(config, p), row.productName)) product = p;
        }
    }
    if (product == 0) {
        flags.push_back(where + "this station has no " + row.ProductText());
        return 0;
    }
    // A product can be set up in the configuration and still not be sold at the station. Such a
    // row is flagged and sets nothing.
    if (!InUse(config, product)) {
        const std::string name = ProductName(config, product);
        flags.push_back(where + (name.empty() ? "this station has no product " + std::to_string(product)
                                              : Label(product, name) + " is on no tank or hose of this station"));
        return 0;
    }
    return product;
}

}  // namespace

bool PlannedPrice::Planned(std::size_t kind) const
{
    // If the plan names any cell, the named cells decide, even where the price stays the same. If
    // it names none, a kind counts as planned when its price changes: 1.500 to 1.600 is planned,
    // 1.500 to 1.500 is not.
    const bool named = cells[0] || cells[1] || cells[2];
    return named ? cells[kind] : before[kind] != after[kind];
}

bool PlannedPrice::operator==(const PlannedPrice& other) const
{
    if (product != other.product || productName != other.productName || before != other.before ||
        after != other.after) {
        return false;
    }
    // Compares what is planned, not the raw cells, so a plan that names no cells equals one that
    // names exactly the kinds that change.
    for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
        if (Planned(kind) != other.Planned(kind)) return false;
    }
    return true;
}

PriceTriple PlannedPrice::Over(const PriceTriple& held) const
{
    // Kinds that are not planned keep the held price. If only the Self price is planned as 1.999,
    // the Mini and Full prices come back as they were passed in.
    PriceTriple prices = held;
    for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
        if (Planned(kind)) prices[kind] = after[kind];
    }
    return prices;
}

std::string CellAttempt::Text() const
{
    const std::size_t k = static_cast<std::size_t>(kind);
    // A kind out of range shows as "?" instead of reading past the end of the names.
    const std::string cell = Label(product, productName) + " " + (k < kPriceKinds ? kPriceKindNames[k] : "?") +
                             ": ";
    // One price is enough while console and file agree; otherwise both are shown, so the reader
    // sees which of them differs from the plan.
    const std::string from = console == file ? FormatPrice(console)
                                             : "file " + FormatPrice(file) + ", console " + FormatPrice(console);
    // The attempt's result says "already held" for the station; a cell says it its own way.
    if (!Sent()) return cell + from + ", as planned";
    return cell + from + " -> " + FormatPrice(planned);
}

PriceLimit ReadPriceLimit(std::string_view text)
{
    PriceLimit limit;
    const std::string value = Trim(text);
    if (value.empty()) return limit;
    const std::size_t comma = value.find(',');
    // Without a comma the whole text is the minimum. "1.500" sets only a minimum, ",2.999" only a
    // maximum, and "1.500,2.999" sets both.
    const std::string low = Trim(value.substr(0, comma));
    const std::string high = comma == std::string::npos ? std::string() : Trim(value.substr(comma + 1));
    if (!low.empty()) limit.min = ParsePrice(low);
    if (!high.empty()) limit.max = ParsePrice(high);
    // Unreadable are a side that is given but is no price, a second comma, and a minimum above the
    // maximum, such as "2.999,1.500". Equal bounds are accepted and allow exactly one price.
    const bool bad = (!low.empty() && !limit.min) || (!high.empty() && !limit.max) ||
                     (comma != std::string::npos && value.find(',', comma + 1) != std::string::npos) ||
                     (limit.min && limit.max && *limit.min > *limit.max);
    // Both bounds are dropped and the text is kept, so PlanStation can tell a setting it cannot
    // read from one that sets no limit.
    if (bad) limit = {std::nullopt, std::nullopt, value};
    return limit;
}

std::string ProductName(const ConsoleConfig& config, int product)
{
    std::string_view code, name;
    config.GetProduct(Index(product), code, name);
    return Trim(name);
}

PriceTriple PricesOf(const ConsoleConfig& config, int product)
{
    // The three places are Self, Mini and Full, the same order in which SetPricesOf passes them
    // back.
    PriceTriple prices{};
    config.GetPrices(Index(product), prices[0], prices[1], prices[2]);
    return prices;
}

void SetPricesOf(ConsoleConfig& config, int product, const PriceTriple& prices)
{
    config.SetPrices(Index(product), prices[0], prices[1], prices[2]);
}

std::vector<std::string> StationPlan::ChangeLines() const
{
    std::vector<std::string> lines;
    for (const PlannedPrice& price : prices) {
        for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
            // Together with HeldLines this splits the planned prices in two: those that differ
            // from the file are listed here, those that equal it there. Kinds that are not planned
            // appear in neither.
            if (!price.Planned(kind) || price.before[kind] == price.after[kind]) continue;
            lines.push_back(Label(price) + " " + kPriceKindNames[kind] + ": " + FormatPrice(price.before[kind]) +
                            " -> " + FormatPrice(price.after[kind]));
        }
    }
    return lines;
}

std::vector<std::string> StationPlan::HeldLines() const
{
    std::vector<std::string> lines;
    for (const PlannedPrice& price : prices) {
        for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
            if (!price.Planned(kind) || price.before[kind] != price.after[kind]) continue;
            lines.push_back(Label(price) + " " + kPriceKindNames[kind] + ": " + FormatPrice(price.after[kind]) +
                            " as in the file");
        }
    }
    return lines;
}

StationPlan PlanStation(const COrvoConfigureDoc& station, const std::string& stem,
                        const std::vector<PriceRow>& rows, const PriceLimits& limits)
{
    const ConsoleConfig& config = station.m_config;
    std::array<std::optional<PriceTriple>, kProducts> target;
    std::array<std::array<bool, kPriceKinds>, kProducts> given{};
    StationPlan plan;
    std::vector<int> leftOut;
    // Rows for every station first, so a row naming this station overrides them.
    for (int pass = 0; pass < 2; ++pass) {
        // The line that set each cell in this pass: a second row for the same cell is a mistake.
        std::array<PriceLines, kProducts> setBy{};
        for (const PriceRow& row : rows) {
            const bool general = row.station.empty();
            // Pass 0 takes only rows without a station, pass 1 only rows that name one, wherever
            // they stand in the list.
            if (general != (pass == 0)) continue;
            if (!general && !SameName(row.station, station.m_strSystemName) && !SameName(row.station, stem))
                continue;
            const int product = ProductOfRow(config, row, plan.flags);
            if (product == 0) continue;
            auto& slot = target[static_cast<std::size_t>(product - 1)];
            // The first row for a product starts from the station's own prices, so kinds that no
            // row sets keep their value. Later rows, also those of the second pass, build on the
            // same slot.
            if (!slot) slot = PricesOf(config, product);
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                if (!row.prices[kind]) continue;
                int& first = setBy[static_cast<std::size_t>(product - 1)][kind];
                if (first != 0) {
                    plan.flags.push_back("lines " + std::to_string(first) + " and " + std::to_string(row.line) +
                                         " both set the " + kPriceKindNames[kind] + " price of " +
                                         Label(product, ProductName(config, product)));
                    // Remembered separately, because this flag is raised before the limit checks
                    // start counting flags for the product.
                    leftOut.push_back(product);
                }
                first = row.line;
                (*slot)[kind] = *row.prices[kind];
                given[static_cast<std::size_t>(product - 1)][kind] = true;
            }
        }
    }
    for (int product = 1; product <= kProducts; ++product) {
        const auto& slot = target[static_cast<std::size_t>(product - 1)];
        if (!slot) continue;
        const std::array<bool, kPriceKinds>& cells = given[static_cast<std::size_t>(product - 1)];
        // A row that gave no price at all leaves its product out of the plan.
        if (!cells[0] && !cells[1] && !cells[2]) continue;
        PlannedPrice price{product, ProductName(config, product), PricesOf(config, product), *slot, cells};
        // Flags added from here to the end of the limit loop belong to this product, so a grown
        // count is enough to tell that a check failed.
        const std::size_t flagsBefore = plan.flags.size();
        for (const auto& [name, limit] : limits) {
            // Settings are UTF-8, names as the file holds them: compared in the file's encoding.
            if (!SameName(Utf8ToCp1252(name).value_or(name), price.productName)) continue;
            // A limit that cannot be read counts against the product and does not pass as "no
            // limit".
            if (limit.unreadable) {
                plan.flags.push_back("the setting \"Price Limits/" + Echoed(ShownText(name)) + "\" (\"" +
                                     Echoed(ShownText(*limit.unreadable)) + "\") cannot be read; give MIN,MAX " +
                                     "such as 1.500,2.999: " + Label(price) + " cannot be checked");
                continue;
            }
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                if (!price.Planned(kind)) continue;
                const std::string what = Label(price) + " " + kPriceKindNames[kind] + " " +
                                         FormatPrice(price.after[kind]);
                // The bounds themselves are allowed: with 1.500,2.999 a price of 1.500 passes and
                // 1.499 is flagged. Only planned kinds are checked, so an old price outside the
                // limits raises no flag.
                if (limit.min && price.after[kind] < *limit.min) {
                    plan.flags.push_back(what + " is below the limit " + FormatPrice(*limit.min));
                }
                if (limit.max && price.after[kind] > *limit.max) {
                    plan.flags.push_back(what + " is above the limit " + FormatPrice(*limit.max));
                }
            }
        }
        const bool duplicated = std::find(leftOut.begin(), leftOut.end(), product) != leftOut.end();
        // A product in doubt still goes into prices, so it can be shown; WithinLimits leaves it
        // out. Each product is listed here at most once.
        if (plan.flags.size() != flagsBefore || duplicated) plan.outOfLimits.push_back(product);
        plan.prices.push_back(std::move(price));
    }
    return plan;
}

std::vector<PlannedPrice> StationPlan::WithinLimits() const
{
    std::vector<PlannedPrice> within;
    for (const PlannedPrice& price : prices) {
        // One kind in doubt holds back the whole product, its other prices included.
        if (std::find(outOfLimits.begin(), outOfLimits.end(), price.product) == outOfLimits.end())
            within.push_back(price);
    }
    return within;
}

std::vector<std::string> UnmatchedStationRows(const std::vector<PriceRow>& rows,
                                              const std::vector<std::pair<std::string, std::string>>& nameAndStem)
{
    std::vector<std::string> lines;
    for (const PriceRow& row : rows) {
        // Rows without a station apply to every station and so cannot be unmatched.
        if (row.station.empty()) continue;
        bool found = false;
        for (const auto& [name, stem] : nameAndStem) {
            // Either name will do, the same test as in PlanStation; if the two differed, a row
            // could be used there and still be reported here.
            found = found || SameName(row.station, name) || SameName(row.station, stem);
        }
        if (!found)
            lines.push_back("line " + std::to_string(row.line) + ": the station \"" +
                            Echoed(NameText(row.station)) + "\" is not chosen");
    }
    return lines;
}

}  // namespace orvo::campaign
