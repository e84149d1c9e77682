// Map > Create Thematic Map on the desktop: the wizard's three steps over the
// example map make a ranged theme of the towns by population, drawn in the
// point template's stars in colours from grey to red, with a legend frame for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"
#include "tests/themes/thmdesk.h"

namespace {

const struct Rgb kWizSeaBlue { 0xBE, 0xDC, 0xF5 };
const struct Rgb kWizThemeRed { 255, 0, 0 };
const struct Rgb kWizThemeGrey { 192, 192, 192 };
const struct Rgb kWizThemeRamp { 208, 128, 128 };

const struct Rgb kWizLandGreen { 0xCC, 0xFF, 0xCC };

// The pixels of `area` that hold ink of `colour` over the sea or the land: a
// smoothed outline blends its colour with what lies under it, so a pixel
// counts when it lies on the way from the sea's or the land's colour to the
// ink's, at least half way.
long WizInkCount(const Image& im, Rgb colour, const Rect& area) {
    const Rect r = area.Empty() ? im.Bounds() : area.Intersect(im.Bounds());
    const Rgb grounds[] = {kWizSeaBlue, kWizLandGreen};
    long n = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) {
            const Rgb p = im.At(x, y);
            for (const Rgb& g : grounds) {
                const double d[3] = {double(colour.r) - g.r, double(colour.g) - g.g, double(colour.b) - g.b};
                const double q[3] = {double(p.r) - g.r, double(p.g) - g.g, double(p.b) - g.b};
                const double len = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                if (len <= 0) continue;
                const double a = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / len;
                if (a < 0.5 || a > 1.1) continue;
                bool near = true;
                for (int c = 0; c < 3; ++c) near = near && std::abs(q[c] - a * d[c]) <= 8;
                if (near) {
                    ++n;
                    break;
                }
            }
        }
    return n;
}

// The check boxes of a dialog's picture: small squares framed in one grey
// darker than the dialog, light inside (the toolkit's look of a box).
std::vector<Rect> WizCheckBoxes(const Image& im) {
    std::vector<Rect> boxes;
    auto grey = [](Rgb c) { return c.r == c.g && c.g == c.b && c.r >= 120 && c.r <= 215; };
    for (int y = 0; y + 11 < im.height; ++y)
        for (int x = 0; x + 11 < im.width; ++x) {
            const Rgb edge = im.At(x + 1, y);
            if (!grey(edge) || !grey(im.At(x, y + 1))) continue;
            bool inOne = false;
            for (const Rect& b : boxes) inOne = inOne || b.Contains(x, y);
            if (inOne) continue;
            for (int s = 11; s <= 18 && x + s <= im.width && y + s <= im.height; ++s) {
                bool framed = true;
                for (int i = 1; i < s - 1 && framed; ++i)
                    framed = im.At(x + i, y).Near(edge, 12) && im.At(x + i, y + s - 1).Near(edge, 12) &&
                             im.At(x, y + i).Near(edge, 12) && im.At(x + s - 1, y + i).Near(edge, 12);
                if (!framed) continue;
                const Rect inside{x + 1, y + 1, s - 2, s - 2};
                long light = 0;
                for (int iy = inside.y; iy < inside.Bottom(); ++iy)
                    for (int ix = inside.x; ix < inside.Right(); ++ix) {
                        const Rgb c = im.At(ix, iy);
                        light += c.r > 225 && c.g > 225 && c.b > 225 ? 1 : 0;
                    }
                if (light * 2 < long(inside.w) * inside.h) continue;
                boxes.push_back(Rect{x, y, s, s});
                break;
            }
        }
    return boxes;
}

// Which of the boxes show a tick (dark pixels inside).
std::vector<bool> WizTicks(const Image& im, const std::vector<Rect>& boxes) {
    std::vector<bool> ticks;
    for (const Rect& b : boxes) {
        int dark = 0;
        for (int y = b.y + 2; y < b.Bottom() - 2; ++y)
            for (int x = b.x + 2; x < b.Right() - 2; ++x) {
                const Rgb c = im.At(x, y);
                dark += c.r < 100 && c.g < 100 && c.b < 100 ? 1 : 0;
            }
        ticks.push_back(dark >= 6);
    }
    return ticks;
}

class WizardOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("thmwizard-"); }
    // The template `name` used last, so that the template step offers it first.
    void UseTemplateFirst(const std::string& name) {
        const std::string templates = options.configHome + "/orvane/Templates";
        std::error_code made;
        std::filesystem::create_directories(templates, made);
        ASSERT_FALSE(made) << made.message();
        ASSERT_TRUE(WriteTextFile(templates + "/ThemeTemplate.LST", name + "\t4000000000\n"));
    }
    // Opens the styles dialog `title` of a towns theme `shade` through Modify
    // Thematic Map, and shows and hides its extra settings.
    void StyleDialogGrowsAndShrinks(const char* shade, const char* title);
};

