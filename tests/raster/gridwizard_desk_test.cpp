// The thematic map wizard's grid settings on the desktop: Settings... opens
// the interpolator's own dialog and Styles... the grid appearance dialog,
// each painted over the wizard; what they change is the grid the wizard's
// end makes (the exponent, search radius, cell size and border reach the
// interpolation, the reversed colours the map).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class GridWizardOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("gridwizard-"); }
};

struct GridWizPoint {
    double x, y, v;
};

// Nine points, their values rising from the south-west corner to the north-east.
std::vector<GridWizPoint> GridWizPoints() {
    std::vector<GridWizPoint> out;
    for (int i = 0; i < 9; ++i)
        out.push_back({100.0 + (i % 3) * 400, 100.0 + (i / 3) * 400, (i % 3) * 10.0 + (i / 3) * 30.0});
    return out;
}

// check_idw.py's largest difference from inverse distance weighting of the
// points with `exponent`, and the grid's columns; false when it failed.
bool GridWizCompare(const std::string& grid, const char* exponent, double* difference, int* columns,
                    std::string* why, const GridWizPoint* points = nullptr, int count = 0) {
    ChildSpec spec;
    spec.argv = {"/usr/bin/python3", std::string(ORV_RASTER_SCRIPTS) + "/check_idw.py", grid, exponent};
    const std::vector<GridWizPoint> nine = GridWizPoints();
    if (!points) points = nine.data(), count = static_cast<int>(nine.size());
    for (int i = 0; i < count; ++i) {
        const GridWizPoint& p = points[i];
        spec.argv.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.v));
    }
    const std::string folder = NewRunFolder("gridwiz");
    spec.dir = folder;
    spec.outFile = folder + "/out.txt";
    spec.errFile = folder + "/err.txt";
    ChildProcess child;
    if (!child.Start(spec, why)) return false;
    if (!child.WaitExit(ScaledMs(60000))) {
        child.Kill();
        *why = "check_idw.py did not end";
        return false;
    }
    const std::string out = ReadTextFile(spec.outFile);
    int rows = 0;
    const std::size_t size = out.find("size "), diff = out.find("difference ");
    if (child.ExitCode() != 0 || size == std::string::npos || diff == std::string::npos ||
        std::sscanf(out.c_str() + size, "size %d %d", columns, &rows) != 2 ||
        std::sscanf(out.c_str() + diff, "difference %lf", difference) != 1) {
        *why = out + ReadTextFile(spec.errFile);
        return false;
    }
    return true;
}

