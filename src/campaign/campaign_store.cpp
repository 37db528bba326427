/*
 * Keeps a campaign in one SQLite file: its settings, its stations with their planned prices, and
 * the journal of attempts on each station. Create or OpenChecked makes the store, which owns the
 * connection and the statements kept on it; m_mutex guards both. Reads take the lock and turn rows
 * into records. Once the file exists, changes to stations, attempts and schedule go through Change
 * into CommitTogether, which puts a batch into one transaction with a savepoint for each. An
 * attempt goes from BeginAttempt to EndAttempt or WithdrawAttempt; RecoverInterrupted closes the
 * ones still open after a run broke off.
 */
#include "campaign/campaign_store.h"
#include "campaign/journal_lines.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <unordered_map>

#include <unistd.h>

namespace orvo::campaign {

namespace {

// An attempt with ended = 0 is still open: RecoverInterrupted finds it by that, and Links leaves
// it out. Rows of planned_price are inserted by position, so the order of its columns is part of
// the code in Create.
constexpr const char* kSchema = R"(
CREATE TABLE campaign (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE station (
  id INTEGER PRIMARY KEY, path TEXT NOT NULL, system_name TEXT NOT NULL, telephone TEXT NOT NULL,
  direct INTEGER NOT NULL, state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',
  attempts INTEGER NOT NULL DEFAULT 0, next_at INTEGER NOT NULL DEFAULT 0,
  link TEXT NOT NULL DEFAULT '', verified_at INTEGER NOT NULL DEFAULT 0,
  check_first INTEGER NOT NULL DEFAULT 0);
CREATE TABLE planned_price (
  station_id INTEGER NOT NULL REFERENCES station(id), product INTEGER NOT NULL,
  product_name TEXT NOT NULL, old_self INTEGER NOT NULL, old_mini INTEGER NOT NULL,
  old_full INTEGER NOT NULL, new_self INTEGER NOT NULL, new_mini INTEGER NOT NULL,
  new_full INTEGER NOT NULL, PRIMARY KEY (station_id, product));
CREATE TABLE attempt (
  id INTEGER PRIMARY KEY, station_id INTEGER NOT NULL REFERENCES station(id),
  started INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0, link TEXT NOT NULL,
  is_check INTEGER NOT NULL DEFAULT 0, result TEXT NOT NULL DEFAULT '',
  differences_sent TEXT NOT NULL DEFAULT '', verification TEXT NOT NULL DEFAULT '');
)";

// Added to files of the first schema when an attempt first records its cells.
// Which cells of a planned price are planned (a planned value may be the file's own). A file
// without it plans the cells whose new value differs from the old.
constexpr const char* kPlannedCellSchema = R"(
CREATE TABLE IF NOT EXISTS planned_cell (
  station_id INTEGER NOT NULL REFERENCES station(id), product INTEGER NOT NULL,
  kind INTEGER NOT NULL, PRIMARY KEY (station_id, product, kind));
)";

// Run by Create, and by EndAttempt on a file that lacks the table; IF NOT EXISTS lets both use the
// same text. The key allows one row for each product and kind of an attempt.
constexpr const char* kCellSchema = R"(
CREATE TABLE IF NOT EXISTS attempt_cell (
  attempt_id INTEGER NOT NULL REFERENCES attempt(id), product INTEGER NOT NULL,
  kind INTEGER NOT NULL, product_name TEXT NOT NULL, file_value INTEGER NOT NULL,
  console_value INTEGER NOT NULL, planned_value INTEGER NOT NULL,
  PRIMARY KEY (attempt_id, product, kind));
)";
// A station's attempts are looked up by station; files made before the index get it on open.
constexpr const char* kAttemptIndex = "CREATE INDEX IF NOT EXISTS attempt_station ON attempt (station_id)";

// StationFrom reads these columns by position: a column added or moved here must be moved there
// too. The text ends at the table's name so that callers can append WHERE or ORDER BY.
constexpr const char* kStationColumns =
    "SELECT id, path, system_name, telephone, direct, state, reason, attempts, next_at, link, verified_at, "
    "check_first FROM station";
// Read by position in PriceFrom: the three old values start at column 3, the three new ones at
// column 6, each in the order of the price kinds.
constexpr const char* kPriceColumns =
    "SELECT station_id, product, product_name, old_self, old_mini, old_full, new_self, new_mini, new_full "
    "FROM planned_price";
// Read by position in AttemptFrom.
constexpr const char* kAttemptColumns =
    "SELECT id, station_id, started, ended, link, is_check, result, differences_sent, verification FROM attempt";

// Stored as text in the campaign table and compared on open; any other value is refused. The
// tables and the index that an older file may lack do not raise it: the code looks for the tables
// before use and makes the index on open.
constexpr int kSchemaVersion = 1;

// Indexed by the value of StationState, so the order must follow the enum. The names are also what
// the file holds, and several SQL texts here spell them out; a changed name would make existing
// files unreadable.
const char* const kStateNames[] = {"pending", "running", "retry", "done", "failed"};

// The inverse of StationStateName. An unknown name throws instead of falling back to a state,
// since a wrong guess could send prices again or leave a station out.
StationState StateFromName(const std::string& name)
{
    // The bound is the number of names in kStateNames and has to grow with it.
    for (int i = 0; i < 5; ++i) {
        if (name == kStateNames[i]) return static_cast<StationState>(i);
    }
    throw CampaignStoreError("unknown station state \"" + name + "\" in the campaign file");
}

