// The campaign database connection against a throw-away PostgreSQL server: values travel as
// parameters, a lost server is told apart from a refused statement, and no message repeats a
// password. A server that takes the connection and never answers holds a connect only for its
// time-out, and a cancel ends the wait at once.
#include "campaign/pg_connection.h"
#include "support/pg_server.h"
#include "support/silent_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace orvo::campaign {
namespace {

using namespace std::chrono_literals;
using test::SilentServer;

orvo::test::PgServer& Server() { return orvo::test::SharedPgServer(); }

struct ConnectEnd {
    std::string error;  // empty: it connected
    bool lost = false;
    std::chrono::steady_clock::duration took{};
};

// The connect on a thread of its own, so that a wait without end fails the test instead of
// holding it: past `bound` the server is closed, which ends any wait.
ConnectEnd ConnectTo(SilentServer& server, const std::string& uri, const PgConnectOptions& options,
                     std::chrono::milliseconds bound, const std::function<void()>& meanwhile = {})
{
    const auto start = std::chrono::steady_clock::now();
    auto end = std::async(std::launch::async, [&] {
        ConnectEnd e;
        try {
            PgConnection db(uri, options);
        } catch (const PgError& error) {
            e.error = error.what();
            e.lost = error.Lost();
        }
        e.took = std::chrono::steady_clock::now() - start;
        return e;
    });
    if (meanwhile) meanwhile();
    const bool ended = end.wait_for(bound) == std::future_status::ready;
    server.Close();
    ConnectEnd e = end.get();
    if (!ended) e.error = "(still waiting after " + std::to_string(bound.count()) + " ms) " + e.error;
    return e;
}

// Sets an environment variable for one scope.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentValue()
    {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(PgConnection, ProductionConnectTimeOut)
{
    EXPECT_EQ(kDefaultConnectTimeout, 10s);
    EXPECT_EQ(PgConnectOptions{}.timeout, kDefaultConnectTimeout);
    EXPECT_EQ(PgConnectOptions{}.cancel, nullptr);
}

// Whichever limit applies, the connect ends at it and says so; the connection string's own
// connect_timeout (and PGCONNECT_TIMEOUT, as libpq reads it) wins over the program's.
TEST(PgConnection, SilentServerEndsAtTheConnectTimeOut)
{
    const struct {
        const char* what;
        std::string extra;        // more of the connection string
        const char* environment;  // PGCONNECT_TIMEOUT, or null
        std::chrono::milliseconds timeout;
        const char* said;
        std::chrono::milliseconds atLeast;
    } cases[] = {
        {"the program's time-out", "", nullptr, 300ms, "did not answer within 300 ms", 300ms},
        {"the connection string's", "?connect_timeout=2", nullptr, 60s, "did not answer within 2 s", 2s},
        {"the environment's", "", "2", 60s, "did not answer within 2 s", 2s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        ASSERT_TRUE(server.Listening());
        EnvironmentValue environment("PGCONNECT_TIMEOUT", c.environment);
        const ConnectEnd end = ConnectTo(server, server.Uri(c.extra), {c.timeout, nullptr}, 8s);
        EXPECT_TRUE(end.lost);
        EXPECT_EQ(end.error.find("cannot reach the campaign database: "), 0u) << end.error;
        EXPECT_NE(end.error.find(c.said), std::string::npos) << end.error;
        EXPECT_GE(end.took, c.atLeast);
    }
}

TEST(PgConnection, CancelEndsAConnectAtOnce)
{
    SilentServer server;
    ASSERT_TRUE(server.Listening());
    auto cancel = std::make_shared<PgConnectCancel>();
    const ConnectEnd end = ConnectTo(server, server.Uri(), {60s, cancel}, 8s, [&] {
        std::this_thread::sleep_for(200ms);
        cancel->Cancel();
    });
    EXPECT_TRUE(end.lost);
    EXPECT_EQ(end.error, "cannot reach the campaign database: cancelled while connecting");
    // Raised, it ends the next connect before it waits at all; cleared, it lets it wait again.
    SilentServer second;
    const ConnectEnd next = ConnectTo(second, second.Uri(), {60s, cancel}, 8s);
    EXPECT_EQ(next.error, "cannot reach the campaign database: cancelled while connecting");
    cancel->Clear();
    SilentServer third;
    const ConnectEnd waited = ConnectTo(third, third.Uri(), {300ms, cancel}, 8s);
    EXPECT_NE(waited.error.find("did not answer within 300 ms"), std::string::npos) << waited.error;
}

TEST(PgConnection, ValuesTravelAsParameters)
{
    ORVO_NEED_PG_SERVER();
    PgConnection db(Server().Uri());
    db.Exec("CREATE TABLE IF NOT EXISTS t (id BIGINT PRIMARY KEY, name TEXT)");
    const std::string hostile = "x'); DROP TABLE t; --";
    db.Exec("INSERT INTO t (id, name) VALUES ($1, $2)", {"7", hostile});
    PgRows rows = db.Exec("SELECT name, id FROM t WHERE id = $1", {"7"});
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Text(0, 0), hostile);
    EXPECT_EQ(rows.Int(0, 1), 7);
    EXPECT_EQ(db.Exec("UPDATE t SET name = $1 WHERE id = $2", {std::nullopt, "7"}).Affected(), 1);
    EXPECT_TRUE(db.Exec("SELECT name FROM t WHERE id = 7").Null(0, 0));
}

TEST(PgConnection, RefusedStatementIsNotALostServer)
{
    ORVO_NEED_PG_SERVER();
    PgConnection db(Server().Uri());
    try {
        db.Exec("SELECT * FROM no_such_table");
        FAIL() << "no error";
    } catch (const PgError& error) {
        EXPECT_FALSE(error.Lost());
        EXPECT_NE(std::string(error.what()).find("no_such_table"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(db.Healthy());
}

TEST(PgConnection, UnreachableServerSaysSoWithoutThePassword)
{
    // Port 1: nobody listens there, and it is refused at once.
    const std::string uri = "postgresql://orvo:s3cr3tpw@127.0.0.1:1/campaigns?connect_timeout=2";
    try {
        PgConnection db(uri);
        FAIL() << "connected";
    } catch (const PgError& error) {
        EXPECT_TRUE(error.Lost());
        const std::string text = error.what();
        EXPECT_NE(text.find("cannot reach the campaign database"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cr3tpw"), std::string::npos) << text;
    }
}

TEST(PgConnection, RedactedConnectionStrings)
{
    const struct {
        const char* conninfo;
        const char* shown;
    } cases[] = {
        {"postgresql://office:pw@db.example:5432/fleet", "postgresql://office:***@db.example:5432/fleet"},
        {"postgresql://office@db.example/fleet", "postgresql://office@db.example/fleet"},
        {"postgresql://db.example/fleet?user=a&password=pw&sslmode=require",
         "postgresql://db.example/fleet?user=a&password=***&sslmode=require"},
        {"host=db user=a password=pw dbname=f", "host=db user=a password=*** dbname=f"},
        {"host=db password='p w\\'x' dbname=f", "host=db password=*** dbname=f"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactConninfo(c.conninfo), c.shown) << c.conninfo;
}

}  // namespace
}  // namespace orvo::campaign