TEST_F(GridWizardOnDesk, SettingsAndStylesOfTheGridStepReachTheGridMade) {
    if (DeskNotReady()) return;
    const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};
    std::string ws = std::string(kWorkspaceHeader) +
                     "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                     "Create Table Pts (Name Char(10), V Float) File \"" +
                     options.workDir +
                     "/pts.tab\"\n"
                     "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
    for (const GridWizPoint& p : GridWizPoints())
        ws += "Insert Into Pts (Name, V, Obj) Values (\"p\", " + std::to_string(p.v) + ", CreatePoint(" +
              std::to_string(p.x) + ", " + std::to_string(p.y) + "))\n";
    ws += "Commit Table Pts\nMap From Pts\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/pts.kws", ws));
    const std::string templates = options.configHome + "/orvane/Templates";
    std::error_code made;
    std::filesystem::create_directories(templates, made);
    ASSERT_FALSE(made) << made.message();
    ASSERT_TRUE(WriteTextFile(templates + "/ThemeTemplate.LST", "Grid, Colours\t4000000000\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"pts.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 500);
    ASSERT_TRUE(DropMenuByKey(
        desk,
        [&] {
            desk.Click(frame.area.x + frame.area.w / 2, frame.area.y + frame.area.h / 2);
            desk.WaitForStill(frame.area, 300);
        },
        "alt+m"))
        << "no Map menu";
    ASSERT_TRUE(desk.Key("t"));
    WindowInfo first = desk.WaitForTitle("Create Thematic Map - Step 1 of 3", app.Pid());
    ASSERT_NE(first.id, 0u) << "no first step\n" << app.Err();
    desk.WaitForStill(first.area, 300);
    // The grid kind, seventh in the column of kinds (the step is 380 units wide).
    desk.Click(first.area.x + first.area.w * 30 / 380, first.area.y + first.area.w * 123 / 380);
    bool previewed = false;
    desk.WaitForPicture(
        first.area, [&](const Image& now) { return CountColour(now, kBlue, {}, 10) > 20; }, ScaledMs(10000),
        &previewed);
    ASSERT_TRUE(previewed) << "no grid template chosen\n" << app.Err();
    desk.Activate(first.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == first.id; }));
    WindowInfo field = desk.WaitForTitle("Create Thematic Map - Step 2 of 3", app.Pid());
    ASSERT_NE(field.id, 0u) << app.Err();
    desk.WaitForStill(field.area, 300);
    desk.Activate(field.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == field.id; }));
    WindowInfo settings = desk.WaitForTitle("Create Thematic Map - Step 3 of 3", app.Pid());
    ASSERT_NE(settings.id, 0u) << app.Err();
    desk.WaitForStill(settings.area, 300);
    // The step is 290 units wide; Settings... and Styles... are the first two buttons on the left.
    auto button = [&](int centreY) {
        desk.Click(settings.area.x + settings.area.w * 64 / 290,
                   settings.area.y + settings.area.w * centreY / 290);
    };
    auto inside = [](const WindowInfo& over, const WindowInfo& under) {
        const int cx = over.area.x + over.area.w / 2, cy = over.area.y + over.area.h / 2;
        return cx > under.area.x - under.area.w && cx < under.area.x + 2 * under.area.w &&
               cy > under.area.y - under.area.h && cy < under.area.y + 2 * under.area.h;
    };

    // Settings...: the interpolator's dialog over the step, painted, its fields in turn.
    WindowInfo idw;
    for (int attempt = 0; attempt < 3 && !idw.id; ++attempt) {
        desk.Activate(settings.id);
        button(15);
        idw = desk.WaitForTitle("Inverse distance weighting", app.Pid(), ScaledMs(5000));
    }
    ASSERT_NE(idw.id, 0u) << "Settings... opened no interpolator dialog\n" << app.Err();
    const Image idwShown = desk.WaitForStill(idw.area, 300);
    KeepShot(idwShown, "gridwizard-interpolator");
    EXPECT_GT(idw.area.w, 80);
    EXPECT_GT(CountColour(idwShown, Rgb{0, 0, 0}, {}, 90), 50) << "the dialog shows no text";
    EXPECT_TRUE(inside(idw, settings)) << "the dialog is far from the wizard";
    desk.Activate(idw.id);
    WaitUntil([&] { return desk.FocusWindow() == idw.id; }, ScaledMs(3000));
    // Cell size 20 m, search radius 0 (every point), border 40 m, exponent 4.
    for (const char* value : {"20", "0", "40", "4"}) {
        ASSERT_TRUE(desk.Key("a", kModCtrl));
        ASSERT_TRUE(desk.Type(value));
        ASSERT_TRUE(desk.Key("Tab"));
    }
    KeepShot(desk.WaitForStill(idw.area, 200), "gridwizard-interpolator-typed");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == idw.id; }))
        << "the interpolator dialog stayed open";

    // Styles...: the grid appearance dialog with the template's ramp; its colours reversed.
    WindowInfo look;
    for (int attempt = 0; attempt < 3 && !look.id; ++attempt) {
        desk.Activate(settings.id);
        desk.WaitForStill(settings.area, 200);
        button(33);
        look = desk.WaitForTitle("Grid Appearance", app.Pid(), ScaledMs(5000));
    }
    ASSERT_NE(look.id, 0u) << "Styles... opened no grid dialog\n" << app.Err();
    const Image lookShown = desk.WaitForStill(look.area, 300);
    KeepShot(lookShown, "gridwizard-appearance");
    EXPECT_GT(CountColour(lookShown, kBlue, {}, 12), 20) << "no ramp";
    EXPECT_GT(CountColour(lookShown, kRed, {}, 12), 20) << "no ramp";
    EXPECT_TRUE(inside(look, settings)) << "the dialog is far from the wizard";
    desk.Activate(look.id);
    ASSERT_TRUE(desk.Key("alt+r"));
    desk.WaitForStill(look.area, 300);
    ASSERT_TRUE(desk.Key("alt+v"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == look.id; }))
        << "the grid dialog stayed open";

    // OK makes the grid.
    desk.WaitForStill(settings.area, 300);
    desk.Activate(settings.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == settings.id; }));
    bool shown = false;
    const Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            return CountColour(now, kRed, {}, 60) > 100 && CountColour(now, kBlue, {}, 60) > 100;
        },
        ScaledMs(30000), &shown);
    KeepShot(after, "gridwizard-map");
    ASSERT_TRUE(shown) << "no grid on the map\n" << app.Err();
    // Reversed: the lowest values, south-west, red; the highest, north-east, blue.
    const Rect red = BoxOf(after, kRed, {}, 40), blue = BoxOf(after, kBlue, {}, 40);
    ASSERT_FALSE(red.Empty());
    ASSERT_FALSE(blue.Empty());
    EXPECT_LT(red.CenterX(), blue.CenterX());
    EXPECT_GT(red.CenterY(), blue.CenterY());
    const std::string grid = options.workDir + "/Pts_V.tif";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(grid); }, ScaledMs(5000)));
    double four = 1, two = 0;
    int columns = 0, ignored = 0;
    std::string why;
    ASSERT_TRUE(GridWizCompare(grid, "4", &four, &columns, &why)) << why;
    ASSERT_TRUE(GridWizCompare(grid, "2", &two, &ignored, &why)) << why;
    EXPECT_LT(four, 1e-4) << "the grid is not weighted by the fourth power";
    EXPECT_GT(two, 0.1) << "the exponent did not change the grid";
    // 800 m in cells of about 20 m, and two cells of border on each side.
    EXPECT_GE(columns, 44);
    EXPECT_LE(columns, 47);
    std::string tab, names;
    for (const auto& entry : std::filesystem::directory_iterator(options.workDir)) {
        const std::string name = entry.path().filename().string();
        names += name + " ";
        if (name.size() == 9 && name.compare(0, 6, "Pts_V.") == 0 && name != "Pts_V.tif")
            tab += ReadTextFile(entry.path().string());
    }
    EXPECT_NE(tab.find("\"\\Interpolator\\Parameter\\Exponent\" = \"4\""), std::string::npos) << names << "\n"
                                                                                              << tab;
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Four points of a UTM zone, made into made.tif with the second power, and
// the statements that open it in a map.
const GridWizPoint kRemakePoints[] = {
    {500000, 5000000, 0}, {502000, 5000000, 100}, {500000, 4998000, 50}, {502000, 4998000, 80}};