// A prepared statement; values are always bound, never pasted into the SQL.
class Statement {
public:
    // When the prepare fails, SQLite leaves m_statement null, so nothing is lost although the
    // destructor does not run for a constructor that throws.
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) Fail();
    }
    // One the store keeps prepared: made ready for its next use instead of finalised.
    Statement(sqlite3* db, sqlite3_stmt* kept) : m_db(db), m_statement(kept), m_kept(true) {}
    // A kept statement must be reset before its next use: SQLite refuses to bind values to one
    // that has been stepped and not reset. Clearing the bindings keeps the values of one use from
    // showing up in the next.
    ~Statement()
    {
        if (m_kept) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        } else {
            sqlite3_finalize(m_statement);
        }
    }
    // A copy would finalise the same sqlite3_stmt a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns of Int and Text count from 0. Returns the
    // statement so that calls can be chained up to Step.
    Statement& Bind(int index, std::int64_t value)
    {
        if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) Fail();
        return *this;
    }
    Statement& Bind(int index, const std::string& value)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be gone
        // before Step runs. The length is passed, so the text need not end at its first zero byte.
        if (sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
            Fail();
        }
        return *this;
    }
    // True while there is a row.
    bool Step()
    {
        // An INSERT, UPDATE or DELETE is carried out entirely by its first step and ends with
        // SQLITE_DONE, so for those one call does the work and its false result is ignored.
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) Fail();
        return false;
    }
    // A NULL column reads as 0; Links relies on this for a link without a successful attempt.
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string Text(int column) const
    {
        // The text is fetched before its length: sqlite3_column_text may convert the value, and
        // sqlite3_column_bytes then gives the size of the converted text. NULL becomes an empty
        // string.
        const auto* text = sqlite3_column_text(m_statement, column);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                             static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                               : std::string();
    }

private:
    // Takes the message of the connection's latest error, so it has to be called right after the
    // call that failed, before anything else uses the connection.
    [[noreturn]] void Fail() const { throw CampaignStoreError(sqlite3_errmsg(m_db)); }
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    // True if the store owns the statement and finalises it in its destructor; false if this
    // object does.
    bool m_kept = false;
};

// Turns the current row of a kStationColumns query into a record. The planned prices stay empty;
// the caller adds them from planned_price and planned_cell.
StationRecord StationFrom(const Statement& query)
{
    StationRecord s;
    s.id = query.Int(0);
    s.path = query.Text(1);
    s.systemName = query.Text(2);
    s.telephone = query.Text(3);
    s.direct = query.Int(4) != 0;
    s.state = StateFromName(query.Text(5));
    s.reason = query.Text(6);
    s.attempts = static_cast<int>(query.Int(7));
    s.nextAtMs = query.Int(8);
    s.link = query.Text(9);
    s.verifiedAtMs = query.Int(10);
    s.checkFirst = query.Int(11) != 0;
    return s;
}

// Turns the current row of a kPriceColumns query into a price; column 0, the station, is for the
// caller. Kind 1, for example, takes its old value from column 4 and its new one from column 7.
// Which cells are planned is not set here but in AddPlannedCells.
PlannedPrice PriceFrom(const Statement& prices)
{
    PlannedPrice price;
    price.product = static_cast<int>(prices.Int(1));
    price.productName = prices.Text(2);
    for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
        price.before[kind] = static_cast<std::uint16_t>(prices.Int(3 + static_cast<int>(kind)));
        price.after[kind] = static_cast<std::uint16_t>(prices.Int(6 + static_cast<int>(kind)));
    }
    return price;
}

// Turns the current row of a kAttemptColumns query into a record, without its cells. The
// differences are one text column, written with JoinLines in EndAttempt and split again here.
AttemptRecord AttemptFrom(const Statement& query)
{
    AttemptRecord a;
    a.id = query.Int(0);
    a.stationId = query.Int(1);
    a.startedMs = query.Int(2);
    a.endedMs = query.Int(3);
    a.link = query.Text(4);
    a.check = query.Int(5) != 0;
    a.result = query.Text(6);
    a.differencesSent = SplitLines(query.Text(7));
    a.verification = query.Text(8);
    return a;
}

sqlite3* OpenDatabase(const std::string& path, int flags)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves the connection without a lock of its own: the store's m_mutex has
    // to keep threads apart. Even a failed open normally hands back a handle, which holds the
    // message and must still be closed; it is null only when memory ran out.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw CampaignStoreError(path + ": " + message);
    }
    // A lock held by another connection is waited for up to 5 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// A read of a WAL database failed because its shared-memory file cannot be made, and there is
// no journal that an immutable reading would miss.
bool CannotShareWal(sqlite3* db, const std::string& path)
{
    // The low byte of an extended code is its primary code: SQLITE_READONLY_CANTINIT is 1288, and
    // 1288 & 0xff is 8, SQLITE_READONLY. The connection must not have been used since the read
    // that failed.
    const int code = sqlite3_extended_errcode(db);
    // SQLITE_READONLY_CANTINIT, SQLITE_READONLY_DIRECTORY and the like, or no file at all.
    if ((code & 0xff) != SQLITE_CANTOPEN && (code & 0xff) != SQLITE_READONLY) return false;
    std::error_code error;
    const auto walSize = std::filesystem::file_size(path + "-wal", error);
    // A journal with content may hold committed pages that are not yet in the main file, and an
    // immutable reading would pass over them. With no journal, or an empty one, the main file is
    // complete.
    return error || walSize == 0;
}

