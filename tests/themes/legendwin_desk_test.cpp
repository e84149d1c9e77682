// The theme legend window on the desktop: Options > Show Theme Legend Window
// opens it in front of its map, also of a map that fills the frame, and a
// ranges theme that takes only the colours of its entries' symbols shows its
// samples as the map draws them: the base symbol's size in each colour.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kLegWinBlue{0, 0, 255};
const Rgb kLegWinGreen{0, 255, 0};
const Rgb kLegWinRed{255, 0, 0};

class LegendWindowOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("legendwin-"); }
};

TEST_F(LegendWindowOnDesk, OpensInFrontWithTheMapsSymbolSizes) {
    if (DeskNotReady()) return;
    // The towns in three ranges coloured on discs of the base size, 14
    // points, whatever the sizes of the entries' own symbols.
    ASSERT_TRUE(
        WriteExampleWorkspace("legwin.kws",
                              "Open Table \"towns.tab\"\nMap From Towns\nSet Map Layer 1 Label Auto Off\n"
                              "Shade 1 With Population Ranges Apply All Use Color Symbol (34, 0, 14)"
                              " 0 : 150000 Symbol (34, 255, 12), 150000 : 200000 Symbol (34, 65280, 20),"
                              " 200000 : 1000000 Symbol (34, 16711680, 30)\n"
                              // The map fills the frame: the legend has to come up over it.
                              "Set Window FrontWindow() Max\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"legwin.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image map = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, kLegWinRed, {}, 20) > 100; }, 15000);
    map = desk.WaitForStill(frame.area, 300);
    KeepShot(map, "legendwin-map");
    ASSERT_TRUE(desk.Key("alt+p"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Options menu";
    ASSERT_TRUE(desk.Key("l"));
    // The legend comes up where it is placed, over the map: its rows of
    // samples and ranges are seen where the map was before.
    bool came = false;
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, map, {}, 8) > 2000; }, 10000, &came);
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "legendwin-shown");
    ASSERT_TRUE(came) << "no theme legend in front of the map\n" << app.Err();
    // Where the map's picture changed: the legend window (the menu and tool
    // bars above and the status bar below left out, which may change too).
    Image changed = shown;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const bool bars = y < shown.height / 10 || y > shown.height * 19 / 20;
            changed.Set(x, y,
                        bars || shown.At(x, y).Near(map.At(x, y), 8) ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
        }
    const Rect legend = BoxOf(changed, Rgb{0, 0, 0}, {}, 0);
    ASSERT_FALSE(legend.Empty());
    // The one green town on the map, and the green sample of the legend.
    Rect onMap = BoxOf(shown, kLegWinGreen, {}, 30);
    const Rect inLegend = BoxOf(shown, kLegWinGreen, legend, 30);
    ASSERT_FALSE(inLegend.Empty()) << "no green sample in the legend " << legend.Describe();
    Image mapOnly = shown;
    for (int y = legend.y; y < legend.Bottom(); ++y)
        for (int x = legend.x; x < legend.Right(); ++x) mapOnly.Set(x, y, Rgb{255, 255, 255});
    onMap = BoxOf(mapOnly, kLegWinGreen, {}, 30);
    ASSERT_FALSE(onMap.Empty()) << "no green town on the map";
    EXPECT_NEAR(inLegend.w, onMap.w, 2) << inLegend.Describe() << " against " << onMap.Describe();
    EXPECT_NEAR(inLegend.h, onMap.h, 2) << inLegend.Describe() << " against " << onMap.Describe();
    // Both are filled discs, not rings.
    for (const Rect& disc : {inLegend, onMap})
        EXPECT_GT(CountColour(shown, kLegWinGreen, disc, 30), disc.w * disc.h * 6 / 10) << disc.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Open Window Legend in a workspace, before the map it shows: the map comes
// up filling the frame, and the legend, a floating window, stays over it.
TEST_F(LegendWindowOnDesk, StaysOverAMapMadeAfterIt) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteExampleWorkspace(
        "legfirst.kws",
        "Open Window Legend\nOpen Table \"towns.tab\"\nMap From Towns\nSet Map Layer 1 Label Auto Off\n"
        "Shade 1 With Population Ranges"
        " 0 : 150000 Symbol (34, 255, 12), 150000 : 200000 Symbol (34, 65280, 20),"
        " 200000 : 1000000 Symbol (34, 16711680, 30)\n"
        "Set Window FrontWindow() Max\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"legfirst.kws"});
    ASSERT_NE(frame.id, 0u);
    // Two green discs: the town's on the map and the legend's sample.
    auto twoGreens = [&](const Image& now) {
        const Rect all = BoxOf(now, kLegWinGreen, {}, 30);
        return !all.Empty() && CountColour(now, kLegWinGreen, {}, 30) > 0 && (all.w > 60 || all.h > 60);
    };
    bool both = false;
    Image shown = desk.WaitForPicture(frame.area, twoGreens, 15000, &both);
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "legendwin-first");
    EXPECT_TRUE(both) << "the legend is not over the map\n" << app.Err();
}

}  // namespace
