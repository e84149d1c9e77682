// Names that reach the server's SQL from its own map catalogue: whatever a
// catalogue row holds, it is one name of the statement and never more SQL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"

namespace {

const char* const kNamesPgCatalog =
    "create schema if not exists \\\"ORVANE\\\"; create table if not exists "
    "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"("
    "\\\"SPATIALTYPE\\\" float8, \\\"TABLENAME\\\" varchar(64), \\\"OWNERNAME\\\" varchar(64), "
    "\\\"SPATIALCOLUMN\\\" varchar(64), \\\"DB_X_LL\\\" float8, \\\"DB_Y_LL\\\" float8, \\\"DB_X_UR\\\" "
    "float8, \\\"DB_Y_UR\\\" float8, \\\"COORDINATESYSTEM\\\" varchar(254), \\\"SYMBOL\\\" varchar(254), "
    "\\\"XCOLUMNNAME\\\" varchar(64), \\\"YCOLUMNNAME\\\" varchar(64), \\\"RENDITIONTYPE\\\" integer, "
    "\\\"RENDITIONCOLUMN\\\" varchar(64), \\\"RENDITIONTABLE\\\" varchar(64), \\\"NUMBER_ROWS\\\" integer)";

// A catalogue row whose geometry column "name" closes the statement and
// starts another: the point columns of Informix (storage kind 6, read
// through POINT_X and POINT_Y, which this server gets as functions of its
// own) and the geometry column of Autometric SQS (kind 7). PostgreSQL runs
// every statement of a text, so a name pasted into the SQL as it stands
// would add a row to the victim table.
TEST(ServerNames, CatalogueColumnNamesNeverBecomeStatements) {
    ORV_REQUIRE_TEST_PG();
    struct NameCase {
        const char* kind;
        const char* spatialType;
        const char* column;  // ^T the table, ^V the victim
    } const cases[] = {
        {"Informix points", "6.0", "g) FROM ^T; insert into ^V values (6); select (1"},
        {"Autometric SQS", "7.0", "g FROM ^T; insert into ^V values (7); select ^T.g"},
    };
    ASSERT_EQ(ServerTestPsql(kNamesPgCatalog), "");
    ASSERT_EQ(ServerTestPsql("create or replace function point_x(float8) returns float8 as 'select \\$1' "
                             "language sql; create or replace function point_y(float8) returns float8 as "
                             "'select \\$1' language sql"),
              "");
    for (const NameCase& k : cases) {
        SCOPED_TRACE(k.kind);
        const std::string id = std::to_string(::getpid()) + k.spatialType[0];
        const std::string table = "q" + id, victim = "v" + id;
        std::string column = k.column;
        for (std::size_t at; (at = column.find("^T")) != std::string::npos;) column.replace(at, 2, table);
        for (std::size_t at; (at = column.find("^V")) != std::string::npos;) column.replace(at, 2, victim);
        ASSERT_LE(column.size(), 64u);
        const std::string forget = "drop table if exists " + table + "; drop table if exists " + victim +
                                   "; delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where "
                                   "\\\"TABLENAME\\\" = '" +
                                   table + "'";
        ServerTestPsql(forget);
        ASSERT_EQ(
            ServerTestPsql("create table " + table + "(id integer primary key, g float8); insert into " +
                           table + " values (1, 5); create table " + victim +
                           "(x integer); insert into \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" values (" +
                           k.spatialType + ", '" + table + "', 'public', '" + column +
                           "', 0, 0, 10, 10, 'Earth Projection 1, 104', '', '', '', 0, '', '', 1)"),
            "");
        RunOptions options;
        PrepareRunFolders(&options);
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + "Server Link Table \"select id, obj from " + table +
                "\" Using \"" + ServerTestPgConnect() + "\" Into nm File \"nm.TAB\"\n" + "Print \"linked\"\n",
            options);
        // The name is one (unknown) column to the server, which says so.
        EXPECT_TRUE(CleanFailure(r)) << r.Describe();
        EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.Describe();
        EXPECT_EQ(ServerTestPsql("select count(*) from " + victim), "0\n");
        ServerTestPsql(forget);
    }
}

}  // namespace
