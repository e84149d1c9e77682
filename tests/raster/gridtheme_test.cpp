// A grid layer's theme: its legend shows one colour sample a inflection,
// highest first, with the positions the Set Map clause gave (percentages
// or values); a saved workspace writes the positions with their round-to
// step and spread method, and run again shows the same legend and map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/deskws.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const char* const kThemeUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Four points of values 0 to 100 made into a grid, in a map of its own.
std::string ThemeGridStatements() {
    std::string s = "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " +
                    std::string(kThemeUtm) + "\nSet " + kThemeUtm + "\n";
    const double points[][3] = {
        {500000, 5000000, 0}, {502000, 5000000, 100}, {500000, 4998000, 50}, {502000, 4998000, 80}};
    for (const auto& p : points)
        s += "Insert Into Pts (V, Obj) Values (" + std::to_string(p[2]) + ", CreatePoint(" +
             std::to_string(p[0]) + ", " + std::to_string(p[1]) + "))\n";
    return s +
           "Commit Table Pts\n"
           "Create Grid From Pts With V Into \"made.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : "
           "100 "
           "Cell Size 100 Units \"m\" Interpolate With \"idw\" Version \"100\" Using 1 \"Exponent\" : \"2\"\n"
           "Close Table Pts\n"
           "Map From made\nSet Window FrontWindow() Width 4 Height 2 Units \"in\"\n";
}

// The three colours of the layer's clause, by percentages of the range.
const char* const kThemeInflect =
    "Set Map Layer 1 Inflect 3 By Percent At RGB(0, 0, 255) : 0, RGB(0, 255, 0) : 40, RGB(255, 0, 0) : 100 "
    "Round 5 Use 2\n";

// The map's cartographic legend of the grid layer in a layout frame, saved as a picture.
std::string LegendPage(const std::string& picture) {
    return "Dim m As Integer\nm = FrontWindow()\n"
           "Create Cartographic Legend From Window m Frame From Layer 1\n"
           "Dim w As Integer\nw = FrontWindow()\n"
           "Layout\nSet CoordSys Layout Units \"in\"\n"
           "Create Frame (1, 1) (4, 4) Pen (1, 1, 0) Brush (2, 16777215, 16777215) Title WindowInfo(w, 1)\n"
           "Save Window FrontWindow() As \"" +
           picture + "\" Resolution 100\n";
}

// The first row (from the top) of the frame where a colour's sample stands; -1 without one.
int SampleRow(const Image& page, Rgb colour) {
    for (int y = 100; y < 400 && y < page.height; ++y)
        if (CountColour(page, colour, Rect{100, y, 300, 1}, 10) >= 3) return y;
    return -1;
}

// The legend rows top to bottom: the colour of 100%, of 40%, of 0%.
void ExpectLegendOrder(const std::string& path, const std::string& context) {
    Image page;
    ASSERT_TRUE(page.LoadPng(path)) << path;
    const int red = SampleRow(page, Rgb{255, 0, 0}), green = SampleRow(page, Rgb{0, 255, 0}),
              blue = SampleRow(page, Rgb{0, 0, 255});
    EXPECT_GT(red, 0) << context;
    EXPECT_GT(green, red) << context;
    EXPECT_GT(blue, green) << context;
    // Nothing of the legend outside its frame.
    EXPECT_EQ(CountColour(page, Rgb{0, 255, 0}, Rect{0, 0, page.width, 95}, 10) +
                  CountColour(page, Rgb{0, 255, 0}, Rect{0, 405, page.width, page.height - 405}, 10),
              0)
        << context;
}

TEST(GridTheme, TheLegendShowsTheLayersInflectionsHighestFirst) {
    RunOptions options;
    PrepareRunFolders(&options);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + ThemeGridStatements() + kThemeInflect +
                                    "Set Legend Layer 1 Title \"Heights\"\n" + LegendPage("legend.png"),
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ExpectLegendOrder(options.workDir + "/legend.png", "by percent");
}

