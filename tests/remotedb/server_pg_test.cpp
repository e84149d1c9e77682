// Database servers through the built program against a real PostgreSQL: the
// one scripts/pgserver starts on a private socket (scripts/run-tests and
// scripts/run-sanitizers start it and give its folder in ORV_PG_SOCKET).
// What the program fetched is compared with what psql reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Tried in this order; the first one that can be read is used.
const char* const kPgOdbcPaths[] = {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so",
                                    "/usr/lib/odbc/psqlodbca.so"};

// An empty result means that no driver is installed, which ORV_REQUIRE_PG tests for before a
// connect text is built from it.
std::string PgOdbcDriver() {
    for (const char* p : kPgOdbcPaths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

// A variable that is set but empty counts as unset, so an empty ORV_PG_SOCKET skips the tests just
// as a missing one does.
std::string PgEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : fallback;
}

// This must be a macro, because GTEST_SKIP and FAIL return from the function they stand in; inside
// a helper function the test itself would carry on. It belongs at the top of a test, before the
// first Psql call. A missing server leads to a skip, but a missing driver or psql is a failure
// where the tools are required.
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

// The SQL passes through the shell inside double quotes, so a double quote in it has to arrive as
// \" and a dollar sign or backtick would be expanded. Rows come back bare, one to a line, with
// fields parted by a bar. Errors are merged into the output and notices are silenced, so an empty
// result from a create or insert means that it worked; callers compare with "" for that reason.
std::string Psql(const std::string& sql) {
    std::string command = "PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
                          PgEnv("ORV_PG_SOCKET", "") + "' -p " + PgEnv("ORV_PG_PORT", "5432") + " -U " +
                          PgEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql + "\" 2>&1";
    return OrvTestShellOutput(command);
}

// Each run works in a schema of its own, so tests run side by side.
std::string PgSchema() {
    return "orvtest" + std::to_string(::getpid());
}

// The socket, port and user come from the same variables as in Psql, so the program and psql look
// at the same server. The text goes into a quoted string of the program's language and therefore
// must not contain a double quote.
std::string PgConnect() {
    return "DRIVER=" + PgOdbcDriver() + ";Servername=" + PgEnv("ORV_PG_SOCKET", "") +
           ";Port=" + PgEnv("ORV_PG_PORT", "5432") +
           ";Database=postgres;UID=" + PgEnv("ORV_PG_USER", "orvane") + ";PWD=hunter2";
}

// The program fetches a small table and prints it in psql's own layout, so the two outputs can be
// compared as text. The last statement of the run fails on purpose.
TEST(ServerPostgres, FetchIntoNativeTableMatchesPsqlAndHostileTextsStayValues) {
    ORV_REQUIRE_PG();
    std::string schema = PgSchema();
    // Process numbers are used again, so a schema left by an earlier run could have the same name.
    Psql("drop schema if exists " + schema + " cascade");
    // Row 2 holds a quote followed by a drop statement for this very table, and row 3 a double
    // quote, a bracket and a comma. After C++, the shell and SQL have each removed their escapes,
    // the stored name of row 3 is Bergen"),(Drop. Columns of rows 2 and 3 also hold nulls.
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
    // Records are fetched by number, from 1, and printed as id|name, the form psql gives with the
    // bar as separator.
    for (int i = 1; i <= 3; ++i)
        rows += "Fetch Rec " + std::to_string(i) + " From pc\nPrint pc.id + \"|\" + pc.name\n";
    // The query is ordered by id so that record n is the row with id n. The doubled quote at the
    // end stands for one quote within the name, so the last fetch asks for a table called x"; Drop
    // Table pc, which has to be refused as a name.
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
    // The refused table name ends the run as a failure, although everything before it worked and
    // has been printed.
    EXPECT_TRUE(CleanFailure(r)) << r.Describe();
    EXPECT_NE(r.err.find("is not a table name"), std::string::npos) << r.Describe();
    // The connect text contains a password, which must not turn up in the error output.
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.Describe();
    // The count and the names are printed before the failing statement, so they are complete here.
    // The expected rows are read by psql at this moment and not written out in the test.
    EXPECT_EQ(r.out,
              "conn 1 PostgreSQL\nrows 3\n" + Psql("select id, name from " + schema + ".city order by id"))
        << r.Describe();
    // Had the drop statement in row 2's name been run, this query would give an error and not 3.
    EXPECT_EQ(Psql("select count(*) from " + schema + ".city"), "3\n");
    // Failed EXPECT checks do not leave the test, so the schema is dropped after them too; a
    // failed ASSERT would leave it behind.
    Psql("drop schema if exists " + schema + " cascade");
}

TEST(ServerPostgres, RolledBackEditsLeaveTheServerAsItWas) {
    ORV_REQUIRE_PG();
    // The added letter keeps this schema apart from that of the fetch test, even within one
    // process.
    std::string schema = PgSchema() + "t";
    Psql("drop schema if exists " + schema + " cascade");
    ASSERT_EQ(Psql("create schema " + schema + "; create table " + schema + ".t(id integer); insert into " +
                   schema + ".t values (1),(2)"),
              "");
    // The first transaction deletes all rows and is rolled back; the second inserts a row and is
    // committed. Each statement is closed before its transaction ends, and the commit comes before
    // the disconnect.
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
    // Rows 1 and 2 show that the rollback worked, row 3 that the commit did. A rollback without
    // effect would leave only 3, and a lost commit only 1 and 2.
    EXPECT_EQ(Psql("select id from " + schema + ".t order by id"), "1\n2\n3\n");
    Psql("drop schema if exists " + schema + " cascade");
}

// The backslashes carry the double quotes through the shell in Psql, and the quotes keep the names
// in capitals, which PostgreSQL would otherwise fold to small letters. The schema has a fixed name
// and is shared by all runs, hence "if not exists".
const char* const kPgCatalog =
    "create schema if not exists \\\"ORVANE\\\"; create table if not exists "
    "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"("
    "\\\"SPATIALTYPE\\\" float8, \\\"TABLENAME\\\" varchar(64), \\\"OWNERNAME\\\" varchar(64), "
    "\\\"SPATIALCOLUMN\\\" varchar(64), \\\"DB_X_LL\\\" float8, \\\"DB_Y_LL\\\" float8, \\\"DB_X_UR\\\" "
    "float8, "
    "\\\"DB_Y_UR\\\" float8, \\\"COORDINATESYSTEM\\\" varchar(254), \\\"SYMBOL\\\" varchar(254), "
    "\\\"XCOLUMNNAME\\\" varchar(64), \\\"YCOLUMNNAME\\\" varchar(64), \\\"RENDITIONTYPE\\\" integer, "
    "\\\"RENDITIONCOLUMN\\\" varchar(64), \\\"RENDITIONTABLE\\\" varchar(64), \\\"NUMBER_ROWS\\\" integer)";

// The column list goes into the query as it is, so quoted names in it need the same escapes as
// kPgCatalog; an expression such as count(*) works too. A table without a catalogue row gives an
// empty text.
std::string PgCatalogRow(const std::string& table, const std::string& columns) {
    return Psql("select " + columns +
                " from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where \\\"TABLENAME\\\" = '" + table + "'");
}

// A point table made mappable: the catalogue row as psql reads it, its style
// changed, a second attempt refused, and names that try to end the statement.
TEST(ServerPostgres, MakeMappableWritesTheCatalogueRow) {
    ORV_REQUIRE_PG();
    // As the catalogue is shared, the process number in the table name is what separates this
    // run's rows from those of others.
    std::string table = "pts" + std::to_string(::getpid());
    ASSERT_EQ(Psql(kPgCatalog), "");
    // Clears what an earlier run with the same process number may have left. The result is not
    // checked.
    Psql("drop table if exists " + table + ", " + table +
         "b; delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where \\\"TABLENAME\\\" = '" + table + "'");
    // The second table, with a b at the end, stays empty and out of the catalogue. The case
    // without a coordinate system uses it, so that the refusal cannot be the one for a table
    // already listed.
    ASSERT_EQ(Psql("create table " + table + "b(x float8, y float8); create table " + table +
                   "(id integer primary key, name varchar(40), x float8, y float8);"
                   " insert into " +
                   table + " values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)"),
              "");
    std::string connect = "c = Server_Connect(\"ODBC\", \"" + PgConnect() + "\")\n";
    // "MapBounds Data" asks for bounds taken from the rows themselves, and the symbol given first
    // is replaced by Set Map, so the two later checks see different stages of the same row.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Dim c As Integer\n" + connect +
                                "Server c Create Map For \"" + table +
                                "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104 "
                                "Symbol (35, 255, 12) ObjectType Region MapBounds Data\n"
                                "Print \"made\"\n"
                                "Server c Set Map \"" +
                                table +
                                "\" Symbol (34, 16711680, 9)\n"
                                "Print \"styled\"\n");
    // The refusals below need the catalogue row made here, so the test stops if it was not.
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "made\nstyled\n");
    // The bounds are the extremes of each column, not the coordinates of one row: 5.32 is Bergen's
    // x, 59.91 Oslo's y, and 18.96 and 69.65 are both Tromso's. The last field is the number of
    // rows, 3.
    EXPECT_EQ(PgCatalogRow(table,
                           "\\\"SPATIALTYPE\\\", \\\"TABLENAME\\\", \\\"DB_X_LL\\\", \\\"DB_Y_LL\\\", "
                           "\\\"DB_X_UR\\\", \\\"DB_Y_UR\\\", \\\"COORDINATESYSTEM\\\", \\\"XCOLUMNNAME\\\", "
                           "\\\"YCOLUMNNAME\\\", \\\"NUMBER_ROWS\\\""),
              "4|" + table + "|5.32|59.91|18.96|69.65|Earth Projection 1, 104|x|y|3\n");
    // The style of the second statement has taken the place of (35, 255, 12). The stored text has
    // no spaces after its commas but one at its end.
    EXPECT_EQ(PgCatalogRow(table, "\\\"SYMBOL\\\""), "Symbol (34,16711680,9) \n");

    struct Refused {
        const char* name;
        std::string body;
        const char* message;
    };
    // Names that contain a whole drop statement are to be treated as plain names: they are looked
    // up, not found, and reported as a missing table or column.
    const Refused refused[] = {
        {"already in the catalogue",
         "Server c Create Map For \"" + table +
             "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n",
         "is already in the map catalogue"},
        {"a table name that ends the statement",
         "Server c Create Map For \"" + table + "; drop table " + table +
             " --\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n",
         "does not exist on the server"},
        {"a column name that ends the statement",
         "Server c Create Map For \"" + table + "\" Type XYINDEX (\"x from " + table + "; drop table " +
             table + "; --\", \"y\") CoordSys Earth Projection 1, 104\n",
         "does not exist in table"},
        {"an unknown type word", "Server c Create Map For \"" + table + "\" Type Gibberish \"g\"\n",
         "Found Gibberish where sdo was expected."},
        {"a table that does not exist",
         "Server c Create Map For \"nothere\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n",
         "does not exist on the server"},
        {"no coordinate system", "Server c Create Map For \"" + table + "b\" Type XYINDEX (\"x\", \"y\")\n",
         "A coordinate system is required."},
    };
    for (const Refused& f : refused) {
        SCOPED_TRACE(f.name);
        // Each body runs in a program and connection of its own, because the first error ends a
        // run.
        RunResult bad =
            RunStatements(std::string(kWorkspaceHeader) + "Dim c As Integer\n" + connect + f.body);
        EXPECT_TRUE(CleanFailure(bad)) << bad.Describe();
        EXPECT_NE(bad.err.find(f.message), std::string::npos) << bad.Describe();
        EXPECT_EQ(bad.err.find("hunter2"), std::string::npos) << bad.Describe();
    }
    // The table still exists with its three rows, so none of the drop statements hidden in the
    // names was carried out.
    EXPECT_EQ(Psql("select count(*) from " + table), "3\n");
    // Exactly one row: the second attempt did not add another, and the refused ones did not remove
    // the first.
    EXPECT_EQ(PgCatalogRow(table, "count(*)"), "1\n");
    // Only this run's rows are deleted; the catalogue table itself stays for other runs that may
    // be using it.
    Psql("drop table if exists " + table + ", " + table +
         "b; delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where \\\"TABLENAME\\\" = '" + table + "'");
}

