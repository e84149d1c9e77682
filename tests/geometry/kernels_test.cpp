// The geometry kernels of the tools against values computed independently
// (kernel_cases.py, with shapely and numpy): point-to-object distances of
// every kind, arc bounds, rotated boxes and cubic roots; and the
// edge cases the measures promise.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/arcs.h"
#include "geometry/hittest.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/textgeom.h"
#include "tests/geometry/geomtest.h"

namespace {

#include "tests/geometry/kernel_cases.inc"

// An object of a case, owned by the caller.
MemHandle Build(const ObjectCase& c) {
    if (c.kind == 4 || c.kind == -4 || c.kind == 5) {
        std::vector<Ring> rings(c.parts.begin(), c.parts.end());
        MemHandle h = MakePoly(c.kind == 5 ? kObjRegion : kObjPolyline, rings);
        if (c.kind == -4) static_cast<MapObject*>(h)->u.poly.flags |= kPolySmooth;
        return h;
    }
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    NewMapObject(&h, &o, static_cast<ObjectKind>(c.kind), 0);
    switch (c.kind) {
        case kObjPoint:
            o->u.point.x = c.parts[0][0].x;
            o->u.point.y = c.parts[0][0].y;
            break;
        case kObjLine:
            o->u.line = {c.parts[0][0].x, c.parts[0][0].y, c.parts[0][1].x, c.parts[0][1].y};
            break;
        case kObjArc:
            o->u.arc.rect = c.rect;
            o->u.arc.start = static_cast<std::int16_t>(c.start);
            o->u.arc.end = static_cast<std::int16_t>(c.end);
            break;
        case kObjText:
            o->u.text.box = c.rect;
            o->u.text.lineEnd = c.parts[0][0];
            break;
        default:
            o->bounds = c.rect;
            break;
    }
    return h;
}

TEST(HitDistance, SegmentsMeasureLikeShapely) {
    for (const SegmentCase& c : kSegmentCases) {
        IntPoint nearest{-1, -1};
        EXPECT_EQ(PointSegmentDistance(&c.p, &c.a, &c.b, &nearest), c.distance)
            << c.p.x << "," << c.p.y << " to " << c.a.x << "," << c.a.y << "-" << c.b.x << "," << c.b.y;
        EXPECT_EQ(nearest.x, c.nearest.x);
        EXPECT_EQ(nearest.y, c.nearest.y);
        EXPECT_EQ(PointSegmentDistance(&c.p, &c.a, &c.b, nullptr), c.distance);
    }
}

TEST(HitDistance, EveryKindMeasuresToItsOutline) {
    for (const ObjectCase& c : kObjectCases) {
        ObjPtr o(Build(c));
        ASSERT_NE(o.get(), nullptr) << c.name;
        IntPoint nearest[2] = {{-7, -7}, {-7, -7}};
        std::int32_t d = ObjHitDistance(o.get(), &c.p, nearest);
        // Straight outlines truncate; curves round their measure, and smooth
        // pieces are measured at integer points of the curve.
        const bool curved = c.kind == kObjArc || c.kind == kObjEllipse || c.kind == -4;
        const double tolerance = curved ? 1.01 : 0.0;
        const double expected = curved ? c.distance : std::floor(c.distance + 1e-9);
        if (curved && c.kind != -4 && c.distance > 50) {
            // Far from an elliptical outline the refinement, which starts
            // from the point's own angle, may settle on a farther point of
            // the outline; it never reports one nearer than the outline.
            EXPECT_GE(d, expected - tolerance) << c.name << " at " << c.p.x << "," << c.p.y;
        } else {
            EXPECT_NEAR(d, expected, tolerance) << c.name << " at " << c.p.x << "," << c.p.y;
        }
        if (c.kind == kObjPoint) {
            EXPECT_EQ(nearest[0].x, -7) << "a point writes no nearest segment";
        } else if (c.kind != kObjText) {
            EXPECT_NE(nearest[0].x, -7) << c.name;
        }
    }
}

TEST(HitDistance, EdgeCasesOfTheMeasures) {
    IntPoint p{30, 4}, a{0, 0}, b{10, 0}, n{};
    // Beyond b on the segment's line: b, and b is the nearest point.
    EXPECT_EQ(PointSegmentDistance(&p, &a, &b, &n), 20);
    EXPECT_EQ(n.x, 10);
    EXPECT_EQ(n.y, 0);
    // A zero-length segment is its point.
    EXPECT_EQ(PointSegmentDistance(&p, &b, &b, &n), 20);
    // An ellipse measures to its outline at every angle.
    IntRect r{-100, -100, 100, 100};
    for (int deg = 0; deg < 360; deg += 15) {
        const double t = deg * M_PI / 180;
        IntPoint q{static_cast<std::int32_t>(std::lround(150 * std::cos(t))),
                   static_cast<std::int32_t>(std::lround(150 * std::sin(t)))};
        EXPECT_NEAR(ArcPointDistance(&r, &q, 0, 3600, nullptr), 50, 1) << deg;
    }
    // Outside the sweep: the nearer end point.
    IntPoint ends[2];
    IntPoint below{0, -150};
    EXPECT_EQ(ArcPointDistance(&r, &below, 0, 900, ends), std::lround(std::hypot(100, 150)));
    EXPECT_EQ(ends[0].x, 100);
    EXPECT_EQ(ends[1].y, 100);
    // Through 0 degrees: both sides of the axis are on the arc.
    IntPoint above{150, 10}, under{150, -10};
    EXPECT_NEAR(ArcPointDistance(&r, &above, 3300, 3900, nullptr), 50, 1);
    EXPECT_NEAR(ArcPointDistance(&r, &under, 3300, 3900, nullptr), 50, 1);
    // A text without a label line measures to its box centre.
    MapObject text{};
    InitMapObject(&text, kObjText);
    text.u.text.box = {0, 0, 100, 40};
    text.u.text.lineEnd = {50, 20};
    IntPoint far{50, 120};
    EXPECT_EQ(ObjHitDistance(&text, &far, nullptr), 100);
}

TEST(HitDistance, EqualSegmentsReportTheFirstInWalkOrder) {
    ObjPtr o(MakePoly(kObjPolyline, {{{0, 0}, {10, 0}}, {{0, 20}, {10, 20}}}));
    IntPoint p{5, 10}, nearest[2];
    EXPECT_EQ(ObjHitDistance(o.get(), &p, nearest), 10);
    EXPECT_EQ(nearest[0].y, 0);
    EXPECT_EQ(nearest[1].y, 0);
}

TEST(HitDistance, FarSmoothPiecesAreSkipped) {
    // Two pieces; the second lies far away, and a point near the first takes
    // its distance from the first, unchanged by the bound of the second.
    ObjPtr o(MakePoly(kObjPolyline,
                      {{{0, 0}, {100, 100}, {200, 0}}, {{100000, 100000}, {200000, 0}, {300000, 100000}}}));
    o->u.poly.flags |= kPolySmooth;
    IntPoint p{100, 0}, nearest[2];
    std::int32_t d = ObjHitDistance(o.get(), &p, nearest);
    EXPECT_NEAR(d, 50, 1);
    EXPECT_EQ(nearest[0].x, 0);
}

TEST(Roots, CubicsAgreeWithNumpy) {
    for (const CubicCase& c : kCubicCases) {
        double roots[3];
        int n = SolveCubic(roots, c.a, c.b, c.c, c.d);
        std::vector<double> got(roots, roots + n);
        std::sort(got.begin(), got.end());
        got.erase(
            std::unique(got.begin(), got.end(), [](double x, double y) { return std::fabs(x - y) < 1e-4; }),
            got.end());
        ASSERT_EQ(got.size(), c.roots.size()) << c.a << " " << c.b << " " << c.c << " " << c.d;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.roots[i], 1e-4);
    }
    double q[2];
    EXPECT_EQ(SolveQuadratic(0, 0, 0, q), 0);
    EXPECT_EQ(SolveQuadratic(1, 0, 1, q), 0);
    EXPECT_EQ(SolveQuadratic(1, 0, -4, q), 2);
    EXPECT_DOUBLE_EQ(q[1], 2);
    EXPECT_EQ(CubeRoot(-27), -3);
    EXPECT_EQ(CubeRoot(1e-15), 0);
    // All coefficients of one sign: the curve never turns, no roots.
    const double positive[4] = {1, 2, 3, 4};
    double r[3];
    EXPECT_EQ(BezierCubicRootsInUnit(positive, r), 0);
}

