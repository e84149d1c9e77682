// A prism map in the real program on a virtual desktop: the window opens
// painted with its prisms in the map's colours, a drag with the select tool
// turns the scene, and the wheel zooms it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

long View3DDeskRed(const Image& im) {
    long n = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            if (p.r > 120 && p.g < 60 && p.b < 60) ++n;
        }
    return n;
}

// Reds darker than the map's own pure red: the shading of a lit prism.
long View3DDeskShadedRed(const Image& im) {
    long n = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            if (p.r > 60 && p.r < 235 && p.g < 50 && p.b < 50) ++n;
        }
    return n;
}

// Where a picture shows those shades: the lit prism's bounding box.
Rect View3DDeskShadedBox(const Image& im) {
    int left = im.width, top = im.height, right = -1, bottom = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            if (!(p.r > 60 && p.r < 235 && p.g < 50 && p.b < 50)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// The statements of a map of one red region with a height of 300.
std::string View3DDeskMap() {
    return std::string(kWorkspaceHeader) +
           "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"\n"
           "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim z As Object\n"
           "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) Pen (1, 2, 0) "
           "Brush (2, 16711680, 16711680)\n"
           "Insert Into Zones (Name, H, Obj) Values (\"red\", 300, z)\n"
           "Commit Table Zones\n"
           "Map From Zones\n";
}

// The prism of that region in its window, then `more`.
std::string View3DDeskPrism(const std::string& more) {
    return View3DDeskMap() +
           "Create PrismMap From Window FrontWindow() Zones With H\n"
           "Set Window FrontWindow() Position (0.2, 0.2) Width 5 Height 4 Units \"in\"\n" +
           more;
}

// The middle of the red pixels of a picture (-1, -1 without any).
void View3DDeskRedMiddle(const Image& im, int* x, int* y) {
    long sx = 0, sy = 0, n = 0;
    for (int j = 0; j < im.height; ++j)
        for (int i = 0; i < im.width; ++i) {
            const Rgb p = im.At(i, j);
            if (p.r > 120 && p.g < 60 && p.b < 60) sx += i, sy += j, ++n;
        }
    *x = n ? static_cast<int>(sx / n) : -1;
    *y = n ? static_cast<int>(sy / n) : -1;
}

class View3DOnDesk : public DeskCase {};

TEST_F(View3DOnDesk, MapCreatePrismMapFromTheMenuOpensAPaintedPrismWindow) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/menu.kws", View3DDeskMap()));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/menu.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image before = desk.WaitForStill(frame.area, 300);
    // The map's own menu stands third from the end of the bar.
    const std::vector<Rect> lines = DropFrameMenu(desk, frame, before, -3);
    ASSERT_GT(lines.size(), 6u) << "the Map menu did not drop";
    ASSERT_TRUE(desk.Key("r"));
    WindowInfo dialog = desk.WaitForWindow([](const WindowInfo& w) { return w.title == "Create Prism Map"; },
                                           ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 200), "prism-dialog");
    // The flat map shows its red unshaded; only the lit prism has shades of it.
    const long flatShades = View3DDeskShadedRed(before);
    ASSERT_TRUE(desk.Key("Return"));
    // The prism window comes up painted with the region's red prism.
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return View3DDeskShadedRed(im) > flatShades + 800; },
        ScaledMs(30000));
    KeepShot(before, "prism-before");
    KeepShot(shown, "prism-from-menu");
    EXPECT_GT(View3DDeskShadedRed(shown), flatShades + 800) << app.Err();
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 5000));
    // 3D Window > Properties: a vertical scale of 3 raises the prism at once.
    // A click on the scene's white beside the prism makes the window current,
    // with its menu.
    const Rect prism = View3DDeskShadedBox(shown);
    ASSERT_TRUE(!prism.Empty() && prism.x >= 20) << "no lit prism inside the scene";
    ASSERT_TRUE(shown.At(prism.x - 20, prism.y).Near(Rgb{255, 255, 255}, 8)) << "no white beside the prism";
    desk.Click(frame.area.x + prism.x - 20, frame.area.y + prism.y);
    shown = desk.WaitForStill(frame.area, 300);
    const std::vector<Rect> own = DropFrameMenu(desk, frame, shown, -3);
    ASSERT_GT(own.size(), 3u) << "the 3D Window menu did not drop";
    ASSERT_TRUE(desk.Key("p"));
    WindowInfo props = desk.WaitForWindow(
        [](const WindowInfo& w) { return w.title == "Prism Map Properties"; }, ScaledMs(10000));
    ASSERT_NE(props.id, 0u) << app.Err();
    // Into the scale field (the dialog's first edit, at its top right).
    const Image form = desk.WaitForStill(props.area, 200);
    desk.Click(props.area.x + props.area.w / 2, props.area.y + 28 * props.area.h / std::max(1, form.height));
    ASSERT_TRUE(desk.Key("End"));
    ASSERT_TRUE(desk.Key("BackSpace"));
    ASSERT_TRUE(desk.Type("3"));
    KeepShot(desk.WaitForStill(props.area, 200), "prism-properties");
    ASSERT_TRUE(desk.Key("Return"));
    Image raised = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, shown, {}, 30) > 2000; },
        ScaledMs(20000));
    raised = desk.WaitForStill(frame.area, 300);
    KeepShot(raised, "prism-raised");
    EXPECT_GT(CountDiffering(raised, shown, {}, 30), 2000) << app.Err();
    EXPECT_GT(View3DDeskShadedRed(raised), 800) << app.Err();
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == props.id; }, 5000));
    KeepShotOfFailure("view3d-");
}