std::string GridWizRemakeStatements(const std::string& folder) {
    const char* const utm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";
    std::string ws = std::string(kWorkspaceHeader) + "Create Table Pts (V Float) File \"" + folder +
                     "/pts.tab\"\nCreate Map For Pts " + utm + "\nSet " + utm + "\n";
    for (const auto& p : kRemakePoints)
        ws += "Insert Into Pts (V, Obj) Values (" + std::to_string(p.v) + ", CreatePoint(" +
              std::to_string(p.x) + ", " + std::to_string(p.y) + "))\n";
    return ws +
           "Commit Table Pts\n"
           "Create Grid From Pts With V Into \"" +
           folder +
           "/made.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 100 "
           "Cell Size 100 Units \"m\" Interpolate With \"IDW\" Version \"100\" Using 1 \"Exponent\" : \"2\"\n"
           "Close Table Pts\n";
}

// Map > Modify Thematic Map on the front map's grid (clicked at `at` of the
// frame): Settings... of the grid dialog, the exponent 4, OK twice; then
// made.tif holds the grid made again with the fourth power.
void GridWizRemakeAtFour(XDesk& desk, DeskProgram& app, const WindowInfo& frame, int atX, int atY,
                         const std::string& folder) {
    WindowInfo look;
    for (int attempt = 0; attempt < 3 && !look.id; ++attempt) {
        desk.Activate(frame.id);
        desk.Key("Escape");
        desk.Click(frame.area.x + atX, frame.area.y + atY);
        desk.WaitForStill(frame.area, 300);
        desk.Key("alt+m");
        if (!WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) continue;
        WaitForMenus(desk, 1);
        desk.Key("m");
        look = desk.WaitForTitle("Grid Appearance", app.Pid(), ScaledMs(8000));
    }
    ASSERT_NE(look.id, 0u) << "no grid dialog\n" << app.Err();
    desk.WaitForStill(look.area, 300);
    // Settings..., bottom left of the dialog (380 units wide).
    WindowInfo idw;
    for (int attempt = 0; attempt < 3 && !idw.id; ++attempt) {
        desk.Activate(look.id);
        desk.Click(look.area.x + look.area.w * 54 / 380, look.area.y + look.area.w * 243 / 380);
        idw = desk.WaitForTitle("Inverse distance weighting", app.Pid(), ScaledMs(5000));
    }
    ASSERT_NE(idw.id, 0u) << "Settings... opened no interpolator dialog\n" << app.Err();
    const Image idwShown = desk.WaitForStill(idw.area, 300);
    KeepShot(idwShown, "gridwizard-remake-interpolator");
    EXPECT_GT(CountColour(idwShown, Rgb{0, 0, 0}, {}, 90), 50) << "the dialog shows no text";
    desk.Activate(idw.id);
    WaitUntil([&] { return desk.FocusWindow() == idw.id; }, ScaledMs(3000));
    // Past cell size, search radius and border to the exponent.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desk.Key("Tab"));
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("4"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == idw.id; }));
    desk.WaitForStill(look.area, 300);
    desk.Activate(look.id);
    ASSERT_TRUE(desk.Key("alt+v"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == look.id; })) << app.Err();
    // The grid file is made again with the fourth power.
    const std::string grid = folder + "/made.tif";
    double four = 1, two = 0;
    int columns = 0;
    std::string why;
    ASSERT_TRUE(WaitUntil(
        [&] { return GridWizCompare(grid, "4", &four, &columns, &why, kRemakePoints, 4) && four < 1e-4; },
        ScaledMs(15000)))
        << four << " " << why << "\n"
        << app.Err();
    ASSERT_TRUE(GridWizCompare(grid, "2", &two, &columns, &why, kRemakePoints, 4)) << why;
    EXPECT_GT(two, 0.1) << "the grid was not made again";
}

