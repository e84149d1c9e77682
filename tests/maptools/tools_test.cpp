// The current tool and the select tool's clicks on a map window: the tool
// table and its end row, a click that selects the object under it, Shift
// that adds and takes away, Ctrl that cycles through overlapping objects, a
// click on empty ground that clears, and a plain click on a selected object
// that keeps the whole selection.
#include "maptools/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "geometry/idset.h"
#include "kestrel/runstate.h"
#include "maptools/toolpick.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tests/maptools/mapcase.h"

namespace {

std::vector<std::int32_t> Selected() {
    std::vector<std::int32_t> out;
    const IdSet* ids = SelectionIds();
    if (!ids || !*ids) return out;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it)) out.push_back(id);
    return out;
}

TEST(ToolTable, CommandsAndTheEndRow) {
    EXPECT_EQ(ToolCommandOf(0), 1701);
    EXPECT_EQ(ToolCommandOf(19), 1702);
    EXPECT_EQ(ToolCommandOf(46), 1737);
    EXPECT_EQ(ToolCommandOf(12), 0);
    EXPECT_EQ(ToolCommandOf(99), 0);
    EXPECT_EQ(ToolCmdIsTool(0), 0);
    EXPECT_EQ(ToolCmdIsTool(1721), 1);
    EXPECT_EQ(ToolCmdIsTool(1724), 0);  // no row carries it
    EXPECT_EQ(ToolOfCommand(1722), 22);
    EXPECT_EQ(ToolOfCommand(4242), 12);
    const int before = ToolGetCurrent();
    ToolSelect(4242);
    EXPECT_EQ(ToolGetCurrent(), 12);
    ToolSelect(1705);
    EXPECT_EQ(ToolGetCurrent(), 10);
    EXPECT_EQ(ToolSetCurrent(15), 10);
    EXPECT_EQ(ToolGetCurrent(), 15);
    ToolSelect(ToolCommandOf(before));
    EXPECT_EQ(ToolGetCurrent(), before);
}

// Rows 1 to 3: squares that overlap around (250, 250); row 4: a point at
// (700, 700); row 5: a line from (100, 800) to (400, 800).
struct SelectClicks : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string name;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        SelectionClear(nullptr);
        static int round = 0;
        name = "Clicks" + std::to_string(++round);
        std::string o = "o" + name;
        std::string text = SquareTableAndMap(name) +
                           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim " + o +
                           " As Object\n";
        const int corners[3][2] = {{100, 100}, {150, 150}, {200, 200}};
        for (int i = 0; i < 3; ++i) {
            const int x = corners[i][0], y = corners[i][1];
            text += "Create Region Into Variable " + o + " 1 4 (" + std::to_string(x) + ", " +
                    std::to_string(y) + ") (" + std::to_string(x + 200) + ", " + std::to_string(y) + ") (" +
                    std::to_string(x + 200) + ", " + std::to_string(y + 200) + ") (" + std::to_string(x) +
                    ", " + std::to_string(y + 200) + ")\nInsert Into " + name + " (A, Obj) Values (" +
                    std::to_string(i + 1) + ", " + o + ")\n";
        }
        text += "Insert Into " + name + " (A, Obj) Values (4, CreatePoint(700, 700))\n";
        text += "Insert Into " + name + " (A, Obj) Values (5, CreateLine(100, 800, 400, 800))\n";
        text += "Map From " + name + "\n";
        ASSERT_TRUE(RunMapText(text));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
        ToolSelect(1701);
    }
    void TearDown() override {
        SelectionClear(nullptr);
        RunMapText("Close All\n");
        StopMapTools();
    }
    void Click(double x, double y, bool shift = false, bool ctrl = false) {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kMapUiMouseDown, static_cast<int>(h), static_cast<int>(v));
        MapUiSetEventButtons(e, shift, ctrl, 0);
        ToolMouseEvent(w, e);
        MapUiMakeMouseEvent(e, kMapUiMouseUp, static_cast<int>(h), static_cast<int>(v));
        MapUiSetEventButtons(e, shift, ctrl, 0);
        ToolMouseEvent(w, e);
    }
};

TEST_F(SelectClicks, AClickSelectsTheObjectUnderItAlone) {
    Click(120, 120);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1}));
    Click(700, 700);  // the point's symbol
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{4}));
    Click(250, 801);  // within the tolerance of the line
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{5}));
    // Empty ground clears; Shift on empty ground keeps.
    Click(120, 120);
    Click(900, 300, true);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1}));
    Click(900, 300);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(SelectionIsEmpty(), 1);
}

