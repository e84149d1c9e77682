// A linked query limited to the map window's view, through the built
// program on SQLite: the condition in the program's own words fetches only
// the rows inside the most recent map window; with no map window the link
// is refused with a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

const char* const kAreaSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The map catalogue and three towns in a SQLite database; what sqlite3 said.
std::string AreaShopsDb(const std::string& db) {
    return OrvTestShellOutput(
        "sqlite3 '" + db +
        "' \"create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME "
        "varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, "
        "DB_Y_UR float, COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), "
        "YCOLUMNNAME varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), "
        "RENDITIONTABLE varchar(64), NUMBER_ROWS integer); create table shop(id integer primary "
        "key, name varchar(40), x float, y float); insert into shop values "
        "(1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)\" 2>&1");
}

// The run's folders and the shops database in them, or the test skips
// (fails where the tools are required) without the SQLite driver.
#define ORV_AREA_SHOPS(options, db)                                                                 \
    do {                                                                                            \
        if (::access(kAreaSqliteDriver, R_OK) != 0 || !ToolPresent("sqlite3")) {                    \
            if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed"; \
            GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";                   \
        }                                                                                           \
        PrepareRunFolders(&(options));                                                              \
        (db) = (options).workDir + "/shops.db";                                                     \
        ASSERT_EQ(AreaShopsDb(db), "");                                                             \
    } while (0)

