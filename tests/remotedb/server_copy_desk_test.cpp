// Table > Server > Save Copy on Server in the shown program: the driver and
// the data source of a private odbc.ini with its login, the chooser of the
// new table's name and the table file's dialog, each answered with the
// keyboard; the rows are then on the server and the table file links them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/remotedb/servertest.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// The middle row of the lowest framed field across the middle of a dialog
// (a file dialog's type list, under its name field): between the dark rows
// of its frame; -1 when there is none.
int LowestFieldRow(const Image& shot) {
    const int x = shot.width / 2;
    auto dark = [&](int y) {
        const Rgb c = shot.At(x, y);
        return c.r < 200 && c.g < 200 && c.b < 200;
    };
    int bottom = -1;
    for (int y = shot.height - 1; y >= 0; --y) {
        if (!dark(y)) continue;
        if (bottom >= 0 && bottom - y >= 12) return (y + bottom) / 2;
        bottom = y;
    }
    return -1;
}

class ServerCopyOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-server-copy-"); }
    // SQLite as the data source of a private odbc.ini, with the map
    // catalogue, and the workspace of a table of two points (the test skips
    // or fails when they cannot be had: DeskNotReady).
    void SetUpServerAndTable() {
        ORV_REQUIRE_TEST_SQLITE();
        db = options.workDir + "/shops.db";
        ServerTestSqliteSource(&options, "shopdb", db, kServerTestMapCatalog);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteTextFile(
            options.workDir + "/shops.kws",
            std::string(kWorkspaceHeader) + "Create Table Shops (Name Char (20), Pop Integer) File \"" +
                options.workDir +
                "/shops.tab\"\n"
                "Create Map For Shops CoordSys Earth Projection 1, 104\n"
                "Insert Into Shops (Name, Pop, Obj) Values (\"Oslo\", 7, CreatePoint(10, 59))\n"
                "Insert Into Shops (Name, Pop, Obj) Values (\"Bergen\", 3, CreatePoint(5, 60))\n"
                "Commit Table Shops\n"));
    }
    // The driver, the login and the chooser of the new table's name (which
    // proposes the table's), each taken as it comes; then the table file's
    // dialog, given `file`. False after the failure.
    bool AnswerServerDialogs(DeskProgram& app, const WindowInfo& frame, const std::string& file) {
        for (const char* title :
             {"Choose a Server Driver", "Connect to a Data Source", "Name the Server Table of the Copy"}) {
            WindowInfo dialog = desk.WaitForTitle(title, app.Pid(), ScaledMs(15000));
            EXPECT_NE(dialog.id, 0u) << "no dialog " << title << "\n" << app.Err();
            if (!dialog.id) return false;
            const Image shown = desk.WaitForStill(dialog.area, 200);
            KeepShot(shown, "server-copy-dialog");
            desk.Activate(dialog.id);
            EXPECT_TRUE(desk.Key("Return"));
            const bool gone =
                desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(15000));
            EXPECT_TRUE(gone) << title << "\n" << app.Err();
            if (!gone) return false;
        }
        // The table file's dialog takes a typed path.
        WindowInfo files = desk.WaitForWindow(
            [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
            ScaledMs(15000));
        EXPECT_NE(files.id, 0u) << "no file dialog\n" << app.Err();
        if (!files.id) return false;
        desk.WaitForStill(files.area, 300);
        EXPECT_TRUE(desk.Type(file));
        EXPECT_TRUE(desk.Key("Return"));
        const bool written =
            WaitUntil([&] { return ReadTextFile(file).find("ODBC") != std::string::npos; }, ScaledMs(15000));
        EXPECT_TRUE(written) << "no table file of the copy\n" << app.Err();
        return written;
    }
    std::string db;
};

