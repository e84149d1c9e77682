// Table > Server > New Server Table in the shown program: the driver and the
// data source of a private odbc.ini with its login, the new table's columns,
// its name in the chooser (where one with a quote is refused at once) and
// the sheet (its pages turned with Ctrl+Tab and Ctrl+Shift+Tab) with its
// table file, each answered with the keyboard; the server then has the table with its key and X and Y
// columns, the map catalogue its row, and the table file links it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/remotedb/servertest.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

class ServerNewOnDesk : public DeskCase {
  protected:
    // GoogleTest calls this after a fatal assertion has left the test body too, so one place
    // covers failures at any step of the tests below.
    void TearDown() override { KeepShotOfFailure("failed-server-new-"); }
};

TEST_F(ServerNewOnDesk, NewServerTableFromTheTableMenuMakesAMappableTable) {
    if (DeskNotReady()) return;
    ORV_REQUIRE_TEST_SQLITE();
    const std::string db = options.workDir + "/parks.db";
    ServerTestSqliteSource(&options, "parkdb", db, kServerTestMapCatalog);
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws",
                              std::string(kWorkspaceHeader) + "Create Table Towns (Name Char (20)) File \"" +
                                  options.workDir + "/towns.tab\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"start.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // The frame with its menu bar painted.
    const Image start = desk.WaitForPicture(
        frame.area, [](const Image& now) { return MenuBarTitles(now, MenuBarBand(now)).size() >= 6; },
        ScaledMs(15000));

    // Table > Server > New Server Table.
    const std::vector<Rect> titles = MenuBarTitles(start, MenuBarBand(start));
    ASSERT_GE(titles.size(), 6u);
    desk.Click(frame.area.x + titles[5].CenterX(), frame.area.y + titles[5].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("s"));
    ASSERT_TRUE(WaitForMenus(desk, 2)) << "no Server menu";
    ASSERT_TRUE(desk.Key("n"));
    // The driver, the login, the columns (none of the user's: the sheet adds X
    // and Y) and the chooser, whose name field proposes a new name.
    for (const char* title : {"Choose a Server Driver", "Connect to a Data Source", "New Table Structure",
                              "Name the New Server Table"}) {
        const bool naming = std::string(title) == "Name the New Server Table";
        WindowInfo dialog = desk.WaitForTitle(title, app.Pid(), ScaledMs(15000));
        if (!dialog.id) {
            KeepShot(desk.Shot(), "server-new-missing");
            for (const WindowInfo& w : desk.Windows(true))
                std::fprintf(stderr, "window %s\n", w.title.c_str());
        }
        ASSERT_NE(dialog.id, 0u) << "no dialog " << title << "\n" << app.Err();
        desk.WaitForStill(dialog.area, 200);
        desk.Activate(dialog.id);
        if (naming) {
            // A name with a quote is refused there and then, with the chooser kept open.
            WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
            ASSERT_TRUE(desk.Key("ctrl+a"));
            ASSERT_TRUE(desk.Type("Qu\"ery"));
            ASSERT_TRUE(desk.Key("Return"));
            WindowInfo box = desk.WaitForWindow(
                [&](const WindowInfo& w) {
                    return w.id != frame.id && w.id != dialog.id &&
                           w.title.find("Orvane") != std::string::npos;
                },
                ScaledMs(15000));
            ASSERT_NE(box.id, 0u) << "no box for the quoted name\n" << app.Err();
            desk.WaitForStill(box.area, 200);
            desk.Activate(box.id);
            WaitUntil([&] { return desk.FocusWindow() == box.id; }, ScaledMs(3000));
            ASSERT_TRUE(desk.Key("Return"));
            ASSERT_TRUE(
                desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, ScaledMs(15000)));
            ASSERT_TRUE(desk.WaitForTitle(title, app.Pid(), ScaledMs(5000)).id == dialog.id);
            desk.Activate(dialog.id);
            WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
            ASSERT_TRUE(desk.Key("ctrl+a"));
            ASSERT_TRUE(desk.Type("Query"));
        }
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(15000)))
            << title << "\n"
            << app.Err();
    }
    // The sheet: its first page painted, the table file typed over the one offered.
    WindowInfo sheet = desk.WaitForTitle("New Server Table", app.Pid(), ScaledMs(15000));
    ASSERT_NE(sheet.id, 0u) << app.Err();
    const Image shown = desk.WaitForStill(sheet.area, 200);
    KeepShot(shown, "server-new-sheet");
    double share = 1;
    DominantColour(shown, {}, &share);
    EXPECT_LT(share, 0.98) << "the sheet shows nothing";
    desk.Activate(sheet.id);
    WaitUntil([&] { return desk.FocusWindow() == sheet.id; }, ScaledMs(3000));
    // Ctrl+Tab turns to the spatial and the style page and round to the
    // table page; Ctrl+Shift+Tab goes back from there to the style page.
    auto turn = [&](const char* keys, const Image& from) {
        EXPECT_TRUE(desk.Key(keys));
        desk.WaitForPicture(
            sheet.area, [&](const Image& now) { return CountDiffering(now, from) > 200; }, ScaledMs(5000));
        return desk.WaitForStill(sheet.area, 200);
    };
    const Image spatial = turn("ctrl+Tab", shown);
    EXPECT_GT(CountDiffering(spatial, shown), 200) << "Ctrl+Tab left the table page";
    const Image style = turn("ctrl+Tab", spatial);
    EXPECT_GT(CountDiffering(style, spatial), 200);
    EXPECT_GT(CountDiffering(style, shown), 200);
    const Image round = turn("ctrl+Tab", style);
    const Image back = turn("ctrl+shift+Tab", round);
    EXPECT_GT(CountDiffering(round, style), 200);
    EXPECT_LT(CountDiffering(back, style), 200) << "Ctrl+Shift+Tab did not turn back to the style page";
    const Image table = turn("ctrl+Tab", back);
    EXPECT_LT(CountDiffering(table, round), 200) << "Ctrl+Tab did not turn round to the table page";
    const std::string file = options.workDir + "/parks.tab";
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type(file));
    ASSERT_TRUE(desk.Key("Return"));
    const bool linked =
        WaitUntil([&] { return ReadTextFile(file).find("DATALINK") != std::string::npos; }, ScaledMs(15000));
    if (!linked) KeepShot(desk.Shot(), "failed-server-new-sheet");
    ASSERT_TRUE(linked) << app.Err() << ServerTestSqlite(db, ".tables");
    EXPECT_EQ(ServerTestSqlite(db, "select name from pragma_table_info('Query') order by name"),
              "OV_SQL_X\nOV_SQL_Y\nOV_STYLE\nQV_MEMBER\n");
    EXPECT_EQ(ServerTestSqlite(db, "select TABLENAME, XCOLUMNNAME, YCOLUMNNAME from ORVANE_MAPCATALOG"),
              "Query|OV_SQL_X|OV_SQL_Y\n");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// File > New Table: the save step's type list offers a server table; that
