// A linked point table in the shown program: mapped, a row selected and
// cleared in the map as a user does with Edit > Clear, and the commit
// deletes that row on the server (read back with sqlite3); a point cleared
// with Edit > Clear Map Objects Only leaves its row without X and Y there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// Both tests create a SQLite file with a map catalogue and three shops, start the program on a
// desk of its own and drive it over the bus. They link and map the table, clear something in the
// map and commit, then compare pictures of the window and read the server's rows back through this
// helper. The helper puts the SQL between double quotes for the shell, so the SQL itself may use
// single quotes but no bare double ones. Errors are joined to the output, which lets a test that
// expects an empty answer notice them.
std::string LinkedDeskSqlite(const std::string& db, const std::string& sql) {
    return OrvTestShellOutput("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
}

TEST(ServerLinkedDesk, RowClearedInTheMapIsDeletedOnTheServer) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    // Without the driver or the sqlite3 tool the test fails where the tools are required and is
    // skipped elsewhere. FAIL returns from the test, so the skip below it is not reached in the
    // first case.
    if (::access(driver, R_OK) != 0 || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions files;
    PrepareRunFolders(&files);
    std::string db = files.workDir + "/shops.db";
    // The catalogue has to be there before Create Map registers the table in it. sqlite3 prints
    // nothing for statements that succeed, so the empty answer shows that the tables and rows were
    // made.
    ASSERT_EQ(
        LinkedDeskSqlite(
            db,
            "create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), "
            "SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, "
            "COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
            "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
            "NUMBER_ROWS integer); create table shop(id integer primary key, name varchar(40), x float, "
            "y float); insert into shop values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),"
            "(3,'Tromso',18.96,69.65)"),
        "");
    // The session gets the same folders as the database, plus the display of the desk, which is
    // why the desk is started first.
    RunOptions o = files;
    o.display = desk.Display();
    AutomationSession session(o);
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_TRUE(session.CreateInstance().ok);
    ASSERT_TRUE(session.Set(session.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    // The search is tied to the program's process id, so a window of another process with the same
    // title is not taken for the frame.
    WindowInfo frame = desk.WaitForTitle("Orvane", session.Program().Pid());
    ASSERT_NE(frame.id, 0u) << session.Program().Err();
    // The order matters: Create Map records which columns hold X and Y before Link Table reads the
    // shops, and the layer must be editable before anything can be cleared in it.
    const std::string setup[] = {
        "Dim c As Integer",
        "c = Server_Connect(\"ODBC\", \"DRIVER=" + std::string(driver) + ";Database=" + db + "\")",
        "Server c Create Map For \"shop\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104",
        "Server c Link Table \"select id, name, x, y from shop\" Into shops",
        "Map From shops",
        "Set Map Layer 1 Editable On",
    };
    for (const std::string& s : setup) ASSERT_TRUE(session.Do(s).ok) << s << "\n" << session.Program().Err();
    // Waits until the window has stopped changing, so that the later difference comes from the
    // clear and not from a map still being drawn.
    const Image before = desk.WaitForStill(frame.area, 150);
    ASSERT_TRUE(session.Do("Select * From shops Where id = 3").ok) << session.Program().Err();
    ASSERT_TRUE(session.Do("Run Menu Command 205").ok) << session.Program().Err();
    ASSERT_TRUE(session.Do("Commit Table shops").ok) << session.Program().Err();
    const Image after = desk.WaitForStill(frame.area, 150);
    // The cleared point is gone from the map as well as from the server.
    EXPECT_GT(CountDiffering(before, after), 0);
    // Row 3 was selected and cleared. The two others must still be there with their names.
    EXPECT_EQ(LinkedDeskSqlite(db, "select id, name from shop order by id"), "1|Oslo\n2|Bergen\n");
    session.Finish();
}

// Takes the same path as the test above with the menu command for clearing objects, 206 instead of
// 205. The row is then updated on the server instead of deleted.
TEST(ServerLinkedDesk, ObjectClearedInTheMapLeavesItsRowWithoutAPoint) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (::access(driver, R_OK) != 0 || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions files;
    PrepareRunFolders(&files);
    std::string db = files.workDir + "/points.db";
    ASSERT_EQ(
        LinkedDeskSqlite(
            db,
            "create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), "
            "SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, "
            "COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
            "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
            "NUMBER_ROWS integer); create table shop(id integer primary key, name varchar(40), x float, "
            "y float); insert into shop values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),"
            "(3,'Tromso',18.96,69.65)"),
        "");
    RunOptions o = files;
    o.display = desk.Display();
    AutomationSession session(o);
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_TRUE(session.CreateInstance().ok);
    ASSERT_TRUE(session.Set(session.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    WindowInfo frame = desk.WaitForTitle("Orvane", session.Program().Pid());
    ASSERT_NE(frame.id, 0u) << session.Program().Err();
    const std::string setup[] = {
        "Dim c As Integer",
        "c = Server_Connect(\"ODBC\", \"DRIVER=" + std::string(driver) + ";Database=" + db + "\")",
        "Server c Create Map For \"shop\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104",
        "Server c Link Table \"select id, name, x, y from shop\" Into shops",
        "Map From shops",
        "Set Map Layer 1 Editable On",
    };
    for (const std::string& s : setup) ASSERT_TRUE(session.Do(s).ok) << s << "\n" << session.Program().Err();
    const Image before = desk.WaitForStill(frame.area, 150);
    // Selects Bergen, whose id and row number are both 2. The Fetch at the end of the test relies
    // on that match.
    ASSERT_TRUE(session.Do("Select * From shops Where id = 2").ok) << session.Program().Err();
    ASSERT_TRUE(session.Do("Run Menu Command 206").ok) << session.Program().Err();
    ASSERT_TRUE(session.Do("Commit Table shops").ok) << session.Program().Err();
    const Image after = desk.WaitForStill(frame.area, 150);
    EXPECT_GT(CountDiffering(before, after), 0);
    // The row stays, with its name, and the server holds no point for it.
    EXPECT_EQ(LinkedDeskSqlite(db, "select id, name, x is null, y is null from shop order by id"),
              "1|Oslo|0|0\n2|Bergen|1|1\n3|Tromso|0|0\n");
    ASSERT_TRUE(session.Do("Fetch Rec 2 From shops").ok);
    // The text ends in a space because the row has no object any more and Str$ of it adds nothing
    // after the name.
    EXPECT_EQ(session.Eval("shops.name + \" \" + Str$(shops.obj)").Text(), "Bergen ");
    session.Finish();
}

}  // namespace
