// The area select tools on a map of two layers: a marquee, a circle, a
// clicked region and an entered polygon select the objects whose centroids
// lie inside, from the first layer in search order that has any; Shift adds;
// the radius shows on the status bar while the circle is dragged.
#include "maptools/areasel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/idset.h"
#include "maptools/tools.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tables/tablerec.h"
#include "tests/maptools/mapcase.h"

namespace {

std::vector<std::int32_t> AreaSelected() {
    std::vector<std::int32_t> out;
    const IdSet* ids = SelectionIds();
    if (!ids || !*ids) return out;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it)) out.push_back(id);
    return out;
}

std::string AreaSelectedTable() {
    const SelectionState* s = SelectionGet();
    return s->table && !SelectionIsEmpty() ? s->table->alias : "";
}

// Top layer AreaN: points 1 (100, 100) to 4 (700, 700) on the diagonal, row 5
// a square from (600, 100) to (900, 400), row 6 a line from (50, 900) to
// (950, 900). Below it AreaR: one square from (200, 200) to (600, 600).
struct AreaTools : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string points, regions;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        SelectionClear(nullptr);
        static int round = 0;
        const std::string n = std::to_string(++round);
        points = "AreaN" + n;
        regions = "AreaR" + n;
        const std::string plane = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
        std::string text = SquareTableAndMap(points) + "Create Table " + regions + " (A Integer) File \"" +
                           regions + ".tab\"\nCreate Map For " + regions + " " + plane + "\nSet " + plane +
                           "\nDim oArea As Object\n";
        for (int i = 1; i <= 4; ++i) {
            const std::string c = std::to_string(i * 200 - 100);
            text += "Insert Into " + points + " (A, Obj) Values (" + std::to_string(i) + ", CreatePoint(" +
                    c + ", " + c + "))\n";
        }
        text +=
            "Create Region Into Variable oArea 1 4 (600, 100) (900, 100) (900, 400) (600, 400)\n"
            "Insert Into " +
            points + " (A, Obj) Values (5, oArea)\n";
        text += "Insert Into " + points + " (A, Obj) Values (6, CreateLine(50, 900, 950, 900))\n";
        text +=
            "Create Region Into Variable oArea 1 4 (200, 200) (600, 200) (600, 600) (200, 600)\n"
            "Insert Into " +
            regions + " (A, Obj) Values (1, oArea)\n";
        text += "Map From " + points + ", " + regions + "\n";
        ASSERT_TRUE(RunMapText(text));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
    }
    void TearDown() override {
        ToolSelect(1701);
        SelectionClear(nullptr);
        RunMapText("Close All\n");
        StopMapTools();
    }
    IntPoint Pixel(double x, double y) {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        return IntPoint{static_cast<int>(std::lround(h)), static_cast<int>(std::lround(v))};
    }
    void Send(int kind, double x, double y, bool shift = false) {
        const IntPoint p = Pixel(x, y);
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kind, p.x, p.y);
        MapUiSetEventButtons(e, shift, 0, 0);
        ToolMouseEvent(w, e);
    }
    void Drag(double x1, double y1, double x2, double y2, bool shift = false) {
        Send(kMapUiMouseDown, x1, y1, shift);
        Send(kMapUiMouseMove, (x1 + x2) / 2, (y1 + y2) / 2, shift);
        Send(kMapUiMouseMove, x2, y2, shift);
        Send(kMapUiMouseUp, x2, y2, shift);
    }
    void Click(double x, double y, bool shift = false) {
        Send(kMapUiMouseDown, x, y, shift);
        Send(kMapUiMouseUp, x, y, shift);
    }
    void Key(int key) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeKeyEvent(e, key);
        ToolKeyEvent(w, e);
    }
};

