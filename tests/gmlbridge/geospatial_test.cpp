// The GML library's geometry: segment primitives, point tests, relations,
// distances, arcs and moves; buffers and region set operations, checked
// against shapely on a table of cases.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/geometry/geobuffer.h"
#include "gmlbridge/geometry/geoprims.h"
#include "gmlbridge/gmlbridge.h"
#include "platform/topology/qvx.h"
#include "tests/gmlbridge/geotest.h"
#include "tests/support/testsupport.h"

namespace {

// These tests set up small shapes whose answers can be worked out by hand and check point tests,
// containment, distances, arcs, moves and set operations against them. For larger shapes
// ShapelyCases collects inputs and results as text lines, and an outside script recomputes each
// one, so a single comparison judges the whole batch. The last tests release the topology engine's
// context between two unions and look up symbol names in the built library. Coordinates are whole
// numbers, and arc angles are in tenths of a degree.
class GeoSpatial : public GmlBaseTest {};

TEST_F(GeoSpatial, SegmentIntersectionCodes) {
    struct Case {
        IntPoint a1, a2, b1, b2;
        std::int16_t code;
        IntPoint p0, p1;
    } cases[] = {
        {{0, 0}, {10, 0}, {5, -5}, {5, 5}, 1, {5, 0}, {}},
        {{0, 0}, {10, 0}, {10, 0}, {20, 0}, 4, {10, 0}, {}},
        {{0, 0}, {10, 0}, {5, 0}, {20, 0}, 2, {5, 0}, {10, 0}},
        {{0, 0}, {10, 0}, {10, 0}, {0, 0}, 8, {0, 0}, {10, 0}},
    };
    for (const Case& c : cases) {
        IntPoint out[2] = {};
        std::int16_t code = 0;
        ASSERT_TRUE(SegmentIntersection(&c.a1, &c.a2, &c.b1, &c.b2, out, &code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out[0], c.p0);
        // Only an overlap and an identical pair have a second point, the other end of the common
        // stretch. For a single meeting point just the first is compared.
        if (c.code == 2 || c.code == 8) {
            EXPECT_EQ(out[1], c.p1);
        }
    }
    const IntPoint a{0, 0}, b{10, 0}, c{0, 5}, d{10, 5};
    std::int16_t code = 0;
    // Parallel segments never meet, so the call returns false, and it accepts a null output array
    // here.
    EXPECT_FALSE(SegmentIntersection(&a, &b, &c, &d, nullptr, &code));
    EXPECT_FALSE(SegmentsMeet(&a, &b, &c, &d));
    const IntRect r{2, -1, 3, 1};
    EXPECT_TRUE(SegmentIntersectsRect(&a, &b, &r));
    IntPoint m;
    // The sum of the two x values is 4294966600, more than 32 bits can hold with a sign. The
    // midpoint has to be computed wider or from the difference to give 2147483300.
    const IntPoint big1{2147483000, 0}, big2{2147483600, 0};
    Midpoint(&big1, &big2, &m);
    EXPECT_EQ(m.x, 2147483300);
}

TEST_F(GeoSpatial, PointsOnEdgesInsideAndInHoles) {
    GeoPtr square = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    const IntPoint edge{10, 5};
    // The two point tests treat an edge differently: a region counts a point on its edge as inside
    // and reports it through the flag, while PointInRing below says false for the same point.
    EXPECT_TRUE(square->PointInRegion(&edge));
    std::int16_t on = 0;
    EXPECT_TRUE(square->RegionContainsPoint(&edge, &on));
    EXPECT_EQ(on, 1);
    const std::vector<IntPoint> frame = Square(0, 0, 10, 10);
    // Four nodes are passed without a closing one, so PointInRing has to join the last node to the
    // first by itself.
    EXPECT_FALSE(PointInRing(&edge, frame.data(), 4));
    const IntPoint inside{5, 5};
    EXPECT_TRUE(PointInRing(&inside, frame.data(), 4));
    GeoPtr holed = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10), Square(3, 3, 7, 7)});
    ASSERT_EQ(holed->GetHoleCount(0), 1);
    // The point (5, 5) is inside both the outer ring and the hole, so it is not in the region,
    // while (2, 2) lies in the material between them.
    EXPECT_FALSE(holed->PointInRegion(&inside));
    EXPECT_FALSE(holed->AreaContainsPoint(&inside));
    const IntPoint ring{2, 2};
    EXPECT_TRUE(holed->AreaContainsPoint(&ring));
    GeoPtr ellipse = MakeGeo(kGeoEllipse);
    IntRect eb{0, 0, 20, 10};
    ellipse->SetFrame(&eb);
    const IntPoint corner{1, 1}, centre{10, 5};
    // The point (1, 1) is inside the frame but outside the curve: 0.81 + 0.64 = 1.45 in the
    // ellipse equation, where at most 1 is inside.
    EXPECT_FALSE(ellipse->AreaContainsPoint(&corner));
    EXPECT_TRUE(ellipse->AreaContainsPoint(&centre));
    GeoPtr flat = MakeGeo(kGeoEllipse);
    // The frame has no height, and the ellipse equation has no value for a half height of 0. Even
    // the centre must give false here.
    IntRect fb{0, 5, 20, 5};
    flat->SetFrame(&fb);
    const IntPoint mid{10, 5};
    EXPECT_FALSE(flat->PointInEllipse(&mid));
}