TEST_F(WizardOnDesk, CreateThematicMapMakesRangedTownsFromTheMenu) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir + "/data"));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/map.kws", ReadTextFile(OrvExamplesPath("map.kws")) +
                                                        // No selection: the layer list starts on the towns.
                                                        "Run Menu Command 304\n"));
    UseTemplateFirst("Point Ranges, Red");
    if (HasFatalFailure()) return;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"map.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, kWizSeaBlue, {}, 6) > 2000; }, 15000);
    before = desk.WaitForStill(frame.area, 500);
    const Rect sea = BoxOf(before, kWizSeaBlue, Rect{0, 40, before.width / 2, before.height / 2}, 6);
    ASSERT_FALSE(sea.Empty()) << "no map on screen\n" << app.Err();
    const Rect map{sea.x, sea.y, sea.w, sea.h};
    EXPECT_LT(WizInkCount(before, kWizThemeRed, map), 20) << "red before any theme";
    ASSERT_TRUE(DropMenuByKey(
        desk,
        [&] {
            desk.Click(frame.area.x + sea.x + 4, frame.area.y + sea.y + 4);
            desk.WaitForStill(frame.area, 300);
        },
        "alt+m"))
        << "no Map menu";
    ASSERT_TRUE(desk.Key("t"));  // Create Thematic Map
    // Each step taken with its default button: the ranges kind and the point
    // template, the towns and their first numeric column, the settings as they come.
    for (const char* step : {"Create Thematic Map - Step 1 of 3", "Create Thematic Map - Step 2 of 3",
                             "Create Thematic Map - Step 3 of 3"}) {
        WindowInfo dialog = desk.WaitForTitle(step, app.Pid());
        if (!dialog.id) KeepShot(desk.Shot(), std::string("thmwizard-missing-") + step);
        ASSERT_NE(dialog.id, 0u) << "no dialog " << step << "\n" << app.Err();
        KeepShot(desk.WaitForStill(dialog.area), std::string("thmwizard-") + step);
        if (step[std::strlen(step) - 6] == '1') {
            // The template's preview: its legend's red stars beside the list.
            bool previewed = false;
            desk.WaitForPicture(
                dialog.area, [&](const Image& now) { return CountColour(now, kWizThemeRed, {}, 10) > 40; },
                10000, &previewed);
            EXPECT_TRUE(previewed) << "no preview of the point template";
        }
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Return"));
        const bool closed = desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; });
        if (!closed) KeepShot(desk.Shot(), std::string("thmwizard-open-") + step);
        ASSERT_TRUE(closed) << step;
    }
    // The towns now draw as the template's stars, their colours spread from
    // the lowest range's grey to the highest's red: the second range between them.
    auto themed = [&](const Image& now) {
        return WizInkCount(now, kWizThemeRed, map) > 40 && WizInkCount(now, kWizThemeRamp, map) > 100;
    };
    bool shown = false;
    Image after = desk.WaitForPicture(frame.area, themed, 20000, &shown);
    after = desk.WaitForStill(frame.area, 500);
    KeepShot(after, "thmwizard-map");
    EXPECT_TRUE(themed(after)) << "no red and ramped theme symbols on the map\n" << app.Err();
    EXPECT_GT(WizInkCount(after, kWizThemeGrey, map), 20) << "no grey symbols of the lowest range";
    // File > Save Workspace: the map's statements hold the Shade the wizard ran.
    const std::vector<Rect> titles = MenuBarTitles(after, MenuBarBand(after));
    ASSERT_FALSE(titles.empty());
    desk.Click(frame.area.x + titles[0].CenterX(), frame.area.y + titles[0].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("w"));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.id != frame.id && w.area.w > 200;
        },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    const std::string saved = options.workDir + "/themed.kws";
    ASSERT_TRUE(desk.Type(saved));
    ASSERT_TRUE(desk.Key("Return"));
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string head = "shade 1 with population ranges";
    ASSERT_TRUE(WaitUntil([&] { return lower(ReadTextFile(saved)).find(head) != std::string::npos; },
                          ScaledMs(15000)))
        << ReadTextFile(saved) << app.Err();
    // The point template's styles: stars of shape 35, the lowest range grey,
    // the highest red, the two between on the ramp from grey to red.
    const std::string text = lower(ReadTextFile(saved));
    const std::size_t at = text.find(head);
    for (const char* style : {"symbol (35,12632256,9)", "symbol (35,13664384,24)", "symbol (35,15745088,24)",
                              "symbol (35,16711680,24)"})
        EXPECT_NE(text.find(style, at), std::string::npos) << style << "\n" << text.substr(at, 400);
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Map > Create Thematic Map with the grid kind: the coloured grid template
// shows its colours in the preview, the grid step names the grid file after
// the table and column, and the wizard's end makes the grid from the points
// and shows it in the template's colours under the points.
TEST_F(WizardOnDesk, CreateThematicMapMakesAGridFromTheColouredGridTemplate) {
    if (DeskNotReady()) return;
    const Rgb kGreen{0, 255, 0}, kBlue{0, 0, 255};
    std::string ws = std::string(kWorkspaceHeader) +
                     "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                     "Create Table Pts (Name Char(10), V Float) File \"" +
                     options.workDir +
                     "/pts.tab\"\n"
                     "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
    // Nine points, their values rising from the south-west corner to the north-east.
    for (int i = 0; i < 9; ++i)
        ws += "Insert Into Pts (Name, V, Obj) Values (\"p" + std::to_string(i) + "\", " +
              std::to_string((i % 3) * 10 + (i / 3) * 30) + ", CreatePoint(" +
              std::to_string(100 + (i % 3) * 400) + ", " + std::to_string(100 + (i / 3) * 400) + "))\n";
    ws += "Commit Table Pts\nMap From Pts\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/pts.kws", ws));
    // The coloured grid template first, so that the grid kind offers it.
    UseTemplateFirst("Grid, Colours");
    if (HasFatalFailure()) return;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"pts.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image before = desk.WaitForStill(frame.area, 500);
    ASSERT_LT(CountColour(before, kGreen, {}, 40), 20) << "green before any grid";
    ASSERT_TRUE(DropMenuByKey(
        desk,
        [&] {
            desk.Click(frame.area.x + frame.area.w / 2, frame.area.y + frame.area.h / 2);
            desk.WaitForStill(frame.area, 300);
        },
        "alt+m"))
        << "no Map menu";
    ASSERT_TRUE(desk.Key("t"));  // Create Thematic Map
    WindowInfo first = desk.WaitForTitle("Create Thematic Map - Step 1 of 3", app.Pid());
    ASSERT_NE(first.id, 0u) << "no first step\n" << app.Err();
    desk.WaitForStill(first.area, 300);
    // The seventh kind button, Grid, in the column of kinds on the left: the
    // step's definition is 380 of its units wide, the units as high as wide,
    // and the window may be taller than its controls need.
    desk.Click(first.area.x + first.area.w * 30 / 380, first.area.y + first.area.w * 123 / 380);
    bool previewed = false;
    Image chosen = desk.WaitForPicture(
        first.area,
        [&](const Image& now) {
            return CountColour(now, kGreen, {}, 10) > 20 && CountColour(now, kBlue, {}, 10) > 20;
        },
        10000, &previewed);
    KeepShot(chosen, "thmwizard-grid-template");
    ASSERT_TRUE(previewed) << "no preview of the coloured grid template\n" << app.Err();
    desk.Activate(first.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == first.id; }));
    for (const char* step : {"Create Thematic Map - Step 2 of 3", "Create Thematic Map - Step 3 of 3"}) {
        WindowInfo dialog = desk.WaitForTitle(step, app.Pid());
        if (!dialog.id) KeepShot(desk.Shot(), std::string("thmwizard-grid-missing-") + step);
        ASSERT_NE(dialog.id, 0u) << "no dialog " << step << "\n" << app.Err();
        KeepShot(desk.WaitForStill(dialog.area), std::string("thmwizard-grid-") + step);
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Return"));
        const bool closed = desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; });
        if (!closed) KeepShot(desk.Shot(), std::string("thmwizard-grid-open-") + step);
        ASSERT_TRUE(closed) << step;
    }
    // The grid in the template's spectrum: blue at the lowest values, through green, to red.
    auto gridded = [&](const Image& now) {
        return CountColour(now, kGreen, {}, 60) > 300 && CountColour(now, kWizThemeRed, {}, 60) > 100 &&
               CountColour(now, kBlue, {}, 60) > 100;
    };
    bool shown = false;
    Image after = desk.WaitForPicture(frame.area, gridded, 30000, &shown);
    KeepShot(after, "thmwizard-grid-map");
    EXPECT_TRUE(shown) << "no grid in the template's colours on the map\n" << app.Err();
    EXPECT_TRUE(std::filesystem::exists(options.workDir + "/Pts_V.tif"))
        << "no grid file named for Pts and V";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The grid step's clipping list: the map's region table chosen there, the
