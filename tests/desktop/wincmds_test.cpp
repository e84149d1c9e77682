// The Window menu on the desktop: New Map Window asks which of the tables
// with map objects to show and opens a map of the chosen one; Ctrl+D draws
// the map in front again instead of answering that it is not there; Custom
// Colors opens the editor of the palettes' colours; the window list names the
// windows a person can see, the statement window only while it is shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

// The entries of a list: bands of rows with ink (a highlighted entry too),
// apart by at least a row of the list's ground.
int InkBands(const Image& image, const Rect& list) {
    int bands = 0, last = -10;
    for (int y : RowsWithContent(image, list, 30)) {
        if (y > last + 1) ++bands;
        last = y;
    }
    return bands;
}

class WindowMenuOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-wincmds-"); }
    // The magenta square's table and a second table with map objects;
    // `mapped` adds a map of the square.
    WindowInfo Launch(bool mapped) {
        const std::string path = options.workDir + "/tables.kws";
        EXPECT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) + RegionStatements(options.workDir) +
                                            "Create Table Blank (Name Char(10)) File \"" + options.workDir +
                                            "/blank.tab\"\n"
                                            "Create Map For Blank CoordSys NonEarth Units \"m\" Bounds "
                                            "(0, 0) (100, 100)\n" +
                                            (mapped ? "Map From Patch\n" : "")));
        return LaunchFrame(&app, {path});
    }
    Image WaitForSquare(const WindowInfo& frame, bool* shown) {
        return desk.WaitForPicture(
            frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000, shown);
    }
    // A window of the program other than the frame (a dialog or a box).
    WindowInfo OtherWindow(const WindowInfo& frame, int ms) {
        return desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.viewable && !w.overrideRedirect && w.pid == app.Pid() && w.id != frame.id;
            },
            ms);
    }
    DeskProgram app;
};

TEST_F(WindowMenuOnDesk, NewMapWindowOpensAMapOfTheChosenTable) {
    WindowInfo frame = Launch(false);
    ASSERT_NE(frame.id, 0u);
    // Under load the frame may hold still before its menu bar is painted:
    // wait for the titles a person would see.
    Image shot;
    std::vector<Rect> titles;
    WaitUntil(
        [&] {
            shot = desk.WaitForStill(frame.area, 300);
            titles = MenuBarTitles(shot, MenuBarBand(shot));
            return titles.size() >= 9u;
        },
        10000);
    EXPECT_LT(CountColour(shot, kMagenta, {}, 8), 100) << "a map is open before the command";
    ASSERT_GE(titles.size(), 9u);
    // Window, then New Map Window by its mnemonic.
    const Rect& window = titles[7];
    desk.Click(frame.area.x + window.CenterX(), frame.area.y + window.CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1));
    ASSERT_TRUE(desk.Key("m"));
    // Two tables can be mapped: the chooser asks, the square's table first.
    WindowInfo dialog = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no table chooser\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 300), "new-map-chooser");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    bool shown = false;
    KeepShot(WaitForSquare(frame, &shown), "new-map-window");
    EXPECT_TRUE(shown) << "no map of the square\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// With rows of a table selected, the table list of New Browser Window offers
