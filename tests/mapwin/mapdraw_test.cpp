// Map-to-device drawing seen through the recording device: device ranges,
// regions with holes, hollow regions, pies, ellipses crossing the range, and
// coordinates far outside the window.
#include "mapwin/mapdraw.h"

#include <gtest/gtest.h>

#include <climits>

#include "coordsys/xform.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/drawrecorder.h"

namespace {

// Checks map drawing by the calls a DrawRecorder collects rather than by pixels. The transform is
// the identity or a copy of it, so map and device coordinates agree and expected numbers can be
// read straight from the input. Tests that draw more than once with one recorder clear it before
// counting the same kind of call again, and Style supplies the pen and brush, its argument being
// the brush pattern.
MapDrawStyle Style(std::uint32_t brushPattern) {
    PenStyle pen{1, 2, 0, 0};
    BrushStyle brush{brushPattern, 0xFF0000, 0xFFFFFF, 0};
    return MapDrawStyleFrom(&pen, &brush);
}

TEST(MapDraw, LineFarOutsideReachesTheLayerCutAtTheRange) {
    DrawRecorder rec;
    IntPoint a{-100000, 0}, b{100000, 0};
    DrawLineMapped(kWin, &a, &b, XformIdentity());
    ASSERT_EQ(1u, rec.of("moveTo").size());
    EXPECT_EQ(-4000, rec.of("moveTo")[0].a);
    EXPECT_EQ(12000, rec.of("lineTo")[0].a);
    rec.clear();
    // An output device's view: the wider range.
    CoordTransform output = *XformIdentity();
    // Set on a copy, so the identity transform the other tests use keeps its range. Only the upper
    // end is checked: x = 100000 is now cut at 28000 instead of 12000.
    XformSetOutputRange(&output, 1);
    DrawLineMapped(kWin, &a, &b, &output);
    EXPECT_EQ(28000, rec.of("lineTo")[0].a);
}

TEST(MapDraw, PointsPastTheIntegerRangeSaturateInsteadOfWrapping) {
    DrawRecorder rec;
    IntPoint pts[3] = {{INT_MIN, 10}, {50, 10}, {INT_MAX, 10}};
    IntRect bounds{INT_MIN, 10, INT_MAX, 10};
    std::int32_t n = 3;
    PwlPoint* dev = nullptr;
    // The count works both ways: it passes in the number of points and comes back as the number of
    // device points.
    ASSERT_TRUE(MapPointsToDevice(kWin, nullptr, &n, pts, &dev, &bounds, XformIdentity()));
    ASSERT_EQ(3, n);
    EXPECT_EQ(-4000, dev[0].h);
    EXPECT_EQ(50, dev[1].h);
    EXPECT_EQ(12000, dev[2].h);
    EXPECT_EQ(INT_MIN, pts[0].x);  // the caller's points stay as they were
    // The same points with other bounds: the rejection comes from the rectangle, which starts at
    // 20000, past the upper limit of 12000. The count must be set again because the call
    // overwrites it.
    IntRect away{20000, 20000, 30000, 30000};
    n = 3;
    EXPECT_FALSE(MapPointsToDevice(kWin, nullptr, &n, pts, &dev, &away, XformIdentity()));
    EXPECT_EQ(0, n);
}

TEST(MapDraw, RegionWithTwoHolesIsOneFillReturningToTheOuterStart) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 60), Square(10, 10, 10), Square(30, 30, 10)}));
    // Makes the two sections that follow the first its holes; without this they would be separate
    // areas.
    ObjSections(r.get())[0].holeCount = 2;
    DrawRecorder rec;
    MapDrawStyle s = Style(2);
    DrawRegionMapped(kWin, r.get(), XformIdentity(), &s);
    std::vector<DrawCall> polys = rec.of("polygon");
    ASSERT_EQ(4u, polys.size());  // the fill, then the three outlines
    const DrawCall& fill = polys[0];
    EXPECT_EQ(1, fill.pen.pattern);
    // Outer ring at 0 to 4, first hole at 5 to 9, back to the outer start at 10, second hole at 11
    // to 15, back again at 16: 17 points in all. The returns join the rings into one polygon, and
    // the hollow pen keeps the joining lines from showing.
    ASSERT_EQ(5u + 5 + 1 + 5 + 1, fill.points.size());
    EXPECT_EQ(fill.points[0], fill.points[10]);
    EXPECT_EQ(fill.points[0], fill.points[16]);
    EXPECT_EQ(10, fill.h(5));
    EXPECT_EQ(30, fill.h(11));
    // The outlines have a hollow brush, otherwise the outer one would paint over the holes.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(1, polys[static_cast<std::size_t>(i)].brush.pattern);
    EXPECT_EQ(2, rec.brush.pattern);  // the style's brush again
}

