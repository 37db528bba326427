/*
 * Keeps campaigns in a PostgreSQL database that several runs, on several machines, work at once. A
 * run claims a station with ClaimNext or BeginAttempt, which gives it a lease and a new fencing
 * number, renews the lease while it works, and closes the attempt with EndAttempt or
 * WithdrawAttempt. Those calls change the station only while it still carries that number, so a
 * run whose claim was taken over cannot overwrite its successor. The claims this object holds are
 * in m_claims, by attempt id, and the public calls on an open store take m_mutex because they
 * share one connection. Changes are announced with NOTIFY and collected by TakeNotices.
 */
#include "campaign/pg_campaign_store.h"
#include "campaign/journal_lines.h"

#include <charconv>
#include <iterator>
#include <map>
#include <sstream>
#include <type_traits>

namespace orvo::campaign {

namespace {

// Every lease and time stamp is on the database's clock, so machines whose clocks differ agree.
// The channel where runs announce changes; the payload is the campaign's id.
constexpr const char* kChangeChannel = "orvo_campaign_changed";
// Where the station that changed is named, "CAMPAIGN:STATION", for the windows that follow them.
constexpr const char* kStationChannel = "orvo_station_changed";
// An SQL expression that is spliced into statements, not a parameter. clock_timestamp() moves on
// inside a transaction, where now() would stay at its start. Seconds become whole milliseconds,
// rounded down: 1000.1239 gives 1000123.
constexpr const char* kNow = "(floor(extract(epoch FROM clock_timestamp()) * 1000))::bigint";

// Ordered migrations: element i takes the schema from version i to version i + 1.
const char* const kMigrations[] = {
    R"(
CREATE TABLE campaign (
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE, created BIGINT NOT NULL,
  not_before BIGINT NOT NULL DEFAULT 0, deadline BIGINT NOT NULL DEFAULT 0, zone TEXT NOT NULL DEFAULT '',
  set_clock BOOLEAN NOT NULL DEFAULT FALSE);
CREATE SEQUENCE claim_fence;
CREATE TABLE station (
  id BIGSERIAL PRIMARY KEY, campaign_id BIGINT NOT NULL REFERENCES campaign(id), path TEXT NOT NULL,
  system_name TEXT NOT NULL, telephone TEXT NOT NULL, direct BOOLEAN NOT NULL, state TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '', attempts INTEGER NOT NULL DEFAULT 0, next_at BIGINT NOT NULL DEFAULT 0,
  link TEXT NOT NULL DEFAULT '', verified_at BIGINT NOT NULL DEFAULT 0,
  check_first BOOLEAN NOT NULL DEFAULT FALSE, fence BIGINT NOT NULL DEFAULT 0,
  lease_until BIGINT NOT NULL DEFAULT 0);
CREATE INDEX station_campaign ON station (campaign_id, state);
CREATE TABLE planned_price (
  station_id BIGINT NOT NULL REFERENCES station(id), product INTEGER NOT NULL, product_name TEXT NOT NULL,
  old_self INTEGER NOT NULL, old_mini INTEGER NOT NULL, old_full INTEGER NOT NULL,
  new_self INTEGER NOT NULL, new_mini INTEGER NOT NULL, new_full INTEGER NOT NULL,
  PRIMARY KEY (station_id, product));
CREATE TABLE attempt (
  id BIGSERIAL PRIMARY KEY, station_id BIGINT NOT NULL REFERENCES station(id), fence BIGINT NOT NULL,
  started BIGINT NOT NULL, ended BIGINT NOT NULL DEFAULT 0, link TEXT NOT NULL,
  is_check BOOLEAN NOT NULL DEFAULT FALSE, result TEXT NOT NULL DEFAULT '',
  differences_sent TEXT NOT NULL DEFAULT '', verification TEXT NOT NULL DEFAULT '');
CREATE INDEX attempt_station ON attempt (station_id);
CREATE TABLE planned_cell (
  station_id BIGINT NOT NULL REFERENCES station(id), product INTEGER NOT NULL, kind INTEGER NOT NULL,
  PRIMARY KEY (station_id, product, kind));
CREATE TABLE attempt_cell (
  attempt_id BIGINT NOT NULL REFERENCES attempt(id), product INTEGER NOT NULL, kind INTEGER NOT NULL,
  product_name TEXT NOT NULL, file_value INTEGER NOT NULL, console_value INTEGER NOT NULL,
  planned_value INTEGER NOT NULL, PRIMARY KEY (attempt_id, product, kind));
)",
};
// Adding a migration without raising kPgSchemaVersion, or the reverse, stops the build;
// EnsureSchema indexes the array up to that version.
static_assert(std::size(kMigrations) == kPgSchemaVersion);

// Any number that names our schema lock; two programs creating the schema at once queue on it.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7242016)";

// StationFrom reads these twelve by position, 0 to 11, and ReadStations puts the price columns
// after them from 12 on. A column added here moves both.
constexpr const char* kStationColumns =
    "s.id, s.path, s.system_name, s.telephone, s.direct, s.state, s.reason, s.attempts, s.next_at, s.link, "
    "s.verified_at, s.check_first";

// Parameters go to the server as text, so numbers and flags are written out here and PostgreSQL
// converts them to the column's type.
std::string Number(std::int64_t value) { return std::to_string(value); }
std::string Flag(bool value) { return value ? "true" : "false"; }

// Tries the enum's values from 0 up to kFailed, so a state added after kFailed would not be found.
// A name that matches none throws rather than passing for some default state.
StationState StateFromName(const std::string& name)
{
    for (int i = 0; i <= static_cast<int>(StationState::kFailed); ++i) {
        if (name == StationStateName(static_cast<StationState>(i))) return static_cast<StationState>(i);
    }
    throw CampaignStoreError("unknown station state \"" + name + "\" in the campaign database");
}

// Reads one row selected with kStationColumns. Booleans arrive as PostgreSQL's text form, "t" or
// "f". The planned prices are left empty for ReadStations to fill.
StationRecord StationFrom(const PgRows& rows, int row)
{
    StationRecord s;
    s.id = rows.Int(row, 0);
    s.path = rows.Text(row, 1);
    s.systemName = rows.Text(row, 2);
    s.telephone = rows.Text(row, 3);
    s.direct = rows.Text(row, 4) == "t";
    s.state = StateFromName(rows.Text(row, 5));
    s.reason = rows.Text(row, 6);
    s.attempts = static_cast<int>(rows.Int(row, 7));
    s.nextAtMs = rows.Int(row, 8);
    s.link = rows.Text(row, 9);
    s.verifiedAtMs = rows.Int(row, 10);
    s.checkFirst = rows.Text(row, 11) == "t";
    return s;
}

// Reads the eight price columns that start at first: product, name, three old prices, three new
// ones. With first = 12 the old prices are columns 14 to 16 and the new ones 17 to 19. Which cells
// are planned is not in these columns.
PlannedPrice PriceFrom(const PgRows& rows, int row, int first)
{
    PlannedPrice price;
    price.product = static_cast<int>(rows.Int(row, first));
    price.productName = rows.Text(row, first + 1);
    for (int kind = 0; kind < kPriceKinds; ++kind) {
        price.before[static_cast<std::size_t>(kind)] = static_cast<std::uint16_t>(rows.Int(row, first + 2 + kind));
        price.after[static_cast<std::size_t>(kind)] = static_cast<std::uint16_t>(rows.Int(row, first + 5 + kind));
    }
    return price;
}

// BEGIN ... COMMIT, rolled back when the body throws (unless the server is gone anyway).
template <typename Body>
auto InTransaction(PgConnection& db, Body&& body)
{
    // Calls must not be nested: PostgreSQL has no transaction inside a transaction, and an inner
    // COMMIT would end the outer one too early.
    db.Exec("BEGIN");
    try {
        // A void body has no result to hold over the COMMIT, so it needs a branch of its own.
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            db.Exec("COMMIT");
        } else {
            // The result is held back until COMMIT has succeeded; if COMMIT throws, the caller
            // gets the error and no result.
            auto result = body();
            db.Exec("COMMIT");
            return result;
        }
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the error which stopped the body is the one the
        // caller sees.
        if (db.Healthy()) {
            try {
                db.Exec("ROLLBACK");
            } catch (const PgError&) {
            }
        }
        throw;
    }
}