// Map > Modify Thematic Map on a grid made by Create Grid: Settings... of the
// grid dialog shows the interpolator settings the grid records; a new
// exponent there makes the grid again from its points into its file, and
// the map shows the new grid.
TEST_F(GridWizardOnDesk, NewInterpolatorSettingsOfAShownGridMakeItAgain) {
    if (DeskNotReady()) return;
    const std::string ws = GridWizRemakeStatements(options.workDir) +
                           "Map From made\nSet Window FrontWindow() Width 4 Height 2 Units \"in\"\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/remake.kws", ws));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"remake.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};
    bool drawn = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kBlue, {}, 40) > 100; }, ScaledMs(20000),
        &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 500);
    const Rect low = BoxOf(before, kBlue, {}, 40);
    ASSERT_FALSE(low.Empty());
    ASSERT_NO_FATAL_FAILURE(
        GridWizRemakeAtFour(desk, app, frame, low.CenterX(), low.CenterY(), options.workDir));
    // The map shows the new grid: the higher power keeps more of each point's
    // colour around it. (A picture taken while the map is drawn again may hold
    // the one change without the other: the two are waited for together.)
    bool redrawn = false;
    const long blueBefore = CountColour(before, kBlue, {}, 30);
    const Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, kBlue, {}, 30) != blueBefore && CountColour(im, kRed, {}, 40) > 0;
        },
        ScaledMs(15000), &redrawn);
    KeepShot(after, "gridwizard-remade-map");
    EXPECT_TRUE(redrawn) << "the map shows the old grid, or the new one without its red: "
                         << CountColour(after, kBlue, {}, 30) << " blue (" << blueBefore << " before), "
                         << CountColour(after, kRed, {}, 40) << " red";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The grid made again from the front one of two maps of it: the map behind
