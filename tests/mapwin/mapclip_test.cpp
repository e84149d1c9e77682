// The clip object of a map window: kinds taken, converted or refused, on and
// off, and objects reported as not drawn by their centroid.
#include "mapwin/mapclip.h"

#include <gtest/gtest.h>

#include "geometry/objderived.h"
#include "tests/geometry/geomtest.h"

namespace {

TEST(MapClip, KindsOnOffAndCentroids) {
    MapClipRec* rec = nullptr;
    ASSERT_TRUE(MapWinClipAlloc(&rec));
    EXPECT_FALSE(MapWinSetClipOn(rec, 1));  // no clip object yet
    MemHandle line = MakePoly(kObjPolyline, {{{0, 0}, {10, 10}}});
    EXPECT_FALSE(MapWinSetClipObject(rec, &line, 0));  // refused, still the caller's
    ASSERT_NE(nullptr, line);
    FreeMapObject(&line);
    MemHandle h = nullptr;
    MapObject* e = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &e, kObjEllipse, 0));
    e->bounds = IntRect{0, 0, 100, 100};
    ASSERT_TRUE(MapWinSetClipObject(rec, &h, 3));  // an ellipse clips as its polygon
    EXPECT_EQ(nullptr, h);
    MemHandle got = nullptr;
    std::int32_t cs = -1;
    ASSERT_TRUE(MapWinGetClipObject(rec, &got, &cs));
    EXPECT_EQ(kObjRegion, static_cast<MapObject*>(got)->kind);
    EXPECT_EQ(3, cs);
    EXPECT_TRUE(MapWinClipOn(rec));
    MapClipWork work{};
    work.rec = rec;
    IntPoint in{50, 50}, out{1, 1};
    EXPECT_TRUE(LayerClipContainsPoint(&work, &in));
    EXPECT_FALSE(LayerClipContainsPoint(&work, &out));
    ObjPtr far(MakePoly(kObjRegion, {Square(200, 200, 10)}));
    ObjRecalc(far.get(), 1);
    MapWinSetClipMethod(rec, kClipDisplayAll);
    EXPECT_FALSE(MapClipSkipObject(&work, far.get()));
    MapWinSetClipMethod(rec, kClipDisplayPolyObj);
    EXPECT_TRUE(MapClipSkipObject(&work, far.get()));
    EXPECT_TRUE(MapWinSetClipOn(rec, 0));
    EXPECT_FALSE(MapClipSkipObject(&work, far.get()));
    EXPECT_TRUE(LayerClipContainsPoint(&work, &out));
    MapWinClipFree(&rec);
    EXPECT_EQ(nullptr, rec);
}

}  // namespace
