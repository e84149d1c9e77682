// Grid cells under a click: the hit search of the Info tool finds the cell of
// a grid layer with its value, in the layer's place among the objects of the
// layers above; the search of the select tools passes grids by; a click
// beside the grid, or a layer that is no grid, has no value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maptools/toolpick.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tests/maptools/mapcase.h"

namespace {

const char* const kGridPickUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Four points of value 42 made into a grid of 100 m cells (every cell 42),
// under a point layer with one point in the grid's middle.
struct GridPick : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        std::string s = "Create Table GPts (V Float) File \"gpts.tab\"\nCreate Map For GPts " +
                        std::string(kGridPickUtm) + "\nSet " + kGridPickUtm + "\n";
        const double corners[][2] = {
            {500000, 5000000}, {502000, 5000000}, {500000, 4998000}, {502000, 4998000}};
        for (const auto& p : corners)
            s += "Insert Into GPts (V, Obj) Values (42, CreatePoint(" + std::to_string(p[0]) + ", " +
                 std::to_string(p[1]) + "))\n";
        s += "Commit Table GPts\n"
             "Create Grid From GPts With V Into \"flat.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) "
             ": "
             "100 Cell Size 100 Units \"m\" Interpolate With \"idw\" Version \"100\" Using 1 \"Exponent\" : "
             "\"2\"\n"
             "Create Table Mid (A Integer) File \"mid.tab\"\nCreate Map For Mid " +
             std::string(kGridPickUtm) +
             "\nInsert Into Mid (A, Obj) Values (1, CreatePoint(501000, 4999000))\n"
             "Map From Mid, flat\n";
        ASSERT_TRUE(RunMapText(s));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        DRect v{499000, 4997500, 503000, 5000500};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    }
    void TearDown() override {
        RunMapText("Close All\n");
        StopMapTools();
    }
    IntPoint Pixel(double x, double y) {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        return IntPoint{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    }
};

TEST_F(GridPick, TheInfoSearchFindsTheCellAndItsValueInTheLayersPlace) {
    struct Case {
        const char* what;
        double x, y;
        int flags;
        std::vector<int> kinds;  // top first
    };
    const int info = kHitSearchObjects | kHitSearchGrids;
    const Case cases[] = {
        {"the point over the grid", 501000, 4999000, info, {kToolHitObject, kToolHitGridCell}},
        {"the grid alone", 500500, 4999500, info, {kToolHitGridCell}},
        {"the grid's last cell", 501950, 4998050, info, {kToolHitGridCell}},
        {"beside the grid", 499300, 4999000, info, {}},
        {"the select tools' search", 501000, 4999000, kHitSearchObjects, {kToolHitObject}},
        {"grids only", 501000, 4999000, kHitSearchGrids, {kToolHitGridCell}},
    };
    for (const Case& c : cases) {
        std::vector<ToolHit> hits;
        const IntPoint p = Pixel(c.x, c.y);
        ToolHitSearch(w, &hits, &p, 0, c.flags);
        std::vector<int> kinds;
        for (const ToolHit& h : hits) kinds.push_back(h.kind);
        EXPECT_EQ(kinds, c.kinds) << c.what;
        for (const ToolHit& h : hits) {
            if (h.kind != kToolHitGridCell) continue;
            EXPECT_NEAR(h.value, 42, 1e-4) << c.what;
            ASSERT_TRUE(h.layer && LayerIsGrid(h.layer)) << c.what;
            EXPECT_EQ(h.row, 0) << c.what;
        }
    }
}

TEST_F(GridPick, OnlyAGridLayerHasAValueAtAPoint) {
    const IntPoint p = Pixel(501000, 4999000);
    LayerRec* top = rec->content->layers.first;
    ASSERT_TRUE(top && top->next);
    double v = -1;
    const ObjRef points{top, top->table}, grid{top->next, top->next->table};
    EXPECT_EQ(GridValueAtPick(w, &points, &p, &v), 0);
    EXPECT_EQ(v, -1);
    ASSERT_EQ(GridValueAtPick(w, &grid, &p, &v), 1);
    EXPECT_NEAR(v, 42, 1e-4);
    const IntPoint outside = Pixel(502600, 4999000);
    EXPECT_EQ(GridValueAtPick(w, &grid, &outside, &v), 0);
    EXPECT_EQ(GridValueAtPick(nullptr, &grid, &p, &v), 0);
}

}  // namespace
