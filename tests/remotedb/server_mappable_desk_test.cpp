// Table > Server > Make Server Table Mappable in the shown program, on the
// scripted driver as Oracle Spatial: the chooser, then the mappable dialog,
// which offers the SDO_GEOMETRY column kind for a table with such a column
// and no X and Y, preselects that column and all object types, and takes the
// column's coordinate system from the server; confirmed with the keyboard,
// the catalogue gets the table's row with that storage kind, the server's
// system and bounds, and all three styles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// Table PARCELS of Oracle Spatial (ID, NAME and the SDO_GEOMETRY column
// GEOLOC) on the scripted driver, its metadata in a national grid.
std::string ParcelsScript(const std::string& log, bool mappable) {
    // DIMINFO of a grid 700 km wide and 1,300 km high, then an SRID of the
    // British national grid.
    std::string dims = "x'";
    for (double v : {0.0, 700000.0, 0.005, 0.0, 1300000.0, 0.005}) {
        unsigned char b[8];
        std::memcpy(b, &v, sizeof b);
        char two[3];
        for (unsigned char ch : b) {
            std::snprintf(two, sizeof two, "%02X", ch);
            dims += two;
        }
    }
    dims += "'";
    return "kind Oracle_Spatial\nuser SCOTT\nlog " + log +
           "\ntable SCOTT PARCELS\ncolumn PARCELS ID integer\ncolumn PARCELS NAME char\n"
           "column PARCELS GEOLOC object\nkey PARCELS ID\n"
           "on select 1 from all_users*\n"
           "on SELECT \"PARCELS\".*\ncolumns ID:integer, GEOLOC:object\n"
           "on select count(*) from the(*\ncolumns n:float\nrow 2\n"
           "on select SRID from *\ncolumns SRID:float\nrow 81989\n"
           "on select column_name from all_tab_columns where data_type = 'SDO_GEOMETRY'*\n"
           "columns column_name:char:30\nrow GEOLOC\n"
           "on SELECT DIMINFO, SRID FROM MDSYS.ALL_SDO_GEOM_METADATA WHERE OWNER = 'SCOTT' "
           "AND TABLE_NAME = 'PARCELS' AND COLUMN_NAME = 'GEOLOC'\n"
           "columns DIMINFO:binary:48, SRID:float\nrow " +
           dims +
           " | 81989\n"
           // Not mappable as the dialog reads it unless mappable from the start;
           // mappable once made so.
           + std::string(mappable ? "" : "on select \"SPATIALTYPE\"*PARCELS*\nonce\n") +
           "on select \"SPATIALTYPE\"*PARCELS*\n"
           "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
           "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
           "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
           "row 13.3 | PARCELS | OWNER | GEOLOC | 0 | 0 | 700000 | 1300000 | Earth Projection 8, 79, "
           "\"m\", -2, 49, 0.9996012717, 400000, -100000 | Symbol (35,0,12) | NO_COLUMN | NO_COLUMN\n";
}

class ServerMappableOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-server-mappable-"); }
    // A dialog of the program by its title, painted and given the focus.
    WindowInfo Dialog(DeskProgram& app, const char* title) {
        WindowInfo dialog = desk.WaitForTitle(title, app.Pid(), ScaledMs(15000));
        if (!dialog.id) return dialog;
        desk.WaitForStill(dialog.area, 200);
        desk.Activate(dialog.id);
        WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
        return dialog;
    }
    bool Gone(const WindowInfo& w) {
        return desk.WaitForNoWindow([&](const WindowInfo& o) { return o.id == w.id; }, ScaledMs(15000));
    }
};