TEST_F(SelectClicks, ShiftAddsAndTakesAwayAndAPlainClickKeepsTheSelection) {
    Click(120, 120);
    Click(700, 700, true);
    Click(250, 801, true);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1, 4, 5}));
    Click(700, 700, true);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1, 5}));
    // A plain click on a selected object leaves the selection whole.
    Click(120, 120);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1, 5}));
    // One that is not selected becomes the selection alone.
    Click(700, 700);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{4}));
}

TEST_F(SelectClicks, CtrlCyclesThroughTheObjectsUnderThePoint) {
    // (250, 250) lies in all three squares.
    std::vector<ToolHit> hits;
    DPoint d{250, 250};
    double h = 0, v = 0;
    MapWinMapToPixel(rec->content, &d, &h, &v);
    IntPoint p{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    ASSERT_EQ(ToolHitSearch(w, &hits, &p, 0), 3);
    Click(250, 250);
    ASSERT_EQ(Selected().size(), 1u);
    const std::int32_t first = Selected()[0];
    std::vector<std::int32_t> seen{first};
    for (int i = 0; i < 3; ++i) {
        Click(250, 250, false, true);
        ASSERT_EQ(Selected().size(), 1u);
        seen.push_back(Selected()[0]);
    }
    // Each in turn, then the first again.
    EXPECT_EQ(seen[3], first);
    std::vector<std::int32_t> three(seen.begin(), seen.begin() + 3);
    std::sort(three.begin(), three.end());
    EXPECT_EQ(three, (std::vector<std::int32_t>{1, 2, 3}));
    // Outside the overlap only one square lies under the point: Ctrl has nothing to cycle to.
    Click(120, 120, false, true);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1}));
}

TEST_F(SelectClicks, OtherToolsLeaveTheSelectionAlone) {
    Click(120, 120);
    ToolSelect(1705);  // zoom in: not served yet, and no select in its place
    Click(700, 700);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1}));
    // The right button's click is the window's menu.
    ToolSelect(1701);
    DPoint d{700, 700};
    double h = 0, v = 0;
    MapWinMapToPixel(rec->content, &d, &h, &v);
    alignas(8) unsigned char bytes[kMapUiEventBytes];
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeMouseEvent(e, kMapUiMouseDown, static_cast<int>(h), static_cast<int>(v));
    MapUiSetEventButtons(e, 0, 0, 1);
    ToolMouseEvent(w, e);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1}));
}

}  // namespace

namespace {

TEST_F(SelectClicks, EachToolShowsItsCursorOverTheViewAndTheArrowOutside) {
    struct Case {
        std::int32_t command;
        int cursor;
    };
    const Case cases[] = {{1701, 0},   {1702, 132}, {1703, 128}, {1705, 129}, {1706, 130},
                          {1709, 135}, {1722, 128}, {1712, 138}, {1736, 162}};
    alignas(8) unsigned char bytes[kMapUiEventBytes];
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    int width = 0, height = 0;
    MapUiClientSize(w, &width, &height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ToolSelect(c.command);
        ToolSetCurrent(ToolOfCommand(c.command));
        MapUiMakeMouseEvent(e, kMapUiMouseMove, width / 2, height / 2);
        ToolMouseEvent(w, e);
        // A tool the map cannot serve shows the select tool's cursor.
        const int want = ToolAllowedInWindow(w, ToolGetCurrent()) == ToolGetCurrent() ? c.cursor : 0;
        EXPECT_EQ(want, MapUiCursorId(w));
        MapUiMakeMouseEvent(e, kMapUiMouseMove, width + 3, height / 2);
        ToolMouseEvent(w, e);
        EXPECT_EQ(0, MapUiCursorId(w));
    }
    // A drag holds the mouse: its cursor stays on moves until it lets go.
    ToolSelect(1701);
    ASSERT_TRUE(ToolSetCursor(w, 0, 1, 1));
    MapUiMakeMouseEvent(e, kMapUiMouseMove, width + 3, height / 2);
    ToolMouseEvent(w, e);
    EXPECT_EQ(131, MapUiCursorId(w));
    ASSERT_TRUE(ToolSetCursor(w, 0, 0, 0));
    ToolMouseEvent(w, e);
    EXPECT_EQ(0, MapUiCursorId(w));
}

}  // namespace