// libpq's failures as the store's, so the front ends handle both stores alike.
template <typename Body>
auto Guarded(Body&& body)
{
    try {
        return body();
    } catch (const SupersededClaim&) {
        throw;
    } catch (const PgError& error) {
        // A lost connection gets a type of its own, so a caller can tell it from a statement that
        // failed, then reconnect and try again.
        if (error.Lost()) throw DatabaseLost(error.what());
        throw CampaignStoreError(error.what());
    }
}

}  // namespace

// Takes over an open connection. The campaign's row must exist already: Create and Open pass the
// id they have just inserted or found.
PgCampaignStore::PgCampaignStore(std::unique_ptr<PgConnection> db, std::int64_t campaignId, std::string name)
    : m_db(std::move(db)), m_campaignId(campaignId), m_name(std::move(name))
{
}

void PgCampaignStore::EnsureSchema(PgConnection& db)
{
    // The check and the migrations are one transaction. PostgreSQL undoes table definitions on
    // ROLLBACK too, so a migration that fails leaves the schema as it was.
    InTransaction(db, [&] {
        // Held until the transaction ends. It comes before the version is read, so a second
        // program waits here and then sees the first one's finished schema instead of creating the
        // tables again.
        db.Exec(kSchemaLock);
        db.Exec("CREATE TABLE IF NOT EXISTS orvo_schema (version INTEGER NOT NULL)");
        // An empty version table, as in a new database, counts as version 0.
        PgRows rows = db.Exec("SELECT coalesce(max(version), 0) FROM orvo_schema");
        const std::int64_t version = rows.Int(0, 0);
        if (version > kPgSchemaVersion) {
            throw CampaignStoreError("the campaign database has schema version " + Number(version) +
                                     ", newer than this program knows (" + Number(kPgSchemaVersion) + ")");
        }
        // Runs just the missing steps: from version 0 to 1 that is element 0; with the versions
        // equal the loop does nothing.
        for (std::int64_t step = version; step < kPgSchemaVersion; ++step) db.ExecScript(kMigrations[step]);
        if (version < kPgSchemaVersion) {
            // The table keeps a single row, the present version.
            db.Exec("DELETE FROM orvo_schema");
            db.Exec("INSERT INTO orvo_schema (version) VALUES ($1)", {Number(kPgSchemaVersion)});
        }
    });
}

