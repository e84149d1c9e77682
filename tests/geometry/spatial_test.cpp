// Segment maths and the object predicates.
#include "geometry/spatial.h"

#include <climits>

#include "geometry/collection.h"
#include "geometry/measure.h"
#include "geometry/objderived.h"
#include "geomtest.h"

namespace {

// InitMapObject runs first so that its setup cannot overwrite the bounds given here. Nothing but
// kind and bounds is filled in, so this suits the kinds tested here by their box: rect, text and
// ellipse.
MapObject BoxObject(ObjectKind kind, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    MapObject o;
    InitMapObject(&o, kind);
    o.bounds = IntRect{x1, y1, x2, y2};
    return o;
}

// The position is stored twice, as the point itself and as a box of zero size. Both must agree,
// because a predicate may reject by bounds before it looks at the point.
MapObject PointObject(std::int32_t x, std::int32_t y) {
    MapObject o;
    InitMapObject(&o, kObjPoint);
    o.u.point.x = x;
    o.u.point.y = y;
    o.bounds = IntRect{x, y, x, y};
    return o;
}

// The recalculation must follow MakePoly: it brings the derived data, such as which rings are
// holes, in line with the nodes. The caller owns the returned handle, and each test here hands it
// straight to an ObjPtr.
MemHandle Region(const std::vector<Ring>& rings) {
    MemHandle h = MakePoly(kObjRegion, rings);
    ObjRecalc(static_cast<MapObject*>(h), 1);
    return h;
}

// Takes one section only and refreshes just the bounds, since an open line has no holes to work
// out. Ownership passes to the caller as with Region.
MemHandle Polyline(const Ring& nodes) {
    MemHandle h = MakePoly(kObjPolyline, {nodes});
    ObjUpdateBounds(static_cast<MapObject*>(h));
    return h;
}

}  // namespace

// When meets is false the later fields are not compared, so those rows leave them zero. The field
// second is read only when points is 2.
struct SegCase {
    const char* name;
    IntPoint p1, p2, q1, q2;
    bool meets;
    std::int16_t kind;
    int points;
    IntPoint first, second;
};

// The rows on either side of the box limit show the tolerance. The line (11,4)-(10,-1) reaches y =
// 0 at x = 11 - 4/5 = 10.2, which rounds to 10 and is accepted. The line (11,2)-(10,-3) reaches it
// at x = 11 - 2/5 = 10.6, which would round to 11, beyond the end of the first segment, and is
// refused. In the rounded row, (1,-1)-(2,2) meets y = 0 at x = 1.33, reported as 1.
TEST(Spatial, SegmentIntersectionKinds) {
    const SegCase cases[] = {
        {"shared end", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true, kSegSharedEnd, 1, {10, 0}, {}},
        {"same reversed", {0, 0}, {10, 5}, {10, 5}, {0, 0}, true, kSegSame, 2, {0, 0}, {10, 5}},
        {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {20, 0}, true, kSegOverlap, 2, {5, 0}, {10, 0}},
        {"collinear end to end", {0, 0}, {10, 0}, {10, 0}, {20, 0}, true, kSegSharedEnd, 1, {10, 0}, {}},
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, kSegCross, 1, {5, 5}, {}},
        {"rounded meeting point", {0, 0}, {3, 0}, {1, -1}, {2, 2}, true, kSegCross, 1, {1, 0}, {}},
        {"0.2 outside the common box", {0, 0}, {10, 0}, {11, 4}, {10, -1}, true, kSegCross, 1, {10, 0}, {}},
        {"0.6 outside the common box", {0, 0}, {10, 0}, {11, 2}, {10, -3}, false, 0, 0, {}, {}},
        {"parallel apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, 0, 0, {}, {}},
        {"collinear apart", {0, 0}, {10, 0}, {12, 0}, {20, 0}, false, 0, 0, {}, {}},
        {"boxes apart", {0, 0}, {1, 1}, {5, 5}, {6, 7}, false, 0, 0, {}, {}},
    };
    for (const SegCase& c : cases) {
        // The value -99 occurs in no expected point, so a result that was not written shows up as
        // a mismatch instead of passing by luck.
        IntPoint out[2] = {{-99, -99}, {-99, -99}};
        std::int16_t kind = 0;
        Flag16 met = SegmentIntersection(&c.p1, &c.p2, &c.q1, &c.q2, out, &kind);
        EXPECT_EQ(met != 0, c.meets) << c.name;
        if (!c.meets) continue;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_TRUE(out[0] == c.first) << c.name << ": " << out[0].x << "," << out[0].y;
        if (c.points == 2) {
            EXPECT_TRUE(out[1] == c.second) << c.name << ": " << out[1].x << "," << out[1].y;
        }
    }
}

