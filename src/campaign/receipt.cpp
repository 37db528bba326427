#include "campaign/receipt.h"

#include "campaign/price_csv.h"

#include <ctime>

namespace orvo::campaign {

std::string FormatTimeMs(std::int64_t ms)
{
    if (ms <= 0) return {};
    const auto when = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&when, &local) == nullptr) return {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string ReceiptText(const CampaignStore& store)
{
    const std::vector<StationRecord> stations = store.Stations();
    // Grouped by station in station order, like the stations: taken in one pass alongside.
    const std::vector<AttemptRecord> attempts = store.AllAttempts();
    auto attempt = attempts.begin();
    int done = 0;
    int failed = 0;
    for (const StationRecord& s : stations) {
        done += s.state == StationState::kDone ? 1 : 0;
        failed += s.state == StationState::kFailed ? 1 : 0;
    }
    std::string text = "Price change " + store.Name() + "\n";
    text += "Created " + FormatTimeMs(store.CreatedMs()) + "; " + std::to_string(stations.size()) + " stations, " +
            std::to_string(done) + " done, " + std::to_string(failed) + " failed, " +
            std::to_string(stations.size() - static_cast<std::size_t>(done + failed)) + " open\n";
    for (const StationRecord& s : stations) {
        text += "\n" + s.systemName + " (" + s.path + ")\n";
        text += "  State: " + s.StateText() + "\n";
        if (s.state == StationState::kDone)
            text += "  Verified: " + FormatTimeMs(s.verifiedAtMs) + " over " + s.link + "\n";
        for (const PlannedPrice& price : s.planned) {
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                if (price.before[kind] == price.after[kind]) continue;
                text += "  product " + std::to_string(price.product) + " (" + price.productName + ") " +
                        kPriceKindNames[kind] + ": " + FormatPrice(price.before[kind]) + " -> " +
                        FormatPrice(price.after[kind]) + "\n";
            }
        }
        while (attempt != attempts.end() && attempt->stationId < s.id) ++attempt;
        for (; attempt != attempts.end() && attempt->stationId == s.id; ++attempt) {
            const AttemptRecord& a = *attempt;
            text += "  Attempt " + FormatTimeMs(a.startedMs) + " on " + a.link + (a.check ? " (check)" : "") +
                    ": " + (a.result.empty() ? "running" : a.result) +
                    (a.verification.empty() ? "" : ", " + a.verification) + "\n";
            for (const std::string& line : a.differencesSent) text += "    sent " + line + "\n";
        }
    }
    return text;
}

std::string ReceiptCsv(const CampaignStore& store)
{
    std::string csv = "station,file,product,product name,price,old,new,state,verified,link,reason\r\n";
    for (const StationRecord& s : store.Stations()) {
        for (const PlannedPrice& price : s.planned) {
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                if (price.before[kind] == price.after[kind]) continue;
                const std::vector<std::string> fields = {
                    s.systemName,
                    s.path,
                    std::to_string(price.product),
                    price.productName,
                    kPriceKindNames[kind],
                    FormatPrice(price.before[kind]),
                    FormatPrice(price.after[kind]),
                    StationStateName(s.state),
                    s.state == StationState::kDone ? FormatTimeMs(s.verifiedAtMs) : std::string(),
                    s.link,
                    s.reason};
                std::string row;
                for (const std::string& field : fields) row += (row.empty() ? "" : ",") + CsvField(field);
                csv += row + "\r\n";
            }
        }
    }
    return csv;
}

}  // namespace orvo::campaign
