// Database servers through the built program against a real PostgreSQL: the
// one scripts/pgserver starts on a private socket (scripts/run-tests and
// scripts/run-sanitizers start it and give its folder in ORV_PG_SOCKET).
// What the program fetched is compared with what psql reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/progrun.h"

namespace {

const char* const kPgOdbcPaths[] = {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so",
                                    "/usr/lib/odbc/psqlodbca.so"};

std::string PgOdbcDriver() {
    for (const char* p : kPgOdbcPaths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

std::string PgEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : fallback;
}

#define ORV_REQUIRE_PG()                                                                                \
    do {                                                                                                \
        if (PgEnv("ORV_PG_SOCKET", "").empty())                                                         \
            GTEST_SKIP()                                                                                \
                << "no PostgreSQL server of the tests (scripts/pgserver start DIR sets ORV_PG_SOCKET)"; \
        if (PgOdbcDriver().empty() || !ToolPresent("psql")) {                                           \
            if (OrvToolsRequired()) FAIL() << "odbc-postgresql or psql is not installed";               \
            GTEST_SKIP() << "odbc-postgresql or psql is not installed";                                 \
        }                                                                                               \
    } while (0)

std::string Psql(const std::string& sql) {
    std::string command = "psql -X -q -A -t -F '|' -h '" + PgEnv("ORV_PG_SOCKET", "") + "' -p " +
                          PgEnv("ORV_PG_PORT", "5432") + " -U " + PgEnv("ORV_PG_USER", "orvane") +
                          " -d postgres -c \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// Each run works in a schema of its own, so tests run side by side.
std::string PgSchema() {
    return "orvtest" + std::to_string(::getpid());
}

std::string PgConnect() {
    return "DRIVER=" + PgOdbcDriver() + ";Servername=" + PgEnv("ORV_PG_SOCKET", "") +
           ";Port=" + PgEnv("ORV_PG_PORT", "5432") +
           ";Database=postgres;UID=" + PgEnv("ORV_PG_USER", "orvane") + ";PWD=hunter2";
}

TEST(ServerPostgres, FetchIntoNativeTableMatchesPsqlAndHostileTextsStayValues) {
    ORV_REQUIRE_PG();
    std::string schema = PgSchema();
    Psql("drop schema if exists " + schema + " cascade");
    ASSERT_EQ(Psql("create schema " + schema + "; create table " + schema +
                   ".city(id integer primary key, name varchar(60), pop integer, x float8);"
                   " insert into " +
                   schema +
                   ".city values (1,'Oslo',700000,10.75),"
                   " (2,'O''Neil''); drop table " +
                   schema +
                   ".city; --',NULL,5.5),"
                   " (3,'Bergen\\\"),(Drop',285000,NULL)"),
              "")
        << "the fixture could not be made";
    std::string rows;
    for (int i = 1; i <= 3; ++i)
        rows += "Fetch Rec " + std::to_string(i) + " From pc\nPrint pc.id + \"|\" + pc.name\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                "Dim c As Integer\nDim s As Integer\n"
                                "c = Server_Connect(\"ODBC\", \"" +
                                PgConnect() +
                                "\")\n"
                                "Print \"conn \" + c + \" \" + Server_ConnectInfo(c, 2)\n"
                                "s = Server_Execute(c, \"select id, name, pop from " +
                                schema +
                                ".city order by id\")\n"
                                "Server s Fetch Into \"pc\"\n"
                                "Print \"rows \" + TableInfo(pc, 8)\n" +
                                rows + "s = Server_Execute(c, \"select name from " + schema +
                                ".city where id = 2\")\n"
                                "Server s Fetch Into \"x\"\"; Drop Table pc\"\n");
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_NE(r.err.find("is not a table name"), std::string::npos) << r.Describe();
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.Describe();
    EXPECT_EQ(r.out,
              "conn 1 PostgreSQL\nrows 3\n" + Psql("select id, name from " + schema + ".city order by id"))
        << r.Describe();
    EXPECT_EQ(Psql("select count(*) from " + schema + ".city"), "3\n");
    Psql("drop schema if exists " + schema + " cascade");
}

TEST(ServerPostgres, RolledBackEditsLeaveTheServerAsItWas) {
    ORV_REQUIRE_PG();
    std::string schema = PgSchema() + "t";
    Psql("drop schema if exists " + schema + " cascade");
    ASSERT_EQ(Psql("create schema " + schema + "; create table " + schema + ".t(id integer); insert into " +
                   schema + ".t values (1),(2)"),
              "");
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                "Dim c As Integer\nDim s As Integer\n"
                                "c = Server_Connect(\"ODBC\", \"" +
                                PgConnect() +
                                "\")\n"
                                "Server c Begin Transaction\n"
                                "s = Server_Execute(c, \"delete from " +
                                schema +
                                ".t\")\n"
                                "Server s Close\n"
                                "Server c Rollback\n"
                                "Server c Begin Transaction\n"
                                "s = Server_Execute(c, \"insert into " +
                                schema +
                                ".t values (3)\")\n"
                                "Server s Close\n"
                                "Server c Commit\n"
                                "Server c Disconnect\n"
                                "Print \"done\"\n");
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "done\n") << r.Describe();
    EXPECT_EQ(Psql("select id from " + schema + ".t order by id"), "1\n2\n3\n");
    Psql("drop schema if exists " + schema + " cascade");
}

}  // namespace