// "Selection" and, for the whole of it, the table the rows belong to, besides
// the other table: three entries.
TEST_F(WindowMenuOnDesk, TheTableListOffersTheSelectionAndTheWholeTable) {
    WindowInfo frame = Launch(true);
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image shot = WaitForSquare(frame, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const long unselected = CountColour(shot, kMagenta, {}, 8);
    const Rect square = BoxOf(shot, kMagenta, {}, 8);
    desk.Click(frame.area.x + square.CenterX(), frame.area.y + square.CenterY());
    ASSERT_TRUE(
        WaitUntil([&] { return CountColour(desk.Shot(frame.area), kMagenta, {}, 8) < unselected * 19 / 20; },
                  ScaledMs(10000)))
        << "the square was not selected";
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Window menu";
    ASSERT_TRUE(desk.Key("b"));
    WindowInfo dialog = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no table chooser\n" << app.Err();
    const Image chooser = desk.WaitForStill(dialog.area, 300);
    KeepShot(chooser, "new-browser-chooser");
    // The list is the dialog's white field above its buttons (which stand in
    // the last fifth); each entry a band of ink, the first one highlighted.
    Rect list = BoxOf(chooser, Rgb{255, 255, 255}, Rect{0, 0, chooser.width, chooser.height * 4 / 5}, 3);
    ASSERT_GT(list.h, 40) << "no list in the dialog";
    list = Rect{list.x + 2, list.y + 1, list.w - 4, list.h - 2};
    EXPECT_EQ(InkBands(chooser, list), 3) << "the list's entries";
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A right click in a map or a layout opens the window's shortcut menu at the
// pointer, with whatever tool is chosen; one of its items opens its dialog.
TEST_F(WindowMenuOnDesk, ARightClickOpensTheWindowsShortcutMenu) {
    struct Case {
        const char* window;
        const char* statement;  // opens the window, the only one
        Rgb inside;             // a colour inside it to click on
        const char* key;
        const char* dialog;
    };
    const Case cases[] = {
        {"map", "Map From Patch\n", kMagenta, "l", "Layer Control"},
        {"layout", "Layout\n", Rgb{255, 255, 255}, "o", "Layout Display Options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        DeskProgram program;
        const std::string path = options.workDir + "/" + c.window + ".kws";
        ASSERT_TRUE(WriteTextFile(
            path, std::string(kWorkspaceHeader) + RegionStatements(options.workDir) + c.statement));
        WindowInfo frame = LaunchFrame(&program, {path});
        ASSERT_NE(frame.id, 0u);
        const Rect body{0, 100, frame.area.w, frame.area.h - 140};  // below the bars, above the status bar
        Image shot;
        ASSERT_TRUE(WaitUntil(
            [&] {
                shot = desk.WaitForStill(frame.area, 300);
                return CountColour(shot, c.inside, body, 8) > 20000;
            },
            ScaledMs(15000)))
            << "no " << c.window << "\n"
            << program.Err();
        const Rect inside = BoxOf(shot, c.inside, body, 8);
        const int px = frame.area.x + inside.CenterX(), py = frame.area.y + inside.CenterY();
        desk.Click(px, py, 3);
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no shortcut menu\n" << program.Err();
        const WindowInfo menu = DroppedMenus(desk).back();
        KeepShot(desk.Shot(menu.area), std::string(c.window) + "-shortcut-menu");
        EXPECT_TRUE(menu.area.Contains(px + 2, py + 2))
            << "the menu is not at the pointer: " << menu.area.Describe();
        EXPECT_GE(MenuLines(desk.Shot(menu.area)).size(), 8u) << "the menu has fewer items";
        ASSERT_TRUE(desk.Key(c.key));
        WindowInfo dialog = desk.WaitForTitle(c.dialog, program.Pid(), ScaledMs(10000));
        ASSERT_NE(dialog.id, 0u) << c.dialog << " did not open\n" << program.Err();
        desk.WaitForStill(dialog.area, 300);
        ASSERT_TRUE(desk.Key("Escape"));
        EXPECT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));
        EXPECT_TRUE(program.Running()) << program.Err();
        program.Close();
    }
}

TEST_F(WindowMenuOnDesk, CtrlDRedrawsTheMapInFront) {
    WindowInfo frame = Launch(true);
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    WaitForSquare(frame, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(before, kMagenta, {}, 8);
    // Beside the square: the map takes the keyboard and nothing is selected.
    desk.Click(frame.area.x + square.Right() + 10, frame.area.y + square.CenterY());
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("d", kModCtrl));
    // No box comes up, and the square is drawn where it was.
    EXPECT_EQ(OtherWindow(frame, ScaledMs(1500)).id, 0u) << "Ctrl+D opened a window\n" << app.Err();
    const Image after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "redraw-map");
    EXPECT_EQ(BoxOf(after, kMagenta, {}, 8).x, square.x);
    EXPECT_GT(CountColour(after, kMagenta, square, 8), square.w * square.h * 9 / 10);
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(WindowMenuOnDesk, CustomColoursOpenTheirEditorUntilItIsClosed) {
    WindowInfo frame = Launch(false);
    ASSERT_NE(frame.id, 0u);
    // Under load the frame may hold still before its menu bar is painted:
    // wait for the titles a person would see.
    std::vector<Rect> titles;
    WaitUntil(
        [&] {
            const Image shot = desk.WaitForStill(frame.area, 300);
            titles = MenuBarTitles(shot, MenuBarBand(shot));
            return titles.size() >= 9u;
        },
        10000);
    ASSERT_GE(titles.size(), 9u);
    // Options, then Custom Colors by its mnemonic.
    const Rect& options = titles[6];
    desk.Click(frame.area.x + options.CenterX(), frame.area.y + options.CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1));
    ASSERT_TRUE(desk.Key("c"));
    WindowInfo editor = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(editor.id, 0u) << "no colour editor\n" << app.Err();
    // The grid shows the colours of the palettes, one cell each.
    const Image grid = desk.WaitForStill(editor.area, 300);
    KeepShot(grid, "colour-editor");
    EXPECT_GT(CountColour(grid, Rgb{255, 0, 0}, {}, 8), 100) << "no red cell in the grid";
    EXPECT_GT(CountColour(grid, Rgb{0, 0, 255}, {}, 8), 100) << "no blue cell in the grid";

    desk.CloseWindow(editor.id);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == editor.id; }, ScaledMs(10000)))
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(WindowMenuOnDesk, TheWindowListNamesOnlyTheWindowsShown) {
    WindowInfo frame = Launch(true);
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    WaitForSquare(frame, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    std::vector<Rect> titles;
    WaitUntil(
        [&] {
            const Image shot = desk.WaitForStill(frame.area, 300);
            titles = MenuBarTitles(shot, MenuBarBand(shot));
            return titles.size() >= 9u;
        },
        10000);
    ASSERT_GE(titles.size(), 9u);
    // The Window menu's lines, the menu closed again after.
    auto windowMenuLines = [&] {
        // Window is the title before Help (Map comes and goes with the front window).
        const Image shot = desk.WaitForStill(frame.area, 300);
        const std::vector<Rect> now = MenuBarTitles(shot, MenuBarBand(shot));
        if (now.size() < 9) return std::size_t{0};
        const Rect& window = now[now.size() - 2];
        desk.Click(frame.area.x + window.CenterX(), frame.area.y + window.CenterY());
        std::vector<Rect> lines;
        const std::vector<WindowInfo> menus =
            WaitForMenus(desk, 1) ? DroppedMenus(desk) : std::vector<WindowInfo>{};
        if (!menus.empty()) lines = MenuLines(desk.WaitForStill(menus.back().area, 200));
        desk.Key("Escape");
        WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000));
        return lines.size();
    };
    const std::size_t mapOnly = windowMenuLines();
    ASSERT_GT(mapOnly, 5u);
    // Shown, the statement window gets a line; hidden again, it has none (a
    // line for a hidden window brought nothing to the front).
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();
    EXPECT_EQ(windowMenuLines(), mapOnly + 1);
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();
    EXPECT_EQ(windowMenuLines(), mapOnly);
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The frame carries the program's icon (the globe's sea), and each document
// window the icon of its kind (the map sheet's paper in the map's title bar).
TEST_F(WindowMenuOnDesk, WindowsCarryTheIconsOfTheirKinds) {
    WindowInfo frame = Launch(true);
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    const Image map = WaitForSquare(frame, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const std::vector<unsigned long> icon = desk.Property32(frame.id, "_NET_WM_ICON");
    ASSERT_GT(icon.size(), 2u) << "the frame has no icon";
    long sea = 0;
    for (std::size_t i = 2; i < icon.size(); ++i)
        if ((icon[i] & 0xFFFFFFFFul) == 0xFF4080E0ul) ++sea;
    EXPECT_GT(sea, 50) << icon[0] << "x" << icon[1] << " icon without the globe's sea";
    EXPECT_GT(CountColour(map, Rgb{0xFF, 0xF8, 0xD8}, {}, 4), 20) << "no map icon on the map window";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A dialog chosen from the menu bar gives the front back to the map when it
// closes: the map's own menu stays in the bar. (The statement window, made
// hidden by the statements the opening wrote, must not take the front.)
TEST_F(WindowMenuOnDesk, AMenuDialogLeavesTheMapInFrontWithItsMenu) {
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.tab"});
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> titles;
    auto barTitles = [&] {
        const Image shot = desk.WaitForStill(frame.area, 300);
        titles = MenuBarTitles(shot, MenuBarBand(shot));
        return titles.size();
    };
    ASSERT_TRUE(WaitUntil([&] { return barTitles() >= 10u; }, ScaledMs(10000))) << "no Map menu at the start";
    const std::size_t withMap = titles.size();
    // Map, then Layer Control by its mnemonic; Escape closes the dialog.
    const Rect& map = titles[7];
    desk.Click(frame.area.x + map.CenterX(), frame.area.y + map.CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1));
    ASSERT_TRUE(desk.Key("l"));
    WindowInfo dialog = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no Layer Control\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));
    EXPECT_TRUE(WaitUntil([&] { return barTitles() == withMap; }, ScaledMs(5000)))
        << titles.size() << " menu titles after the dialog, " << withMap << " before";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The status bar's Editing pane opens its list as a popup: a thin black line