TEST_F(AreaTools, AMarqueeSelectsTheObjectsWhoseCentroidsLieInside) {
    struct Case {
        double x1, y1, x2, y2;
        const char* layer;  // "N" the points' layer, "R" the regions'
        std::vector<std::int32_t> rows;
    };
    const Case cases[] = {
        {200, 200, 600, 600, "N", {2, 3}},  // two points; the square below is not looked at
        {550, 50, 950, 450, "N", {5}},      // the square of the top layer, whole
        {560, 50, 700, 450, "", {}},        // across that square, its centroid outside
        {0, 850, 600, 950, "N", {6}},       // the line by its centroid
        {350, 350, 450, 450, "R", {1}},     // nothing above: the layer below answers
        {250, 250, 450, 450, "N", {2}},     // both layers have one: the top layer's
        {610, 620, 640, 650, "", {}},       // empty ground
    };
    ToolSelect(1722);
    for (const Case& c : cases) {
        Drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(AreaSelected(), c.rows) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        const std::string table = c.layer[0] == 'N' ? points : c.layer[0] == 'R' ? regions : "";
        EXPECT_EQ(AreaSelectedTable(), table) << c.x1 << "," << c.y1;
        EXPECT_EQ(AreaSelectWindow(), nullptr);
    }
    // Shift keeps what was selected and adds.
    Drag(200, 200, 600, 600);
    Drag(0, 850, 600, 950, true);
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{2, 3, 6}));
    // A click is no rectangle: without Shift it only clears.
    Click(300, 300);
    EXPECT_TRUE(AreaSelected().empty());
}

TEST_F(AreaTools, TheRadiusToolSelectsInsideTheCircleAndShowsTheRadiusWhileDragging) {
    ToolSelect(1703);
    rec->statusMode = 1;
    Send(kMapUiMouseDown, 300, 300);
    EXPECT_EQ(AreaSelectWindow(), w);
    EXPECT_EQ(rec->statusMode, 3);
    Send(kMapUiMouseMove, 400, 300);
    const double pixel = 1000.0 / (Pixel(1000, 0).x - Pixel(0, 0).x);
    EXPECT_NEAR(rec->measuredDistance, 100, 2 * pixel);
    Send(kMapUiMouseMove, 500, 300);
    EXPECT_NEAR(rec->measuredDistance, 200, 2 * pixel);
    Send(kMapUiMouseUp, 500, 300);
    EXPECT_EQ(rec->statusMode, 1);
    // Point 2 is the centre; points 1 and 3 lie 283 away, the square below 141.
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(AreaSelectedTable(), points);
    // A wider circle takes in 1 and 3 as well.
    Drag(300, 300, 300, 600);
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(AreaTools, TheBoundaryToolSelectsInsideTheClickedRegionButNeverTheRegion) {
    ToolSelect(1704);
    Click(250, 560);  // inside the square below, away from every point
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(AreaSelectedTable(), points);
    // A point or a line is no boundary: the selection is cleared and stays empty.
    Click(700, 700);
    EXPECT_TRUE(AreaSelected().empty());
    Click(500, 900);
    EXPECT_TRUE(AreaSelected().empty());
    // The top layer's square holds nothing of another layer's.
    Click(850, 150);
    EXPECT_TRUE(AreaSelected().empty());
}

TEST_F(AreaTools, APolygonSelectsWhenItsEntryEndsWithMoreThanTwoNodes) {
    ToolSelect(1733);
    // A triangle below the diagonal holds the square of the top layer only.
    Click(50, 20);
    EXPECT_EQ(AreaSelectWindow(), w);
    Click(950, 20);
    Click(600, 900);
    Key(8);  // Backspace takes (600, 900) away again
    Click(950, 920);
    Send(kMapUiMouseDouble, 950, 920);
    EXPECT_EQ(AreaSelectWindow(), nullptr);
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{5}));
    // Two nodes make no region: nothing changes.
    Click(100, 600);
    Click(900, 600);
    Send(kMapUiMouseDouble, 900, 600);
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{5}));
    // Shift adds the points of an upper-left triangle.
    Click(20, 80, true);
    Click(20, 980, true);
    Click(920, 980, true);
    Send(kMapUiMouseDouble, 920, 980, true);
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{5, 6}));
    // An entry that another tool breaks off selects nothing.
    Click(50, 20);
    Click(950, 20);
    Click(950, 950);
    ToolSelect(1701);
    EXPECT_EQ(AreaSelectWindow(), nullptr);
    EXPECT_EQ(AreaSelected(), (std::vector<std::int32_t>{5, 6}));
}

}  // namespace
