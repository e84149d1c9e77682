// Table > Server > Save Copy on Server in the shown program: the driver and
// the data source of a private odbc.ini with its login, the chooser of the
// new table's name and the table file's dialog, each answered with the
// keyboard; the rows are then on the server and the table file links them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// The SQL stands between double quotes of a shell command and the path between single quotes, so
// the statement may hold single quotes but must escape a double quote. Errors are folded into the
// output, so a statement that returns no rows has succeeded only if the answer is empty.
std::string CopyDeskSqlite(const std::string& db, const std::string& sql) {
    return OrvTestShellOutput("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
}

class ServerCopyOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-server-copy-"); }
};

TEST_F(ServerCopyOnDesk, SaveCopyOnServerFromTheTableMenuPutsTheRowsOnTheServer) {
    if (DeskNotReady()) return;
    const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    // A missing driver or tool fails the test only where OrvToolsRequired() holds; elsewhere the
    // test is skipped.
    if (::access(driver, R_OK) != 0 || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    const std::string db = options.workDir + "/shops.db";
    // The copy enters its table in this catalogue, so it has to exist before the menu command
    // runs; its TABLENAME is read back at the end.
    ASSERT_EQ(
        CopyDeskSqlite(db,
                       "create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME "
                       "varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR "
                       "float, DB_Y_UR float, COORDINATESYSTEM varchar(254), SYMBOL varchar(254), "
                       "XCOLUMNNAME varchar(64), YCOLUMNNAME varchar(64), RENDITIONTYPE integer, "
                       "RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), NUMBER_ROWS integer)"),
        "");
    ASSERT_TRUE(WriteTextFile(options.workDir + "/odbc.ini",
                              std::string("[shopdb]\nDriver=") + driver + "\nDatabase=" + db + "\n"));
    // unixODBC looks for user data sources in the file ODBCINI names and for the system files in
    // the folder ODBCSYSINI names. Pointing both into the work folder keeps the machine's own
    // sources away from the program, and they must be set before the launch because the program
    // takes its environment at its start.
    options.env.push_back({"ODBCINI", options.workDir + "/odbc.ini"});
    options.env.push_back({"ODBCSYSINI", options.workDir + "/sys"});
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/shops.kws",
                      std::string(kWorkspaceHeader) +
                          "Create Table Shops (Name Char (20), Pop Integer) File \"" + options.workDir +
                          "/shops.tab\"\n"
                          "Create Map For Shops CoordSys Earth Projection 1, 104\n"
                          "Insert Into Shops (Name, Pop, Obj) Values (\"Oslo\", 7, CreatePoint(10, 59))\n"
                          "Insert Into Shops (Name, Pop, Obj) Values (\"Bergen\", 3, CreatePoint(5, 60))\n"
                          "Commit Table Shops\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"shops.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // The menu titles are found in this picture, so it is taken only once the frame has stopped
    // changing.
    const Image start = desk.WaitForStill(frame.area, 300);

    // Table > Server > Save Copy on Server.
    const std::vector<Rect> titles = MenuBarTitles(start, MenuBarBand(start));
    // Table is found by its place, the sixth title, so fewer than six would put titles[5] out of
    // range. The rectangles are relative to the shot, hence the frame's origin added to the click.
    ASSERT_GE(titles.size(), 6u);
    desk.Click(frame.area.x + titles[5].CenterX(), frame.area.y + titles[5].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("s"));
    // The second letter is sent only when two menus are open, or it could reach the Table menu
    // instead of the Server one.
    ASSERT_TRUE(WaitForMenus(desk, 2)) << "no Server menu";
    ASSERT_TRUE(desk.Key("v"));
    // The driver, the login and the chooser, whose name field proposes the table's.
    for (const char* title :
         {"Choose a Server Driver", "Connect to a Data Source", "Name the Server Table of the Copy"}) {
        WindowInfo dialog = desk.WaitForTitle(title, app.Pid(), ScaledMs(15000));
        ASSERT_NE(dialog.id, 0u) << "no dialog " << title << "\n" << app.Err();
        const Image shown = desk.WaitForStill(dialog.area, 200);
        KeepShot(shown, "server-copy-dialog");
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Return"));
        // The wait is for this very window to go, so the next Return cannot land on a dialog
        // already answered.
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(15000)))
            << title << "\n"
            << app.Err();
    }
    // The table file's dialog takes a typed path.
    WindowInfo files = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(15000));
    // This dialog is recognised not by a title but as a visible window of the program other than
    // the frame, which works because the three dialogs before it are known to be closed.
    ASSERT_NE(files.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(files.area, 300);
    const std::string file = options.workDir + "/onserver.tab";
    ASSERT_TRUE(desk.Type(file));
    ASSERT_TRUE(desk.Key("Return"));
    // The rows are queried only after the table file mentions ODBC, since closing the dialog does
    // not by itself show that the copy has finished.
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(file).find("ODBC") != std::string::npos; }, ScaledMs(15000)))
        << app.Err();
    // The server table is called Shops because Return accepted the proposed name. The key keeps
    // the order of insertion, so CreatePoint(10, 59) comes back first, as 10.0 and 59.0.
    EXPECT_EQ(CopyDeskSqlite(db, "select Name, Pop, OV_SQL_X, OV_SQL_Y from Shops order by OV_SQL_REC_NUM"),
              "Oslo|7|10.0|59.0\nBergen|3|5.0|60.0\n");
    EXPECT_EQ(CopyDeskSqlite(db, "select TABLENAME from ORVANE_MAPCATALOG"), "Shops\n");
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
