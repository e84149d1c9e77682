/*
 * Checks the rectangle, point and segment helpers and the region object against values worked out
 * by hand. Three families of coordinates appear, 32-bit integers, doubles and 16-bit window
 * coordinates, and values that do not fit are held at a limit instead of wrapping. The helpers
 * write through pointers, so one output variable often serves several calls in a row. A region is
 * built as a chain: the pointer returned by one addition goes into the next, and the last one is
 * deleted.
 */
#include "geometry/rect.h"

#include <gtest/gtest.h>

#include <climits>

#include "geometry/gdiregion.h"
#include "tests/geometry/geomtest.h"

TEST(Rect, EmptyAccumulatorAndUnion) {
    IntRect acc;
    RectSetEmpty(&acc);
    EXPECT_TRUE(RectIsEmpty(&acc));
    IntRect r{3, 4, 10, 20};
    RectUnion(&acc, &r);
    EXPECT_TRUE(acc == r);
    DRect dacc, dr{1.5, 2, 3, 4};
    DRectSetEmpty(&dacc);
    DRectUnion(&dacc, &dr);
    EXPECT_EQ(dacc.x1, 1.5);
    // PwlRect lists its fields as top, left, bottom, right, not x before y as IntRect does: from
    // {1, 2, 3, 4} the top is 1 and the right is 4.
    PwlRect wacc, wr{1, 2, 3, 4};
    WRectSetEmpty(&wacc);
    EXPECT_TRUE(WRectIsEmpty(&wacc));
    WRectUnion(&wacc, &wr);
    EXPECT_EQ(wacc.top, 1);
    EXPECT_EQ(wacc.right, 4);
}

TEST(Rect, PredicatesTable) {
    struct Case {
        IntRect a, b;
        bool overlap, inside;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true, false},  // touching corners overlap
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, false},
        {{2, 2, 5, 5}, {0, 0, 10, 10}, true, true},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, true},  // coinciding edges are inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectsOverlap(&c.a, &c.b) != 0, c.overlap);
        EXPECT_EQ(RectIsInside(&c.a, &c.b) != 0, c.inside);
    }
    // A rectangle without height counts as empty and still contains the points on its edge, so
    // being empty does not mean holding no point.
    IntRect line{0, 0, 10, 0};
    EXPECT_TRUE(RectIsEmpty(&line));
    IntPoint edge{10, 0};
    EXPECT_TRUE(RectContainsPoint(&line, &edge));
}

TEST(Rect, ClampingArithmetic) {
    IntRect r{999999990, 0, 1000000000, 10};
    // Coordinates stop at 1,000,000,000: x2 would reach 1,000,000,090 and is held there, while x1
    // moves the full 100.
    RectInflate(&r, 100, 0);
    EXPECT_EQ(r.x2, 1000000000);
    EXPECT_EQ(r.x1, 999999890);
    IntRect inv{0, 0, 10, 10};
    RectInflate(&inv, -8, -8);  // turns inside out; normalised back
    EXPECT_TRUE(inv == (IntRect{2, 2, 8, 8}));
    IntPoint big[1] = {{999999999, -999999999}};
    PointsOffset(big, 1, 10, -10);
    EXPECT_TRUE(big[0] == (IntPoint{1000000000, -1000000000}));
}

TEST(Rect, ConversionsRoundAndClamp) {
    DPoint in[4] = {{2.5, -2.5}, {5e9, -5e9}, {0.49, -0.5}, {1.5, 2.4999}};
    IntPoint out[4];
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and -0.5 gives -1. 5e9 does not fit
    // 32 bits and lands on the limit.
    DPointsToInt(in, out, 4);
    EXPECT_TRUE(out[0] == (IntPoint{3, -3}));
    EXPECT_TRUE(out[1] == (IntPoint{1000000000, -1000000000}));
    EXPECT_TRUE(out[2] == (IntPoint{0, -1}));
    EXPECT_TRUE(out[3] == (IntPoint{2, 2}));

    DPoint far{100, 50000};
    PwlPoint w;
    // The last argument picks the limits: 50000 becomes 12000 with 0, 28000 with kWinRangeOutput
    // and 32767 with kWinRangeFull, while 100 passes unchanged.
    DPointsToWindowPoints(&far, &w, 1, 0);
    EXPECT_EQ(w.v, 12000);
    EXPECT_EQ(w.h, 100);
    DPointsToWindowPoints(&far, &w, 1, kWinRangeOutput);
    EXPECT_EQ(w.v, 28000);
    DPointsToWindowPoints(&far, &w, 1, kWinRangeFull);
    EXPECT_EQ(w.v, 32767);

    // The points differ, but all clamp to (12000, 12000). Given a count pointer, the conversion
    // merges such equal neighbours into one; given null, each point keeps its own slot.
    IntPoint same[3] = {{50000, 50000}, {60000, 70000}, {90000, 12001}};
    PwlPoint wp[3];
    int count = -1;
    IntPointsToWindowPoints(same, wp, 3, &count, 0);
    EXPECT_EQ(count, 1);
    IntPointsToWindowPoints(same, wp, 3, nullptr, 0);
    EXPECT_EQ(wp[2].v, 12000);
    // Integers take the same window points as the same values as doubles, in
    // every range, at and beyond each limit.
    const std::int32_t edges[] = {INT32_MIN, -40000, -32769, -32768, -4001, -4000, -3999, 0,     11999,
                                  12000,     12001,  27999,  28000,  28001, 32767, 32768, 99999, INT32_MAX};
    const int n = static_cast<int>(sizeof edges / sizeof edges[0]);
    for (int range : {kWinRangeScreen, kWinRangeFull, kWinRangeOutput})
        for (int i = 0; i < n; ++i) {
            // Pairing entry i with entry n - 1 - i runs x up the table and y down it, so both
            // coordinates meet each limit.
            const IntPoint ip{edges[i], edges[n - 1 - i]};
            const DPoint dp{static_cast<double>(ip.x), static_cast<double>(ip.y)};
            PwlPoint a, b;
            IntPointsToWindowPoints(&ip, &a, 1, nullptr, range);
            DPointsToWindowPoints(&dp, &b, 1, range);
            EXPECT_EQ(a.h, b.h) << ip.x << " range " << range;
            EXPECT_EQ(a.v, b.v) << ip.y << " range " << range;
        }

    PwlRect wr;
    IntRect ir{-5000, 1, 3, 40000};
    RectToWindowRect(&ir, &wr, 0);
    EXPECT_EQ(wr.left, -4000);
    EXPECT_EQ(wr.bottom, 12000);
}