TEST(GridTheme, InflectClausesThatCannotBeKeptAreRefused) {
    const struct {
        const char* clause;
        const char* why;
    } cases[] = {
        {"Inflect 2 At RGB(0, 0, 0) : 0, RGB(9, 9, 9) : 1 Use 4", "no such spread method"},
        {"Inflect 2 At RGB(0, 0, 0) : 0, RGB(9, 9, 9) : 1 Round -1", "a negative step"},
    };
    for (const auto& c : cases) {
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + ThemeGridStatements() +
                                    "Set Map Layer 1 " + c.clause + "\nPrint \"after\"\n");
        EXPECT_FALSE(r.Succeeded()) << c.why << "\n" << r.Describe();
        EXPECT_EQ(r.out.find("after"), std::string::npos) << c.why;
    }
}

// A grid layer's legend frame is titled by what its table records as the
// legend's title (Create Grid records "table by expression"), else by the
// grid table's name.
TEST(GridTheme, TheLegendFrameTakesTheTitleTheGridRecords) {
    const struct {
        const char* before;  // statements before the map is made
        const char* table;   // the grid table the map shows
        const char* title;
    } cases[] = {
        {"", "made", "Pts by V"},
        {"Metadata Table made SetKey \"\\Legend\\Title\" To \"Heights of made\"\n", "made",
         "Heights of made"},
        {"Metadata Table made DropKey \"\\Legend\\Title\"\n", "made", "made"},
        {"Metadata Table made DropKey \"\\Legend\\Title\"\nClose Table made\nOpen Table \"made\" As "
         "heights\n",
         "heights", "heights"},
    };
    for (const auto& c : cases) {
        std::string s = ThemeGridStatements();
        s.replace(s.find("Map From made"), 13, c.before + std::string("Map From ") + c.table);
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + s + kThemeInflect +
                                    "Dim m As Integer\nm = FrontWindow()\n"
                                    "Create Cartographic Legend From Window m Frame From Layer 1\n"
                                    "Print \"title \" + LegendFrameInfo(FrontWindow(), 1, 8)\n");
        ASSERT_TRUE(r.Succeeded()) << c.title << "\n" << r.Describe();
        EXPECT_NE(r.out.find(std::string("title ") + c.title + "\n"), std::string::npos) << r.out;
    }
}

class GridThemeOnDesk : public DeskCase {};

// Workspaces are saved by the shown program (File > Save Workspace); the
// saved one, run again without a display, gives the same legend.
TEST_F(GridThemeOnDesk, ASavedWorkspaceKeepsTheGridTheme) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/start.kws", std::string(kWorkspaceHeader) + ThemeGridStatements() +
                                                      kThemeInflect +
                                                      "Set Legend Layer 1 Title \"Heights\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {dir + "/start.kws"});
    ASSERT_NE(frame.id, 0u);
    bool drawn = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, Rgb{0, 255, 0}, {}, 60) > 50;
        },
        ScaledMs(20000), &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    const std::string kept = dir + "/kept.kws";
    std::string why;
    ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, kept, &why)) << why;
    ASSERT_NE(ReadTextFile(kept).find("Inflect"), std::string::npos) << ReadTextFile(kept) << app.Err();
    app.Close();
    const std::string ws = ReadTextFile(kept);
    EXPECT_NE(ws.find("    Inflect 3 By Percent At\n      RGB(0, 0, 255) : 0\n      RGB(0, 255, 0) : 40\n"
                      "      RGB(255, 0, 0) : 100\n      Round 5 Use 2\n"),
              std::string::npos)
        << ws;
    EXPECT_NE(ws.find("\"Heights\""), std::string::npos) << ws;
    const std::size_t open = ws.find("Open Table \"made"), map = ws.find("Map From made");
    ASSERT_TRUE(open != std::string::npos && map != std::string::npos) << ws;
    RunOptions again;
    again.workDir = dir;
    PrepareRunFolders(&again);
    RunResult back =
        RunStatements(std::string(kWorkspaceHeader) + ws.substr(open, ws.find('\n', open) + 1 - open) +
                          ws.substr(map) + LegendPage("again.png"),
                      again, "again.kws");
    ASSERT_TRUE(back.Succeeded()) << back.Describe() << ws;
    ExpectLegendOrder(dir + "/again.png", ws);
}

