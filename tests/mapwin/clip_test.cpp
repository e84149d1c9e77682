// Rectangle clipping of segments, lines and polygons: crossing, inside,
// outside, touching, around the rectangle, far outside the integer range, and
// an output buffer that is too small.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "geometry/rectclip.h"

namespace {

// Checks segment and polyline clipping against one 100 by 100 box whose edges count as inside.
// Segments are clipped in place from a table of cases. Polylines mostly go through a helper that
// supplies a roomy output buffer and trims it to the returned count; the last test calls the
// clipper directly, to see a short buffer and 16-bit points.
const IntRect kBox{0, 0, 100, 100};

// The last two points are the expected ends, in the same order as the input ends. They are not
// looked at when the segment is expected to vanish.
struct SegCase {
    const char* name;
    IntPoint a, b;
    bool kept;
    IntPoint wa, wb;
};

TEST(RectClip, Segments) {
    const SegCase cases[] = {
        {"inside", {10, 10}, {90, 90}, true, {10, 10}, {90, 90}},
        {"crossing left", {-50, 50}, {50, 50}, true, {0, 50}, {50, 50}},
        {"through", {-50, 50}, {150, 50}, true, {0, 50}, {100, 50}},
        {"order kept", {150, 50}, {50, 50}, true, {100, 50}, {50, 50}},
        {"outside one side", {-50, -10}, {150, -10}, false, {}, {}},
        {"outside by corner", {-50, 40}, {40, -50}, false, {}, {}},
        {"touching edge", {0, -20}, {0, 120}, true, {0, 0}, {0, 100}},
        {"diagonal", {-10, -10}, {110, 110}, true, {0, 0}, {100, 100}},
        {"far outside int range", {INT_MIN, 50}, {INT_MAX, 50}, true, {0, 50}, {100, 50}},
        {"far, steep", {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, true, {0, 0}, {100, 100}},
    };
    for (const SegCase& c : cases) {
        // The clipper moves the end points it is given, so it works on copies and the table stays
        // constant.
        IntPoint a = c.a, b = c.b;
        EXPECT_EQ(c.kept ? 1 : 0, ClipSegmentToRect(&a, &b, &kBox)) << c.name;
        if (!c.kept) continue;
        EXPECT_EQ(c.wa.x, a.x) << c.name;
        EXPECT_EQ(c.wa.y, a.y) << c.name;
        EXPECT_EQ(c.wb.x, b.x) << c.name;
        EXPECT_EQ(c.wb.y, b.y) << c.name;
    }
}

std::vector<IntPoint> Clip(const std::vector<IntPoint>& in, Flag16* ok = nullptr) {
    // Room for four output points per input point plus eight, so five points get 28 slots. The
    // filler (-7, -7) lies outside the box, so a slot that was counted but not written shows up in
    // the comparisons.
    std::vector<IntPoint> out(in.size() * 4 + 8, IntPoint{-7, -7});
    std::int32_t n = static_cast<std::int32_t>(in.size());
    // The count goes in as the number of input points and comes back as the number of output
    // points, which the resize below relies on.
    Flag16 r = ClipPolyline(in.data(), out.data(), &kBox, &n, static_cast<std::int32_t>(out.size()), 0, 0);
    if (ok) *ok = r;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool Same(const std::vector<IntPoint>& a, const std::vector<IntPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

TEST(RectClip, PolygonInsideComesOutUnchangedWithoutRepeats) {
    std::vector<IntPoint> in = {{10, 10}, {50, 10}, {50, 10}, {50, 60}, {10, 10}};
    // The doubled (50, 10) shrinks to one point, but the closing (10, 10) stays because it does
    // not follow its twin directly: five points in, four out.
    EXPECT_TRUE(Same(Clip(in), {{10, 10}, {50, 10}, {50, 60}, {10, 10}}));
}

TEST(RectClip, PolygonAroundTheRectangleBecomesItsCorners) {
    std::vector<IntPoint> in = {{-50, -50}, {150, -50}, {150, 150}, {-50, 150}, {-50, -50}};
    std::vector<IntPoint> out = Clip(in);
    // Four corners and the closing point. Which corner comes first and the direction round the box
    // are left open.
    ASSERT_EQ(5u, out.size());
    EXPECT_EQ(out.front().x, out.back().x);
    EXPECT_EQ(out.front().y, out.back().y);
    for (const IntPoint& p : out) {
        EXPECT_TRUE(p.x == 0 || p.x == 100);
        EXPECT_TRUE(p.y == 0 || p.y == 100);
    }
}

TEST(RectClip, LinesCrossingOutsideAndTouching) {
    EXPECT_TRUE(Same(Clip({{-50, 50}, {50, 50}}), {{0, 50}, {50, 50}}));
    EXPECT_TRUE(Clip({{-50, -50}, {-10, -60}, {-20, -90}}).empty());
    EXPECT_TRUE(Same(Clip({{100, 0}, {100, 100}}), {{100, 0}, {100, 100}}));  // on the edge: inside
    // The two ends lie 2^32 - 1 apart, a difference that a 32-bit int cannot hold.
    std::vector<IntPoint> far = Clip({{INT_MIN, 50}, {INT_MAX, 50}});
    EXPECT_TRUE(Same(far, {{0, 50}, {100, 50}}));
}

TEST(RectClip, RegionFarOutsideTheIntegerRangeClipsWithoutWrapping) {
    std::vector<IntPoint> in = {
        {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}};
    std::vector<IntPoint> out = Clip(in);
    ASSERT_EQ(5u, out.size());
    for (const IntPoint& p : out) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 100);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 100);
    }
}

TEST(RectClip, SmallBufferGetsTheFullCountAndNoWritePastIt) {
    std::vector<IntPoint> in = {{10, 10}, {50, 10}, {50, 60}, {10, 60}, {10, 10}};
    IntPoint out[4];
    IntPoint guard[2] = {{-9, -9}, {-9, -9}};
    struct {
        IntPoint out[3];
        IntPoint after;
    } box{};
    box.after = guard[0];
    std::int32_t n = 5;
    // Five points are needed and three fit: the call reports failure, yet the count still tells
    // the size required. The guard follows the array in the struct, so a fourth point written
    // would replace its -9.
    EXPECT_EQ(0, ClipPolyline(in.data(), box.out, &kBox, &n, 3, 0, 0));
    EXPECT_EQ(5, n);
    EXPECT_EQ(-9, box.after.x);
    (void)out;
    // 16-bit in and out.
    PwlPoint w[3] = {{50, -30}, {50, 50}, {50, 130}}, o[8];
    // The count must be set again, as the call above left 5 in it. These points list v before h: a
    // line at v 50 from h -30 to 130, cut to h 0 and 100 with its middle point kept.
    n = 3;
    EXPECT_EQ(1, ClipPolyline(w, o, &kBox, &n, 8, 1, 1));
    ASSERT_EQ(3, n);
    EXPECT_EQ(0, o[0].h);
    EXPECT_EQ(50, o[0].v);
    EXPECT_EQ(100, o[2].h);
}

}  // namespace
