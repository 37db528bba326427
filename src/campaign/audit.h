#pragma once
// The audit of a fleet: what each station's console really holds against its system file.
// One worker per link takes the next station that link reaches; per station it connects,
// logs in (the console's identification), reads the prices (or the whole configuration), reads
// the console's clock, signs off and compares. Nothing is written to a console or a station
// file; each console read is kept as a "retrieved" history copy, as a retrieve keeps one. The
// outcome of every station is returned, never shown.

#include "campaign/station_link.h"
#include "protocol/timings.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvo::campaign {

enum class AuditItems { kPrices, kAll };
// "prices", "all"; nothing for any other text.
std::optional<AuditItems> ParseAuditItems(const std::string& text);
const char* AuditItemsName(AuditItems items);

enum class AuditStatus {
    kSame,         // reached; the console holds what the file says
    kDifferent,    // reached; at least one field differs, or another console than the recorded one answered
    kUnreachable,  // the link or the console could not be reached (BUSY, NO ANSWER, no log-in)
    kUnreadable,   // reached, but a read failed or was refused; or the system file cannot be read
    kNoLink,       // none of the links given serves this kind of station
    kCancelled,    // not started before the audit was cancelled
};
// "same", "different", "unreachable", "unreadable", "no link", "cancelled"
const char* AuditStatusName(AuditStatus status);
std::optional<AuditStatus> ParseAuditStatus(const std::string& name);

// One field in which the console differs from the file; values as the dialogs show them.
struct AuditDifference {
    std::string path;   // "prices[2].self", as dump names it
    std::string item;   // "Prices, product 3"
    std::string field;  // "Self"
    std::string file;
    std::string console;
};

struct AuditStationResult {
    std::string path;        // the system file
    std::string systemName;  // as the file holds it (Windows-1252)
    std::string telephone;
    bool direct = true;
    std::string link;  // the link it was audited over
    AuditStatus status = AuditStatus::kCancelled;
    std::string reason;  // why it was not audited; empty otherwise
    std::string firmwareVersion;
    std::string serialNumber;
    // The serial number recorded for the station (empty: none recorded), and whether the
    // console that answered is another one; then reason says so. Nothing is recorded here.
    std::string recordedSerial;
    bool otherConsole = false;
    std::vector<AuditDifference> differences;
    // The console's clock minus the machine's, in seconds; nothing when it could not be read.
    std::optional<std::int64_t> clockOffsetSeconds;
    std::string historyCopy;     // the history entry written, if any
    std::string historyWarning;  // why no history copy could be kept
    bool Reached() const { return status == AuditStatus::kSame || status == AuditStatus::kDifferent; }
};

struct AuditReport {
    AuditItems items = AuditItems::kPrices;
    std::int64_t startedMs = 0;
    std::vector<AuditStationResult> stations;  // in the order the files were given
    bool cancelled = false;
    int Differing() const;
    int NotAudited() const;  // unreachable, unreadable, no link or cancelled
};

struct AuditOptions {
    AuditItems items = AuditItems::kPrices;
    Timings timings;           // of the console link
    TapiTimings modemTimings;  // of the modems
    ConnectFunction connect;   // empty: ConnectStation
    bool keepHistory = true;
    std::function<std::time_t()> clock;  // the machine's clock; empty: the system clock
    // After each station, from the worker that audited it.
    std::function<void(const AuditStationResult& station)> done;
};

class AuditRunner {
public:
    AuditRunner(std::vector<std::string> files, std::vector<CampaignLink> links, AuditOptions options = {});

    // Blocks until every station is audited or the audit is cancelled.
    AuditReport Run();
    // From any thread: the rest are not started; a station being read finishes and signs off,
    // one still waiting for its console to answer the log-in is left at once (cancelled).
    void Cancel();

private:
    void Work(const CampaignLink& link);
    void Audit(AuditStationResult& station, const CampaignLink& link) const;
    std::time_t Now() const;

    std::vector<std::string> m_files;
    std::vector<CampaignLink> m_links;
    AuditOptions m_options;

    std::mutex m_mutex;
    std::vector<AuditStationResult> m_stations;
    std::vector<bool> m_taken;
    std::atomic<bool> m_cancelled{false};
    mutable CancelToken m_cancelLogIn;  // ends a log-in still waiting for its console
};

}  // namespace orvo::campaign
