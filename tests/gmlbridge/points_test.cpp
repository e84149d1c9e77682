// The GML library's clamped primitives, point buffers, coordinate lists and
// version numbers.
#include "gmlbridge/base/points.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gmlbridge/gmltest.h"

namespace {

// Used as the clamping limit in both directions. It fits a 32-bit integer with room to spare, so a
// result equal to it comes from the clamp and not from the end of the type.
constexpr std::int32_t kBillion = 1000000000;

TEST(GmlPoints, ClampedArithmetic) {
    // The plain 32-bit sum would overflow here, so the addition must not wrap before the limits
    // are applied.
    EXPECT_EQ(UtilClampedAdd(INT32_MAX, 1, -kBillion, kBillion), kBillion);
    EXPECT_EQ(UtilClampedAdd(-5, 3, 0, 10), 0);
    EXPECT_EQ(UtilClampedAdd(INT32_MIN, -1, INT32_MIN, INT32_MAX), INT32_MIN);
    IntRect r{0, 0, 10, 10};
    // Each edge is clamped by itself, so a rectangle pushed against the limit loses its size: x2
    // would be 10 past the limit and ends equal to x1. The y edges stay in range and simply move
    // by -5.
    UtilIRect::Offset(&r, kBillion, -5, -kBillion, kBillion);
    EXPECT_EQ(r.x1, kBillion);
    EXPECT_EQ(r.x2, kBillion);
    EXPECT_EQ(r.y1, -5);
    IntRect around;
    // The distances count by their size, not their sign: -2 gives 5 - 2 = 3 and 5 + 2 = 7, so x1
    // stays below x2.
    UtilIRect::FromCenter(IntPoint{5, 5}, &around, -2, 3, 0, 100);
    EXPECT_EQ(around.x1, 3);
    EXPECT_EQ(around.x2, 7);
    EXPECT_EQ(around.y1, 2);
    EXPECT_EQ(around.y2, 8);
    IntRect bounds;
    // With no points the rectangle comes out inside out, its low edge at the largest integer and
    // its high edge at the smallest. Callers can tell it from a real one by x1 > x2.
    UtilIRect::Bounds(&bounds, nullptr, 0);
    EXPECT_EQ(bounds.x1, INT32_MAX);
    EXPECT_EQ(bounds.x2, INT32_MIN);
    const IntPoint pts[] = {{3, -1}, {-2, 7}};
    UtilIRect::Bounds(&bounds, pts, 2);
    EXPECT_EQ(bounds.x1, -2);
    EXPECT_EQ(bounds.y2, 7);
    const DPoint d[] = {{2.5, -2.5}, {1e12, -1e12}};
    IntPoint out[2];
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. 1e12 does not fit an integer,
    // so it has to be clamped while still a double.
    PointsDoubleToIntClamped(d, out, 2, -kBillion, kBillion);
    EXPECT_EQ(out[0].x, 3);
    EXPECT_EQ(out[0].y, -3);
    EXPECT_EQ(out[1].x, kBillion);
    EXPECT_EQ(out[1].y, -kBillion);
}

TEST(GmlPoints, DoubleRectanglesGrowFromEmpty) {
    DRect r;
    // Must come before the first ExtendByPoint, which widens whatever the rectangle already holds.
    UtilDRect::SetEmpty(&r);
    const DPoint a{3, -1}, b{-2, 4};
    UtilDRect::ExtendByPoint(&r, &a);
    UtilDRect::ExtendByPoint(&r, &b);
    EXPECT_EQ(r.x1, -2);
    EXPECT_EQ(r.y2, 4);
    DPoint corners[4];
    // The corners go round the rectangle: corner 1 is the low x with the high y, and corner 3,
    // opposite it, the high x with the low y.
    UtilDRect::Corners(&r, corners);
    EXPECT_EQ(corners[1].x, -2);
    EXPECT_EQ(corners[1].y, 4);
    EXPECT_EQ(corners[3].x, 3);
    EXPECT_EQ(corners[3].y, -1);
    DRect around;
    UtilDRect::FromCenter(DPoint{1, 1}, &around, -2, 3);
    EXPECT_EQ(around.x1, -1);
    EXPECT_EQ(around.y2, 4);
    EXPECT_EQ(UtilSaturatingAdd(INT32_MAX, 5), INT32_MAX);
    EXPECT_EQ(UtilSaturatingAdd(INT32_MIN, -5), INT32_MIN);
}

TEST(GmlPoints, ClampDedupDropsRepeatsOnlyWithAnOutCount) {
    const IntPoint in[] = {{1, 1}, {1, 1}, {2, 2}};
    IntPoint out[3];
    int n = 0;
    PointsClampDedup(in, out, 3, &n, 0, 10);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out[1].x, 2);
    // Without a count the caller could not learn that the list became shorter, so the repeat is
    // kept and each output point stays at the index of its input.
    PointsClampDedup(in, out, 3, nullptr, 0, 10);
    EXPECT_EQ(out[1].x, 1);
    EXPECT_EQ(out[2].x, 2);
    // Clamping can make two points one.
    const IntPoint far[] = {{50, 50}, {60, 60}};
    // Both points clamp to (10, 10), so repeats must be looked for after clamping, not before.
    PointsClampDedup(far, out, 2, &n, 0, 10);
    EXPECT_EQ(n, 1);
}