TEST_F(GeoSpatial, ContainmentAndIntersection) {
    GeoPtr big = MakeNodes(kGeoRegion, {Square(0, 0, 100, 100)});
    GeoPtr small = MakeNodes(kGeoRegion, {Square(10, 10, 20, 20)});
    GeoPtr far = MakeNodes(kGeoRegion, {Square(200, 200, 210, 210)});
    EXPECT_TRUE(small->IsEntirelyWithin(big.get()));
    EXPECT_FALSE(big->IsEntirelyWithin(small.get()));
    EXPECT_TRUE(small->Intersects(big.get()));
    EXPECT_FALSE(far->Intersects(big.get()));
    EXPECT_TRUE(small->IsCentroidWithin(big.get()));
    // A polyline that leaves through a notch is not within the U.
    GeoPtr u =
        MakeNodes(kGeoRegion, {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}});
    GeoPtr across = MakeNodes(kGeoPline, {{{5, 20}, {25, 20}}});
    GeoPtr alongBase = MakeNodes(kGeoPline, {{{5, 5}, {25, 5}}});
    // Both ends of the line lie inside the legs of the U, and only its middle crosses the notch
    // between x 10 and 20. Testing the ends alone would wrongly accept it.
    EXPECT_FALSE(across->IsEntirelyWithin(u.get()));
    EXPECT_TRUE(alongBase->IsEntirelyWithin(u.get()));
    EXPECT_TRUE(across->Intersects(u.get()));
    // A square in the region's hole is not within, though its bounds are.
    GeoPtr holed = MakeNodes(kGeoRegion, {Square(0, 0, 100, 100), Square(40, 40, 60, 60)});
    GeoPtr inHole = MakeNodes(kGeoRegion, {Square(45, 45, 55, 55)});
    GeoPtr aroundHole = MakeNodes(kGeoRegion, {Square(30, 30, 70, 70)});
    EXPECT_FALSE(inHole->IsEntirelyWithin(holed.get()));
    EXPECT_FALSE(inHole->Intersects(holed.get()));
    // The outline of this square runs through the region's material and crosses nothing, but it
    // encloses the hole from 40 to 60. Containment has to look at the container's holes as well as
    // at the edges.
    EXPECT_FALSE(aroundHole->IsEntirelyWithin(holed.get()));
    // Two crossing polylines meet; two parallel ones do not.
    GeoPtr l1 = MakeNodes(kGeoPline, {{{0, 0}, {10, 10}}});
    GeoPtr l2 = MakeNodes(kGeoPline, {{{0, 10}, {10, 0}}});
    // The line runs one unit above the first, so their bounds overlap although they never touch.
    // Bounds alone cannot decide this case.
    GeoPtr l3 = MakeNodes(kGeoPline, {{{0, 1}, {9, 10}}});
    EXPECT_TRUE(l1->Intersects(l2.get()));
    EXPECT_FALSE(l1->Intersects(l3.get()));
    // Ellipses and points.
    GeoPtr e1 = MakeGeo(kGeoEllipse), e2 = MakeGeo(kGeoEllipse);
    // On the common middle axis the first ellipse ends at x 100. The second one starts at 90 and
    // overlaps it, or at 101 and leaves a gap of one unit.
    IntRect r1{0, 0, 100, 50}, r2{90, 0, 190, 50}, r3{101, 0, 200, 50};
    e1->SetFrame(&r1);
    e2->SetFrame(&r2);
    EXPECT_TRUE(e1->Intersects(e2.get()));
    e2->SetFrame(&r3);
    EXPECT_FALSE(e1->Intersects(e2.get()));
    GeoPtr p = MakeGeo(kGeoPoint);
    const IntPoint at{50, 25};
    p->SetPoint(&at);
    EXPECT_TRUE(p->IsEntirelyWithin(e1.get()));
    EXPECT_TRUE(e1->Intersects(p.get()));
    GeoPtr seg = MakeNodes(kGeoPline, {{{50, 25}, {60, 25}}});
    // A point counts as within a Pline when it lies on it, here at its first node.
    EXPECT_TRUE(p->IsEntirelyWithin(seg.get()));
}