// A prism map of a ranged theme over a region left in its table's white: the
// themed prism shows the theme's red, and every prism's top is lit to a
// shade of its colour, so the white one stands out from the white
// background instead of vanishing into it.
TEST_F(View3DOnDesk, PrismsShowTheirThemesColoursLitOverTheBackground) {
    const std::string text = std::string(kWorkspaceHeader) +
                             "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"\n"
                             "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                             "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                             "Dim z As Object\n"
                             "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) "
                             "Brush (2, 16777215, 16777215)\n"
                             "Insert Into Zones (Name, H, Obj) Values (\"themed\", 300, z)\n"
                             "Create Region Into Variable z 1 4 (550, 300) (900, 300) (900, 700) (550, 700) "
                             "Brush (2, 16777215, 16777215)\n"
                             "Insert Into Zones (Name, H, Obj) Values (\"plain\", 100, z)\n"
                             "Commit Table Zones\n"
                             "Map From Zones\n"
                             "Shade 1 With H Ranges 200 : 500 Brush (2, 16711680, 16777215)\n"
                             "Create PrismMap From Window FrontWindow() Zones With H\n"
                             "Set Window FrontWindow() Position (0.2, 0.2) Width 5 Height 4 Units \"in\"\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/themed.kws", text));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/themed.kws"});
    ASSERT_NE(frame.id, 0u);
    // Lit tops: the theme's red at less than full strength, and greys just
    // under the background's white.
    auto litRed = [](const Image& im) {
        long n = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb p = im.At(x, y);
                if (p.r > 150 && p.r < 248 && p.g < 50 && p.b < 50) ++n;
            }
        return n;
    };
    auto litWhite = [](const Image& im) {
        long n = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb p = im.At(x, y);
                if (p.r > 170 && p.r < 246 && std::abs(p.r - p.g) < 6 && std::abs(p.r - p.b) < 6) ++n;
            }
        return n;
    };
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return litRed(im) > 2000 && litWhite(im) > 2000; },
        ScaledMs(30000));
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "prism-themed");
    EXPECT_GT(litRed(shown), 2000) << "the themed prism's top is not lit in the theme's red\n" << app.Err();
    EXPECT_GT(litWhite(shown), 2000) << "the white prism's top is lost in the white background\n"
                                     << app.Err();
    KeepShotOfFailure("view3d-");
}

