#pragma once
// One libpq connection to a campaign database. Values always travel as parameters
// (PQexecParams), never pasted into the SQL. Failures throw PgError with libpq's message, which
// never holds the password: the connection string is not repeated in any text.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace orvo::campaign {

class PgError : public std::runtime_error {
public:
    // lost: the server went away (the statement may or may not have been carried out).
    PgError(const std::string& message, bool lost) : std::runtime_error(message), m_lost(lost) {}
    bool Lost() const { return m_lost; }

private:
    bool m_lost;
};

// The rows of one statement. Text columns; NULL reads as an empty string.
class PgRows {
public:
    explicit PgRows(pg_result* result);
    ~PgRows();
    PgRows(PgRows&& other) noexcept;
    PgRows& operator=(PgRows&&) = delete;
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    int Count() const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Affected() const;
    std::string Text(int row, int column) const;
    std::int64_t Int(int row, int column) const;
    bool Null(int row, int column) const;

private:
    pg_result* m_result;
};

// How long a connect waits for a server that takes the connection and never answers, unless the
// connection string's connect_timeout (or PGCONNECT_TIMEOUT) names its own.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout = std::chrono::seconds(10);

// Ends a connect under way on another thread at once; once raised, every connect through it
// ends at once until it is cleared.
class PgConnectCancel {
public:
    PgConnectCancel();
    ~PgConnectCancel();
    PgConnectCancel(const PgConnectCancel&) = delete;
    PgConnectCancel& operator=(const PgConnectCancel&) = delete;

    void Cancel();
    void Clear();
    int Event() const { return m_event; }

private:
    int m_event;
};

struct PgConnectOptions {
    std::chrono::milliseconds timeout = kDefaultConnectTimeout;
    // Shared with whoever may give up the wait; null: it cannot be cancelled.
    std::shared_ptr<PgConnectCancel> cancel;
};

class PgConnection {
public:
    // conninfo: "postgresql://user@host:port/dbname" or "key=value ..."; libpq's environment
    // variables, ~/.pgpass and TLS settings apply as libpq documents them. A server that does
    // not answer is waited for options.timeout at most, and a cancel ends the wait at once.
    explicit PgConnection(const std::string& conninfo, PgConnectOptions options = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A parameter that is nullopt goes as SQL NULL.
    PgRows Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // Several statements of our own, without parameters (the schema's migrations).
    void ExecScript(const char* sql);
    bool Healthy() const;
    // The notifications on channel with this payload that have arrived, without waiting
    // (after LISTEN channel); 0 as well when the server is gone.
    int TakeNotifications(const std::string& channel, const std::string& payload);
    // Every notification that has arrived (channel, payload), without waiting; none as well
    // when the server is gone.
    std::vector<std::pair<std::string, std::string>> TakeNotifications();
    // After the server went away: connects again with the same settings, as boundedly and
    // cancellably as the first time; false while it is still unreachable.
    bool Reconnect();
    // From any thread: ends a Reconnect under way at once, and every one after it until
    // AllowConnects.
    void CancelConnects();
    void AllowConnects();

private:
    PgRows Checked(pg_result* result);
    pg_conn* m_conn;
    PgConnectOptions m_options;
};

// A connection string with any password in it replaced, for messages.
std::string RedactConninfo(const std::string& conninfo);
// Whether the connection string carries a password of its own.
bool ConninfoHasPassword(const std::string& conninfo);

}  // namespace orvo::campaign