std::unique_ptr<PgCampaignStore> PgCampaignStore::Create(const std::string& conninfo, const std::string& name,
                                                         const std::vector<NewStation>& stations,
                                                         const CampaignSchedule& schedule)
{
    // The inner Create translates its own errors; this outer guard is for the connecting, which
    // happens before it.
    return Guarded([&] { return Create(std::make_unique<PgConnection>(conninfo), name, stations, schedule); });
}

std::unique_ptr<PgCampaignStore> PgCampaignStore::Create(std::unique_ptr<PgConnection> db, const std::string& name,
                                                         const std::vector<NewStation>& stations,
                                                         const CampaignSchedule& schedule)
{
    return Guarded([&] {
        // Has a transaction of its own, so it must be over before the one below begins.
        EnsureSchema(*db);
        // The campaign, its stations, their prices and planned cells go in together; a failure at
        // any station leaves nothing of the campaign.
        const std::int64_t id = InTransaction(*db, [&] {
            // Gives a readable message in the ordinary case. If two programs create the same name
            // at once, both may pass this look, and the UNIQUE constraint on the name then refuses
            // one of them.
            PgRows taken = db->Exec("SELECT 1 FROM campaign WHERE name = $1", {name});
            if (taken.Count() > 0) throw CampaignStoreError("the campaign \"" + name + "\" already exists");
            const std::int64_t campaign =
                db->Exec(std::string("INSERT INTO campaign (name, created, not_before, deadline, zone, set_clock) "
                                     "VALUES ($1, ") +
                             kNow + ", $2, $3, $4, $5) RETURNING id",
                         {name, Number(schedule.notBeforeMs), Number(schedule.deadlineMs), schedule.zone,
                          Flag(schedule.setClock)})
                    .Int(0, 0);
            for (const NewStation& station : stations) {
                const std::int64_t stationId =
                    db->Exec(
                          "INSERT INTO station (campaign_id, path, system_name, telephone, direct, state) "
                          "VALUES ($1, $2, $3, $4, $5, 'pending') RETURNING id",
                          {Number(campaign), station.path, station.systemName, station.telephone,
                           Flag(station.direct)})
                        .Int(0, 0);
                for (const PlannedPrice& price : station.planned) {
                    std::vector<std::optional<std::string>> values = {Number(stationId), Number(price.product),
                                                                      price.productName};
                    // The order of the values is the order of the table's columns, since the
                    // INSERT names none: station, product, name, the three old prices, the three
                    // new ones.
                    for (std::uint16_t before : price.before) values.emplace_back(Number(before));
                    for (std::uint16_t after : price.after) values.emplace_back(Number(after));
                    db->Exec("INSERT INTO planned_price VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)", values);
                    for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                        // A row in planned_cell means that this kind is planned. The prices alone
                        // can't tell, because a planned price may equal the old one.
                        if (!price.Planned(kind)) continue;
                        db->Exec(
                            "INSERT INTO planned_cell VALUES ($1, $2, $3)",
                            {Number(stationId), Number(price.product), Number(static_cast<std::int64_t>(kind))});
                    }
                }
            }
            return campaign;
        });
        // The connection moves into the store only now, after the transaction that used it through
        // db has ended.
        return std::unique_ptr<PgCampaignStore>(new PgCampaignStore(std::move(db), id, name));
    });
}

std::unique_ptr<PgCampaignStore> PgCampaignStore::Open(const std::string& conninfo, const std::string& name,
                                                       PgConnectOptions connect)
{
    return Guarded([&] {
        auto db = std::make_unique<PgConnection>(conninfo, std::move(connect));
        // Opening to read creates nothing: a database without our schema holds no campaign.
        if (db->Exec("SELECT to_regclass('orvo_schema') IS NULL").Text(0, 0) == "t") {
            throw CampaignStoreError("there is no campaign \"" + name + "\" in the database");
        }
        // An older schema is brought up to date here even for a caller that only wants to read,
        // and a newer one is refused.
        EnsureSchema(*db);
        PgRows rows = db->Exec("SELECT id FROM campaign WHERE name = $1", {name});
        if (rows.Count() == 0) throw CampaignStoreError("there is no campaign \"" + name + "\" in the database");
        return std::unique_ptr<PgCampaignStore>(new PgCampaignStore(std::move(db), rows.Int(0, 0), name));
    });
}