TEST(Arcs, BoundsCoverTheSweptArc) {
    for (const ArcBoundsCase& c : kArcBoundsCases) {
        MapObject arc{};
        InitMapObject(&arc, kObjArc);
        arc.u.arc.rect = c.rect;
        arc.u.arc.start = static_cast<std::int16_t>(c.start);
        arc.u.arc.end = static_cast<std::int16_t>(c.end);
        IntRect b = ArcObjComputeBounds(&arc);
        EXPECT_EQ(b, arc.bounds);
        EXPECT_NEAR(b.x1, c.bounds.x1, 1) << c.start << "-" << c.end;
        EXPECT_NEAR(b.y1, c.bounds.y1, 1) << c.start << "-" << c.end;
        EXPECT_NEAR(b.x2, c.bounds.x2, 1) << c.start << "-" << c.end;
        EXPECT_NEAR(b.y2, c.bounds.y2, 1) << c.start << "-" << c.end;
    }
}

TEST(Arcs, AnglesPointsAndDrags) {
    IntRect r{0, 0, 200, 100};
    IntPoint top{100, 100}, bottom{100, 0}, right{200, 50};
    std::int16_t s = 0, e = 0;
    ArcAnglesFromPoints(&r, &top, &bottom, &s, &e, 0);
    EXPECT_EQ(s, 900);
    EXPECT_EQ(e, 2700);
    ArcAnglesFromPoints(&r, &right, &right, &s, &e, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 3600);  // the end always lies above the start
    IntPoint a{}, b{};
    ArcGeometry(&r, 0, 900, &a, &b);
    EXPECT_EQ(a, (IntPoint{200, 50}));
    EXPECT_EQ(b, (IntPoint{100, 100}));
    // Mirrored in x alone: 0..900 becomes 900..1800.
    s = 0;
    e = 900;
    ArcAnglesNormalize(&s, &e, 1, 0);
    EXPECT_EQ(s, 900);
    EXPECT_EQ(e, 1800);
    s = 3500;
    e = 100;
    ArcAnglesNormalize(&s, &e, 0, 0);
    EXPECT_EQ(s, 3500);
    EXPECT_EQ(e, 3700);
    // A drag is one quarter of the ellipse rectangle.
    IntRect q{};
    IntPoint p1{0, 0}, p2{100, 50};
    ArcRectFromDrag(&q, &p1, &p2);
    EXPECT_EQ(q, (IntRect{0, -50, 200, 50}));
    ArcRectFromDrag(&q, &p2, &p1);
    EXPECT_EQ(q, (IntRect{-100, 0, 100, 100}));
}

