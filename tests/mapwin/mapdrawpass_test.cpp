// The drawing pass over small tables made here, read back as pixels: the
// selection highlight on screen (never in an export), clipping to the map's
// clip object by each method, dot-density themes, and ranges themes folded
// over the layer they were made on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "kestrel/runstate.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tables/tablerec.h"
#include "tests/geometry/geomtest.h"
#include "tests/mapwin/themefixture.h"
#include "tests/support/colours.h"
#include "tests/support/runtext.h"
#include "themes/theme.h"

namespace {

// Highlights are drawn not-xor over the picture: a colour over white stays
// itself, over another colour it becomes the complement of their xor.
constexpr std::uint32_t NotXor(std::uint32_t pen, std::uint32_t under) {
    return ~(pen ^ under) & 0xFFFFFF;
}

struct PassPixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; }
    // PassPixels of the colour inside [x1, x2) x [y1, y2).
    int Count(std::uint32_t colour, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = std::max(0, y1); y < std::min(h, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(w, x2); ++x)
                if (at(x, y) == colour) ++n;
        return n;
    }
};

// Two green squares side by side, (100,100)-(200,200) with N = 1 and
// (250,100)-(350,200) with N = 50, and a red point at (300, 300) with N = 0.
struct DrawPassTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    TableRec* table = nullptr;
    std::string name;
    std::vector<LayerRec*> themeLayers;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        name = "Pass" + std::to_string(++round);
        std::string o = "o" + name;
        std::string text =
            "Create Table " + name + " (N Integer) File \"" + name + ".tab\"\n" + "Create Map For " + name +
            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim " + o + " As Object\n" +
            "Create Region Into Variable " + o +
            " 1 4 (100, 100) (200, 100) (200, 200) (100, 200) Pen (1, 2, 0) Brush (2, 65280, 16777215)\n" +
            "Insert Into " + name + " (N, Obj) Values (1, " + o + ")\n" + "Create Region Into Variable " + o +
            " 1 4 (250, 100) (350, 100) (350, 200) (250, 200) Pen (1, 2, 0) Brush (2, 65280, 16777215)\n" +
            "Insert Into " + name + " (N, Obj) Values (50, " + o + ")\n" + "Create Point Into Variable " + o +
            " (300, 300) Symbol (34, 16711680, 12)\n" + "Insert Into " + name + " (N, Obj) Values (0, " + o +
            ")\n" + "Map From " + name + "\n";
        ASSERT_TRUE(RunText(text));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        table = rec->content->layers.first->table;
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    }
    void TearDown() override {
        for (LayerRec* l : themeLayers) {
            LayerListRemove(&rec->content->layers, l);
            ThmFreeHandle(&l->theme);
            LayerFree(nullptr, l);
        }
        rec->content->layerCount = static_cast<std::int16_t>(LayerListCount(&rec->content->layers));
        SelectionClear(nullptr);
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // A theme layer made on the base layer, on top of the map.
    LayerRec* AddTheme(ThemeRec* theme) {
        LayerRec* base = rec->content->layers.last;
        MemHandle h = nullptr;
        LayerRec* l = nullptr;
        if (!LayerNewCopy(base, &h, &l)) return nullptr;
        l->table = nullptr;
        l->baseTable = nullptr;
        l->flags &= ~(kLayerEditable | kLayerCosmetic);
        l->themeNumber = static_cast<std::int16_t>(++base->themeCount);
        l->theme = theme;
        l->displayMode = kLayerDisplayValue;
        LayerListInsert(&rec->content->layers, l, 1);
        LayerListSetMap(&rec->content->layers, rec->content);
        rec->content->layerCount = static_cast<std::int16_t>(LayerListCount(&rec->content->layers));
        themeLayers.push_back(l);
        return l;
    }
    IntPoint At(double x, double y) const {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        return IntPoint{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    }
    // PassPixels of a map rectangle (x1, y1)-(x2, y2), inset by 3 pixels.
    int Count(const PassPixels& p, std::uint32_t colour, double x1, double y1, double x2, double y2) const {
        IntPoint a = At(x1, y2), b = At(x2, y1);
        return p.Count(colour, a.x + 3, a.y + 3, b.x - 3, b.y - 3);
    }
    std::uint32_t ColourAt(const PassPixels& p, double x, double y) const {
        IntPoint a = At(x, y);
        return p.at(a.x, a.y);
    }
    int Area(double x1, double y1, double x2, double y2) const {
        IntPoint a = At(x1, y2), b = At(x2, y1);
        return (b.x - a.x - 6) * (b.y - a.y - 6);
    }
    PassPixels Screen() {
        PassPixels p;
        EXPECT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
        EXPECT_TRUE(MapSysScreenPixels(w, &p.w, &p.h, &p.px));
        return p;
    }
    PassPixels Output() {
        PassPixels p{200, 200, {}};
        EXPECT_TRUE(MapWinRenderPixels(w, 200, 200, &p.px));
        return p;
    }
};

TEST_F(DrawPassTest, SelectionIsHighlightedOnScreenAndNotInAnExport) {
    ASSERT_TRUE(RunText("Select * From " + name + " Where N = 1\n"));
    ASSERT_FALSE(SelectionIsEmpty());
    PassPixels p = Screen();
    ASSERT_GT(p.w, 0);
    // The selected square carries the red highlight inverted over its green; the other stays green.
    EXPECT_GT(Count(p, NotXor(kRed, kGreen), 100, 100, 200, 200), Area(100, 100, 200, 200) / 10);
    EXPECT_EQ(0, Count(p, NotXor(kRed, kGreen), 250, 100, 350, 200));
    EXPECT_GT(Count(p, kGreen, 250, 100, 350, 200), Area(250, 100, 350, 200) * 9 / 10);
    // An export shows the map, not the selection.
    PassPixels out = Output();
    EXPECT_EQ(kGreen, out.at(75, 125));  // (150, 150)
    EXPECT_EQ(0, out.Count(kRed, 50, 100, 100, 150));
    // Without a selection the square is plain again.
    SelectionClear(nullptr);
    PassPixels q = Screen();
    EXPECT_EQ(0, Count(q, NotXor(kRed, kGreen), 100, 100, 200, 200));
}

TEST_F(DrawPassTest, ClipObjectLimitsWhatEachMethodDraws) {
    struct Case {
        std::int16_t method;
        const char* what;
    } cases[] = {{kClipDisplayAll, "display all"},
                 {kClipDisplayPolyObj, "display polyobj"},
                 {kClipOverlay, "overlay"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clip object in the integer coordinates of the table's system.
        CoordSysRec cs = table->bases[0]->mapPart.coordsys;
        DPoint corners[4] = {{0, 0}, {225, 0}, {225, 400}, {0, 400}};
        IntPoint ring[4];
        CSysRawUnitsToInt(corners, ring, &cs, 4);
        MemHandle region = MakePoly(kObjRegion, {Ring(ring, ring + 4)});
        ObjUpdateBounds(static_cast<MapObject*>(region));
        std::uint8_t index = 0;
        ASSERT_TRUE(CoordSysTableIntern(&cs, &index));
        ASSERT_TRUE(MapWinSetClipObject(rec->content->clip, &region, index));
        MapWinSetClipMethod(rec->content->clip, c.method);
        PassPixels p = Screen();
        EXPECT_EQ(kGreen, ColourAt(p, 150, 150));          // inside the clip object
        EXPECT_EQ(kWhite, ColourAt(p, 300, 150));          // outside it
        EXPECT_EQ(0, Count(p, kRed, 280, 280, 320, 320));  // the point at (300, 300) lies outside
        ASSERT_TRUE(MapWinSetClipOn(rec->content->clip, 0));
        PassPixels all = Screen();
        EXPECT_EQ(kGreen, ColourAt(all, 300, 150));
        EXPECT_GT(Count(all, kRed, 280, 280, 320, 320), 0);
    }
}

TEST_F(DrawPassTest, ClipRegionCutsAnAreaAcrossItsEdgeAndLastsOnlyForThePass) {
    // The clip object's edge at x = 150 runs through the first square.
    const std::int16_t methods[] = {kClipDisplayAll, kClipDisplayPolyObj, kClipOverlay};
    for (std::int16_t method : methods) {
        SCOPED_TRACE(method);
        CoordSysRec cs = table->bases[0]->mapPart.coordsys;
        DPoint corners[4] = {{0, 0}, {150, 0}, {150, 400}, {0, 400}};
        IntPoint ring[4];
        CSysRawUnitsToInt(corners, ring, &cs, 4);
        MemHandle region = MakePoly(kObjRegion, {Ring(ring, ring + 4)});
        ObjUpdateBounds(static_cast<MapObject*>(region));
        std::uint8_t index = 0;
        ASSERT_TRUE(CoordSysTableIntern(&cs, &index));
        ASSERT_TRUE(MapWinSetClipObject(rec->content->clip, &region, index));
        MapWinSetClipMethod(rec->content->clip, method);
        PassPixels p = Screen();
        EXPECT_GT(Count(p, kGreen, 100, 100, 148, 200), Area(100, 100, 148, 200) * 9 / 10);  // the inner part
        EXPECT_EQ(0, Count(p, kGreen, 152, 100, 200, 200));  // cut at the edge
        EXPECT_EQ(0, Count(p, kGreen, 250, 100, 350, 200));
        // The pass leaves the map's clip settings as they were.
        EXPECT_EQ(method, rec->content->clip->method);
        EXPECT_EQ(1, rec->content->clip->on);
        ASSERT_TRUE(MapWinSetClipOn(rec->content->clip, 0));
    }
}

TEST_F(DrawPassTest, ClipRegionGoesAtTheEndEvenWhenClippingWentOffMeanwhile) {
    CoordSysRec cs = table->bases[0]->mapPart.coordsys;
    DPoint corners[4] = {{0, 0}, {150, 0}, {150, 400}, {0, 400}};
    IntPoint ring[4];
    CSysRawUnitsToInt(corners, ring, &cs, 4);
    MemHandle region = MakePoly(kObjRegion, {Ring(ring, ring + 4)});
    ObjUpdateBounds(static_cast<MapObject*>(region));
    std::uint8_t index = 0;
    ASSERT_TRUE(CoordSysTableIntern(&cs, &index));
    ASSERT_TRUE(MapWinSetClipObject(rec->content->clip, &region, index));
    MapWinSetClipMethod(rec->content->clip, kClipDisplayAll);
    MapClipWork work{};
    const MapRenderCtx own = MapRenderCtxOwnScreen(rec->content, MapWinViewport(rec), w, nullptr);
    MapClipBegin(&own, &work);
    EXPECT_NE(nullptr, work.region);
    EXPECT_EQ(1, work.regionSelected);
    ASSERT_TRUE(MapWinSetClipOn(rec->content->clip, 0));
    MapClipEnd(&work);
    EXPECT_EQ(nullptr, work.region);
    EXPECT_EQ(0, work.regionSelected);
    // The window draws unclipped again.
    PassPixels p = Screen();
    EXPECT_EQ(kGreen, ColourAt(p, 300, 150));
}

TEST_F(DrawPassTest, DotDensityDrawsRepeatableDotsInsideAreasOnly) {
    ThemeRec* theme = MakeDensityTheme(table, "N");
    ASSERT_NE(nullptr, theme);
    ThmDensitySetDotValue(theme, 1);
    ThmDensitySetDotSize(theme, 2);
    ThmDensitySetDotStyle(theme, 1);
    ThmDensitySetDotColor(theme, kBlack);
    EXPECT_EQ(0, MapWinCountLegendLayers(rec));
    ASSERT_NE(nullptr, AddTheme(theme));
    EXPECT_EQ(1, MapWinCountLegendLayers(rec));  // the theme layer has a legend, its base layer none
    PassPixels a = Screen();
    // N = 50 gives dots inside the right square, N = 1 at most one in the left one.
    int right = Count(a, kBlack, 250, 100, 350, 200);
    int left = Count(a, kBlack, 100, 100, 200, 200);
    EXPECT_GT(right, 20);
    EXPECT_LE(left, 3 * 3);
    EXPECT_EQ(0, Count(a, kBlack, 0, 210, 400, 400));    // nothing above the squares
    EXPECT_EQ(0, Count(a, kBlack, 205, 100, 245, 200));  // nor between them
    // The same rows and colour give the same dots.
    PassPixels b = Screen();
    EXPECT_EQ(a.px, b.px);
    // A dot value of 0 draws none.
    ThmDensitySetDotValue(theme, 0);
    PassPixels none = Screen();
    EXPECT_EQ(0, Count(none, kBlack, 250, 100, 350, 200));
}

TEST_F(DrawPassTest, DotDensityCountRules) {
    ThemeRec* theme = MakeDensityTheme(table, "N");
    ASSERT_NE(nullptr, theme);
    ThmDensitySetDotValue(theme, 4);
    ObjPtr region(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    ObjPtr line(MakePoly(kObjPolyline, {{{0, 0}, {10, 10}}}));
    ValueCell v{};
    v.type = kValInteger;
    v.lng = 18;
    EXPECT_EQ(4, DotDensityCount(region.get(), theme, &v));  // truncated toward zero
    EXPECT_EQ(0, DotDensityCount(line.get(), theme, &v));    // lines carry no dots
    v.lng = 0;
    EXPECT_EQ(0, DotDensityCount(region.get(), theme, &v));
    ThmFreeHandle(&theme);
}

TEST_F(DrawPassTest, RangesThemeStylesTheRowsOfItsBaseLayer) {
    ThemeRec* theme = MakeRangesTheme(
        table, "N", {{0, 10, BrushStyle{2, kBlue, kWhite, 0}}, {10, 100, BrushStyle{2, kYellow, kWhite, 0}}});
    ASSERT_NE(nullptr, theme);
    // The values no range holds take the default entry's styles.
    const BrushStyle others{2, kGreen, kWhite, 0};
    ThmEntrySetStyles(&theme->s, 0, &others, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, AddTheme(theme));
    PassPixels p = Screen();
    EXPECT_EQ(kBlue, ColourAt(p, 150, 150));    // N = 1
    EXPECT_EQ(kYellow, ColourAt(p, 300, 150));  // N = 50
    // The base layer hidden: the theme still draws its base's rows, N = 50
    // falling to the default entry once the upper range is gone.
    rec->content->layers.last->displayMode = kLayerDisplayOff;
    ASSERT_TRUE(ThmAllocEntries(theme, 1));
    PassPixels q = Screen();
    EXPECT_EQ(kBlue, ColourAt(q, 150, 150));
    EXPECT_EQ(kGreen, ColourAt(q, 300, 150));
}

}  // namespace

namespace {

TEST_F(DrawPassTest, ChangedLayerIsRedrawnInPlaceWithTheSelection) {
    PassPixels before = Screen();
    EXPECT_EQ(0, Count(before, NotXor(kRed, kGreen), 250, 100, 350, 200));
    ASSERT_TRUE(RunText("Select * From " + name + " Where N = 50\n"));
    // The picture is drawn over where it stands: the layers from the changed one, then the highlight.
    MapWinRefreshOrRedraw(rec, 0);
    PassPixels p;
    ASSERT_TRUE(MapSysScreenPixels(w, &p.w, &p.h, &p.px));
    EXPECT_GT(Count(p, NotXor(kRed, kGreen), 250, 100, 350, 200), Area(250, 100, 350, 200) / 10);
    EXPECT_EQ(0, Count(p, NotXor(kRed, kGreen), 100, 100, 200, 200));
    // One row on its own, with the target's style.
    MapWinDrawTargetRows(rec, rec->content->layers.first, table, nullptr);
    MemHandle one = nullptr;
    ASSERT_TRUE(IdSetCreate(&one));
    ASSERT_TRUE(IdSetAdd(&one, 1));
    EXPECT_TRUE(MapWinDrawSelectionRows(rec, rec->content->layers.first, table, &one, 0, 1, nullptr, 0));
    FreeHandle(&one);
    PassPixels q;
    ASSERT_TRUE(MapSysScreenPixels(w, &q.w, &q.h, &q.px));
    EXPECT_GT(Count(q, NotXor(kBlue, kGreen), 100, 100, 200, 200), 0);
}

TEST_F(DrawPassTest, InPlaceRefreshKeepsTheHighlightsOfLayersNotDrawnAgain) {
    ASSERT_TRUE(RunText("Select * From " + name + " Where N = 1\n"));
    PassPixels p = Screen();
    const int shown = Count(p, NotXor(kRed, kGreen), 100, 100, 200, 200);
    ASSERT_GT(shown, Area(100, 100, 200, 200) / 10);
    // No layer is drawn again: the highlight is taken away and drawn again, not drawn twice.
    MapWinRefreshOrRedraw(rec, -1);
    PassPixels q;
    ASSERT_TRUE(MapSysScreenPixels(w, &q.w, &q.h, &q.px));
    EXPECT_EQ(p.px, q.px);
    // Drawing the rows once more on their own takes the highlight away.
    MemHandle one = nullptr;
    ASSERT_TRUE(IdSetCreate(&one));
    ASSERT_TRUE(IdSetAdd(&one, 1));
    EXPECT_TRUE(MapWinDrawSelectionRows(rec, rec->content->layers.first, table, &one, 0, 1, nullptr, 1));
    FreeHandle(&one);
    PassPixels r;
    ASSERT_TRUE(MapSysScreenPixels(w, &r.w, &r.h, &r.px));
    EXPECT_EQ(0, Count(r, NotXor(kRed, kGreen), 100, 100, 200, 200));
    EXPECT_GT(Count(r, kGreen, 100, 100, 200, 200), Area(100, 100, 200, 200) * 9 / 10);
}

TEST_F(DrawPassTest, MultiPassPenIsDrawnAfterTheLayersOtherObjects) {
    // Row 4: a red line with a multi-pass pen, row 5: a green square over it.
    std::string o = "m" + name;
    ASSERT_TRUE(
        RunText("Dim " + o + " As Object\n" + "Create Line Into Variable " + o +
                " (20, 380) (380, 380) Pen (4, 130, 16711680)\n" + "Insert Into " + name +
                " (N, Obj) Values (2, " + o + ")\n" + "Create Region Into Variable " + o +
                " 1 4 (10, 360) (390, 360) (390, 395) (10, 395) Pen (1, 2, 0) Brush (2, 65280, 16777215)\n" +
                "Insert Into " + name + " (N, Obj) Values (3, " + o + ")\n"));
    PassPixels p = Screen();
    // Drawn in row order the square would cover the line; deferred, the line lies on top.
    EXPECT_GT(Count(p, kRed, 40, 370, 360, 390), 0);
    EXPECT_GT(Count(p, kGreen, 40, 370, 360, 390), 0);
}

}  // namespace
