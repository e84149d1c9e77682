/*
 * Builds small objects by hand, lets the library derive ring order, hole counts, bounds and label
 * points from them, and measures them. A typical test passes rings to MakePoly in a deliberately
 * awkward order, calls ObjRecalc, and then reads the section records and the label back. Section
 * records must be fetched after the recalculation, because it may reorder them. The expected areas
 * are sums of squares worked out by hand, so a ring wrongly taken as a hole or as an outer ring
 * changes the total. The Measures tests cover area, length and point containment, some of them on
 * stack objects that have nothing but bounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "geometry/measure.h"
#include "geometry/objderived.h"
#include "geometry/spatial.h"
#include "tests/geometry/geomtest.h"

namespace {
// Takes the area unit from the coordinate system's own length unit, so the result is in squared
// object coordinates and a 100 x 100 square counts as 10000.
double PlainArea(const MapObject* o) {
    CoordSysRec cs;
    MeasureCoordSysInit(&cs);
    std::int16_t planar = -1;
    double a = ObjArea(o, &cs, UnitAreaUnit(CSysGetUnits(&cs)), 0, &planar);
    return a;
}
}  // namespace

TEST(Derived, DisjointRingsSortLargestFirst) {
    // Rings of area 5 (a 1 x 5 strip) and 9 (a 3 x 3 square).
    ObjPtr r(MakePoly(kObjRegion, {Ring{{0, 0}, {1, 0}, {1, 5}, {0, 5}}, Square(10, 0, 3)}));
    // The strip was added first, so sorting has to swap the rings, and the result is true.
    // DegenerateRingKeepsOrderAndGetsALabel expects false, where nothing moves.
    EXPECT_TRUE(ObjRecalc(r.get(), 1));
    // The first node identifies the ring: the square starts at x = 10, the strip at x = 0.
    EXPECT_EQ(SectionNodesOf(r.get(), 0).front().x, 10);
    EXPECT_EQ(ObjSections(r.get())[0].holeCount, 0);
    EXPECT_EQ(ObjSections(r.get())[1].holeCount, 0);
    EXPECT_TRUE(r->bounds == (IntRect{0, 0, 13, 5}));
    ExpectPolyInvariants(r.get());
}

TEST(Derived, RegionWithTwoHoles) {
    ObjPtr r(MakePoly(kObjRegion, {Square(20, 20, 10), Square(0, 0, 100), Square(60, 60, 20)}));
    ObjRecalc(r.get(), 1);
    const SectionRec* t = ObjSections(r.get());
    // The outer square was added second but must come first, followed by its two holes. The count
    // sits on the outer ring's record; the holes' own records hold 0.
    EXPECT_EQ(t[0].holeCount, 2);
    EXPECT_TRUE(t[0].bounds == (IntRect{0, 0, 100, 100}));
    EXPECT_EQ(t[1].holeCount, 0);
    EXPECT_EQ(t[2].holeCount, 0);
    EXPECT_DOUBLE_EQ(PlainArea(r.get()), 10000 - 400 - 100);
    // The label point lies in the region, not in a hole.
    EXPECT_TRUE(ObjRegionContainsPoint(&r->u.poly.label, r.get()));
    // Lies in the hole that spans 20..30 on both axes.
    IntPoint inHole{25, 25};
    EXPECT_FALSE(ObjRegionContainsPoint(&inHole, r.get()));
}

TEST(Derived, IslandInsideHoleStaysOuterRing) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 100), Square(10, 10, 80), Square(40, 40, 20)}));
    ObjRecalc(r.get(), 1);
    const SectionRec* t = ObjSections(r.get());
    // The 80 square is a hole of the 100 square. The 20 square lies inside that hole, so it is
    // land again: it is not counted as a second hole, and its area is added, giving 10000 - 6400 +
    // 400 = 4000.
    EXPECT_EQ(t[0].holeCount, 1);
    EXPECT_EQ(t[1].holeCount, 0);
    EXPECT_EQ(t[2].holeCount, 0);
    EXPECT_DOUBLE_EQ(PlainArea(r.get()), 10000 - 6400 + 400);
}

TEST(Derived, MultiRingRegionFromFile) {
    // Three separate squares and one hole, in the order a reader might meet them.
    ObjPtr r(MakePoly(kObjRegion,
                      {Square(500, 0, 10), Square(0, 0, 200), Square(50, 50, 20), Square(300, 0, 50)}));
    ObjRecalc(r.get(), 0);
    const SectionRec* t = ObjSections(r.get());
    EXPECT_EQ(r->u.poly.sectionCount, 4);
    // Groups are ordered by their outer ring, and holes stay with their owner: the 200 square, its
    // hole at x = 50, the 50 square, then the 10 square. A plain sort by ring area would put the
    // hole (400) after the 50 square (2500).
    EXPECT_EQ(SectionNodesOf(r.get(), 0).front().x, 0);
    EXPECT_EQ(t[0].holeCount, 1);
    EXPECT_EQ(SectionNodesOf(r.get(), 1).front().x, 50);
    EXPECT_EQ(SectionNodesOf(r.get(), 2).front().x, 300);
    EXPECT_DOUBLE_EQ(PlainArea(r.get()), 40000 - 400 + 2500 + 100);
    // The map file wants ring groups stored back to back; compaction gives that.
    ASSERT_TRUE(ObjCompactNodes(r.get(), nullptr));
    EXPECT_TRUE(ObjRingsAreValid(r.get()));
    ExpectPolyInvariants(r.get());
}

TEST(Derived, DegenerateRingKeepsOrderAndGetsALabel) {
    // All rings of area 0: nothing moves, and the label falls back to the bounds centre.
    ObjPtr r(MakePoly(kObjRegion, {Ring{{0, 0}, {10, 0}, {20, 0}}, Ring{{5, 5}, {5, 5}, {5, 5}}}));
    EXPECT_FALSE(ObjRecalc(r.get(), 1));
    EXPECT_EQ(SectionNodesOf(r.get(), 0).front().x, 0);
    // This is the bounds centre of the first ring alone, x 0..20 and y 0..0. The bounds of both
    // rings together reach y = 5, so their centre would not lie at y = 0.
    EXPECT_TRUE(r->u.poly.label == (IntPoint{10, 0}));
    EXPECT_DOUBLE_EQ(PlainArea(r.get()), 0.0);
}

TEST(Derived, UShapeLabelBetweenLeftCrossings) {
    // A U open at the top: the bounds centre (15, 15) lies in the gap.
    ObjPtr r(MakePoly(kObjRegion,
                      {Ring{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}}));
    ObjRecalc(r.get(), 1);
    // The horizontal line y = 15 through the bounds centre crosses the outline at x = 0, 10, 20
    // and 30. The label is midway between the first two crossings, inside the left arm.
    EXPECT_TRUE(r->u.poly.label == (IntPoint{5, 15}));
    EXPECT_TRUE(ObjRegionContainsPoint(&r->u.poly.label, r.get()));
}

TEST(Derived, LabelPointsOfPolylinesAndMultipoints) {
    ObjPtr even(MakePoly(kObjPolyline, {Ring{{0, 0}, {10, 0}, {20, 0}, {30, 0}}}));
    ObjRecalc(even.get(), 0);
    // With four nodes there is no middle one, so the label is halfway between the second and
    // third, x = 10 and 20. The three-node line below uses its middle node.
    EXPECT_TRUE(even->u.poly.label == (IntPoint{15, 0}));
    ObjPtr odd(MakePoly(kObjPolyline, {Ring{{0, 0}, {10, 7}, {20, 0}}}));
    ObjRecalc(odd.get(), 0);
    EXPECT_TRUE(odd->u.poly.label == (IntPoint{10, 7}));

    ObjPtr m;
    MapObject* mo = nullptr;
    ASSERT_TRUE(NewMapObject(&m.h, &mo, kObjMultipoint, 0));
    IntPoint pts[3] = {{0, 0}, {9, 0}, {4, 1}};
    ASSERT_TRUE(ObjMultipointAppend(mo, 3, pts));
    ObjRecalc(mo, 0);
    // The bounds centre is (4.5, 0.5), which is not a point of the object. The label is an actual
    // point, here the one nearest that centre.
    EXPECT_TRUE(mo->u.multipoint.label == (IntPoint{4, 1}));
    EXPECT_TRUE(mo->bounds == (IntRect{0, 0, 9, 1}));
}

TEST(Derived, SetCentroidChecksInside) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    ObjRecalc(r.get(), 1);
    IntPoint before = r->u.poly.label, outside{50, 50};
    // The last argument switches the inside check on. With 1 the point is refused and the old
    // label stays; with 0 the same point is accepted. A null point is refused even with the check
    // off.
    EXPECT_FALSE(ObjSetCentroid(r.get(), &outside, 1));
    EXPECT_TRUE(r->u.poly.label == before);
    EXPECT_TRUE(ObjSetCentroid(r.get(), &outside, 0));
    EXPECT_FALSE(ObjSetCentroid(r.get(), nullptr, 0));
}

TEST(Derived, EmptyObjectsGetZeroBounds) {
    ObjPtr r(MakePoly(kObjRegion, {}));
    // Stale values, so that the test fails if the update skips an object without sections instead
    // of zeroing its bounds.
    r->bounds = IntRect{1, 2, 3, 4};
    ObjUpdateBounds(r.get());
    EXPECT_TRUE(r->bounds == (IntRect{0, 0, 0, 0}));
}

TEST(Measures, PlanarAreasAndLengths) {
    CoordSysRec cs;
    MeasureCoordSysInit(&cs);
    const int area = UnitAreaUnit(CSysGetUnits(&cs)), len = CSysGetUnits(&cs);
    // The same square wound in opposite directions; both must give a positive area.
    ObjPtr cw(MakePoly(kObjRegion, {Ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}));
    ObjPtr ccw(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    // Starts at -1, which is neither expected answer, so the check proves that ObjArea wrote it: 1
    // for this plane system, 0 in the longitude/latitude test.
    std::int16_t planar = -1;
    EXPECT_DOUBLE_EQ(ObjArea(cw.get(), &cs, area, 0, &planar), 100.0);
    EXPECT_EQ(planar, 1);
    EXPECT_DOUBLE_EQ(ObjArea(ccw.get(), &cs, area, 0, nullptr), 100.0);
    EXPECT_DOUBLE_EQ(ObjPerimeter(ccw.get(), &cs, len, 1, nullptr), 40.0);

    ObjPtr twoOuter(MakePoly(kObjRegion, {Square(0, 0, 10), Square(20, 0, 5)}));
    ObjRecalc(twoOuter.get(), 1);
    EXPECT_DOUBLE_EQ(ObjArea(twoOuter.get(), &cs, area, 0, nullptr), 125.0);

    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {3, 4}, {3, 4}, {3, 10}}}));
    // The segments measure 5, 0 and 6; the repeated node adds nothing.
    EXPECT_DOUBLE_EQ(ObjLineLength(p.get(), &cs, len, 1, nullptr), 11.0);
    MapObject line, text;
    InitMapObject(&line, kObjLine);
    InitMapObject(&text, kObjText);
    EXPECT_EQ(ObjArea(&line, &cs, area, 0, nullptr), 0.0);
    EXPECT_EQ(ObjArea(&text, &cs, area, 0, nullptr), 0.0);
}

TEST(Measures, CoversPoint) {
    MapObject rect, text, ell, flat;
    InitMapObject(&rect, kObjRect);
    rect.bounds = IntRect{0, 0, 10, 10};
    // The right border at x = 10 still counts as covered, one unit further does not.
    IntPoint edge{10, 5}, out{11, 5};
    EXPECT_TRUE(ObjCoversPoint(&edge, &rect));
    EXPECT_FALSE(ObjCoversPoint(&out, &rect));
    InitMapObject(&text, kObjText);
    text.bounds = IntRect{0, 0, 10, 10};
    EXPECT_TRUE(ObjCoversPoint(&edge, &text));
    InitMapObject(&ell, kObjEllipse);
    ell.bounds = IntRect{0, 0, 10, 10};
    IntPoint corner{1, 1}, centre{5, 5};
    // Inside the bounds but outside the curve: with half axes of 5, (4/5)^2 + (4/5)^2 = 1.28,
    // which exceeds 1. The point (10, 5) gives exactly 1 and counts as covered.
    EXPECT_FALSE(ObjCoversPoint(&corner, &ell));
    EXPECT_TRUE(ObjCoversPoint(&centre, &ell));
    EXPECT_TRUE(ObjCoversPoint(&edge, &ell));
    InitMapObject(&flat, kObjEllipse);
    // Zero width: an ellipse without an extent contains nothing, not even its own centre.
    flat.bounds = IntRect{5, 0, 5, 10};
    EXPECT_FALSE(EllipseContainsPoint(&centre, &flat));
}

TEST(Measures, SphericalAreaOnLongitudeLatitude) {
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    DPoint corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Ring ring(4);
    CSysCoordsToInt(corners, ring.data(), &cs, 4);
    ObjPtr r(MakePoly(kObjRegion, {ring}));
    ObjRecalc(r.get(), 1);
    std::int16_t planar = -1;
    // A one-degree cell at the equator on the 6,370,997 m sphere.
    const double expect =
        6370997.0 * 6370997.0 * (3.14159265358979323846 / 180.0) * std::sin(3.14159265358979323846 / 180.0);
    // The expected value is R^2 times the longitude width in radians times the difference of the
    // latitude sines, about 1.236e10 square metres. Both modes must come within half a percent of
    // it.
    for (int mode : {0, 1}) {
        double a = ObjArea(r.get(), &cs, kUnitSquareMetre, mode, &planar);
        EXPECT_NEAR(a / expect, 1.0, 0.005) << "mode " << mode;
        EXPECT_EQ(planar, 0);
    }
}