// Builds the file URI for a reading without locks or shared memory: immutable=1 tells SQLite that
// the file will not change. Other bytes than letters, digits and / . - _ ~ are percent-encoded, so
// a ? or # in a file name does not end the path; a space, 0x20, becomes %20.
std::string ImmutableUri(const std::string& path)
{
    std::string uri = "file:";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : std::filesystem::absolute(path).string()) {
        // Unsigned, because isalnum is undefined for negative values and the shifts below need 0
        // to 255.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        }
    }
    return uri + "?immutable=1";
}

// Files made before a table was added are still opened, so the code asks here before it reads
// planned_cell or attempt_cell; a query on a missing table would throw.
bool HasTable(sqlite3* db, const char* name)
{
    Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.Bind(1, std::string(name));
    return query.Step();
}

// One row for each planned kind and none for the others: the absence of a row is what
// AddPlannedCells reads as not planned. Create calls it inside its transaction.
void WritePlannedCells(sqlite3* db, std::int64_t stationId, const PlannedPrice& price)
{
    for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
        if (!price.Planned(kind)) continue;
        Statement add(db, "INSERT INTO planned_cell VALUES (?, ?, ?)");
        add.Bind(1, stationId).Bind(2, price.product).Bind(3, static_cast<std::int64_t>(kind)).Step();
    }
}

// The planned cells of these stations' prices, in one pass; stationId 0: of every station.
constexpr const char* kHasTable = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?";

// The planned cells the query (station_id, product, kind) gives, onto the stations' prices.
void AddPlannedCells(Statement& query, const std::vector<StationRecord*>& stations)
{
    // Keyed by station and product. A new entry starts with all kinds false, so a price with rows
    // only for kinds 0 and 2 ends as true, false, true.
    std::map<std::pair<std::int64_t, int>, std::array<bool, kPriceKinds>> cells;
    while (query.Step()) {
        const auto kind = static_cast<std::size_t>(query.Int(2));
        // A kind out of range is passed over, as it would index beyond the array; a negative one
        // turns into a huge unsigned value and is caught by the same test.
        if (kind < kPriceKinds) cells[{query.Int(0), static_cast<int>(query.Int(1))}][kind] = true;
    }
    for (StationRecord* station : stations) {
        for (PlannedPrice& price : station->planned) {
            const auto found = cells.find({station->id, price.product});
            // The rows replace the price's cells as a whole. A price without any row keeps the
            // cells it came with.
            if (found != cells.end()) price.cells = found->second;
        }
    }
}

// Reads the table in one query for all stations. Without the table the prices stay as PriceFrom
// made them.
void ReadPlannedCells(sqlite3* db, const std::vector<StationRecord*>& stations)
{
    if (!HasTable(db, "planned_cell")) return;
    Statement query(db, "SELECT station_id, product, kind FROM planned_cell");
    AddPlannedCells(query, stations);
}

// Every attempt's cells in one pass (attempts in any order).
void AddAllCells(sqlite3* db, std::vector<AttemptRecord>& attempts)
{
    if (!HasTable(db, "attempt_cell")) return;
    std::unordered_map<std::int64_t, AttemptRecord*> byId;
    // The map points into the vector, which must not grow or be reordered until the rows are
    // handed out.
    for (AttemptRecord& a : attempts) byId[a.id] = &a;
    Statement query(
        db,
        "SELECT attempt_id, product, kind, product_name, file_value, console_value, planned_value FROM "
        "attempt_cell ORDER BY attempt_id, product, kind");
    while (query.Step()) {
        const auto it = byId.find(query.Int(0));
        if (it == byId.end()) continue;
        // The name, column 3, goes before the kind, column 2: the braces follow the order of
        // CellAttempt's fields, not that of the query.
        it->second->cells.push_back({static_cast<int>(query.Int(1)), query.Text(3), static_cast<int>(query.Int(2)),
                                     static_cast<std::uint16_t>(query.Int(4)),
                                     static_cast<std::uint16_t>(query.Int(5)),
                                     static_cast<std::uint16_t>(query.Int(6))});
    }
}

// The cells of a single attempt, by product and kind; empty for a file without the table. Attempts
// calls it once for each attempt of a station, while AllAttempts uses AddAllCells to avoid a query
// per attempt.
std::vector<CellAttempt> ReadCells(sqlite3* db, std::int64_t attemptId)
{
    std::vector<CellAttempt> cells;
    if (!HasTable(db, "attempt_cell")) return cells;
    Statement query(db,
                    "SELECT product, kind, product_name, file_value, console_value, planned_value FROM "
                    "attempt_cell WHERE attempt_id = ? ORDER BY product, kind");
    query.Bind(1, attemptId);
    while (query.Step()) {
        cells.push_back({static_cast<int>(query.Int(0)), query.Text(2), static_cast<int>(query.Int(1)),
                         static_cast<std::uint16_t>(query.Int(3)), static_cast<std::uint16_t>(query.Int(4)),
                         static_cast<std::uint16_t>(query.Int(5))});
    }
    return cells;
}

}  // namespace

// The result is also what the station's state column stores, so it is not free text for display.
const char* StationStateName(StationState state) { return kStateNames[static_cast<int>(state)]; }