// entry closes the file dialog and the server chooser and the sheet follow.
TEST_F(ServerNewOnDesk, NewTablesSaveStepOffersAServerTable) {
    if (DeskNotReady()) return;
    ORV_REQUIRE_TEST_SQLITE();
    const std::string db = options.workDir + "/towns.db";
    ServerTestSqliteSource(&options, "towndb", db, "create table seen(id integer)");
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForPicture(
        frame.area, [](const Image& now) { return MenuBarTitles(now, MenuBarBand(now)).size() >= 6; },
        ScaledMs(15000));
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("n", kModCtrl));
    WindowInfo choice = desk.WaitForTitle("New Table", app.Pid(), ScaledMs(15000));
    ASSERT_NE(choice.id, 0u) << app.Err();
    desk.WaitForStill(choice.area, 200);
    desk.Click(choice.area.x + 2 * 175, choice.area.y + 2 * 13);  // Create...
    WindowInfo structure = desk.WaitForTitle("New Table Structure", app.Pid(), ScaledMs(15000));
    ASSERT_NE(structure.id, 0u) << app.Err();
    const Image now = desk.WaitForStill(structure.area, 200);
    desk.Click(structure.area.x + 2 * 225, structure.area.y + 2 * 37);  // Add
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(structure.area), now, {}, 8) > 40; },
                          ScaledMs(5000)));
    desk.WaitForStill(structure.area, 200);
    ASSERT_TRUE(desk.Type("Town"));
    desk.WaitForStill(structure.area, 200);
    desk.Click(structure.area.x + 2 * 101, structure.area.y + 2 * 217);  // Create...
    WindowInfo files = desk.WaitForTitle("Create New Table", app.Pid(), ScaledMs(15000));
    if (!files.id) KeepShot(desk.Shot(), "failed-server-new-nofiles");
    ASSERT_NE(files.id, 0u) << app.Err();
    desk.WaitForStill(files.area, 300);
    // The type list below the name field: its last entry is the server table.
    // The click waits for the dialog where the window manager put it.
    desk.Activate(files.id);
    WindowInfo types{};
    for (int attempt = 0; attempt < 3 && !types.id; ++attempt) {
        files = desk.WaitForTitle("Create New Table", app.Pid(), ScaledMs(5000));
        desk.WaitForStill(files.area, 200);
        desk.Click(files.area.x + files.area.w / 2, files.area.y + files.area.h - 28);
        WaitUntil(
            [&] {
                for (const WindowInfo& w : desk.Popups())
                    if (w.viewable && w.area.y > files.area.y + files.area.h / 2) types = w;
                return types.id != 0;
            },
            ScaledMs(3000));
    }
    ASSERT_NE(types.id, 0u) << "no type list";
    const Image listed = desk.WaitForStill(types.area, 200);
    KeepShot(listed, "server-new-filetypes");
    desk.Click(types.area.x + types.area.w / 2, types.area.y + types.area.h - 10);
    for (const char* title :
         {"Choose a Server Driver", "Connect to a Data Source", "Name the New Server Table"}) {
        WindowInfo dialog = desk.WaitForTitle(title, app.Pid(), ScaledMs(15000));
        if (!dialog.id) KeepShot(desk.Shot(), "failed-server-new-missing");
        ASSERT_NE(dialog.id, 0u) << "no dialog " << title << "\n" << app.Err();
        desk.WaitForStill(dialog.area, 200);
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(15000)))
            << title << "\n"
            << app.Err();
    }
    WindowInfo sheet = desk.WaitForTitle("New Server Table", app.Pid(), ScaledMs(15000));
    ASSERT_NE(sheet.id, 0u) << app.Err();
    desk.WaitForStill(sheet.area, 200);
    desk.Activate(sheet.id);
    const std::string file = options.workDir + "/towns.tab";
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type(file));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(file).find("DATALINK") != std::string::npos; }, ScaledMs(15000)))
        << app.Err() << ServerTestSqlite(db, ".tables");
    EXPECT_EQ(ServerTestSqlite(db, "select name from pragma_table_info('Query') order by name"),
              "QV_MEMBER\nTown\n");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Options > Preferences > Startup: Choose opens the list of open connections,
