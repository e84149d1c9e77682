// The frame's chrome: status bar, tiling, wheel and pan, tooltips and the
// toolbar manager, in a running frame.
#include "frame/chrome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/customctl.h"
#include "dialogs/dlghelp.h"
#include "frame/appearance.h"
#include "frame/editctl.h"
#include "frame/help.h"
#include "frame/hooks.h"
#include "frame/shortcut.h"
#include "frame/statusbar.h"
#include "frame/tile.h"
#include "frame/toolbarmgr.h"
#include "frame/tooltip.h"
#include "frame/wheelpan.h"
#include "frame/winwrap.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_frame_support.h"
#include "pwlwin/src/pwl_help.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

// ---- A fake map window behind the frame's hooks and the map kind's table ----
struct FakeMap {
    std::vector<std::string> layers;
    // Runs parallel to layers: entry i of both describes one layer. The two must have the same
    // length, since layerEditable indexes this one without a check.
    std::vector<int> editable;
    // Layer numbers count from 1, so 3 means layers[2], while -1 means that no layer is editable.
    int editableLayer = -1;
    int displayMode = 1;
    double viewWidth = 200;
    // Each pair holds the vertical amount first, then the horizontal one, in the order panBy
    // receives them.
    std::vector<std::pair<double, double>> pans;
    std::vector<int> zooms;  // the notches the map took
    std::vector<int> wheel3d;
    int tool = 0;
};
// The hook lambdas capture nothing and find their map through this pointer. Only currentTool
// checks it for null, so it must point to a live FakeMap whenever one of the map or 3D operations
// can run.
FakeMap* gMap = nullptr;
std::vector<std::string> gStatusTexts;

// Fills in just the hooks and operations these tests look at. TestKindOps hands out a reference,
// so the assignments change the table itself and stay until something else sets them. The wheel of
// maps and of 3D windows is recorded in separate lists, which lets a test see which one was
// called.
void InstallFakeHooks() {
    FrameHooks h{};
    h.statusText = [](const char* t) { gStatusTexts.emplace_back(t); };
    h.currentTool = []() -> int32_t { return gMap ? gMap->tool : 0; };
    FrameSetHooks(&h);
    WinKindOps& map = TestKindOps(kWinKindMap);
    map.layerRefCount = [](PwlWindow*) { return static_cast<int>(gMap->layers.size()); };
    map.layerRefName = [](PwlWindow*, int i, char* buffer, std::size_t size) -> int16_t {
        std::snprintf(buffer, size, "%s", gMap->layers[static_cast<std::size_t>(i)].c_str());
        return 1;
    };
    map.layerEditable = [](PwlWindow*, int32_t i) -> int16_t {
        return static_cast<int16_t>(gMap->editable[i]);
    };
    map.editableLayer = [](PwlWindow*) -> int32_t { return gMap->editableLayer; };
    map.displayMode = [](PwlWindow*) -> int32_t { return gMap->displayMode; };
    map.viewWidth = [](PwlWindow*, void*) { return gMap->viewWidth; };
    map.panBy = [](PwlWindow*, void*, double v, double hz) { gMap->pans.emplace_back(v, hz); };
    map.wheel = [](PwlWindow*, void*, int32_t notch, int, int) { gMap->zooms.push_back(notch); };
    TestKindOps(kWinKind3D).wheel = [](PwlWindow*, void*, int32_t notch, int, int) {
        gMap->wheel3d.push_back(notch);
    };
}

// The base starts the frame before this body runs, so hooks and chrome are installed into a
// running frame. The destructor works the other way: bar, toolbars, tooltip and pan go first, then
// the hooks, and gMap last, all while the base still holds the frame.
struct ChromeRun : FrameRun {
    FakeMap map;
    ChromeRun() {
        gMap = &map;
        gStatusTexts.clear();
        InstallFakeHooks();
        ChromeKindInstall(1);
    }
    ~ChromeRun() {
        StatusBarDestroy();
        ToolbarMgrDestroy();
        TooltipHide();
        TooltipSetPlatform(nullptr);
        PanReset();
        WinPlacementReset();
        FrameSetHooks(nullptr);
        gMap = nullptr;
    }
};

// The indices come out in ascending order, so they compare directly with the lists in the case
// table.
std::vector<int> ShownPanes() {
    std::vector<int> out;
    for (int i = 0; i < kStatusPaneCount; ++i)
        if (StatusBarPane(i)->shown) out.push_back(i);
    return out;
}

// ---- Status bar ----

TEST(StatusBar, PanesByWindowKind) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    struct Case {
        int32_t kind;
        int tool;
        std::vector<int> panes;
    };
    const Case cases[] = {
        {kWinKindMap, 0, {0, 1, 2, 3, 4, 5}},
        {kWinKindMap, 45, {}},  // the hotlink tool shows no panes
        {kWinKindBrowser, 0, {0, 2}},
        {kWinKindLayout, 0, {0, 2, 4, 5}},
        {kWinKind3D, 0, {0}},
        {kWinKindCartLegend, 0, {}},
        {kWinKindGraph, 0, {2}},
    };
    for (const Case& c : cases) {
        // The tool is set before the update, because StatusBarUpdateFor decides the panes from it:
        // the same map kind gives six panes with tool 0 and none with tool 45.
        run.map.tool = c.tool;
        PwlWindow* w = FrameRun::window(c.kind);
        ASSERT_TRUE(w);
        StatusBarUpdateFor(w);
        EXPECT_EQ(ShownPanes(), c.panes) << "kind " << c.kind << " tool " << c.tool;
        CloseDocumentWindow(w);
    }
    // Without a window only pane 2 stays.
    StatusBarUpdateFor(nullptr);
    EXPECT_EQ(ShownPanes(), std::vector<int>{2});
}

TEST(StatusBar, MapPopupFlagsFollowTheSettings) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    PwlWindow* map = FrameRun::window(kWinKindMap);
    StatusBarUpdateFor(map);
    EXPECT_EQ(StatusBarPane(0)->popup, 1);
    EXPECT_EQ(StatusBarPane(1)->popup, 1);
    StatusBarSetMode(1, 0);
    StatusBarSetMode(7, 0);   // no such setting
    StatusBarUpdateFor(map);  // a map is set up again every time
    EXPECT_EQ(StatusBarPane(0)->popup, 1);
    EXPECT_EQ(StatusBarPane(1)->popup, 0);
}

TEST(StatusBar, TextsReachTheAutomationClient) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    PwlWindow* browser = FrameRun::window(kWinKindBrowser);
    StatusBarUpdateFor(browser);
    StatusBarSetPaneText(0, "Record 1 of 9");
    StatusBarSetPaneText(2, "Editing");
    ASSERT_FALSE(gStatusTexts.empty());
    // The client gets the texts of the shown panes in order, joined by a tab. A browser shows
    // panes 0 and 2, so there is a single tab and no empty field for pane 1.
    EXPECT_EQ(gStatusTexts.back(), "Record 1 of 9\tEditing");
    StatusBarSetMessage("Opens a table");
    EXPECT_EQ(gStatusTexts.back(), "Opens a table");
    EXPECT_FALSE(StatusBarPanesDrawn());
    // A pane text set while the message shows brings the panes back.
    StatusBarSetPaneText(0, "Record 2 of 9");
    EXPECT_TRUE(StatusBarPanesDrawn());
    EXPECT_EQ(gStatusTexts.back(), "Record 2 of 9\tEditing");
    // An index outside the panes only refreshes the client.
    StatusBarSetPaneText(9, "ignored");
    EXPECT_EQ(gStatusTexts.back(), "Record 2 of 9\tEditing");
}

TEST(StatusBar, AMapWritesItsOwnPaneTexts) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    TestKindOps(kWinKindMap).statusPanes = [](PwlWindow*) {
        StatusBarSetPaneText(0, "1:25,000");
        StatusBarSetPaneText(1, "Towns");
    };
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    StatusBarUpdateFor(map);
    EXPECT_STREQ(StatusBarPane(0)->text, "1:25,000");
    EXPECT_STREQ(StatusBarPane(1)->text, "Towns");
    // Only a map is asked.
    StatusBarSetPaneText(1, "");
    // Pane 1 was emptied first, so a call of the map's statusPanes for the browser would give
    // itself away by putting Towns back.
    StatusBarUpdateFor(FrameRun::window(kWinKindBrowser));
    EXPECT_STREQ(StatusBarPane(1)->text, "");
}

TEST(StatusBar, AHighlightedMenuItemShowsItsHelpUntilTheMenuCloses) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    int32_t tag = MenuTagOfCommand(kCmdFileOpen);
    ASSERT_NE(tag, 0);
    ASSERT_STRNE(MenuHelpTextOfTag(tag), "");
    StatusBarMenuSelect(tag, 0);
    EXPECT_STREQ(StatusBarMessage(), MenuHelpTextOfTag(tag));
    EXPECT_FALSE(StatusBarPanesDrawn());
    // A separator clears the text; a submenu or the menu closing brings the panes back.
    StatusBarMenuSelect(0, 0x800);
    EXPECT_STREQ(StatusBarMessage(), "");
    // The item is highlighted again so that a message is showing when the menu closes, and the
    // panes have something to come back from.
    StatusBarMenuSelect(tag, 0);
    StatusBarMenuSelect(0xFFFF, 0xFFFF);
    EXPECT_TRUE(StatusBarPanesDrawn());
}

