/*
 * Works out what the CSV rows would change at one station. PlanStation finds each row's product in
 * the station's configuration, layers the rows over the current prices, and keeps the products
 * whose result differs, with flags for limits and absent products. It leaves the configuration
 * untouched; SetPricesOf is the function that writes prices. Products are numbered from 1 here but
 * from 0 in the ConsoleConfig calls that take a product, and Index converts between them.
 */
#include "campaign/price_plan.h"

#include "model/orvo_configure_doc.h"

#include <algorithm>

namespace orvo::campaign {

namespace {

// Product 1 becomes 0 and product 8 becomes 7. Product 0 must not get here: it would wrap to
// 65535.
std::uint16_t Index(int product) { return static_cast<std::uint16_t>(product - 1); }

// A product counts as present when a tank or a hose uses it.
bool InUse(const ConsoleConfig& config, int product)
{
    for (std::uint16_t tank = 0; tank < 8; ++tank) {
        int p = 0;
        std::uint32_t volume = 0;
        // A return of 0 is taken as success; a slot that cannot be read counts as not using the
        // product.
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

std::string Label(const PlannedPrice& price)
{
    return "product " + std::to_string(price.product) + " (" + price.productName + ")";
}

}  // namespace

std::string ProductName(const ConsoleConfig& config, int product)
{
    std::string_view code, name;
    config.GetProduct(Index(product), code, name);
    return Trim(name);
}

PriceTriple PricesOf(const ConsoleConfig& config, int product)
{
    PriceTriple prices{};
    config.GetPrices(Index(product), prices[0], prices[1], prices[2]);
    return prices;
}

// Replaces all three prices at once, in the order PricesOf returns them. To change one, start from
// the triple PricesOf gives.
void SetPricesOf(ConsoleConfig& config, int product, const PriceTriple& prices)
{
    config.SetPrices(Index(product), prices[0], prices[1], prices[2]);
}

std::vector<std::string> StationPlan::ChangeLines() const
{
    std::vector<std::string> lines;
    for (const PlannedPrice& price : prices) {
        for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
            if (price.before[kind] == price.after[kind]) continue;
            lines.push_back(Label(price) + " " + kPriceKindNames[kind] + ": " + FormatPrice(price.before[kind]) +
                            " -> " + FormatPrice(price.after[kind]));
        }
    }
    return lines;
}

StationPlan PlanStation(const COrvoConfigureDoc& station, const std::string& stem,
                        const std::vector<PriceRow>& rows, const PriceLimits& limits)
{
    const ConsoleConfig& config = station.m_config;
    // An empty slot means no row has touched that product.
    std::array<std::optional<PriceTriple>, kProducts> target;
    StationPlan plan;
    // Rows for every station first, so a row naming this station overrides them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const PriceRow& row : rows) {
            const bool general = row.station.empty();
            // Pass 0 takes the rows without a station, pass 1 the others. Within a pass, a later
            // row overrides an earlier one.
            if (general != (pass == 0)) continue;
            if (!general && !SameName(row.station, station.m_strSystemName) && !SameName(row.station, stem))
                continue;
            int product = row.productNumber;
            if (product == 0) {
                // If two products share a name, the lowest number wins.
                for (int p = 1; p <= kProducts && product == 0; ++p) {
                    if (SameName(ProductName(config, p), row.productName)) product = p;
                }
            }
            if (product == 0 || !InUse(config, product)) {
                plan.flags.push_back("line " + std::to_string(row.line) + ": this station has no " +
                                     row.ProductText());
                continue;
            }
            auto& slot = target[static_cast<std::size_t>(product - 1)];
            // Seeding from the current prices lets rows merge per price kind. If a general row
            // sets Self 2.049 and Full 2.199 and a station row sets Self 1.999, the result is Self
            // 1.999, Full 2.199 and the old Mini.
            if (!slot) slot = PricesOf(config, product);
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                if (row.prices[kind]) (*slot)[kind] = *row.prices[kind];
            }
        }
    }
    for (int product = 1; product <= kProducts; ++product) {
        const auto& slot = target[static_cast<std::size_t>(product - 1)];
        if (!slot) continue;
        PlannedPrice price{product, ProductName(config, product), PricesOf(config, product), *slot};
        // Rows that merely restate the current prices produce no change.
        if (price.before == price.after) continue;
        // The count tells limit flags for this product apart from flags raised earlier, such as
        // those for absent products.
        const std::size_t flagsBefore = plan.flags.size();
        // The map's keys are exact but names match loosely, so the loop visits each entry instead
        // of using find; several may apply.
        for (const auto& [name, limit] : limits) {
            if (!SameName(name, price.productName)) continue;
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                // A price that stays as it is raises no flag, even outside the limits.
                if (price.before[kind] == price.after[kind]) continue;
                const std::string what = Label(price) + " " + kPriceKindNames[kind] + " " +
                                         FormatPrice(price.after[kind]);
                // Limits are inclusive: a price equal to min or max passes.
                if (limit.min && price.after[kind] < *limit.min) {
                    plan.flags.push_back(what + " is below the limit " + FormatPrice(*limit.min));
                }
                if (limit.max && price.after[kind] > *limit.max) {
                    plan.flags.push_back(what + " is above the limit " + FormatPrice(*limit.max));
                }
            }
        }
        if (plan.flags.size() != flagsBefore) plan.outOfLimits.push_back(product);
        // A product outside its limits stays in the plan so ChangeLines can show it; WithinLimits
        // leaves it out.
        plan.prices.push_back(std::move(price));
    }
    return plan;
}

// Drops the whole product, including those of its prices that are within the limits.
std::vector<PlannedPrice> StationPlan::WithinLimits() const
{
    std::vector<PlannedPrice> within;
    for (const PlannedPrice& price : prices) {
        if (std::find(outOfLimits.begin(), outOfLimits.end(), price.product) == outOfLimits.end())
            within.push_back(price);
    }
    return within;
}

// PlanStation skips rows for other stations silently, so a mistyped station name shows up here,
// where each row is compared with all the chosen stations.
std::vector<std::string> UnmatchedStationRows(const std::vector<PriceRow>& rows,
                                              const std::vector<std::pair<std::string, std::string>>& nameAndStem)
{
    std::vector<std::string> lines;
    for (const PriceRow& row : rows) {
        if (row.station.empty()) continue;
        bool found = false;
        for (const auto& [name, stem] : nameAndStem) {
            found = found || SameName(row.station, name) || SameName(row.station, stem);
        }
        if (!found)
            lines.push_back("line " + std::to_string(row.line) + ": the station \"" + row.station +
                            "\" is not chosen");
    }
    return lines;
}

}  // namespace orvo::campaign