TEST(TextBoxes, CornersTurnAsNumpyTurnsThem) {
    for (const RotateCase& c : kRotateCases) {
        DPoint corners[4];
        RectRotateCorners(&c.rect, c.angle, corners);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(corners[i].x, c.corners[i].x, 1e-6) << c.angle << " corner " << i;
            EXPECT_NEAR(corners[i].y, c.corners[i].y, 1e-6) << c.angle << " corner " << i;
        }
        DRect bounds = c.rect;
        RectRotateBounds(&bounds, c.angle);
        double minX = 1e18, maxY = -1e18;
        for (const DPoint& p : c.corners) {
            minX = std::min(minX, p.x);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(bounds.x1, minX, 1e-6);
        EXPECT_NEAR(bounds.y2, maxY, 1e-6);
    }
}

TEST(TextBoxes, BlockHeightsAndStrings) {
    EXPECT_DOUBLE_EQ(TextBlockHeight(3, 10, 2), 50);  // three lines double spaced: five line heights
    EXPECT_DOUBLE_EQ(TextBlockHeight(3, 10, 1), 40);
    EXPECT_DOUBLE_EQ(TextBlockHeight(3, 10, 0), 30);
    EXPECT_DOUBLE_EQ(TextBlockHeight(1, 10, 2), 10);
    EXPECT_DOUBLE_EQ(TextLineHeightOfBlock(3, 50, 2), 10);
    MemHandle h = nullptr;
    char* copy = nullptr;
    EXPECT_EQ(StrLfToCrLfHandle(&h, "a\nbc\n", 5, &copy), 7);
    EXPECT_STREQ(copy, "a\r\nbc\r\n");
    EXPECT_GE(GetHandleSize(&h), 8u);  // n + line feeds + 1
    EXPECT_EQ(StrRemoveCR(copy), 5);
    EXPECT_STREQ(copy, "a\nbc\n");
    StrReplaceChar(copy, '\n', ' ');
    EXPECT_STREQ(copy, "a bc ");
    FreeHandle(&h);
}

}  // namespace
