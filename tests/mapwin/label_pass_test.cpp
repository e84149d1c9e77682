// Labels on a map drawn off screen: points of a small table labelled with a
// name column, the text's pixels where the position code puts them, labels
// that would overlap dropped with no-overlap on, and the label lists and
// counters of screen and output passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000;

bool RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // Pixels of the colour inside [x1, x2) x [y1, y2).
    int Count(std::uint32_t colour, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && at(x, y) == colour) ++n;
        return n;
    }
};

struct Pt {
    int x, y;
    const char* name;
};

struct LabelMapTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    LabelState* s = nullptr;

    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // A table of points in a planar system in metres, mapped; the view
    // (0, 0)-(400, 400) at 200 x 200 pixels is 2 metres a pixel, y up.
    void MakeMap(const std::vector<Pt>& points) {
        static int round = 0;
        std::string n = std::to_string(++round);
        std::string t =
            "Create Table LabP" + n + " (Name Char(40)) File \"p" + n + ".tab\"\n" + "Create Map For LabP" +
            n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim lbo" + n + " As Object\n";
        for (const Pt& p : points) {
            t += "Create Point Into Variable lbo" + n + " (" + std::to_string(p.x) + ", " +
                 std::to_string(p.y) + ") Symbol (32, 0, 2)\n";
            t += "Insert Into LabP" + n + " (Name, Obj) Values (\"" + p.name + "\", lbo" + n + ")\n";
        }
        t += "Map From LabP" + n + "\n";
        ASSERT_TRUE(RunText(t));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        layer = LayerListNth(&rec->layers, 0);
        ASSERT_NE(nullptr, layer);
        s = layer->labelState;
        ASSERT_NE(nullptr, s);
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
        FontStyle f{};
        std::strcpy(f.faceName, "Arial");
        f.pointSize = 14;
        f.foreColour = kRed;
        ASSERT_TRUE(LayerSetLabelFont(layer, &f));
        ASSERT_TRUE(LayerLabelSetAuto(layer, 1));
        ASSERT_TRUE(LayerLabelSetOffset(layer, 0));
    }
    Pixels Render() {
        Pixels p;
        p.w = p.h = 200;
        EXPECT_TRUE(MapWinRenderPixels(w, 200, 200, &p.px));
        return p;
    }
    MapLabelState* Labels() const { return static_cast<MapLabelState*>(rec->labelState); }
};

// Where the text lies against the point at pixel (100, 100) for each position code.
TEST_F(LabelMapTest, TextPixelsLieWherePositionSays) {
    MakeMap({{200, 200, "WWW"}});
    struct Case {
        int position;
        int x1, y1, x2, y2;      // where red must be
        int nx1, ny1, nx2, ny2;  // where no red may be
    } cases[] = {
        {5, 102, 90, 160, 110, 40, 80, 98, 120},   // Right
        {4, 40, 90, 98, 110, 102, 80, 160, 120},   // Left
        {2, 80, 60, 120, 98, 80, 102, 120, 140},   // Above
        {7, 80, 102, 120, 140, 80, 60, 120, 98},   // Below
        {0, 85, 92, 115, 108, 130, 80, 190, 120},  // Center
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(LayerLabelSetPosition(layer, c.position));
        Pixels p = Render();
        EXPECT_GT(p.Count(kRed, c.x1, c.y1, c.x2, c.y2), 10);
        EXPECT_EQ(0, p.Count(kRed, c.nx1, c.ny1, c.nx2, c.ny2));
    }
}

TEST_F(LabelMapTest, NoLabelsWithoutAuto) {
    MakeMap({{200, 200, "WWW"}});
    ASSERT_TRUE(LayerLabelSetAuto(layer, 0));
    Pixels p = Render();
    EXPECT_EQ(0, p.Count(kRed, 0, 0, 200, 200));
}