TEST(StatusBar, TextsAreCutToTheirFields) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    // At 400 characters the text is too long for both fields. The message keeps 255 and the pane
    // text 79, one short of 256 and 80, which leaves room for the terminator.
    std::string longText(400, 'm');
    StatusBarSetMessage(longText.c_str());
    EXPECT_EQ(std::strlen(StatusBarMessage()), 255u);
    StatusBarSetPaneText(1, longText.c_str());
    EXPECT_EQ(std::strlen(StatusBarPane(1)->text), 79u);
}

// CreateStatusBar is left out on purpose. The setters must then do nothing, not even call the
// client's hook, so callers need not ask first whether there is a bar.
TEST(StatusBar, NothingHappensWithoutTheBar) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    StatusBarSetMessage("x");
    StatusBarSetPaneText(0, "y");
    StatusBarShow(1);
    EXPECT_FALSE(StatusBarIsShown());
    EXPECT_TRUE(gStatusTexts.empty());
}

TEST(StatusBar, PaneGeometry) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    StatusBarLayoutPanes(1);
    EXPECT_EQ(StatusBarPane(0)->rect.left, 6);
    // Each pane hangs on the one before it with a gap of 3 pixels, so a wider pane pushes all
    // later ones to the right. The loop starts at 1 because pane 0 has its fixed left edge at 6.
    for (int i = 1; i < kStatusPaneCount; ++i) {
        EXPECT_EQ(StatusBarPane(i)->rect.left, StatusBarPane(i - 1)->rect.right + 3) << i;
        EXPECT_GT(StatusBarPane(i)->rect.right, StatusBarPane(i)->rect.left + 4) << i;
        EXPECT_EQ(StatusBarPane(i)->rect.bottom - StatusBarPane(i)->rect.top, StatusBarHeight() - 4);
    }
    // Panes 0 to 2 are measured by the same 25 characters.
    EXPECT_EQ(StatusBarPane(0)->rect.right - StatusBarPane(0)->rect.left,
              StatusBarPane(1)->rect.right - StatusBarPane(1)->rect.left);
}

TEST(StatusBar, DisplayPopupStatements) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    char entries[16][80];
    int selected = -1;
    run.map.displayMode = 0;  // scale
    EXPECT_EQ(StatusPopupEntries(map, 0, entries, 16, nullptr, &selected), 3);
    // Mode numbers and entry numbers differ: mode 0 is scale, and scale is entry 1, after Zoom.
    EXPECT_EQ(selected, 1);
    char text[128];
    const char* words[] = {"Zoom", "Scale", "Position"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(StatusPopupStatement(map, 0, i, entries[i], text, sizeof text));
        EXPECT_EQ(std::string(text), std::string("Set Map Display ") + words[i]);
    }
}

TEST(StatusBar, EditableLayerPopupStatements) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    run.map.layers = {"Roads", "Grid", "Towns"};
    run.map.editable = {1, 0, 1};
    run.map.editableLayer = 3;
    char entries[16][80];
    int32_t layers[16];
    int selected = -1;
    // Grid is not editable and gets no entry, so the four are layer 0, Roads, Towns and the
    // closing one that switches editing off. Towns is entry 2 but layer 3, which is why the layer
    // numbers are returned beside the texts.
    ASSERT_EQ(StatusPopupEntries(map, 1, entries, 16, layers, &selected), 4);
    EXPECT_STREQ(entries[1], "Roads");
    EXPECT_STREQ(entries[2], "Towns");
    EXPECT_EQ(selected, 2);
    char text[128];
    ASSERT_TRUE(StatusPopupStatement(map, 1, 0, entries[0], text, sizeof text));
    EXPECT_STREQ(text, "Set Map Layer 0 Editable On");
    ASSERT_TRUE(StatusPopupStatement(map, 1, 2, entries[2], text, sizeof text));
    EXPECT_STREQ(text, "Set Map Layer 3 Editable On");
    // The last entry names the layer that is editable now, here 3, and not its own place in the
    // list.
    ASSERT_TRUE(StatusPopupStatement(map, 1, 3, entries[3], text, sizeof text));
    EXPECT_STREQ(text, "Set Map Layer 3 Editable Off");
    // With no editable layer the last entry is selected and gives no statement.
    run.map.editableLayer = -1;
    StatusPopupEntries(map, 1, entries, 16, layers, &selected);
    EXPECT_EQ(selected, 3);
    EXPECT_FALSE(StatusPopupStatement(map, 1, 3, entries[3], text, sizeof text));
}

// A short list gets one row for each entry, 4 for 4, while 27 entries are held to ten rows.
TEST(StatusBar, PopupRows) {
    EXPECT_EQ(StatusPopupRows(27), 10);  // 25 layers and the two fixed entries
    EXPECT_EQ(StatusPopupRows(4), 4);
}

TEST(StatusBar, PopupOpensFromAPaneClick) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    run.map.layers = {"Roads"};
    run.map.editable = {1};
    PwlWindow* map = FrameRun::window(kWinKindMap);
    pwl_win_set_front(map);
    FrameRun::pump();
    StatusBarUpdateFor(map);
    const StatusPane* p = StatusBarPane(1);
    PwlEvent down{};
    down.kind = kPwlEvMouseDown;
    down.mouse.h = static_cast<int16_t>(p->rect.left + 2);
    down.mouse.v = static_cast<int16_t>(p->rect.top + 2);
    // The event goes straight to the bar's handler, placed two pixels inside pane 1.
    // StatusBarUpdateFor had to run first, since it sets up the pane for the map that the popup is
    // about.
    StatusBarWindowEvents(StatusBarWindow(), &down, nullptr);
    PwlWindow* popup = StatusPopupWindow();
    ASSERT_TRUE(popup);
    PwlWindow* list = pwl_ctl_get(popup, 99);
    ASSERT_TRUE(list);
    // One editable layer and the two fixed entries make three.
    EXPECT_EQ(pwl_list_count(list), 3);
    PwlEvent esc{};
    esc.kind = kPwlEvChar;
    esc.key.key = 27;
    DispatchWindowEvent(popup, &esc);
    EXPECT_FALSE(StatusPopupWindow());
}

// ---- Tiling and placement ----

TEST(Tiling, RectanglesForOneToSixWindows) {
    // A PwlRect is written top, left, bottom, right, so this area is 300 high and 600 wide.
    const PwlRect a{0, 0, 300, 600};
    struct Case {
        int n;
        std::vector<PwlRect> tiles;
    };
    // Two windows stand side by side; with three the right half is split in two. From four on
    // there are two rows, and an odd count puts the extra window in the upper row, so five gives
    // three above two.
    const Case cases[] = {
        {1, {{0, 0, 300, 600}}},
        {2, {{0, 0, 300, 300}, {0, 300, 300, 600}}},
        {3, {{0, 0, 300, 300}, {0, 300, 150, 600}, {150, 300, 300, 600}}},
        {4, {{0, 0, 150, 300}, {0, 300, 150, 600}, {150, 0, 300, 300}, {150, 300, 300, 600}}},
        {5,
         {{0, 0, 150, 200},
          {0, 200, 150, 400},
          {0, 400, 150, 600},
          {150, 0, 300, 300},
          {150, 300, 300, 600}}},
        {6,
         {{0, 0, 150, 200},
          {0, 200, 150, 400},
          {0, 400, 150, 600},
          {150, 0, 300, 200},
          {150, 200, 300, 400},
          {150, 400, 300, 600}}},
    };
    for (const Case& c : cases) {
        PwlRect out[6];
        WinTileRects(c.n, a, out);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_EQ(out[i].top, c.tiles[i].top) << c.n << "/" << i;
            EXPECT_EQ(out[i].left, c.tiles[i].left) << c.n << "/" << i;
            EXPECT_EQ(out[i].bottom, c.tiles[i].bottom) << c.n << "/" << i;
            EXPECT_EQ(out[i].right, c.tiles[i].right) << c.n << "/" << i;
        }
    }
    // Integer thirds of an odd area.
    PwlRect out[6];
    // The area starts at 10 and is 101 wide and high. The thirds fall at 10 + 101 / 3 = 43 and 10
    // + 202 / 3 = 77; doubling the rounded third instead would give 76. The lower row starts at 10
    // + 101 / 2 = 60.
    WinTileRects(5, PwlRect{10, 10, 111, 111}, out);
    EXPECT_EQ(out[1].left, 43);
    EXPECT_EQ(out[2].left, 77);
    EXPECT_EQ(out[3].top, 60);
}

// Each window is half as high and half as wide as the area and is moved 20 right and 30 down from
// the one before. The steps do not start over within these seven: window 6 lies at top 180 and
// left 120.
TEST(Tiling, CascadePositions) {
    const PwlRect a{0, 0, 400, 800};
    for (int i = 0; i < 7; ++i) {
        PwlRect r = WinCascadeRect(i, a, 20, 30);
        EXPECT_EQ(r.top, 30 * i);
        EXPECT_EQ(r.left, 20 * i);
        EXPECT_EQ(r.bottom - r.top, 200);
        EXPECT_EQ(r.right - r.left, 400);
    }
}

TEST(Tiling, SevenWindowsMoveOnlyTheFirstSix) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    pwl_attr_set(nullptr, kPwlAttrMdiMode, 0);
    std::vector<PwlWindow*> w;
    for (int i = 0; i < 7; ++i) w.push_back(FrameRun::window(kWinKindMap));
    PwlRect before{}, after{};
    pwl_win_get_outer_rect(w[6], &before);
    // The count covers all seven documents although WinTile places no more than six of them.
    ASSERT_EQ(WinTileDocuments(nullptr, 0), 7);
    EXPECT_EQ(WinTile(), 1);
    pwl_win_get_outer_rect(w[6], &after);
    EXPECT_EQ(before.top, after.top);
    EXPECT_EQ(before.left, after.left);
    // The first six share the area: the first and fourth are one above the other.
    PwlRect r0{}, r3{};
    pwl_win_get_outer_rect(w[0], &r0);
    pwl_win_get_outer_rect(w[3], &r3);
    EXPECT_EQ(r0.left, r3.left);
    EXPECT_LT(r0.top, r3.top);
}