TEST_F(ServerCopyOnDesk, SaveCopyOnServerFromTheTableMenuPutsTheRowsOnTheServer) {
    if (DeskNotReady()) return;
    SetUpServerAndTable();
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"shops.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image start = desk.WaitForStill(frame.area, 300);

    // Table > Server > Save Copy on Server.
    const std::vector<Rect> titles = MenuBarTitles(start, MenuBarBand(start));
    ASSERT_GE(titles.size(), 6u);
    desk.Click(frame.area.x + titles[5].CenterX(), frame.area.y + titles[5].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("s"));
    ASSERT_TRUE(WaitForMenus(desk, 2)) << "no Server menu";
    ASSERT_TRUE(desk.Key("v"));
    ASSERT_TRUE(AnswerServerDialogs(app, frame, options.workDir + "/onserver.tab"));
    EXPECT_EQ(ServerTestSqlite(db, "select Name, Pop, OV_SQL_X, OV_SQL_Y from Shops order by OV_SQL_REC_NUM"),
              "Oslo|7|10.0|59.0\nBergen|3|5.0|60.0\n");
    EXPECT_EQ(ServerTestSqlite(db, "select TABLENAME from ORVANE_MAPCATALOG"), "Shops\n");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// File > Save Copy As of the one open table: the save dialog's type list,
// whose last entry is a server table; that entry ends the file dialog and the
// server's dialogs follow as Save Copy on Server's do. The server's table
// then holds the rows and the columns, the points as X and Y.
TEST_F(ServerCopyOnDesk, SaveCopyAsFromTheFileMenuPutsTheRowsOnTheServer) {
    if (DeskNotReady()) return;
    SetUpServerAndTable();
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"shops.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image start = desk.WaitForStill(frame.area, 300);
    const std::vector<Rect> titles = MenuBarTitles(start, MenuBarBand(start));
    ASSERT_GE(titles.size(), 1u);
    desk.Click(frame.area.x + titles[0].CenterX(), frame.area.y + titles[0].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("y"));
    // The one open table needs no choosing: the save dialog comes.
    // The save dialog's type list, below the name field: its last entry.
    WindowInfo files{}, types{};
    for (int attempt = 0; attempt < 3 && !types.id; ++attempt) {
        files = desk.WaitForTitle("Save Copy As", app.Pid(), ScaledMs(15000));
        ASSERT_NE(files.id, 0u) << "no save dialog\n" << app.Err();
        desk.Activate(files.id);
        const Image shown = desk.WaitForStill(files.area, 200);
        KeepShot(shown, "server-copyas-dialog");
        const int row = LowestFieldRow(shown);
        ASSERT_GT(row, files.area.h / 2) << "no type list in the save dialog";
        desk.Click(files.area.x + files.area.w / 2, files.area.y + row);
        WaitUntil(
            [&] {
                for (const WindowInfo& w : desk.Popups())
                    if (w.viewable && w.area.y > files.area.y + files.area.h / 2) types = w;
                return types.id != 0;
            },
            ScaledMs(3000));
    }
    ASSERT_NE(types.id, 0u) << "no type list";
    KeepShot(desk.WaitForStill(types.area, 200), "server-copyas-filetypes");
    desk.Click(types.area.x + types.area.w / 2, types.area.y + types.area.h - 10);
    const std::string file = options.workDir + "/copied.tab";
    ASSERT_TRUE(AnswerServerDialogs(app, frame, file));
    EXPECT_EQ(ServerTestSqlite(db, "select name from pragma_table_info('Shops') order by cid"),
              "Name\nPop\nOV_SQL_X\nOV_SQL_Y\nOV_SQL_REC_NUM\n");
    EXPECT_EQ(ServerTestSqlite(db, "select Name, Pop, OV_SQL_X, OV_SQL_Y from Shops order by OV_SQL_REC_NUM"),
              "Oslo|7|10.0|59.0\nBergen|3|5.0|60.0\n");
    EXPECT_EQ(ServerTestSqlite(db, "select TABLENAME, XCOLUMNNAME, YCOLUMNNAME from ORVANE_MAPCATALOG"),
              "Shops|OV_SQL_X|OV_SQL_Y\n");
    // The table file opens the copy: the program reads its rows from the server.
    EXPECT_NE(ReadTextFile(file).find("Shops"), std::string::npos) << ReadTextFile(file);
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