// The prism pixels (the map's red, lit or shaded) of a picture, split into
// the two windows that show them side by side at the widest gap of empty columns.
struct View3DDeskShape {
    int x0 = 0, y0 = 0;
    std::vector<std::pair<int, int>> points;  // relative to (x0, y0)
};
bool View3DDeskPrismPixel(const Rgb& p) {
    return p.r > 60 && p.g < 50 && p.b < 50;
}
std::vector<View3DDeskShape> View3DDeskShapes(const Image& im) {
    // Only the topmost band of rows with prism pixels: the flat map below them is left out.
    int top = -1, bottom = -1;
    for (int y = 0; y < im.height; ++y) {
        bool any = false;
        for (int x = 0; x < im.width && !any; ++x) any = View3DDeskPrismPixel(im.At(x, y));
        if (any) {
            if (top < 0) top = y;
            bottom = y + 1;
        } else if (top >= 0 && y - bottom > 3) {
            break;
        }
    }
    if (top < 0) return {};
    std::vector<int> columns(static_cast<std::size_t>(std::max(0, im.width)), 0);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < im.width; ++x)
            if (View3DDeskPrismPixel(im.At(x, y))) ++columns[static_cast<std::size_t>(x)];
    int first = -1, last = -1, gapAt = -1, gapWidth = 0, run = 0;
    for (int x = 0; x < im.width; ++x) {
        if (columns[static_cast<std::size_t>(x)] > 0) {
            if (first < 0) first = x;
            if (last >= 0 && run > gapWidth) gapWidth = run, gapAt = x - run / 2;
            last = x;
            run = 0;
        } else if (first >= 0) {
            ++run;
        }
    }
    if (gapAt < 0) return {};
    std::vector<View3DDeskShape> shapes(2);
    for (int side = 0; side < 2; ++side) {
        View3DDeskShape& s = shapes[static_cast<std::size_t>(side)];
        const int from = side == 0 ? 0 : gapAt, to = side == 0 ? gapAt : im.width;
        s.x0 = to;
        s.y0 = bottom;
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x)
                if (View3DDeskPrismPixel(im.At(x, y))) s.x0 = std::min(s.x0, x), s.y0 = std::min(s.y0, y);
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x)
                if (View3DDeskPrismPixel(im.At(x, y))) s.points.emplace_back(x - s.x0, y - s.y0);
    }
    return shapes;
}
// The pixels one shape has and the other lacks, both ways.
long View3DDeskShapeDifference(const View3DDeskShape& a, const View3DDeskShape& b) {
    std::vector<std::pair<int, int>> x = a.points, y = b.points, out;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    std::set_symmetric_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(out));
    return static_cast<long>(out.size());
}