TEST_F(GeoSpatial, DistancesAndNodesInARectangle) {
    GeoPtr line = MakeNodes(kGeoPline, {{{0, 0}, {100, 0}}});
    const IntPoint p{50, 30};
    EXPECT_EQ(line->DistanceToPoint(&p, nullptr), 30);
    // With no nodes there is no distance, and the largest 32-bit value is returned, so an empty
    // object never wins a search for the nearest one.
    EXPECT_EQ(MakeGeo(kGeoPline)->DistanceToPoint(&p, nullptr), 2147483647);
    GeoPtr smooth = MakeNodes(kGeoPline, {{{0, 0}, {50, 100}, {100, 0}}});
    smooth->SetSmooth(true);
    const IntPoint top{50, 60};
    // A distance of 10 fits a curve passing through (50, 50). The straight segments are about 17.9
    // away from the point, so the smoothing flag must be respected.
    EXPECT_EQ(smooth->DistanceToPoint(&top, nullptr), 10);
    GeoPtr arc = MakeGeo(kGeoArc);
    IntRect frame{-100, -100, 100, 100};
    arc->SetArcFrame(&frame);
    arc->SetStartAngle(0);
    // Angles are in tenths of a degree, so 0 to 900 is a quarter of the circle. Each of its points
    // is 100 from the centre.
    arc->SetEndAngle(900);
    const IntPoint origin{0, 0};
    EXPECT_EQ(arc->DistanceToPoint(&origin, nullptr), 100);
    GeoPtr multi = MakeNodes(kGeoMultipoint, {{{0, 0}, {50, 20}}});
    // For a Multipoint the nearest node counts: (50, 20) is 10 away from (50, 30).
    EXPECT_EQ(multi->DistanceToPoint(&p, nullptr), 10);
    GeoPtr r = MakeNodes(kGeoPline, {{{0, 0}, {10, 0}, {20, 0}}, {{0, 50}, {10, 50}}});
    const IntRect box{5, -5, 25, 60};
    // The start values carry the search from call to call: they begin at section 0, node 0, and
    // the call moves them on. Resetting them inside the loop would find the same node again
    // without end.
    std::int16_t s = 0, startS = 0;
    std::int32_t i = 0, startN = 0;
    std::vector<std::pair<int, int>> found;
    while (r->FindNodeInRect(&box, &s, &i, &startS, &startN)) found.emplace_back(s, i);
    // Nodes at x 0 lie outside the box, which begins at 5, so each section's first node is
    // missing. The search runs section by section and then by node.
    std::vector<std::pair<int, int>> want{{0, 1}, {0, 2}, {1, 1}};
    EXPECT_EQ(found, want);
}

