// Changing a map's projection through the dialogs: Map > Map Projection
// opens Map Options, whose Projection button opens the projection chooser;
// a sinusoidal system chosen there and both dialogs confirmed, the map is
// drawn again in it: a rectangle of longitude and latitude comes out
// narrower towards the pole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

class MapProjectionOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-mapproj-"); }

    // Clicks at a point of a dialog given in the pixels of its usual size.
    void ClickIn(const WindowInfo& dialog, int x, int y, int width, int height) {
        desk.Click(dialog.area.x + x * dialog.area.w / width, dialog.area.y + y * dialog.area.h / height);
    }
    // The widths of the magenta rows a quarter from the top and from the bottom of the patch.
    static void Widths(const Image& i, int* top, int* bottom) {
        const Rect patch = BoxOf(i, kMagenta, {}, 8);
        *top = BoxOf(i, kMagenta, Rect{patch.x, patch.y + patch.h / 4, patch.w, 1}, 8).w;
        *bottom = BoxOf(i, kMagenta, Rect{patch.x, patch.Bottom() - patch.h / 4, patch.w, 1}, 8).w;
    }
};

TEST_F(MapProjectionOnDesk, TheProjectionButtonChangesTheMapsSystem) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/patch.kws",
                              std::string(kWorkspaceHeader) +
                                  "Create Table Patch (Name Char(10)) File \"patch.tab\"\n"
                                  "Create Map For Patch CoordSys Earth Projection 1, 104\n"
                                  "Set CoordSys Earth Projection 1, 104\n"
                                  "Dim o As Object\n"
                                  "Create Region Into Variable o 1 4 (0, 10) (40, 10) (40, 70) (0, 70) Brush "
                                  "(2, 16711935, 16711935)\n"
                                  "Insert Into Patch (Name, Obj) Values (\"p\", o)\n"
                                  "Commit Table Patch\n"
                                  "Map From Patch Position (0.2, 0.2) Width 6 Height 6 Units \"in\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/patch.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    bool shown = false;
    Image before = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, ScaledMs(15000),
        &shown);
    ASSERT_TRUE(shown) << "no map of the patch\n" << app.Err();
    before = desk.WaitForStill(frame.area, 300);
    int top = 0, bottom = 0;
    Widths(before, &top, &bottom);
    ASSERT_GT(top, 50);
    ASSERT_LE(std::abs(top - bottom), 2) << "the patch is no rectangle in longitude and latitude";

    // Map > Map Projection.
    ASSERT_TRUE(DropMenuByKey(
        desk, [&] { desk.Activate(frame.id); }, "alt+m"))
        << "no Map menu";
    ASSERT_TRUE(desk.Key("j"));
    WindowInfo mapOptions = app.WaitForTitle("Map Options");
    ASSERT_NE(mapOptions.id, 0u) << "Map Projection opened no Map Options\n" << app.Err();
    desk.WaitForStill(mapOptions.area, 200);
    // Projection..., at the dialog's lower left.
    ClickIn(mapOptions, 78, 426, 600, 464);
    WindowInfo chooser = app.WaitForTitle("Choose Projection");
    ASSERT_NE(chooser.id, 0u) << "the Projection button opened no chooser\n" << app.Err();
    const Image opened = desk.WaitForStill(chooser.area, 200);
    // The category "World" (typed into the category list), then its last member, the sinusoidal.
    ClickIn(chooser, 255, 45, 520, 324);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "the category list did not drop";
    ASSERT_TRUE(desk.Type("W"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)));
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(chooser.area), opened, {}, 40) > 200; },
                          ScaledMs(5000)))
        << "the members of another category did not come";
    ClickIn(chooser, 105, 103, 520, 324);
    ASSERT_TRUE(desk.Key("End"));
    KeepShot(desk.WaitForStill(chooser.area, 200), "mapproj-chooser");
    ClickIn(chooser, 129, 297, 520, 324);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; }))
        << "the chooser stayed";
    desk.WaitForStill(mapOptions.area, 200);
    KeepShot(desk.Shot(mapOptions.area), "mapproj-options");
    ClickIn(mapOptions, 288, 425, 600, 464);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == mapOptions.id; }))
        << "Map Options stayed";

    // Drawn again: the top of the rectangle is much narrower than its bottom.
    auto sinusoidal = [&](const Image& i) {
        int t = 0, b = 0;
        Widths(i, &t, &b);
        return b > 20 && t * 10 < b * 7;
    };
    Image after = desk.WaitForPicture(frame.area, sinusoidal, ScaledMs(10000), &shown);
    KeepShot(after, "mapproj-after");
    Widths(after, &top, &bottom);
    EXPECT_TRUE(shown) << "the map is not drawn in the chosen system: the patch is " << top
                       << " wide at its top, " << bottom << " at its bottom\n"
                       << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
