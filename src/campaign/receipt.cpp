/*
 * Writes a campaign's journal out as a text for reading and as a CSV for spreadsheets. Both walk
 * the stations and, beside them, one list of all attempts, with a cursor that only moves forward;
 * this needs both lists in ascending station id. The text shows each attempt in full, while the
 * CSV has one row per planned cell and takes from the attempts only the console's value. Names are
 * converted from Windows-1252 and journal texts pass through ShownText, so both come out as UTF-8.
 */
#include "campaign/receipt.h"

#include "campaign/price_csv.h"
#include "campaign/shown_text.h"

#include <ctime>
#include <span>

namespace orvo::campaign {

namespace {

// "product 1 (Regular) Self: 1.999 -> 2.049" as the plan has it (old as the file held it), or
// "... Self: 2.049 as in the file" when the file held it already.
std::string PlannedLine(const PlannedPrice& price, std::size_t kind)
{
    const std::string cell = "product " + std::to_string(price.product) + " (" + NameText(price.productName) +
                             ") " + kPriceKindNames[kind];
    // A planned cell equal to the file's value is still listed, because the console may hold
    // another one.
    if (price.before[kind] == price.after[kind])
        return cell + ": " + FormatPrice(price.after[kind]) + " as in the file";
    return cell + ": " + FormatPrice(price.before[kind]) + " -> " + FormatPrice(price.after[kind]);
}

// "done: already held" and "already held" are one fact: say it once.
std::string AttemptOutcome(const AttemptRecord& a)
{
    // An attempt without a result has not been closed in the journal, so it reads as "running".
    const std::string result = a.result.empty() ? "running" : ShownText(a.result);
    const std::string verification = ShownText(a.verification);
    // The verification is added only when the result does not contain it: "done" and "verified"
    // give "done, verified".
    if (verification.empty() || result.find(verification) != std::string::npos) return result;
    return result + ", " + verification;
}

// The console's value of the cell in the station's latest attempt that read it.
std::string ConsoleValue(std::span<const AttemptRecord> attempts, int product, std::size_t kind)
{
    // Walks from the newest attempt back. An attempt that has no entry for this cell is passed
    // over, so an older reading can still supply the value; with no reading at all the column
    // stays empty.
    for (auto a = attempts.rbegin(); a != attempts.rend(); ++a) {
        for (const CellAttempt& cell : a->cells) {
            if (cell.product == product && cell.kind == static_cast<int>(kind)) return FormatPrice(cell.console);
        }
    }
    return {};
}

// "-5", "-0.25": a number a spreadsheet reads as such, nothing it runs.
bool PlainNumber(const std::string& text)
{
    // The sign is skipped only when something follows it; a lone "-" meets the loop and is turned
    // down there.
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // A point counts only after a digit, so "-.5" is not taken as a plain number.
            digits = true;
        } else if (c == '.' && !point && digits) {
            point = true;
        } else {
            return false;
        }
    }
    // Testing digits first also keeps back() from being called on an empty text.
    return digits && text.back() != '.';
}

}  // namespace

std::string FormatTimeMs(std::int64_t ms)
{
    // Zero stands for a time that was not recorded; negative values are treated the same way.
    if (ms <= 0) return {};
    // Whole seconds only: 1999 ms becomes second 1.
    const auto when = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&when, &local) == nullptr) return {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string SpreadsheetCell(const std::string& text)
{
    static constexpr std::string_view kFormulaStarts = "=+-@\t\r";
    // "-0.25" passes unchanged, while "-1+2" becomes "'-1+2" because its second sign makes it more
    // than a number.
    if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos && !PlainNumber(text)) {
        return "'" + text;
    }
    return text;
}