// round it and no title bar from the window manager; a click on a layer makes
// it the editable one and the list goes.
TEST_F(WindowMenuOnDesk, TheEditingPanesListIsAPopupWithoutATitleBar) {
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.tab"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image before = desk.WaitForStill(frame.area, 300);
    // The panes stand at fixed places from the bar's left: Editing is the second.
    const int px = frame.area.x + 280, py = frame.area.Bottom() - 12;
    desk.Click(px, py);
    WindowInfo list = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(list.id, 0u) << "no list over the pane\n" << app.Err();
    const Image shown = desk.WaitForStill(list.area, 200);
    KeepShot(shown, "editing-pane-list");
    // It stands just above the pane, over the pane's left part.
    EXPECT_LT(list.area.Bottom(), py) << "the list covers the pane";
    EXPECT_GT(list.area.Bottom(), py - 30) << "the list floats above the pane";
    EXPECT_TRUE(list.area.x <= px && px < list.area.x + list.area.w) << "list at x " << list.area.x;
    // Frameless: the decorations word of the window-manager hints is 0.
    const std::vector<unsigned long> hints = desk.Property32(list.id, "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 3u) << "no window-manager hints on the list";
    EXPECT_TRUE((hints[0] & 2u) != 0 && hints[2] == 0u) << "decorations " << hints[2];
    EXPECT_TRUE(shown.At(0, shown.height / 2).Near(Rgb{0, 0, 0}, 30)) << "no border line";
    EXPECT_TRUE(shown.At(shown.width / 2, shown.height - 1).Near(Rgb{0, 0, 0}, 30)) << "no border line";
    // The first line, the cosmetic layer: the pane then names it.
    desk.Click(list.area.x + list.area.w / 2, list.area.y + 8);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == list.id; }, ScaledMs(5000)));
    const Rect pane{px - frame.area.x - 60, frame.area.h - 22, 170, 20};
    EXPECT_TRUE(
        WaitUntil([&] { return !Changed(before.Crop(pane), desk.Shot(frame.area).Crop(pane)).Empty(); },
                  ScaledMs(5000)))
        << "the Editing pane did not change";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace

namespace {

// A dialog keeps the size the program gives it: the window manager is told
// its smallest and largest sizes are that size, and offers neither minimise
// nor maximise, and no resize handle shows along its bottom edge.
TEST_F(WindowMenuOnDesk, ADialogKeepsItsSizeWithoutMinimiseOrMaximise) {
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.tab"});
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> titles;
    Image before;
    ASSERT_TRUE(WaitUntil(
        [&] {
            before = desk.WaitForStill(frame.area, 300);
            titles = MenuBarTitles(before, MenuBarBand(before));
            return titles.size() >= 10u;
        },
        ScaledMs(10000)));
    // Query, then Select by its mnemonic.
    const Rect& query = titles[4];
    desk.Click(frame.area.x + query.CenterX(), frame.area.y + query.CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1));
    ASSERT_TRUE(desk.Key("s"));
    WindowInfo dialog = desk.WaitForTitle("Select", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no Select dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    dialog = desk.Info(dialog.id);
    // WM_NORMAL_HINTS: flags, x, y, w, h, min w, min h, max w, max h.
    const std::vector<unsigned long> size = desk.Property32(dialog.id, "WM_NORMAL_HINTS");
    ASSERT_GE(size.size(), 9u) << "no size hints";
    EXPECT_TRUE((size[0] & 16u) && (size[0] & 32u)) << "flags " << size[0];
    EXPECT_EQ(size[5], size[7]) << "widths " << size[5] << " to " << size[7];
    EXPECT_EQ(size[6], size[8]) << "heights " << size[6] << " to " << size[8];
    EXPECT_EQ(size[5], static_cast<unsigned long>(dialog.area.w));
    // _MOTIF_WM_HINTS: flags, functions, decorations; the functions word
    // lists what the window manager may do (minimise 8, maximise 16).
    const std::vector<unsigned long> motif = desk.Property32(dialog.id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u) << "no window-manager hints";
    EXPECT_TRUE((motif[0] & 1u) && !(motif[1] & 1u)) << "functions " << motif[1];
    EXPECT_EQ(motif[1] & 24u, 0u) << "functions " << motif[1];
    EXPECT_EQ(motif[1] & 32u, 32u) << "no close";
    // Below the dialog's border the screen shows what it showed before.
    const Image now = desk.Shot(frame.area);
    const int y = dialog.area.Bottom() - frame.area.y + 3;
    const Rect strip{dialog.area.x - frame.area.x + 2, y, dialog.area.w - 4, 2};
    EXPECT_TRUE(Changed(before.Crop(strip), now.Crop(strip)).Empty()) << "a handle under the dialog";
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(5000)));
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace

namespace {

// A press on a document's title bar brings it to the front for the program
// too: the menu bar then carries that document's menu.
TEST_F(WindowMenuOnDesk, APressOnATitleBarBringsItsMenu) {
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    // A map of the towns, then a browser of them over it.
    const std::string path = options.workDir + "/two.kws";
    ASSERT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir +
                                        "/towns.tab\"\nMap From towns\nBrowse * From towns\n"));
    WindowInfo frame = LaunchFrame(&app, {path});
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> titles;
    Image shot;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shot = desk.WaitForStill(frame.area, 300);
            titles = MenuBarTitles(shot, MenuBarBand(shot));
            return titles.size() >= 10u;
        },
        ScaledMs(10000)));
    const int browseWidth = titles[7].w;
    // The document area starts where the frame's right side turns to its grey;
    // the map's title bar is the first band under it, up to where the grey
    // comes back on its right.
    const Rgb area{159, 159, 159};
    int top = -1;
    for (int y = MenuBarBand(shot).Bottom(); y < shot.height / 2 && top < 0; ++y)
        if (shot.At(shot.width - 30, y).Near(area, 6)) top = y;
    ASSERT_GE(top, 0) << "no document area";
    const int band = top + 8;
    int left = -1, right = -1;
    for (int x = 0; x < shot.width - 40 && right < 0; ++x) {
        const bool grey = shot.At(x, band).Near(area, 6) && shot.At(x + 5, band).Near(area, 6);
        if (left < 0 && !grey) left = x;
        if (left >= 0 && grey) right = x;
    }
    ASSERT_GT(right - left, 200) << "no map title bar";
    desk.Click(frame.area.x + right - 80, frame.area.y + band);
    EXPECT_TRUE(WaitUntil(
        [&] {
            shot = desk.WaitForStill(frame.area, 300);
            titles = MenuBarTitles(shot, MenuBarBand(shot));
            return titles.size() >= 10u && titles[7].w < browseWidth;
        },
        ScaledMs(5000)))
        << "the bar kept the browser's menu";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A press inside a map that a browser opened later partly covers does the
