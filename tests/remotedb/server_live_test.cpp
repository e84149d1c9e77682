// Server tables read live through the built program: Register Table with
// Type ODBC writes a definition, and the table it opens reads its rows from
// SQLite and PostgreSQL by key as they are asked for (browse, select, edits
// committed back, checked with sqlite3 and psql); hostile texts stay values,
// the connect string's password never reaches the file, and what cannot be
// a live table is refused with a clear message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

std::string LiveReadable(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

std::string LiveEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : fallback;
}

std::string LiveShell(const std::string& command) {
    return OrvTestShellOutput(command);
}

// One server the tests reach: how the program connects and how the test
// reads the server behind the program's back. SQL given to `sql` uses no
// double quotes.
struct LiveServer {
    const char* name;
    std::string driver;
    std::string table;
    std::string db;  // SQLite: the database file
    std::string Connect() const {
        if (db.empty())
            return "DRIVER=" + driver + ";Servername=" + LiveEnv("ORV_PG_SOCKET", "") +
                   ";Port=" + LiveEnv("ORV_PG_PORT", "5432") +
                   ";Database=postgres;UID=" + LiveEnv("ORV_PG_USER", "orvane") + ";PWD=hunter2";
        return "DRIVER=" + driver + ";Database=" + db + ";PWD=hunter2";
    }
    std::string Sql(const std::string& sql) const {
        if (db.empty())
            return LiveShell("PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
                             LiveEnv("ORV_PG_SOCKET", "") + "' -p " + LiveEnv("ORV_PG_PORT", "5432") +
                             " -U " + LiveEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql +
                             "\" 2>&1");
        return LiveShell("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
    }
};

// Why a server cannot be used here; empty when it can.
std::string LiveServerMissing(const std::string& which, LiveServer* s, const RunOptions& options) {
    if (which == "sqlite") {
        s->name = "sqlite";
        s->driver = LiveReadable(
            {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so"});
        s->db = options.workDir + "/live.db";
        s->table = "town";
        if (s->driver.empty() || !ToolPresent("sqlite3")) return "libsqliteodbc or sqlite3 is not installed";
        return "";
    }
    s->name = "postgres";
    s->driver = LiveReadable({"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so"});
    s->table = "livetown" + std::to_string(::getpid());
    if (LiveEnv("ORV_PG_SOCKET", "").empty()) return "skip:no PostgreSQL server of the tests";
    if (s->driver.empty() || !ToolPresent("psql")) return "odbc-postgresql or psql is not installed";
    return "";
}

#define ORV_LIVE_SERVER(which, server, options)                           \
    do {                                                                  \
        std::string missing = LiveServerMissing(which, &server, options); \
        if (missing.rfind("skip:", 0) == 0) GTEST_SKIP() << missing;      \
        if (!missing.empty()) {                                           \
            if (OrvToolsRequired()) FAIL() << missing;                    \
            GTEST_SKIP() << missing;                                      \
        }                                                                 \
    } while (0)

// Three named rows with texts that would break statement text, then rows
// 10 to 129: more than the first key list holds.
std::string LiveFixture(const std::string& t) {
    return "drop table if exists " + t + "; create table " + t +
           "(id integer primary key, name varchar(40), pop integer); insert into " + t +
           " values (1,'Oslo',700000),(2,'O''Neil; --x',NULL),(3,'Bergen),(Drop',285000);"
           " insert into " +
           t + " with recursive n(i) as (select 10 union all select i+1 from n where i<129)" +
           " select i, 'row' || i, i*10 from n;";
}

std::string LiveRegister(const LiveServer& s, const std::string& extra = "") {
    return "Register Table \"" + s.table + "\" Type ODBC Table \"select id, name, pop from " + s.table +
           extra + "\" Connection \"" + s.Connect() + "\" Into \"live.TAB\"\n";
}

class ServerLive : public ::testing::TestWithParam<const char*> {};

// Registered, opened, browsed past the first key list and to its end,
// selected with a Where, edited and committed: each read comes from the
// server, and the commit's rows are there afterwards.
TEST_P(ServerLive, RegisteredTableReadsItsRowsFromTheServerAndTakesEdits) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveFixture(s.table)), "") << s.name;
    const std::string row = "Print live.id + \"|\" + live.name + \"|\" + live.pop\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + LiveRegister(s) +
                                    "Open Table \"live.TAB\" As live\n"
                                    "Print \"rows \" + TableInfo(live, 8)\n"
                                    "Fetch First From live\n" +
                                    row + "Fetch Next From live\n" + row + "Fetch Rec 3 From live\n" + row +
                                    "Fetch Rec 120 From live\n" + row + "Fetch Rec 123 From live\n" + row +
                                    "Fetch Next From live\n"
                                    "Print \"end \" + EOT(live)\n"
                                    "Select id, name From live Where pop > 1250 Into big\n"
                                    "Print \"big \" + TableInfo(big, 8)\n"
                                    "Fetch Rec 2 From big\n"
                                    "Print big.id + \"|\" + big.name\n"
                                    "Close Table big\n"
                                    "Update live Set name = \"It's; drop table " +
                                    s.table +
                                    " --\" Where RowID = 1\n"
                                    "Insert Into live (id, name, pop) Values (200, \"New\"\"one\", 7)\n"
                                    "Commit Table live\n"
                                    "Print \"after \" + TableInfo(live, 8)\n"
                                    "Fetch Rec 1 From live\n" +
                                    row + "Fetch Last From live\n" + row +
                                    // A row added on the server behind the table's back joins it at Refresh.
                                    "Dim c As Integer\nDim st As Integer\nc = Server_Connect(\"ODBC\", \"" +
                                    s.Connect() + "\")\nst = Server_Execute(c, \"insert into " + s.table +
                                    " values (300, 'late', 1)\")\nServer st Close\n"
                                    "Server Refresh live\n"
                                    "Print \"refreshed \" + TableInfo(live, 8)\n"
                                    "Fetch Last From live\n" +
                                    row,
                                options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_EQ(r.out,
              "rows 123\n"
              "1|Oslo|700000\n"
              "2|O'Neil; --x|0\n"
              "3|Bergen),(Drop|285000\n"
              "126|row126|1260\n"
              "129|row129|1290\n"
              "end T\n"
              "big 6\n"
              "3|Bergen),(Drop\n"
              "after 124\n"
              "1|It's; drop table " +
                  s.table +
                  " --|700000\n"
                  "200|New\"one|7\n"
                  "refreshed 125\n"
                  "300|late|1\n")
        << s.name << r.Describe();
    EXPECT_EQ(s.Sql("select id, name, pop from " + s.table + " where id in (1, 200) order by id"),
              "1|It's; drop table " + s.table + " --|700000\n200|New\"one|7\n")
        << s.name;
    std::string tab = ReadTextFile(options.workDir + "/live.TAB");
    EXPECT_NE(tab.find("Type ODBC"), std::string::npos) << tab;
    EXPECT_NE(tab.find("select id, name, pop from " + s.table), std::string::npos) << tab;
    EXPECT_EQ(tab.find("hunter2"), std::string::npos) << tab;
    EXPECT_EQ(r.out.find("hunter2"), std::string::npos);
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos);
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// Register Table over a live connection (Connection Handle): the definition
// keeps that connection's connect string without its password and names its
// driver; a number that names no connection is refused.
TEST_P(ServerLive, RegisterOverAHandleKeepsTheConnectionsStringAndDriver) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveFixture(s.table)), "") << s.name;
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" + s.Connect() +
            "\")\nRegister Table \"" + s.table + "\" Type ODBC Table \"select id, name, pop from " + s.table +
            "\" Connection Handle c Into \"handle.TAB\"\n"
            "Open Table \"handle.TAB\" As h\nPrint \"rows \" + TableInfo(h, 8)\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_NE(r.out.find("rows 123"), std::string::npos) << s.name << r.Describe();
    const std::string tab = ReadTextFile(options.workDir + "/handle.TAB");
    EXPECT_NE(tab.find("\\DATALINK\\Toolkit\" = \"ORVODBC\""), std::string::npos) << tab;
    EXPECT_EQ(tab.find("hunter2"), std::string::npos) << tab;
    // A later session opens it through the driver it names.
    RunResult again = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"handle.TAB\" As h\nPrint \"rows \" + TableInfo(h, 8)\n",
        options);
    EXPECT_NE(again.out.find("rows 123"), std::string::npos) << s.name << again.Describe();
    RunResult bad = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" + s.Connect() +
            "\")\nRegister Table \"" + s.table + "\" Type ODBC Table \"select id from " + s.table +
            "\" Connection Handle 99 Into \"bad.TAB\"\n",
        options);
    EXPECT_FALSE(bad.Succeeded()) << bad.Describe();
    EXPECT_FALSE(OrvTestFileExists(options.workDir + "/bad.TAB"));
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// The map catalogue of each server, for tables with point columns.
std::string LiveCatalogue(const LiveServer& s) {
    const std::string columns =
        "(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), SPATIALCOLUMN varchar(64), "
        "DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, COORDINATESYSTEM varchar(254), "
        "SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME varchar(64), RENDITIONTYPE integer, "
        "RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), NUMBER_ROWS integer)";
    if (!s.db.empty()) return "create table if not exists ORVANE_MAPCATALOG" + columns + ";";
    std::string quoted = columns;
    for (const char* word : {"SPATIALTYPE", "TABLENAME", "OWNERNAME", "SPATIALCOLUMN", "DB_X_LL", "DB_Y_LL",
                             "DB_X_UR", "DB_Y_UR", "COORDINATESYSTEM", "SYMBOL", "XCOLUMNNAME", "YCOLUMNNAME",
                             "RENDITIONTYPE", "RENDITIONCOLUMN", "RENDITIONTABLE", "NUMBER_ROWS"}) {
        std::size_t at = quoted.find(std::string(word) + " ");
        quoted.replace(at, std::strlen(word), "\\\"" + std::string(word) + "\\\"");
    }
    return "create schema if not exists \\\"ORVANE\\\"; create table if not exists "
           "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"" +
           quoted + "; delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where \\\"TABLENAME\\\" = '" +
           s.table + "';";
}