TEST_F(ServerMappableOnDesk, AnOracleGeometryColumnMakesTheTableMappable) {
    if (DeskNotReady()) return;
    const std::string script = options.workDir + "/ora.script", log = options.workDir + "/ora.log";
    ASSERT_TRUE(WriteTextFile(script, ParcelsScript(log, false)));
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/start.kws",
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
            "\")\nCreate Table Towns (Name Char (20)) File \"" + options.workDir + "/towns.tab\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"start.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image start = desk.WaitForPicture(
        frame.area, [](const Image& now) { return MenuBarTitles(now, MenuBarBand(now)).size() >= 6; },
        ScaledMs(15000));
    const std::vector<Rect> titles = MenuBarTitles(start, MenuBarBand(start));
    ASSERT_GE(titles.size(), 6u);
    // Table > Server > Make Server Table Mappable.
    desk.Click(frame.area.x + titles[5].CenterX(), frame.area.y + titles[5].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("s"));
    ASSERT_TRUE(WaitForMenus(desk, 2)) << "no Server menu";
    ASSERT_TRUE(desk.Key("m"));

    WindowInfo chooser = Dialog(app, "Choose a Server Table");
    if (!chooser.id) KeepShot(desk.Shot(), "failed-server-mappable-chooser");
    if (!chooser.id)
        for (const WindowInfo& w : desk.Windows(true)) std::fprintf(stderr, "window %s\n", w.title.c_str());
    ASSERT_NE(chooser.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(chooser)) << app.Err();
    WindowInfo mappable = Dialog(app, "Make Server Table Mappable");
    ASSERT_NE(mappable.id, 0u) << app.Err() << ReadTextFile(log);
    const Image shown = desk.WaitForStill(mappable.area, 200);
    KeepShot(shown, "server-mappable-dialog");
    double share = 1;
    DominantColour(shown, {}, &share);
    EXPECT_LT(share, 0.98) << "the dialog shows nothing";
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(mappable)) << app.Err();
    // The box that says the table is mappable.
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.id != frame.id && w.title.find("Orvane") != std::string::npos; },
        ScaledMs(15000));
    ASSERT_NE(box.id, 0u) << app.Err() << ReadTextFile(log);
    const std::string sent = ReadTextFile(log);
    const std::size_t insert = sent.find("ORVANE_MAPCATALOG\" (");
    ASSERT_NE(insert, std::string::npos) << sent << app.Err();
    const std::string row = sent.substr(insert, sent.find('\n', insert) - insert);
    // Oracle Spatial's storage kind with all object kinds, the geometry
    // column, the column's own coordinate system and bounds from the
    // server's metadata, and the symbol, line and region styles together.
    EXPECT_NE(row.find("13.3"), std::string::npos) << row;
    EXPECT_NE(row.find("'GEOLOC'"), std::string::npos) << row;
    EXPECT_NE(row.find("'PARCELS'"), std::string::npos) << row;
    EXPECT_NE(row.find("Earth Projection 8, 79"), std::string::npos) << row;
    EXPECT_NE(row.find("1300000"), std::string::npos) << row;
    EXPECT_NE(row.find("Symbol ("), std::string::npos) << row;
    EXPECT_NE(row.find("Brush ("), std::string::npos) << row;
    // The row stays: the statement succeeded.
    EXPECT_EQ(sent.find("delete from \"ORVANE_MAPCATALOG\""), std::string::npos) << sent;
    EXPECT_TRUE(app.Running()) << app.Err();
    if (HasFailure()) std::fprintf(stderr, "%s\n", sent.c_str());
}

// File > Open Server Table on a mappable server table with a map window
// open: the conditions dialog offers the object column, whose row takes the
// map window's area (the operator and the area preselected), and the query
// the table opens with asks the server for the rows in that area only.
TEST_F(ServerMappableOnDesk, TheObjectColumnTakesTheMapWindowsArea) {
    if (DeskNotReady()) return;
    const std::string script = options.workDir + "/ora.script", log = options.workDir + "/ora.log";
    ASSERT_TRUE(WriteTextFile(script, ParcelsScript(log, true)));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws",
                              std::string(kWorkspaceHeader) +
                                  "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                  "\")\nCreate Table Towns (Name Char (20)) File \"" + options.workDir +
                                  "/towns.tab\"\nCreate Map For Towns CoordSys Earth Projection 1, 104\n"
                                  "Map From Towns\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"start.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image before = desk.WaitForStill(frame.area, 300);
    // File > Open Server Table: the fourth item of the File menu.
    std::vector<Rect> lines = DropFrameMenu(desk, frame, before, 0);
    ASSERT_GE(lines.size(), 4u) << "no File menu\n" << app.Err();
    desk.Click(lines[3].CenterX(), lines[3].CenterY());
    WindowInfo chooser = Dialog(app, "Choose a Server Table");
    ASSERT_NE(chooser.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(chooser)) << app.Err();
    WindowInfo open = Dialog(app, "Open Server Table");
    ASSERT_NE(open.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+o"));  // Conditions...
    WindowInfo conditions = Dialog(app, "Conditions of the Query");
    ASSERT_NE(conditions.id, 0u) << app.Err();
    const Image empty = desk.WaitForStill(conditions.area, 200);
    // The first row's column list, opened by a click on it (a quarter of the
    // way across, 27 of the dialog's 136 units down), and the object column
    // chosen by its first letter.
    desk.Click(conditions.area.x + conditions.area.w / 4, conditions.area.y + conditions.area.h * 27 / 136);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no column list";
    ASSERT_TRUE(desk.Key("o"));
    ASSERT_TRUE(desk.Key("Return"));
    const Image chosen = desk.WaitForPicture(
        conditions.area, [&](const Image& now) { return CountDiffering(now, empty) > 200; }, ScaledMs(5000));
    KeepShot(desk.WaitForStill(conditions.area, 200), "server-conditions-object");
    EXPECT_GT(CountDiffering(chosen, empty), 200) << "the row did not take the object column";
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(conditions)) << app.Err();
    open = Dialog(app, "Open Server Table");
    ASSERT_NE(open.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(open)) << app.Err();
    std::string sent;
    const bool asked = WaitUntil(
        [&] {
            sent = ReadTextFile(log);
            return sent.find("SDO_FILTER") != std::string::npos ||
                   sent.find("sdo_filter") != std::string::npos ||
                   sent.find("SDO_RELATE") != std::string::npos ||
                   sent.find("sdo_relate") != std::string::npos;
        },
        ScaledMs(15000));
    EXPECT_TRUE(asked) << sent << app.Err();
    EXPECT_EQ(sent.find("MAPWINDOWREGION"), std::string::npos) << sent;
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