// Touching counts as crossing, as with (5,0)-(5,5) standing on the first segment. The slanted
// parallels (0,0)-(10,1) and (0,1)-(10,2) have boxes that share the level y = 1, yet the segments
// do not meet, so a comparison of boxes alone would fail here.
TEST(Spatial, SegmentsCrossExactly) {
    struct Case {
        IntPoint p1, p2, q1, q2;
        bool cross;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true}, {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true},
        {{0, 0}, {0, 10}, {0, 5}, {0, 20}, true},   {{0, 0}, {0, 10}, {1, 5}, {1, 20}, false},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},  {{0, 0}, {10, 1}, {0, 1}, {10, 2}, false},
        {{0, 0}, {4, 4}, {5, 5}, {6, 3}, false},    {{0, 5}, {10, 5}, {3, 0}, {3, 10}, true},
    };
    // Each pair is asked in both orders, because the answer must not depend on which segment comes
    // first.
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsCross(&c.p1, &c.p2, &c.q1, &c.q2) != 0, c.cross);
        EXPECT_EQ(SegmentsCross(&c.q1, &c.q2, &c.p1, &c.p2) != 0, c.cross);
    }
}

// A level ray from (10,5) in the triangle meets one slanted side, at x = 5 or x = 15, an odd count
// and so inside. From (50,50) it passes the hole's side and the outer side, an even count. Points
// on an outline would be ambiguous by counting alone, and the rows fix them as inside, on the
// hole's outline too.
TEST(Spatial, PointInRegionByCrossingCount) {
    ObjPtr r(Region({Square(0, 0, 100), Square(40, 40, 20)}));
    ObjPtr tri(Region({Ring{{0, 0}, {10, 10}, {20, 0}}}));
    struct Case {
        const MapObject* region;
        IntPoint p;
        bool inside;
    } cases[] = {
        {r.get(), {10, 10}, true},   {r.get(), {0, 50}, true},     // on an edge
        {r.get(), {100, 100}, true},                               // on a node
        {r.get(), {50, 50}, false},                                // in the hole
        {r.get(), {40, 50}, true},                                 // on the hole's edge
        {r.get(), {101, 50}, false}, {tri.get(), {5, 10}, false},  // level with the apex: counted once
        {tri.get(), {-5, 0}, false}, {tri.get(), {10, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjRegionContainsPoint(&c.p, c.region) != 0, c.inside) << c.p.x << "," << c.p.y;
}

TEST(Spatial, PointMidpointNeverOverflows) {
    // The sum of these two x values does not fit in 32 bits, so adding first and halving
    // afterwards would overflow. The right answer, INT32_MAX - 1, does fit.
    IntPoint a{INT32_MAX - 2, 0}, b{INT32_MAX, 4}, m;
    PointMidpoint(&a, &b, &m);
    EXPECT_EQ(m.x, INT32_MAX - 1);
    EXPECT_EQ(m.y, 2);
    // The exact middle is -1.5 and the expected result is -1. An arithmetic right shift would give
    // -2, so it cannot replace the halving.
    IntPoint c{-3, 0}, d{0, 0};
    PointMidpoint(&c, &d, &m);
    EXPECT_TRUE(m == (IntPoint{-1, 0}));
}

// The ellipse rows need more than boxes. e1 and e2 are circles of radius 5 centred at (5,5) and
// (14,14), about 12.7 apart, so they miss although their boxes share the square from 9 to 10. e3
// and e4 have centres only 5 apart and overlap.
TEST(Spatial, ObjectsIntersect) {
    ObjPtr big(Region({Square(0, 0, 100)}));
    ObjPtr inner(Region({Square(40, 40, 10)}));
    ObjPtr apart(Region({Square(200, 0, 10)}));
    ObjPtr holed(Region({Square(0, 0, 100), Square(20, 20, 60)}));
    ObjPtr inHole(Region({Square(30, 30, 10)}));
    // This line is x + y = 40. Both ends lie outside the big square, so only an edge crossing can
    // find the hit. It also touches the text box exactly at its corner (20,20).
    ObjPtr diagonal(Polyline({{-10, 50}, {50, -10}}));
    // Every point of the line has x + y = 195, while the nearest corner of the rect below,
    // (100,100), has 200. The boxes share the range 100 to 105, so the edges themselves have to be
    // compared.
    ObjPtr corner(Polyline({{90, 105}, {105, 90}}));  // bounds overlap the square's, the line misses it
    MapObject rect = BoxObject(kObjRect, 100, 100, 130, 130);
    MapObject text = BoxObject(kObjText, 0, 0, 20, 20);
    MapObject e1 = BoxObject(kObjEllipse, 0, 0, 10, 10), e2 = BoxObject(kObjEllipse, 9, 9, 19, 19);
    MapObject e3 = BoxObject(kObjEllipse, 0, 0, 10, 10), e4 = BoxObject(kObjEllipse, 5, 0, 15, 10);
    MapObject pIn = PointObject(5, 5), pOut = PointObject(150, 150);
    struct Case {
        const char* name;
        const MapObject* a;
        const MapObject* b;
        bool hit;
    } cases[] = {
        {"region in region", inner.get(), big.get(), true},
        {"regions apart", apart.get(), big.get(), false},
        {"region inside a hole", inHole.get(), holed.get(), false},
        {"line across a corner", diagonal.get(), big.get(), true},
        {"rect and missing line", &rect, corner.get(), false},
        {"text by its box", &text, diagonal.get(), true},
        {"ellipses meeting at bound corners only", &e1, &e2, false},
        {"overlapping ellipses", &e3, &e4, true},
        {"equal ellipses", &e1, &e3, true},
        {"point in region", &pIn, big.get(), true},
        {"point outside", &pOut, big.get(), false},
        {"ellipse in region", &e1, big.get(), true},
    };
    // Intersection is symmetric, yet the two kinds may be handled by different branches, so each
    // row is asked again with the objects exchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(ObjIntersects(c.a, c.b) != 0, c.hit) << c.name;
        EXPECT_EQ(ObjIntersects(c.b, c.a) != 0, c.hit) << c.name << " (exchanged)";
    }
}

// Having all nodes inside is not enough. The square from 10 to 90 has its corners in the solid rim
// of the holed region and its edges cross nothing, but it covers the hole from 20 to 80 and so is
// not within.
TEST(Spatial, ObjectsEntirelyWithin) {
    ObjPtr big(Region({Square(0, 0, 100)}));
    ObjPtr inner(Region({Square(40, 40, 10)}));
    ObjPtr holed(Region({Square(0, 0, 100), Square(20, 20, 60)}));
    ObjPtr overHole(Region({Square(10, 10, 80)}));
    ObjPtr path(Polyline({{0, 0}, {10, 0}, {20, 0}}));
    // Each point of this line lies on the path, but it runs over the path's node at x = 10.
    // Containment is judged against one segment at a time, so the answer is no, while the line
    // from 2 to 8 fits in the first segment.
    ObjPtr across(Polyline({{5, 0}, {15, 0}}));
    ObjPtr along(Polyline({{2, 0}, {8, 0}}));
    // The notch reaches down to (50,10). At y = 50 the region covers x from 0 to about 27.8 and
    // from about 72.2 to 100, so the chord has both ends inside and its middle outside.
    ObjPtr concave(Region({Ring{{0, 0}, {100, 0}, {100, 100}, {50, 10}, {0, 100}}}));
    ObjPtr chord(Polyline({{10, 50}, {90, 50}}));
    MapObject small = BoxObject(kObjEllipse, 40, 30, 60, 70);
    MapObject large = BoxObject(kObjEllipse, 0, 0, 100, 100);
    MapObject pIn = PointObject(5, 5);
    struct Case {
        const char* name;
        const MapObject* a;
        const MapObject* b;
        bool within;
    } cases[] = {
        {"region in region", inner.get(), big.get(), true},
        {"container in contained", big.get(), inner.get(), false},
        {"region over a hole", overHole.get(), holed.get(), false},
        {"line across a shared vertex", across.get(), path.get(), false},
        {"line along one segment", along.get(), path.get(), true},
        {"chord leaving a concave region", chord.get(), concave.get(), false},
        {"small ellipse in large", &small, &large, true},
        {"large ellipse in small", &large, &small, false},
        {"point in region", &pIn, big.get(), true},
        {"region in a point", big.get(), &pIn, false},
    };
    // Containment has a direction, so the pairs are not exchanged here. The reverse answers have
    // rows of their own.
    for (const Case& c : cases) EXPECT_EQ(ObjEntirelyWithin(c.a, c.b) != 0, c.within) << c.name;
}

TEST(Spatial, CentroidWithinIsNotOverlap) {
    // An L whose centroid falls outside the square it overlaps.
    ObjPtr square(Region({Square(0, 0, 10)}));
    // The bars have areas 950 and 850, which puts the centroid near (72.6, 32.4). The overlap with
    // the square is only the corner from 5 to 10, so the two predicates have to disagree.
    ObjPtr ell(Region({Ring{{5, 5}, {100, 5}, {100, 100}, {90, 100}, {90, 15}, {5, 15}}}));
    EXPECT_TRUE(ObjIntersects(ell.get(), square.get()));
    EXPECT_FALSE(ObjCentroidWithin(ell.get(), square.get()));
}

// A collection is compared through its parts, on either side of the predicate. Its bounds are
// refreshed after the part is added, so that a check by box sees the part's extent.
TEST(Spatial, CollectionPartsAnswer) {
    ObjPtr part(Region({Square(0, 0, 10)}));
    MemHandle h = nullptr;
    MapObject* coll = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &coll, kObjCollection, 0));
    ObjPtr owner(h);
    ASSERT_TRUE(ObjCollAddObject(coll, part.get(), 0));
    ObjUpdateBounds(coll);
    MapObject pIn = PointObject(5, 5), pOut = PointObject(50, 5);
    EXPECT_TRUE(ObjIntersects(&pIn, coll));
    EXPECT_FALSE(ObjIntersects(&pOut, coll));
    EXPECT_TRUE(ObjEntirelyWithin(coll, part.get()));
}

