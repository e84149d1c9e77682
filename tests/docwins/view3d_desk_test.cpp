// A prism map in the real program on a virtual desktop: the window opens
// painted with its prisms in the map's colours, a drag with the select tool
// turns the scene, and the wheel zooms it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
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
    // A click on the scene's white corner makes the window current, with its menu.
    desk.Click(frame.area.x + 20, frame.area.y + 80);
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

}  // namespace