class GmlCoordinates : public GmlBaseTest {};

TEST_F(GmlCoordinates, ListsOfTwoAndThreeDimensions) {
    PointBuffer* buffer = PointBufferCreate(1, 4);
    ASSERT_NE(buffer, nullptr);
    CoordListParser* parser = CoordListParserCreate(buffer, ",", " ", false);
    ASSERT_NE(parser, nullptr);
    // A third number in a point is read and dropped. Points completed before an error stay in the
    // buffer: "1,2 3" fails but leaves one point, while "1,x" leaves none. An empty list is valid.
    struct Case {
        const char* text;
        bool ok;
        int points;
    } cases[] = {
        {"1,2 3,4", true, 2},           {"1,2,9 3,4,9", true, 2}, {"1,x", false, 0},
        {"  1.5,-2e3   7,8 ", true, 2}, {"1,2 3", false, 1},      {"", true, 0},
    };
    for (const Case& c : cases) {
        // The last argument, true, clears the points of the case before, so each count is of this
        // text alone.
        EXPECT_EQ(parser->Parse(c.text, static_cast<int>(std::strlen(c.text)), true), c.ok) << c.text;
        int n = -1;
        const DPoint* p = buffer->Data(&n);
        EXPECT_EQ(n, c.points) << c.text;
        if (n == 2 && c.ok) {
            EXPECT_EQ(p[1].y, std::string(c.text).find("7,8") != std::string::npos ? 8 : 4) << c.text;
        }
    }
    // Only the length counts, and later lists add to the points held.
    const char text[] = "10,20 30,40";
    // Five characters take in "10,20" and stop before the space; text + 6 skips that space and
    // starts at "30,40".
    EXPECT_TRUE(parser->Parse(text, 5, true));
    EXPECT_TRUE(parser->Parse(text + 6, 5, false));
    int n = 0;
    const DPoint* p = buffer->Data(&n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(p[1].x, 30);
    // The parser was made over the buffer, so it goes first.
    delete parser;
    delete buffer;
}

TEST_F(GmlCoordinates, WhiteSpaceSeparatesWhenAsked) {
    PointBuffer* buffer = PointBufferCreate(0, 2);
    CoordListParser* parser = CoordListParserCreate(buffer, "", "", true);
    const char text[] = "1 2\n3\t4";
    // The line break and the tab separate as the space does, and the four numbers pair up into two
    // points.
    EXPECT_TRUE(parser->Parse(text, static_cast<int>(sizeof text - 1), true));
    int n = 0;
    buffer->Data(&n);
    EXPECT_EQ(n, 2);
    delete parser;
    delete buffer;
}

TEST_F(GmlCoordinates, ABufferGrowsByItsStepOrByWhatIsAsked) {
    PointBuffer* buffer = PointBufferCreate(0, 8);
    // The room is what the block holds: a larger block than asked gives more.
    const int first = buffer->Capacity();
    EXPECT_TRUE(buffer->Reserve(first));
    EXPECT_EQ(buffer->Capacity(), first);
    // One point over the room is enough to grow by a whole step, here 8.
    EXPECT_TRUE(buffer->Reserve(first + 1));
    EXPECT_GE(buffer->Capacity(), first + 8);
    std::vector<DPoint> many(1000, DPoint{1, 2});
    // A thousand points are far more than one step, so the growth must follow the number asked
    // for.
    EXPECT_TRUE(buffer->Append(many.data(), 1000));
    EXPECT_GE(buffer->Capacity(), 1000);
    int n = 0;
    EXPECT_EQ(buffer->Data(&n)[999].y, 2);
    EXPECT_EQ(n, 1000);
    EXPECT_TRUE(buffer->Reset(0));
    buffer->Data(&n);
    EXPECT_EQ(n, 0);
    delete buffer;
}

TEST_F(GmlCoordinates, VersionNumbers) {
    struct Case {
        const char* text;
        unsigned major, minor, release;
        const char* written;
    } cases[] = {
        {"1.1", 1, 1, 0, "1.1.0"}, {"1.3.0", 1, 3, 0, "1.3.0"}, {"2", 2, 0, 0, "2.0.0"},
        {"x.1", 0, 0, 0, "0.0.0"}, {"1.x.3", 1, 0, 0, "1.0.0"}, {nullptr, 0, 0, 0, "0.0.0"},
    };
    for (const Case& c : cases) {
        VersionNumber* v = VersionNumber::FromText(c.text);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetMajor(), c.major);
        EXPECT_EQ(v->GetMinor(), c.minor);
        EXPECT_EQ(v->GetRelease(), c.release);
        EXPECT_STREQ(v->GetText(), c.written);
        VersionNumber* copy = VersionNumber::CopyFrom(*v);
        EXPECT_STREQ(copy->GetText(), c.written);
        EXPECT_EQ(copy->GetMinor(), c.minor);
        delete copy;
        delete v;
    }
}

}  // namespace
