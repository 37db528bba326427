/*
 * Turns an audit report into the input of a price change that gives consoles their files' prices
 * back. RestoresFromAudit picks the stations that differ and sorts their differences into price
 * cells and others, RestoreFor finds the entry of one file, and RestoreRows makes the plan's rows
 * from it. RestoreRows also changes the document: afterwards it holds the console's prices in the
 * differing cells, and the rows hold the file's.
 */
#include "cli/audit_plan.h"

#include "campaign/price_plan.h"
#include "campaign/prices.h"
#include "model/orvo_configure_doc.h"

#include <charconv>
#include <string_view>

namespace orvo::cli {

using namespace orvo::campaign;

namespace {

// "prices[2].self" -> product 3, kind 0; false for a path outside the prices.
bool PricePath(std::string_view path, int& product, std::size_t& kind)
{
    constexpr std::string_view kPrefix = "prices[";
    if (path.substr(0, kPrefix.size()) != kPrefix) return false;
    path.remove_prefix(kPrefix.size());
    int index = -1;
    const auto [end, failure] = std::from_chars(path.data(), path.data() + path.size(), index);
    // from_chars accepts a minus sign, so a negative index has to be refused here.
    if (failure != std::errc() || index < 0 || index >= kProducts) return false;
    path.remove_prefix(static_cast<std::size_t>(end - path.data()));
    constexpr std::array<std::string_view, kPriceKinds> kFields = {"].self", "].mini", "].full"};
    for (std::size_t k = 0; k < kFields.size(); ++k) {
        // The whole rest must match: "prices[2].full" leaves "].full", giving product 3 and kind
        // 2.
        if (path == kFields[k]) {
            product = index + 1;
            kind = k;
            return true;
        }
    }
    return false;
}

}  // namespace

bool RestoresFromAudit(const AuditReport& report, std::vector<AuditRestore>& restores, std::string& error)
{
    restores.clear();
    for (const AuditStationResult& station : report.stations) {
        if (station.status != AuditStatus::kDifferent) continue;
        AuditRestore restore;
        restore.file = station.path;
        for (const AuditDifference& difference : station.differences) {
            AuditHeldPrice held;
            if (!PricePath(difference.path, held.product, held.kind)) {
                ++restore.otherDifferences;
                continue;
            }
            const auto price = ParsePrice(difference.console);
            // One unreadable price ends the whole plan; restores may then already hold earlier
            // stations.
            if (!price) {
                error = station.path + ": the console's price \"" + difference.console + "\" of " +
                        difference.path + " is not a price";
                return false;
            }
            held.console = *price;
            restore.held.push_back(held);
        }
        // A station without a differing price is added too, with held empty and its other
        // differences counted.
        restores.push_back(std::move(restore));
    }
    return true;
}

// The pointer leads into restores and holds only while that vector is unchanged. Paths are
// compared as text.
const AuditRestore* RestoreFor(const std::vector<AuditRestore>& restores, const std::string& path)
{
    for (const AuditRestore& restore : restores) {
        if (restore.file == path) return &restore;
    }
    return nullptr;
}

std::vector<PriceRow> RestoreRows(const AuditRestore& restore, COrvoConfigureDoc& doc)
{
    std::vector<PriceRow> rows;
    for (const AuditHeldPrice& held : restore.held) {
        // Read anew for each cell, so that writing the triple back keeps a console price set
        // earlier for the same product.
        PriceTriple prices = PricesOf(doc.m_config, held.product);
        PriceRow* row = nullptr;
        // Cells of one product share a row.
        for (PriceRow& existing : rows) {
            if (existing.productNumber == held.product) row = &existing;
        }
        if (row == nullptr) {
            rows.emplace_back();
            row = &rows.back();
            row->line = static_cast<int>(rows.size());
            row->productNumber = held.product;
        }
        // The file's price must be saved before the document is overwritten: with 159 in the file
        // and 149 on the console, the row gets 159 and the document 149.
        row->prices[held.kind] = prices[held.kind];
        prices[held.kind] = held.console;
        SetPricesOf(doc.m_config, held.product, prices);
    }
    return rows;
}

}  // namespace orvo::cli