// The catalogue and a point table of three towns with X and Y columns.
std::string LiveTowns(const LiveServer& s) {
    return LiveCatalogue(s) + " drop table if exists " + s.table + "; create table " + s.table +
           "(id integer primary key, name varchar(40), x float, y float); insert into " + s.table +
           " values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)";
}

// A live table with point columns is drawn in a map; a point moved in it
// and committed reaches the server and is drawn where it went.
TEST_P(ServerLive, PointTableIsMappedAndItsMovedPointCommitted) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveTowns(s)), "") << s.name;
    const std::string save =
        "Set Map Center (10, 62) Zoom 2000 Units \"km\"\n"
        "Save Window FrontWindow() As \"NAME.png\" Type \"PNG\" Width 4 Units \"in\" Height 4 Units \"in\" "
        "Resolution 100\n";
    auto saveAs = [&](const char* name) {
        std::string text = save;
        text.replace(text.find("NAME"), 4, name);
        return text;
    };
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" +
                          s.Connect() + "\")\nServer c Create Map For \"" + s.table +
                          "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
                          "Server c Disconnect\n" +
                          "Register Table \"" + s.table + "\" Type ODBC Table \"select id, name, x, y from " +
                          s.table + "\" Connection \"" + s.Connect() +
                          "\" Into \"live.TAB\"\n"
                          "Open Table \"live.TAB\" As live\n"
                          "Map From live\n" +
                          saveAs("before") +
                          "Fetch Rec 2 From live\n"
                          "Print \"point \" + CentroidX(live.obj) + \" \" + CentroidY(live.obj)\n"
                          "Update live Set Obj = CreatePoint(10, 62) Where RowID = 1\n"
                          "Commit Table live\n" +
                          saveAs("after"),
                      options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_EQ(r.out, "point 5.32 60.39\n") << s.name;
    EXPECT_EQ(s.Sql("select id, cast(round(x * 100) as integer), cast(round(y * 100) as integer) from " +
                    s.table + " order by id"),
              "1|1000|6200\n2|532|6039\n3|1896|6965\n")
        << s.name;
    Image before, after;
    ASSERT_TRUE(before.LoadPng(options.workDir + "/before.png")) << r.Describe();
    ASSERT_TRUE(after.LoadPng(options.workDir + "/after.png")) << r.Describe();
    ASSERT_EQ(before.width, 400);
    ASSERT_EQ(after.width, 400);
    // Before, nothing stands at the centre and Oslo stands below it; after,
    // the moved point stands at the centre and nothing is left where Oslo was.
    const Rect centre{190, 190, 20, 20};
    const Rect oslo{190, 220, 40, 50};
    EXPECT_EQ(RowsWithContent(before, centre).size(), 0u) << KeepShot(before, "live_before");
    EXPECT_GT(RowsWithContent(before, oslo).size(), 0u) << KeepShot(before, "live_before");
    EXPECT_GT(RowsWithContent(after, centre).size(), 0u) << KeepShot(after, "live_after");
    EXPECT_EQ(RowsWithContent(after, oslo).size(), 0u) << KeepShot(after, "live_after");
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// A query limited to an Object variable, linked and read live: the table
// keeps the variable's area with its definition, so that a later run, where
// the variable is gone, asks the server again over that area and keeps the
// rows inside it (not only those of its rectangle), after Server Refresh
// and after the table was closed and opened again. A kept area that cannot
// be read is told of, and the rows of the local copy stay.
TEST_P(ServerLive, SearchedAreaIsKeptWithTheTableAndRunAgain) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveTowns(s)), "") << s.name;
    const std::string query = "select id, name, x, y from " + s.table + " where obj within t";
    // Bergen lies in the triangle's rectangle, outside the triangle.
    RunResult linked = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nDim t As Object\nc = Server_Connect(\"ODBC\", \"" +
            s.Connect() + "\")\nServer c Create Map For \"" + s.table +
            "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
            "Create Region Into Variable t 1 4 (4, 58) (12, 58) (12, 62) (4, 58)\n"
            "Server c Link Table \"" +
            query +
            "\" Into byvar File \"byvar.TAB\"\n"
            "Register Table \"" +
            s.table + "\" Type ODBC Table \"" + query + "\" Connection \"" + s.Connect() +
            "\" Into \"live.TAB\"\n"
            "Open Table \"live.TAB\" As live\n"
            "Fetch First From byvar\nPrint TableInfo(byvar, 8) + \" \" + byvar.name\n"
            "Fetch First From live\nPrint TableInfo(live, 8) + \" \" + live.name\n",
        options);
    ASSERT_TRUE(linked.Succeeded()) << s.name << linked.Describe();
    EXPECT_EQ(linked.out, "1 Oslo\n1 Oslo\n") << s.name;
    for (const char* file : {"/byvar.TAB", "/live.TAB"})
        EXPECT_NE(ReadTextFile(options.workDir + file)
                      .find("\"\\DATALINK\\SpatialParameters\" = \"POLYGON ((4 58, 12 58, 12 62, 4 58))\""),
                  std::string::npos)
            << s.name << file;

    // A town inside the triangle and one in its rectangle alone come to the server.
    ASSERT_EQ(s.Sql("insert into " + s.table + " values (4,'Drammen',10.2,59.74),(5,'Stavanger',5.73,58.97)"),
              "")
        << s.name;
    const std::string both =
        "Fetch Rec 1 From byvar\nPrint TableInfo(byvar, 8) + \" \" + byvar.name\n"
        "Fetch Rec 2 From byvar\nPrint byvar.name\n";
    RunResult again = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"byvar.TAB\"\nServer Refresh byvar\n" + both +
            "Close Table byvar\nOpen Table \"byvar.TAB\"\nServer Refresh byvar\n" + both +
            "Open Table \"live.TAB\" As live\n"
            "Fetch Rec 2 From live\nPrint TableInfo(live, 8) + \" \" + live.name\n",
        options);
    ASSERT_TRUE(again.Succeeded()) << s.name << again.Describe();
    EXPECT_EQ(again.out, "2 Oslo\nDrammen\n2 Oslo\nDrammen\n2 Drammen\n") << s.name;

    // The kept area damaged: the refresh is refused and the copy keeps its rows.
    const std::string tab = ReadTextFile(options.workDir + "/byvar.TAB");
    const std::string area = "POLYGON ((4 58, 12 58, 12 62, 4 58))";
    const std::size_t at = tab.find(area);
    ASSERT_NE(at, std::string::npos) << tab;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/byvar.TAB",
                              tab.substr(0, at) + "POLYGON ((4 58, 12" + tab.substr(at + area.size())));
    RunResult damaged = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"byvar.TAB\"\nServer Refresh byvar\n", options);
    EXPECT_TRUE(CleanFailure(damaged)) << s.name << damaged.Describe();
    EXPECT_NE(damaged.err.find("The search geometry kept with the table cannot be read."), std::string::npos)
        << s.name << damaged.Describe();
    RunResult kept = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"byvar.TAB\"\nPrint TableInfo(byvar, 8)\n", options);
    EXPECT_EQ(kept.out, "2\n") << s.name << kept.Describe();
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// The rows each statement the driver ran gave back, and its text, from the
// driver's trace (ORV_SRV_TRACE).
struct TracedStatement {
    long rows = 0;
    std::string sql;
};