// same: the map comes over the browser, and the menu bar and the status bar
// are the map's.
TEST_F(WindowMenuOnDesk, APressInsideADocumentBehindBringsItToTheFront) {
    WindowInfo frame = Launch(true);
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> titles;
    Image shot;
    auto barReads = [&](const std::function<bool()>& done) {
        return WaitUntil(
            [&] {
                shot = desk.WaitForStill(frame.area, 300);
                titles = MenuBarTitles(shot, MenuBarBand(shot));
                return titles.size() >= 10u && done();
            },
            ScaledMs(15000));
    };
    ASSERT_TRUE(barReads([&] { return CountColour(shot, kMagenta, {}, 8) > 20000; }))
        << "no map of the square";
    const int mapWidth = titles[7].w;
    // Left of the square's lowest row: the map's white, where the selection
    // tool selects nothing and the browser will not reach. The square is
    // selected and let go first: statements the program echoes, as a
    // person's clicks and dialogs make.
    const Rect square = BoxOf(shot, kMagenta, {}, 8);
    const int px = square.x - 12, py = square.Bottom() - 4;
    ASSERT_TRUE(shot.At(px, py).Near(Rgb{255, 255, 255}, 8)) << "no map left of the square";
    const long unselected = CountColour(shot, kMagenta, {}, 8);
    desk.Click(frame.area.x + square.CenterX(), frame.area.y + square.CenterY());
    ASSERT_TRUE(barReads([&] { return CountColour(shot, kMagenta, {}, 8) < unselected * 19 / 20; }))
        << "the square was not selected";
    desk.Click(frame.area.x + px, frame.area.y + py);
    ASSERT_TRUE(barReads([&] { return CountColour(shot, kMagenta, {}, 8) >= unselected; }))
        << "the square stayed selected";
    const Image plain = shot;
    // Window > New Browser Window, and the first table the dialog offers.
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Window menu";
    ASSERT_TRUE(desk.Key("b"));
    WindowInfo choose = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(choose.id, 0u) << "no table dialog\n" << app.Err();
    desk.WaitForStill(choose.area, 300);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(barReads([&] { return titles[7].w > mapWidth; }))
        << "the bar did not take the browser's menu";
    // The part of the square the browser covers.
    Rect covered = Changed(plain.Crop(square), shot.Crop(square));
    ASSERT_FALSE(covered.Empty()) << "the browser is not over the square";
    covered = Rect{square.x + covered.x, square.y + covered.y, covered.w, covered.h};
    const Rect status{0, shot.height - 24, shot.width / 2, 24};
    const Image browserStatus = shot.Crop(status);
    ASSERT_TRUE(shot.At(px, py).Near(Rgb{255, 255, 255}, 8)) << "the browser covers the map's lower left";
    desk.Click(frame.area.x + px, frame.area.y + py);
    EXPECT_TRUE(barReads([&] { return titles[7].w == mapWidth; })) << "the bar kept the browser's menu";
    KeepShot(shot, "press-inside-map");
    // The map stands over the browser: its square shows whole again.
    EXPECT_EQ(CountDiffering(plain, shot, covered, 8), 0) << "the map stayed behind";
    EXPECT_GT(CountDiffering(browserStatus, shot.Crop(status), {}, 30), 50)
        << "the status bar stayed the browser's";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace

namespace {

// The first pane's list: choosing Map Scale makes the pane show the map's
// scale instead of its zoom.
TEST_F(WindowMenuOnDesk, TheZoomPanesListSwitchesThePaneToTheScale) {
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.tab"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image before = desk.WaitForStill(frame.area, 300);
    const int px = frame.area.x + 90, py = frame.area.Bottom() - 12;
    desk.Click(px, py);
    WindowInfo list = OtherWindow(frame, ScaledMs(10000));
    ASSERT_NE(list.id, 0u) << "no list over the pane\n" << app.Err();
    desk.WaitForStill(list.area, 200);
    // Its lines: Zoom, Map Scale, Cursor Location, a line height apart.
    const int line = list.area.h / 3;
    desk.Click(list.area.x + list.area.w / 2, list.area.y + line + line / 2);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == list.id; }, ScaledMs(5000)));
    const Rect pane{px - frame.area.x - 80, frame.area.h - 22, 170, 20};
    EXPECT_TRUE(
        WaitUntil([&] { return !Changed(before.Crop(pane), desk.Shot(frame.area).Crop(pane)).Empty(); },
                  ScaledMs(5000)))
        << "the zoom pane did not change";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace

namespace {

// The document area's keys and its hand-over: the frame takes the keyboard as
// it opens; Ctrl+F6 brings the document behind the front one forward and
// Ctrl+F4 closes the front one, and each time the menu bar carries the menu of
// the document now in front (Map for a map, Browse for a browser).
class DocumentKeysOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-dockeys-"); }
    // A map of the towns and a browser of them over it; the width of the
    // bar's eighth title (the browser's Browse menu).
    WindowInfo Launch(int* browseWidth) {
        EXPECT_TRUE(WriteExampleWorkspace(
            "two.kws",
            "Open Table \"" + options.workDir + "/towns.tab\"\nMap From towns\nBrowse * From towns\n"));
        WindowInfo frame = LaunchFrame(&app, {options.workDir + "/two.kws"});
        if (!frame.id) return frame;
        EXPECT_TRUE(WaitUntil([&] { return EighthTitle(frame) > 0; }, ScaledMs(10000)));
        *browseWidth = EighthTitle(frame);
        return frame;
    }
    int EighthTitle(const WindowInfo& frame) {
        Image shot = desk.WaitForStill(frame.area, 300);
        std::vector<Rect> titles = MenuBarTitles(shot, MenuBarBand(shot));
        return titles.size() >= 10u ? titles[7].w : 0;
    }
    bool WaitForEighth(const WindowInfo& frame, const std::function<bool(int)>& test) {
        return WaitUntil(
            [&] {
                const int w = EighthTitle(frame);
                return w > 0 && test(w);
            },
            ScaledMs(5000));
    }
    DeskProgram app;
};

TEST_F(DocumentKeysOnDesk, TheFrameHasTheKeyboardAsItOpens) {
    int browseWidth = 0;
    WindowInfo frame = Launch(&browseWidth);
    ASSERT_NE(frame.id, 0u);
    // No click and no request of ours: the window manager gave it the focus.
    EXPECT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(3000)))
        << "the keyboard is with window " << desk.FocusWindow() << ", not the frame " << frame.id;
}