// The state in words, with what matters for it: the link while running, the reason after a
// failure, the time and any reason while waiting for a retry.
std::string StationRecord::StateText() const
{
    switch (state) {
    case StationState::kPending: return "pending";
    case StationState::kRunning: return "running on " + link;
    case StationState::kDone: return "done";
    case StationState::kFailed: return "failed: " + reason;
    case StationState::kRetry: {
        // Milliseconds become whole seconds: 90500 gives 90, shown as 00:01:30 where local time is
        // UTC. If the time cannot be converted, the text stays "?".
        const std::time_t when = static_cast<std::time_t>(nextAtMs / 1000);
        std::tm local{};
        char text[16] = "?";
        if (localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
        return std::string("retry at ") + text + (reason.empty() ? "" : " (" + reason + ")");
    }
    }
    return "?";
}

// Takes over the connection, and closes it itself if the setup fails. The group gets
// CommitTogether as the function that writes a batch.
CampaignStore::CampaignStore(sqlite3* db, bool readOnly)
    : m_db(db), m_group([this](const std::vector<GroupCommit::Change*>& batch) { CommitTogether(batch); })
{
    try {
        if (!readOnly) {
            // Changing the journal mode writes to the file, so a read-only store leaves both
            // settings alone. With synchronous FULL a commit waits until the journal is on the
            // disk, so the record of an attempt outlives a power cut.
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=FULL");
        }
        // Set on every open because SQLite keeps this per connection and not in the file.
        // BeginAttempt and WithdrawAttempt get their refusals from it.
        Exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        // Not a database: the destructor does not run for a constructor that throws.
        sqlite3_close(m_db);
        throw;
    }
}

CampaignStore::~CampaignStore()
{
    // Statements go before the connection: sqlite3_close refuses to close one that still has
    // unfinalised statements.
    for (const auto& [sql, statement] : m_kept) sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

// Finds a statement by its SQL text, or prepares and stores it at first use. The caller holds
// m_mutex, and only one Statement at a time may use a given text, since both would step and bind
// the same sqlite3_stmt. The texts should be fixed, with values bound: the map keeps each one
// until the store closes.
sqlite3_stmt* CampaignStore::Kept(const std::string& sql) const
{
    auto found = m_kept.find(sql);
    if (found == m_kept.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(statement);
            throw CampaignStoreError(sqlite3_errmsg(m_db));
        }
        found = m_kept.emplace(sql, statement).first;
    }
    return found->second;
}

// Runs SQL without values; unlike a Statement it takes several commands in one text, as kSchema
// needs.
void CampaignStore::Exec(const std::string& sql) const
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the message is freed, as the exception outlives it.
        const std::string text = message != nullptr ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        throw CampaignStoreError(text);
    }
}