TEST_F(GeoSpatial, ArcsAsPointsAndTheirBounds) {
    GeoPtr ellipse = MakeGeo(kGeoEllipse);
    IntRect r{0, 0, 1000, 500};
    ellipse->SetFrame(&r);
    GeoPointBuffer points;
    // A full turn at resolution 100 gives 2 + 100 points, the last equal to the first. The list
    // begins at angle 0, the right end of the frame at half height.
    ASSERT_EQ(ellipse->GetArcPoints(&points, 100), 102);
    EXPECT_EQ(points.Data()[0], points.Data()[101]);
    EXPECT_EQ(points.Data()[0], (IntPoint{1000, 250}));
    GeoPtr arc = MakeGeo(kGeoArc);
    IntRect frame{-1000, -1000, 1000, 1000};
    arc->SetArcFrame(&frame);
    arc->SetStartAngle(100);
    arc->SetEndAngle(800);
    IntRect b;
    arc->GetBounds(&b);
    IntPoint s, e;
    // From 10 to 80 degrees the arc passes none of the frame's four extreme points, so its bounds
    // come from its two ends alone.
    UtilArcGeometry(&frame, 100, 800, &s, &e);
    EXPECT_EQ(b.x1, std::min(s.x, e.x));
    EXPECT_EQ(b.y2, std::max(s.y, e.y));
    arc->SetStartAngle(800);
    arc->SetEndAngle(1000);
    arc->GetBounds(&b);
    // From 80 to 100 degrees the arc passes its top at 90. The bounds must reach 1000 there,
    // although both ends are only at about 985.
    EXPECT_EQ(b.y2, 1000);
    // The sweep is 200 tenths of a degree, so the number of nodes is 2 + 20000 / 3600 = 2 + 5 = 7,
    // the division dropping its remainder.
    EXPECT_EQ(GeoPtr(GeoObjectImpl::CreateFromGeometry(arc.get(), false))->GetTotalNodeCount(),
              2 + 100 * 200 / 3600);
    // Angles no stored arc has (as a record from outside may bring) still
    // give points on the ellipse, never fewer than two.
    arc->SetStartAngle(3650);
    arc->SetEndAngle(0);
    const std::int32_t n = arc->GetArcPoints(&points, 100);
    // The loop below and users of the points rely on at least two of them, so a failure here must
    // stop the test.
    ASSERT_GE(n, 2);
    for (std::int32_t i = 0; i < n; ++i) EXPECT_TRUE(RectContainsPoint(&frame, &points.Data()[i])) << i;
}

TEST_F(GeoSpatial, MovesHoldToTheCoordinateRange) {
    GeoPtr p = MakeGeo(kGeoPoint);
    const IntPoint at{999999990, 0};
    p->SetPoint(&at);
    p->OffsetBy(100, 0);
    IntPoint got;
    p->GetPoint(&got);
    // The sum would be 1000000090, and the move stops at 1000000000 instead. The distance actually
    // moved is then 10 and not 100.
    EXPECT_EQ(got, (IntPoint{1000000000, 0}));
    GeoPtr r = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    r->OffsetBy(-5, 7);
    IntRect b;
    r->GetBounds(&b);
    EXPECT_EQ(b.x1, -5);
    EXPECT_EQ(b.y2, 17);
    // The stored nodes are checked as well as the bounds, since both have to move by the same
    // offset.
    EXPECT_EQ(StoredNodes(r.get(), 0).front(), (IntPoint{-5, 7}));
    // Doubling and then halving has to bring back the same whole numbers, including the negative
    // edge at -5.
    r->DoubleCoordinates();
    r->HalveCoordinates(true);
    r->GetBounds(&b);
    EXPECT_EQ(b.x1, -5);
    EXPECT_EQ(b.y2, 17);
}