// wizard's grid keeps only the cells inside the region, the western half of
// the points' square, and so stands about twice as high as wide.
TEST_F(WizardOnDesk, TheGridStepClipsTheGridToARegionTable) {
    if (DeskNotReady()) return;
    const std::string bounds = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
    std::string ws = std::string(kWorkspaceHeader) + "Set " + bounds +
                     "\nCreate Table Pts (Name Char(10), V Float) File \"" + options.workDir +
                     "/pts.tab\"\nCreate Map For Pts " + bounds + "\n";
    for (int i = 0; i < 9; ++i)
        ws += "Insert Into Pts (Name, V, Obj) Values (\"p" + std::to_string(i) + "\", " +
              std::to_string((i % 3) * 10 + (i / 3) * 30) + ", CreatePoint(" +
              std::to_string(100 + (i % 3) * 400) + ", " + std::to_string(100 + (i / 3) * 400) + "))\n";
    ws += "Commit Table Pts\nCreate Table West (Name Char(8)) File \"" + options.workDir +
          "/west.tab\"\nCreate Map For West " + bounds +
          "\nDim half As Object\nCreate Region Into Variable half 1 5 (0, 0) (500, 0) (500, 1000) (0, 1000) "
          "(0, 0)\n"
          "Insert Into West (Name, Obj) Values (\"w\", half)\nCommit Table West\nMap From Pts, West\n"
          "Set Map Layer \"West\" Display Global Brush (1, 0, 0) Pen (1, 2, 0)\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/pts.kws", ws));
    UseTemplateFirst("Grid, Colours");
    if (HasFatalFailure()) return;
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
    ASSERT_TRUE(desk.Key("t"));  // Create Thematic Map
    WindowInfo first = desk.WaitForTitle("Create Thematic Map - Step 1 of 3", app.Pid());
    ASSERT_NE(first.id, 0u) << "no first step\n" << app.Err();
    desk.WaitForStill(first.area, 300);
    // The Grid kind, as in the test above.
    desk.Click(first.area.x + first.area.w * 30 / 380, first.area.y + first.area.w * 123 / 380);
    bool previewed = false;
    desk.WaitForPicture(
        first.area,
        [&](const Image& now) {
            return CountColour(now, Rgb{0, 255, 0}, {}, 10) > 20;
        },
        10000, &previewed);
    ASSERT_TRUE(previewed) << "no preview of the coloured grid template\n" << app.Err();
    desk.Activate(first.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == first.id; }));
    WindowInfo second = desk.WaitForTitle("Create Thematic Map - Step 2 of 3", app.Pid());
    ASSERT_NE(second.id, 0u) << "no grid step\n" << app.Err();
    // The clipping list: the table and field lists are the first white boxes
    // down the middle of the step, their tops 8 and 32 of its units down; the
    // clipping list's top is 104 units down.
    auto whiteBoxes = [](const Image& im) {
        const int column = im.width * 182 / 320;
        std::vector<Rect> boxes;
        for (int y = 0, run = 0; y < im.height; ++y) {
            const bool white = im.At(column, y).Near(Rgb{255, 255, 255}, 8);
            run = white ? run + 1 : 0;
            if (run == 8) boxes.push_back(Rect{column, y - 7, 1, 8});
            if (white && run > 8) boxes.back().h = run;
        }
        return boxes;
    };
    bool painted = false;
    Image step = desk.WaitForPicture(
        second.area, [&](const Image& now) { return whiteBoxes(now).size() >= 4; }, ScaledMs(10000),
        &painted);
    ASSERT_TRUE(painted) << "no clipping list in the grid step";
    step = desk.WaitForStill(second.area, 300);
    const std::vector<Rect> boxes = whiteBoxes(step);
    ASSERT_GE(boxes.size(), 3u);
    const int listY = boxes[0].y + (boxes[1].y - boxes[0].y) * (104 - 8) / (32 - 8) + 5;
    // The list's drop-down: a popup of some size on the screen. The click is
    // made again if the step had not the pointer's focus yet.
    Rect dropped{};
    auto droppedDown = [&] {
        for (const WindowInfo& p : desk.Popups())
            if (p.area.w > 20 && p.area.h > 10 && p.area.x >= 0) dropped = p.area;
        return !dropped.Empty();
    };
    desk.Activate(second.id);
    WaitUntil([&] { return desk.FocusWindow() == second.id; }, ScaledMs(2000));
    for (int attempt = 0; attempt < 3 && !droppedDown(); ++attempt) {
        desk.Click(second.area.x + boxes[0].x, second.area.y + listY);
        WaitUntil(droppedDown, ScaledMs(3000));
    }
    ASSERT_FALSE(dropped.Empty()) << "the list did not open";
    desk.WaitForStill(dropped, 200);
    KeepShot(desk.Shot(), "thmwizard-grid-clip-list");
    const Image listed = desk.WaitForStill(second.area, 200);
    ASSERT_TRUE(desk.Key("Down"));  // the region table, below "None"
    ASSERT_TRUE(desk.Key("Return"));
    bool chosen = false;
    desk.WaitForPicture(
        second.area, [&](const Image& now) { return CountDiffering(now, listed, {}, 10) > 20; },
        ScaledMs(5000), &chosen);
    ASSERT_TRUE(chosen) << "the clipping list did not take the region table";
    KeepShot(desk.WaitForStill(second.area, 200), "thmwizard-grid-clip-chosen");
    desk.Activate(second.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == second.id; }));
    WindowInfo third = desk.WaitForTitle("Create Thematic Map - Step 3 of 3", app.Pid());
    ASSERT_NE(third.id, 0u) << "no settings step\n" << app.Err();
    desk.WaitForStill(third.area, 300);
    desk.Activate(third.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == third.id; }));
    // The grid's colours: strongly coloured pixels of the map.
    auto colouredBox = [](const Image& im, const Rect& area) {
        int left = im.width, top = im.height, right = -1, bottom = -1;
        for (int y = area.y; y < area.Bottom(); ++y)
            for (int x = area.x; x < area.Right(); ++x) {
                const Rgb c = im.At(x, y);
                if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 120) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        return right < 0 ? Rect{} : Rect{left, top, right + 1 - left, bottom + 1 - top};
    };
    auto gridded = [&](const Image& now) { return CountColour(now, Rgb{0, 255, 0}, {}, 60) > 200; };
    bool shown = false;
    Image after = desk.WaitForPicture(frame.area, gridded, 30000, &shown);
    after = desk.WaitForStill(frame.area, 500);
    KeepShot(after, "thmwizard-grid-clipped");
    ASSERT_TRUE(shown) << "no grid on the map\n" << app.Err();
    // The map window stands at the upper left, its inside white around the grid.
    Rect mapArea = BoxOf(after, Rgb{255, 255, 255}, Rect{0, 60, after.width / 2, after.height / 2}, 3);
    ASSERT_FALSE(mapArea.Empty()) << "no map window";
    // Its title bar is in the box too, white with a grey line under it out of
    // focus, coloured in front: the inside starts below the last row of the
    // first few that is one colour across and not white.
    int inside = mapArea.y;
    for (int y = mapArea.y; y < std::min(mapArea.y + 40, mapArea.Bottom()); ++y) {
        const Rgb a = after.At(mapArea.x + mapArea.w / 4, y);
        const bool across = a.Near(after.At(mapArea.CenterX(), y), 10) &&
                            a.Near(after.At(mapArea.x + mapArea.w * 3 / 4, y), 10) &&
                            !a.Near(Rgb{255, 255, 255}, 10);
        if (across) inside = y + 1;
    }
    mapArea = Rect{mapArea.x, inside, mapArea.w, mapArea.Bottom() - inside};
    const Rect box = colouredBox(after, mapArea);
    ASSERT_FALSE(box.Empty());
    EXPECT_GT(box.h, box.w * 3 / 2) << "the grid is not clipped to the western half: " << box.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A map a workspace opens with a theme on it: Map > Modify Thematic Map is