TEST(MapDraw, HollowRegionDrawsEveryRingOnItsOwn) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 60), Square(10, 10, 10), Square(30, 30, 10)}));
    ObjSections(r.get())[0].holeCount = 2;
    DrawRecorder rec;
    MapDrawStyle s = Style(1);
    DrawRegionMapped(kWin, r.get(), XformIdentity(), &s);
    // With nothing to fill there is no joined polygon, so three calls come instead of four, each a
    // closed square of 5 points.
    ASSERT_EQ(3u, rec.of("polygon").size());
    for (const DrawCall& c : rec.of("polygon")) EXPECT_EQ(5u, c.points.size());
}

TEST(MapDraw, RegionWhoseOuterRingLiesOutsideDrawsNothing) {
    ObjPtr r(MakePoly(kObjRegion, {Square(50000, 50000, 100), Square(50010, 50010, 10)}));
    ObjSections(r.get())[0].holeCount = 1;
    DrawRecorder rec;
    MapDrawStyle s = Style(2);
    DrawRegionMapped(kWin, r.get(), XformIdentity(), &s);
    EXPECT_TRUE(rec.of("polygon").empty());
}

TEST(MapDraw, PieWithEqualPointsIsACircleWithOneRadius) {
    DrawRecorder rec;
    IntRect rect{0, 0, 40, 40};
    IntPoint p{40, 20};
    // Equal start and end points count as a full turn, not an empty one. The radius ends at (40,
    // 20), and y stays 20 along it because the box is centred on (20, 20).
    DrawArcSegmentMapped(kWin, &rect, &p, &p, XformIdentity(), 0);
    EXPECT_EQ(1u, rec.of("oval").size());
    ASSERT_EQ(1u, rec.of("lineTo").size());
    EXPECT_EQ(40, rec.of("lineTo")[0].a);
    EXPECT_EQ(20, rec.of("moveTo")[0].b);
    rec.clear();
    // With the last argument 1 the same equal points draw nothing at all.
    DrawArcSegmentMapped(kWin, &rect, &p, &p, XformIdentity(), 1);
    EXPECT_TRUE(rec.calls.empty());
    IntPoint q{0, 20};
    DrawArcSegmentMapped(kWin, &rect, &p, &q, XformIdentity(), 0);
    EXPECT_EQ(1u, rec.of("pie").size());
}

TEST(MapDraw, EllipseHalfOutsideIsARegionCutAtTheRange) {
    DrawRecorder rec;
    MapDrawStyle s = Style(2);
    IntRect inside{0, 0, 40, 20};
    DrawEllipseMapped(kWin, &inside, XformIdentity(), &s);
    EXPECT_EQ(1u, rec.of("oval").size());
    rec.clear();
    IntRect half{11000, 0, 13000, 200};
    DrawEllipseMapped(kWin, &half, XformIdentity(), &s);
    EXPECT_TRUE(rec.of("oval").empty());
    // Needed before the loop, which would pass without checking anything if no polygon had been
    // recorded.
    ASSERT_FALSE(rec.of("polygon").empty());
    for (const DrawCall& c : rec.of("polygon"))
        for (std::size_t i = 0; i < c.points.size(); ++i) EXPECT_LE(c.h(i), 12000);
    rec.clear();
    IntRect gone{13000, 0, 15000, 200};
    DrawEllipseMapped(kWin, &gone, XformIdentity(), &s);
    EXPECT_TRUE(rec.calls.empty());
}

TEST(MapDraw, LongRegionOutlineStaysWithinTheLimits) {
    Ring ring;
    // A zigzag between y = 500 and y = 10, starting (10, 500), (101, 10). The largest x is 1299,
    // well inside the range, so the pieces come from the number of points and not from cutting.
    for (int i = 0; i < 1200; ++i) ring.push_back(IntPoint{i % 2 ? 100 + i : 10 + i, i % 2 ? 10 : 500});
    ObjPtr r(MakePoly(kObjRegion, {ring}));
    DrawRecorder rec;
    MapDrawStyle s = Style(2);
    DrawRegionMapped(kWin, r.get(), XformIdentity(), &s);
    // One fill with the hollow pen (a fill may take 8,191 points), the outline in pieces.
    ASSERT_EQ(1u, rec.of("polygon").size());
    EXPECT_EQ(1, rec.of("polygon")[0].pen.pattern);
    for (const DrawCall& c : rec.of("polyline")) EXPECT_LE(c.points.size(), 599u);
    // Two pieces of 599 hold at most 1198 points, too few for 1200, so a third is needed.
    EXPECT_EQ(3u, rec.of("polyline").size());
}

}  // namespace