std::string ReceiptText(const CampaignJournal& store)
{
    const std::vector<StationRecord> stations = store.Stations();
    // Grouped by station in station order, like the stations: taken in one pass alongside.
    const std::vector<AttemptRecord> attempts = store.AllAttempts();
    // Shared by all turns of the station loop below. Attempts whose station id is not in the list
    // are stepped over, and each station's own are consumed once, so neither list is searched
    // again.
    auto attempt = attempts.begin();
    int done = 0;
    int failed = 0;
    // Counted ahead of the main loop because the totals stand in the heading. Whatever is neither
    // done nor failed counts as open: 10 stations with 6 done and 1 failed leave 3.
    for (const StationRecord& s : stations) {
        done += s.state == StationState::kDone ? 1 : 0;
        failed += s.state == StationState::kFailed ? 1 : 0;
    }
    std::string text = "Price change " + ShownText(store.Name()) + "\n";
    text += "Created " + FormatTimeMs(store.CreatedMs()) + "; " + std::to_string(stations.size()) + " stations, " +
            std::to_string(done) + " done, " + std::to_string(failed) + " failed, " +
            std::to_string(stations.size() - static_cast<std::size_t>(done + failed)) + " open\n";
    for (const StationRecord& s : stations) {
        text += "\n" + NameText(s.systemName) + " (" + s.path + ")\n";
        text += "  State: " + ShownText(s.StateText()) + "\n";
        if (s.state == StationState::kDone)
            text += "  Verified: " + FormatTimeMs(s.verifiedAtMs) + " over " + s.link + "\n";
        for (const PlannedPrice& price : s.planned) {
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                if (price.Planned(kind)) text += "  " + PlannedLine(price, kind) + "\n";
            }
        }
        while (attempt != attempts.end() && attempt->stationId < s.id) ++attempt;
        for (; attempt != attempts.end() && attempt->stationId == s.id; ++attempt) {
            const AttemptRecord& a = *attempt;
            text += "  Attempt " + FormatTimeMs(a.startedMs) + " on " + a.link + (a.check ? " (check)" : "") +
                    ": " + AttemptOutcome(a) + "\n";
            // Only one of the two forms is printed: the kept lines when there are no cells,
            // otherwise the cells.
            if (a.cells.empty()) {
                // Written before the cells were kept.
                for (const std::string& line : a.differencesSent) text += "    sent " + ShownText(line) + "\n";
            }
            for (const CellAttempt& cell : a.cells) {
                // The word "sent" appears only where the console's value differed from the planned
                // one; other cells are listed without it.
                text += std::string(cell.Sent() ? "    sent " : "    ") + cell.Text() + "\n";
            }
        }
    }
    return text;
}

std::string ReceiptCsv(const CampaignJournal& store)
{
    // The column order must match the fields vector below, which is filled by position.
    std::string csv = "station,file,product,product name,price,old,new,state,verified,link,reason,console\r\n";
    // Every attempt in one query, grouped by station in station order like the stations.
    const std::vector<AttemptRecord> all = store.AllAttempts();
    auto first = all.begin();
    for (const StationRecord& s : store.Stations()) {
        while (first != all.end() && first->stationId < s.id) ++first;
        auto last = first;
        while (last != all.end() && last->stationId == s.id) ++last;
        // A view into the list, not a copy: it holds this station's attempts, and the list must
        // stay unchanged while it is used. It is empty for a station never attempted.
        const std::span<const AttemptRecord> attempts(first, last);
        // The next station's search starts where this one's attempts ended.
        first = last;
        for (const PlannedPrice& price : s.planned) {
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                // A station with no planned cell therefore gets no row, though ReceiptText still
                // names it.
                if (!price.Planned(kind)) continue;
                const std::vector<std::string> fields = {
                    NameText(s.systemName),
                    s.path,
                    std::to_string(price.product),
                    NameText(price.productName),
                    kPriceKindNames[kind],
                    FormatPrice(price.before[kind]),
                    FormatPrice(price.after[kind]),
                    StationStateName(s.state),
                    s.state == StationState::kDone ? FormatTimeMs(s.verifiedAtMs) : std::string(),
                    s.link,
                    ShownText(s.reason),
                    ConsoleValue(attempts, price.product, kind)};
                std::string row;
                // SpreadsheetCell runs before CsvField, so it judges the first character of the
                // field itself, not one added for the CSV.
                for (const std::string& field : fields)
                    row += (row.empty() ? "" : ",") + CsvField(SpreadsheetCell(field));
                csv += row + "\r\n";
            }
        }
    }
    return csv;
}

}  // namespace orvo::campaign
