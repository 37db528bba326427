/*
 * Writes an audit report as JSON and reads such a report back. AuditJson converts the station
 * files' own texts to UTF-8, and ReadAuditJson turns name and telephone back into Windows-1252,
 * the bytes the files use. ReadAuditFile adds a size limit and hands the text to ReadAuditJson.
 * The reader fills a report of its own and moves it to the caller's only at the end, so a false
 * return leaves the caller's report as it was.
 */
#include "cli/audit_json.h"

#include "campaign/receipt.h"
#include "campaign/shown_text.h"
#include "model/cp1252.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace orvo::cli {

using namespace orvo::campaign;
using Json = nlohmann::ordered_json;

namespace {
constexpr const char* kFormat = "orvo-audit";
constexpr int kFormatVersion = 1;

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// Back to the files' own bytes; a text that Windows-1252 cannot hold is no text of a file.
bool Cp1252(const Json& value, std::string& out)
{
    // On false, out keeps its former value.
    if (!value.is_string()) return false;
    const auto bytes = Utf8ToCp1252(value.get<std::string>());
    if (!bytes) return false;
    out = *bytes;
    return true;
}
// A station file as the report names it: the name as it stands, or, where no such file is,
// the Windows-1252 bytes it stands for (a name that is not UTF-8, or a report of an earlier
// version, which wrote every path that way).
bool StationPath(const Json& value, std::string& out)
{
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    std::error_code error;
    // An empty name passes here; ReadAuditJson refuses it.
    if (out.empty() || std::filesystem::exists(out, error)) return true;
    // The converted name is taken only if a file of that name exists. Otherwise the name stays as
    // the report has it, so a later message shows the same text.
    if (const auto bytes = Utf8ToCp1252(out); bytes && std::filesystem::exists(*bytes, error)) out = *bytes;
    return true;
}
}  // namespace

// ordered_json keeps the keys in the order they are set here, which is the order they have in the
// file.
std::string AuditJson(const AuditReport& report)
{
    Json out;
    out["format"] = kFormat;
    out["version"] = kFormatVersion;
    out["items"] = AuditItemsName(report.items);
    out["started"] = FormatTimeMs(report.startedMs);
    // The time is written twice: "started" for people, "startedMs" for ReadAuditJson, which
    // ignores the text form.
    out["startedMs"] = report.startedMs;
    out["cancelled"] = report.cancelled;
    out["stations"] = Json::array();
    for (const AuditStationResult& s : report.stations) {
        Json station;
        station["name"] = Utf8(s.systemName);
        // The file system's names: UTF-8 already (Windows-1252 only when not valid UTF-8).
        station["file"] = ShownText(s.path);
        station["telephone"] = Utf8(s.telephone);
        station["direct"] = s.direct;
        station["link"] = s.link;
        station["status"] = AuditStatusName(s.status);
        // The program's and the C library's text: UTF-8 already.
        station["reason"] = ShownText(s.reason);
        station["firmware"] = Utf8(s.firmwareVersion);
        station["serial"] = Utf8(s.serialNumber);
        station["recordedSerial"] = Utf8(s.recordedSerial);
        station["otherConsole"] = s.otherConsole;
        // null keeps an offset that was not determined apart from a measured offset of 0.
        station["clockOffsetSeconds"] = s.clockOffsetSeconds ? Json(*s.clockOffsetSeconds) : Json(nullptr);
        station["differences"] = Json::array();
        for (const AuditDifference& d : s.differences) {
            station["differences"].push_back({{"path", d.path},
                                              {"item", d.item},
                                              {"field", d.field},
                                              {"file", d.file},
                                              {"console", d.console}});
        }
        station["historyCopy"] = ShownText(s.historyCopy);
        out["stations"].push_back(std::move(station));
    }
    // dump throws on a string that is not valid UTF-8, so a new text field must be converted
    // before it is put into the report.
    return out.dump(2) + "\n";
}

// Reads back only part of what AuditJson writes: the reason, firmware, serial numbers,
// otherConsole, clock offset and history copy stay at their defaults.
bool ReadAuditJson(const std::string& text, AuditReport& report, std::string& error)
{
    // With exceptions switched off, a syntax error gives a discarded value instead of a throw.
    const Json in = Json::parse(text, nullptr, false);
    // value() throws on anything but an object, so this test has to come before the lookups.
    if (in.is_discarded() || !in.is_object()) {
        error = "not JSON";
        return false;
    }
    if (in.value("format", "") != kFormat || !in.contains("stations") || !in["stations"].is_array()) {
        error = "not an audit report of orvoconf audit --output FILE.json";
        return false;
    }
    AuditReport read;
    const auto items = ParseAuditItems(in.value("items", ""));
    if (!items) {
        error = "its \"items\" is neither prices nor all";
        return false;
    }
    read.items = *items;
    read.startedMs = in.value("startedMs", std::int64_t{0});
    read.cancelled = in.value("cancelled", false);
    std::size_t index = 0;
    for (const Json& station : in["stations"]) {
        // Counted from 0 as in JSON paths: the first station is "stations[0]".
        const std::string at = "stations[" + std::to_string(index++) + "]";
        AuditStationResult s;
        // A missing "file" arrives as null and is refused by StationPath; an empty one gets
        // through it and is caught by the last test.
        if (!station.is_object() || !StationPath(station.value("file", Json()), s.path) || s.path.empty()) {
            error = at + ": no station file";
            return false;
        }
        const auto status = ParseAuditStatus(station.value("status", ""));
        if (!status) {
            error = at + ": unknown status";
            return false;
        }
        s.status = *status;
        // A name or number that Cp1252 refuses leaves its field empty, and the station is still
        // read.
        Cp1252(station.value("name", Json("")), s.systemName);
        Cp1252(station.value("telephone", Json("")), s.telephone);
        s.direct = station.value("direct", true);
        s.link = station.value("link", "");
        // value() returns a new list; binding it to a const reference keeps it alive to the end of
        // this pass.
        const Json& differences = station.value("differences", Json::array());
        if (!differences.is_array()) {
            error = at + ": differences is not a list";
            return false;
        }
        for (const Json& d : differences) {
            if (!d.is_object()) {
                error = at + ": a difference is not an object";
                return false;
            }
            // A missing text becomes empty. RestoresFromAudit later works from path and console
            // alone.
            s.differences.push_back({d.value("path", ""), d.value("item", ""), d.value("field", ""),
                                     d.value("file", ""), d.value("console", "")});
        }
        read.stations.push_back(std::move(s));
    }
    report = std::move(read);
    return true;
}

bool ReadAuditFile(const std::string& path, AuditReport& report, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot be read";
        return false;
    }
    // The one byte beyond the limit tells a full file from one that is too large: exactly 67108864
    // bytes pass, while a larger file fills all 67108865 and is refused.
    std::string text(kMaxAuditBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail flags but not bad, so bad alone means a
    // read error.
    if (file.bad()) {
        error = "cannot be read";
        return false;
    }
    // Without this cut the parser would see the buffer's unused zero bytes after the report.
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxAuditBytes) {
        error = "is larger than 64 MiB; it is not an audit report";
        return false;
    }
    return ReadAuditJson(text, report, error);
}

}  // namespace orvo::cli