// ---- Buffers and set operations ----

TEST_F(GeoSpatial, BufferPiecesOfTheParts) {
    const IntPoint c{0, 0};
    // A resolution of 2 could not form an area, so at least four distinct nodes are used, five
    // with the closing one.
    GeoPtr four(BufferAroundPoint(&c, 100, 100, 2));
    ASSERT_TRUE(four);
    EXPECT_EQ(StoredNodes(four.get(), 0).size(), 5u);
    GeoPtr ellipse = MakeGeo(kGeoEllipse);
    IntRect r{0, 0, 100, 40};
    ellipse->SetFrame(&r);
    // The ellipse is only 20 high on either side of its centre, so shrinking it by 30 leaves
    // nothing. The result is an empty Region and not a null pointer, and callers have to check for
    // both.
    GeoPtr shrunk(ellipse->BufferEllipse(30, 30, 100, false));
    ASSERT_TRUE(shrunk);
    EXPECT_TRUE(shrunk->IsRegion());
    EXPECT_TRUE(shrunk->IsEmpty());
    GeoPtr grown(ellipse->BufferEllipse(10, 10, 100, true));
    // Resolution 100 gives 100 distinct nodes and the closing one.
    EXPECT_EQ(StoredNodes(grown.get(), 0).size(), 101u);
    GeoPtr text = MakeGeo(kGeoText);
    GeoPtr tooSmall(text->BufferFrame(5, 5, 100, false));
    EXPECT_TRUE(tooSmall && tooSmall->IsEmpty());
}

TEST_F(GeoSpatial, UnitingAndErasingByType) {
    GeoPtr square = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    GeoPtr line = MakeNodes(kGeoPline, {{{-5, 5}, {15, 5}}});
    // The error list is shared between calls, so it has to be emptied first for the counts below
    // to mean anything.
    UtilErrorListClear();
    // A Region and a Pline cannot be united, and the call returns null without recording an error.
    // A Text below gives null too, but leaves an entry, so null alone does not tell the two cases
    // apart.
    EXPECT_EQ(UniteObjects(square.get(), line.get()), nullptr);
    EXPECT_EQ(UtilErrorListCount(), 0);
    GeoPtr text = MakeGeo(kGeoText);
    EXPECT_EQ(UniteObjects(square.get(), text.get()), nullptr);
    ASSERT_EQ(UtilErrorListCount(), 1);
    int code = 0;
    const char *i0 = nullptr, *i1 = nullptr;
    unsigned n0 = 0, n1 = 0;
    UtilErrorListEntryArgs(0, code, i0, n0, i1, n1);
    EXPECT_EQ(code, 405);
    // The argument comes as a pointer and a length, so the string is built from both and does not
    // count on a terminator.
    EXPECT_EQ(std::string(i0, n0), "Text");
    GeoPtr apart = MakeNodes(kGeoRegion, {Square(20, 0, 30, 10)});
    GeoPtr both(UniteObjects(square.get(), apart.get()));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetRawSectionCount(), 2);
    GeoPtr overlap = MakeNodes(kGeoRegion, {Square(5, 5, 15, 15)});
    GeoPtr one(UniteObjects(square.get(), overlap.get()));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetRawSectionCount(), 1);
    // Two squares overlapping at one corner make a single outline: three free corners from each
    // and the two points where the edges cross, eight in all.
    EXPECT_EQ(one->GetNodeCount(0), 8);
    GeoPtr pieces(EraseObject(line.get(), square.get()));
    ASSERT_TRUE(pieces && pieces->IsPline());
    // The line runs from -5 to 15 and the square covers 0 to 10, which leaves two pieces, each 5
    // long.
    ASSERT_EQ(pieces->GetRawSectionCount(), 2);
    IntRect b0, b1;
    pieces->GetSectionBoundsAt(&b0, 0);
    pieces->GetSectionBoundsAt(&b1, 1);
    EXPECT_EQ(std::abs(b0.x2 - b0.x1), 5);
    EXPECT_EQ(std::abs(b1.x2 - b1.x1), 5);
    // The temporary GeoPtr lives until the end of the whole statement, so its raw pointer is valid
    // during the call but must not be kept.
    GeoPtr hole(EraseObject(square.get(), GeoPtr(MakeNodes(kGeoRegion, {Square(2, 2, 4, 4)})).get()));
    ASSERT_TRUE(hole);
    EXPECT_EQ(hole->GetRawSectionCount(), 2);
    EXPECT_EQ(hole->GetHoleCount(0), 1);
    // A line has no area to take away from a region, so this direction gives null, while erasing
    // the square from the line worked above.
    EXPECT_EQ(EraseObject(square.get(), line.get()), nullptr);
}