std::vector<std::string> PgCampaignStore::List(const std::string& conninfo, PgConnectOptions connect)
{
    return Guarded([&] {
        PgConnection db(conninfo, std::move(connect));
        std::vector<std::string> names;
        // No schema means no campaigns: an empty list, not an error, unlike Open.
        if (db.Exec("SELECT to_regclass('orvo_schema') IS NULL").Text(0, 0) == "t") return names;
        EnsureSchema(db);
        PgRows rows = db.Exec("SELECT name FROM campaign ORDER BY name");
        for (int row = 0; row < rows.Count(); ++row) names.push_back(rows.Text(row, 0));
        return names;
    });
}

std::int64_t PgCampaignStore::CreatedMs() const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] {
        return m_db->Exec("SELECT created FROM campaign WHERE id = $1", {Number(m_campaignId)}).Int(0, 0);
    });
}

std::int64_t PgCampaignStore::NowMs() const
{
    std::lock_guard lock(m_mutex);
    // Asks the server each time, so the answer can be compared with the stored leases and retry
    // times whatever the machine's own clock says.
    return Guarded([&] { return m_db->Exec(std::string("SELECT ") + kNow).Int(0, 0); });
}

namespace {

// The stations (one, or all of the campaign) each followed by its planned prices, in one pass.
std::vector<StationRecord> ReadStations(PgConnection& db, const std::string& where,
                                        const std::vector<std::optional<std::string>>& params)
{
    // The where text goes into this query and the one for the cells, so it may use only the alias
    // s, which both have, and the same parameters. The LEFT JOIN keeps a station without prices:
    // it comes as one row whose price columns are NULL.
    PgRows rows = db.Exec(std::string("SELECT ") + kStationColumns +
                              ", p.product, p.product_name, p.old_self, p.old_mini, p.old_full, p.new_self, "
                              "p.new_mini, p.new_full FROM station s LEFT JOIN planned_price p ON p.station_id = "
                              "s.id WHERE " +
                              where + " ORDER BY s.id, p.product",
                          params);
    std::vector<StationRecord> stations;
    for (int row = 0; row < rows.Count(); ++row) {
        // The order by station id puts a station's rows side by side, so a new id starts a new
        // record. Station 7 with products 1 and 2 gives two rows: the first adds the station and a
        // price, the second only a price.
        if (stations.empty() || stations.back().id != rows.Int(row, 0)) stations.push_back(StationFrom(rows, row));
        if (!rows.Null(row, 12)) stations.back().planned.push_back(PriceFrom(rows, row, 12));
    }
    // Which cells are planned (a planned value may be the file's own), in one more pass.
    std::map<std::pair<std::int64_t, int>, PlannedPrice*> priceOf;
    // The pointers are taken after the last push_back; a vector that grows moves its elements and
    // would leave them dangling.
    for (StationRecord& station : stations) {
        for (PlannedPrice& price : station.planned) priceOf[{station.id, price.product}] = &price;
    }
    PgRows cells = db.Exec(
        "SELECT c.station_id, c.product, c.kind FROM planned_cell c JOIN station s ON s.id = "
        "c.station_id WHERE " +
            where,
        params);
    for (int row = 0; row < cells.Count(); ++row) {
        const auto kind = static_cast<std::size_t>(cells.Int(row, 2));
        const auto it = priceOf.find({cells.Int(row, 0), static_cast<int>(cells.Int(row, 1))});
        // Cells without a matching price or with a kind out of range are passed over. A negative
        // kind becomes a huge number in the cast above and fails the same test.
        if (it != priceOf.end() && kind < kPriceKinds) it->second->cells[kind] = true;
    }
    return stations;
}

std::vector<AttemptRecord> ReadAttempts(PgConnection& db, const std::string& where,
                                        const std::vector<std::optional<std::string>>& params)
{
    // Here too the where text serves both queries, which share the aliases a and s.
    PgRows rows = db.Exec(
        "SELECT a.id, a.station_id, a.started, a.ended, a.link, a.is_check, a.result, a.differences_sent, "
        "a.verification FROM attempt a JOIN station s ON s.id = a.station_id WHERE " +
            where + " ORDER BY a.station_id, a.id",
        params);
    std::vector<AttemptRecord> attempts;
    std::map<std::int64_t, std::size_t> index;
    for (int row = 0; row < rows.Count(); ++row) {
        AttemptRecord a;
        a.id = rows.Int(row, 0);
        a.stationId = rows.Int(row, 1);
        a.startedMs = rows.Int(row, 2);
        a.endedMs = rows.Int(row, 3);
        a.link = rows.Text(row, 4);
        a.check = rows.Text(row, 5) == "t";
        a.result = rows.Text(row, 6);
        a.differencesSent = SplitLines(rows.Text(row, 7));
        a.verification = rows.Text(row, 8);
        // Keeps the position the record is about to take, not a pointer, since the vector is still
        // growing.
        index[a.id] = attempts.size();
        attempts.push_back(std::move(a));
    }
    PgRows cells = db.Exec(
        "SELECT c.attempt_id, c.product, c.kind, c.product_name, c.file_value, c.console_value, c.planned_value "
        "FROM attempt_cell c JOIN attempt a ON a.id = c.attempt_id JOIN station s ON s.id = a.station_id WHERE " +
            where + " ORDER BY c.attempt_id, c.product, c.kind",
        params);
    for (int row = 0; row < cells.Count(); ++row) {
        const auto it = index.find(cells.Int(row, 0));
        // The two queries are separate statements, so an attempt that another run makes in between
        // can show up here with cells but without a record above.
        if (it == index.end()) continue;
        attempts[it->second].cells.push_back(
            {static_cast<int>(cells.Int(row, 1)), cells.Text(row, 3), static_cast<int>(cells.Int(row, 2)),
             static_cast<std::uint16_t>(cells.Int(row, 4)), static_cast<std::uint16_t>(cells.Int(row, 5)),
             static_cast<std::uint16_t>(cells.Int(row, 6))});
    }
    return attempts;
}

}  // namespace