// KS_SCROLL=NO in the settings asks for forward-only cursors, unless the
// connect text says SCROLL itself: PostgreSQL then refuses Fetch Last.
TEST(ServerPostgres, ScrollSettingOnlyWhereTheConnectTextIsSilent) {
    ORV_REQUIRE_PG();
    // The tail is added directly to the connect text, which ends without a semicolon, so a tail
    // has to bring its own.
    struct ScrollCase {
        const char* name;
        bool forwardOnlySetting;
        const char* connectTail;
        bool lastWorks;
    } const cases[] = {
        {"no setting", false, "", true},
        {"setting NO", true, "", false},
        {"setting NO, text says YES", true, ";SCROLL=YES", true},
    };
    for (const ScrollCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        // The settings file must be in place before the program starts. In the case without a
        // setting it is not written here.
        if (k.forwardOnlySetting) {
            ASSERT_TRUE(WriteTextFile(
                options.registry, "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane]\n\"KS_SCROLL\"=\"NO\"\n"));
        }
        // The query makes its own rows 1 to 3, so no table or schema is needed. Fetch Last should
        // then stand on the value 3.
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Dim c As Integer\nDim s As Integer\n"
                              "c = Server_Connect(\"ODBC\", \"" +
                              PgConnect() + k.connectTail +
                              "\")\n"
                              "s = Server_Execute(c, \"select n from generate_series(1, 3) as n\")\n"
                              "Server s Fetch Last\n"
                              "Print \"last \" + Server_ColumnInfo(s, 1, 6)\n",
                          options);
        if (k.lastWorks) {
            EXPECT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_EQ(r.out, "last 3\n") << r.Describe();
        } else {
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            // HY106 is the ODBC state for a fetch type out of range, the answer to Fetch Last on a
            // forward-only cursor.
            EXPECT_NE(r.err.find("HY106"), std::string::npos) << r.Describe();
        }
    }
}

}  // namespace
