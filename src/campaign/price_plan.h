#pragma once
// The preview of a price change: per station, old -> new for every price that changes, and
// flags for prices outside their product's limits and products the station does not have.

#include "campaign/price_csv.h"
#include "campaign/prices.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo {
class COrvoConfigureDoc;
class ConsoleConfig;
}  // namespace orvo

namespace orvo::campaign {

struct PlannedPrice {
    int product = 0;  // 1..8
    std::string productName;
    PriceTriple before{};  // as the system file holds them
    PriceTriple after{};
    bool operator==(const PlannedPrice&) const = default;
};

struct PriceLimit {
    std::optional<std::uint16_t> min;
    std::optional<std::uint16_t> max;
};
// By product name (compared trimmed, ignoring case). Empty: no limits.
using PriceLimits = std::map<std::string, PriceLimit>;

struct StationPlan {
    std::vector<PlannedPrice> prices;  // only products with a changing price
    std::vector<std::string> flags;
    std::vector<int> outOfLimits;  // products with a price outside its limits
    // The prices without the products outside their limits.
    std::vector<PlannedPrice> WithinLimits() const;
    // "product 2 (Diesel) Self: 1.999 -> 2.049"
    std::vector<std::string> ChangeLines() const;
};

// stem: the file name without ".ocf", which a CSV row may name instead of the system name.
StationPlan PlanStation(const COrvoConfigureDoc& station, const std::string& stem,
                        const std::vector<PriceRow>& rows, const PriceLimits& limits);

// Rows naming a station that is none of these: "line 7: the station \"X\" is not chosen".
std::vector<std::string> UnmatchedStationRows(const std::vector<PriceRow>& rows,
                                              const std::vector<std::pair<std::string, std::string>>& nameAndStem);

// The product's name in the record, trimmed.
std::string ProductName(const ConsoleConfig& config, int product);
PriceTriple PricesOf(const ConsoleConfig& config, int product);
void SetPricesOf(ConsoleConfig& config, int product, const PriceTriple& prices);

}  // namespace orvo::campaign