TEST(Tiling, DefaultPlacementCountsModuloFive) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlRect area{};
    FrameGetClientArea(&area);
    PwlWindow* one = FrameRun::window(kWinKindMap);
    ASSERT_TRUE(one);
    std::vector<PwlRect> placed;
    for (int i = 0; i < 6; ++i) {
        PwlRect r{0, 0, 0, 0};
        WinDefaultPlacement(&r, 0);
        placed.push_back(r);
    }
    EXPECT_EQ(placed[0].top, area.top + 5);
    EXPECT_EQ(placed[0].left, area.left + 5);
    EXPECT_GT(placed[1].top, placed[0].top);
    EXPECT_EQ(placed[5].top, placed[0].top);  // the sixth is the first step again
    // A zero size asks for half the area, but never less than 48 pixels.
    EXPECT_EQ(placed[0].bottom - placed[0].top, std::max(48, (area.bottom - area.top) / 2));
    // A small window with extra width.
    PwlRect small{100, 100, 130, 130};
    WinDefaultPlacement(&small, 100);
    // The 30-pixel sides are first raised to the minimum of 48, then the extra 100 goes to the
    // width alone. A position that was given, here 100, is kept.
    EXPECT_EQ(small.right - small.left, 148);
    EXPECT_EQ(small.bottom - small.top, 48);
    EXPECT_EQ(small.top, 100);
    // A drop point is used once.
    WinRequestPlacement(250, 40);
    PwlRect dropped{0, 0, 0, 0};
    WinDefaultPlacement(&dropped, 0);
    EXPECT_EQ(dropped.left, 250);
    EXPECT_EQ(dropped.top, 40);
    PwlRect next{0, 0, 0, 0};
    WinDefaultPlacement(&next, 0);
    EXPECT_NE(next.left, 250);
    // Near the 16-bit end the size holds.
    PwlRect far{32700, 32700, 0, 0};
    WinDefaultPlacement(&far, 0);
    // 32700 plus the height would pass 32767, the largest 16-bit coordinate. The rectangle is
    // therefore moved back from the limit and not cut at it, as the unchanged width shows.
    EXPECT_EQ(far.bottom, 32767);
    EXPECT_EQ(far.right - far.left, std::max(48, (area.right - area.left) / 2));
}

TEST(Tiling, ArrangeIconsWithoutDocumentAreaDoesNothing) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    pwl_attr_set(nullptr, kPwlAttrMdiMode, 0);
    EXPECT_EQ(WinArrangeIcons(), 0);
}

TEST(Tiling, RectFitScreenKeepsTheSize) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlRect r{-50, -300, 50, -200};
    RectFitScreen(&r);
    // The rectangle lies above and to the left of the screen. Its top moves to 2 and its right
    // edge to 2, so the left becomes -98 and only a narrow strip reaches the screen from the side.
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_EQ(r.right - r.left, 100);
}

// ---- Middle-button pan and the wheel ----

TEST(Pan, StepAmountsAndCursors) {
    struct Case {
        int dx, dy;
        double v, h;
        int32_t cursor;
    };
    // Each axis is judged alone: up to 15 pixels give no movement, 16 to 70 the small step and 71
    // or more the large one. Moving up gives a positive v, moving right a positive h. The cursors
    // run clockwise from 148 for up through 150 right, 152 down and 154 left to 155, and 156 is
    // the one for standing still.
    const Case cases[] = {
        {0, 0, 0, 0, 156},      {15, -15, 0, 0, 156},     {16, 0, 0, 2, 150},   {-16, 0, 0, -2, 154},
        {0, -16, 2, 0, 148},    {0, 16, -2, 0, 152},      {70, 0, 0, 2, 150},   {71, 0, 0, 20, 150},
        {80, -80, 20, 20, 149}, {-80, 80, -20, -20, 153}, {20, 30, -2, 2, 151}, {-20, -30, 2, -2, 155},
    };
    for (const Case& c : cases) {
        double v = 0, h = 0;
        int32_t cursor = 0;
        PanStepAmounts(c.dx, c.dy, 2, 20, &v, &h, &cursor);
        EXPECT_DOUBLE_EQ(v, c.v) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(h, c.h) << c.dx << "," << c.dy;
        EXPECT_EQ(cursor, c.cursor) << c.dx << "," << c.dy;
    }
}

TEST(Pan, ClickLeavesThePanRunningUntilTheNextClick) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    PanStart(map, 100, 100);
    PanMouseMove(105, 100);  // 5 pixels sideways is still a click
    PanEnd();
    EXPECT_TRUE(PanGetState()->sticky);
    // Dynamic tooltips are off for as long as the pan runs and come back when it ends.
    EXPECT_FALSE(TooltipDynamicEnabled());
    // The map moves by the view width's hundredth near the marker, tenth further out.
    AutoScrollStepAt(120, 100);
    // The view width of 200 makes the steps 2 and 20. The call before this one lay 20 pixels to
    // the right and gives 2 sideways; this one lies 80 pixels up and gives 20 vertically.
    AutoScrollStepAt(100, 20);
    AutoScrollStepAt(108, 108);  // inside the dead zone: nothing
    ASSERT_EQ(run.map.pans.size(), 2u);
    EXPECT_DOUBLE_EQ(run.map.pans[0].first, 0);
    EXPECT_DOUBLE_EQ(run.map.pans[0].second, 2);
    EXPECT_DOUBLE_EQ(run.map.pans[1].first, 20);
    EXPECT_EQ(PanGetState()->cursor, 156);
    // With a pan already running, this press is the click that ends it and does not start another.
    // The step after it must therefore leave the list of pans at two.
    PanStart(map, 100, 100);
    PanEnd();
    EXPECT_FALSE(PanGetState()->sticky);
    EXPECT_TRUE(TooltipDynamicEnabled());
    AutoScrollStepAt(200, 100);
    EXPECT_EQ(run.map.pans.size(), 2u);
}

TEST(Pan, DragPansOnlyWhileHeld) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    PanStart(map, 50, 50);
    PanMouseMove(50, 56);  // 6 pixels down makes a drag
    EXPECT_TRUE(PanGetState()->dragged);
    EXPECT_FALSE(PanGetState()->sticky);
    // After a drag the release ends the pan and lets go of the window, whereas after a click the
    // pan would stay.
    PanEnd();
    EXPECT_FALSE(PanGetState()->buttonDown);
    EXPECT_FALSE(PanGetState()->window);
}

// A layout is neither map nor browser, so the press is ignored and there is nothing to cancel
// afterwards.
TEST(Pan, OtherKindsDoNotPan) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* layout = FrameRun::window(kWinKindLayout);
    PanStart(layout, 10, 10);
    EXPECT_FALSE(PanGetState()->buttonDown);
    EXPECT_FALSE(PanCancelIfActive());
}

TEST(Pan, BrowserScrollsByLines) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* browser = FrameRun::window(kWinKindBrowser);
    KindLog::calls().clear();
    PanStart(browser, 100, 100);
    // A browser moves by whole lines and is stepped at 300 milliseconds, where a map is stepped at
    // 30.
    EXPECT_EQ(AutoScrollInterval(), 300u);
    AutoScrollStepAt(100, 120);  // near: 3 lines down
    // Each line is a scroll event of its own, so the distance is found by counting events. An
    // offset of 20 lies in the near band and gives 3; 100 lies in the far band and gives 7.
    int down = 0;
    for (const KindCall& c : KindLog::of(browser))
        if (c.kind == kPwlEvVScroll) ++down;
    EXPECT_EQ(down, 3);
    KindLog::calls().clear();
    AutoScrollStepAt(200, 100);  // far right: 7 lines
    int right = 0;
    for (const KindCall& c : KindLog::of(browser))
        if (c.kind == kPwlEvHScroll) ++right;
    EXPECT_EQ(right, 7);
    EXPECT_TRUE(PanCancelIfActive());
}

TEST(Wheel, NotchesZoomMapsAndControlScrolls) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    // Three deltas of 40 make one notch; 120 makes one at once.
    EXPECT_TRUE(HookMouseWheel(40, map, 0, 5, 5));
    EXPECT_TRUE(HookMouseWheel(40, map, 0, 5, 5));
    // 80 of the 120 units are collected so far. The message already counts as handled, although
    // the map has not zoomed.
    EXPECT_TRUE(run.map.zooms.empty());
    EXPECT_TRUE(HookMouseWheel(40, map, 0, 5, 5));
    ASSERT_EQ(run.map.zooms.size(), 1u);
    EXPECT_EQ(run.map.zooms[0], 120);  // one notch in
    HookMouseWheel(-120, map, 0, 5, 5);
    EXPECT_EQ(run.map.zooms.back(), -120);
    // Small touchpad deltas past a notch keep their rest.
    for (int i = 0; i < 17; ++i) HookMouseWheel(8, map, 0, 5, 5);
    // 17 * 8 is 136: one notch of 120, the third zoom in the list, and a rest of 16 that waits for
    // the next message.
    EXPECT_EQ(run.map.zooms.size(), 3u);
    EXPECT_EQ(WheelAccumulator(), 16);
    // Ctrl scrolls by lines instead.
    KindLog::calls().clear();
    size_t zooms = run.map.zooms.size();
    HookMouseWheel(-120, map, 1, 5, 5);
    // With the fourth argument set the notch must not reach the map's wheel operation as well, so
    // the number of zooms is compared with the one taken before.
    EXPECT_EQ(run.map.zooms.size(), zooms);
    ASSERT_FALSE(KindLog::of(map).empty());
    EXPECT_EQ(KindLog::of(map).back().kind, kPwlEvVScroll);
}