std::vector<TracedStatement> ReadTrace(const std::string& path) {
    std::vector<TracedStatement> out;
    std::string text = ReadTextFile(path);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.push_back(TracedStatement{std::atol(line.substr(0, tab).c_str()), line.substr(tab + 1)});
    }
    return out;
}

// A grid of points, 400 across and 250 down, 0.1 degree apart from (0, 0);
// row 7 holds an X that is no number.
std::string LiveGridFixture(const LiveServer& s) {
    std::string infinite = s.db.empty() ? "'Infinity'" : "9e999";
    return LiveCatalogue(s) + " drop table if exists " + s.table + "; create table " + s.table +
           "(id integer primary key, name varchar(20), x float, y float); insert into " + s.table +
           " with recursive n(i) as (select 0 union all select i+1 from n where i<99999)"
           " select i+1, 'p' || i, (i % 400) * 0.1, (i / 400) * 0.1 from n; update " +
           s.table + " set x = " + infinite + " where id = 7;";
}

// A table of 100,000 points drawn at a zoomed view reads from the server
// only the rows inside the view (counted in the driver's trace), and they
// are drawn; the legend shows the catalogue's style; the row whose X is no
// number is reported with its key once, and has no object.
TEST_P(ServerLive, ZoomedMapReadsOnlyTheRowsInTheView) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveGridFixture(s)), "") << s.name;
    const std::string trace = options.workDir + "/trace.txt";
    options.env.push_back({"ORV_SRV_TRACE", trace});
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" +
                          s.Connect() + "\")\nServer c Create Map For \"" + s.table +
                          "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104 MapBounds Values "
                          "(0, 0), (40, 25)\n"
                          "Server c Disconnect\n"
                          "Register Table \"" +
                          s.table + "\" Type ODBC Table \"select id, name, x, y from " + s.table +
                          "\" Connection \"" + s.Connect() +
                          "\" Into \"grid.TAB\"\n"
                          "Open Table \"grid.TAB\" As grid\n"
                          "Print \"rows \" + TableInfo(grid, 8)\n"
                          "Map From grid\n"
                          "Set Map Center (20, 20) Zoom 100 Units \"km\"\n"
                          "Save Window FrontWindow() As \"view.png\" Type \"PNG\" Width 4 Units \"in\" "
                          "Height 4 Units \"in\" "
                          "Resolution 100\n"
                          // The legend takes the catalogue's style without reading every row.
                          "Create Cartographic Legend From Window FrontWindow() Frame From Layer 1\n"
                          "Print \"legend rows \" + LegendFrameInfo(FrontWindow(), 1, 13)\n"
                          "Fetch Rec 7 From grid\n"
                          "Print \"row 7 \" + grid.name + \" \" + Str$(grid.obj)\n"
                          "Fetch Rec 7 From grid\n"
                          "Print \"row 7 \" + grid.name + \" \" + Str$(grid.obj)\n"
                          "Fetch Rec 8 From grid\n"
                          "Print \"row 8 \" + CentroidX(grid.obj) + \" \" + CentroidY(grid.obj)\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_EQ(r.out, "rows 100000\nlegend rows 1\nrow 7 p6 \nrow 7 p6 \nrow 8 0.7 0\n")
        << s.name << r.Describe();
    // The damaged row is named by its key, once.
    std::size_t said = r.err.find("key 7 of table grid");
    EXPECT_NE(said, std::string::npos) << r.Describe();
    if (said != std::string::npos) {
        EXPECT_EQ(r.err.find("key 7 of table grid", said + 1), std::string::npos) << r.Describe();
    }
    // What was read with objects: the view's rows (about 9 by 9 of them,
    // with the pen margin), and the two rows asked for by number.
    long objectRows = 0, objectStatements = 0;
    for (const TracedStatement& t : ReadTrace(trace)) {
        if (t.sql.find("name") == std::string::npos || t.sql.find("COUNT") != std::string::npos) continue;
        objectRows += t.rows;
        ++objectStatements;
        EXPECT_LT(t.rows, 400) << t.sql;
    }
    EXPECT_GE(objectRows, 64) << s.name;
    EXPECT_LE(objectRows, 400) << s.name;
    EXPECT_GE(objectStatements, 2) << s.name;
    // The points of the view are drawn: a symbol stands at the centre, and
    // painted bands repeat down the picture.
    Image view;
    ASSERT_TRUE(view.LoadPng(options.workDir + "/view.png")) << r.Describe();
    ASSERT_EQ(view.width, 400);
    EXPECT_GT(RowsWithContent(view, Rect{190, 190, 20, 20}).size(), 0u) << KeepShot(view, "live_grid");
    EXPECT_GT(RowsWithContent(view).size(), 40u) << KeepShot(view, "live_grid");
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// Points added and moved in a mapped live table reach the server at the
// commit; an edit the server refuses leaves the server's rows and the
// table's as they were, and says why.
TEST_P(ServerLive, MappedTableEditsReachTheServerAndARefusalChangesNothing) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(
        s.Sql(LiveCatalogue(s) + " drop table if exists " + s.table + "; create table " + s.table +
              "(id integer primary key, name varchar(40), x float check (x < 100), y float); insert into " +
              s.table + " values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)"),
        "")
        << s.name;
    const std::string show =
        "Fetch Rec 2 From live\n"
        "Print TableInfo(live, 8) + \" \" + live.name + \" \" + Round(CentroidX(live.obj), 0.01)\n";
    const std::string open = "Open Table \"live.TAB\" As live\nMap From live\n";
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" +
                          s.Connect() + "\")\nServer c Create Map For \"" + s.table +
                          "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
                          "Server c Disconnect\n"
                          "Register Table \"" +
                          s.table + "\" Type ODBC Table \"select id, name, x, y from " + s.table +
                          "\" Connection \"" + s.Connect() + "\" Into \"live.TAB\"\n" + open +
                          "Insert Into live (id, name, obj) Values (4, \"Bodo\", CreatePoint(14.4, 67.28))\n"
                          "Update live Set Obj = CreatePoint(6, 61) Where RowID = 2\n"
                          "Commit Table live\n" +
                          show,
                      options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_EQ(r.out, "4 Bergen 6\n") << s.name << r.Describe();
    const std::string rows = "1|Oslo|1075|5991\n2|Bergen|600|6100\n3|Tromso|1896|6965\n4|Bodo|1440|6728\n";
    const std::string read =
        "select id, name, cast(round(x * 100) as integer), cast(round(y * 100) as integer) from " + s.table +
        " order by id";
    EXPECT_EQ(s.Sql(read), rows) << s.name;
    // The server refuses an X beyond its check: the commit fails with the
    // server's reason, and neither the server nor the table changed.
    RunResult refused =
        RunStatements(std::string(kWorkspaceHeader) + open +
                          "Update live Set Obj = CreatePoint(170, 62), name = \"Far\" Where RowID = 2\n"
                          "Commit Table live\n",
                      options);
    EXPECT_TRUE(CleanFailure(refused)) << refused.Describe();
    EXPECT_NE(refused.err.find("refused the changes of table live"), std::string::npos) << refused.Describe();
    std::string why = refused.err;
    for (char& ch : why) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(why.find("check"), std::string::npos) << refused.Describe();
    EXPECT_EQ(s.Sql(read), rows) << s.name;
    RunResult after = RunStatements(std::string(kWorkspaceHeader) + open + show, options);
    ASSERT_TRUE(after.Succeeded()) << after.Describe();
    EXPECT_EQ(after.out, "4 Bergen 6\n") << s.name << after.Describe();
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// A point cleared in the map with Edit > Clear (the command run as a menu
// click runs it, in a shown program served over automation) is deleted on the
// server at the commit and leaves the map; the rows left read as before, and
// the table opened again has only them.
TEST_P(ServerLive, PointClearedInTheMapIsDeletedOnTheServer) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveTowns(s)), "") << s.name;
    const std::string tab = options.workDir + "/live.TAB";
    RunResult made =
        RunStatements(std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" +
                          s.Connect() + "\")\nServer c Create Map For \"" + s.table +
                          "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
                          "Server c Disconnect\n"
                          "Register Table \"" +
                          s.table + "\" Type ODBC Table \"select id, name, x, y from " + s.table +
                          "\" Connection \"" + s.Connect() + "\" Into \"" + tab + "\"\n",
                      options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    auto saveAs = [&](const char* name) {
        return "Save Window FrontWindow() As \"" + options.workDir + "/" + name +
               ".png\" Type \"PNG\" Width 4 Units \"in\" Height 4 Units \"in\" Resolution 100";
    };
    {
        XDesk desk;
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        RunOptions shown = options;
        shown.display = desk.Display();
        AutomationSession session(shown);
        ASSERT_TRUE(session.Start(&why)) << why;
        ASSERT_TRUE(session.CreateInstance().ok);
        ASSERT_TRUE(session.Set(session.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        ASSERT_NE(desk.WaitForTitle("Orvane", session.Program().Pid()).id, 0u) << session.Program().Err();
        for (const std::string& statement :
             {"Open Table \"" + tab + "\" As live", std::string("Map From live"),
              std::string("Set Map Layer 1 Editable On"),
              std::string("Set Map Center (18.96, 69.65) Zoom 200 Units \"km\""), saveAs("before"),
              std::string("Select * From live Where name = \"Tromso\""),
              std::string("Run Menu Command 205")}) {
            BusAnswer a = session.Do(statement);
            ASSERT_TRUE(a.ok) << statement << "\n" << a.Describe() << session.Program().Err();
        }
        for (const std::string& statement : {std::string("Commit Table live"), saveAs("after")}) {
            BusAnswer a = session.Do(statement);
            ASSERT_TRUE(a.ok) << statement << "\n" << a.Describe() << session.Program().Err();
        }
        session.Finish();
    }
    EXPECT_EQ(s.Sql("select id, name from " + s.table + " order by id"), "1|Oslo\n2|Bergen\n") << s.name;
    Image before, after;
    ASSERT_TRUE(before.LoadPng(options.workDir + "/before.png"));
    ASSERT_TRUE(after.LoadPng(options.workDir + "/after.png"));
    const Rect centre{185, 185, 30, 30};
    EXPECT_GT(RowsWithContent(before, centre).size(), 0u) << KeepShot(before, "live_clear_before");
    EXPECT_EQ(RowsWithContent(after, centre).size(), 0u) << KeepShot(after, "live_clear_after");
    // Opened again, the table reads only the rows the server still has.
    RunResult again = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + tab +
                                        "\" As live\n"
                                        "Print \"rows \" + TableInfo(live, 8)\n"
                                        "Fetch Last From live\n"
                                        "Print live.id + \" \" + live.name\n",
                                    options);
    ASSERT_TRUE(again.Succeeded()) << again.Describe();
    EXPECT_EQ(again.out, "rows 2\n2 Bergen\n") << s.name << again.Describe();
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// A table made on the server with Server Create Table, made mappable,
// opened live and given a point: the point reaches the server; a second
// Create Table of the name is refused and leaves the rows.
TEST_P(ServerLive, TableMadeOnTheServerIsMappedAndTakesAPoint) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveCatalogue(s) + " drop table if exists " + s.table + ";"), "") << s.name;
    const std::string connect = "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" + s.Connect() + "\")\n";
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + connect + "Server c Create Table " + s.table +
                          " (name Char(20), x Float, y Float) KeyColumn id\n"
                          "Server c Create Map For \"" +
                          s.table +
                          "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
                          "Server c Disconnect\n"
                          "Register Table \"" +
                          s.table + "\" Type ODBC Table \"select id, name, x, y from " + s.table +
                          "\" Connection \"" + s.Connect() +
                          "\" Into \"made.TAB\"\n"
                          "Open Table \"made.TAB\" As made\n"
                          "Map From made\n"
                          "Insert Into made (id, name, obj) Values (1, \"Oslo\", CreatePoint(10.75, 59.91))\n"
                          "Commit Table made\n"
                          "Print \"rows \" + TableInfo(made, 8)\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_EQ(r.out, "rows 1\n") << s.name << r.Describe();
    EXPECT_EQ(
        s.Sql("select id, name, cast(round(x * 100) as integer), cast(round(y * 100) as integer) from " +
              s.table),
        "1|Oslo|1075|5991\n")
        << s.name;
    RunResult again = RunStatements(
        std::string(kWorkspaceHeader) + connect + "Server c Create Table " + s.table + " (name Char(5))\n",
        options);
    EXPECT_TRUE(CleanFailure(again)) << again.Describe();
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.Describe();
    EXPECT_EQ(s.Sql("select count(*) from " + s.table), "1\n") << s.name;
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// A table whose points carry tile keys: points added in the program get
// their keys on the server, and a zoomed view reads its rows by key ranges
// and the rectangle, here the one point inside it.
TEST_P(ServerLive, TileKeyTableReadsTheViewByKeyRanges) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    ASSERT_EQ(s.Sql(LiveCatalogue(s) + " drop table if exists " + s.table + "; create table " + s.table +
                    "(id integer primary key, name varchar(20), x float, y float, tkey varchar(20))"),
              "")
        << s.name;
    const std::string trace = options.workDir + "/trace.txt";
    options.env.push_back({"ORV_SRV_TRACE", trace});
    const std::string open = "Open Table \"tiles.TAB\" As tiles\nMap From tiles\n";
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" + s.Connect() +
            "\")\nServer c Create Map For \"" + s.table +
            "\" Type OVCODE \"tkey\" (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
            "Server c Disconnect\n"
            "Register Table \"" +
            s.table + "\" Type ODBC Table \"select id, name, x, y, tkey from " + s.table +
            "\" Connection \"" + s.Connect() + "\" Into \"tiles.TAB\"\n" + open +
            "Insert Into tiles (id, name, obj) Values (1, \"Oslo\", CreatePoint(10.75, 59.91))\n"
            "Insert Into tiles (id, name, obj) Values (2, \"Bergen\", CreatePoint(5.32, 60.39))\n"
            "Insert Into tiles (id, name, obj) Values (3, \"Tromso\", CreatePoint(18.96, 69.65))\n"
            "Commit Table tiles\n"
            "Close Table tiles\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << s.name << r.Describe();
    EXPECT_EQ(s.Sql("select count(*) from " + s.table + " where tkey like 'A%'"), "3\n") << s.name;
    std::remove(trace.c_str());
    RunResult view =
        RunStatements(std::string(kWorkspaceHeader) + open +
                          "Set Map Center (10.75, 59.91) Zoom 50 Units \"km\"\n"
                          "Save Window FrontWindow() As \"tiles.png\" Type \"PNG\" Width 2 Units "
                          "\"in\" Height 2 Units \"in\" Resolution 100\n",
                      options);
    ASSERT_TRUE(view.Succeeded()) << s.name << view.Describe();
    long rows = 0, statements = 0;
    for (const TracedStatement& t : ReadTrace(trace)) {
        // The reads of objects; the link's open describes the query unread.
        if (t.sql.find("name") == std::string::npos || t.sql.find("COUNT") != std::string::npos ||
            t.sql.find("WHERE") == std::string::npos)
            continue;
        ++statements;
        rows += t.rows;
        EXPECT_NE(t.sql.find("\"tkey\" between 'A"), std::string::npos) << t.sql;
    }
    EXPECT_EQ(statements, 1) << ReadTextFile(trace);
    EXPECT_EQ(rows, 1) << ReadTextFile(trace);
    Image picture;
    ASSERT_TRUE(picture.LoadPng(options.workDir + "/tiles.png")) << view.Describe();
    EXPECT_GT(RowsWithContent(picture, Rect{90, 90, 20, 20}).size(), 0u) << KeepShot(picture, "live_tiles");
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

