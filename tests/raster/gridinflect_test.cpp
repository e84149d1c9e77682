// A grid made from points shown in a map with the colours of its
// inflections: Set Map Layer n Inflect gives it others (at values or at
// percentages of its range), a saved workspace keeps them, relief shading
// afterwards keeps them too (in the grid's file), clauses that give too few
// are refused, and the grid appearance dialog of Modify Thematic Map
// recolours the grid on the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

const char* const kInflectUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Four points of values 0 to 100 on a square of 2 km, made into a grid of 100 m cells.
std::string InflectGridStatements() {
    std::string s = "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " +
                    std::string(kInflectUtm) + "\nSet " + kInflectUtm + "\n";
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
           "Map From made\nSet Window FrontWindow() Width 4 Height 2 Units \"in\"\n";
}

std::string SaveMap(const std::string& name) {
    return "Save Window FrontWindow() As \"" + name +
           "\" Type \"PNG\" Width 4 Units \"in\" Height 2 Units \"in\" Resolution 100\n";
}

// Pixels of the picture near a colour: the cells nearest the points show
// the colour of a value close to, not at, the inflection's.
long Near(const std::string& path, Rgb colour) {
    Image im;
    if (!im.LoadPng(path)) return -1;
    return CountColour(im, colour, {}, 40);
}

TEST(GridInflections, SetMapLayerInflectRecoloursTheGridAndTheWorkspaceKeepsIt) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string dir = options.workDir;
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + InflectGridStatements() + SaveMap("made.png") +
            "Set Map Layer 1 Inflect 3 At RGB(0, 255, 0) : 0, RGB(255, 255, 0) : 50, RGB(255, 0, 255) : "
            "100\n" +
            SaveMap("values.png") +
            // By percent of the range 0..100: the same colours at the same places.
            "Set Map Layer 1 Inflect 2 By Percent At RGB(0, 255, 255) : 0, RGB(0, 0, 0) : 100\n" +
            SaveMap("percent.png"),
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The colours the grid was made with, then those of the clause: the
    // lowest value's colour, the highest's, and the middle one's between.
    const struct {
        const char* file;
        Rgb present[2];
        Rgb absent;
    } cases[] = {
        {"made.png", {{0, 0, 255}, {255, 0, 0}}, {0, 255, 0}},
        {"values.png", {{0, 255, 0}, {255, 0, 255}}, {0, 0, 255}},
        {"percent.png", {{0, 255, 255}, {0, 0, 0}}, {255, 0, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_GT(Near(dir + "/" + c.file, c.present[0]), 0) << c.file;
        EXPECT_GT(Near(dir + "/" + c.file, c.present[1]), 0) << c.file;
        EXPECT_EQ(Near(dir + "/" + c.file, c.absent), 0) << c.file;
    }
    EXPECT_GT(Near(dir + "/values.png", Rgb{255, 255, 0}), 0) << "no middle colour";
}

class GridInflectionsOnDesk : public DeskCase {};

// Map > Modify Thematic Map with a click on the grid at (x, y) of the frame
// first, which brings its map to the front with its menus; then `act` in
// the grid dialog, and OK.
void GridDialogDo(XDesk& desk, DeskProgram& app, const WindowInfo& frame, int x, int y,
                  const std::function<void(const WindowInfo&)>& act) {
    WindowInfo dialog;
    for (int attempt = 0; attempt < 3 && !dialog.id; ++attempt) {
        desk.Activate(frame.id);
        desk.Key("Escape");
        desk.Click(frame.area.x + x, frame.area.y + y);
        desk.WaitForStill(frame.area, 300);
        desk.Key("alt+m");
        if (!WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) continue;
        WaitForMenus(desk, 1);
        desk.Key("m");
        dialog = desk.WaitForTitle("Grid Appearance", app.Pid(), ScaledMs(8000));
    }
    ASSERT_NE(dialog.id, 0u) << "no grid dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 300), "gridlook-dialog");
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
    act(dialog);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
}

// Workspaces are saved by the shown program: the statements run in its frame.
TEST_F(GridInflectionsOnDesk, ASavedWorkspaceKeepsTheLayersInflections) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/start.kws", std::string(kWorkspaceHeader) + InflectGridStatements() +
                                                      "Set Map Layer 1 Inflect 3 At RGB(0, 255, 0) : 0, "
                                                      "RGB(255, 255, 0) : 50, RGB(255, 0, 255) : 100\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {dir + "/start.kws"});
    ASSERT_NE(frame.id, 0u);
    const std::string kept = dir + "/kept.kws";
    // File, Save Workspace, by the menu's keys, once the frame has settled; a
    // menu that closed before it took the key is opened again, as a person would.
    bool drawn = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, Rgb{255, 255, 0}, {}, 40) > 100;
        },
        ScaledMs(20000), &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    std::string why;
    ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, kept, &why)) << why;
    ASSERT_NE(ReadTextFile(kept).find("Inflect"), std::string::npos) << ReadTextFile(kept) << app.Err();
    app.Close();
    const std::string ws = ReadTextFile(kept);
    EXPECT_NE(ws.find("    Inflect 3 At\n      RGB(0, 255, 0) : 0\n      RGB(255, 255, 0) : 50\n"
                      "      RGB(255, 0, 255) : 100\n"),
              std::string::npos)
        << ws;
    // The map's part of the workspace, run again without a display, shows
    // the grid in the colours it kept.
    const std::size_t open = ws.find("Open Table \"made"), map = ws.find("Map From made");
    ASSERT_TRUE(open != std::string::npos && map != std::string::npos) << ws;
    RunOptions again;
    again.workDir = dir;
    PrepareRunFolders(&again);
    RunResult back =
        RunStatements(std::string(kWorkspaceHeader) + ws.substr(open, ws.find('\n', open) + 1 - open) +
                          ws.substr(map) + SaveMap("again.png"),
                      again, "again.kws");
    ASSERT_TRUE(back.Succeeded()) << back.Describe() << ws;
    EXPECT_GT(Near(dir + "/again.png", Rgb{0, 255, 0}), 0) << ws;
    EXPECT_GT(Near(dir + "/again.png", Rgb{255, 0, 255}), 0) << ws;
    EXPECT_EQ(Near(dir + "/again.png", Rgb{0, 0, 255}), 0) << ws;
}