CampaignSchedule PgCampaignStore::Schedule() const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] {
        PgRows rows = m_db->Exec("SELECT not_before, deadline, zone, set_clock FROM campaign WHERE id = $1",
                                 {Number(m_campaignId)});
        CampaignSchedule schedule;
        // Without a row the schedule keeps its default values.
        if (rows.Count() == 1) {
            schedule.notBeforeMs = rows.Int(0, 0);
            schedule.deadlineMs = rows.Int(0, 1);
            schedule.zone = rows.Text(0, 2);
            schedule.setClock = rows.Text(0, 3) == "t";
        }
        return schedule;
    });
}

std::optional<StationRecord> PgCampaignStore::MissDeadline(std::int64_t stationId)
{
    std::lock_guard lock(m_mutex);
    return Guarded([&]() -> std::optional<StationRecord> {
        // Only a station no run holds: one under way finishes its exchange.
        const std::int64_t changed =
            m_db->Exec(std::string("UPDATE station SET state = 'failed', reason = '") + kMissedDeadline +
                           "' WHERE id = $1 AND campaign_id = $2 AND state IN ('pending', 'retry')",
                       {Number(stationId), Number(m_campaignId)})
                .Affected();
        // The state is tested within the UPDATE, so there is no gap in which a run could claim the
        // station between a look and the change. No row changed means the station is running,
        // finished, unknown or of another campaign.
        if (changed != 1) return std::nullopt;
        // No transaction is open here, so the UPDATE is committed already and whoever hears this
        // reads the new state.
        Announce(stationId);
        return ReadStation(stationId);
    });
}

std::vector<StationRecord> PgCampaignStore::Stations() const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] { return ReadStations(*m_db, "s.campaign_id = $1", {Number(m_campaignId)}); });
}

std::optional<StationRecord> PgCampaignStore::ReadStation(std::int64_t stationId) const
{
    // The caller holds m_mutex. Inside an open transaction this sees that transaction's own
    // changes. The campaign is part of the condition, so an id from another campaign gives
    // nothing.
    std::vector<StationRecord> one = ReadStations(*m_db, "s.campaign_id = $1 AND s.id = $2",
                                                  {Number(m_campaignId), Number(stationId)});
    if (one.empty()) return std::nullopt;
    return std::move(one.front());
}

std::optional<StationRecord> PgCampaignStore::Station(std::int64_t stationId) const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] { return ReadStation(stationId); });
}

std::vector<AttemptRecord> PgCampaignStore::Attempts(std::int64_t stationId) const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] {
        return ReadAttempts(*m_db, "s.campaign_id = $1 AND a.station_id = $2",
                            {Number(m_campaignId), Number(stationId)});
    });
}

std::vector<AttemptRecord> PgCampaignStore::AllAttempts() const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] { return ReadAttempts(*m_db, "s.campaign_id = $1", {Number(m_campaignId)}); });
}

std::vector<LinkSummary> PgCampaignStore::Links() const
{
    std::lock_guard lock(m_mutex);
    return Guarded([&] {
        // Attempts still open (ended = 0) are left out. The average time is over the "done"
        // results alone, and 0 for a link that has none.
        PgRows rows = m_db->Exec(
            "SELECT a.link, count(*), count(*) FILTER (WHERE a.result LIKE 'done%'), coalesce(round(avg(a.ended - "
            "a.started) FILTER (WHERE a.result LIKE 'done%')), 0)::bigint FROM attempt a JOIN station s ON s.id = "
            "a.station_id WHERE s.campaign_id = $1 AND a.ended > 0 GROUP BY a.link ORDER BY a.link",
            {Number(m_campaignId)});
        std::vector<LinkSummary> links;
        for (int row = 0; row < rows.Count(); ++row) {
            // Column 2, the done ones, goes in before column 1, the total. Five ended attempts of
            // which three are done, taking 10, 20 and 30 seconds, give 3, 5 and 20000.
            links.push_back({rows.Text(row, 0), static_cast<int>(rows.Int(row, 2)),
                             static_cast<int>(rows.Int(row, 1)), rows.Int(row, 3)});
        }
        return links;
    });
}

