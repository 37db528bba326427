#include "campaign/pg_connection.h"

#include "link/fd_io.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <regex>
#include <string_view>

namespace orvo::campaign {

namespace {

std::string Trimmed(const char* text)
{
    std::string message = text != nullptr ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

// How long a connect may wait: the connection's own connect_timeout when it has one (from the
// string or PGCONNECT_TIMEOUT; 0 or less: no limit, 1 counts as 2 s, as libpq takes them),
// otherwise the program's. Zero: no limit.
std::chrono::milliseconds ConnectLimit(pg_conn* conn, std::chrono::milliseconds programs)
{
    std::optional<long> seconds;
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
            if (std::string_view(option->keyword) != "connect_timeout" || option->val == nullptr) continue;
            const std::string_view text = option->val;
            long value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!text.empty() && error == std::errc() && end == text.data() + text.size()) seconds = value;
        }
        PQconninfoFree(options);
    }
    if (!seconds) return programs.count() > 0 ? programs : std::chrono::milliseconds(0);
    if (*seconds <= 0) return std::chrono::milliseconds(0);
    return std::chrono::seconds(std::max(*seconds, 2L));
}

// "10 s", "300 ms"
std::string DurationText(std::chrono::milliseconds limit)
{
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Drives the connect (or reset) started on conn to its end with poll, waiting on the socket
// against the time-out and the cancel: empty, or why it failed.
std::string Complete(pg_conn* conn, PostgresPollingStatusType (*poll)(PGconn*), const PgConnectOptions& options)
{
    if (PQstatus(conn) == CONNECTION_BAD) return Trimmed(PQerrorMessage(conn));
    const std::chrono::milliseconds limit = ConnectLimit(conn, options.timeout);
    const fdio::Deadline deadline = limit.count() > 0 ? fdio::Deadline(fdio::Clock::now() + limit)
                                                      : fdio::Deadline();
    const int cancel = options.cancel ? options.cancel->Event() : -1;
    const std::string late = "the server did not answer within " + DurationText(limit);
    // Before the first poll libpq wants the socket writable.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    for (;;) {
        if (status == PGRES_POLLING_OK) return {};
        if (status == PGRES_POLLING_FAILED) return Trimmed(PQerrorMessage(conn));
        const int fd = PQsocket(conn);
        if (fd < 0) return Trimmed(PQerrorMessage(conn));
        // A server that trickles its bytes is held to the same limit.
        if (deadline && fdio::Clock::now() >= *deadline) return late;
        const fdio::Readiness ready = fdio::WaitReady(
            fd, status == PGRES_POLLING_READING ? fdio::Want::kRead : fdio::Want::kWrite, cancel, deadline);
        if (ready.status == IoStatus::kCancelled) return "cancelled while connecting";
        if (ready.status == IoStatus::kTimedOut) return late;
        if (ready.status == IoStatus::kError) return std::strerror(ready.error);
        status = poll(conn);
    }
}

}  // namespace

PgRows::PgRows(pg_result* result) : m_result(result) {}
PgRows::~PgRows() { PQclear(m_result); }
PgRows::PgRows(PgRows&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }

int PgRows::Count() const { return PQntuples(m_result); }

std::int64_t PgRows::Affected() const
{
    const char* count = PQcmdTuples(m_result);
    std::int64_t value = 0;
    if (count != nullptr) std::from_chars(count, count + std::char_traits<char>::length(count), value);
    return value;
}

std::string PgRows::Text(int row, int column) const
{
    const char* value = PQgetvalue(m_result, row, column);
    return std::string(value, static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}

std::int64_t PgRows::Int(int row, int column) const
{
    const std::string text = Text(row, column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool PgRows::Null(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }

PgConnectCancel::PgConnectCancel() : m_event(fdio::OpenCancelEvent()) {}
PgConnectCancel::~PgConnectCancel() { fdio::CloseFd(m_event); }
void PgConnectCancel::Cancel() { fdio::RaiseCancel(m_event); }
void PgConnectCancel::Clear() { fdio::ClearCancel(m_event); }

PgConnection::PgConnection(const std::string& conninfo, PgConnectOptions options)
    : m_conn(PQconnectStart(conninfo.c_str())), m_options(std::move(options))
{
    if (m_conn == nullptr) throw PgError("cannot reach the campaign database: out of memory", true);
    if (!m_options.cancel) m_options.cancel = std::make_shared<PgConnectCancel>();
    const std::string failure = Complete(m_conn, PQconnectPoll, m_options);
    if (!failure.empty()) {
        PQfinish(m_conn);
        throw PgError("cannot reach the campaign database: " + failure, true);
    }
    // Notices (e.g. "relation already exists, skipping") are not the user's business.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(m_conn); }

bool PgConnection::Healthy() const { return PQstatus(m_conn) == CONNECTION_OK; }

int PgConnection::TakeNotifications(const std::string& channel, const std::string& payload)
{
    int count = 0;
    for (const auto& [name, extra] : TakeNotifications()) {
        if (name == channel && extra == payload) ++count;
    }
    return count;
}

std::vector<std::pair<std::string, std::string>> PgConnection::TakeNotifications()
{
    std::vector<std::pair<std::string, std::string>> notices;
    if (PQconsumeInput(m_conn) == 0) return notices;
    while (PGnotify* notice = PQnotifies(m_conn)) {
        notices.emplace_back(notice->relname, notice->extra);
        PQfreemem(notice);
    }
    return notices;
}

void PgConnection::CancelConnects() { m_options.cancel->Cancel(); }
void PgConnection::AllowConnects() { m_options.cancel->Clear(); }

bool PgConnection::Reconnect()
{
    if (PQresetStart(m_conn) == 0) return false;
    return Complete(m_conn, PQresetPoll, m_options).empty() && Healthy();
}

PgRows PgConnection::Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
    return Checked(PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0));
}

void PgConnection::ExecScript(const char* sql) { Checked(PQexec(m_conn, sql)); }

PgRows PgConnection::Checked(pg_result* result)
{
    const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgRows(result);
    std::string message = Trimmed(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    if (message.empty()) message = Trimmed(PQerrorMessage(m_conn));
    PQclear(result);
    const bool lost = PQstatus(m_conn) != CONNECTION_OK;
    throw PgError((lost ? "lost the campaign database: " : "campaign database: ") + message, lost);
}

std::string RedactConninfo(const std::string& conninfo)
{
    // URI form: scheme://user:password@host ; key/value form: password=...
    static const std::regex uriPassword(R"(^([a-z]+://[^:/@]*):[^@]*@)");
    static const std::regex keyPassword(R"((^|\s)password\s*=\s*('([^'\\]|\\.)*'|\S+))");
    static const std::regex queryPassword(R"(([?&])password=[^&]*)");
    std::string text = std::regex_replace(conninfo, uriPassword, "$1:***@");
    text = std::regex_replace(text, keyPassword, "$1password=***");
    text = std::regex_replace(text, queryPassword, "$1password=***");
    return text;
}

bool ConninfoHasPassword(const std::string& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        // Not a connection string libpq reads; judged by its text.
        return RedactConninfo(conninfo) != conninfo;
    }
    bool found = false;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::string(option->keyword) == "password" && option->val != nullptr && *option->val != '\0')
            found = true;
    }
    PQconninfoFree(options);
    return found;
}

}  // namespace orvo::campaign