TEST(Wheel, ThreeDWindowsZoomTheirCamera) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKind3D);
    HookMouseWheel(-120, w, 0, 0, 0);
    ASSERT_EQ(run.map.wheel3d.size(), 1u);
    EXPECT_EQ(run.map.wheel3d[0], -120);
}

TEST(Wheel, TheWheelEndsAPan) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    PanStart(map, 10, 10);
    PanEnd();
    ASSERT_TRUE(PanGetState()->sticky);
    // The notch is used up by ending the pan: it is reported as handled but does not zoom.
    EXPECT_TRUE(HookMouseWheel(120, map, 0, 0, 0));
    EXPECT_FALSE(PanGetState()->sticky);
    EXPECT_TRUE(run.map.zooms.empty());
}

// ---- Tooltips ----

uint32_t gNow = 0;
// The tooltip code reads cursor and screen from these through the FakeClock platform, in screen
// coordinates. They outlive a test, so one that changes the screen size has to put it back.
int gCursorH = 0, gCursorV = 0;
int gScreenW = 1000, gScreenH = 800;

// Replaces time, cursor and screen for the tooltip code by the globals above. It has no destructor
// of its own; ChromeRun's removes the platform, so a test needs both objects.
struct FakeClock {
    FakeClock() {
        gNow = 1000;
        TooltipPlatform p{[]() { return gNow; },
                          [](int* h, int* v) {
                              *h = gCursorH;
                              *v = gCursorV;
                          },
                          [](int* w, int* h) {
                              *w = gScreenW;
                              *h = gScreenH;
                          }};
        TooltipSetPlatform(&p);
    }
    // Time moves in steps of 10 with a poll after each, as a running message loop would do it, and
    // ms is in effect rounded up to the next ten. One large jump would poll only once and miss the
    // steps between arming, showing and hiding.
    void advance(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            gNow += 10;
            TooltipPoll();
        }
    }
};

// Tests think in the window's own coordinates while the tooltip platform reports screen ones, so
// the point is translated through the toolkit's screen record.
void CursorAtClient(PwlWindow* w, int h, int v) {
    PwlPoint p = pwl_point_make(static_cast<int16_t>(h), static_cast<int16_t>(v));
    pwl_win_translate_points(w, reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord)), &p,
                             1);
    gCursorH = pwl_point_h(p);
    gCursorV = pwl_point_v(p);
}

TEST(Tooltip, AppearsAfterTheLongDelayThenTheShortOne) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    FakeClock clock;
    PwlWindow* w = FrameRun::window(kWinKindMap);
    PwlRect button{0, 0, 20, 20};
    CursorAtClient(w, 5, 5);
    ASSERT_TRUE(TooltipShow(w, "Zoom In", &button, 0));
    EXPECT_EQ(TooltipInterval(), 800u);
    // The long delay is 800: at 790 the tooltip is still hidden, and the 20 more carry it past.
    clock.advance(790);
    EXPECT_FALSE(TooltipVisible());
    clock.advance(20);
    EXPECT_TRUE(TooltipVisible());
    EXPECT_STREQ(TooltipShownText(), "Zoom In");
    EXPECT_EQ(TooltipInterval(), 50u);
    // The next button while one shows: the short delay.
    PwlRect next{0, 20, 20, 40};
    CursorAtClient(w, 25, 5);
    // The last argument asks for the short delay, which is granted only while a tooltip is
    // showing; the next test passes it with none shown and gets 800.
    ASSERT_TRUE(TooltipShow(w, "Zoom Out", &next, 1));
    EXPECT_EQ(TooltipInterval(), 200u);
    clock.advance(210);
    EXPECT_STREQ(TooltipShownText(), "Zoom Out");
    // Leaving the rectangle hides it at the next poll.
    CursorAtClient(w, 100, 100);
    // 60 is enough for one poll at the interval of 50 used while a tooltip shows.
    clock.advance(60);
    EXPECT_FALSE(TooltipArmed());
}

TEST(Tooltip, LeavingBeforeTheDelayShowsNothing) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    FakeClock clock;
    PwlWindow* w = FrameRun::window(kWinKindMap);
    PwlRect button{0, 0, 20, 20};
    CursorAtClient(w, 5, 5);
    ASSERT_TRUE(TooltipShow(w, "Pan", &button, 1));  // nothing shows: the long delay
    EXPECT_EQ(TooltipInterval(), 800u);
    // The cursor leaves while the tooltip is armed but not yet shown. When the delay runs out, the
    // position is looked at again and the tooltip is dropped instead of shown.
    CursorAtClient(w, 50, 50);
    clock.advance(810);
    EXPECT_FALSE(TooltipArmed());
}

TEST(Tooltip, ClicksKeysAndTheWheelHideItButNotARightClick) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    FakeClock clock;
    PwlWindow* w = FrameRun::window(kWinKindMap);
    PwlRect button{0, 0, 20, 20};
    CursorAtClient(w, 5, 5);
    const uint32_t hiding[] = {PWLM_LBUTTONDOWN, PWLM_KEYDOWN, PWLM_CHAR, 0x20A, PWLM_COMMAND};
    for (uint32_t m : hiding) {
        // Each message needs a tooltip that is really showing, so it is armed and waited for anew
        // in every round. The right click is tried first, because it must leave the tooltip in
        // place for the message under test.
        ASSERT_TRUE(TooltipShow(w, "Select", &button, 0));
        clock.advance(810);
        ASSERT_TRUE(TooltipVisible());
        EXPECT_FALSE(TooltipFilterMessage(PWLM_RBUTTONDOWN));
        EXPECT_TRUE(TooltipVisible());
        EXPECT_TRUE(TooltipFilterMessage(m)) << m;
        EXPECT_FALSE(TooltipArmed()) << m;
    }
}

TEST(Tooltip, TwoLinesAndTheScreenCorner) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    FakeClock clock;
    PwlWindow* w = FrameRun::window(kWinKindMap);
    PwlRect button{0, 0, 20, 20};
    CursorAtClient(w, 5, 5);
    ASSERT_TRUE(TooltipShow(w, "a", &button, 0));
    clock.advance(810);
    PwlRect one = TooltipWindowRect();
    ASSERT_TRUE(TooltipShow(w, "a\nlonger line", &button, 0));
    clock.advance(810);
    PwlRect two = TooltipWindowRect();
    // The outer 2 pixels are the border, one on each side. Without it two lines are 2 pixels less
    // than twice one line: a single-line window 18 high has 16 inside, two lines have 30 inside
    // and a window of 32.
    EXPECT_EQ((two.bottom - two.top) - 2, 2 * ((one.bottom - one.top) - 2) - 2);
    EXPECT_GT(two.right - two.left, one.right - one.left);
    // Near the bottom-right corner it opens inside the screen.
    gScreenW = gCursorH + 5;
    gScreenH = gCursorV + 5;
    ASSERT_TRUE(TooltipShow(w, "corner", &button, 0));
    clock.advance(810);
    PwlRect c = TooltipWindowRect();
    // Only 5 pixels are left to the right of and below the cursor, so the window is pushed back
    // until its edges meet those of the screen.
    EXPECT_EQ(c.right, gScreenW);
    EXPECT_EQ(c.bottom, gScreenH);
    // Later tests read the same globals and count on the large screen.
    gScreenW = 1000;
    gScreenH = 800;
}

TEST(Tooltip, StatusHelpWhileShown) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    FakeClock clock;
    PwlWindow* w = FrameRun::window(kWinKindMap);
    PwlRect button{0, 0, 20, 20};
    CursorAtClient(w, 5, 5);
    // The separator here is a backslash followed by the letter n, two characters, and not a line
    // feed. Only the part before it reaches the status bar.
    TooltipSetText("Zooms in on the map\\nZoom In");
    ASSERT_TRUE(TooltipShow(w, "Zoom In", &button, 0));
    clock.advance(810);
    EXPECT_STREQ(StatusBarMessage(), "Zooms in on the map");
    EXPECT_FALSE(StatusBarPanesDrawn());
    TooltipHide();
    EXPECT_TRUE(StatusBarPanesDrawn());
    // The help text was set apart from the tooltip itself, and hiding the tooltip is not relied on
    // to clear it.
    TooltipSetText(nullptr);
}

TEST(Tooltip, DynamicTooltipsFollowTheirSetting) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    FakeClock clock;
    PwlWindow* w = FrameRun::window(kWinKindMap);
    PwlRect r{0, 0, 50, 50};
    CursorAtClient(w, 5, 5);
    // A dynamic tooltip asks for its text through this function, which fills the buffer and
    // returns the length, 7 for "12.5 km". With neither a text nor a function there is nothing to
    // show and the call is refused.
    auto text = [](char* b, int32_t n) -> int32_t {
        std::snprintf(b, n, "12.5 km");
        return 7;
    };
    EXPECT_FALSE(TooltipShowDynamic(w, "", &r, 0, nullptr));
    ASSERT_TRUE(TooltipShowDynamic(w, "", &r, 0, text));
    clock.advance(810);
    EXPECT_STREQ(TooltipShownText(), "12.5 km");
    // Switching the setting off also takes down the tooltip that is showing. It is global, so it
    // is switched on again at the end.
    TooltipSetDynamicEnabled(0);
    EXPECT_FALSE(TooltipArmed());
    EXPECT_FALSE(TooltipShowDynamic(w, "", &r, 0, text));
    TooltipSetDynamicEnabled(1);
}