// The grid dialog of Modify Thematic Map: its ramp preview and its rows'
// swatches show the inflections' colours, Alt+R reverses them and Alt+V
// takes the value box, where the first row's value typed moves its colour up
// the range on the map.
TEST_F(GridThemeOnDesk, TheGridDialogPreviewsItsRampAndEditsARowsValue) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/look.kws", std::string(kWorkspaceHeader) + ThemeGridStatements()));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {dir + "/look.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};
    bool drawn = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kBlue, {}, 40) > 100; }, ScaledMs(20000),
        &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 500);
    const long redBefore = CountColour(before, kRed, {}, 30);
    const Rect low = BoxOf(before, kBlue, {}, 40);
    ASSERT_FALSE(low.Empty());
    const long pid = app.Pid();
    WindowInfo dialog;
    for (int attempt = 0; attempt < 3 && !dialog.id; ++attempt) {
        desk.Activate(frame.id);
        desk.Key("Escape");
        desk.Click(frame.area.x + low.CenterX(), frame.area.y + low.CenterY());
        desk.WaitForStill(frame.area, 300);
        desk.Key("alt+m");
        if (!WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) continue;
        WaitForMenus(desk, 1);
        desk.Key("m");
        dialog = desk.WaitForTitle("Grid Appearance", pid, ScaledMs(8000));
    }
    ASSERT_NE(dialog.id, 0u) << "no grid dialog\n" << app.Err();
    const Image shown = desk.WaitForStill(dialog.area, 300);
    KeepShot(shown, "gridtheme-dialog");
    // The ramp runs from the lowest colour to the highest through their blend.
    EXPECT_GT(CountColour(shown, kBlue, {}, 12), 20) << "no ramp";
    EXPECT_GT(CountColour(shown, kRed, {}, 12), 20) << "no ramp";
    EXPECT_GT(CountColour(shown, Rgb{128, 0, 127}, {}, 12), 5) << "no blend in the ramp";
    // Each row of the list, left of the ramp, shows a swatch of its colour.
    const Rect rows{0, 0, shown.width * 3 / 10, shown.height * 6 / 10};
    EXPECT_GT(CountColour(shown, kBlue, rows, 12), 20) << "no swatch";
    EXPECT_GT(CountColour(shown, kRed, rows, 12), 20) << "no swatch";
    desk.Activate(dialog.id);
    // Alt+R presses Reverse Colors: the ramp starts with the highest colour.
    const Rect rampLow =
        BoxOf(shown, kBlue, Rect{shown.width * 4 / 10, 0, shown.width * 6 / 10, shown.height}, 12);
    ASSERT_FALSE(rampLow.Empty());
    ASSERT_TRUE(desk.Key("alt+r"));
    bool reversed = false;
    desk.WaitForPicture(
        dialog.area,
        [&](const Image& im) { return CountColour(im, kRed, rampLow, 12) * 2 > rampLow.w * rampLow.h; },
        ScaledMs(5000), &reversed);
    EXPECT_TRUE(reversed) << "Alt+R did not reverse the colours";
    ASSERT_TRUE(desk.Key("alt+v"));
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("50"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    // Every value below 50 now takes the first row's colour, red since the reversal.
    bool moved = false;
    const Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kRed, {}, 30) > 2 * redBefore + 100; },
        ScaledMs(15000), &moved);
    if (!moved) KeepShot(after, "gridtheme-value-not-taken");
    EXPECT_TRUE(moved) << redBefore << "\n" << app.Err();
    EXPECT_GT(CountColour(after, kBlue, {}, 40), 0) << "the last row's colour is gone";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Map > Layer Control on a grid's map: the grid's row has a theme, Theme...
