#pragma once
// The campaign file "NAME.orvocampaign": an SQLite database in WAL mode with synchronous FULL,
// so every state change survives the program being killed or the machine losing power. It holds
// the stations with their planned prices and every attempt (start, end, link, result,
// differences sent, verification, and per planned cell the console's value before and the value
// planned). One object may be used from several threads; every call takes its lock. Failures
// throw CampaignStoreError.
//
// Each state change runs in a savepoint of its own, so a change that fails is undone alone and
// its caller gets the error; its caller goes on only once the commit holding it is durable. The
// changes that links make while a commit is under way share the next commit (a commit, with its
// sync, costs far more than the change itself, and a commit each kept the links waiting in
// turn); a change alone is committed at once. After a crash every change is wholly in the file
// or wholly absent, and none whose caller went on is absent.

#include "campaign/campaign_journal.h"
#include "campaign/group_commit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvo::campaign {

class CampaignStore final : public CampaignJournal {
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
    ~CampaignStore() override;
    CampaignStore(const CampaignStore&) = delete;
    CampaignStore& operator=(const CampaignStore&) = delete;

    std::string Name() const override;
    std::string Path() const;  // the campaign file
    std::int64_t CreatedMs() const override;
    // Every station with its planned prices, in the order they were stored.
    std::vector<StationRecord> Stations() const override;
    // One station with its planned prices; nothing for an unknown id.
    std::optional<StationRecord> Station(std::int64_t stationId) const override;
    std::vector<AttemptRecord> Attempts(std::int64_t stationId) const override;
    // Every attempt, grouped by station (in station order), each station's in the order made.
    std::vector<AttemptRecord> AllAttempts() const override;
    // Every link that finished an attempt, by name.
    std::vector<LinkSummary> Links() const override;

    // Each state change below is wholly in the file or not at all (see the top of this file).
    //
    // Stations that were running when the program ended without closing their attempt: the
    // attempt ends as "interrupted" (not counted) and the station is checked before anything
    // is sent again. Returns how many.
    int RecoverInterrupted(std::int64_t nowMs) override;
    // One change: an attempt that never reached the station (its link failed first) is taken
    // back, and the station is as it was before it.
    void WithdrawAttempt(std::int64_t attemptId, const StationRecord& before) override;
    // The station's identity as its system file holds it now.
    void SetIdentity(std::int64_t stationId, const std::string& systemName, const std::string& telephone,
                     bool direct) override;
    // One change: the station runs on link, a new attempt starts. Returns its id. after
    // (when given) receives the station as the change left it.
    std::int64_t BeginAttempt(std::int64_t stationId, const std::string& link, bool check, std::int64_t nowMs,
                              StationRecord* after = nullptr) override;
    // One change: the attempt ends, the station takes its new state (given to after).
    void EndAttempt(std::int64_t attemptId, std::int64_t stationId, const AttemptEnd& end, std::int64_t nowMs,
                    StationRecord* after = nullptr) override;

    // The time window and the clock setting (rows of the campaign table; a file made before
    // them has none: no window, no clock setting).
    CampaignSchedule Schedule() const override;
    void SetSchedule(const CampaignSchedule& schedule);
    // One change: a pending or retrying station ends failed, "missed the deadline", without
    // an attempt (nothing was sent to it). The station as it is then; nothing when it was not
    // pending or retrying.
    std::optional<StationRecord> MissDeadline(std::int64_t stationId) override;

    // Commits made since the file was opened (several changes may share one).
    std::uint64_t Commits() const;

private:
    explicit CampaignStore(sqlite3* db, bool readOnly = false);
    static std::unique_ptr<CampaignStore> OpenChecked(const std::string& path, bool readOnly);
    // False when the file cannot be read as a database with our tables; "?" for another version.
    bool SchemaVersion(std::string& version) const;
    void Exec(const std::string& sql) const;
    void Transaction(const std::function<void()>& body) const;
    // One state change: body runs in its own savepoint inside the next commit, the lock held;
    // returns once that commit is durable, or throws what undid the change.
    void Change(const std::function<void()>& body);
    // The leader's part: the batch's changes, each in its savepoint, and one commit.
    void CommitTogether(const std::vector<GroupCommit::Change*>& batch);
    std::optional<StationRecord> ReadStation(std::int64_t stationId) const;  // the lock held
    // The statements every state change runs, prepared once: they are run with the lock held,
    // which every link waits for. The lock held.
    sqlite3_stmt* Kept(const std::string& sql) const;

    mutable std::mutex m_mutex;
    sqlite3* m_db;
    mutable std::map<std::string, sqlite3_stmt*> m_kept;
    std::uint64_t m_commits = 0;  // the lock held
    GroupCommit m_group;
};

}  // namespace orvo::campaign