TEST_F(View3DOnDesk, TheViewDialogTurnsTheCameraAsTheSameTurnByStatementDoesAndShiftF3ShowsStereo) {
    // Two prism maps of one map side by side: the left one turned 10 degrees
    // higher by a statement, the right one left as it was made.
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/view.kws",
        View3DDeskMap() +
            "Dim m As Integer\n"
            "m = FrontWindow()\n"
            "Set Window m Position (0.25, 3.2) Width 2 Height 1 Units \"in\"\n"
            "Create PrismMap From Window m Zones With H\n"
            "Set PrismMap Camera Elevation 10\n"
            "Set Window FrontWindow() Position (0.25, 0.25) Width 3 Height 2.5 Units \"in\"\n"
            "Create PrismMap From Window m Zones With H\n"
            "Set Window FrontWindow() Position (3.5, 0.25) Width 3 Height 2.5 Units \"in\"\n"
            // The region turns green on the map; the prisms keep the picture they were made with.
            "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) Pen (1, 2, 0) "
            "Brush (2, 65280, 65280)\n"
            "Update Zones Set Obj = z Where RowID = 1\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/view.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image shown = desk.WaitForPicture(
        frame.area, [](const Image& im) { return View3DDeskShapes(im).size() == 2; }, ScaledMs(30000));
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "view-before");
    std::vector<View3DDeskShape> before = View3DDeskShapes(shown);
    ASSERT_EQ(before.size(), 2u) << app.Err();
    ASSERT_GT(before[0].points.size(), 800u) << app.Err();
    const long apart = View3DDeskShapeDifference(before[0], before[1]);
    ASSERT_GT(apart, static_cast<long>(before[0].points.size() / 10)) << "the turn shows no change";
    // A click on the right-hand scene's white corner makes that window current, with its menu;
    // then 3D Window > View.
    desk.Click(frame.area.x + before[1].x0 + 2, frame.area.y + before[1].y0 + 2);
    shown = desk.WaitForStill(frame.area, 300);
    ASSERT_LT(View3DDeskShapeDifference(View3DDeskShapes(shown).at(1), before[1]), 50)
        << "the click turned it";
    const std::vector<Rect> own = DropFrameMenu(desk, frame, shown, -3);
    ASSERT_GT(own.size(), 3u) << "the 3D Window menu did not drop";
    ASSERT_TRUE(desk.Key("v"));
    WindowInfo dialog =
        desk.WaitForWindow([](const WindowInfo& w) { return w.title == "3D View"; }, ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << app.Err();
    // The dialog painted: its preview shows the prism on white, its buttons stand beside it.
    desk.WaitForPicture(
        dialog.area,
        [](const Image& im) {
            long white = 0;
            for (int y = 0; y < im.height; ++y)
                for (int x = 0; x < im.width / 2; ++x) {
                    const Rgb p = im.At(x, y);
                    white += p.r > 245 && p.g > 245 && p.b > 245;
                }
            return View3DDeskShadedRed(im) > 200 && white > 2000;
        },
        ScaledMs(10000));
    Image first = desk.WaitForStill(dialog.area, 400);
    KeepShot(first, "view-dialog");
    EXPECT_GT(View3DDeskShadedRed(first), 200) << "the preview shows no prism";
    // Two turns of 5 degrees upwards: the preview follows each, the window not yet.
    Image previous = first;
    for (int turn = 0; turn < 2; ++turn) {
        ASSERT_TRUE(desk.Key("alt+h"));
        const Image moved = desk.WaitForPicture(
            dialog.area, [&](const Image& im) { return CountDiffering(im, previous, {}, 30) > 100; },
            ScaledMs(10000));
        EXPECT_GT(CountDiffering(moved, previous, {}, 30), 100) << "the preview did not turn " << turn;
        previous = desk.WaitForStill(dialog.area, 300);
    }
    // Apply twice, then OK: the window's camera is the preview's, turned 10 degrees once.
    ASSERT_TRUE(desk.Key("alt+a"));
    ASSERT_TRUE(desk.Key("alt+a"));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 5000));
    Image turned = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            const std::vector<View3DDeskShape> s = View3DDeskShapes(im);
            return s.size() == 2 && View3DDeskShapeDifference(s[0], s[1]) < apart / 3;
        },
        ScaledMs(20000));
    turned = desk.WaitForStill(frame.area, 300);
    KeepShot(turned, "view-after");
    const std::vector<View3DDeskShape> after = View3DDeskShapes(turned);
    ASSERT_EQ(after.size(), 2u) << app.Err();
    const long now = View3DDeskShapeDifference(after[0], after[1]);
    EXPECT_LT(now, apart / 3) << apart;
    EXPECT_LT(now, static_cast<long>(after[0].points.size() / 20)) << apart;
    // The left window was not touched.
    EXPECT_LT(View3DDeskShapeDifference(before[0], after[0]),
              static_cast<long>(before[0].points.size() / 50));
    // Shift+F3 shows the current window in red-blue stereo: its white turns
    // magenta; again, and it is as it was.
    auto magenta = [](const Image& im) {
        long n = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb p = im.At(x, y);
                if (p.r > 200 && p.g < 60 && p.b > 200) ++n;
            }
        return n;
    };
    ASSERT_LT(magenta(turned), 500);
    ASSERT_TRUE(desk.Key("F3", kModShift));
    Image stereo = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return magenta(im) > 20000; }, ScaledMs(20000));
    KeepShot(stereo, "view-stereo");
    EXPECT_GT(magenta(stereo), 20000) << app.Err();
    ASSERT_TRUE(desk.Key("F3", kModShift));
    Image plain = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return magenta(im) < 500; }, ScaledMs(20000));
    EXPECT_LT(magenta(plain), 500) << app.Err();
    // 3D Window > Refresh Textures: the window takes the map's green as it is now.
    auto green = [](const Image& im) {
        long n = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb p = im.At(x, y);
                if (p.g > 60 && p.r < 50 && p.b < 50) ++n;
            }
        return n;
    };
    plain = desk.WaitForStill(frame.area, 300);
    const long greenBefore = green(plain);
    ASSERT_GT(DropFrameMenu(desk, frame, plain, -3).size(), 3u) << "the 3D Window menu did not drop";
    ASSERT_TRUE(desk.Key("t"));
    Image refreshed = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return green(im) > greenBefore + 800; }, ScaledMs(20000));
    refreshed = desk.WaitForStill(frame.area, 300);
    KeepShot(refreshed, "view-refreshed");
    EXPECT_GT(green(refreshed), greenBefore + 800) << app.Err();
    // The left window still shows the old picture.
    EXPECT_GT(View3DDeskShadedRed(refreshed), 800) << app.Err();
    // 3D Window > Clone View: a copy of the green window opens.
    ASSERT_GT(DropFrameMenu(desk, frame, refreshed, -3).size(), 3u) << "the 3D Window menu did not drop";
    ASSERT_TRUE(desk.Key("n"));
    Image cloned = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, refreshed, {}, 30) > 2000; },
        ScaledMs(20000));
    cloned = desk.WaitForStill(frame.area, 300);
    KeepShot(cloned, "view-cloned");
    EXPECT_GT(CountDiffering(cloned, refreshed, {}, 30), 2000) << app.Err();
    EXPECT_GT(green(cloned), 800) << app.Err();
    KeepShotOfFailure("view3d-");
}