TEST(ServerArea, MapWindowConditionFetchesTheRowsInTheView) {
    RunOptions options;
    std::string db;
    ORV_AREA_SHOPS(options, db);
    const std::string head = std::string(kWorkspaceHeader) +
                             "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" + kAreaSqliteDriver +
                             ";Database=" + db + "\")\n";
    RunResult r = RunStatements(
        head +
            "Server c Create Map For \"shop\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
            "Create Table anchor (n Integer) File \"anchor.TAB\"\n"
            "Create Map For anchor CoordSys Earth Projection 1, 104\n"
            "Insert Into anchor (n, Obj) Values (1, CreatePoint(8, 60))\n"
            "Commit Table anchor\n"
            "Map From anchor\n"
            "Set Map Center (8, 60) Zoom 500 Units \"km\"\n"
            "Server c Link Table \"select id, name, x, y from shop where obj within MapWindowRegion order by "
            "id\" Into near File \"near.TAB\"\n"
            "Print \"rows \" + TableInfo(near, 8)\n"
            "Fetch First From near\nPrint near.name\nFetch Next From near\nPrint near.name\n"
            // The view moved north: only the northern row is in it.
            "Set Map Center (19, 69.6) Zoom 300 Units \"km\"\n"
            "Server c Link Table \"select id, name, x, y from shop where (obj intersects MapWindowRegion) "
            "and id > 0\" Into far File \"far.TAB\"\n"
            "Print \"rows \" + TableInfo(far, 8)\n"
            "Fetch First From far\nPrint far.name\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "rows 2\nOslo\nBergen\nrows 1\nTromso\n") << r.Describe();

    // A triangle whose bounds hold both southern towns but whose inside holds
    // Oslo alone, as an Object variable and as the selection: the server's
    // rows of its bounds are tested against it.
    const std::string triangle = "Create Region Into Variable t 1 4 (4, 58) (12, 58) (12, 62) (4, 58)\n";
    RunResult shaped = RunStatements(
        head + "Dim t As Object\n" + triangle +
            "Server c Link Table \"select id, name, x, y from shop where obj within t\" Into byvar File "
            "\"byvar.TAB\"\n"
            "Print \"variable \" + TableInfo(byvar, 8)\nFetch First From byvar\nPrint byvar.name\n"
            "Create Table zones (n Integer) File \"zones.TAB\"\n"
            "Create Map For zones CoordSys Earth Projection 1, 104\n"
            "Insert Into zones (n, Obj) Values (1, t)\nCommit Table zones\n"
            "Map From zones\n"
            "Select * From zones Where n = 1\n"
            "Server c Link Table \"select id, name, x, y from shop where obj within selection\" Into bysel "
            "File "
            "\"bysel.TAB\"\n"
            "Print \"selection \" + TableInfo(bysel, 8)\nFetch First From bysel\nPrint bysel.name\n",
        options);
    ASSERT_TRUE(shaped.Succeeded()) << shaped.Describe();
    EXPECT_EQ(shaped.out, "variable 1\nOslo\nselection 1\nOslo\n") << shaped.Describe();

    struct Refusal {
        const char* name;
        std::string body;
    } const refusals[] = {
        {"no map window open",
         "Server c Link Table \"select id from shop where obj within MapWindowRegion\" "
         "Into none File \"none.TAB\"\n"},
        {"an empty selection",
         "Open Table \"zones.TAB\"\nMap From zones\nSelect * From zones Where n = 2\n"
         "Server c Link Table \"select id from shop where obj within selection\" Into none File "
         "\"none.TAB\"\n"},
        {"no such variable",
         "Server c Link Table \"select id from shop where obj within nothere\" Into none File "
         "\"none.TAB\"\n"},
        {"a variable that is no object",
         "Dim k As Integer\nk = 3\nServer c Link Table \"select id from shop "
         "where obj within k\" Into none File \"none.TAB\"\n"},
    };
    for (const Refusal& k : refusals) {
        SCOPED_TRACE(k.name);
        RunResult none = RunStatements(head + k.body, options);
        EXPECT_TRUE(CleanFailure(none)) << none.Describe();
        EXPECT_NE(none.err.find("no SQL for that spatial condition"), std::string::npos) << none.Describe();
    }
}

// A link limited to the map window keeps the window's view: Server Refresh
// in a later run, where no map window is open, asks the server for the same
// rectangle, and the rows the server holds in it now arrive.
TEST(ServerArea, MapWindowLinkRunsOverItsViewWhenRefreshed) {
    RunOptions options;
    std::string db;
    ORV_AREA_SHOPS(options, db);
    const std::string trace = options.workDir + "/trace.txt";
    options.env.push_back({"ORV_SRV_TRACE", trace});
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" +
            kAreaSqliteDriver + ";Database=" + db +
            "\")\n"
            "Server c Create Map For \"shop\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
            "Create Table anchor (n Integer) File \"anchor.TAB\"\n"
            "Create Map For anchor CoordSys Earth Projection 1, 104\n"
            "Insert Into anchor (n, Obj) Values (1, CreatePoint(8, 60))\n"
            "Commit Table anchor\n"
            "Map From anchor\n"
            "Set Map Center (8, 60) Zoom 500 Units \"km\"\n"
            "Server c Link Table \"select id, name, x, y from shop where obj within MapWindowRegion\" Into "
            "near "
            "File \"near.TAB\"\n"
            "Print \"rows \" + TableInfo(near, 8)\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "rows 2\n") << r.Describe();
    // The statement of the link, as the driver was sent it.
    auto rowsStatement = [&]() {
        const std::string text = ReadTextFile(trace);
        std::size_t at = text.rfind("SELECT id, name, x, y FROM shop WHERE");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string first = rowsStatement();
    ASSERT_FALSE(first.empty()) << ReadTextFile(trace);
    ASSERT_EQ(
        OrvTestShellOutput("sqlite3 '" + db +
                           "' \"insert into shop values (4,'Drammen',10.2,59.74),(5,'Kiruna',20.2,67.85)\""),
        "");
    ASSERT_TRUE(WriteTextFile(trace, ""));
    RunResult again = RunStatements(std::string(kWorkspaceHeader) +
                                        "Open Table \"near.TAB\"\nServer Refresh near\n"
                                        "Print \"rows \" + TableInfo(near, 8)\n"
                                        "Fetch Rec 3 From near\nPrint near.name\n",
                                    options);
    ASSERT_TRUE(again.Succeeded()) << again.Describe();
    EXPECT_EQ(again.out, "rows 3\nDrammen\n") << again.Describe();
    EXPECT_EQ(rowsStatement(), first);
}

}  // namespace