// Shading a grid that a layer recoloured keeps the layer's colours: on the
// map at once, and in the grid's file, which opened again shows them.
TEST(GridInflections, ReliefShadingKeepsTheColoursTheLayerGave) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string dir = options.workDir;
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + InflectGridStatements() +
            "Set Map Layer 1 Inflect 2 At RGB(0, 255, 0) : 0, RGB(255, 0, 255) : 100\n" +
            SaveMap("recoloured.png") + "Relief Shade Grid made Horizontal 135 Vertical 45 Scale 50\n" +
            SaveMap("shaded.png") + "Set Map Layer 1 Relief On\n" + SaveMap("lit.png") +
            "Close Table made\nOpen Table \"made.tab\" As Again\nMap From Again\n"
            "Set Window FrontWindow() Width 4 Height 2 Units \"in\"\n" +
            SaveMap("again.png"),
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    for (const char* file : {"shaded.png", "again.png"}) {
        EXPECT_GT(Near(dir + "/" + file, Rgb{0, 255, 0}), 0) << file;
        EXPECT_GT(Near(dir + "/" + file, Rgb{255, 0, 255}), 0) << file;
        EXPECT_EQ(Near(dir + "/" + file, Rgb{0, 0, 255}), 0) << file;
        EXPECT_EQ(Near(dir + "/" + file, Rgb{255, 0, 0}), 0) << file;
    }
    // Lit, the colours are the layer's too, shaded: no blue of the file's first colours.
    EXPECT_EQ(Near(dir + "/lit.png", Rgb{0, 0, 255}), 0);
}

// Map > Modify Thematic Map on a map whose one layer is a grid opens the grid
// appearance dialog: Reverse Colors swaps the ends of the ramp on the map,
// and Grayscale then draws the grid in grey levels.
TEST_F(GridInflectionsOnDesk, TheGridAppearanceDialogRecoloursTheMap) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/look.kws", std::string(kWorkspaceHeader) + InflectGridStatements()));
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
    const Rect low = BoxOf(before, kBlue, {}, 40), high = BoxOf(before, kRed, {}, 40);
    ASSERT_FALSE(low.Empty() || high.Empty());
    // A pixel of the lowest values and one of the highest, as they are drawn.
    int lowX = -1, lowY = -1, highX = -1, highY = -1;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            if (lowX < 0 && before.At(x, y).Near(kBlue, 20)) lowX = x, lowY = y;
            if (highX < 0 && before.At(x, y).Near(kRed, 20)) highX = x, highY = y;
        }
    ASSERT_TRUE(lowX >= 0 && highX >= 0);
    // Modify Thematic Map, then `act` in the grid dialog and OK.
    auto look = [&](const std::function<void()>& act) {
        GridDialogDo(desk, app, frame, lowX, lowY, [&](const WindowInfo&) { act(); });
    };
    // The mnemonic takes the button, Space presses it.
    // The dialog starts on Reverse Colors: Space presses it.
    look([&] { ASSERT_TRUE(desk.Key("space")); });
    if (HasFatalFailure()) return;
    bool reversed = false;
    const Image swapped = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return im.At(lowX, lowY).Near(kRed, 40) && im.At(highX, highY).Near(kBlue, 40);
        },
        ScaledMs(15000), &reversed);
    if (!reversed) KeepShot(swapped, "gridlook-not-reversed");
    ASSERT_TRUE(reversed) << app.Err();
    look([&] {
        // From Reverse Colors, past the three sliders, to the box; Space ticks it.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(desk.Key("Tab"));
        ASSERT_TRUE(desk.Key("space"));
    });
    if (HasFatalFailure()) return;
    bool grey = false;
    auto isGrey = [](Rgb c) { return std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12; };
    const Image greyed = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return isGrey(im.At(lowX, lowY)) && isGrey(im.At(highX, highY)) &&
                   CountColour(im, kRed, {}, 40) == 0 && CountColour(im, kBlue, {}, 40) == 0;
        },
        ScaledMs(15000), &grey);
    if (!grey) KeepShot(greyed, "gridlook-not-grey");
    EXPECT_TRUE(grey) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A grid shaded by a statement keeps its light in its table: the grid