// ---- Toolbar manager ----

struct Pads {
    std::vector<PwlWindow*> pads;
    // All pads are 30 high and 60 wide, which is what the row height of 30 in the docking test
    // goes with.
    explicit Pads(int n) {
        for (int i = 0; i < n; ++i) {
            PwlRect r{0, 0, 30, 60};
            PwlWindow* p = WinCreate({.rect = &r,
                                      .title = "pad",
                                      .layerType = kPwlTypeDocument,
                                      .background = -3,
                                      .kind = kWinKindButtonPad});
            pads.push_back(p);
        }
    }
};

// Docked rectangles are relative to the toolbar manager's window while a drop point is given in
// screen coordinates, so the point is translated before use.
PwlPoint ScreenPoint(int h, int v) {
    PwlPoint p = pwl_point_make(static_cast<int16_t>(h), static_cast<int16_t>(v));
    pwl_win_translate_points(
        ToolbarMgrWindow(), reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord)), &p, 1);
    return p;
}

TEST(ToolbarMgr, DockingBuildsRowsAndUndockingClosesThem) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(ToolbarMgrCreate());
    EXPECT_EQ(ToolbarRowHeight(), 30);
    // Neighbouring rows share one pixel line, so two rows of 30 take 59 and not 60.
    EXPECT_EQ(ToolbarHeightFor(2), 59);
    Pads p(4);
    ToolbarMgrRec* r = ToolbarMgrRecord();
    // Without a point and without a remembered row: a new last row.
    EXPECT_EQ(ToolbarDock(p.pads[0], kDockDockShow, nullptr), 1);
    // The result is the number of rows after the change and not the row of the pad: joining the
    // first row further down still gives 2. A refused call gives 0.
    EXPECT_EQ(ToolbarDock(p.pads[1], kDockDockShow, nullptr), 2);
    EXPECT_EQ(r->slots[0][0], p.pads[0]);
    EXPECT_EQ(r->slots[1][0], p.pads[1]);
    EXPECT_TRUE(ToolbarPadStateOf(p.pads[0])->docked);
    // Dropped on the right half of the middle of the first row's pad: after it.
    const PwlRect& d0 = ToolbarPadStateOf(p.pads[0])->dockedRect;
    PwlPoint right = ScreenPoint(d0.right - 5, (d0.top + d0.bottom) / 2);
    EXPECT_EQ(ToolbarDock(p.pads[2], kDockDockShow, &right), 2);
    EXPECT_EQ(r->slots[0][1], p.pads[2]);
    // Pads in a row overlap by one pixel just as the rows do, hence the left edge at the
    // neighbour's right minus 1.
    EXPECT_EQ(ToolbarPadStateOf(p.pads[2])->dockedRect.left, d0.right - 1);
    // Dropped on the upper quarter of a pad: a new row above it.
    const PwlRect& d1 = ToolbarPadStateOf(p.pads[1])->dockedRect;
    PwlPoint upper = ScreenPoint(d1.left + 5, d1.top + 1);
    EXPECT_EQ(ToolbarDock(p.pads[3], kDockDockShow, &upper), 3);
    EXPECT_EQ(r->slots[1][0], p.pads[3]);
    EXPECT_EQ(r->slots[2][0], p.pads[1]);
    // Undocking the only pad of a row moves the rows below it up.
    EXPECT_EQ(ToolbarDock(p.pads[3], kDockUndockShow, nullptr), 2);
    EXPECT_EQ(r->slots[1][0], p.pads[1]);
    // The first row holds two pads, so taking one out keeps the row and the count stays at 2. The
    // pad left behind moves up to slot 0 and to the left edge.
    EXPECT_EQ(ToolbarDock(p.pads[0], kDockUndockShow, nullptr), 2);
    EXPECT_EQ(r->slots[0][0], p.pads[2]);
    EXPECT_EQ(ToolbarPadStateOf(p.pads[2])->dockedRect.left, 0);
    EXPECT_EQ(ToolbarDock(p.pads[2], kDockUndockShow, nullptr), 1);
    EXPECT_EQ(r->slots[0][0], p.pads[1]);
    EXPECT_EQ(ToolbarPadStateOf(p.pads[1])->dockedRect.top, 0);
    EXPECT_FALSE(ToolbarPadStateOf(p.pads[2])->docked);
    // Docked again without a point: back to its remembered row and slot.
    EXPECT_EQ(ToolbarDock(p.pads[2], kDockDockShow, nullptr), 1);
    // The pad was last at slot 0 of the first row and takes that place again; the pad that had
    // moved there is pushed on to slot 1.
    EXPECT_EQ(r->slots[0][0], p.pads[2]);
    EXPECT_EQ(r->slots[0][1], p.pads[1]);
    EXPECT_EQ(ToolbarDock(p.pads[0], 7, nullptr), 0);  // no such mode
}

TEST(ToolbarMgr, PadsThatMayNotDockStayOut) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(ToolbarMgrCreate());
    Pads p(1);
    ToolbarPadStateOf(p.pads[0])->dockable = 0;
    EXPECT_EQ(ToolbarDock(p.pads[0], kDockDockShow, nullptr), 0);
    EXPECT_EQ(ToolbarManagerRowCount(), 0);
}

TEST(ToolbarMgr, SixRowsAlwaysJoinTheRowUnderThePoint) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(ToolbarMgrCreate());
    Pads p(7);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(ToolbarDock(p.pads[i], kDockDockShow, nullptr), i + 1);
    const PwlRect& d = ToolbarPadStateOf(p.pads[2])->dockedRect;
    PwlPoint upper = ScreenPoint(d.left + 2, d.top + 1);
    // A drop on the upper edge would open a new row, but six is the limit. The pad joins the row
    // it was dropped on instead, and since the point lies at the left end it goes in front of the
    // pad already there.
    EXPECT_EQ(ToolbarDock(p.pads[6], kDockDockShow, &upper), 6);
    EXPECT_EQ(ToolbarMgrRecord()->slots[2][0], p.pads[6]);
    EXPECT_EQ(ToolbarMgrRecord()->slots[2][1], p.pads[2]);
}

}  // namespace

// ---- Shortcut menus and the frame's layout ----
namespace {

// Takes the place of the user's pick in the tracker below: 0 means the menu was closed without a
// choice, any other value is the popup id of an entry.
int32_t gChoice = 0;
int32_t ChooseRemembered(PwlWindow*, const ShortcutPopup*, int, int) {
    return gChoice;
}

TEST(Shortcut, MenusByWindowKind) {
    struct Case {
        int32_t kind;
        int variant;
        int32_t menu;
    };
    // The variant separates two menus of one kind: a browser has 18 or 22, a graph 24 or 20. A
    // menu number of 0 means that the kind has no shortcut menu.
    const Case cases[] = {{kWinKindMap, 0, 17},       {kWinKindBrowser, 0, 18},    {kWinKindBrowser, 1, 22},
                          {kWinKindLayout, 0, 19},    {kWinKindGraph, 1, 20},      {kWinKindGraph, 0, 24},
                          {kWinKindStatement, 0, 21}, {kWinKindCartLegend, 0, 23}, {kWinKind3D, 0, 25},
                          {kWinKindInfo, 0, 0},       {kWinKindMessage, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(ShortcutMenuIdFor(c.kind, c.variant), c.menu) << c.kind;
}

TEST(Shortcut, SeparatorsUseNoIdsAndChoicesBecomeCommands) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    MenuInitDefinitions();
    ASSERT_TRUE(ShortcutMenuOwnerCreate());
    ASSERT_TRUE(ShortcutMenuPopup(0));  // the default menu is defined at once
    // Items are divided by semicolons. The number after the closing bracket is the command, the
    // text after the question mark its help, and "(-" stands for a separator. Pan is given no
    // help, which the check with id 2 below depends on.
    ASSERT_TRUE(MenuCreateRecord(17, "Map;&Zoom In)1705?Zoom in on the map;(-;&Pan)1702;"));
    PwlWindow* map = FrameRun::window(kWinKindMap);
    pwl_win_set_front(map);
    FrameRun::pump();
    ASSERT_EQ(GetFrontWindow(), map);
    gChoice = 0;
    ShortcutSetTracker(ChooseRemembered);
    ASSERT_TRUE(ShortcutMenuTrack(map, 10, 10));
    EXPECT_EQ(ShortcutMenuShownId(), 17);
    const ShortcutPopup* popup = ShortcutMenuPopup(1);
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->size(), 3u);
    // Popup ids count only the entries that can be chosen. Pan is the third entry but has id 2,
    // because the separator takes none, so an id must not be used as an index into the popup.
    EXPECT_EQ((*popup)[0].popupId, 1);
    EXPECT_TRUE((*popup)[1].separator);
    EXPECT_EQ((*popup)[2].popupId, 2);
    // Highlighting shows the help, or brings the panes back without one.
    ASSERT_TRUE(CreateStatusBar());
    StatusBarShow(1);
    ShortcutMenuHelp(1);
    EXPECT_STREQ(StatusBarMessage(), "Zoom in on the map");
    ShortcutMenuHelp(2);
    EXPECT_TRUE(StatusBarPanesDrawn());
    // Choosing sends the command to the front window.
    KindLog::calls().clear();
    // Id 2 must come out as command 1702. The log was emptied just before, so a matching call can
    // only come from this choice.
    gChoice = 2;
    ASSERT_TRUE(ShortcutMenuTrack(map, 10, 10));
    bool sent = false;
    for (const KindCall& c : KindLog::of(map))
        if (c.command == 1702) sent = true;
    EXPECT_TRUE(sent);
    ShortcutSetTracker(nullptr);
    ShortcutMenusFree();
}

TEST(Shortcut, UndefinedMenusFallBackToTheDefault) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    // The browser's own shortcut menu left undefined.
    ResSetTestText(kStrShortcutBrowser, "");
    MenuInitDefinitions();
    // The empty text is needed only while MenuInitDefinitions reads it. It is taken back at once,
    // so that the next set of definitions has the browser's menu again.
    ResSetTestText(kStrShortcutBrowser, nullptr);
    ASSERT_TRUE(ShortcutMenuOwnerCreate());
    PwlWindow* browser = FrameRun::window(kWinKindBrowser);
    pwl_win_set_front(browser);
    FrameRun::pump();
    ASSERT_TRUE(ShortcutMenuTrack(browser, 5, 5));
    EXPECT_EQ(ShortcutMenuShownId(), 16);
    // Not the front window: no menu.
    PwlWindow* other = FrameRun::window(kWinKindMap);
    pwl_win_set_front(browser);
    FrameRun::pump();
    EXPECT_FALSE(ShortcutMenuTrack(other, 5, 5));
    ShortcutMenusFree();
}