// Runs the body whole or not at all; Create uses it to fill a new file. IMMEDIATE takes the write
// lock at the start, so a file held by another program fails before any work is done.
void CampaignStore::Transaction(const std::function<void()>& body) const
{
    Exec("BEGIN IMMEDIATE");
    try {
        body();
        Exec("COMMIT");
    } catch (...) {
        // Called directly and its result ignored: a failing rollback must not replace the error
        // that is on its way to the caller.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The body runs in CommitTogether with m_mutex already held, so it must not call a method that
// locks. That is why the bodies below use ReadStation and not Station.
void CampaignStore::Change(const std::function<void()>& body) { m_group.Run(body); }

// Applies the changes in order and commits them together, so one wait for the disk serves them
// all. Each gets its own outcome in error: if the second of three throws, only its savepoint is
// undone, the first and third are committed, and Commits rises by 1.
void CampaignStore::CommitTogether(const std::vector<GroupCommit::Change*>& batch)
{
    std::lock_guard lock(m_mutex);
    std::vector<GroupCommit::Change*> applied;  // in the open transaction
    bool open = false;
    // The transaction is gone: the changes applied in it are not in the file.
    const auto lose = [&](const std::exception_ptr& why) {
        // The result is ignored, since SQLite may have ended the transaction already and then has
        // nothing to roll back.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (GroupCommit::Change* change : applied) change->error = why;
        applied.clear();
        // The next change of the batch, if there is one, begins a new transaction.
        open = false;
    };
    for (std::size_t i = 0; i < batch.size(); ++i) {
        GroupCommit::Change* change = batch[i];
        if (!open) {
            try {
                Statement(m_db, Kept("BEGIN IMMEDIATE")).Step();
                open = true;
            } catch (...) {
                // The file cannot be written now (another program holds it): nor for the rest.
                for (std::size_t rest = i; rest < batch.size(); ++rest)
                    batch[rest]->error = std::current_exception();
                // No applied change is left behind here: the transaction is closed only at the
                // start or after lose, which has emptied the list.
                return;
            }
        }
        try {
            // Kept prepared, as the changes' own statements: they are run with the lock held.
            Statement(m_db, Kept("SAVEPOINT change")).Step();
            (*change->apply)();
            // RELEASE folds the change into the surrounding transaction; it is on the disk only
            // after the COMMIT below.
            Statement(m_db, Kept("RELEASE change")).Step();
            applied.push_back(change);
        } catch (...) {
            change->error = std::current_exception();
            // Undone alone; unless SQLite ended the whole transaction (a full disk, an I/O
            // error), which took the changes before it along.
            if (sqlite3_get_autocommit(m_db) != 0 ||
                sqlite3_exec(m_db, "ROLLBACK TO change; RELEASE change", nullptr, nullptr, nullptr) != SQLITE_OK) {
                // Reached when no transaction is open any more or the savepoint cannot be undone.
                // The earlier changes are then lost as well and get this change's error.
                lose(change->error);
            }
        }
    }
    // True for an empty batch, or when the last change lost the transaction.
    if (!open) return;
    try {
        Statement(m_db, Kept("COMMIT")).Step();
        // Counts transactions and not changes, and only after the COMMIT succeeded.
        ++m_commits;
    } catch (...) {
        // A COMMIT that fails, for example as busy, can leave the transaction open; it is rolled
        // back, and each change that had been applied reports the failure.
        lose(std::current_exception());
    }
}

std::uint64_t CampaignStore::Commits() const
{
    std::lock_guard lock(m_mutex);
    return m_commits;
}

namespace {
// The schedule's rows of the campaign table.
constexpr const char* kNotBeforeKey = "not_before";
constexpr const char* kDeadlineKey = "deadline";
constexpr const char* kZoneKey = "zone";
constexpr const char* kSetClockKey = "set_clock";

// Writes all four rows, whether set or not, so that a time taken back is overwritten with 0. The
// caller supplies the transaction, which keeps a reader from seeing half a schedule.
void WriteSchedule(sqlite3* db, const CampaignSchedule& schedule)
{
    const auto setting = [db](const char* key, const std::string& value) {
        // OR REPLACE serves both callers: Create, where the keys do not exist yet, and
        // SetSchedule, where they do.
        Statement(db, "INSERT OR REPLACE INTO campaign (key, value) VALUES (?, ?)")
            .Bind(1, std::string(key))
            .Bind(2, value)
            .Step();
    };
    setting(kNotBeforeKey, std::to_string(schedule.notBeforeMs));
    setting(kDeadlineKey, std::to_string(schedule.deadlineMs));
    setting(kZoneKey, schedule.zone);
    setting(kSetClockKey, schedule.setClock ? "1" : "0");
}
}  // namespace

// Makes the file and fills it in a single transaction: if one station cannot be inserted, no
// tables or rows of the campaign remain. An existing file is never overwritten. Stations start as
// pending, with the other columns at their defaults.
std::unique_ptr<CampaignStore> CampaignStore::Create(const std::string& path, const std::string& name,
                                                     const std::vector<NewStation>& stations, std::int64_t nowMs,
                                                     const CampaignSchedule& schedule)
{
    std::error_code error;
    if (std::filesystem::exists(path, error)) throw CampaignStoreError(path + " already exists");
    std::unique_ptr<CampaignStore> store(
        new CampaignStore(OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)));
    std::lock_guard lock(store->m_mutex);
    store->Transaction([&] {
        store->Exec(kSchema);
        store->Exec(kCellSchema);
        store->Exec(kPlannedCellSchema);
        store->Exec(kAttemptIndex);
        sqlite3* db = store->m_db;
        const auto setting = [db](const std::string& key, const std::string& value) {
            Statement(db, "INSERT INTO campaign (key, value) VALUES (?, ?)").Bind(1, key).Bind(2, value).Step();
        };
        setting("schema", std::to_string(kSchemaVersion));
        setting("name", name);
        setting("created", std::to_string(nowMs));
        WriteSchedule(db, schedule);
        for (const NewStation& station : stations) {
            Statement insert(db,
                             "INSERT INTO station (path, system_name, telephone, direct, state) VALUES (?, ?, ?, "
                             "?, 'pending')");
            insert.Bind(1, station.path)
                .Bind(2, station.systemName)
                .Bind(3, station.telephone)
                .Bind(4, station.direct ? 1 : 0);
            insert.Step();
            // Read before the prices are inserted: those inserts change the connection's last row
            // id too.
            const std::int64_t id = sqlite3_last_insert_rowid(db);
            for (const PlannedPrice& price : station.planned) {
                Statement add(db, "INSERT INTO planned_price VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
                add.Bind(1, id).Bind(2, price.product).Bind(3, price.productName);
                // Parameters 4 to 6 are the old values and 7 to 9 the new; kind 2, for example,
                // binds 6 and 9.
                for (int kind = 0; kind < kPriceKinds; ++kind) {
                    add.Bind(4 + kind, price.before[static_cast<std::size_t>(kind)]);
                    add.Bind(7 + kind, price.after[static_cast<std::size_t>(kind)]);
                }
                add.Step();
                WritePlannedCells(db, id, price);
            }
        }
    });
    return store;
}

std::unique_ptr<CampaignStore> CampaignStore::Open(const std::string& path) { return OpenChecked(path, false); }

std::unique_ptr<CampaignStore> CampaignStore::OpenReadOnly(const std::string& path)
{
    return OpenChecked(path, true);
}

// Turns away what is not a campaign of this schema before anyone gets a store. The checks on the
// file come before SQLite opens it; then the schema row is read, with a second try as an immutable
// file for readers who cannot share the journal.
std::unique_ptr<CampaignStore> CampaignStore::OpenChecked(const std::string& path, bool readOnly)
{
    std::error_code error;
    // A folder or another special file is refused here as well.
    if (!std::filesystem::is_regular_file(path, error)) throw CampaignStoreError(path + " does not exist");
    // An empty file would become a database at the first write; it is not a campaign.
    if (std::filesystem::file_size(path, error) == 0 && !error)
        throw CampaignStoreError(path + " is not a campaign");
    if (!readOnly) {
        // The folder must be writable too, because SQLite creates the journal and the
        // shared-memory file beside the campaign. Taken from the absolute path, as a bare file
        // name has no parent.
        const std::string folder = std::filesystem::absolute(path).parent_path().string();
        // SQLite opens a write-protected file read-only without a word; the run would then fail
        // at its first step, after printing what it was about to do.
        if (::access(path.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) {
            throw CampaignStoreError(path +
                                     " is read-only here; it cannot be run (status and report can read it)");
        }
    }
    std::unique_ptr<CampaignStore> store(
        new CampaignStore(OpenDatabase(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE), readOnly));
    std::string schemaVersion;
    // SchemaVersion leaves the text empty when the read fails, so the branch after this one
    // catches each failure that an immutable reading cannot help with.
    if (!store->SchemaVersion(schemaVersion) && readOnly && CannotShareWal(store->m_db, path)) {
        // A reader who may not create the shared-memory file beside a campaign that no run has
        // open (no journal left over) reads the file as it stands.
        store.reset(
            new CampaignStore(OpenDatabase(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI), true));
        if (!store->SchemaVersion(schemaVersion)) throw CampaignStoreError(path + " is not a campaign");
    } else if (schemaVersion.empty()) {
        throw CampaignStoreError(path + " is not a campaign");
    }
    // A file with another version, or with no schema row, arrives here as "?".
    if (schemaVersion != std::to_string(kSchemaVersion)) {
        throw CampaignStoreError(path + " is not a campaign file of this version");
    }
    // Only speed depends on the index: a file that cannot take it now is still read.
    if (!readOnly) {
        try {
            store->Exec(kAttemptIndex);
        } catch (const CampaignStoreError&) {
        }
    }
    return store;
}

// False means the table could not be read, and version is then left as it was. True means it
// could: version is the known number, or "?" for any other value or a missing row, so it is never
// empty after a success.
bool CampaignStore::SchemaVersion(std::string& version) const
{
    std::lock_guard lock(m_mutex);
    try {
        Statement schema(m_db, "SELECT value FROM campaign WHERE key = 'schema'");
        version = schema.Step() ? schema.Text(0) : std::string();
        if (version != std::to_string(kSchemaVersion)) version = "?";
        return true;
    } catch (const CampaignStoreError&) {
        return false;  // not a database, or one without our tables
    }
}

std::string CampaignStore::Name() const
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT value FROM campaign WHERE key = 'name'");
    return query.Step() ? query.Text(0) : std::string();
}

std::string CampaignStore::Path() const
{
    std::lock_guard lock(m_mutex);
    const char* path = sqlite3_db_filename(m_db, "main");
    return path != nullptr ? path : std::string();
}

// UTC milliseconds, as given to Create; 0 if the row is missing.
std::int64_t CampaignStore::CreatedMs() const
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT value FROM campaign WHERE key = 'created'");
    return query.Step() ? std::stoll(query.Text(0)) : 0;
}

// All stations in the order of their ids, with prices and planned cells, from a fixed number of
// queries however many stations there are.
std::vector<StationRecord> CampaignStore::Stations() const
{
    std::lock_guard lock(m_mutex);
    std::vector<StationRecord> stations;
    Statement query(m_db, (std::string(kStationColumns) + " ORDER BY id").c_str());
    while (query.Step()) stations.push_back(StationFrom(query));
    // Both in station order: the prices are handed out in one pass.
    Statement prices(m_db, (std::string(kPriceColumns) + " ORDER BY station_id, product").c_str());
    // Walks both lists side by side. With stations 1, 2, 3 and prices for 1, 1, 3, the first two
    // rows go to station 1; the third moves the position past 2 to 3. Both queries must stay
    // sorted by station for this.
    auto station = stations.begin();
    while (prices.Step()) {
        const std::int64_t id = prices.Int(0);
        while (station != stations.end() && station->id < id) ++station;
        if (station == stations.end()) break;
        // A price whose station is not in the list is passed over.
        if (station->id == id) station->planned.push_back(PriceFrom(prices));
    }
    // The addresses are taken only now that the vector is complete; adding stations could have
    // moved them.
    std::vector<StationRecord*> all;
    for (StationRecord& s : stations) all.push_back(&s);
    ReadPlannedCells(m_db, all);
    return stations;
}

std::optional<StationRecord> CampaignStore::Station(std::int64_t stationId) const
{
    std::lock_guard lock(m_mutex);
    return ReadStation(stationId);
}

// Does the work of Station without locking: the caller holds m_mutex. Inside a change it sees what
// that change has written so far. It uses kept statements, since BeginAttempt and EndAttempt can
// call it for every attempt.
std::optional<StationRecord> CampaignStore::ReadStation(std::int64_t stationId) const
{
    Statement query(m_db, Kept(std::string(kStationColumns) + " WHERE id = ?"));
    query.Bind(1, stationId);
    if (!query.Step()) return std::nullopt;
    StationRecord station = StationFrom(query);
    Statement prices(m_db, Kept(std::string(kPriceColumns) + " WHERE station_id = ? ORDER BY product"));
    prices.Bind(1, stationId);
    while (prices.Step()) station.planned.push_back(PriceFrom(prices));
    // The same question as HasTable, through a kept statement.
    Statement table(m_db, Kept(kHasTable));
    if (table.Bind(1, std::string("planned_cell")).Step()) {
        Statement cells(m_db, Kept("SELECT station_id, product, kind FROM planned_cell WHERE station_id = ?"));
        cells.Bind(1, stationId);
        AddPlannedCells(cells, {&station});
    }
    return station;
}

// One station's attempts, oldest first, each with its cells; empty for an unknown station.
std::vector<AttemptRecord> CampaignStore::Attempts(std::int64_t stationId) const
{
    std::lock_guard lock(m_mutex);
    std::vector<AttemptRecord> attempts;
    Statement query(m_db, (std::string(kAttemptColumns) + " WHERE station_id = ? ORDER BY id").c_str());
    query.Bind(1, stationId);
    while (query.Step()) attempts.push_back(AttemptFrom(query));
    for (AttemptRecord& a : attempts) a.cells = ReadCells(m_db, a.id);
    return attempts;
}

// Attempts of all stations, grouped by station and oldest first within each.
std::vector<AttemptRecord> CampaignStore::AllAttempts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AttemptRecord> attempts;
    Statement query(m_db, (std::string(kAttemptColumns) + " ORDER BY station_id, id").c_str());
    while (query.Step()) attempts.push_back(AttemptFrom(query));
    AddAllCells(m_db, attempts);
    return attempts;
}

