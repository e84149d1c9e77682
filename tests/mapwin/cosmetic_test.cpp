// The cosmetic layer of a map window takes objects: an Insert statement and a
// direct store put them into its table, a search cursor reads them back, the
// map draws them, and the layer's transform carries window pixels to its
// coordinates and back. The objects keep their place on the map when the
// view moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tables/objstore.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/support/colours.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

struct CosmeticTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    TableRec* cosmetic = nullptr;
    std::string n;

    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        n = std::to_string(++round);
        ASSERT_TRUE(
            RunText("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                    "Create Table Cos" +
                    n + " (Name Char(10)) File \"cos" + n +
                    ".tab\"\n"
                    "Create Map For Cos" +
                    n +
                    " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                    "Insert Into Cos" +
                    n + " (Name, Obj) Values (\"a\", CreatePoint(100, 100))\nMap From Cos" + n + "\n"))
            << OrvTestQueuedIds();
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_NE(nullptr, rec->content->cosmeticLayer);
        cosmetic = rec->content->cosmeticLayer->table;
        ASSERT_NE(nullptr, cosmetic);
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // The cosmetic objects in map coordinates (points by their place, others by their centre).
    std::vector<DPoint> Objects(std::vector<int>* kinds = nullptr) {
        std::vector<DPoint> out;
        CoordSysRec cs;
        LayerGetCoordSys(rec->content->cosmeticLayer, &cs);
        SearchCursor c;
        if (SearchCursorOpen(&c, cosmetic)) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            while (SearchCursorNext(&c, 1, &o, nullptr)) {
                IntPoint at = o.kind == kObjPoint
                                  ? IntPoint{o.u.point.x, o.u.point.y}
                                  : IntPoint{static_cast<std::int32_t>(
                                                 (static_cast<std::int64_t>(o.bounds.x1) + o.bounds.x2) / 2),
                                             static_cast<std::int32_t>(
                                                 (static_cast<std::int64_t>(o.bounds.y1) + o.bounds.y2) / 2)};
                DPoint d{};
                CSysIntToCoords(&at, &d, &cs, 1);
                out.push_back(d);
                if (kinds) kinds->push_back(o.kind);
            }
            ObjFreeData(&o);
        }
        SearchCursorClose(&c);
        return out;
    }
    int BluePixelsAround(double x, double y) {
        IntRect c{};
        MapWinClientRect(w, &c);
        int width = c.x2 - c.x1, height = c.y2 - c.y1;
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(MapWinRenderPixels(w, width, height, &px));
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        int count = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx) {
                int px_ = static_cast<int>(h) + dx, py = static_cast<int>(v) + dy;
                if (px_ < 0 || py < 0 || px_ >= width || py >= height) continue;
                // The symbol's ink, its smoothed edges blended with the white around it.
                if (ColourNear(px[static_cast<std::size_t>(py) * width + px_], 0x0000FF, 96)) ++count;
            }
        return count;
    }
};

TEST_F(CosmeticTest, InsertedObjectsAreStoredReadBackAndDrawn) {
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(0, BluePixelsAround(200, 200));
    ASSERT_TRUE(RunText("Dim cp" + n + " As Object\nCreate Point Into Variable cp" + n +
                        " (200, 200) Symbol (35, 255, 12)\nInsert Into " + cosmetic->alias +
                        " (Obj) Values (cp" + n + ")\nInsert Into " + cosmetic->alias +
                        " (Obj) Values (CreateLine(10, 20, 30, 40))\n"))
        << OrvTestQueuedIds();
    std::vector<int> kinds;
    std::vector<DPoint> got = Objects(&kinds);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(kObjPoint, kinds[0]);
    EXPECT_NEAR(200, got[0].x, 0.01);
    EXPECT_NEAR(200, got[0].y, 0.01);
    EXPECT_EQ(kObjLine, kinds[1]);
    EXPECT_NEAR(20, got[1].x, 0.01);
    EXPECT_NEAR(30, got[1].y, 0.01);
    EXPECT_EQ(2, TableRowCount(cosmetic));
    // The point is drawn in its symbol's colour (the map's own point is elsewhere).
    EXPECT_GT(BluePixelsAround(200, 200), 10);
}