TEST(FrameLayout, StatusBarBelowToolbarsAbove) {
    const PwlRect client{0, 0, 500, 800};
    // The bar takes 22 from the bottom, 500 - 22 = 478, and the toolbars take 59 from the top,
    // which leaves the documents the band from 59 to 478.
    FrameLayout l = FrameLayoutFor(client, 1, 22, 59);
    EXPECT_EQ(l.statusBar.top, 478);
    EXPECT_EQ(l.statusBar.bottom, 500);
    EXPECT_EQ(l.toolbars.bottom, 59);
    EXPECT_EQ(l.documents.top, 59);
    EXPECT_EQ(l.documents.bottom, 478);
    EXPECT_EQ(l.documents.right, 800);
    // The height of 22 is still passed for a hidden bar and must not count.
    FrameLayout hidden = FrameLayoutFor(client, 0, 22, 0);
    EXPECT_EQ(hidden.documents.top, 0);
    EXPECT_EQ(hidden.documents.bottom, 500);
}

}  // namespace

// ---- The program's edit controls ----
namespace {

TEST(EditCtl, TabAndEnterTypeTheirCharacters) {
    struct Case {
        int32_t key;
        int ctrl;
        Flag16 mapped;
        int32_t character;
        uint32_t data;
    };
    // Enter arrives as character 10, a line feed, and Tab as 9. With Ctrl held neither is mapped.
    // The outputs mean something only when the function returns true, so they are compared only
    // then.
    const Case cases[] = {{9, 0, 1, 9, 0x000F0001}, {13, 0, 1, 10, 0x401C0001}, {13, 1, 0, 0, 0},
                          {9, 1, 0, 0, 0},          {65, 0, 0, 0, 0},           {27, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        int32_t ch = 0;
        uint32_t data = 0;
        EXPECT_EQ(EditCtlKeyChar(c.key, c.ctrl, &ch, &data), c.mapped) << c.key;
        if (c.mapped) {
            EXPECT_EQ(ch, c.character);
            EXPECT_EQ(data, c.data);
        }
    }
}

TEST(EditCtl, HideTwiceShowOnce) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKindBrowser);
    PwlRect r{5, 5, 25, 105};
    ProgEditCtl* c = CtlCreate(&r, w, 77, 1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(CtlIsVisible(c));
    CtlHide(c);
    CtlHide(c);
    EXPECT_FALSE(CtlIsVisible(c));
    // Hiding is not counted: after two hides a single show has to make the control visible.
    CtlShowAt(c, &r, 1);
    EXPECT_TRUE(CtlIsVisible(c));
    EXPECT_FALSE(CtlIsVisible(nullptr));
    PwlEvent enter{};
    enter.kind = kPwlEvChar;
    enter.key.key = 13;
    // The return value says whether the key was used up. Enter is taken by the handler, while an
    // ordinary letter is left to the caller.
    EXPECT_TRUE(EditCtlEventHandler(w, c, &enter));
    enter.key.key = 'a';
    EXPECT_FALSE(EditCtlEventHandler(w, c, &enter));
    // The pointer is passed by address so that it can be set to null along with the control.
    CtlDestroy(&c);
    EXPECT_EQ(c, nullptr);
}

}  // namespace

// ---- Help ----
namespace {

std::vector<std::string> gOpened;
// Takes the viewer's place and keeps the paths. Returning 1 says that the page was opened, so the
// program does not fall back on its own window.
Flag16 RecordOpen(const char* path) {
    gOpened.emplace_back(path);
    return 1;
}

TEST(Help, TopicsMapToTheProgramsPages) {
    EXPECT_EQ(HelpMapTopic(0), 600);
    EXPECT_EQ(HelpMapTopic(66200), 66156);
    // 66235 still leads to the shared page 66156; the next number is already a topic of its own.
    EXPECT_EQ(HelpMapTopic(66235), 66156);
    EXPECT_EQ(HelpMapTopic(66236), 66236);
    ASSERT_TRUE(HelpInit()) << "the help pages lie beside the program";
    gOpened.clear();
    HelpSetOpener(RecordOpen);
    ASSERT_TRUE(ShowHelpTopic(1, 0));
    ASSERT_TRUE(ShowHelpTopic(1, 301));
    ASSERT_TRUE(ShowHelpTopic(1, 4242));  // no page of its own: the index
    ASSERT_EQ(gOpened.size(), 3u);
    EXPECT_EQ(OrvTestLastPart(gOpened[0]), "600.html");
    EXPECT_EQ(OrvTestLastPart(gOpened[1]), "301.html");
    EXPECT_EQ(OrvTestLastPart(gOpened[2]), "index.html");
    // Every kind's topic has its page.
    for (int kind = 0; kind < 29; ++kind) {
        int32_t topic = HelpTopicForKind(kind);
        // Kinds without a topic give 0 and have no page to look for. Topics 304 and 307 are passed
        // over too, so nothing is checked here about their pages.
        if (!topic || topic == 304 || topic == 307) continue;
        char path[600];
        ASSERT_TRUE(HelpTopicPath(1, topic, path, sizeof path));
        EXPECT_EQ(OrvTestLastPart(path), std::to_string(topic) + ".html") << kind;
    }
    HelpSetOpener(nullptr);
}

TEST(Help, AlternativeFilesAndUnavailableHelp) {
    ASSERT_TRUE(HelpInit());
    gOpened.clear();
    HelpSetOpener(RecordOpen);
    // A path that does not exist leaves none: kind 4 uses the program's pages.
    EXPECT_FALSE(HelpSetAltFile("no-such-help.html", 0));
    ASSERT_TRUE(ShowHelpTopic(kHelpKindAlternative, 301));
    EXPECT_EQ(OrvTestLastPart(gOpened.back()), "301.html");
    // A selected alternative without a file makes help unavailable.
    HelpSetAltFile(nullptr, 0);
    HelpSelectFile();
    EXPECT_FALSE(HelpAvailable());
    size_t before = gOpened.size();
    EXPECT_FALSE(HelpContents(1));
    EXPECT_FALSE(HelpSearch("map"));
    // Returning false is not enough: the opener must not have been called either, so the list
    // keeps its length.
    EXPECT_EQ(gOpened.size(), before);
    // Help mode cannot be switched on while no help is available, so the getter still answers no.
    HelpModeSet(1);
    EXPECT_FALSE(HelpModeGet());
    // Leaves the empty alternative and makes the program's own pages available to later tests.
    HelpInit();
    HelpSetOpener(nullptr);
}

TEST(Help, PagesReadAsTextWithALinePerParagraph) {
    std::string title, text;
    ASSERT_TRUE(
        HelpPageText("<html><head><title>Orvane Help: Maps</title><style>p{}</style></head>"
                     "<body><h1>Maps</h1>\n<p>A map shows\n  layers &amp; labels.</p>"
                     "<ul><li>Zoom</li><li>Pan&#33;</li></ul></body></html>",
                     &title, &text));
    EXPECT_EQ(title, "Orvane Help: Maps");
    // The style block is dropped, a line break inside a paragraph shrinks to one blank, and both
    // the named and the numbered entity become characters. An empty line divides paragraphs, while
    // list items follow each other directly, each after "- ".
    EXPECT_EQ(text, "Maps\n\nA map shows layers & labels.\n\n- Zoom\n- Pan!");
    EXPECT_FALSE(HelpPageText(nullptr, &title, &text));
    // Each line leads where its first link does.
    std::string links;
    ASSERT_TRUE(
        HelpPageText("<body><h1>Maps</h1><ul><li><a href=\"301.html\">Browsers</a> and "
                     "<a href='302.html'>graphs</a></li><li>None</li><li><A HREF=web.html#top>Web</A>"
                     "</li></ul></body>",
                     &title, &text, &links));
    EXPECT_EQ(text, "Maps\n\n- Browsers and graphs\n- None\n- Web");
    // The links have one line for each line of the text, empty where there is none, so line n of
    // one belongs to line n of the other. The first item holds two links and only 301.html is
    // kept. Unquoted and upper-case attributes are read as well.
    EXPECT_EQ(links, "\n\n301.html\n\nweb.html#top");
}

// A result of 0 says that nothing took the page, which sends the help code to its own window.
Flag16 NoViewer(const char*) {
    return 0;
}

TEST(Help, WithoutAViewerPagesOpenInTheProgramsOwnWindow) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(HelpInit());
    HelpSetOpener(NoViewer);
    ErrClear();
    ASSERT_TRUE(ShowHelpTopic(1, 301));
    // Said once, as a notice.
    EXPECT_TRUE(ErrIsQueued(kMsgHelpNoViewer));
    PwlHelpInfo info{};
    pwl_help_info(&info);
    ASSERT_NE(info.page, nullptr);
    char title[256] = "";
    pwl_win_get_title(info.page, title, sizeof title);
    EXPECT_STREQ(title, "Orvane Help: Browser windows");
    PwlWindow* list = pwl_ctl_get(info.page, 4);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(pwl_list_count(list), 2);
    char line[256] = "";
    pwl_list_get_text(list, 0, line, sizeof line);
    EXPECT_STREQ(line, "Browser windows");
    // Lines are cut to the window's width.
    for (int i = 0; i < pwl_list_count(list); ++i) {
        pwl_list_get_text(list, i, line, sizeof line);
        EXPECT_LE(std::strlen(line), 56u) << line;
    }
    // The next page reuses the window and is not told again.
    ErrClear();
    ASSERT_TRUE(ShowHelpTopic(1, 302));
    // The queue was emptied before the second page, so a repeated notice would be seen here.
    EXPECT_FALSE(ErrIsQueued(kMsgHelpNoViewer));
    PwlHelpInfo again{};
    pwl_help_info(&again);
    EXPECT_EQ(again.page, info.page);
    // Quitting help closes the page window too; the query after it must find none.
    HelpQuit();
    pwl_help_info(&again);
    EXPECT_EQ(again.page, nullptr);
    ErrClear();
    HelpSetOpener(nullptr);
}