// whose Connect button makes one; the picked connection is shown on the page
// and kept in the preferences file when the program ends.
TEST_F(ServerNewOnDesk, TheStartupPageKeepsAPickedConnection) {
    if (DeskNotReady()) return;
    ORV_REQUIRE_TEST_SQLITE();
    const std::string db = options.workDir + "/start.db";
    ServerTestSqliteSource(&options, "startdb", db, "create table seen(id integer)");
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/startup.kws",
                              std::string(kWorkspaceHeader) + "Run Menu Command 211\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"startup.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo page = desk.WaitForTitle("Startup", app.Pid(), ScaledMs(15000));
    ASSERT_NE(page.id, 0u) << app.Err();
    const Image before = desk.WaitForStill(page.area, 300);
    desk.Activate(page.id);
    WaitUntil([&] { return desk.FocusWindow() == page.id; }, ScaledMs(3000));
    ASSERT_TRUE(desk.Key("alt+h"));  // Choose...
    WindowInfo picker = desk.WaitForTitle("Choose a Server Connection", app.Pid(), ScaledMs(15000));
    ASSERT_NE(picker.id, 0u) << app.Err();
    desk.WaitForStill(picker.area, 200);
    desk.Activate(picker.id);
    ASSERT_TRUE(desk.Key("alt+n"));  // Connect...
    for (const char* title : {"Choose a Server Driver", "Connect to a Data Source"}) {
        WindowInfo dialog = desk.WaitForTitle(title, app.Pid(), ScaledMs(15000));
        ASSERT_NE(dialog.id, 0u) << "no dialog " << title << "\n" << app.Err();
        desk.WaitForStill(dialog.area, 200);
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(15000)))
            << title << "\n"
            << app.Err();
    }
    // The new connection is listed and chosen: OK takes it.
    desk.Activate(picker.id);
    WaitUntil([&] { return desk.FocusWindow() == picker.id; }, ScaledMs(3000));
    desk.WaitForStill(picker.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == picker.id; }, ScaledMs(15000)))
        << app.Err();
    // The page shows the connection's label in place of "None".
    bool changed = false;
    const Image shown = desk.WaitForPicture(
        page.area, [&](const Image& now) { return CountDiffering(now, before, {}, 30) > 30; },
        ScaledMs(10000), &changed);
    KeepShot(shown, "server-startup-page");
    EXPECT_TRUE(changed) << "the page still shows no connection";
    desk.Activate(page.id);
    WaitUntil([&] { return desk.FocusWindow() == page.id; }, ScaledMs(3000));
    desk.WaitForStill(page.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; }, ScaledMs(10000)))
        << app.Err();
    RunResult ran = app.Close();
    EXPECT_FALSE(ran.timedOut) << ran.Describe();
    const std::string stored = ReadTextFile(options.folder + "/config/orvane/orvane.prf");
    EXPECT_NE(stored.find("DSN=startdb"), std::string::npos)
        << "no connection in the preferences file (" << stored.size() << " bytes)\n"
        << ran.Describe();
}

}  // namespace
