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

TEST(ServerArea, MapWindowConditionFetchesTheRowsInTheView) {
    if (::access(kAreaSqliteDriver, R_OK) != 0 || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/shops.db";
    ASSERT_EQ(
        OrvTestShellOutput(
            "sqlite3 '" + db +
            "' \"create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME "
            "varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, "
            "DB_Y_UR float, COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), "
            "YCOLUMNNAME varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), "
            "RENDITIONTABLE varchar(64), NUMBER_ROWS integer); create table shop(id integer primary "
            "key, name varchar(40), x float, y float); insert into shop values "
            "(1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)\" 2>&1"),
        "");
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

    // No map window open: nothing is fetched, the link is refused.
    RunResult none = RunStatements(head +
                                       "Server c Link Table \"select id, name, x, y from shop where obj "
                                       "within MapWindowRegion\" Into none File \"none.TAB\"\n",
                                   options);
    EXPECT_TRUE(CleanFailure(none)) << none.Describe();
    EXPECT_NE(none.err.find("no SQL for that spatial condition"), std::string::npos) << none.Describe();
}

}  // namespace