// dialog starts from it, and Relief Shading ticked there shows that shading
// without making it again with other angles.
TEST_F(GridInflectionsOnDesk, TheGridDialogShowsTheShadingTheGridHoldsAsItWasMade) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/shaded.kws", std::string(kWorkspaceHeader) + InflectGridStatements() +
                                                       "Relief Shade Grid made Horizontal 300 Vertical 20 "
                                                       "Scale 5\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {dir + "/shaded.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kBlue{0, 0, 255};
    bool drawn = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kBlue, {}, 40) > 100; }, ScaledMs(20000),
        &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 500);
    const Rect low = BoxOf(before, kBlue, {}, 40), high = BoxOf(before, Rgb{255, 0, 0}, {}, 40);
    ASSERT_FALSE(low.Empty() || high.Empty());
    // The grid lies between its lowest and its highest cells.
    const int left = std::min(low.x, high.x), top = std::min(low.y, high.y);
    const Rect grid{left, top, std::max(low.Right(), high.Right()) - left,
                    std::max(low.Bottom(), high.Bottom()) - top};
    GridDialogDo(desk, app, frame, low.CenterX(), low.CenterY(), [&](const WindowInfo& dialog) {
        const Image unticked = desk.WaitForStill(dialog.area, 300);
        const long dark = CountColour(unticked, Rgb{0, 0, 0}, {}, 60);
        // Alt+L ticks Relief Shading, which enables the light's fields and their labels.
        ASSERT_TRUE(desk.Key("alt+l"));
        bool ticked = false;
        const Image now = desk.WaitForPicture(
            dialog.area,
            [&](const Image& im) {
                return CountColour(im, Rgb{0, 0, 0}, {}, 60) > dark + 300;
            },
            ScaledMs(5000), &ticked);
        if (!ticked) KeepShot(now, "gridlook-relief-not-ticked");
        ASSERT_TRUE(ticked) << "Relief Shading is not ticked\n" << app.Err();
    });
    if (HasFatalFailure()) return;
    bool lit = false;
    const Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) { return CountDiffering(before, im, grid, 8) > grid.w * grid.h / 10; },
        ScaledMs(15000), &lit);
    if (!lit) KeepShot(after, "gridlook-not-lit");
    ASSERT_TRUE(lit) << "the shading is not shown\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    // The file holds the shading of the statement's light still.
    RunResult check = RunTool({"/usr/bin/python3", std::string(ORV_RASTER_SCRIPTS) + "/check_relief.py",
                               dir + "/made.tif", "300", "20", "5"},
                              dir);
    ASSERT_TRUE(check.Succeeded()) << check.Describe();
    double difference = 9, spread = 0;
    ASSERT_EQ(std::sscanf(check.out.c_str(), "difference %lf\nspread %lf", &difference, &spread), 2)
        << check.out;
    EXPECT_LE(difference, 1) << check.out;
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST(GridInflections, InflectionsThatCannotBeTakenAreRefused) {
    const struct {
        const char* clause;
        const char* why;
    } cases[] = {
        {"Inflect 1 At RGB(0, 0, 0) : 0", "one colour"},
        {"Inflect 2 At RGB(0, 0, 0) : 0", "a colour missing"},
        {"Inflect 2 Near RGB(0, 0, 0) : 0, RGB(9, 9, 9) : 1", "no At"},
    };
    for (const auto& c : cases) {
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + InflectGridStatements() +
                                    "Set Map Layer 1 " + c.clause + "\n" + "Print \"after\"\n");
        EXPECT_FALSE(r.Succeeded()) << c.why << "\n" << r.Describe();
        EXPECT_EQ(r.out.find("after"), std::string::npos) << c.why;
    }
}

}  // namespace