// opens the grid dialog on it, and its reversed colours reach the map once
// both are confirmed.
TEST_F(GridThemeOnDesk, LayerControlOpensTheGridsColoursFromItsRow) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/control.kws", std::string(kWorkspaceHeader) + ThemeGridStatements()));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {dir + "/control.kws"});
    ASSERT_NE(frame.id, 0u);
    const long pid = app.Pid();
    const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};
    bool drawn = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kBlue, {}, 40) > 100; }, ScaledMs(20000),
        &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 500);
    const Rect low = BoxOf(before, kBlue, {}, 40);
    // Map > Layer Control by the menu's keys, with the map in front.
    WindowInfo control;
    for (int attempt = 0; attempt < 3 && !control.id; ++attempt) {
        desk.Activate(frame.id);
        desk.Key("Escape");
        desk.Click(frame.area.x + low.CenterX(), frame.area.y + low.CenterY());
        desk.WaitForStill(frame.area, 300);
        desk.Key("alt+m");
        if (!WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) continue;
        WaitForMenus(desk, 1);
        desk.Key("l");
        control = desk.WaitForTitle("Layer Control", pid, ScaledMs(8000));
    }
    ASSERT_NE(control.id, 0u) << "no Layer Control\n" << app.Err();
    KeepShot(desk.WaitForStill(control.area, 300), "gridtheme-layer-control");
    // The grid's row is the one selected: Alt+T is its theme.
    WindowInfo dialog;
    for (int attempt = 0; attempt < 3 && !dialog.id; ++attempt) {
        desk.Activate(control.id);
        WaitUntil([&] { return desk.FocusWindow() == control.id; }, ScaledMs(2000));
        desk.Key("alt+t");
        dialog = desk.WaitForTitle("Grid Appearance", pid, ScaledMs(5000));
    }
    ASSERT_NE(dialog.id, 0u) << "Theme... opened no grid dialog\n" << app.Err();
    const Image shown = desk.WaitForStill(dialog.area, 300);
    EXPECT_GT(CountColour(shown, kBlue, {}, 12), 20) << "the dialog shows not the grid's colours";
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(2000));
    // Alt+R presses Reverse Colors: the ramp starts with the highest colour.
    const Rect rampLow =
        BoxOf(shown, kBlue, Rect{shown.width * 4 / 10, 0, shown.width * 6 / 10, shown.height}, 12);
    ASSERT_FALSE(rampLow.Empty());
    ASSERT_TRUE(desk.Key("alt+r"));
    bool flipped = false;
    const Image reversedRamp = desk.WaitForPicture(
        dialog.area,
        [&](const Image& im) { return CountColour(im, kRed, rampLow, 12) * 2 > rampLow.w * rampLow.h; },
        ScaledMs(5000), &flipped);
    KeepShot(reversedRamp, "gridtheme-control-dialog");
    ASSERT_TRUE(flipped) << "Alt+R did not reverse the colours";
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    // Layer Control stays until its own OK.
    ASSERT_NE(desk.FindWindow("Layer Control", pid).id, 0u) << "Layer Control went with the grid dialog";
    desk.Activate(control.id);
    WaitUntil([&] { return desk.FocusWindow() == control.id; }, ScaledMs(2000));
    desk.WaitForStill(control.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == control.id; })) << app.Err();
    // Where the lowest values were blue they are red now.
    const long blueLow = CountColour(before, kBlue, low, 40);
    bool reversed = false;
    const Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kRed, low, 40) * 2 > blueLow; },
        ScaledMs(15000), &reversed);
    if (!reversed) KeepShot(after, "gridtheme-control-not-reversed");
    EXPECT_TRUE(reversed) << blueLow << " blue at first in " << low.Describe() << "\n" << app.Err();
    EXPECT_LT(CountColour(after, kBlue, low, 40) * 2, blueLow) << "the lowest values are still blue";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
