// The campaign database connection against a throw-away PostgreSQL server: values travel as
// parameters, a lost server is told apart from a refused statement, and no message repeats a
// password.
#include "campaign/pg_connection.h"
#include "support/pg_server.h"

#include <gtest/gtest.h>

namespace orvo::campaign {
namespace {

orvo::test::PgServer& Server() { return orvo::test::SharedPgServer(); }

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
