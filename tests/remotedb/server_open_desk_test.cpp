// File > Open Server Table in the shown program: the driver, the data source
// of a private odbc.ini with its login, the table chooser and the open
// dialog, each confirmed with the keyboard as a person would; the table file
// is written and the browser shows the server's rows in the frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

std::string OpenDeskSqlite(const std::string& db, const std::string& sql) {
    return OrvTestShellOutput("sqlite3 '" + db + "' \"" + sql + "\" 2>&1");
}

class ServerOpenOnDesk : public DeskCase {};

TEST_F(ServerOpenOnDesk, OpenServerTableFromTheFileMenuShowsItsRows) {
    if (DeskNotReady()) return;
    const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (::access(driver, R_OK) != 0 || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    const std::string db = options.workDir + "/city.db";
    ASSERT_EQ(OpenDeskSqlite(db,
                             "create table city(id integer primary key, name varchar(40), pop integer); "
                             "insert into city values (1,'Oslo',700),(2,'Bergen',285),(3,'Tromso',77)"),
              "");
    ASSERT_TRUE(WriteTextFile(options.workDir + "/odbc.ini",
                              std::string("[citydb]\nDriver=") + driver + "\nDatabase=" + db + "\n"));
    options.env.push_back({"ODBCINI", options.workDir + "/odbc.ini"});
    options.env.push_back({"ODBCSYSINI", options.workDir + "/sys"});
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image before = desk.WaitForStill(frame.area, 300);

    // File > Open Server Table: the fourth item of the File menu.
    std::vector<Rect> lines = DropFrameMenu(desk, frame, before, 0);
    ASSERT_GE(lines.size(), 4u) << "no File menu\n" << app.Err();
    desk.Click(lines[3].CenterX(), lines[3].CenterY());
    // Each dialog in turn, confirmed with Return.
    for (const char* title : {"Choose a Server Driver", "Connect to a Data Source", "Choose a Server Table",
                              "Open Server Table"}) {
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
    // The linked table's file is where the open dialog proposed it, and the
    // browser fills the frame with rows of text.
    ASSERT_TRUE(WaitUntil([&] { return ::access((options.workDir + "/city.TAB").c_str(), R_OK) == 0; },
                          ScaledMs(15000)))
        << app.Err();
    const Rect client{0, 60, frame.area.w, frame.area.h - 90};
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(before, now, client, 40) > 3000; },
        ScaledMs(15000));
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "server-open-browser");
    EXPECT_GT(CountDiffering(before, shown, client, 40), 3000) << app.Err();
    // Three rows: dark text on at least three lines of the browser.
    std::vector<int> rows = RowsWithContent(shown, client, 120);
    EXPECT_GE(rows.size(), 3u * 5u) << app.Err();
    KeepShotOfFailure("server-open-");
}

}  // namespace
