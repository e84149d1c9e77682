// Commit Table ... As ... Type ODBC through the built program: a native table
// copied onto SQLite and PostgreSQL, its rows read back with sqlite3 and psql
// (texts that would end a literal stay values), points as X and Y with the
// table's row of the map catalogue, and the table file that opens the copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The first readable path wins, so the order of the list is the order of preference. An empty
// string means that none can be read, which the tests take as not installed.
std::string CopyReadable(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

// The architecture's own library folder is tried before the general one.
std::string CopySqliteDriver() {
    return CopyReadable(
        {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so"});
}

std::string CopyPgDriver() {
    return CopyReadable({"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so"});
}

// A variable that is set but empty counts as unset: ORV_PG_PORT="" still gives the fallback 5432.
// The null test has to come before v[0], because getenv returns null for an unknown name.
std::string CopyEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : fallback;
}

// The source: points in longitude and latitude, a row whose object is a
// line, one without an object, and a name made to end a literal.
std::string CopySourceTable(const std::string& folder) {
    // The gaps are deliberate: only the first row has a date, and the last two have no area, so
    // the tests see how a copy stores values never given. The final commit matters beyond this
    // run, as later runs open shops.tab again from disk.
    return "Create Table Shops (Name Char (40), Pop Integer, Area Float, Opened Date) File \"" + folder +
           "/shops.tab\"\n"
           "Create Map For Shops CoordSys Earth Projection 1, 104\n"
           "Insert Into Shops (Name, Pop, Area, Opened, Obj) Values (\"Oslo\", 700, 1.5, "
           "NumberToDate(20200131), CreatePoint(10.75, 59.91))\n"
           "Insert Into Shops (Name, Pop, Area, Obj) Values (\"O'Neil'); drop table shops; --\", 12, 2.25, "
           "CreatePoint(5.32, 60.39))\n"
           "Insert Into Shops (Name, Pop, Obj) Values (\"Road\", 3, CreateLine(1, 2, 3, 4))\n"
           "Insert Into Shops (Name, Pop) Values (\"Bare\", 4)\n"
           "Commit Table Shops\n";
}

// SQLite takes this list as it stands, while the PostgreSQL tests split it at every comma to quote
// the names. A type that has a comma inside its brackets, such as decimal(10,2), would therefore
// break them.
const char* const kCopyCatalogColumns =
    "SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL "
    "float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, COORDINATESYSTEM varchar(254), SYMBOL "
    "varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN "
    "varchar(64), RENDITIONTABLE varchar(64), NUMBER_ROWS integer";

// A double quote inside the SQL must arrive here as a backslash and a quote, since the shell
// strips one level. Error text comes back as part of the answer and so fails a comparison with the
// expected rows.
std::string CopySqlite(const std::string& db, const std::string& sql) {
    return OrvTestShellOutput("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
}

TEST(ServerCopy, SqliteCopyHoldsEveryRowAsValuesAndItsPointsInTheCatalogue) {
    if (CopySqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/shops.db";
    // The catalogue is made by the test, ahead of the copy that writes its row there.
    ASSERT_EQ(CopySqlite(db, std::string("create table ORVANE_MAPCATALOG(") + kCopyCatalogColumns + ")"), "");
    // This text is put into several runs below. Each run is a program of its own, so it has to
    // open its own connection and get its own c.
    const std::string connect =
        "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" + CopySqliteDriver() + ";Database=" + db +
        "\")\n";
    // This is the name as it stands on disk, with single double-quote characters; in the
    // statements below each of them is doubled to stay inside the string.
    const std::string file = options.workDir + "/shops \"copy\".tab";
    // One run copies the table, opens the written file as Back and selects through it, so the link
    // is proved by reading as well as by the server's content.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + CopySourceTable(options.workDir) + connect +
                                    "Commit Table Shops As \"" + options.workDir +
                                    "/shops \"\"copy\"\".tab\" Type ODBC Connection c Table \"shop copy\"\n"
                                    "Print \"copied\"\n"
                                    "Open Table \"" +
                                    options.workDir +
                                    "/shops \"\"copy\"\".tab\" As Back\n"
                                    "Print TableInfo(Back, 8)\n"
                                    "Select Name From Back Where Pop = 12 Into Hostile\n"
                                    "Fetch First From Hostile\n"
                                    "Print Hostile.Name\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The 4 is the row count of the reopened copy, and the last line shows that the name with the
    // quote and semicolons came back unchanged through the link.
    EXPECT_EQ(r.out, "copied\n4\nO'Neil'); drop table shops; --\n") << r.Describe();
    // The table name has a blank and needs quotes, escaped once more for the shell. Road is a line
    // and Bare has no object, so both have empty X and Y; their missing area is stored as 0.0,
    // while a missing date reads back empty.
    EXPECT_EQ(CopySqlite(db,
                         "select OV_SQL_REC_NUM, Name, Pop, Area, Opened, OV_SQL_X, OV_SQL_Y from "
                         "\\\"shop copy\\\" order by OV_SQL_REC_NUM"),
              "1|Oslo|700|1.5|2020-01-31|10.75|59.91\n"
              "2|O'Neil'); drop table shops; --|12|2.25||5.32|60.39\n"
              "3|Road|3|0.0|||\n"
              "4|Bare|4|0.0|||\n");
    // The bounds come from the two points alone: X runs from 5.32 to 10.75 and Y from 59.91 to
    // 60.39. Had the line from (1, 2) to (3, 4) been counted, the lower corner would be 1 and 2.
    EXPECT_EQ(CopySqlite(db,
                         "select SPATIALTYPE, TABLENAME, XCOLUMNNAME, YCOLUMNNAME, DB_X_LL, DB_Y_LL, "
                         "DB_X_UR, DB_Y_UR, COORDINATESYSTEM from ORVANE_MAPCATALOG"),
              "4.0|shop copy|OV_SQL_X|OV_SQL_Y|5.32|59.91|10.75|60.39|Earth Projection 1, 104\n");
    EXPECT_NE(ReadTextFile(file).find("ODBC"), std::string::npos) << ReadTextFile(file);
    EXPECT_EQ(ReadTextFile(file).find("PWD"), std::string::npos) << ReadTextFile(file);

    // What is refused leaves the server as it was.
    struct Refused {
        const char* name;
        std::string body;
        const char* message;
    };
    // Each case pairs a statement with a part of the message it must give. The first reuses the
    // name the copy above has just taken; the second names connection 7, which the run never
    // opened.
    const std::vector<Refused> refused = {
        {"a table the server has",
         "Commit Table Shops As \"" + options.workDir +
             "/again.tab\" Type ODBC Connection c Table \"shop copy\"\n",
         "already exists on the server"},
        {"a connection that is not open",
         "Commit Table Shops As \"" + options.workDir +
             "/none.tab\" Type ODBC Connection 7 Table \"other\"\n",
         "Unknown server connection."},
    };
    // Every case starts a fresh program that opens the source from disk and connects, so that only
    // the last statement can be what is refused.
    for (const Refused& f : refused) {
        SCOPED_TRACE(f.name);
        RunResult bad = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir +
                                          "/shops.tab\"\n" + connect + f.body,
                                      options);
        EXPECT_TRUE(CleanFailure(bad)) << bad.Describe();
        EXPECT_NE(bad.err.find(f.message), std::string::npos) << bad.Describe();
    }
    // A CoordSys clause gives the copy's points and catalogue row that system.
    RunResult utm = RunStatements(
        std::string(kWorkspaceHeader) + "Create Table Pin (Name Char (10)) File \"" + options.workDir +
            "/pin.tab\"\nCreate Map For Pin CoordSys Earth Projection 1, 104\n"
            "Insert Into Pin (Name, Obj) Values (\"zero\", CreatePoint(9, 0))\nCommit Table Pin\n" +
            connect + "Commit Table Pin As \"" + options.workDir +
            "/pinutm.tab\" Type ODBC Connection c Table \"pinutm\" CoordSys Earth Projection 8, 104, \"m\", "
            "9, 0, 0.9996, 500000, 0\n",
        options);
    // The point (9, 0) lies on the origin given in the clause, 9 and 0, so after the projection
    // only the offsets remain: 500000 for X and 0 for Y. Rounding hides differences in the last
    // digits.
    ASSERT_TRUE(utm.Succeeded()) << utm.Describe();
    EXPECT_EQ(CopySqlite(db, "select round(OV_SQL_X), round(OV_SQL_Y) from pinutm"), "500000.0|0.0\n");
    // Only the start of the system is compared, so the way the remaining parameters are written
    // out does not matter.
    EXPECT_EQ(CopySqlite(db,
                         "select COORDINATESYSTEM like 'Earth Projection 8, 104,%' from "
                         "ORVANE_MAPCATALOG where TABLENAME = 'pinutm'"),
              "1\n");
    // The counts cover the refused cases too: the existing copy still has its four rows, the
    // catalogue has one row each for "shop copy" and "pinutm", and no table "other" was left
    // behind.
    EXPECT_EQ(CopySqlite(db, "select count(*) from \\\"shop copy\\\""), "4\n");
    EXPECT_EQ(CopySqlite(db, "select count(*) from ORVANE_MAPCATALOG"), "2\n");
    EXPECT_EQ(CopySqlite(db, "select count(*) from sqlite_master where name = 'other'"), "0\n");

    // A table without a map goes without X and Y and gets no catalogue row.
    RunResult plain = RunStatements(
        std::string(kWorkspaceHeader) + "Create Table Plain (Name Char (10)) File \"" + options.workDir +
            "/plain.tab\"\nInsert Into Plain (Name) Values (\"one\")\nCommit Table Plain\n" + connect +
            "Commit Table Plain As \"" + options.workDir +
            "/plaincopy.tab\" Type ODBC Connection c Table \"plain\"\n" + "Open Table \"" + options.workDir +
            "/plaincopy.tab\" As PlainBack\n"
            "Print TableInfo(PlainBack, 8)\nPrint TableInfo(PlainBack, 5)\n",
        options);
    ASSERT_TRUE(plain.Succeeded()) << plain.Describe();
    EXPECT_EQ(plain.out, "1\nF\n") << plain.Describe();
    // The columns are listed in table order, so the key the copy adds comes after the table's own,
    // and no OV_SQL_X or OV_SQL_Y appears.
    EXPECT_EQ(CopySqlite(db, "select group_concat(name, ',') from pragma_table_info('plain')"),
              "Name,OV_SQL_REC_NUM\n");
    // Still the two rows from before, so the plain copy added none.
    EXPECT_EQ(CopySqlite(db, "select count(*) from ORVANE_MAPCATALOG"), "2\n");
}

// The same copy on PostgreSQL: the key is the server's own serial, and a
// catalogue row that cannot be written takes the new table away again.
TEST(ServerCopy, PostgresCopyMatchesPsqlAndAFailedCatalogueRowDropsTheTable) {
    // Without a server the test is skipped even where the tools are required; only a missing
    // driver or psql can then make it fail.
    if (CopyEnv("ORV_PG_SOCKET", "").empty())
        GTEST_SKIP() << "no PostgreSQL server of the tests (scripts/pgserver start DIR sets ORV_PG_SOCKET)";
    if (CopyPgDriver().empty() || !ToolPresent("psql")) {
        if (OrvToolsRequired()) FAIL() << "odbc-postgresql or psql is not installed";
        GTEST_SKIP() << "odbc-postgresql or psql is not installed";
    }
    // The options leave out the user's psqlrc, command tags, alignment and headings, so a
    // statement without rows answers with an empty text and a row reads as a|b. Raising the
    // message level silences the notices of "if exists" and "if not exists", which would otherwise
    // be mixed into the compared output.
    auto psql = [](const std::string& sql) {
        return OrvTestShellOutput("PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
                                  CopyEnv("ORV_PG_SOCKET", "") + "' -p " + CopyEnv("ORV_PG_PORT", "5432") +
                                  " -U " + CopyEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql +
                                  "\" 2>&1");
    };
    // The server outlives a run and may serve several, so the process id keeps their tables apart.
    // The name is all lower case and so reads the same with or without quotes.
    const std::string table = "copy" + std::to_string(::getpid());
    // After the shell has taken the backslashes, psql gets both names in double quotes, which
    // keeps PostgreSQL from folding them to lower case.
    const std::string catalog = "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"";
    std::string columns = kCopyCatalogColumns;
    std::string quoted;
    // The catalogue's column names are upper case on PostgreSQL too.
    for (std::size_t at = 0; at < columns.size();) {
        // The last column has no comma after it, so it ends at the end of the text; at then
        // becomes one past the size and the loop stops.
        std::size_t end = columns.find(',', at);
        if (end == std::string::npos) end = columns.size();
        std::string item = columns.substr(at, end - at);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        // The first blank parts the name from its type, and only the name is quoted: " TABLENAME
        // varchar(64)" loses its leading blank and becomes \"TABLENAME\" varchar(64), the
        // backslashes being for the shell.
        const std::size_t blank = item.find(' ');
        quoted += (quoted.empty() ? "" : ", ") + std::string("\\\"") + item.substr(0, blank) + "\\\"" +
                  item.substr(blank);
        at = end + 1;
    }
    // The catalogue is shared by the tests on this server, so it is made only if absent and is
    // never dropped here.
    ASSERT_EQ(psql("create schema if not exists \\\"ORVANE\\\"; create table if not exists " + catalog + "(" +
                   quoted + ")"),
              "");
    // Remains of an earlier run with the same process id are cleared first: either the table or
    // its catalogue row would make the copy fail.
    psql("drop table if exists " + table + "; delete from " + catalog + " where \\\"TABLENAME\\\" = '" +
         table + "'");
    RunOptions options;
    PrepareRunFolders(&options);
    // The password is given so that the checks after the copy can look for it in the program's
    // error output and in the table file, where it must not appear.
    const std::string connect =
        "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" + CopyPgDriver() +
        ";Servername=" + CopyEnv("ORV_PG_SOCKET", "") + ";Port=" + CopyEnv("ORV_PG_PORT", "5432") +
        ";Database=postgres;UID=" + CopyEnv("ORV_PG_USER", "orvane") + ";PWD=hunter2\")\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + CopySourceTable(options.workDir) + connect +
                                    "Commit Table Shops As \"" + options.workDir +
                                    "/pgshops.tab\" Type ODBC "
                                    "Connection c Table \"" +
                                    table + "\"\nPrint \"copied\"\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "copied\n");
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.Describe();
    EXPECT_EQ(ReadTextFile(options.workDir + "/pgshops.tab").find("hunter2"), std::string::npos);
    // These are the same rows as on SQLite, except that PostgreSQL prints a float of zero as 0 and
    // not 0.0.
    EXPECT_EQ(psql("select ov_sql_rec_num, name, pop, area, opened, ov_sql_x, ov_sql_y from " + table +
                   " order by ov_sql_rec_num"),
              "1|Oslo|700|1.5|2020-01-31|10.75|59.91\n"
              "2|O'Neil'); drop table shops; --|12|2.25||5.32|60.39\n"
              "3|Road|3|0|||\n"
              "4|Bare|4|0|||\n");
    // The catalogue has the point columns in lower case, as the server named them, where SQLite
    // kept OV_SQL_X and OV_SQL_Y.
    EXPECT_EQ(psql("select \\\"SPATIALTYPE\\\", \\\"XCOLUMNNAME\\\", \\\"YCOLUMNNAME\\\", \\\"DB_X_LL\\\", "
                   "\\\"DB_Y_UR\\\" from " +
                   catalog + " where \\\"TABLENAME\\\" = '" + table + "'"),
              "4|ov_sql_x|ov_sql_y|5.32|60.39\n");

    // A catalogue row for the name exists already: the copy fails and its table goes.
    const std::string second = table + "b";
    // Only the catalogue row is planted and any table of that name is dropped, so the copy cannot
    // be refused because the table exists and has to fail on the catalogue.
    psql("drop table if exists " + second + "; insert into " + catalog +
         " (\\\"SPATIALTYPE\\\", \\\"TABLENAME\\\") values (4, '" + second + "')");
    // The source is the shops.tab committed by the first run, opened from the same work folder.
    RunResult bad =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir + "/shops.tab\"\n" +
                          connect + "Commit Table Shops As \"" + options.workDir +
                          "/pg2.tab\" Type ODBC Connection c Table \"" + second + "\"\n",
                      options);
    EXPECT_TRUE(CleanFailure(bad)) << bad.Describe();
    EXPECT_NE(bad.err.find("is already in the map catalogue"), std::string::npos) << bad.Describe();
    // pg_tables is asked and not the table itself, since a query on a table that is gone would
    // give an error text instead of a count.
    EXPECT_EQ(psql("select count(*) from pg_tables where tablename = '" + second + "'"), "0\n");
    // Both tables and both catalogue rows are removed, the planted one included, because the
    // server is kept for other runs.
    psql("drop table if exists " + table + ", " + second + "; delete from " + catalog +
         " where \\\"TABLENAME\\\" in ('" + table + "', '" + second + "')");
}

// The statements the new server table's sheet runs, as it writes them, on
// PostgreSQL (the columns made unquoted named in the server's lower case
// after Create Table): the table with its key and point columns, its
// catalogue row with a style column, then the table linked into its file.
TEST(ServerCopy, PostgresTakesTheNewServerTableStatements) {
    if (CopyEnv("ORV_PG_SOCKET", "").empty())
        GTEST_SKIP() << "no PostgreSQL server of the tests (scripts/pgserver start DIR sets ORV_PG_SOCKET)";
    if (CopyPgDriver().empty() || !ToolPresent("psql")) {
        if (OrvToolsRequired()) FAIL() << "odbc-postgresql or psql is not installed";
        GTEST_SKIP() << "odbc-postgresql or psql is not installed";
    }
    // The output is bare here too, with rows only and notices silenced, so it can be compared as
    // text.
    auto psql = [](const std::string& sql) {
        return OrvTestShellOutput("PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
                                  CopyEnv("ORV_PG_SOCKET", "") + "' -p " + CopyEnv("ORV_PG_PORT", "5432") +
                                  " -U " + CopyEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql +
                                  "\" 2>&1");
    };
    // The test above may run in the same process and so have the same id; the other prefix keeps
    // the two tables apart.
    const std::string table = "new" + std::to_string(::getpid());
    const std::string catalog = "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"";
    std::string columns = kCopyCatalogColumns, quoted;
    // Each column name is quoted as in the test above, so whichever test runs first makes the
    // shared catalogue with the same upper-case names.
    for (std::size_t at = 0; at < columns.size();) {
        std::size_t end = columns.find(',', at);
        if (end == std::string::npos) end = columns.size();
        std::string item = columns.substr(at, end - at);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        const std::size_t blank = item.find(' ');
        quoted += (quoted.empty() ? "" : ", ") + std::string("\\\"") + item.substr(0, blank) + "\\\"" +
                  item.substr(blank);
        at = end + 1;
    }
    ASSERT_EQ(psql("create schema if not exists \\\"ORVANE\\\"; create table if not exists " + catalog + "(" +
                   quoted + ")"),
              "");
    // A leftover table or catalogue row under this name would get in the way of the Create
    // statements.
    psql("drop table if exists " + table + "; delete from " + catalog + " where \\\"TABLENAME\\\" = '" +
         table + "'");
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string connect = "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" + CopyPgDriver() +
                                ";Servername=" + CopyEnv("ORV_PG_SOCKET", "") +
                                ";Port=" + CopyEnv("ORV_PG_PORT", "5432") +
                                ";Database=postgres;UID=" + CopyEnv("ORV_PG_USER", "orvane") + "\")\n";
    // Create Map has to name the columns as the server now holds them, "east" and "ov_sql_y",
    // although Create Table wrote East and OV_SQL_Y. In the Link Table text each doubled quote
    // stands for one, so the server gets SELECT * FROM "new..." and the last of the three quotes
    // ends the string.
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + connect + "Server c Create Table \"" + table +
            "\" (Name Char(20),Pop Integer,East Float,OV_SQL_Y Float,OV_STYLE Char(254)) KeyColumn ID\n"
            "Server c Create Map For \"" +
            table +
            "\" Type XYINDEX (\"east\", \"ov_sql_y\") CoordSys Earth Projection 1, 104 ObjectType Point "
            "Symbol (34,0,12)  Style Type 1 Column \"ov_style\" MapBounds Data\n"
            "Server c Link Table \"SELECT * FROM \"\"" +
            table + "\"\"\" Into parks File \"" + options.workDir +
            "/parks.tab\"\n"
            "Print TableInfo(parks, 8)\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Five columns were listed and six are there: KeyColumn ID adds the key, which is folded to
    // lower case like the others.
    EXPECT_EQ(psql("select column_name from information_schema.columns where table_name = '" + table +
                   "' order by column_name"),
              "east\nid\nname\nov_sql_y\nov_style\npop\n");
    // The point columns come from the XYINDEX list and the style column from the Style clause,
    // each just as the Create Map statement wrote it.
    EXPECT_EQ(psql("select \\\"XCOLUMNNAME\\\", \\\"YCOLUMNNAME\\\", \\\"RENDITIONCOLUMN\\\" from " +
                   catalog + " where \\\"TABLENAME\\\" = '" + table + "'"),
              "east|ov_sql_y|ov_style\n");
    // The word in parks.tab shows that Link Table wrote a file tied to the server's table.
    EXPECT_NE(ReadTextFile(options.workDir + "/parks.tab").find("DATALINK"), std::string::npos);
    // The table and its row are taken away, while the schema and the catalogue stay for the next
    // run.
    psql("drop table if exists " + table + "; delete from " + catalog + " where \\\"TABLENAME\\\" = '" +
         table + "'");
}

}  // namespace