TEST_F(View3DOnDesk, TheInfoToolShowsThePickedPrismsRow) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/info.kws", View3DDeskPrism("Run Menu Command 1707\n")));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/info.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image shown = desk.WaitForPicture(
        frame.area, [](const Image& im) { return View3DDeskRed(im) > 800; }, ScaledMs(30000));
    shown = desk.WaitForStill(frame.area, 300);
    int x = 0, y = 0;
    View3DDeskRedMiddle(shown, &x, &y);
    ASSERT_GE(x, 0) << app.Err();
    desk.Click(frame.area.x + x, frame.area.y + y);
    // The Info window comes up with the row; the scene itself stays as it was.
    Image info = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, shown, {}, 30) > 1500; },
        ScaledMs(20000));
    info = desk.WaitForStill(frame.area, 300);
    KeepShot(info, "prism-info");
    EXPECT_GT(CountDiffering(info, shown, {}, 30), 1500) << app.Err();
    EXPECT_NEAR(View3DDeskRed(info), View3DDeskRed(shown), View3DDeskRed(shown) / 10) << app.Err();
    KeepShotOfFailure("view3d-");
}

TEST_F(View3DOnDesk, APrismMapIsPaintedAndTurnsWithADrag) {
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/prism.kws",
        std::string(kWorkspaceHeader) +
            "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"\n"
            "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
            "Dim z As Object\n"
            "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) Pen (1, 2, 0) "
            "Brush (2, 16711680, 16711680)\n"
            "Insert Into Zones (Name, H, Obj) Values (\"red\", 300, z)\n"
            "Commit Table Zones\n"
            "Map From Zones\n"
            "Create PrismMap From Window FrontWindow() Zones With H\n"
            "Set Window FrontWindow() Position (0.2, 0.2) Width 5 Height 4 Units \"in\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/prism.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // The 3D window shows the prism in the map's red.
    Image shown = desk.WaitForPicture(
        frame.area, [](const Image& im) { return View3DDeskRed(im) > 800; }, ScaledMs(30000));
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "prism-shown");
    ASSERT_GT(View3DDeskRed(shown), 800) << app.Err();
    // Where the red stands: a drag from its middle turns the scene.
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const Rgb p = shown.At(x, y);
            if (p.r > 120 && p.g < 60 && p.b < 60) sx += x, sy += y, ++n;
        }
    ASSERT_GT(n, 0);
    const int cx = frame.area.x + static_cast<int>(sx / n), cy = frame.area.y + static_cast<int>(sy / n);
    desk.Drag(cx, cy, cx + 120, cy + 60);
    Image turned = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, shown, {}, 30) > 2000; },
        ScaledMs(20000));
    turned = desk.WaitForStill(frame.area, 300);
    KeepShot(turned, "prism-turned");
    EXPECT_GT(CountDiffering(turned, shown, {}, 30), 2000) << app.Err();
    // Still the prism: turned, not lost.
    EXPECT_GT(View3DDeskRed(turned), 300) << app.Err();
    KeepShotOfFailure("view3d-");
}

