#pragma once
// A campaign's journal as every store keeps it: the stations with their planned prices and the
// attempts made on them, with the state changes a run makes. The campaign file (SQLite, one
// machine) and the campaign database (PostgreSQL, several machines at once) both implement it,
// so the runner, the receipt and the front ends work on either. Failures throw
// CampaignStoreError.

#include "campaign/campaign_schedule.h"
#include "campaign/price_plan.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// A shared journal's station that another run holds (or has finished meanwhile).
class StationTaken : public CampaignStoreError {
public:
    using CampaignStoreError::CampaignStoreError;
};

// The journal's server could not be reached; what the call was to write may or may not have
// been written. Reconnect() and try again.
class DatabaseLost : public CampaignStoreError {
public:
    using CampaignStoreError::CampaignStoreError;
};

class CampaignJournal {
public:
    virtual ~CampaignJournal() = default;

    virtual std::string Name() const = 0;
    virtual std::int64_t CreatedMs() const = 0;
    // Every station with its planned prices, in the order they were stored.
    virtual std::vector<StationRecord> Stations() const = 0;
    // One station with its planned prices; nothing for an unknown id.
    virtual std::optional<StationRecord> Station(std::int64_t stationId) const = 0;
    virtual std::vector<AttemptRecord> Attempts(std::int64_t stationId) const = 0;
    // Every attempt, grouped by station (in station order), each station's in the order made.
    virtual std::vector<AttemptRecord> AllAttempts() const = 0;
    // Every link that finished an attempt, by name.
    virtual std::vector<LinkSummary> Links() const = 0;

    // Stations that were running when the program ended without closing their attempt: the
    // attempt ends as "interrupted" (not counted) and the station is checked before anything
    // is sent again. Returns how many.
    virtual int RecoverInterrupted(std::int64_t nowMs) = 0;
    // One transaction: an attempt that never reached the station (its link failed first) is
    // taken back, and the station is as it was before it.
    virtual void WithdrawAttempt(std::int64_t attemptId, const StationRecord& before) = 0;
    // The station's identity as its system file holds it now.
    virtual void SetIdentity(std::int64_t stationId, const std::string& systemName, const std::string& telephone,
                             bool direct) = 0;
    // One transaction: the station runs on link, a new attempt starts. Returns its id. after
    // (when given) receives the station as the transaction left it. A shared journal throws
    // StationTaken when another run holds the station or has finished it.
    virtual std::int64_t BeginAttempt(std::int64_t stationId, const std::string& link, bool check,
                                      std::int64_t nowMs, StationRecord* after = nullptr) = 0;
    // One transaction: the attempt ends, the station takes its new state (given to after).
    virtual void EndAttempt(std::int64_t attemptId, std::int64_t stationId, const AttemptEnd& end,
                            std::int64_t nowMs, StationRecord* after = nullptr) = 0;

    // The time window and the clock setting.
    virtual CampaignSchedule Schedule() const = 0;
    // One transaction: a pending or retrying station ends failed, "missed the deadline", without
    // an attempt (nothing was sent to it). The station as it is then; nothing when it was not
    // pending or retrying.
    virtual std::optional<StationRecord> MissDeadline(std::int64_t stationId) = 0;

    // Worked by several machines at once: stations may be taken, and leases kept.
    virtual bool Shared() const { return false; }
    // Keeps the claim of a running attempt; false when another run has taken the station over.
    virtual bool RenewLease(std::int64_t /*attemptId*/) { return true; }
    // After the store was lost (DatabaseLost): false while it is still out of reach.
    virtual bool Reconnect() { return true; }
    // From any thread: a Reconnect under way, and every one after it, gives up at once, until
    // AllowReconnect (a new run).
    virtual void CancelReconnect() {}
    virtual void AllowReconnect() {}
    // How many changes of its stations (an attempt ended or withdrawn, a deadline missed) the
    // runs have announced so far; a run waiting for stations others hold looks again as soon
    // as it moves. Never blocks; 0 from a journal that announces none.
    virtual std::uint64_t ChangeCount() { return 0; }

    struct StationChanges {
        bool all = false;                    // which is not known: read every station
        std::vector<std::int64_t> stations;  // by id, each once
    };
    // The stations whose change (claimed, ended, withdrawn, a deadline missed) any run, on any
    // machine, has announced since the last call, for a window that follows them; `all` on the
    // first call and after the store was lost, when some may have gone unannounced. Waits for
    // no answer; nothing from a journal that announces none.
    virtual StationChanges TakeChangedStations() { return {}; }
};

}  // namespace orvo::campaign