// The cases of one comparison with shapely, one per line:
// "<name>|<operation>|<WKT a>|<WKT b>|<WKT ours>", where the operation is
// union, intersection, difference, or buffer:<dx>:<resolution> (the
// reference then built from b's pieces by the script).
struct ShapelyCases {
    std::ostringstream text;
    // Counts the lines written, so that the test can demand that the script has checked that many
    // and not stopped early.
    int count = 0;
    void Add(const std::string& name, const std::string& op, const GeoObject* a, const GeoObject* b,
             const GeoObject* ours) {
        // A missing second operand leaves its field empty, and a null result is written as NULL,
        // so each line keeps its five fields and the script can tell null from an empty shape.
        text << name << "|" << op << "|" << GeoWkt(a) << "|" << (b ? GeoWkt(b) : "") << "|"
             << (ours ? GeoWkt(ours) : "NULL") << "\n";
        ++count;
    }
    // Runs the script; its lines that are not "ok" are the failures.
    std::string Check() {
        const std::string path = OrvTestFolder("shapely") + "/cases.txt";
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the script opens it.
        std::ofstream(path) << text.str();
        // The quotes keep a path with spaces together as one argument for the shell.
        return OrvTestShellOutput("/usr/bin/python3 " ORV_GML_TEST_SCRIPTS "/geo_shapely.py '" + path + "'");
    }
};

// A star of n points around a centre, the radii drawn from the generator.
std::vector<IntPoint> Star(std::mt19937& random, IntPoint centre, int n, int low, int high) {
    std::vector<IntPoint> v;
    // The angles rise evenly once round the centre and each radius stays from low to high - 1, so
    // the points come out in order around the ring.
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double r = low + static_cast<double>(random() % static_cast<unsigned>(high - low));
        v.push_back({centre.x + static_cast<std::int32_t>(r * std::cos(t)),
                     centre.y + static_cast<std::int32_t>(r * std::sin(t))});
    }
    return v;
}

