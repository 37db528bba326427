#pragma once
// The campaign file "NAME.orvocampaign": an SQLite database in WAL mode with synchronous FULL,
// so every state change, committed in a transaction of its own, survives the program being
// killed or the machine losing power. It holds the stations with their planned prices and
// every attempt (start, end, link, result, differences sent, verification, and per planned cell
// the console's value before and the value planned). One object may be
// used from several threads; every call takes its lock. Failures throw CampaignStoreError.

#include "campaign/campaign_schedule.h"
#include "campaign/price_plan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace orvo::campaign {

inline constexpr const char* kCampaignExtension = ".orvocampaign";

class CampaignStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class StationState { kPending, kRunning, kRetry, kDone, kFailed };
const char* StationStateName(StationState state);  // "pending", "running", ...

struct StationRecord {
    std::int64_t id = 0;
    std::string path;
    std::string systemName;
    std::string telephone;
    bool direct = true;
    StationState state = StationState::kPending;
    std::string reason;         // why it failed or waits for a retry
    int attempts = 0;           // attempts that counted against the limit
    std::int64_t nextAtMs = 0;  // Retry: not before this time
    std::string link;           // the link of the last attempt
    std::int64_t verifiedAtMs = 0;
    bool checkFirst = false;  // it was running when the run was interrupted
    std::vector<PlannedPrice> planned;
    // "pending", "running on COM1", "done", "retry at 14:05:00", "failed: not verified"
    std::string StateText() const;
};

struct AttemptRecord {
    std::int64_t id = 0;
    std::int64_t stationId = 0;
    std::int64_t startedMs = 0;
    std::int64_t endedMs = 0;  // 0 while running (or when the run was killed)
    std::string link;
    bool check = false;  // an attempt after an interruption
    std::string result;  // "done", "retry: BUSY", "failed: not verified", "interrupted"
    std::vector<std::string> differencesSent;
    std::string verification;
    std::vector<CellAttempt> cells;  // each planned cell as the attempt found it
};

// How an attempt ended, and the station's state after it.
struct AttemptEnd {
    StationState state = StationState::kDone;
    std::string reason;
    std::string result;
    std::vector<std::string> differencesSent;
    std::string verification;
    std::vector<CellAttempt> cells;
    bool counts = true;  // counts against the attempt limit
    std::int64_t nextAtMs = 0;
    std::int64_t verifiedAtMs = 0;
};

// What one link did in a campaign, from its finished attempts.
struct LinkSummary {
    std::string link;
    int stationsDone = 0;        // attempts that left their station done
    int attempts = 0;            // finished attempts of every outcome
    std::int64_t averageMs = 0;  // of the attempts that left their station done
};

struct NewStation {
    std::string path;
    std::string systemName;
    std::string telephone;
    bool direct = true;
    std::vector<PlannedPrice> planned;
};

class CampaignStore {
public:
    // Refuses an existing file. The schedule goes in with the plan, in the same transaction.
    static std::unique_ptr<CampaignStore> Create(const std::string& path, const std::string& name,
                                                 const std::vector<NewStation>& stations, std::int64_t nowMs,
                                                 const CampaignSchedule& schedule = {});
    // For a run: refuses a file this process may not write, before anything is changed.
    static std::unique_ptr<CampaignStore> Open(const std::string& path);
    // For status and reports: nothing is written, not even the journal mode, so a campaign can
    // be read by someone who may not write it; a file that is not a campaign stays as it is.
    static std::unique_ptr<CampaignStore> OpenReadOnly(const std::string& path);
    ~CampaignStore();
    CampaignStore(const CampaignStore&) = delete;
    CampaignStore& operator=(const CampaignStore&) = delete;

    std::string Name() const;
    std::string Path() const;  // the campaign file
    std::int64_t CreatedMs() const;
    // Every station with its planned prices, in the order they were stored.
    std::vector<StationRecord> Stations() const;
    // One station with its planned prices; nothing for an unknown id.
    std::optional<StationRecord> Station(std::int64_t stationId) const;
    std::vector<AttemptRecord> Attempts(std::int64_t stationId) const;
    // Every attempt, grouped by station (in station order), each station's in the order made.
    std::vector<AttemptRecord> AllAttempts() const;
    // Every link that finished an attempt, by name.
    std::vector<LinkSummary> Links() const;

    // Stations that were running when the program ended without closing their attempt: the
    // attempt ends as "interrupted" (not counted) and the station is checked before anything
    // is sent again. Returns how many.
    int RecoverInterrupted(std::int64_t nowMs);
    // One transaction: an attempt that never reached the station (its link failed first) is
    // taken back, and the station is as it was before it.
    void WithdrawAttempt(std::int64_t attemptId, const StationRecord& before);
    // The station's identity as its system file holds it now.
    void SetIdentity(std::int64_t stationId, const std::string& systemName, const std::string& telephone,
                     bool direct);
    // One transaction: the station runs on link, a new attempt starts. Returns its id. after
    // (when given) receives the station as the transaction left it.
    std::int64_t BeginAttempt(std::int64_t stationId, const std::string& link, bool check, std::int64_t nowMs,
                              StationRecord* after = nullptr);
    // One transaction: the attempt ends, the station takes its new state (given to after).
    void EndAttempt(std::int64_t attemptId, std::int64_t stationId, const AttemptEnd& end, std::int64_t nowMs,
                    StationRecord* after = nullptr);

    // The time window and the clock setting (rows of the campaign table; a file made before
    // them has none: no window, no clock setting).
    CampaignSchedule Schedule() const;
    void SetSchedule(const CampaignSchedule& schedule);
    // One transaction: a pending or retrying station ends failed, "missed the deadline", without
    // an attempt (nothing was sent to it). The station as it is then; nothing when it was not
    // pending or retrying.
    std::optional<StationRecord> MissDeadline(std::int64_t stationId);

private:
    explicit CampaignStore(sqlite3* db, bool readOnly = false);
    static std::unique_ptr<CampaignStore> OpenChecked(const std::string& path, bool readOnly);
    // False when the file cannot be read as a database with our tables; "?" for another version.
    bool SchemaVersion(std::string& version) const;
    void Exec(const std::string& sql) const;
    void Transaction(const std::function<void()>& body) const;
    std::optional<StationRecord> ReadStation(std::int64_t stationId) const;  // the lock held

    mutable std::mutex m_mutex;
    sqlite3* m_db;
};

}  // namespace orvo::campaign
