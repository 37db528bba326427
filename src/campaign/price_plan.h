#pragma once
// The preview of a price change: per station, old -> new for every price that changes, and
// flags for prices outside their product's limits and products the station does not have.

#include "campaign/price_csv.h"
#include "campaign/prices.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {
class COrvoConfigureDoc;
class ConsoleConfig;
}  // namespace orvo

namespace orvo::campaign {

// The planned prices of one product. The planned cells are the cells a row gives: only they
// replace the console's own values, also where the file already holds the planned value (the
// console may not). The other cells of `after` are the file's and never go out.
struct PlannedPrice {
    int product = 0;  // 1..8
    std::string productName;
    PriceTriple before{};  // as the system file holds them when the plan is made
    PriceTriple after{};
    // Which cells are planned. None set (a plan kept before the cells were): the cells whose
    // planned value differs from the file's.
    std::array<bool, kPriceKinds> cells{};
    // Same product, name, prices and planned cells.
    bool operator==(const PlannedPrice& other) const;
    bool Planned(std::size_t kind) const;
    // held with the planned cells replaced.
    PriceTriple Over(const PriceTriple& held) const;
};

// One planned cell as an attempt met it: the console's value as read in the attempt's own
// session, and the planned value that went out (or was already there).
struct CellAttempt {
    int product = 0;  // 1..8
    std::string productName;
    int kind = 0;               // index into kPriceKindNames
    std::uint16_t file = 0;     // the file's value when the plan was made
    std::uint16_t console = 0;  // the console's value before the send
    std::uint16_t planned = 0;
    bool operator==(const CellAttempt&) const = default;
    bool Sent() const { return console != planned; }
    // "product 3 (Diesel) Self: file 2.399, console 2.389 -> 1.859"; the file's value only when
    // the console's differs from it; "... Self: file 2.399, console 1.859, as planned" when nothing had to go.
    // UTF-8.
    std::string Text() const;
};

struct PriceLimit {
    std::optional<std::uint16_t> min;
    std::optional<std::uint16_t> max;
    // The setting's text when it cannot be read ("1.000-2.000"): no price of the product can
    // be checked, so none is planned.
    std::optional<std::string> unreadable = std::nullopt;
};
// A setting "MIN,MAX" (either side may be empty; a lone value is the minimum).
PriceLimit ReadPriceLimit(std::string_view text);
// By product name in UTF-8, as the settings hold it (compared trimmed, ignoring case, with the
// file's Windows-1252 name). Empty: no limits.
using PriceLimits = std::map<std::string, PriceLimit>;

struct StationPlan {
    std::vector<PlannedPrice> prices;  // only products with a planned cell
    std::vector<std::string> flags;
    // Products left out whatever happens: a price outside its limits, a limit that cannot be
    // read, two rows setting one of its cells, a product text that is ambiguous.
    std::vector<int> outOfLimits;
    // The prices without the products left out.
    std::vector<PlannedPrice> WithinLimits() const;
    // "product 2 (Diesel) Self: 1.999 -> 2.049" for each planned cell the file holds otherwise,
    // old as the file holds it; UTF-8.
    std::vector<std::string> ChangeLines() const;
    // "product 2 (Diesel) Self: 2.049 as in the file" for each planned cell the file holds
    // already: it still goes to a console that holds another value. UTF-8.
    std::vector<std::string> HeldLines() const;
};

// Said with every preview: it is made from the files, offline.
inline constexpr const char* kPreviewNote =
    "The preview shows the prices of the station files. Each station is sent its console's own\n"
    "prices, as read when the station is run, with only the cells shown here replaced.";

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