std::optional<std::int64_t> PgCampaignStore::ClaimLocked(std::int64_t stationId, const std::string& link,
                                                         bool check, StationRecord* after)
{
    // The caller holds m_mutex and has no transaction open. The claim is a single UPDATE: SKIP
    // LOCKED passes over a row that another run is claiming instead of waiting for it, and the
    // sequence gives each claim a number of its own. The right side of SET sees the row as it was,
    // so s.state = 'running' there means a claim taken over, not the state being set. A retry
    // station's next_at is not looked at here; ClaimNext does that.
    return InTransaction(*m_db, [&]() -> std::optional<std::int64_t> {
        // A running station whose lease ran out: its machine is gone, and the console may hold
        // half of what it was sent, so it is checked first.
        PgRows rows = m_db->Exec(
            std::string("UPDATE station s SET state = 'running', link = $3, fence = nextval('claim_fence'), "
                        "lease_until = ") +
                kNow + " + $4, check_first = s.check_first OR s.state = 'running' WHERE s.id = (SELECT id FROM " +
                "station WHERE id = $1 AND campaign_id = $2 AND (state IN ('pending', 'retry') OR (state = "
                "'running' AND lease_until < " +
                kNow + ")) FOR UPDATE SKIP LOCKED) RETURNING s.fence, s.check_first",
            {Number(stationId), Number(m_campaignId), link, Number(m_leaseMs)});
        // Nothing was claimed: the station is finished, under a lease that still holds, locked by
        // another run, or not in this campaign.
        if (rows.Count() == 0) return std::nullopt;
        const std::int64_t fence = rows.Int(0, 0);
        const bool checkFirst = rows.Text(0, 1) == "t";
        // Closes what the former holder left open. This must come before the INSERT below, or the
        // new attempt, which also starts with ended = 0, would be closed with it.
        m_db->Exec(std::string("UPDATE attempt SET ended = ") + kNow +
                       ", result = 'interrupted' WHERE station_id = $1 AND ended = 0",
                   {Number(stationId)});
        // The attempt carries the claim's number, so EndAttempt can later recognise it as its own.
        // It is a check when the caller asks for one or the station needs one first.
        const std::int64_t attempt =
            m_db->Exec(std::string(
                           "INSERT INTO attempt (station_id, fence, started, link, is_check) VALUES ($1, $2, ") +
                           kNow + ", $3, $4) RETURNING id",
                       {Number(stationId), Number(fence), link, Flag(check || checkFirst)})
                .Int(0, 0);
        m_claims[attempt] = {stationId, fence};
        // Only the windows that follow stations are told, as a claim gives the other runs no new
        // work. PostgreSQL delivers the notice at COMMIT, so nobody hears of a claim that is
        // rolled back.
        Announce(stationId, false);
        if (after != nullptr) *after = ReadStation(stationId).value_or(StationRecord{});
        return attempt;
    });
}

std::int64_t PgCampaignStore::BeginAttempt(std::int64_t stationId, const std::string& link, bool check,
                                           std::int64_t /*nowMs*/, StationRecord* after)
{
    std::lock_guard lock(m_mutex);
    // The caller's time is not used; start and lease are on the database's clock.
    const auto attempt = Guarded([&] { return ClaimLocked(stationId, link, check, after); });
    if (!attempt)
        throw StationTaken("station " + Number(stationId) + " is being worked or was finished by another run");
    return *attempt;
}

std::optional<PgCampaignStore::Claimed> PgCampaignStore::ClaimNext(bool direct, const std::string& link)
{
    std::lock_guard lock(m_mutex);
    return Guarded([&]() -> std::optional<Claimed> {
        // Each round looks without locking and then claims by id, with the conditions tested again
        // in the claim. It ends with a claim or when no station qualifies.
        for (;;) {
            // Stations whose lease ran out come first, then the others by next_at and id. A retry
            // station qualifies only once its time has come.
            PgRows next = m_db->Exec(
                std::string("SELECT id FROM station WHERE campaign_id = $1 AND direct = $2 AND (state = 'pending' "
                            "OR (state = 'retry' AND next_at <= ") +
                    kNow + ") OR (state = 'running' AND lease_until < " + kNow +
                    ")) ORDER BY CASE state WHEN 'running' THEN 0 ELSE 1 END, next_at, id LIMIT 1",
                {Number(m_campaignId), Flag(direct)});
            // Nothing to do at this moment; a waiting retry or a lease that runs out may change
            // that later.
            if (next.Count() == 0) return std::nullopt;
            // Another run may take it between the look and the claim: then look again.
            if (auto attempt = ClaimLocked(next.Int(0, 0), link, false, nullptr))
                return Claimed{*attempt, next.Int(0, 0)};
        }
    });
}

PgCampaignStore::Claim PgCampaignStore::ClaimOf(std::int64_t attemptId) const
{
    // Claims live in this object's memory only. An attempt made through another object, or one
    // already ended or withdrawn here, has none and throws.
    const auto it = m_claims.find(attemptId);
    if (it == m_claims.end()) throw CampaignStoreError("attempt " + Number(attemptId) + " holds no claim here");
    return it->second;
}