TEST_F(DocumentKeysOnDesk, CtrlF6GoesToTheDocumentBehindAndBack) {
    int browseWidth = 0;
    WindowInfo frame = Launch(&browseWidth);
    ASSERT_NE(frame.id, 0u);
    ASSERT_GT(browseWidth, 0);
    desk.Activate(frame.id);
    desk.Key("ctrl+F6");
    EXPECT_TRUE(WaitForEighth(frame, [&](int w) { return w < browseWidth; }))
        << "the map did not come forward";
    // The browser went to the back: the next Ctrl+F6 brings it again.
    desk.Key("ctrl+F6");
    EXPECT_TRUE(WaitForEighth(frame, [&](int w) { return w == browseWidth; }))
        << "the browser did not come back";
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(DocumentKeysOnDesk, ClosingTheFrontDocumentHandsTheBarToTheOneBehind) {
    int browseWidth = 0;
    WindowInfo frame = Launch(&browseWidth);
    ASSERT_NE(frame.id, 0u);
    ASSERT_GT(browseWidth, 0);
    desk.Activate(frame.id);
    desk.Key("ctrl+F4");
    EXPECT_TRUE(WaitForEighth(frame, [&](int w) { return w < browseWidth; }))
        << "the bar kept the closed browser's menu";
    // The map is the only document left: closing it leaves the bar without a
    // document menu (nine titles).
    desk.Key("ctrl+F4");
    EXPECT_TRUE(WaitUntil(
        [&] {
            Image shot = desk.WaitForStill(frame.area, 300);
            return MenuBarTitles(shot, MenuBarBand(shot)).size() == 9u;
        },
        ScaledMs(5000)))
        << "the map did not close";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace

namespace {

// The document area's top row in a shot of the frame: where its right side
// turns to the area's grey under the menus and pads; -1 when it never does.
int DocumentAreaTop(const Image& shot) {
    const Rgb area{159, 159, 159};
    for (int y = MenuBarBand(shot).Bottom(); y < shot.height / 2; ++y)
        if (shot.At(shot.width - 30, y).Near(area, 6)) return y;
    return -1;
}

// A map at Position (0, 0) stands with its frame's outer corner at the
// document area's corner: its whole title bar shows at the area's top, and a
// drag on it moves the window.
TEST_F(WindowMenuOnDesk, AMapAtTheCornerShowsItsTitleBarAndMovesByIt) {
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    const std::string path = options.workDir + "/corner.kws";
    ASSERT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir +
                                        "/towns.tab\"\nMap From towns Position (0, 0) Units \"in\" Width 4 "
                                        "Units \"in\" Height 3 Units \"in\"\n"));
    WindowInfo frame = LaunchFrame(&app, {path});
    ASSERT_NE(frame.id, 0u);
    const Rgb grey{159, 159, 159};
    Image shot;
    int top = -1;
    // The map's title bar: the band that starts on the area's first row, from
    // its left edge, four inches and its frame wide.
    auto titleBarAt = [&](const Image& s, int y) {
        int left = -1, right = -1;
        for (int x = 0; x < s.width - 40 && right < 0; ++x) {
            const bool isGrey = s.At(x, y).Near(grey, 6) && s.At(x + 5, y).Near(grey, 6);
            if (left < 0 && !isGrey) left = x;
            if (left >= 0 && isGrey) right = x;
        }
        return std::make_pair(left, right);
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            shot = desk.WaitForStill(frame.area, 300);
            top = DocumentAreaTop(shot);
            if (top < 0) return false;
            auto [left, right] = titleBarAt(shot, top + 2);
            return left >= 0 && right - left > 350;
        },
        ScaledMs(10000)))
        << "no map window at the document area's top";
    // The map's frame begins on the area's first row and at its left edge.
    auto [left, right] = titleBarAt(shot, top + 2);
    EXPECT_LT(left, 12) << "the map stands away from the area's left edge";
    EXPECT_NEAR(right - left, 4 * 96, 30) << "the band is not the map's width";
    // A drag on the title bar (between its text and its buttons) moves the
    // window down and right; with the bar above the area, the press would land
    // on the map itself.
    const int caption = top + 12, grab = left + (right - left) / 2 + 40;
    desk.Drag(frame.area.x + grab, frame.area.y + caption, frame.area.x + grab + 150,
              frame.area.y + caption + 100);
    EXPECT_TRUE(WaitUntil(
        [&] {
            shot = desk.WaitForStill(frame.area, 300);
            // The corner shows the area's grey again, and the title bar stands lower.
            if (!shot.At(left + 20, top + 4).Near(grey, 6)) return false;
            auto [l2, r2] = titleBarAt(shot, top + 104);
            return l2 >= left + 140 && r2 - l2 > 350;
        },
        ScaledMs(5000)))
        << "the map did not move with its title bar";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