TEST(Help, KindsAndSystemCommands) {
    // Kinds 3 and 20 share topic 305, kinds 10 and 17 share 306. A topic of 0 means that the kind
    // has none.
    const std::pair<int32_t, int32_t> topics[] = {{2, 301}, {4, 302},  {8, 303},  {9, 304},
                                                  {3, 305}, {20, 305}, {10, 306}, {17, 306},
                                                  {6, 307}, {7, 308},  {1, 0},    {18, 0}};
    for (const auto& [kind, topic] : topics) EXPECT_EQ(HelpTopicForKind(kind), topic) << kind;
    EXPECT_FALSE(HelpIsOwnTopic(305));
    EXPECT_TRUE(HelpIsOwnTopic(600));
    EXPECT_FALSE(WinKindHasHelp(17));
    EXPECT_TRUE(WinKindHasHelp(1));
    EXPECT_TRUE(IsSystemMenuCommand(0xF063));
    EXPECT_TRUE(IsSystemMenuCommand(0xF130));
    EXPECT_FALSE(IsSystemMenuCommand(0xF070));
}

}  // namespace

// ---- Dialog control helpers ----
namespace {

TEST(DlgHelp, InsertedNamesGetTheirSeparators) {
    struct Case {
        const char* text;
        int start, end;
        int commas, blanks;
        const char* result;
        int caret;
    };
    // A separator is added only next to a neighbour that needs one: after an opening bracket,
    // after a blank or at either end there is none. The caret ends up behind the insertion and
    // whatever separator follows it: in "a, Pop, b" that is position 8, but in the "a  b" case the
    // blank was there before and the caret stays at 5.
    const Case cases[] = {
        {"x", 1, 1, 1, 0, "x, Pop", 6},     {"", 0, 0, 1, 0, "Pop", 3},
        {"Sum(", 4, 4, 1, 0, "Sum(Pop", 7}, {"x + ", 4, 4, 1, 0, "x + Pop", 7},
        {"ab", 1, 1, 1, 0, "a, Pop, b", 8}, {"()", 1, 1, 1, 0, "(Pop)", 4},
        {"ab", 1, 1, 0, 1, "a Pop b", 6},   {"a  b", 2, 2, 0, 1, "a Pop b", 5},  // blanks already there
        {"old", 0, 3, 0, 0, "Pop", 3},                                           // the selection is replaced
    };
    for (const Case& c : cases) {
        char out[512];
        int caret = -1;
        ASSERT_TRUE(EditInsertTextCompute(c.text, c.start, c.end, "Pop", 0, c.commas, c.blanks, 0, out,
                                          sizeof out, &caret))
            << c.text;
        EXPECT_STREQ(out, c.result) << c.text;
        EXPECT_EQ(caret, c.caret) << c.text;
    }
    char out[512];
    int caret = 0;
    // The limit of 6 refuses a result of exactly 6 characters, so the text has to stay shorter
    // than the limit. The cases above pass 0 and are not held to one.
    EXPECT_FALSE(EditInsertTextCompute("abcd", 4, 4, "ef", 0, 0, 0, 6, out, sizeof out, &caret));
    std::string big(510, 'a');
    // 510 and 2 characters fill the 512 bytes and leave no place for the terminator, so the
    // insertion is refused rather than cut.
    EXPECT_FALSE(EditInsertTextCompute(big.c_str(), 0, 0, "bb", 0, 0, 0, 0, out, sizeof out, &caret));
}

TEST(DlgHelp, ListFilledFromSeparatedItems) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKindBrowser);
    PwlRect r{0, 0, 80, 100};
    ASSERT_TRUE(pwl_ctl_create(kPwlCtlListBox, &r, "", w, 0, 0, 31));
    // The separator item "(-" gets no row, so four parts give three items and C sits at index 2.
    EXPECT_EQ(CtlComboFill(w, 31, "A;B;(-;C", 1), 3);
    char text[16];
    pwl_list_get_text(pwl_ctl_get(w, 31), 2, text, sizeof text);
    EXPECT_STREQ(text, "C");
    // Three items of 10 give 50, two lines more than the items need. Thirty items give 120, which
    // is the height for ten.
    EXPECT_EQ(CtlComboDropHeight(3, 10), 50);
    EXPECT_EQ(CtlComboDropHeight(30, 10), 120);
    EXPECT_EQ(CtlComboFill(w, 31, nullptr, 1), 0);
}

TEST(DlgHelp, ListItemsFoundReadAndChosen) {
    ChromeRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKindBrowser);
    PwlRect r{0, 0, 80, 100};
    ASSERT_TRUE(pwl_ctl_create(kPwlCtlListBox, &r, "", w, 0, 0, 32));
    ASSERT_EQ(CtlComboFill(w, 32, "Towns;roads;Rivers", 1), 3);
    EXPECT_EQ(CtlComboCount(w, 32), 3);
    EXPECT_EQ(CtlComboCount(w, 99), 0);  // no such control
    // Nothing chosen: the last item stands for the choice.
    EXPECT_EQ(CtlComboGetSel(w, 32), 2);
    struct Case {
        const char* text;
        int exact;
        int index;
    };
    const Case cases[] = {{"roads", 1, 1}, {"ROADS", 0, 1}, {"ROADS", 1, -1}, {"Lakes", 0, -1}};
    for (const Case& c : cases) {
        // Starting at 7 shows that a failed search writes -1 and does not just leave the index
        // alone.
        std::int32_t index = 7;
        EXPECT_EQ(CtlComboFind(w, 32, &index, c.text, c.exact), c.index >= 0 ? 1 : 0) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
    ASSERT_TRUE(CtlComboSetSel(w, 32, 1));
    // Index 3 is one past the last item. The refusal must leave the earlier selection in place, as
    // the next line checks.
    EXPECT_FALSE(CtlComboSetSel(w, 32, 3));
    EXPECT_EQ(CtlComboGetSel(w, 32), 1);
    char text[8];
    ASSERT_TRUE(CtlComboGetText(w, 32, text, sizeof text));
    EXPECT_STREQ(text, "roads");
    ASSERT_TRUE(CtlComboGetItem(w, 32, 2, text, 4));  // bounded
    // A size of 4 holds three characters and the terminator.
    EXPECT_STREQ(text, "Riv");
    EXPECT_FALSE(CtlComboGetItem(w, 32, 3, text, sizeof text));
    // A failed read empties the buffer, so text from the call before cannot be taken for an item.
    EXPECT_STREQ(text, "");
    // The list's own entry belongs to its dialog: it goes with the dialog.
    CtlComboSetExtraEntry(w, 32, 2);
    EXPECT_EQ(CtlComboExtraEntry(w, 32), 2);
    CtlComboUntrackAll(w);
    EXPECT_EQ(CtlComboExtraEntry(w, 32), -1);
    EXPECT_EQ(CtlGetNative(w, 0), w);
}

TEST(DlgHelp, SmallZonesComeFirst) {
    CursorZoneList zones;
    // The large zone goes in first and covers the other two. Finding zone 2 at (45, 45) therefore
    // shows that size decides and not the order of adding.
    ASSERT_TRUE(CursorZoneAdd(&zones, 1, 10, 11, PwlRect{0, 0, 100, 100}));
    ASSERT_TRUE(CursorZoneAdd(&zones, 2, 20, 21, PwlRect{40, 40, 50, 50}));
    ASSERT_TRUE(CursorZoneAdd(&zones, 0, 30, 31, PwlRect{0, 0, 5, 5}));
    const CursorZone* z = nullptr;
    EXPECT_EQ(CursorZoneHit(&zones, 45, 45, &z), 2);
    EXPECT_EQ(CursorZoneHit(&zones, 2, 2, &z), 1);     // a zone of id 0 is passed over
    EXPECT_EQ(CursorZoneHit(&zones, 100, 50, &z), 0);  // the right edge lies outside
    EXPECT_EQ(CursorZoneCursorAt(&zones, 45, 45, 0, 0), 20);
    // Each zone carries two cursors and the last argument picks the second. Where no zone is hit,
    // the cursor handed in comes back, as with 7 below.
    EXPECT_EQ(CursorZoneCursorAt(&zones, 45, 45, 0, 1), 21);
    EXPECT_EQ(CursorZoneCursorAt(&zones, 200, 200, 7, 0), 7);
    EXPECT_TRUE(CursorZoneFind(&zones, 1, &z));
    EXPECT_EQ(z->cursor, 10);
    EXPECT_FALSE(CursorZoneFind(&zones, 5, &z));
}

}  // namespace