std::vector<LinkSummary> CampaignStore::Links() const
{
    std::lock_guard lock(m_mutex);
    std::vector<LinkSummary> links;
    // A LIKE test yields 0 or 1, so its SUM counts the successes. The CASE has no ELSE, so AVG
    // skips other attempts: successes of 1000 and 2000 ms and a failure of 9000 ms give 1500.
    // Attempts still open are left out, as they have no duration yet.
    Statement query(m_db,
                    "SELECT link, COUNT(*), SUM(result LIKE 'done%'), "
                    "CAST(ROUND(AVG(CASE WHEN result LIKE 'done%' THEN ended - started END)) AS INTEGER) "
                    "FROM attempt WHERE ended > 0 GROUP BY link ORDER BY link");
    while (query.Step()) {
        // The successes, column 2, are passed before the number of attempts, column 1.
        links.push_back(
            {query.Text(0), static_cast<int>(query.Int(2)), static_cast<int>(query.Int(1)), query.Int(3)});
    }
    return links;
}

// Puts the journal in order after a run that ended in the middle of attempts, and returns how many
// stations it put back. It takes every running station for interrupted, so it must not be called
// while a run is working on the same campaign.
int CampaignStore::RecoverInterrupted(std::int64_t nowMs)
{
    int count = 0;
    Change([&] {
        Statement attempts(m_db, "UPDATE attempt SET ended = ?, result = 'interrupted' WHERE ended = 0");
        attempts.Bind(1, nowMs).Step();
        // check_first marks that the last attempt's outcome is unknown; EndAttempt clears it. The
        // count of attempts is left alone.
        Statement stations(m_db, "UPDATE station SET state = 'pending', check_first = 1 WHERE state = 'running'");
        stations.Step();
        // Gives the rows of the latest statement only, so it has to follow the update of the
        // stations directly.
        count = sqlite3_changes(m_db);
    });
    return count;
}

