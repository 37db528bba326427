/*
 * Turns a finished AuditReport into CSV or readable text, without changing it. Both writers walk
 * the stations in report order and bring names, paths and reasons to UTF-8 through the same
 * helpers. For CSV, Row sends each cell through AuditCsvCell, so callers hand it plain, unquoted
 * text. The text form adds an indented block per station and closes with the totals.
 */
#include "campaign/audit_report.h"

#include "campaign/price_csv.h"
#include "campaign/receipt.h"
#include "campaign/shown_text.h"
#include "model/cp1252.h"

#include <cctype>

namespace orvo::campaign {

namespace {

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }
// A reason is the program's and the C library's text, UTF-8 already in a UTF-8 locale; a path
// is the file system's name, UTF-8 as well (Windows-1252 only when it is not valid UTF-8).
std::string Reason(const std::string& reason) { return ShownText(reason); }
std::string PathText(const std::string& path) { return ShownText(path); }

// Joins the cells with commas and ends the line with CRLF, as the header does. The number of cells
// isn't checked: callers must pass 14, in the header's order.
std::string Row(std::initializer_list<std::string> cells)
{
    std::string row;
    bool first = true;
    for (const std::string& cell : cells) {
        row += (first ? "" : ",") + AuditCsvCell(cell);
        first = false;
    }
    return row + "\r\n";
}

// A bare number, since the header names the unit: -75 stays "-75". An unknown offset is an empty
// cell, distinct from "0".
std::string Offset(const std::optional<std::int64_t>& seconds)
{
    return seconds ? std::to_string(*seconds) : std::string();
}

}  // namespace

// The formula guard goes first, so that an apostrophe it adds ends up inside any quotes CsvField
// puts around the cell.
std::string AuditCsvCell(const std::string& text) { return CsvField(SpreadsheetCell(text)); }

std::string ClockOffsetText(const std::optional<std::int64_t>& seconds)
{
    if (!seconds) return "unknown";
    // Only a positive offset needs its sign added: 3 gives "+3 s", while -75 brings its own minus
    // and 0 has none.
    return (*seconds > 0 ? "+" : "") + std::to_string(*seconds) + " s";
}

std::string AuditCsv(const AuditReport& report)
{
    std::string csv =
        "station,file,telephone,link,status,reason,firmware,serial,recorded serial,clock offset s,item,field,file "
        "value,console value\r\n";
    for (const AuditStationResult& s : report.stations) {
        const std::string name = Utf8(s.systemName);
        const std::string path = PathText(s.path);
        const std::string telephone = Utf8(s.telephone);
        const std::string firmware = Utf8(s.firmwareVersion);
        const std::string serial = Utf8(s.serialNumber);
        // Covers more than unaudited stations: one that matches, or where another console answered
        // with equal fields, also gets its single row here, with the last four cells empty.
        if (s.differences.empty()) {
            csv += Row({name, path, telephone, s.link, AuditStatusName(s.status), Reason(s.reason), firmware,
                        serial, Utf8(s.recordedSerial), Offset(s.clockOffsetSeconds), "", "", "", ""});
            continue;
        }
        // The station's ten cells are repeated on each row, so every row stands on its own when
        // sorted or filtered; 3 differences give 3 rows.
        for (const AuditDifference& d : s.differences) {
            csv += Row({name, path, telephone, s.link, AuditStatusName(s.status), Reason(s.reason), firmware,
                        serial, Utf8(s.recordedSerial), Offset(s.clockOffsetSeconds), d.item, d.field, d.file,
                        d.console});
        }
    }
    return csv;
}

std::string AuditText(const AuditReport& report)
{
    // The report counts the other two groups itself. With 5 stations, 3 same, 1 different and 1
    // unreachable, the last line reads "3 same, 1 different, 1 not audited".
    int same = 0;
    for (const AuditStationResult& s : report.stations) same += s.status == AuditStatus::kSame ? 1 : 0;
    std::string text = "Audit of " + std::to_string(report.stations.size()) + " station(s), " +
                       (report.items == AuditItems::kAll ? "the whole configuration" : "prices") + ", " +
                       FormatTimeMs(report.startedMs) + "\n";
    for (const AuditStationResult& s : report.stations) {
        text += "\n" + Utf8(s.systemName) + " (" + PathText(s.path) + "): " + AuditStatusName(s.status);
        if (!s.link.empty()) text += " over " + s.link;
        if (!s.reason.empty()) text += ": " + Reason(s.reason);
        text += "\n";
        // Either value shows that a log-in succeeded, so a station whose read failed afterwards
        // still gets this line, with its clock as "unknown".
        if (!s.firmwareVersion.empty() || !s.serialNumber.empty()) {
            text += "  Console: firmware " + Utf8(s.firmwareVersion) + ", serial " + Utf8(s.serialNumber) +
                    ", clock " + ClockOffsetText(s.clockOffsetSeconds) + "\n";
        }
        for (const AuditDifference& d : s.differences) {
            text += "  " + d.item + ", " + d.field + ": file " + d.file + ", console " + d.console + "\n";
        }
        if (!s.historyWarning.empty()) text += "  No history copy: " + Reason(s.historyWarning) + "\n";
    }
    text += "\n" + std::to_string(same) + " same, " + std::to_string(report.Differing()) + " different, " +
            std::to_string(report.NotAudited()) + " not audited" + (report.cancelled ? " (cancelled)" : "") + "\n";
    return text;
}

}  // namespace orvo::campaign
