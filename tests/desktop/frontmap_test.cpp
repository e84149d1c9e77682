// A map in front on the desktop: its menu is on the bar as soon as it opens;
// a click with the select tool hatches the region it selects, and the
// hatching stays when a menu has been over the map and the window is painted
// again from its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

class FrontMapOnDesk : public DeskCase {
  protected:
    // Where the text of the menu bar's last title ends.
    int MenuBarEnd(const WindowInfo& frame) {
        const Image bar = desk.WaitForStill(Rect{frame.area.x, frame.area.y, frame.area.w, 16}, 300);
        return BoxOf(bar, Rgb{0, 0, 0}, {}, 60).Right();
    }
    std::string PatchWorkspace() {
        const std::string path = options.workDir + "/patch.kws";
        EXPECT_TRUE(WriteTextFile(
            path, std::string(kWorkspaceHeader) + RegionStatements(options.workDir) + "Map From Patch\n"));
        return path;
    }
};

TEST_F(FrontMapOnDesk, TheMapMenuIsOnTheBarAsSoonAsAMapOpens) {
    int bare = 0;
    {
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {});
        ASSERT_NE(frame.id, 0u);
        bare = MenuBarEnd(frame);
        app.Close();
    }
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {PatchWorkspace()});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const int withMap = MenuBarEnd(frame);
    KeepShot(desk.Shot(Rect{frame.area.x, frame.area.y, frame.area.w, 16}), "front-map-menubar");
    // The Map title takes a word's width more than the bar of an empty frame.
    EXPECT_GT(withMap, bare + 20) << "no Map menu on the bar of a new map: the bar ends at " << withMap
                                  << ", without a map at " << bare;
    // A click into the map changes nothing on the bar: the menu was there already.
    const Rect square = BoxOf(desk.Shot(frame.area), kMagenta, {}, 8);
    desk.Click(frame.area.x + square.Right() + 10, frame.area.y + square.CenterY());
    EXPECT_EQ(MenuBarEnd(frame), withMap);
    app.Close();
}

TEST_F(FrontMapOnDesk, ASelectedRegionStaysHatchedAfterAMenuWasOverIt) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {PatchWorkspace()});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image plain = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    plain = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(plain, kMagenta, {}, 8);
    const long solid = CountColour(plain, kMagenta, square, 8);
    ASSERT_GT(solid, square.w * square.h * 9 / 10) << "the square is not filled before the click";

    // The hatching takes a good share of the square's pixels.
    auto hatched = [&](const Image& i) { return CountColour(i, kMagenta, square, 8) < solid * 9 / 10; };
    desk.Click(frame.area.x + square.x + square.w / 2, frame.area.y + square.y + square.h / 2);
    Image selected = desk.WaitForPicture(frame.area, hatched, 10000, &shown);
    KeepShot(selected, "highlight-selected");
    ASSERT_TRUE(shown) << "the click did not hatch the square\n" << app.Err();

    // The File menu drops over the map, then goes: the map is painted again.
    desk.Click(frame.area.x + 16, frame.area.y + 8);
    WindowInfo menu =
        desk.WaitForWindow([](const WindowInfo& w) { return w.overrideRedirect && w.viewable; }, 5000);
    EXPECT_NE(menu.id, 0u) << "the File menu did not drop down";
    ASSERT_TRUE(desk.Key("Escape"));
    desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.viewable; }, 5000);
    Image after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "highlight-after-menu");
    EXPECT_TRUE(hatched(after)) << "the hatching went with the menu: "
                                << CountColour(after, kMagenta, square, 8) << " of " << solid
                                << " pixels are plain magenta again";
    app.Close();
}

