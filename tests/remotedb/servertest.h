#pragma once
// What the server tests of the built program share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

// A run that fails on purpose must still fail cleanly: no sanitizer report
// hides behind the expected non-zero status.
inline bool CleanFailure(const RunResult& r) {
    return r.started && !r.timedOut && r.signal == 0 && r.exitCode != 0 &&
           r.err.find("Sanitizer") == std::string::npos && r.err.find("runtime error") == std::string::npos;
}

inline std::string ServerTestEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : fallback;
}

inline std::string ServerTestReadable(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

// The ODBC driver files of the tests' two servers; empty when not installed.
inline std::string ServerTestSqliteDriver() {
    return ServerTestReadable(
        {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so"});
}

inline std::string ServerTestPgDriver() {
    return ServerTestReadable({"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so"});
}

// The tests' own PostgreSQL (scripts/pgserver) through psql; its answer, one row a line.
inline std::string ServerTestPsql(const std::string& sql) {
    return OrvTestShellOutput(
        "PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
        ServerTestEnv("ORV_PG_SOCKET", "") + "' -p " + ServerTestEnv("ORV_PG_PORT", "5432") + " -U " +
        ServerTestEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql + "\" 2>&1");
}

inline std::string ServerTestPgConnect() {
    return "DRIVER=" + ServerTestPgDriver() + ";Servername=" + ServerTestEnv("ORV_PG_SOCKET", "") +
           ";Port=" + ServerTestEnv("ORV_PG_PORT", "5432") +
           ";Database=postgres;UID=" + ServerTestEnv("ORV_PG_USER", "orvane") + ";PWD=hunter2";
}

// A SQLite database of a run through sqlite3.
inline std::string ServerTestSqlite(const std::string& db, const std::string& sql) {
    return OrvTestShellOutput("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
}

inline std::string ServerTestSqliteConnect(const std::string& db) {
    return "DRIVER=" + ServerTestSqliteDriver() + ";Database=" + db;
}

// The map catalogue as the program keeps it on a server.
inline constexpr char kServerTestMapCatalog[] =
    "create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), "
    "SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, "
    "COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
    "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
    "NUMBER_ROWS integer)";

// The SQLite database `db`, made with `sql`, as the data source `dsn` of a
// private odbc.ini that the runs of `options` read (a fatal failure when it
// cannot be had).
inline void ServerTestSqliteSource(RunOptions* options, const std::string& dsn, const std::string& db,
                                   const std::string& sql) {
    ASSERT_EQ(ServerTestSqlite(db, sql), "");
    ASSERT_TRUE(
        WriteTextFile(options->workDir + "/odbc.ini",
                      "[" + dsn + "]\nDriver=" + ServerTestSqliteDriver() + "\nDatabase=" + db + "\n"));
    options->env.push_back({"ODBCINI", options->workDir + "/odbc.ini"});
    options->env.push_back({"ODBCSYSINI", options->workDir + "/sys"});
}

// Whether a server of the tests can be reached: without its programs the
// test skips, or fails where the tools are required.
#define ORV_REQUIRE_TEST_PG()                                                                     \
    do {                                                                                          \
        if (ServerTestEnv("ORV_PG_SOCKET", "").empty())                                           \
            GTEST_SKIP() << "no PostgreSQL server of the tests (scripts/pgserver start DIR sets " \
                            "ORV_PG_SOCKET)";                                                     \
        if (ServerTestPgDriver().empty() || !ToolPresent("psql")) {                               \
            if (OrvToolsRequired()) FAIL() << "odbc-postgresql or psql is not installed";         \
            GTEST_SKIP() << "odbc-postgresql or psql is not installed";                           \
        }                                                                                         \
    } while (0)

#define ORV_REQUIRE_TEST_SQLITE()                                                                   \
    do {                                                                                            \
        if (ServerTestSqliteDriver().empty() || !ToolPresent("sqlite3")) {                          \
            if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed"; \
            GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";                   \
        }                                                                                           \
    } while (0)