// The middle of the pixels of a picture that `is` takes (-1, -1 without any).
template <typename Is>
void View3DDeskMiddle(const Image& im, Is is, int* x, int* y) {
    long sx = 0, sy = 0, n = 0;
    for (int j = 0; j < im.height; ++j)
        for (int i = 0; i < im.width; ++i)
            if (is(im.At(i, j))) sx += i, sy += j, ++n;
    *x = n > 50 ? static_cast<int>(sx / n) : -1;
    *y = n > 50 ? static_cast<int>(sy / n) : -1;
}

// The Info tool on a 3D map of a grid: a click on the surface shows the
// value of the cell under it in the Info window, another cell another value,
// and a click beside the surface empties the window.
TEST_F(View3DOnDesk, TheInfoToolShowsTheValueOfTheGridCellUnderTheClick) {
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/cells.kws",
        std::string(kWorkspaceHeader) +
            "Create Table Pts (V Float) File \"pts.tab\"\n"
            "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
            "Insert Into Pts (V, Obj) Values (0, CreatePoint(1000, 1000))\n"
            "Insert Into Pts (V, Obj) Values (100, CreatePoint(3000, 1000))\n"
            "Insert Into Pts (V, Obj) Values (50, CreatePoint(1000, 2000))\n"
            "Insert Into Pts (V, Obj) Values (80, CreatePoint(3000, 2000))\n"
            "Commit Table Pts\n"
            "Create Grid From Pts With V Into \"made.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : "
            "100 "
            "Cell Size 100 Units \"m\" Interpolate With \"idw\" Version \"100\" Using 2 \"Exponent\" : "
            "\"2\", "
            "\"Search Radius\" : \"0\"\n"
            "Map From made\n"
            // The grid's own map stands aside, right of the 3D window.
            "Set Window FrontWindow() Position (9, 0.2) Width 4 Height 3 Units \"in\"\n"
            "Create Map3D From Window FrontWindow() Resolution (30, 30) Background RGB(255, 255, 255)\n"
            "Set Window FrontWindow() Position (0.2, 0.2) Width 5 Height 4 Units \"in\"\n"
            "Run Menu Command 1707\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/cells.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    auto red = [](const Rgb& p) { return p.r > 120 && p.g < 60 && p.b < 60; };
    auto blue = [](const Rgb& p) { return p.b > 120 && p.r < 60 && p.g < 60; };
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return View3DDeskRed(im) > 400; }, ScaledMs(30000));
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "cells-shown");
    // The 3D window's side of the frame only (it ends 5.2 inches in).
    const Image side = shown.Crop(Rect{0, 0, std::min(shown.width, 600), shown.height});
    int rx = 0, ry = 0, bx = 0, by = 0;
    View3DDeskMiddle(side, red, &rx, &ry);
    View3DDeskMiddle(side, blue, &bx, &by);
    ASSERT_GE(rx, 0) << app.Err();
    ASSERT_GE(bx, 0) << app.Err();
    // The high corner: the Info window comes up with its cell.
    desk.Click(frame.area.x + rx, frame.area.y + ry);
    Image high = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, shown, {}, 30) > 1500; },
        ScaledMs(20000));
    high = desk.WaitForStill(frame.area, 300);
    KeepShot(high, "cells-high");
    ASSERT_GT(CountDiffering(high, shown, {}, 30), 1500) << app.Err();
    // Where the Info window stands: the box of what changed.
    Rect info{high.width, high.height, 0, 0};
    int right = 0, bottom = 0;
    for (int y = 0; y < high.height; ++y)
        for (int x = 0; x < high.width; ++x) {
            const Rgb a = high.At(x, y), b = shown.At(x, y);
            if (std::abs(a.r - b.r) > 30 || std::abs(a.g - b.g) > 30 || std::abs(a.b - b.b) > 30) {
                info.x = std::min(info.x, x);
                info.y = std::min(info.y, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    info.w = right - info.x;
    info.h = bottom - info.y;
    ASSERT_FALSE(info.Empty());
    // The scene itself stays as it was; the low corner's cell shows another value.
    EXPECT_NEAR(View3DDeskRed(high), View3DDeskRed(shown), View3DDeskRed(shown) / 10) << app.Err();
    desk.Click(frame.area.x + bx, frame.area.y + by);
    Image low = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, high, info, 30) > 20; },
        ScaledMs(20000));
    low = desk.WaitForStill(frame.area, 300);
    KeepShot(low, "cells-low");
    EXPECT_GT(CountDiffering(low, high, info, 30), 20) << "the Info window kept the first cell\n"
                                                       << app.Err();
    // Beside the surface, on the window's white ground left of it: no cell.
    int wx = -1, wy = -1;
    for (int y = side.height / 4; y < side.height / 2 && wx < 0; ++y)
        for (int x = 24; x < side.width / 4 && wx < 0; ++x) {
            bool white = true;
            for (int k = 0; k < 25 && white; ++k) {
                const Rgb p =
                    side.At(std::min(side.width - 1, x + k % 5), std::min(side.height - 1, y + k / 5));
                white = p.r > 245 && p.g > 245 && p.b > 245;
            }
            if (white) wx = x + 2, wy = y + 2;
        }
    ASSERT_GE(wx, 0) << "no white ground found";
    desk.Click(frame.area.x + wx, frame.area.y + wy);
    Image none = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, low, info, 30) > 20; }, ScaledMs(20000));
    none = desk.WaitForStill(frame.area, 300);
    KeepShot(none, "cells-none");
    EXPECT_GT(CountDiffering(none, low, info, 30), 20) << "the Info window kept the last cell\n" << app.Err();
    KeepShotOfFailure("view3d-");
}