TEST_F(GeoSpatial, SetOperationsAndBuffersAgreeWithShapely) {
    // With shapes millions of units across, rounding a cut point to whole units is tiny beside the
    // shape, and the largest values still stay far below the coordinate limit of 1000000000.
    const std::int32_t k = 1000000;
    std::vector<std::pair<std::string, std::pair<GeoPtr, GeoPtr>>> pairs;
    // The objects are moved into the list, which owns them for the rest of the test. The raw
    // pointers taken in the loops below rely on that.
    auto add = [&](const std::string& name, GeoPtr a, GeoPtr b) {
        pairs.emplace_back(name, std::make_pair(std::move(a), std::move(b)));
    };
    add("disjoint", MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k)}),
        MakeNodes(kGeoRegion, {Square(20 * k, 0, 30 * k, 10 * k)}));
    add("overlapping", MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k)}),
        MakeNodes(kGeoRegion, {Square(5 * k, 5 * k, 15 * k, 15 * k)}));
    add("nested", MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k)}),
        MakeNodes(kGeoRegion, {Square(2 * k, 2 * k, 4 * k, 4 * k)}));
    // Two squares meeting along x = 10 share an edge but no area, so the union must lose the
    // common edge and the intersection has no surface.
    add("sharing an edge", MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k)}),
        MakeNodes(kGeoRegion, {Square(10 * k, 0, 20 * k, 10 * k)}));
    add("identical", MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k)}),
        MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k)}));
    // The bar passes through the hole, so the intersection falls into two pieces and the union
    // keeps only the parts of the hole above and below the bar.
    add("holed against a bar",
        MakeNodes(kGeoRegion, {Square(0, 0, 30 * k, 30 * k), Square(10 * k, 10 * k, 20 * k, 20 * k)}),
        MakeNodes(kGeoRegion, {Square(-5 * k, 12 * k, 35 * k, 18 * k)}));
    // The bar closes the U across its legs. The union thereby gains a hole, the part of the notch
    // from y 10 to 20 below the bar, although neither input has one.
    add("U and a bar",
        MakeNodes(kGeoRegion, {{{0, 0},
                                {30 * k, 0},
                                {30 * k, 30 * k},
                                {20 * k, 30 * k},
                                {20 * k, 10 * k},
                                {10 * k, 10 * k},
                                {10 * k, 30 * k},
                                {0, 30 * k}}}),
        MakeNodes(kGeoRegion, {Square(-5 * k, 20 * k, 35 * k, 25 * k)}));
    // The second square bridges the gap between the islands, so three separate rings become one in
    // the union.
    add("two islands and a square",
        MakeNodes(kGeoRegion, {Square(0, 0, 10 * k, 10 * k), Square(20 * k, 0, 30 * k, 10 * k)}),
        MakeNodes(kGeoRegion, {Square(5 * k, 2 * k, 25 * k, 8 * k)}));
    std::mt19937 random(1234);
    // The first star grows from 7 to 18 nodes and the second has 5 to 9, with its centre shifted
    // by up to 10 million units to either side so that the overlap varies.
    for (int i = 0; i < 12; ++i) {
        add("stars " + std::to_string(i), MakeNodes(kGeoRegion, {Star(random, {0, 0}, 7 + i, 5 * k, 20 * k)}),
            MakeNodes(kGeoRegion,
                      {Star(random, {static_cast<std::int32_t>(random() % (20 * k)) - 10 * k, 3 * k},
                            5 + i % 5, 3 * k, 15 * k)}));
    }
    ShapelyCases cases;
    for (const auto& [name, ab] : pairs) {
        const GeoObject* a = ab.first.get();
        const GeoObject* b = ab.second.get();
        GeoPtr u(RegionBoolean(a, b, kGeoUnion));
        GeoPtr n(RegionBoolean(a, b, kGeoIntersect));
        GeoPtr d(RegionBoolean(a, b, kGeoDifference));
        // Even without a common area, as in the disjoint pair, the result has to be an object;
        // null would mean that the operation failed.
        ASSERT_TRUE(u && n && d) << name;
        EXPECT_TRUE(u->IsBlockConsistent() && n->IsBlockConsistent() && d->IsBlockConsistent()) << name;
        cases.Add(name, "union", a, b, u.get());
        cases.Add(name, "intersection", a, b, n.get());
        cases.Add(name, "difference", a, b, d.get());
    }
    // Buffers: a point and a segment against shapely's own buffers, a
    // polyline and regions grown and shrunk against the union of the same
    // pieces (the reference builds them in the script).
    const std::int32_t r = 5 * k;
    GeoPtr point = MakeGeo(kGeoPoint);
    const IntPoint at{3 * k, -2 * k};
    point->SetPoint(&at);
    GeoPtr pb(point->BufferPoint(r, r, 64));
    cases.Add("point", "buffer:" + std::to_string(r) + ":64", point.get(), nullptr, pb.get());
    GeoPtr segment = MakeGeo(kGeoLine);
    const IntPoint s0{0, 0}, s1{40 * k, 25 * k};
    segment->SetLineEnds(&s0, &s1);
    GeoPtr sb(segment->BufferLine(r, r, 64));
    // The segment is turned into a Pline only for the text form of the case. The buffer itself is
    // made from the Line, so BufferLine is what gets tested.
    GeoPtr segmentAsPline(GeoObjectImpl::CreateFromGeometry(segment.get(), false));
    cases.Add("segment", "buffer:" + std::to_string(r) + ":64", segmentAsPline.get(), nullptr, sb.get());
    // Two separate sections test that the buffer joins the pieces of both and not only those of
    // the first.
    GeoPtr path = MakeNodes(kGeoPline, {{{0, 0}, {40 * k, 0}, {40 * k, 30 * k}, {10 * k, 20 * k}},
                                        {{-30 * k, -30 * k}, {-10 * k, -25 * k}}});
    GeoPtr pathBuffer(path->BufferNodes(r, r, 64, true));
    cases.Add("polyline", "buffer:" + std::to_string(r) + ":64", path.get(), nullptr, pathBuffer.get());
    // The first pass shrinks and the second grows, both by 1,250,000 units. Only the first object
    // of each pair is used.
    for (int grow = 0; grow < 2; ++grow) {
        for (const auto& [name, ab] : pairs) {
            // Of the twelve random stars only number 3 is buffered, which leaves nine shapes in
            // each pass.
            if (name.rfind("stars", 0) == 0 && name != "stars 3") continue;
            GeoPtr buffered(ab.first->BufferNodes(r / 4, r / 4, 64, grow != 0));
            ASSERT_TRUE(buffered) << name;
            cases.Add(name, std::string(grow ? "buffer:" : "shrink:") + std::to_string(r / 4) + ":64",
                      ab.first.get(), nullptr, buffered.get());
        }
    }
    const std::string report = cases.Check();
    // Any line about a failed case makes the report differ from the expected count, and the whole
    // report is then printed. The count is 60 set operations, 3 single buffers and 18 grown or
    // shrunk regions, 81 in all.
    EXPECT_EQ(report, "checked " + std::to_string(cases.count) + "\n") << report;
}