TEST_F(FrontMapOnDesk, TheMapMenuStaysOnTheBarWhenADialogOfItCloses) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {PatchWorkspace()});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const Rect square = BoxOf(desk.Shot(frame.area), kMagenta, {}, 8);
    desk.Click(frame.area.x + square.Right() + 10, frame.area.y + square.CenterY());
    const int withMap = MenuBarEnd(frame);
    // Map > Layer Control, by the mnemonics or the mouse; then Cancel, OK,
    // the title bar's close box or a click on Cancel.
    for (const char* close : {"Escape", "Return", "close", "click"}) {
        const bool mouse = std::string(close) == "click";
        if (mouse) {
            const Image now = desk.Shot(frame.area);
            const std::vector<Rect> titles = MenuBarTitles(now, MenuBarBand(now));
            ASSERT_GE(titles.size(), 8u) << "no Map title on the bar";
            desk.Click(frame.area.x + titles[7].CenterX(), frame.area.y + titles[7].CenterY());
        } else {
            ASSERT_TRUE(desk.Key("alt+m"));
        }
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
        ASSERT_TRUE(desk.Key("l"));
        WindowInfo dialog = desk.WaitForTitle("Layer Control", app.Pid());
        ASSERT_NE(dialog.id, 0u) << "no Layer Control dialog\n" << app.Err();
        desk.WaitForStill(dialog.area, 200);
        if (mouse)  // Cancel, the second of the buttons along the bottom
            desk.Click(dialog.area.x + dialog.area.w * 146 / 580, dialog.area.y + dialog.area.h * 325 / 348);
        else if (std::string(close) == "close")
            desk.CloseWindow(dialog.id);
        else
            ASSERT_TRUE(desk.Key(close));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
        KeepShot(desk.Shot(Rect{frame.area.x, frame.area.y, frame.area.w, 16}), "front-map-after-dialog");
        EXPECT_EQ(MenuBarEnd(frame), withMap)
            << "the Map menu left the bar when the dialog closed by " << close;
        // The map has the keyboard again: minus zooms it out.
        const Image before = desk.WaitForStill(frame.area, 300);
        ASSERT_TRUE(desk.Key("minus"));
        bool zoomed = false;
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 500; },
            ScaledMs(3000), &zoomed);
        EXPECT_TRUE(zoomed) << "the map lost the keyboard when the dialog closed by " << close;
    }
    app.Close();
}

// A dialog opened from a dialog, and the file dialog of File > Save Workspace:
// when they close, the map is in front again with its menu and the keyboard.
TEST_F(FrontMapOnDesk, TheMapStaysInFrontAfterNestedDialogsAndTheFileDialog) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {PatchWorkspace()});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const Rect square = BoxOf(desk.Shot(frame.area), kMagenta, {}, 8);
    desk.Click(frame.area.x + square.Right() + 10, frame.area.y + square.CenterY());
    const int withMap = MenuBarEnd(frame);
    for (const char* road : {"display", "save"}) {
        const bool display = std::string(road) == "display";
        ASSERT_TRUE(desk.Key(display ? "alt+m" : "alt+f"));
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no menu";
        ASSERT_TRUE(desk.Key(display ? "l" : "w"));
        if (display) {
            WindowInfo dialog = desk.WaitForTitle("Layer Control", app.Pid());
            ASSERT_NE(dialog.id, 0u) << "no Layer Control dialog\n" << app.Err();
            desk.WaitForStill(dialog.area, 200);
            // Display... on the bottom row, then OK in both dialogs.
            desk.Click(dialog.area.x + dialog.area.w * 167 / 290, dialog.area.y + dialog.area.h * 163 / 174);
            WindowInfo options = desk.WaitForTitle("Patch Display Options", app.Pid(), ScaledMs(10000));
            ASSERT_NE(options.id, 0u) << "no display options\n" << app.Err();
            desk.WaitForStill(options.area, 200);
            ASSERT_TRUE(desk.Key("Return"));
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == options.id; }));
            desk.WaitForStill(dialog.area, 200);
            ASSERT_TRUE(desk.Key("Return"));
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
        } else {
            const unsigned long frameId = frame.id;
            const long pid = app.Pid();
            WindowInfo files = desk.WaitForWindow(
                [&](const WindowInfo& w) {
                    return w.pid == pid && w.id != frameId && !w.overrideRedirect && w.area.w > 200;
                },
                ScaledMs(10000));
            ASSERT_NE(files.id, 0u) << "no Save Workspace dialog\n" << app.Err();
            desk.WaitForStill(files.area, 200);
            ASSERT_TRUE(desk.Key("Escape"));
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == files.id; }));
        }
        KeepShot(desk.Shot(Rect{frame.area.x, frame.area.y, frame.area.w, 16}), "front-map-after-nested");
        // The bar is painted again once the dialog's window is gone.
        int barEnd = 0;
        WaitUntil([&] { return (barEnd = MenuBarEnd(frame)) == withMap; }, ScaledMs(5000));
        EXPECT_EQ(barEnd, withMap) << "the Map menu left the bar after " << road;
        const Image before = desk.WaitForStill(frame.area, 300);
        ASSERT_TRUE(desk.Key("minus"));
        bool zoomed = false;
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 500; },
            ScaledMs(3000), &zoomed);
        EXPECT_TRUE(zoomed) << "the map lost the keyboard after " << road << app.Err();
    }
    app.Close();
}

}  // namespace