// Marks the station as running and opens an attempt in the same change, so the file never shows
// one without the other. Returns the id that EndAttempt or WithdrawAttempt needs. An unknown
// station is refused by the foreign key of the INSERT.
std::int64_t CampaignStore::BeginAttempt(std::int64_t stationId, const std::string& link, bool check,
                                         std::int64_t nowMs, StationRecord* after)
{
    std::int64_t id = 0;
    Change([&] {
        Statement station(m_db, Kept("UPDATE station SET state = 'running', link = ? WHERE id = ?"));
        station.Bind(1, link).Bind(2, stationId).Step();
        Statement attempt(m_db,
                          Kept("INSERT INTO attempt (station_id, started, link, is_check) VALUES (?, ?, ?, ?)"));
        attempt.Bind(1, stationId).Bind(2, nowMs).Bind(3, link).Bind(4, check ? 1 : 0).Step();
        // Still the attempt's id, as no other insert can come between: m_mutex is held.
        id = sqlite3_last_insert_rowid(m_db);
        // Read inside the change's own savepoint: the station as this change left it.
        if (after != nullptr) *after = ReadStation(stationId).value_or(StationRecord{});
    });
    return id;
}

// Closes the attempt, stores its cells and moves the station to its next state in one change. If
// given, after is filled before the shared COMMIT, so it is valid only if that commit succeeds.
void CampaignStore::EndAttempt(std::int64_t attemptId, std::int64_t stationId, const AttemptEnd& end,
                               std::int64_t nowMs, StationRecord* after)
{
    Change([&] {
        Statement attempt(
            m_db,
            Kept("UPDATE attempt SET ended = ?, result = ?, differences_sent = ?, verification = ? WHERE id = ?"));
        attempt.Bind(1, nowMs)
            .Bind(2, end.result)
            .Bind(3, JoinLines(end.differencesSent))
            .Bind(4, end.verification);
        attempt.Bind(5, attemptId).Step();
        // Without cells the table is not needed, and an older file stays without it.
        if (!end.cells.empty()) {
            bool made = false;
            {
                // The inner block hands the kept statement back before ReadStation, further down,
                // uses the same SQL text.
                Statement table(m_db, Kept(kHasTable));
                made = table.Bind(1, std::string("attempt_cell")).Step();
            }
            // Runs inside the open transaction, so the new table disappears again if this change
            // is undone.
            if (!made) Exec(kCellSchema);
            for (const CellAttempt& cell : end.cells) {
                // Made anew for each cell, so that the destructor resets the kept statement before
                // the next values are bound. If a product and kind comes twice, the later one
                // stays.
                Statement add(m_db, Kept("INSERT OR REPLACE INTO attempt_cell VALUES (?, ?, ?, ?, ?, ?, ?)"));
                add.Bind(1, attemptId).Bind(2, cell.product).Bind(3, cell.kind).Bind(4, cell.productName);
                add.Bind(5, cell.file).Bind(6, cell.console).Bind(7, cell.planned).Step();
            }
        }
        Statement station(
            m_db, Kept("UPDATE station SET state = ?, reason = ?, attempts = attempts + ?, next_at = ?, "
                       "verified_at = CASE WHEN ? > 0 THEN ? ELSE verified_at END, check_first = 0 WHERE id = ?"));
        // The count grows by 1 or 0, so an attempt that does not count leaves it as it is.
        station.Bind(1, std::string(StationStateName(end.state))).Bind(2, end.reason).Bind(3, end.counts ? 1 : 0);
        // The verification time is bound twice, for the test and for the value. With 0 the station
        // keeps the time of its earlier verification.
        station.Bind(4, end.nextAtMs)
            .Bind(5, end.verifiedAtMs)
            .Bind(6, end.verifiedAtMs)
            .Bind(7, stationId)
            .Step();
        if (after != nullptr) *after = ReadStation(stationId).value_or(StationRecord{});
    });
}