// A linked copy of a point table checks each changed row's object against
// the server as it checks its values: a point that another session moved
// meanwhile stops the commit with nothing sent, whichever side this session
// changed; a row another session deleted is saved again with its point.
TEST_P(ServerLive, LinkedCopyChecksObjectsAndGoneRowsAgainstTheServer) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER(GetParam(), s, options);
    const std::string fill =
        "delete from " + s.table + "; insert into " + s.table +
        " values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)";
    ASSERT_EQ(s.Sql(LiveCatalogue(s) + " drop table if exists " + s.table + "; create table " + s.table +
                    "(id integer primary key, name varchar(40), x float, y float); " + fill),
              "")
        << s.name;
    const std::string head = std::string(kWorkspaceHeader) +
                             "Dim c As Integer\nDim s As Integer\nc = Server_Connect(\"ODBC\", \"" +
                             s.Connect() + "\")\n";
    RunResult made = RunStatements(head + "Server c Create Map For \"" + s.table +
                                       "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n",
                                   options);
    ASSERT_TRUE(made.Succeeded()) << s.name << made.Describe();
    const std::string rows =
        "select id, name, cast(round(x * 100) as integer), cast(round(y * 100) as integer) "
        "from " +
        s.table + " order by id";
    const std::string conflict = "was changed on the server since it was read";
    struct Case {
        const char* what;
        const char* there;  // what another session does on the server after the link read the rows
        const char* here;   // this session's edit
        bool stops;         // the commit stops with nothing sent
        const char* after;
    } const cases[] = {
        {"moved on both sides", "update TABLE set x = 1, y = 2 where id = 1",
         "Update pts Set Obj = CreatePoint(3, 4) Where RowID = 1\n", true,
         "1|Oslo|100|200\n2|Bergen|532|6039\n3|Tromso|1896|6965\n"},
        {"moved there, renamed here", "update TABLE set x = 1, y = 2 where id = 1",
         "Update pts Set name = \"Mine\" Where RowID = 1\n", true,
         "1|Oslo|100|200\n2|Bergen|532|6039\n3|Tromso|1896|6965\n"},
        {"another row renamed there, moved here", "update TABLE set name = 'Other' where id = 3",
         "Update pts Set Obj = CreatePoint(3, 4) Where RowID = 1\n", false,
         "1|Oslo|300|400\n2|Bergen|532|6039\n3|Other|1896|6965\n"},
        {"deleted there, renamed here", "delete from TABLE where id = 2",
         "Update pts Set name = \"Back\" Where RowID = 2\n", false,
         "1|Oslo|1075|5991\n2|Back|532|6039\n3|Tromso|1896|6965\n"},
        {"deleted there, moved here", "delete from TABLE where id = 2",
         "Update pts Set Obj = CreatePoint(6, 61) Where RowID = 2\n", false,
         "1|Oslo|1075|5991\n2|Bergen|600|6100\n3|Tromso|1896|6965\n"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(s.name) + ": " + k.what);
        ASSERT_EQ(s.Sql(fill), "");
        std::string there = k.there;
        there.replace(there.find("TABLE"), 5, s.table);
        const std::string file = "pts" + std::to_string(++n) + ".TAB";
        RunResult r = RunStatements(head + "Server c Link Table \"select id, name, x, y from " + s.table +
                                        "\" Into pts File \"" + file +
                                        "\"\n"
                                        "s = Server_Execute(c, \"" +
                                        there +
                                        "\")\n"
                                        "Server s Close\n" +
                                        k.here + "Commit Table pts\nPrint \"saved\"\n",
                                    options);
        if (k.stops) {
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            EXPECT_NE(r.err.find(conflict), std::string::npos) << r.Describe();
        } else {
            EXPECT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_EQ(r.out, "saved\n") << r.Describe();
        }
        EXPECT_EQ(s.Sql(rows), k.after);
    }

    // Points written beyond the bounds in the table's catalogue row widen them.
    const bool pg = s.db.empty();
    const std::string catalogue = pg ? "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"" : "ORVANE_MAPCATALOG";
    auto column = [&](const char* name) {
        return pg ? "\\\"" + std::string(name) + "\\\"" : std::string(name);
    };
    const std::string where = " where " + column("TABLENAME") + " = '" + s.table + "'";
    ASSERT_EQ(
        s.Sql(fill + "; update " + catalogue + " set " + column("DB_X_LL") + " = 5, " + column("DB_Y_LL") +
              " = 59, " + column("DB_X_UR") + " = 19, " + column("DB_Y_UR") + " = 70" + where),
        "");
    RunResult wide =
        RunStatements(head + "Server c Link Table \"select id, name, x, y from " + s.table +
                          "\" Into pts File \"wide.TAB\"\n"
                          "Insert Into pts (id, name, Obj) Values (4, \"Far\", CreatePoint(25, 72))\n"
                          "Update pts Set Obj = CreatePoint(2, 58) Where RowID = 1\n"
                          "Commit Table pts\n",
                      options);
    EXPECT_TRUE(wide.Succeeded()) << wide.Describe();
    std::string bounds;
    for (const char* name : {"DB_X_LL", "DB_Y_LL", "DB_X_UR", "DB_Y_UR"})
        bounds += std::string(bounds.empty() ? "" : ", ") + "cast(round(" + column(name) + ") as integer)";
    EXPECT_EQ(s.Sql("select " + bounds + " from " + catalogue + where), "2|58|25|72\n");
    if (s.db.empty()) s.Sql("drop table if exists " + s.table);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerLive, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