// offered at once, before any click on the map, and opens its dialog.
TEST_F(WizardOnDesk, ModifyThematicMapIsOfferedForTheThemeOfAWorkspace) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteExampleWorkspace("themed.kws",
                                      "Open Table \"towns.tab\"\nMap From Towns\n"
                                      "Shade 1 With Population Graduated 0.0:0 100000:24 "
                                      "Symbol (35, 16711680, 24)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"themed.kws"});
    ASSERT_NE(frame.id, 0u);
    // The theme's red stars on the map.
    auto themed = [&](const Image& now) { return CountColour(now, kWizThemeRed, {}, 10) > 100; };
    bool shown = false;
    desk.WaitForPicture(frame.area, themed, 20000, &shown);
    ASSERT_TRUE(shown) << "no theme on the map\n" << app.Err();
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+m"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
    KeepShot(desk.Shot(), "thmwizard-map-menu");
    ASSERT_TRUE(desk.Key("m"));  // Modify Thematic Map
    WindowInfo dialog = desk.WaitForTitle("Modify Thematic Map", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "Modify Thematic Map did not run\n" << app.Err();
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The graduated symbols' options and the range styles: More shows the extra
// settings and the dialog grows to hold them, Less hides them and it shrinks back.
// (Each in a run of its own: a second program started at once would hand
// its workspace to the first.)
void WizardOnDesk::StyleDialogGrowsAndShrinks(const char* shade, const char* title) {
    const struct {
        const char* shade;
        const char* dialog;
    } c{shade, title};
    {
        ASSERT_TRUE(WriteExampleWorkspace(
            "styled.kws", std::string("Open Table \"towns.tab\"\nMap From Towns\nShade 1 With Population ") +
                              c.shade + "\n"));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {"styled.kws"});
        ASSERT_NE(frame.id, 0u);
        bool shown = false;
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return CountColour(now, kWizThemeRed, {}, 10) > 100; }, 20000,
            &shown);
        ASSERT_TRUE(shown) << "no theme on the map\n" << app.Err();
        desk.WaitForStill(frame.area, 300);
        WindowInfo settings, dialog;
        ThemeDeskOpenStyles(desk, app, c.dialog, &settings, &dialog);
        if (HasFatalFailure()) return;
        KeepShot(desk.WaitForStill(desk.Info(dialog.id).area, 300), "thmwizard-styles-collapsed");
        const int small = desk.Info(dialog.id).area.h;
        int tall = 0;
        ASSERT_TRUE(desk.Key("alt+r"));  // Mo&re >>
        EXPECT_TRUE(
            WaitUntil([&] { return (tall = desk.Info(dialog.id).area.h) > small + 30; }, ScaledMs(5000)))
            << small << " then " << tall << app.Err();
        KeepShot(desk.WaitForStill(desk.Info(dialog.id).area, 300), "thmwizard-styles-expanded");
        ASSERT_TRUE(desk.Key("alt+s"));  // Le&ss <<
        int back = 0;
        EXPECT_TRUE(
            WaitUntil([&] { return (back = desk.Info(dialog.id).area.h) < tall - 30; }, ScaledMs(5000)))
            << tall << " then " << back << app.Err();
        EXPECT_NEAR(back, small, 2);
        ASSERT_TRUE(desk.Key("Escape"));
        EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
        EXPECT_TRUE(app.Running()) << app.Err();
    }
}

