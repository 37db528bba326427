#include "campaign/pg_connection.h"

#include <libpq-fe.h>

#include <charconv>
#include <regex>

namespace orvo::campaign {

namespace {

std::string Trimmed(const char* text)
{
    std::string message = text != nullptr ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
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

PgConnection::PgConnection(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
{
    if (m_conn == nullptr) throw PgError("cannot reach the campaign database: out of memory", true);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = "cannot reach the campaign database: " + Trimmed(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        throw PgError(message, true);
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

bool PgConnection::Reconnect()
{
    PQreset(m_conn);
    return Healthy();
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