TEST(Rect, MidpointsAndCentres) {
    // The half is cut toward zero: -3 / 2 gives -1, not -2.
    IntPoint a{-3, 0}, b{0, 0}, m;
    PointMidpoint(&a, &b, &m);
    EXPECT_TRUE(m == (IntPoint{-1, 0}));
    // The sum of these two x values exceeds 32 bits, so adding them as plain 32-bit integers would
    // overflow.
    IntPoint hi1{INT32_MAX - 1, 0}, hi2{INT32_MAX - 3, 0};
    PointMidpoint(&hi1, &hi2, &m);
    EXPECT_EQ(m.x, INT32_MAX - 2);
    IntRect r{0, 0, 11, 5};
    RectCenter(&r, &m);
    EXPECT_TRUE(m == (IntPoint{5, 2}));
    IntPoint c[4];
    RectCorners(&r, c);
    EXPECT_TRUE(c[2] == (IntPoint{11, 5}));
    EXPECT_TRUE(c[3] == (IntPoint{11, 0}));
}

TEST(Rect, SegmentsAndNearEquality) {
    // The segments share only the end point (10, 0), and that counts as an intersection.
    DPoint a1{0, 0}, a2{10, 0}, b1{10, 0}, b2{10, 10}, out{};
    ASSERT_TRUE(IntersectSegments(&a1, &a2, &b1, &b2, &out));
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 0);
    DPoint c1{2, 0}, c2{20, 0};
    EXPECT_FALSE(IntersectSegments(&a1, &a2, &c1, &c2, &out)) << "collinear segments give no point";
    DPoint d1{5, -5}, d2{5, 5};
    ASSERT_TRUE(IntersectSegments(&a1, &a2, &d1, &d2, &out));
    EXPECT_EQ(out.x, 5);

    // 1.0 + 1e-16 is exactly 1.0 as a double; the next pair differs by 1e-10 and is already told
    // apart.
    EXPECT_TRUE(DoublesNearlyEqualDefault(1.0, 1.0 + 1e-16));
    EXPECT_FALSE(DoublesNearlyEqualDefault(1.0, 0.9999999999));
    // A larger third argument compares more finely: a difference of 0.0001 passes at 2 and fails
    // at 5.
    EXPECT_TRUE(DoublesNearlyEqual(1.5, 1.5001, 2));
    EXPECT_FALSE(DoublesNearlyEqual(1.5, 1.5001, 5));
}

TEST(Regions, UnionKeepsRectanglesAndDegradesToItsBox) {
    PwlRect none;
    RegionToWRect(nullptr, &none);
    EXPECT_EQ(none.top, 0);
    EXPECT_EQ(none.right, 0);
    PwlRect a{0, 0, 10, 10}, b{20, 30, 25, 40};
    GdiRegion* r = RegionAddWRect(nullptr, &a);
    ASSERT_TRUE(r);
    r = RegionAddWRect(r, &b);
    EXPECT_EQ(r->count, 2);
    PwlRect box;
    RegionToWRect(r, &box);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 25);
    EXPECT_EQ(box.right, 40);
    // With the two rectangles already held, the loop offers more than kGdiRegionMaxRects, and
    // count must stay within it. The strips are one unit high, so the box reaches bottom 100 at i
    // = 99.
    for (int i = 0; i < kGdiRegionMaxRects; ++i) {
        PwlRect c{static_cast<std::int16_t>(i % 100), 0, static_cast<std::int16_t>(i % 100 + 1), 1};
        r = RegionAddWRect(r, &c);
    }
    EXPECT_LE(r->count, kGdiRegionMaxRects);
    // A region that has met its limit must still widen its box: the top moves to -50 and the
    // bottom stays at 100.
    PwlRect far{-50, -50, -40, -40};
    r = RegionAddWRect(r, &far);
    RegionToWRect(r, &box);
    EXPECT_EQ(box.top, -50);
    EXPECT_EQ(box.bottom, 100);
    GdiObjectDelete(r);
    GdiObjectDelete(nullptr);
}