// Two points 10 pixels apart whose labels to the right overlap.
TEST_F(LabelMapTest, OverlappingLabelDroppedWithNoOverlap) {
    MakeMap({{100, 200, "MMMM"}, {120, 200, "MMMMMMMMMMMM"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(LayerLabelSetNoDuplicates(layer, 0));
    struct Case {
        int noOverlap;
        bool secondShown;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noOverlap);
        ASSERT_TRUE(LayerLabelSetNoOverlap(layer, c.noOverlap));
        Pixels p = Render();
        // The first label sits right of pixel (50, 100); the longer second one reaches far beyond it.
        EXPECT_GT(p.Count(kRed, 52, 90, 70, 110), 10);
        EXPECT_EQ(c.secondShown, p.Count(kRed, 150, 90, 200, 110) > 0);
    }
}

TEST_F(LabelMapTest, ScreenPassKeepsItsLabelsAndOutputPassFreesThem) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    EXPECT_EQ(3, m->screen.count);
    EXPECT_EQ(3, s->placed[kLabelPassScreen]);
    Render();
    EXPECT_EQ(0, m->output.count);
    EXPECT_EQ(3, m->screen.count);  // the screen labels are untouched by an export
    EXPECT_EQ(kLabelModeScreen, MapLabelMode(m));
    // A second full redraw at the same view reuses the kept labels.
    ASSERT_TRUE(MapWinRedrawNow(w));
    EXPECT_EQ(3, m->screen.count);
    EXPECT_EQ(0, m->kept.count);
}

TEST_F(LabelMapTest, MaximumCutsTheWalkInRowOrder) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    struct Case {
        std::int32_t maximum;
        int placed;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        ASSERT_TRUE(LayerLabelSetMax(layer, c.maximum));
        DRect v{0, 0, 400, 400 + c.maximum};  // a new view: labels placed again
        ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
        ASSERT_TRUE(MapWinRedrawNow(w));
        MapLabelState* m = Labels();
        EXPECT_EQ(c.placed, m->screen.count);
        if (c.placed > 0) EXPECT_EQ(1, MapLabelEntryRow(m->screen.first));
    }
}

TEST_F(LabelMapTest, EmptyTextsAreNotLabelledNorCounted) {
    MakeMap({{100, 100, ""}, {300, 300, "B"}, {100, 300, ""}, {300, 100, "D"}});
    ASSERT_TRUE(LayerLabelSetMax(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    ASSERT_EQ(1, m->screen.count);
    EXPECT_EQ(2, MapLabelEntryRow(m->screen.first));
}

TEST_F(LabelMapTest, DuplicatesDifferingByCaseBothShown) {
    MakeMap({{100, 100, "Alba"}, {300, 300, "alba"}, {100, 300, "Alba"}});
    ASSERT_TRUE(LayerLabelSetNoDuplicates(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    ASSERT_EQ(2, m->screen.count);
    EXPECT_EQ(1, MapLabelEntryRow(m->screen.first));
    EXPECT_EQ(2, MapLabelEntryRow(m->screen.first->next));
}

// A label expression that fails for one row leaves that row unlabelled, the
// others labelled, and the redraw finishes.
TEST_F(LabelMapTest, FailingExpressionLeavesOnlyItsRowUnlabelled) {
    MakeMap({{100, 100, "4"}, {300, 300, "0"}, {100, 300, "5"}});
    TableRec* table = LayerGetSourceTable(layer);
    MemHandle code = nullptr;
    std::uint8_t info = 0;
    ASSERT_TRUE(CompileExpressionText("100 / Val(Name)", &code, &info));
    ASSERT_TRUE(LayerSetLabelExpr(layer, table, code));
    ErrClear();
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    std::vector<std::int32_t> rows;
    for (MapLabelEntry* e = m->screen.first; e; e = e->next) rows.push_back(MapLabelEntryRow(e));
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), rows);
    EXPECT_LE(ErrCount(), 1);
    ErrClear();
}

}  // namespace