namespace {

TEST(FrameChrome, TheFrameShowsItsStatusBarAtTheBottom) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(StatusBarWindow());
    EXPECT_TRUE(StatusBarIsShown());
    EXPECT_TRUE(ToolbarMgrWindow());
    StatusBarSetPaneText(2, "Ready");
    FrameRun::pump();
    PwlRect client{}, bar{};
    pwl_win_get_client_rect(FrameRun::frame(), &client);
    pwl_win_get_outer_rect(StatusBarWindow(), &bar);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.bottom - bar.top, StatusBarHeight());
    PwlRect area{};
    FrameGetClientArea(&area);
    // The document area lies under the docked pads' band, above the bar.
    EXPECT_GT(FrameTopBandsHeight(), 0);
    // Both heights are taken off the bottom here, whereas FrameLayoutFor takes only the bar's
    // height off documents.bottom and puts the toolbars' height into the top.
    EXPECT_EQ(area.bottom, client.bottom - StatusBarHeight() - FrameTopBandsHeight());
    // ORV_SHOT_DIR keeps the picture for a look (a run under xvfb-run, say).
    const char* keep = std::getenv("ORV_SHOT_DIR");
    std::string png = (keep ? std::string(keep) : OrvTestTempDir()) + "/frame_status.png";
    int menuItems = 0;
    EXPECT_GT(pwl_frame_grab_window("Orvane", png.c_str(), &menuItems), 2);
    std::printf("frame picture: %s\n", png.c_str());
    // The View menu's command hides and shows the bar.
    FrameOwnCommand(FrameRun::frame(), kCmdStatusBar);
    EXPECT_FALSE(StatusBarIsShown());
    EXPECT_FALSE(MenuCommandChecked(kCmdStatusBar));
    // The same command works both ways, so sending it again has to bring the bar back and leaves
    // the frame as it was found.
    FrameOwnCommand(FrameRun::frame(), kCmdStatusBar);
    EXPECT_TRUE(StatusBarIsShown());
}

}  // namespace

namespace {

TEST(Appearance, MinimumSizesByKind) {
    const WinMinMetrics m{20, 4, 16, 16, 14};
    int16_t w = 0, h = 0;
    WinMinTrackSize(kWinKindMap, m, 0, &w, &h);
    EXPECT_EQ(w, 64);
    // For a map this is 92.
    EXPECT_EQ(h, 20 + 8 + 64);
    WinMinTrackSize(kWinKindBrowser, m, 17.5, &w, &h);
    EXPECT_EQ(w, 64);
    // The 17.5 counts as 17 inside the doubled term: 20 + 42 + 16 + 21 = 99.
    EXPECT_EQ(h, 20 + 2 * (4 + 17) + 16 + 21);
}

TEST(Appearance, SettingsChanges) {
    struct Case {
        const char* section;
        Flag16 check, broadcast;
    };
    // A missing or empty section name says nothing about what changed, so it is treated like the
    // full "Windows" case. The print setup is dropped in all five cases, even for "intl", which
    // asks for nothing else.
    const Case cases[] = {{nullptr, 1, 1}, {"", 1, 1}, {"Windows", 1, 1}, {"fonts", 1, 0}, {"intl", 0, 0}};
    for (const Case& c : cases) {
        SettingsChange s = SettingsChangeFor(c.section);
        EXPECT_EQ(s.dropPrintSetup, 1);
        EXPECT_EQ(s.checkPrinter, c.check) << (c.section ? c.section : "null");
        EXPECT_EQ(s.broadcast, c.broadcast) << (c.section ? c.section : "null");
    }
}

}  // namespace

namespace {

TEST(PictureControls, ToggleFlipsOnlyWhenReleasedInside) {
    PicCtlState toggle;
    toggle.type = kPicToggleButton;
    toggle.width = 20;
    toggle.height = 20;
    BitmapCtlPress(&toggle, 0);
    EXPECT_TRUE(BitmapCtlPressedLook(&toggle));
    EXPECT_TRUE(BitmapCtlMove(&toggle, 25, 5));  // out: the press look goes
    EXPECT_FALSE(BitmapCtlPressedLook(&toggle));
    // The result says whether the look changed. The pointer was outside already, so moving on
    // outside changes nothing and needs no redraw.
    EXPECT_FALSE(BitmapCtlMove(&toggle, 30, 5));
    // Letting go outside is no click, so the toggle keeps its state.
    EXPECT_FALSE(BitmapCtlRelease(&toggle, 30, 5));
    EXPECT_EQ(toggle.state, kPicReleased);
    BitmapCtlPress(&toggle, 1);
    // The control is 20 by 20, so (19, 19) is the last pixel inside. This release counts as a
    // click and latches the toggle, which then looks pressed without a button held down.
    EXPECT_TRUE(BitmapCtlRelease(&toggle, 19, 19));
    EXPECT_EQ(toggle.state, kPicLatched);
    EXPECT_TRUE(BitmapCtlPressedLook(&toggle));
    // Space clicks and flips too; a release without a capture does nothing.
    EXPECT_TRUE(BitmapCtlKeyUp(&toggle, ' '));
    EXPECT_EQ(toggle.state, kPicReleased);
    EXPECT_FALSE(BitmapCtlRelease(&toggle, 5, 5));
    // A picker reports no click of its own.
    PicCtlState picker;
    picker.type = kPicPicker;
    picker.width = picker.height = 10;
    BitmapCtlPress(&picker, 0);
    EXPECT_FALSE(BitmapCtlRelease(&picker, 5, 5));
    EXPECT_FALSE(BitmapCtlKeyUp(&picker, ' '));
}

TEST(PictureControls, AnswersByType) {
    EXPECT_EQ(BitmapCtlDialogCode(kPicPushButton), 0x2000);
    EXPECT_EQ(BitmapCtlDialogCode(kPicToggleButton), 0x40);
    EXPECT_EQ(BitmapCtlDialogCode(kPicPickerAlt), 1);
    EXPECT_EQ(BitmapCtlHitTest(kPicStatic), -1);
    EXPECT_EQ(BitmapCtlHitTest(kPicPicker), 1);
    EXPECT_EQ(BitmapCtlMouseActivate(kPicStatic), 3);
    // Class names are compared without regard to case, and "RichEdit" counts as an edit control as
    // well. Either the second argument at 0 or the third at 1 is enough to turn the answer to no,
    // even for a matching name.
    EXPECT_TRUE(FocusIsEditControl("Edit", 1, 0));
    EXPECT_TRUE(FocusIsEditControl("RichEdit", 1, 0));
    EXPECT_FALSE(FocusIsEditControl("EDIT", 1, 1));
    EXPECT_FALSE(FocusIsEditControl("EDIT", 0, 0));
    EXPECT_FALSE(FocusIsEditControl("BUTTON", 1, 0));
}

}  // namespace

namespace {

// Packs a point as mouse messages carry it, v in the upper 16 bits and h in the lower. Going
// through uint16_t first keeps the sign bits of a negative h out of the upper half. Packed(10, 10)
// is 0x000A000A.
intptr_t Packed(int h, int v) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16) |
                                 static_cast<uint16_t>(h));
}

TEST(FrameChrome, WheelAndMiddleButtonThroughTheQueue) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    // A plain FrameRun does not set up the fake map, so this test does by hand what ChromeRun does
    // elsewhere, and undoes it at the end. The map is declared after the frame and goes away
    // before it.
    FakeMap map;
    gMap = &map;
    InstallFakeHooks();
    PwlWindow* w = FrameRun::window(kWinKindMap);
    ASSERT_TRUE(w && w->native);
    // The wheel distance travels in the upper 16 bits. As a 16-bit value -120 is 0xFF88, so the
    // parameter is 0xFF880000 and the receiver has to read the upper half as signed to get -120
    // back.
    pwl_queue_post(w->native, PWLM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16,
                   Packed(10, 10), 0);
    FrameRun::pump();
    ASSERT_EQ(map.zooms.size(), 1u);
    EXPECT_EQ(map.zooms[0], -120);
    // A middle click starts a pan that stays; a key ends it.
    pwl_queue_post(w->native, PWLM_MBUTTONDOWN, 0, Packed(50, 50), 0);
    pwl_queue_post(w->native, PWLM_MBUTTONUP, 0, Packed(50, 50), 0);
    FrameRun::pump();
    // Press and release fall on the same point, which counts as a click, so the pan goes on after
    // the button is up.
    EXPECT_TRUE(PanGetState()->sticky);
    EXPECT_EQ(AutoScrollInterval(), 30u);
    pwl_queue_post(w->native, PWLM_KEYDOWN, 'A', 1, 0);
    FrameRun::pump();
    EXPECT_FALSE(PanGetState()->sticky);
    // The pan and the hooks have to go before gMap is cleared, since the operations reach the map
    // through that pointer without checking it.
    PanReset();
    FrameSetHooks(nullptr);
    gMap = nullptr;
}

}  // namespace