// What cannot be a live table is refused with its reason, and nothing is
// left open or written.
TEST(ServerLiveRefusals, TableOfRefusals) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER("sqlite", s, options);
    ASSERT_EQ(s.Sql(LiveFixture(s.table) + " create table codes(code varchar(5) primary key, n integer);"
                                           " create table nokey(a integer, b integer);"),
              "");
    struct Case {
        const char* what;
        std::string statements;
        const char* message;
    };
    const Case cases[] = {
        {"a text key",
         "Register Table \"codes\" Type ODBC Table \"select code, n from codes\" Connection \"" +
             s.Connect() + "\" Into \"codes.TAB\"\n",
         "has no single key column"},
        {"no key",
         "Register Table \"nokey\" Type ODBC Table \"select a, b from nokey\" Connection \"" + s.Connect() +
             "\" Into \"nokey.TAB\"\n",
         "has no single key column"},
        {"no connect string", "Register Table \"x\" Type ODBC Table \"select id from town\" Into \"x.TAB\"\n",
         "keeps no connect string"},
        {"no query",
         "Register Table \"x\" Type ODBC Table \"\" Connection \"" + s.Connect() + "\" Into \"x.TAB\"\n",
         "needs the text of its query"},
        {"made here", "Create Table x (a Integer) Type ODBC\n", "Type ODBC is not available"},
    };
    for (const Case& c : cases) {
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + c.statements + "Print \"went on\"\n", options);
        EXPECT_TRUE(CleanFailure(r)) << c.what << r.Describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << r.Describe();
        EXPECT_EQ(r.out.find("went on"), std::string::npos) << c.what;
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << c.what;
    }
    // A definition whose server table lost a column since it was registered does not open.
    RunResult made = RunStatements(std::string(kWorkspaceHeader) + LiveRegister(s), options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_EQ(s.Sql("drop table town; create table town(id integer primary key, name integer, pop integer)"),
              "");
    RunResult changed = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"live.TAB\" As live\nPrint \"went on\"\n", options);
    EXPECT_TRUE(CleanFailure(changed)) << changed.Describe();
    EXPECT_NE(changed.err.find("no longer matches"), std::string::npos) << changed.Describe();
    EXPECT_NE(::access((options.workDir + "/codes.TAB").c_str(), F_OK), 0);
    EXPECT_NE(::access((options.workDir + "/nokey.TAB").c_str(), F_OK), 0);
}