TEST_F(GeoSpatial, TheEnginesContextEndsAndComesBack) {
    GeoPtr a = MakeNodes(kGeoRegion, {Square(0, 0, 10, 10)});
    GeoPtr b = MakeNodes(kGeoRegion, {Square(5, 0, 15, 10)});
    GeoPtr u(UniteObjects(a.get(), b.get()));
    ASSERT_TRUE(u);
    // The second release finds nothing left to free and must do no harm. The next union has to set
    // the context up again by itself.
    qv_te_release();
    qv_te_release();
    GeoPtr again(UniteObjects(a.get(), b.get()));
    ASSERT_TRUE(again);
    // The first result is still read after the release, so it must not depend on memory of the
    // engine's context.
    EXPECT_TRUE(again->IsEqual(u.get()));
}

// The built library, loaded by name as the program loads it: the geometry
// and the engine it links are inside it, none of their names outside.
TEST(GeoInLibrary, TheGeometryStaysInsideTheLibrary) {
    // RTLD_NOW resolves every function at loading, so a missing one fails here and not later at a
    // call. RTLD_LOCAL keeps the library's names out of lookups made by other modules.
    void* module = dlopen(GmlLibraryPath(kGmlBridgeLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The names are given in their mangled C++ form, since dlsym compares the plain symbol
    // strings. A changed signature changes the string, and the list has to follow, or the check
    // passes without testing anything.
    for (const char* name : {"_Z17GeoObjectTypeNamei", "_ZN13GeoObjectImpl12CreateOfTypeEi",
                             "_ZN14GeoBinaryCodec6CreateEPK8CoordSysPK13cToolSettings", "_Z13qv_te_releasev",
                             "_Z12UniteObjectsPK9GeoObjectS1_"})
        EXPECT_EQ(dlsym(module, name), nullptr) << name;
    // One name that must be found shows that the lookup itself works, so the null results above
    // really mean hidden symbols.
    EXPECT_NE(dlsym(module, kGmlInitUtilitiesName), nullptr);
    dlclose(module);
}

}  // namespace