std::int64_t PgCampaignStore::FenceOf(std::int64_t attemptId) const
{
    std::lock_guard lock(m_mutex);
    return ClaimOf(attemptId).fence;
}

void PgCampaignStore::ForgeFence(std::int64_t attemptId, std::int64_t fence)
{
    std::lock_guard lock(m_mutex);
    // Changes the number held here, not the one in the database. With a number the station does
    // not carry, RenewLease returns false and EndAttempt throws SupersededClaim.
    m_claims[attemptId].fence = fence;
}

bool PgCampaignStore::RenewLease(std::int64_t attemptId)
{
    std::lock_guard lock(m_mutex);
    // Looked up before the statement: without a claim this throws instead of returning false.
    const Claim claim = ClaimOf(attemptId);
    return Guarded([&] {
        // The new end counts from now, not from the old end: with a lease of 60000 ms, a renewal
        // at 100000 gives 160000. A lease that has run out can still be renewed as long as no
        // other run took the station. False means the number or the state no longer matches, and
        // LeaseKeeper then stops.
        return m_db->Exec(std::string("UPDATE station SET lease_until = ") + kNow +
                              " + $1 WHERE id = $2 AND fence = $3 AND state = 'running'",
                          {Number(m_leaseMs), Number(claim.stationId), Number(claim.fence)})
                   .Affected() == 1;
    });
}

bool PgCampaignStore::Reconnect()
{
    std::lock_guard lock(m_mutex);
    // A new session listens to nothing.
    m_listening = false;
    // With both flags down, the next TakeNotices sends LISTEN again, and for a follower it also
    // reports everything as changed, since notices sent in the meantime are lost. The claims are
    // kept, so an attempt begun before the break can still be ended.
    m_followListening = false;
    return m_db->Reconnect();
}

void PgCampaignStore::Announce(std::int64_t stationId, bool toRuns)
{
    // Inside a transaction a notice goes out at COMMIT and is dropped by ROLLBACK; outside one it
    // goes out at once.
    if (toRuns) m_db->Exec("SELECT pg_notify($1, $2)", {std::string(kChangeChannel), Number(m_campaignId)});
    // Station 345 of campaign 12 is sent as "12:345".
    m_db->Exec("SELECT pg_notify($1, $2)",
               {std::string(kStationChannel), Number(m_campaignId) + ":" + Number(stationId)});
}

void PgCampaignStore::TakeNotices()
{
    try {
        // The caller holds m_mutex. Listening starts with the first call, and a flag goes up only
        // after its LISTEN succeeded, so a failed one is tried again next time.
        if (!m_listening) {
            m_db->Exec(std::string("LISTEN ") + kChangeChannel);
            m_listening = true;
        }
        if (m_following && !m_followListening) {
            m_db->Exec(std::string("LISTEN ") + kStationChannel);
            m_followListening = true;
            // What changed before now was told to no one here.
            m_changedAll = true;
        }
        const std::string campaign = Number(m_campaignId);
        // The colon belongs to the prefix: without it campaign 1 would also take "12:5" for its
        // own.
        const std::string prefix = campaign + ":";
        for (const auto& [channel, payload] : m_db->TakeNotifications()) {
            if (channel == kChangeChannel && payload == campaign) {
                // All campaigns in the database share the channel, so only a payload that equals
                // this campaign's id counts.
                ++m_changes;
            } else if (m_followListening && channel == kStationChannel &&
                       payload.compare(0, prefix.size(), prefix) == 0) {
                std::int64_t station = 0;
                const char* first = payload.data() + prefix.size();
                const char* last = payload.data() + payload.size();
                const auto [end, failure] = std::from_chars(first, last, station);
                // The whole rest must be a number: "12:34x" and "12:" are passed over.
                if (failure == std::errc() && end == last) m_changedIds.insert(station);
            }
        }
    } catch (const PgError&) {
        // Out of reach: the next look at the stations says so.
    }
}

std::uint64_t PgCampaignStore::ChangeCount()
{
    std::lock_guard lock(m_mutex);
    TakeNotices();
    // Runs up and is not reset, so a caller sees that something changed by comparing it with the
    // value it got before.
    return m_changes;
}

CampaignJournal::StationChanges PgCampaignStore::TakeChangedStations()
{
    std::lock_guard lock(m_mutex);
    // Following begins with the first call. That call reports all stations as changed, because
    // TakeNotices has only just started to listen.
    m_following = true;
    TakeNotices();
    StationChanges changes;
    // Out of reach since the last look: its next read of the stations says so.
    changes.all = m_changedAll || !m_followListening;
    // Handing the changes over also clears them below, so each is reported once and a single
    // caller should do the following.
    changes.stations.assign(m_changedIds.begin(), m_changedIds.end());
    m_changedAll = false;
    m_changedIds.clear();
    return changes;
}