// Takes an attempt back as if it had not begun: the row goes, and state and link, the two station
// columns BeginAttempt sets, return to their values in before. That record must therefore have
// been read before BeginAttempt.
void CampaignStore::WithdrawAttempt(std::int64_t attemptId, const StationRecord& before)
{
    Change([&] {
        // The foreign key of attempt_cell refuses this once cells have been stored for the
        // attempt.
        Statement(m_db, "DELETE FROM attempt WHERE id = ?").Bind(1, attemptId).Step();
        Statement station(m_db, "UPDATE station SET state = ?, link = ? WHERE id = ?");
        station.Bind(1, std::string(StationStateName(before.state)))
            .Bind(2, before.link)
            .Bind(3, before.id)
            .Step();
    });
}

// Replaces how the station is reached, leaving its state, prices and attempts untouched. An
// unknown id changes nothing.
void CampaignStore::SetIdentity(std::int64_t stationId, const std::string& systemName,
                                const std::string& telephone, bool direct)
{
    Change([&] {
        Statement station(m_db, "UPDATE station SET system_name = ?, telephone = ?, direct = ? WHERE id = ?");
        station.Bind(1, systemName).Bind(2, telephone).Bind(3, direct ? 1 : 0).Bind(4, stationId).Step();
    });
}

// Rows that are missing leave their fields at the defaults, so a campaign without a stored
// schedule has no time limits and does not set clocks.
CampaignSchedule CampaignStore::Schedule() const
{
    std::lock_guard lock(m_mutex);
    CampaignSchedule schedule;
    Statement query(m_db, "SELECT key, value FROM campaign WHERE key IN (?, ?, ?, ?)");
    query.Bind(1, std::string(kNotBeforeKey))
        .Bind(2, std::string(kDeadlineKey))
        .Bind(3, std::string(kZoneKey))
        .Bind(4, std::string(kSetClockKey));
    while (query.Step()) {
        const std::string key = query.Text(0);
        const std::string value = query.Text(1);
        std::int64_t number = 0;
        // Tried on every value; text that is no number, such as the zone "CET", leaves 0, which
        // the zone's branch does not use.
        std::from_chars(value.data(), value.data() + value.size(), number);
        if (key == kNotBeforeKey) schedule.notBeforeMs = number;
        if (key == kDeadlineKey) schedule.deadlineMs = number;
        if (key == kZoneKey) schedule.zone = value;
        if (key == kSetClockKey) schedule.setClock = number != 0;
    }
    return schedule;
}

// Replaces the whole schedule: a field left at its default clears what was stored before.
void CampaignStore::SetSchedule(const CampaignSchedule& schedule)
{
    Change([&] { WriteSchedule(m_db, schedule); });
}

// Fails a station that is still waiting when the deadline has passed, and returns it as it then
// stands. A station that is running, done, already failed or unknown stays as it is, and the
// result is empty; the state is tested in the UPDATE itself, so no other change can slip in
// between.
std::optional<StationRecord> CampaignStore::MissDeadline(std::int64_t stationId)
{
    std::optional<StationRecord> after;
    Change([&] {
        Statement station(m_db,
                          "UPDATE station SET state = 'failed', reason = ?, next_at = 0 WHERE id = ? AND state IN "
                          "('pending', 'retry')");
        station.Bind(1, std::string(kMissedDeadline)).Bind(2, stationId).Step();
        // Must follow the update directly: it tells whether that statement matched the station.
        if (sqlite3_changes(m_db) > 0) after = ReadStation(stationId);
    });
    return after;
}

}  // namespace orvo::campaign