// The ellipse is a circle of radius 5 about (5,5). Tangents are not treated alike: the vertical
// ones at x = 0 and x = 10 do not count as meeting, the horizontal one at y = 0 does. A segment
// may also end inside: the one that stops at x = 1 has passed the outline at x = 0, the one that
// stops at x = -1 falls short.
TEST(Spatial, EllipseSegments) {
    MapObject e = BoxObject(kObjEllipse, 0, 0, 10, 10);
    struct Case {
        IntPoint p, q;
        bool meets;
    } cases[] = {
        {{0, -5}, {0, 15}, false},    // vertical tangent at the leftmost point
        {{10, -5}, {10, 15}, false},  // and at the rightmost point
        {{-5, 0}, {15, 0}, true},     // horizontal tangent counts
        {{5, -5}, {5, 15}, true},    {{-5, 5}, {1, 5}, true},
        {{-5, 5}, {-1, 5}, false},   {{-5, -5}, {15, 15}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentMeetsEllipse(&c.p, &c.q, &e) != 0, c.meets) << c.p.x << "," << c.p.y;
}

TEST(Spatial, BernsteinRecursionStopsAtDepthEleven) {
    // The end coefficients are the polynomial's values at both ends of the interval, here both 1,
    // while the signs between them alternate. The signs therefore prove neither a root nor its
    // absence, and at depth 11 the answer is yes without further splitting.
    const double undecided[5] = {1, -1, 1, -1, 1};
    EXPECT_TRUE(BernsteinHasRoot(undecided, 11));
    // A Bernstein polynomial stays between its smallest and largest coefficient, so with all of
    // them positive there can be no root, and no split is needed to say so.
    const double positive[5] = {1, 1, 1, 1, 1};
    EXPECT_FALSE(BernsteinHasRoot(positive, 0));
    // The end values 1 and -1 differ in sign, so by continuity a root lies between them, and depth
    // 0 can already answer.
    const double change[5] = {1, 0.5, 0, -0.5, -1};
    EXPECT_TRUE(BernsteinHasRoot(change, 0));
    // Equal ellipses touch along the whole outline. This fixes that contact counts as within, not
    // as leaving.
    MapObject a = BoxObject(kObjEllipse, 0, 0, 10, 10), b = BoxObject(kObjEllipse, 0, 0, 10, 10);
    EXPECT_TRUE(EllipseWithinEllipse(&a, &b));
}