TEST_F(WizardOnDesk, TheGraduatedOptionsGrowToShowTheirExtraSettings) {
    if (DeskNotReady()) return;
    StyleDialogGrowsAndShrinks("Graduated 0.0:0 100000:24 Symbol (35, 16711680, 24)",
                               "Graduated Symbol Options");
}

TEST_F(WizardOnDesk, TheRangeStylesGrowToShowTheirRampSettings) {
    if (DeskNotReady()) return;
    StyleDialogGrowsAndShrinks(
        "Ranges 0 : 100000 Symbol (34, 16711680, 24), 100000 : 10000000 Symbol (34, 16711680, 24)",
        "Range Styles");
}

// Modify Thematic Map on a map with two theme layers: the layer is chosen,
// the settings' Styles button opens the kind's styles dialog, and what is
// changed there shows on the map: the values theme's green fill goes with
// its coloured defaults, and the pies shrink to half pies.
TEST_F(WizardOnDesk, ModifyThematicMapChangesTheStylesOfTheChosenThemeLayer) {
    if (DeskNotReady()) return;
    const Rgb kGreen{0, 255, 0}, kBlue{0, 0, 255};
    const std::string folder = options.workDir;
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/styles.kws",
        std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Create Table Fields (Name Char(10), A Float, B Float) File \"" +
            folder +
            "/fields.tab\"\n"
            "Create Map For Fields CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Dim o As Object\n"
            "Create Region Into Variable o 1 4 (5, 5) (95, 5) (95, 95) (5, 95)\n"
            "Insert Into Fields (Name, A, B, Obj) Values (\"p\", 1, 1, o)\n"
            "Commit Table Fields\n"
            "Map From Fields\n"
            // The pies above the values: each theme goes in right above its base layer.
            "Shade 1 With A, B Pie Angle 0 Fixed Max Size 1.2 Units \"in\" Position Center Center "
            "Style Brush (2, 255, 16777215), Brush (2, 255, 16777215)\n"
            "Shade 2 With Name Values \"p\" Brush (2, 65280, 16777215)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"styles.kws"});
    ASSERT_NE(frame.id, 0u);
    auto both = [&](const Image& now) {
        return CountColour(now, kGreen, {}, 10) > 2000 && CountColour(now, kBlue, {}, 10) > 500;
    };
    bool shown = false;
    desk.WaitForPicture(frame.area, both, 20000, &shown);
    ASSERT_TRUE(shown) << "no themes on the map\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 500);
    const int pieBefore = CountColour(before, kBlue, {}, 10);
    // A click in the map window's margin, left of the field, makes the map the front window.
    const Rect field = BoxOf(before, kGreen, {}, 10);
    ASSERT_FALSE(field.Empty());
    // A dialog takes keys once it holds the keyboard. A key that a busy
    // desktop gave to another window is lost (the dialogs under a dialog take
    // none): Return is pressed again while the dialog stays.
    auto keyboard = [&](const WindowInfo& d) {
        desk.Activate(d.id);
        return WaitUntil([&] { return desk.FocusWindow() == d.id; }, ScaledMs(5000));
    };
    auto confirm = [&](const WindowInfo& d) {
        for (int press = 0; press < 3; ++press) {
            if (!desk.Info(d.id).viewable) return true;
            if (!keyboard(d)) continue;
            if (!desk.Key("Return")) return false;
            if (desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == d.id; }, ScaledMs(4000)))
                return true;
        }
        return false;
    };
    // Runs Modify Thematic Map, takes the layer picker's line (Down moves to the
    // second), opens the styles with Alt+S, and there ticks a check box off by
    // its mnemonic.
    auto modify = [&](int downs, const char* styles, const char* mnemonic) {
        ASSERT_TRUE(DropMenuByKey(
            desk,
            [&] {
                desk.Activate(frame.id);
                desk.Click(frame.area.x + field.x - 20, frame.area.y + field.y + field.h / 2);
                desk.WaitForStill(frame.area, 300);
            },
            "alt+m"))
            << "no Map menu";
        ASSERT_TRUE(desk.Key("m"));
        WindowInfo pick = desk.WaitForTitle("Modify Thematic Map", app.Pid());
        ASSERT_NE(pick.id, 0u) << "no layer choice\n" << app.Err();
        desk.WaitForStill(pick.area, 200);
        ASSERT_TRUE(keyboard(pick)) << "the layer choice never got the keyboard";
        for (int i = 0; i < downs; ++i) ASSERT_TRUE(desk.Key("Down"));
        ASSERT_TRUE(confirm(pick)) << "the layer choice stayed open";
        WindowInfo settings = desk.WaitForTitle("Modify Thematic Map", app.Pid());
        ASSERT_NE(settings.id, 0u) << "no settings\n" << app.Err();
        desk.WaitForStill(settings.area, 200);
        ASSERT_TRUE(keyboard(settings)) << "the settings never got the keyboard";
        ASSERT_TRUE(desk.Key("alt+s"));
        WindowInfo dialog = desk.WaitForTitle(styles, app.Pid());
        if (!dialog.id) KeepShot(desk.Shot(), std::string("thmstyles-missing-") + styles);
        ASSERT_NE(dialog.id, 0u) << "no " << styles << "\n" << app.Err();
        // Keys sent before the dialog has the keyboard would go to the settings.
        desk.Activate(dialog.id);
        const bool focused = WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(5000));
        if (!focused) KeepShot(desk.Shot(), std::string("thmstyles-unfocused-") + styles);
        ASSERT_TRUE(focused) << styles << " never got the keyboard";
        const Image untouched = desk.WaitForStill(dialog.area, 300);
        KeepShot(untouched, std::string("thmstyles-") + styles);
        const std::vector<Rect> boxes = WizCheckBoxes(untouched);
        ASSERT_FALSE(boxes.empty()) << "no check box seen in " << styles;
        const std::vector<bool> ticked = WizTicks(untouched, boxes);
        // A check box's mnemonic clicks it while the key is handled: one
        // box's tick turns before any later key is read. The dialog is taken
        // only once it shows that. A busy program that gave the key to
        // another window shows no change: the key goes again. (Two keys that
        // both came turn the tick back, and a third turns it.)
        auto turned = [&](const Image& now) {
            const std::vector<bool> t = WizTicks(now, boxes);
            int differ = 0;
            for (std::size_t i = 0; i < t.size(); ++i) differ += t[i] != ticked[i] ? 1 : 0;
            return differ == 1;
        };
        bool clicked = false;
        Image now;
        for (int press = 0; press < 3 && !clicked; ++press) {
            ASSERT_TRUE(desk.Key(mnemonic));
            now = desk.WaitForPicture(dialog.area, turned, ScaledMs(6000), &clicked);
            if (clicked) clicked = turned(now = desk.WaitForStill(dialog.area, 300));
        }
        KeepShot(now, std::string("thmstyles-clicked-") + styles);
        ASSERT_TRUE(clicked) << mnemonic << " turned no check box in " << styles;
        ASSERT_TRUE(confirm(dialog)) << styles << " stayed open";
        // The settings take the key once they have the keyboard again.
        ASSERT_TRUE(confirm(settings)) << "the settings stayed open";
    };
    // The pies are the first theme layer, the values the second.
    modify(1, "Individual Value Styles", "alt+c");
    if (HasFatalFailure()) return;
    // The grey defaults hatch the field in black on white.
    const Rgb kBlack{0, 0, 0};
    auto grey = [&](const Image& now) {
        return CountColour(now, kGreen, {}, 10) < 200 && CountColour(now, kBlack, {}, 10) > 1000;
    };
    shown = false;
    Image after = desk.WaitForPicture(frame.area, grey, ScaledMs(20000), &shown);
    KeepShot(after, "thmstyles-values");
    EXPECT_TRUE(shown) << "the green fill stayed\n" << app.Err();
    EXPECT_GT(CountColour(desk.WaitForStill(frame.area, 300), kBlue, {}, 10), pieBefore * 3 / 4)
        << "the pies changed with the values";
    modify(0, "Pie Chart Styles", "alt+h");
    if (HasFatalFailure()) return;
    // A half pie stands on its straight edge: the bottom band of the pie's box fills out.
    const Rect pie = BoxOf(before, kBlue, {}, 10);
    const Rect base{pie.x, pie.y + pie.h * 9 / 10, pie.w, pie.h / 10};
    const int baseBefore = CountColour(before, kBlue, base, 10);
    auto half = [&](const Image& now) { return CountColour(now, kBlue, base, 10) > baseBefore * 3 / 2; };
    shown = false;
    after = desk.WaitForPicture(frame.area, half, ScaledMs(20000), &shown);
    KeepShot(after, "thmstyles-pies");
    EXPECT_TRUE(shown) << "the pies stayed whole: " << CountColour(after, kBlue, {}, 10) << " of "
                       << pieBefore << "\n"
                       << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Modify Thematic Map's Ranges button (Alt+R) opens the ranges dialog: four