// The statements a live table sends, word for word, on servers of two
// dialects (the scripted server logs them): the key list in key order with
// the query's own condition kept in parentheses and its ORDER BY dropped,
// the count when the first list did not reach the end, the list continued
// after the last key known, and the row fetched by its key.
TEST(ServerLiveSql, KeyListCountContinuationAndFetchByDialect) {
    struct SqlCase {
        const char* name;
        std::string script;  // after the log line
        const char* query;
        const char* row;
        std::string printed;
        std::vector<std::string> sent;
    };
    std::string sixty;
    for (int i = 1; i <= 60; ++i) sixty += "row " + std::to_string(i) + "\n";
    const SqlCase cases[] = {
        {"owner-qualified",
         "kind Microsoft SQL Server\nowners 1\nuser dbo\nkey PARCELS ID\ncolumn PARCELS ID integer\n"
         "column PARCELS NAME char\ncolumn PARCELS ZONE char\n"
         "on select \"DBO\".\"PARCELS\".\"ID\" from *\ncolumns ID:integer\nrow 1\nrow 7\nrow 9\n"
         "on select * from dbo.parcels*\ncolumns ID:integer,NAME:char:20,ZONE:char:2\nrow 7|Oslo|A\n",
         "select * from dbo.parcels where zone = 'A' order by name",
         "2",
         "3|7|Oslo",
         {"SELECT \"DBO\".\"PARCELS\".\"ID\" FROM dbo.parcels WHERE (zone = 'A') AND "
          "\"DBO\".\"PARCELS\".\"ID\" "
          ">= 0 ORDER BY \"DBO\".\"PARCELS\".\"ID\"",
          "SELECT \"ID\", \"NAME\", \"ZONE\" FROM dbo.parcels WHERE (zone = 'A' ) AND "
          "\"DBO\".\"PARCELS\".\"ID\" = 7 order by name"}},
        {"alias",
         "kind MySQL\nquote `\nkey PARCELS ID\ncolumn PARCELS ID integer\ncolumn PARCELS NAME char\n"
         "on select `p`.`ID` from *\ncolumns ID:integer\n" +
             sixty +
             "on select count(*) *\ncolumns n:integer\nrow 60\n"
             "on select * from parcels*\ncolumns ID:integer,NAME:char:20\nrow 55|'Semi; --'\n",
         "select p.ID, p.NAME from parcels p where p.NAME <> 'x' order by p.NAME",
         "55",
         "60|55|Semi; --",
         {"SELECT `p`.`ID` FROM parcels p WHERE (p.NAME <> 'x') AND `p`.`ID` >= 0 ORDER BY `p`.`ID`",
          "SELECT COUNT(*) FROM parcels p WHERE p.NAME <> 'x'",
          "SELECT `p`.`ID` FROM parcels p WHERE (p.NAME <> 'x') AND `p`.`ID` > 49 ORDER BY `p`.`ID`",
          "SELECT p.ID, p.NAME FROM parcels p WHERE (p.NAME <> 'x' ) AND `p`.`ID` = 55 order by p.NAME"}},
    };
    for (const SqlCase& c : cases) {
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/dialect.script";
        std::string log = options.workDir + "/dialect.log";
        ASSERT_TRUE(WriteTextFile(script, "log " + log + "\n" + c.script));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + "Register Table \"p\" Type ODBC Table \"" +
                              c.query + "\" Connection \"FILE=" + script +
                              ";PWD=hunter2\" Toolkit \"SCRIPT\" Into \"p.TAB\"\n"
                              "Open Table \"p.TAB\" As p\n"
                              "Fetch Rec " +
                              c.row +
                              " From p\n"
                              "Print TableInfo(p, 8) + \"|\" + p.ID + \"|\" + p.NAME\n",
                          options);
        ASSERT_TRUE(r.Succeeded()) << c.name << r.Describe();
        EXPECT_EQ(r.out, c.printed + "\n") << c.name;
        std::string sent = ReadTextFile(log);
        std::size_t at = 0;
        for (const std::string& text : c.sent) {
            std::size_t found = sent.find("exec " + text + "\n", at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << text << "\n" << sent;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(ReadTextFile(options.workDir + "/p.TAB").find("hunter2"), std::string::npos) << c.name;
    }
}

// A table and columns whose names hold quotes, a semicolon, a comment mark
// and a blank: every statement names them quoted, the local columns take
// valid names, and an edit reaches the server as a value.
TEST(ServerLiveNames, HostileNamesStayNames) {
    RunOptions options;
    PrepareRunFolders(&options);
    LiveServer s{};
    ORV_LIVE_SERVER("sqlite", s, options);
    ASSERT_EQ(s.Sql("create table \\\"we'ird;--\\\"(\\\"k\\\"\\\"ey\\\" integer primary key, \\\"na me\\\" "
                    "varchar(20)); insert into \\\"we'ird;--\\\" values (1,'a'),(2,'b');"),
              "");
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Register Table \"h\" Type ODBC Table \"select * from \"\"we'ird;--\"\"\" "
                          "Connection \"" +
                          s.Connect() +
                          "\" Into \"h.TAB\"\n"
                          "Open Table \"h.TAB\" As h\n"
                          "Print TableInfo(h, 8) + \" \" + ColumnInfo(h, \"COL1\", 1) + \" \" + "
                          "ColumnInfo(h, \"COL2\", 1)\n"
                          "Fetch Rec 2 From h\n"
                          "Print h.col1 + \"|\" + h.col2\n"
                          "Update h Set col2 = \"x'); --\" Where RowID = 2\n"
                          "Commit Table h\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "2 k_ey na_me\n2|b\n");
    EXPECT_EQ(s.Sql("select * from \\\"we'ird;--\\\" order by 1"), "1|a\n2|x'); --\n");
}

}  // namespace