// shows the new grid too, without being touched.
TEST_F(GridWizardOnDesk, AGridMadeAgainShowsInEveryMapOfIt) {
    if (DeskNotReady()) return;
    const std::string ws = GridWizRemakeStatements(options.workDir) +
                           "Map From made\nSet Window FrontWindow() Position (0.1, 0.1) Width 3 Height 2 "
                           "Units \"in\"\n"
                           "Map From made\nSet Window FrontWindow() Position (3.5, 0.1) Width 3 Height 2 "
                           "Units \"in\"\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/twice.kws", ws));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"twice.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kBlue{0, 0, 255};
    // The two maps' low corners, apart: the columns of blue split at their widest gap.
    auto split = [&](const Image& im) {
        std::vector<int> blue;
        for (int x = 0; x < im.width; ++x)
            if (CountColour(im, kBlue, Rect{x, 0, 1, im.height}, 40) > 0) blue.push_back(x);
        int at = -1, widest = 0;
        for (std::size_t i = 1; i < blue.size(); ++i)
            if (blue[i] - blue[i - 1] > widest)
                widest = blue[i] - blue[i - 1], at = (blue[i] + blue[i - 1]) / 2;
        return widest > 20 ? at : -1;
    };
    bool drawn = false;
    const Image before = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return split(im) > 0 && CountColour(im, kBlue, {}, 40) > 200; },
        ScaledMs(20000), &drawn);
    ASSERT_TRUE(drawn) << "the two maps do not show the grid\n" << app.Err();
    const Image still = desk.WaitForStill(frame.area, 500);
    const int middle = split(still);
    ASSERT_GT(middle, 0);
    const Rect behind{0, 0, middle, still.height}, front{middle, 0, still.width - middle, still.height};
    const Rect low = BoxOf(still, kBlue, front, 40);
    ASSERT_FALSE(low.Empty());
    const long behindBefore = CountColour(still, kBlue, behind, 30);
    ASSERT_NO_FATAL_FAILURE(
        GridWizRemakeAtFour(desk, app, frame, low.CenterX(), low.CenterY(), options.workDir));
    // The two maps show one view of one grid: the one behind as much blue as the front one.
    auto same = [&](const Image& im) {
        const long back = CountColour(im, kBlue, behind, 30), ahead = CountColour(im, kBlue, front, 30);
        return back != behindBefore && std::labs(back - ahead) <= std::max(20L, ahead / 10);
    };
    bool redrawn = false;
    const Image after = desk.WaitForPicture(frame.area, same, ScaledMs(15000), &redrawn);
    KeepShot(after, "gridwizard-remade-both");
    EXPECT_TRUE(redrawn) << "the map behind shows another grid: " << CountColour(after, kBlue, behind, 30)
                         << " blue (" << behindBefore << " before), the front one "
                         << CountColour(after, kBlue, front, 30);
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