void PgCampaignStore::EndAttempt(std::int64_t attemptId, std::int64_t stationId, const AttemptEnd& end,
                                 std::int64_t /*nowMs*/, StationRecord* after)
{
    std::lock_guard lock(m_mutex);
    // An attempt without a claim here throws before the database is touched.
    const Claim claim = ClaimOf(attemptId);
    Guarded([&] {
        // The station's new state, the attempt's result and its cells are written together or not
        // at all. An attempt that does not count adds 0 to the station's number of attempts, and a
        // verified time of 0 keeps the earlier one.
        InTransaction(*m_db, [&] {
            // The fencing number is a condition of the UPDATE: a claim taken over by another
            // machine changes no row.
            const std::int64_t changed =
                m_db->Exec(
                        "UPDATE station SET state = $1, reason = $2, attempts = attempts + $3, next_at = $4, "
                        "verified_at = CASE WHEN $5::bigint > 0 THEN $5::bigint ELSE verified_at END, "
                        "check_first = FALSE, lease_until = 0 WHERE id = $6 AND fence = $7 AND state = 'running'",
                        {std::string(StationStateName(end.state)), end.reason, Number(end.counts ? 1 : 0),
                         Number(end.nextAtMs), Number(end.verifiedAtMs), Number(stationId), Number(claim.fence)})
                    .Affected();
            // No row means the claim is lost or this result is in the database already. The second
            // happens when COMMIT succeeded but its reply did not arrive, and the caller tries
            // again after reconnecting: the station is no longer running, yet it and the ended
            // attempt still carry this claim's number.
            if (changed != 1) {
                // Written already: the reply to an earlier try was lost with the server.
                PgRows mine = m_db->Exec(
                    "SELECT 1 FROM attempt a JOIN station s ON s.id = a.station_id WHERE a.id = "
                    "$1 AND a.fence = $2 AND a.ended > 0 AND s.fence = $2",
                    {Number(attemptId), Number(claim.fence)});
                if (mine.Count() == 1) return;
                // Thrown inside the transaction, so it is rolled back, and Guarded passes the type
                // on unchanged for the caller to tell apart.
                throw SupersededClaim("station " + Number(stationId) +
                                      " was taken over by another run; this run's result was not recorded");
            }
            m_db->Exec(std::string("UPDATE attempt SET ended = ") + kNow +
                           ", result = $1, differences_sent = $2, verification = $3 WHERE id = $4 AND fence = $5",
                       {end.result, JoinLines(end.differencesSent), end.verification, Number(attemptId),
                        Number(claim.fence)});
            for (const CellAttempt& cell : end.cells) {
                // The key is attempt, product and kind, so of two entries for the same cell the
                // first one stays.
                m_db->Exec("INSERT INTO attempt_cell VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                           {Number(attemptId), Number(cell.product), Number(cell.kind), cell.productName,
                            Number(cell.file), Number(cell.console), Number(cell.planned)});
            }
            // Tells the runs as well as the windows: the station may now be waiting for a retry
            // that any of them can take.
            Announce(stationId);
        });
        // Read after COMMIT. If this read fails the result is recorded all the same, and a
        // repeated call finds it there and succeeds.
        if (after != nullptr) *after = ReadStation(stationId).value_or(StationRecord{});
        return 0;
    });
    // Reached only without an exception. After a lost connection the claim is still here, which is
    // what makes a second try possible.
    m_claims.erase(attemptId);
}

void PgCampaignStore::WithdrawAttempt(std::int64_t attemptId, const StationRecord& before)
{
    std::lock_guard lock(m_mutex);
    const Claim claim = ClaimOf(attemptId);
    Guarded([&] {
        InTransaction(*m_db, [&] {
            // Puts back the state and the link. The count of attempts needs no undoing, as a claim
            // does not raise it. check_first stays as the claim left it, so a station taken over
            // from a vanished run is still checked first.
            const std::int64_t changed =
                m_db->Exec(
                        "UPDATE station SET state = $1, link = $2, lease_until = 0 WHERE id = $3 AND fence = $4 "
                        "AND state = 'running'",
                        {std::string(StationStateName(before.state)), before.link, Number(claim.stationId),
                         Number(claim.fence)})
                    .Affected();
            // When another run has taken the station over, its row and the attempt are left alone
            // and no error is raised; there is no result to lose.
            if (changed == 1) {
                // Cells refer to their attempt, but only EndAttempt writes them, so an open
                // attempt has none that would block the delete.
                m_db->Exec("DELETE FROM attempt WHERE id = $1", {Number(attemptId)});
                Announce(claim.stationId);
            }
        });
        return 0;
    });
    m_claims.erase(attemptId);
}

void PgCampaignStore::SetIdentity(std::int64_t stationId, const std::string& systemName,
                                  const std::string& telephone, bool direct)
{
    std::lock_guard lock(m_mutex);
    Guarded([&] {
        // Needs no claim and announces nothing; an id that is not in this campaign changes no row
        // and raises no error. The direct flag also decides which ClaimNext calls can pick the
        // station from now on.
        m_db->Exec(
            "UPDATE station SET system_name = $1, telephone = $2, direct = $3 WHERE id = $4 AND campaign_id = $5",
            {systemName, telephone, Flag(direct), Number(stationId), Number(m_campaignId)});
        return 0;
    });
}

}  // namespace orvo::campaign
