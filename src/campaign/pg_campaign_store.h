#pragma once
// A campaign kept in a PostgreSQL database that several machines work at once. Besides what the
// campaign file keeps, each station carries a claim: a lease (a time on the database's clock)
// and a fencing number drawn afresh for every claim. A run claims one station at a time with
// FOR UPDATE SKIP LOCKED, so two machines never take the same station; every later write of
// that attempt names the fencing number, and the UPDATE itself refuses it once the station has
// been claimed again (the lease ran out and another machine took over): SupersededClaim. A
// station another run holds is StationTaken; a lost server DatabaseLost.

#include "campaign/campaign_journal.h"
#include "campaign/pg_connection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvo::campaign {

class SupersededClaim : public StationTaken {
public:
    using StationTaken::StationTaken;
};

// The schema this program knows; a database with a newer one is refused.
inline constexpr int kPgSchemaVersion = 1;
inline constexpr std::int64_t kDefaultLeaseMs = 600 * 1000;

class PgCampaignStore final : public CampaignJournal {
public:
    // Creates the schema when the database has none; refuses a campaign name already there.
    static std::unique_ptr<PgCampaignStore> Create(const std::string& conninfo, const std::string& name,
                                                   const std::vector<NewStation>& stations,
                                                   const CampaignSchedule& schedule = {});
    // The same on a connection made already (a caller that may give up while connecting).
    static std::unique_ptr<PgCampaignStore> Create(std::unique_ptr<PgConnection> db, const std::string& name,
                                                   const std::vector<NewStation>& stations,
                                                   const CampaignSchedule& schedule = {});
    // connect: how long a server that does not answer is waited for, and who may give it up.
    static std::unique_ptr<PgCampaignStore> Open(const std::string& conninfo, const std::string& name,
                                                 PgConnectOptions connect = {});
    // The campaigns in the database, by name.
    static std::vector<std::string> List(const std::string& conninfo, PgConnectOptions connect = {});

    // How long a claim holds without being renewed.
    void SetLease(std::int64_t leaseMs) { m_leaseMs = leaseMs; }

    std::string Name() const override { return m_name; }
    std::int64_t CreatedMs() const override;
    std::vector<StationRecord> Stations() const override;
    std::optional<StationRecord> Station(std::int64_t stationId) const override;
    std::vector<AttemptRecord> Attempts(std::int64_t stationId) const override;
    std::vector<AttemptRecord> AllAttempts() const override;
    std::vector<LinkSummary> Links() const override;

    // Nothing to do: a run that ended mid-station leaves a lease that runs out.
    int RecoverInterrupted(std::int64_t /*nowMs*/) override { return 0; }
    void WithdrawAttempt(std::int64_t attemptId, const StationRecord& before) override;
    void SetIdentity(std::int64_t stationId, const std::string& systemName, const std::string& telephone,
                     bool direct) override;
    // Claims the station: pending, a retry, or running with a lease that ran out (then it is
    // checked first). The times are the database's.
    std::int64_t BeginAttempt(std::int64_t stationId, const std::string& link, bool check, std::int64_t nowMs,
                              StationRecord* after = nullptr) override;
    void EndAttempt(std::int64_t attemptId, std::int64_t stationId, const AttemptEnd& end, std::int64_t nowMs,
                    StationRecord* after = nullptr) override;

    CampaignSchedule Schedule() const override;
    std::optional<StationRecord> MissDeadline(std::int64_t stationId) override;

    bool Shared() const override { return true; }
    bool RenewLease(std::int64_t attemptId) override;
    bool Reconnect() override;
    void CancelReconnect() override { m_db->CancelConnects(); }
    void AllowReconnect() override { m_db->AllowConnects(); }
    std::uint64_t ChangeCount() override;
    StationChanges TakeChangedStations() override;

    struct Claimed {
        std::int64_t attemptId = 0;
        std::int64_t stationId = 0;
    };
    // The next ready station of this kind, claimed (for tests and tools that take the queue as
    // it comes); nullopt when none is ready.
    std::optional<Claimed> ClaimNext(bool direct, const std::string& link);
    // The claim an attempt holds, for tests that forge a superseded one.
    std::int64_t FenceOf(std::int64_t attemptId) const;
    void ForgeFence(std::int64_t attemptId, std::int64_t fence);
    // The database's clock, which every lease is measured by.
    std::int64_t NowMs() const;

private:
    struct Claim {
        std::int64_t stationId = 0;
        std::int64_t fence = 0;
    };
    PgCampaignStore(std::unique_ptr<PgConnection> db, std::int64_t campaignId, std::string name);
    static void EnsureSchema(PgConnection& db);
    // The lock held. Empty when the station could not be claimed.
    std::optional<std::int64_t> ClaimLocked(std::int64_t stationId, const std::string& link, bool check,
                                            StationRecord* after);
    std::optional<StationRecord> ReadStation(std::int64_t stationId) const;  // the lock held
    Claim ClaimOf(std::int64_t attemptId) const;                             // the lock held
    // Tells the runs listening that a station changed (delivered at the commit); the lock held.
    // A claim is told only to the windows that follow the stations, since it gives a waiting
    // run nothing to take.
    void Announce(std::int64_t stationId, bool toRuns = true);
    // Takes the notifications that have arrived, listening first if not yet (to the stations'
    // channel too once they are followed); the lock held.
    void TakeNotices();

    mutable std::mutex m_mutex;
    std::unique_ptr<PgConnection> m_db;
    std::int64_t m_campaignId;
    std::string m_name;
    std::int64_t m_leaseMs = kDefaultLeaseMs;
    std::map<std::int64_t, Claim> m_claims;  // attempt id -> claim, while the attempt runs
    bool m_listening = false;                // LISTEN holds on the connection
    std::uint64_t m_changes = 0;             // announcements taken so far
    bool m_following = false;                // a window follows the stations: they are collected
    bool m_followListening = false;          // LISTEN to the stations' channel holds
    bool m_changedAll = false;               // since last taken: some may have gone unannounced
    std::set<std::int64_t> m_changedIds;     // stations announced since they were last taken
};

}  // namespace orvo::campaign