// A prism of a region with a hole: the hole stays open (the background shows
// through it, between walls), and the window is titled by its table and value.
TEST_F(View3DOnDesk, APrismLeavesItsRegionsHoleOpenAndIsTitledByItsValue) {
    ORV_REQUIRE_BUS_TOOLS();
    options.display = desk.Display();
    AutomationSession s(options);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    const char* const statements[] = {
        "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"",
        "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)",
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)",
        "Dim z As Object",
        "Create Region Into Variable z 2 4 (100, 100) (900, 100) (900, 900) (100, 900) "
        "4 (300, 300) (700, 300) (700, 700) (300, 700) Pen (1, 2, 0) Brush (2, 16711680, 16711680)",
        "Insert Into Zones (Name, H, Obj) Values (\"ring\", 100, z)",
        "Commit Table Zones",
        "Map From Zones",
        "Create PrismMap From Window FrontWindow() Zones With H",
        "Set Window FrontWindow() Width 5 Height 4 Units \"in\"",
        "Save Window FrontWindow() As \"donut.png\" Type \"PNG\" Resolution 96",
    };
    for (const char* statement : statements) {
        BusAnswer done = s.Do(statement);
        ASSERT_TRUE(done.ok) << statement << "\n" << done.Describe() << "\n" << s.Program().Err();
    }
    EXPECT_EQ(s.Eval("WindowInfo(FrontWindow(), 1)").Text(), "Zones Prism Map H");
    Image shown;
    ASSERT_TRUE(shown.LoadPng(options.workDir + "/donut.png")) << s.Program().Err();
    KeepShot(shown, "prism-donut");
    const Rect prism = View3DDeskShadedBox(shown);
    ASSERT_FALSE(prism.Empty()) << "no lit prism";
    // The middle of the ring is its hole: the white background, no cap over it.
    const Rect middle{prism.CenterX() - 6, prism.CenterY() - 6, 12, 12};
    double share = 0;
    const Rgb seen = DominantColour(shown, middle, &share);
    EXPECT_TRUE(seen.Near(Rgb{255, 255, 255}, 8) && share > 0.9)
        << "the hole shows " << seen.Hex() << " (" << share << ")";
    EXPECT_TRUE(s.Finish().Succeeded());
}

}  // namespace
