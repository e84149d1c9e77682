// Database servers through the built program: statement files that connect
// with Server_Connect, run SQL, fetch into variables and into native tables,
// against SQLite through its ODBC driver and the scripted test driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Runs statement files through the built program and checks what they print, what they report as
// errors and what reaches the server. Tests on real data use the SQLite ODBC driver: ServerRun
// supplies the database path and connect text, kMakeCities fills the city table, and the sqlite3
// tool can read the same file afterwards for comparison. Tests of a lost connection and of exact
// SQL use the scripted driver and its log instead. A test on SQLite checks for the driver first,
// since the connect text would otherwise name none.
const char* const kSqliteOdbcPaths[] = {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                        "/usr/lib/odbc/libsqlite3odbc.so"};

// Gives the first path in list order that can be read, or an empty string when there is none,
// which ORV_REQUIRE_SQLITE_ODBC turns into a skip or a failure.
std::string SqliteOdbcDriver() {
    for (const char* p : kSqliteOdbcPaths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

// A macro rather than a function because FAIL and GTEST_SKIP return from the function they stand
// in, which has to be the test itself; from a helper the test would carry on without a driver.
// Where OrvToolsRequired() holds, a missing driver fails the test instead of skipping it. The
// do-while lets the use end in a semicolon like any statement.
#define ORV_REQUIRE_SQLITE_ODBC()                                                                        \
    do {                                                                                                 \
        if (SqliteOdbcDriver().empty()) {                                                                \
            if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver (libsqliteodbc) is not installed"; \
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";                   \
        }                                                                                                \
    } while (0)

// A run whose working folder holds a fresh SQLite database; `body` reads
// CONNECT for the connect text of that database.
struct ServerRun {
    // Open to change between construction and Run, which is how a test adds environment variables.
    RunOptions options;
    // Only the path is set here; the database itself is made through the program's own connection.
    std::string db;
    ServerRun() {
        PrepareRunFolders(&options);
        db = options.workDir + "/city.db";
    }
    std::string Connect() const { return "DRIVER=" + SqliteOdbcDriver() + ";Database=" + db; }
    // Puts the connect text in for each CONNECT and runs the result after the workspace header.
    // The match is case-sensitive, so Server_Connect stays as it is. Each search begins at the
    // front again, so the connect text must not hold the word CONNECT itself, or the loop would
    // not end. The body is a copy, so the caller's text keeps its placeholders.
    RunResult Run(std::string body) const {
        for (std::size_t at = body.find("CONNECT"); at != std::string::npos; at = body.find("CONNECT"))
            body.replace(at, 7, Connect());
        return RunStatements(std::string(kWorkspaceHeader) + body, options);
    }
};

// Creates the table through the server itself, so the statements that write
// run the same road as those that read.
const char* const kMakeCities =
    "Dim c As Integer\n"
    "Dim s As Integer\n"
    "c = Server_Connect(\"ODBC\", \"CONNECT\")\n"
    "s = Server_Execute(c, \"create table city(id integer primary key, name varchar(40), pop integer, "
    "area real)\")\n"
    "Server s Close\n"
    "s = Server_Execute(c, \"insert into city values(1,'Oslo',700000,454.5),(2,'O''Neil; --x',NULL,1.5),"
    "(3,'Bergen\"\"),(Drop',285000,NULL)\")\n"
    "Server s Close\n";

// Reads the database without the program, so the expected rows do not depend on the code under
// test. The bar separates columns just as the statement files print them. The SQL stands in double
// quotes on a shell command line and so must not hold double quotes, dollar signs or backticks.
std::string RunSqlite(const std::string& db, const std::string& sql) {
    std::string command = "sqlite3 -separator '|' '" + db + "' \"" + sql + "\"";
    return OrvTestShellOutput(command);
}

TEST(ServerProgram, SelectIntoVariablesWithNullsAndColumnInfo) {
    ORV_REQUIRE_SQLITE_ODBC();
    ServerRun run;
    // Three rows and four fetches: Server_EOT is F after the first and must be T once the fourth
    // finds no row. The names carry an apostrophe, a double quote, a semicolon and a comment mark
    // to show that such data comes back unchanged.
    RunResult r = run.Run(std::string(kMakeCities) +
                          "Dim v As String\n"
                          "Dim n As Integer\n"
                          "Dim vs As Integer\n"
                          "Dim ns As Integer\n"
                          "s = Server_Execute(c, \"select name, pop from city order by id\")\n"
                          "Print \"cols \" + Server_NumCols(s)\n"
                          "Print Server_ColumnInfo(s, 1, 1) + \",\" + Server_ColumnInfo(s, 2, 1)\n"
                          "Print \"type \" + Server_ColumnInfo(s, 2, 2)\n"
                          "Server s Bind Column 1 To v, vs\n"
                          "Server s Bind Column 2 To n, ns\n"
                          "Server s Fetch Next\n"
                          "Print v + \"|\" + n + \"|\" + ns + \"|\" + Server_EOT(s)\n"
                          "Server s Fetch Next\n"
                          "Print v + \"|\" + n + \"|\" + ns\n"
                          "Print \"value \" + Server_ColumnInfo(s, 1, 6)\n"
                          "Server s Fetch Next\n"
                          "Print v + \"|\" + n\n"
                          "Server s Fetch Next\n"
                          "Print \"end \" + Server_EOT(s)\n"
                          "Print \"driver \" + Server_ConnectInfo(c, 1)\n"
                          "Server s Close\n"
                          "Server c Disconnect\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Row 2 has a NULL population: the variable reads 0, and only the indicator, -1, tells it from
    // a real zero.
    EXPECT_EQ(r.out,
              "cols 2\n"
              "name,pop\n"
              "type 3\n"
              "Oslo|700000|8|F\n"
              "O'Neil; --x|0|-1\n"
              "value O'Neil; --x\n"
              "Bergen\"),(Drop|285000\n"
              "end T\n"
              "driver ORVODBC\n")
        << r.Describe();
}

TEST(ServerProgram, FetchIntoNativeTableMatchesTheServerRowByRow) {
    ORV_REQUIRE_SQLITE_ODBC();
    if (!ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "sqlite3 is not installed";
        GTEST_SKIP() << "sqlite3 is not installed";
    }
    ServerRun run;
    // Prints each of the three rows as id|name, the form RunSqlite returns, so both can be
    // compared as text.
    std::string rows;
    for (int i = 1; i <= 3; ++i)
        rows += "Fetch Rec " + std::to_string(i) + " From cities\nPrint cities.id + \"|\" + cities.name\n";
    // Fetch Into takes all the rows at once, so the end is reached without a further fetch. The
    // kept table is closed and opened again by its path, which proves that the file lies where
    // File put it.
    RunResult r = run.Run(std::string(kMakeCities) +
                          "s = Server_Execute(c, \"select id, name, pop from city order by id\")\n"
                          "Server s Fetch Into \"cities\"\n"
                          "Print \"end \" + Server_EOT(s)\n"
                          "Print \"rows \" + TableInfo(cities, 8)\n" +
                          rows +
                          // Selection names the next free query name, not a table of that name.
                          "s = Server_Execute(c, \"select name from city where id = 1\")\n"
                          "Server s Fetch Into \"Selection\"\n"
                          "Print TableInfo(Query1, 8) + \" \" + Query1.name\n"
                          // With File the table is kept where it is named.
                          "s = Server_Execute(c, \"select id from city\")\n"
                          "Server s Fetch Into \"kept\" File \"" +
                          run.options.workDir +
                          "/kept.tab\"\n"
                          "Close Table kept\n"
                          "Open Table \"" +
                          run.options.workDir +
                          "/kept.tab\"\n"
                          "Print \"kept \" + TableInfo(kept, 8)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // RunSqlite has to come after the run, because the run creates the city table. Its output ends
    // in a newline, so the Query1 line can follow directly.
    std::string expected =
        "end T\nrows 3\n" + RunSqlite(run.db, "select id, name from city order by id") + "1 Oslo\nkept 3\n";
    EXPECT_EQ(r.out, expected) << r.Describe();
}

TEST(ServerProgram, ConnectionNumbersAreReusedAndTransactionsRollBack) {
    ORV_REQUIRE_SQLITE_ODBC();
    ServerRun run;
    // Opened while c still holds number 1, d gets 2; once c is disconnected, e takes the freed 1
    // rather than 3. The deletion of all rows is rolled back, so the count is 3 again; the
    // deletion of id 2 is committed and leaves 2.
    RunResult r = run.Run(std::string(kMakeCities) +
                          "Dim d As Integer\n"
                          "Dim e As Integer\n"
                          "d = Server_Connect(\"ODBC\", \"CONNECT\")\n"
                          "Print \"second \" + d\n"
                          "Server c Disconnect\n"
                          "e = Server_Connect(\"ODBC\", \"CONNECT\")\n"
                          "Print \"again \" + e\n"
                          "Server e Begin Transaction\n"
                          "s = Server_Execute(e, \"delete from city\")\n"
                          "Server s Close\n"
                          "Server e Rollback\n"
                          "s = Server_Execute(e, \"select count(*) from city\")\n"
                          "Server s Fetch Next\n"
                          "Print \"kept \" + Server_ColumnInfo(s, 1, 6)\n"
                          "Server s Close\n"
                          "Server e Begin Transaction\n"
                          "s = Server_Execute(e, \"delete from city where id = 2\")\n"
                          "Server s Close\n"
                          "Server e Commit\n"
                          "s = Server_Execute(e, \"select count(*) from city\")\n"
                          "Server s Fetch Next\n"
                          "Print \"left \" + Server_ColumnInfo(s, 1, 6)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "second 2\nagain 1\nkept 3\nleft 2\n") << r.Describe();
}

// Statements that must fail, each with the message a person reads and
// without the password of the connect text anywhere.
struct ServerFault {
    const char* name;
    // Runs after kMakeCities, so c is an open connection, s is declared and the city table is
    // filled.
    const char* body;
    const char* message;
};

// The order counts: the test below runs the entry at index 4, the target that is no table name, a
// second time by its number. Add new cases at the end, or change that index with them.
const ServerFault kServerFaults[] = {
    {"unknown statement", "Server 7 Fetch Next\n", "Unknown server statement."},
    {"unknown connection", "Server 9 Disconnect\n", "Unknown server connection."},
    {"column beyond the count",
     "s = Server_Execute(c, \"select id from city\")\nPrint Server_ColumnInfo(s, 2, 1)\n",
     "beyond the statement's result columns"},
    {"server refuses the SQL", "s = Server_Execute(c, \"select nothing from nowhere\")\n", "Server error:"},
    {"a target that is no table name",
     "s = Server_Execute(c, \"select id from city\")\nServer s Fetch Into \"x\"\"; Drop Table city\"\n",
     "is not a table name"},
    {"a target file that is open already",
     "Create Table held (a Integer) File \"held.tab\"\ns = Server_Execute(c, \"select id from city\")\n"
     "Server s Fetch Into \"other\" File \"held.tab\"\n",
     "The file held.tab is already open."},
    {"a target table that is open already",
     "s = Server_Execute(c, \"select id from city\")\nServer s Fetch Into \"twice\"\n"
     "s = Server_Execute(c, \"select id from city\")\nServer s Fetch Into \"twice\"\n",
     "twice.TAB is already open as a table."},
    {"a refused password",
     "Dim d As Integer\nd = Server_Connect(\"ODBC\", \"DRIVER=/nonexistent/odbc.so;UID=bob;PWD=hunter2\")\n",
     "Server error:"},
};

TEST(ServerProgram, FaultsReportTheirMessageAndNeverThePassword) {
    ORV_REQUIRE_SQLITE_ODBC();
    for (const ServerFault& f : kServerFaults) {
        SCOPED_TRACE(f.name);
        // kMakeCities creates the table in each case, which SQLite refuses for a name already
        // there, so every case needs a database of its own.
        ServerRun run;
        RunResult r = run.Run(std::string(kMakeCities) + f.body);
        EXPECT_TRUE(CleanFailure(r)) << r.Describe();
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.Describe();
        // Only the last case connects with this password. The driver it names cannot be loaded,
        // and the error about that is where the connect text could slip through.
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.Describe();
        EXPECT_EQ(r.out.find("hunter2"), std::string::npos) << r.Describe();
    }
    // The server's table is untouched by the name that tried to drop it.
    if (ToolPresent("sqlite3")) {
        ServerRun run;
        // The target holds a double quote followed by a Drop Table, which would end a quoted name
        // early if it were pasted into SQL as it stands. What counts here is not the failed run
        // but the three rows still on the server.
        RunResult r = run.Run(std::string(kMakeCities) + kServerFaults[4].body);
        EXPECT_EQ(RunSqlite(run.db, "select count(*) from city"), "3\n") << r.Describe();
    }
}

// The scripted driver answers for a server that loses the connection after
// two rows: the message is the server's and no half-filled table is left.
TEST(ServerProgram, LostConnectionMidFetchLeavesNoTable) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/lost.script";
    // The script offers three rows but breaks off after two, so the error comes when part of the
    // result has already been delivered.
    ASSERT_TRUE(WriteTextFile(script,
                              "kind SQLite\n"
                              "log " +
                                  options.workDir +
                                  "/lost.log\n"
                                  "on select * from big\n"
                                  "columns id:3, name:1:20\n"
                                  "row 1 | a\nrow 2 | b\nrow 3 | c\n"
                                  "fail-after 2\n"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Dim c As Integer\nDim s As Integer\n"
                                    "c = Server_Connect(\"SCRIPT\", \"FILE=" +
                                    script +
                                    ";PWD=hunter2\")\n"
                                    "Print \"conn \" + c\n"
                                    "s = Server_Execute(c, \"select * from big\")\n"
                                    "Server s Fetch Into \"big\"\n",
                                options);
    // The connection number shows that connecting worked, so the failure belongs to what follows
    // it.
    EXPECT_EQ(r.out, "conn 1\n") << r.Describe();
    EXPECT_NE(r.err.find("server closed the connection unexpectedly"), std::string::npos) << r.Describe();
    std::string log = ReadTextFile(options.workDir + "/lost.log");
    EXPECT_NE(log.find("select * from big"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    // Nothing named big was left behind.
    RunResult after =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"big\"\n", options, "after.kws");
    // The same options mean the same working folder, so a leftover table named big would be found
    // and opened here.
    EXPECT_TRUE(CleanFailure(after)) << after.Describe();
}

// The SQL of the catalogue's probes and writes, word for word, for a server
// that quotes with backticks and names owners: every name between the
// server's quotes with inner quotes doubled, every value a literal with
// inner apostrophes doubled (tests/data/remotedb/catalogue_writes.sql).
TEST(ServerProgram, CatalogueWritesSendTheGoldenSql) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string script = options.workDir + "/dialect.script";
    std::string log = options.workDir + "/dialect.log";
    // A server that calls itself MySQL gets no probes on connecting, so none of them mix with the
    // catalogue's SQL in the log.
    ASSERT_TRUE(WriteTextFile(script, "kind MySQL\nquote `\nowners 1\nuser scott\nlog " + log + "\n"));
    // The awkward names each try a quoting rule: the second coordinate column and the style column
    // hold the server's own quote character, and O'Hare holds an apostrophe. Both forms of
    // MapBounds occur, given corner values and the coordinate system's own bounds.
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\n" +
            "c = Server_Connect(\"SCRIPT\", \"FILE=" + script +
            ";PWD=hunter2\")\n"
            "Server c Create Map For \"sales.shops\" Type XYINDEX (\"lon\", \"la`t\") CoordSys Earth "
            "Projection 1, "
            "104 Symbol (35, 255, 12) MapBounds Values (1, 2), (3, 4)\n"
            "Server c Set Map \"sales.shops\" Symbol (34, 16711680, 9) Style Type 1 Column \"sty`le\"\n"
            "Server c Create Map For \"O'Hare\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104 "
            "MapBounds CoordSys\n"
            "Server c Disconnect\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Compares the whole log, so an extra statement or a changed order fails as surely as a
    // changed word. An intended change to the SQL has to go into the golden file too.
    EXPECT_EQ(ReadTextFile(log), ReadTextFile(OrvTestData("remotedb/catalogue_writes.sql")));
}

// What Create Map sends, case by case, to the scripted server: a point kind
// keeps the point style whatever the object type, and a type word the
// program does not know sends nothing at all.
TEST(ServerProgram, CreateMapTypeWordsDecideWhatIsSent) {
    struct MapCase {
        const char* name;
        const char* statement;
        bool succeeds;
        // The table is named t in the statement and arrives as T, while the quoted column geo
        // keeps its case.
        const char* sent;     // a text the log must hold
        // In the point case ObjectType Region must not bring a pen into the log, and in the region
        // case no symbol may appear. For the unknown type word the log still holds a SELECT 1
        // FROM, but no query on the table itself.
        const char* notSent;  // a text it must not hold
    } const cases[] = {
        {"point kind with ObjectType Region",
         "Server c Create Map For \"t\" Type ius_mm_xy pt CoordSys Earth Projection 1, 104 Symbol (35, 255, "
         "12) "
         "ObjectType Region MapBounds CoordSys\n",
         true,
         "VALUES ( 10.00,'T','OWNER','NO_COLUMN',-360,-90,360,90,'Earth Projection 1, 104','Symbol "
         "(35,255,12) ','ovp_x(pt)','ovp_y(pt)'",
         "Pen ("},
        {"region kind with ObjectType Region",
         "Server c Create Map For \"t\" Type sqs \"geo\" CoordSys Earth Projection 1, 104 RegionStyle Pen "
         "(2, 2, 255) "
         "Brush (2, 65280, 16777215) ObjectType Region MapBounds CoordSys\n",
         true, "VALUES ( 7.20,'T','OWNER','geo'", "Symbol ("},
        {"unknown type word", "Server c Create Map For \"t\" Type gibberish \"g\"\n", false, "SELECT 1 FROM",
         "from `T`"},
    };
    for (const MapCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/kinds.script";
        std::string log = options.workDir + "/kinds.log";
        ASSERT_TRUE(WriteTextFile(script, "kind MySQL\nquote `\nlog " + log + "\n"));
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                        "\")\n" + k.statement,
                                    options);
        EXPECT_TRUE(k.succeeds ? r.Succeeded() : CleanFailure(r)) << r.Describe();
        std::string sent = ReadTextFile(log);
        EXPECT_NE(sent.find(k.sent), std::string::npos) << sent;
        EXPECT_EQ(sent.find(k.notSent), std::string::npos) << sent;
    }
}

// The drivers loaded from the program's library folder, and the data sources
// of the user's ODBC settings: the ODBC driver lists them and connects by name.
TEST(ServerProgram, DriversAndDataSourcesAreListed) {
    ORV_REQUIRE_SQLITE_ODBC();
    ServerRun run;
    // The data source points to this run's database file, so the count over citydb sees the rows
    // that kMakeCities wrote over the other connection.
    ASSERT_TRUE(WriteTextFile(run.options.workDir + "/odbc.ini",
                              "[citydb]\nDriver=" + SqliteOdbcDriver() + "\nDatabase=" + run.db + "\n"));
    run.options.env.push_back({"ODBCINI", run.options.workDir + "/odbc.ini"});
    // No system data sources of the machine in the list.
    run.options.env.push_back({"ODBCSYSINI", run.options.workDir + "/sys"});
    // The last line asks for a third driver where there are two, so the run is meant to end in an
    // error. It stands last so that all the output before it is still printed, and for the same
    // reason success is not asserted.
    RunResult r = run.Run(std::string(kMakeCities) +
                          "Print Server_NumDrivers()\n"
                          "Print Server_DriverInfo(1, 1) + \",\" + Server_DriverInfo(2, 1)\n"
                          "Print \"[\" + Server_DriverInfo(1, 2) + \"]\"\n"
                          "Dim d As Integer\n"
                          "d = Server_Connect(\"ODBC\", \"DSN=citydb\")\n"
                          "s = Server_Execute(d, \"select count(*) from city\")\n"
                          "Server s Fetch Next\n"
                          "Print \"rows \" + Server_ColumnInfo(s, 1, 6)\n"
                          "Print Server_DriverInfo(3, 1)\n");
    EXPECT_EQ(r.out, "2\nORVODBC,SCRIPT\n[citydb]\nrows 3\n") << r.Describe();
    EXPECT_NE(r.err.find("Argument 2 of Server_DriverInfo is out of range."), std::string::npos)
        << r.Describe();
}

}  // namespace
