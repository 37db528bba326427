#pragma once
// A campaign kept in a PostgreSQL database that several machines work at once. Besides what the
// campaign file keeps, each station carries a claim: a lease (a time on the database's clock)
// and a fencing number drawn afresh for every claim. A run claims one station at a time with
// FOR UPDATE SKIP LOCKED, so two machines never take the same station; every later write of
// that attempt names the fencing number, and the UPDATE itself refuses it once the station has
// been claimed again (the lease ran out and another machine took over). Failures throw
// CampaignStoreError; a write refused that way throws SupersededClaim, a lost server
// DatabaseLost.

#include "campaign/campaign_store.h"
#include "campaign/pg_connection.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvo::campaign {

class SupersededClaim : public CampaignStoreError {
public:
    using CampaignStoreError::CampaignStoreError;
};

// The database could not be reached; what the call was to write may or may not have been
// written. Reconnect() and try again.
class DatabaseLost : public CampaignStoreError {
public:
    using CampaignStoreError::CampaignStoreError;
};

struct StationClaim {
    StationRecord station;  // as claimed: state running, checkFirst when a lease ran out
    std::int64_t fence = 0;
    std::int64_t attemptId = 0;
};

// The schema this program knows; a database with a newer one is refused.
inline constexpr int kPgSchemaVersion = 1;

class PgCampaignStore {
public:
    // Creates the schema when the database has none; refuses a campaign name already there.
    static std::unique_ptr<PgCampaignStore> Create(const std::string& conninfo, const std::string& name,
                                                   const std::vector<NewStation>& stations);
    static std::unique_ptr<PgCampaignStore> Open(const std::string& conninfo, const std::string& name);
    // The campaigns in the database, by name.
    static std::vector<std::string> List(const std::string& conninfo);

    std::string Name() const { return m_name; }
    std::int64_t CreatedMs() const;
    std::vector<StationRecord> Stations() const;
    std::vector<AttemptRecord> Attempts(std::int64_t stationId) const;

    // One transaction: the next ready station that a link of this kind serves (pending, a retry
    // that is due, or a running one whose lease has run out) is claimed for leaseMs and its
    // attempt begins. nullopt: nothing ready now.
    std::optional<StationClaim> ClaimNext(bool direct, const std::string& link, std::int64_t leaseMs);
    // Pushes the lease on; false when the claim was superseded.
    bool RenewLease(const StationClaim& claim, std::int64_t leaseMs);
    // One transaction: the attempt ends and the station takes its new state, unless the claim
    // was superseded (SupersededClaim, nothing written).
    void EndAttempt(const StationClaim& claim, const AttemptEnd& end);
    // When a station of this kind that is not ready now becomes ready (a retry falls due, a
    // lease runs out), on the database's clock; nullopt: no such station.
    std::optional<std::int64_t> NextReadyMs(bool direct) const;
    // The database's clock, which every lease is measured by.
    std::int64_t NowMs() const;
    // After DatabaseLost: false while the server is still unreachable.
    bool Reconnect();

private:
    PgCampaignStore(std::unique_ptr<PgConnection> db, std::int64_t campaignId, std::string name);
    static void EnsureSchema(PgConnection& db);

    mutable std::mutex m_mutex;
    std::unique_ptr<PgConnection> m_db;
    std::int64_t m_campaignId;
    std::string m_name;
};

}  // namespace orvo::campaign