// equal ranges instead of the two custom ones, recalculated and confirmed,
// move the second plot out of the first range on the map.
TEST_F(WizardOnDesk, TheRangesButtonChangesTheNumberOfRangesOnTheMap) {
    if (DeskNotReady()) return;
    const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};
    std::string plots = std::string(kWorkspaceHeader) +
                        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                        "Create Table Plots (Name Char(10), V Float) File \"" +
                        options.workDir +
                        "/plots.tab\"\n"
                        "Create Map For Plots CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                        "Dim o As Object\n";
    for (int i = 0; i < 4; ++i) {
        const std::string x1 = std::to_string(5 + 23 * i), x2 = std::to_string(25 + 23 * i);
        plots += "Create Region Into Variable o 1 4 (" + x1 + ", 40) (" + x2 + ", 40) (" + x2 + ", 60) (" +
                 x1 + ", 60)\nInsert Into Plots (Name, V, Obj) Values (\"p" + std::to_string(i) + "\", " +
                 std::to_string(i + 1) + ", o)\n";
    }
    plots +=
        "Commit Table Plots\nMap From Plots\nSet Map Zoom Entire Layer 1\n"
        "Shade 1 With V Ranges Apply All Use All Brush (2, 16777215, 16777215) "
        "0 : 2.5 Brush (2, 16711680, 16777215), 2.5 : 5 Brush (2, 255, 16777215)\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/plots.kws", plots));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"plots.kws"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image before = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            return CountColour(i, kRed, {}, 6) > 400 && CountColour(i, kBlue, {}, 6) > 400;
        },
        20000, &shown);
    ASSERT_TRUE(shown) << "no two-range theme on the map\n" << app.Err();
    before = desk.WaitForStill(frame.area, 500);
    const Rect red = BoxOf(before, kRed, {}, 6), blue = BoxOf(before, kBlue, {}, 6);
    // The plots' middles: two red on the left, two blue on the right.
    const int y = red.CenterY();
    const int xs[4] = {red.x + red.w / 8, red.Right() - red.w / 8, blue.x + blue.w / 8,
                       blue.Right() - blue.w / 8};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(before.At(xs[i], y).Near(i < 2 ? kRed : kBlue, 6)) << i;

    ASSERT_TRUE(DropMenuByKey(
        desk,
        [&] {
            desk.Activate(frame.id);
            desk.Click(frame.area.x + red.x - 10, frame.area.y + y);
            desk.WaitForStill(frame.area, 300);
        },
        "alt+m"))
        << "no Map menu";
    ASSERT_TRUE(desk.Key("m"));
    WindowInfo settings = desk.WaitForTitle("Modify Thematic Map", app.Pid());
    ASSERT_NE(settings.id, 0u) << "no settings\n" << app.Err();
    desk.WaitForStill(settings.area, 200);
    desk.Activate(settings.id);
    ASSERT_TRUE(desk.Key("alt+r"));
    WindowInfo ranges = desk.WaitForTitle("Customize Ranges", app.Pid());
    ASSERT_NE(ranges.id, 0u) << "Alt+R opened no ranges dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(ranges.area, 300), "thmranges-dialog");
    desk.Activate(ranges.id);
    WaitUntil([&] { return desk.FocusWindow() == ranges.id; }, ScaledMs(3000));
    // The number of ranges drops its list; two steps down from two make four.
    auto at = [](const WindowInfo& w, double fx, double fy) {
        return std::pair<int, int>{w.area.x + static_cast<int>(w.area.w * fx),
                                   w.area.y + static_cast<int>(w.area.h * fy)};
    };
    const auto method = at(ranges, 0.54, 0.052), count = at(ranges, 0.405, 0.124),
               ok = at(ranges, 0.393, 0.922);
    // Equal ranges, four steps up from the custom ranges the theme was given.
    desk.Click(method.first, method.second);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no list of methods";
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(desk.Key("Return"));
    desk.WaitForStill(ranges.area, 300);
    desk.Click(count.first, count.second);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no list of numbers";
    ASSERT_TRUE(desk.Key("Down"));
    ASSERT_TRUE(desk.Key("Down"));
    ASSERT_TRUE(desk.Key("Return"));
    KeepShot(desk.WaitForStill(ranges.area, 300), "thmranges-four");
    // The first OK recalculates the ranges, the second takes them.
    desk.Click(ok.first, ok.second);
    KeepShot(desk.WaitForStill(ranges.area, 300), "thmranges-recalculated");
    desk.Click(ok.first, ok.second);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == ranges.id; }))
        << "the ranges dialog stayed open";
    // The settings show the new ranges' legend again; their OK ends the change.
    for (int shownAgain = 0; shownAgain < 3; ++shownAgain) {
        const WindowInfo again = desk.FindWindow("Modify Thematic Map", app.Pid());
        if (!again.id) break;
        desk.WaitForStill(again.area, 300);
        const auto settingsOk = at(again, 0.385, 0.82);
        desk.Click(settingsOk.first, settingsOk.second);
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == again.id; }));
        desk.WaitForStill(frame.area, 300);
    }
    ASSERT_EQ(desk.FindWindow("Modify Thematic Map", app.Pid()).id, 0u) << "the settings stay";
    // Four equal ranges over the values one to four: the second plot, red in
    // the lower of the two custom ranges, now lies in a range of its own.
    auto between = [&](const Image& now) {
        return now.At(xs[0], y).Near(kRed, 6) && !now.At(xs[1], y).Near(kRed, 6) &&
               !now.At(xs[1], y).Near(Rgb{255, 255, 255}, 6);
    };
    Image after = desk.WaitForPicture(frame.area, between, 20000, &shown);
    KeepShot(after, "thmranges-map");
    std::string seen;
    for (int i = 0; i < 4; ++i) seen += after.At(xs[i], y).Hex() + " ";
    EXPECT_TRUE(shown) << "the plots kept their two ranges: " << seen << "\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The width of the dark text in `area` of `image`: from its first column of