TEST_F(CosmeticTest, DirectStoresMakeNewRowsAndTheObjectsFollowTheView) {
    CoordSysRec cs;
    LayerGetCoordSys(rec->content->cosmeticLayer, &cs);
    DPoint at{300, 120};
    IntPoint ip{};
    CSysCoordsToInt(&at, &ip, &cs, 1);
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjPoint, 0));
    o->u.point.x = ip.x;
    o->u.point.y = ip.y;
    o->u.point.symbol.colour = 0x0000FF;
    o->u.point.symbol.shape = 35;
    o->u.point.symbol.kind = kSymbolVector;
    o->u.point.symbol.size = 12;
    o->bounds = IntRect{ip.x, ip.y, ip.x, ip.y};
    ASSERT_TRUE(ObjStoreInTableRow(cosmetic, 0, o, nullptr, nullptr, -1)) << OrvTestQueuedIds();
    ASSERT_TRUE(ObjStoreInTableRow(cosmetic, 0, o, nullptr, nullptr, -1)) << OrvTestQueuedIds();
    FreeMapObject(&h);
    EXPECT_EQ(2u, Objects().size());
    EXPECT_GT(BluePixelsAround(300, 120), 10);
    // Another view: the objects stay where they are on the map.
    DRect v{200, 50, 600, 450};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    std::vector<DPoint> got = Objects();
    ASSERT_EQ(2u, got.size());
    EXPECT_NEAR(300, got[0].x, 0.01);
    EXPECT_NEAR(120, got[0].y, 0.01);
    EXPECT_GT(BluePixelsAround(300, 120), 10);
}

// Window pixels to cosmetic coordinates and back land within a pixel, at
// any view; map coordinates to pixels and back land on the same point.
TEST_F(CosmeticTest, PixelTransformRoundTrips) {
    const DRect views[] = {{0, 0, 400, 400}, {-50, 10, 950, 700}, {123.25, 456.5, 124.75, 457.75}};
    for (const DRect& view : views) {
        DRect v = view;
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 0));
        const CoordTransform* t = &rec->content->cosmeticLayer->mapTransform;
        for (IntPoint probe : {IntPoint{0, 0}, IntPoint{17, 233}, IntPoint{301, 5}, IntPoint{150, 150}}) {
            IntPoint data{}, back{};
            ASSERT_TRUE(XformViewToDataPoints(t, &probe, &data, 1));
            ASSERT_TRUE(XformDataToViewPoints(t, &data, &back, 1));
            EXPECT_LE(std::abs(back.x - probe.x), 1) << view.x1 << " " << probe.x;
            EXPECT_LE(std::abs(back.y - probe.y), 1) << view.x1 << " " << probe.y;
            // The pixel's map point is the cosmetic point's map point.
            CoordSysRec cs;
            LayerGetCoordSys(rec->content->cosmeticLayer, &cs);
            DPoint viaLayer{}, viaMap{};
            CSysIntToCoords(&data, &viaLayer, &cs, 1);
            MapWinPixelToMap(rec->content, probe.x, probe.y, &viaMap);
            double pixel = (view.x2 - view.x1) / 100;  // a generous bound of one pixel's size
            EXPECT_NEAR(viaMap.x, viaLayer.x, pixel);
            EXPECT_NEAR(viaMap.y, viaLayer.y, pixel);
        }
    }
}

// The cosmetic objects have no files: a commit is refused and keeps them; a
// rollback discards them and the layer takes new ones afterwards.
TEST_F(CosmeticTest, CommitIsRefusedAndRollbackDiscards) {
    const std::string alias = cosmetic->alias;
    ASSERT_TRUE(RunText("Insert Into " + alias + " (Obj) Values (CreatePoint(200, 200))\n"))
        << OrvTestQueuedIds();
    ErrClear();
    EXPECT_FALSE(RunText("Commit Table " + alias + "\n"));
    ErrClear();
    EXPECT_EQ(1u, Objects().size());
    EXPECT_EQ(1, TableRowCount(cosmetic));
    ASSERT_TRUE(RunText("Fetch First From " + alias + "\n")) << OrvTestQueuedIds();
    ASSERT_TRUE(RunText("Rollback Table " + alias + "\n")) << OrvTestQueuedIds();
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(0, TableRowCount(cosmetic));
    ASSERT_TRUE(RunText("Insert Into " + alias + " (Obj) Values (CreatePoint(100, 300))\n"))
        << OrvTestQueuedIds();
    std::vector<DPoint> got = Objects();
    ASSERT_EQ(1u, got.size());
    EXPECT_NEAR(300, got[0].y, 0.01);
}

}  // namespace