// ink to its last; 0 when there is none.
int WizTextWidth(const Image& image, const Rect& area) {
    int first = -1, last = -1;
    for (int x = area.x; x < area.Right() && x < image.width; ++x)
        for (int y = area.y; y < area.Bottom() && y < image.height; ++y)
            if (image.At(x, y).Near(Rgb{0, 0, 0}, 80)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// With rows of the towns selected, the wizard's table list starts on the
// selection's own entry, which reads "Selection of Towns", far longer than
// the table's entry "Towns" beside it, so that no one takes it for the table.
TEST_F(WizardOnDesk, TheSelectionsEntryIsNamedApartFromItsTable) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteExampleWorkspace("chosen.kws",
                                      "Open Table \"towns.tab\" As Towns\nMap From Towns\n"
                                      "Select * From Towns Where RowID <= 2\n"));
    UseTemplateFirst("Region Ranges, Red");
    if (HasFatalFailure()) return;
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"chosen.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+m"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
    ASSERT_TRUE(desk.Key("t"));  // Create Thematic Map
    WindowInfo first = desk.WaitForTitle("Create Thematic Map - Step 1 of 3", app.Pid());
    ASSERT_NE(first.id, 0u) << "no wizard\n" << app.Err();
    desk.WaitForStill(first.area, 300);
    desk.Activate(first.id);
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo second = desk.WaitForTitle("Create Thematic Map - Step 2 of 3", app.Pid());
    ASSERT_NE(second.id, 0u) << "no second step\n" << app.Err();
    // The table list: 64..300 by 8..20 of the step's 320 units wide, its
    // arrow at the right end left out.
    const Rect list{second.area.w * 66 / 320, second.area.h * 8 / 110, second.area.w * 212 / 320,
                    second.area.h * 12 / 110};
    Image shown = desk.WaitForPicture(
        second.area, [&](const Image& now) { return WizTextWidth(now, list) > 0; }, 10000);
    shown = desk.WaitForStill(second.area, 300);
    KeepShot(shown, "thmwizard-selection-entry");
    const int selectionWidth = WizTextWidth(shown, list);
    // The table's own entry, the first of the list, from the list opened.
    desk.Activate(second.id);
    desk.Click(second.area.x + list.CenterX(), second.area.y + list.CenterY());
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "the list did not open";
    ASSERT_TRUE(desk.Key("Home"));
    ASSERT_TRUE(desk.Key("Return"));
    bool moved = false;
    Image table = desk.WaitForPicture(
        second.area, [&](const Image& now) { return WizTextWidth(now, list) != selectionWidth; }, 5000,
        &moved);
    table = desk.WaitForStill(second.area, 300);
    KeepShot(table, "thmwizard-table-entry");
    ASSERT_TRUE(moved) << "the list stayed on its entry";
    const int tableWidth = WizTextWidth(table, list);
    ASSERT_GT(tableWidth, 0);
    // "Selection of Towns" is more than three times as wide as "Towns"; the
    // old "Towns Map" was not twice as wide.
    EXPECT_GT(selectionWidth * 10, tableWidth * 26) << selectionWidth << " against " << tableWidth;
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == second.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
