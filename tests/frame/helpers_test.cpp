// Segment crossings and packed coordinates.
#include "frame/helpers.h"

#include <gtest/gtest.h>

#include "geometry/mapobject.h"
#include "geometry/rect.h"

namespace {

TEST(Segments, WhereTwoSegmentsMeet) {
    // One row per pair of segments, p1 to p2 and q1 to q2. The point is compared only where they
    // meet, so the other rows leave it empty.
    struct Case {
        IntPoint p1, p2, q1, q2;
        bool meet;
        IntPoint at;
    };
    // Segments on one line meet only if they touch or overlap: x 0 to 10 and 11 to 20 do not,
    // while 0 to 10 and 5 to 20 share 5 to 10 and give the end (10, 0). In the last row the lines
    // would cross at (2.5, 2.5), outside the second segment.
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {{0, 0}, {10, 0}, {11, 0}, {20, 0}, false, {}},
        {{0, 0}, {10, 0}, {5, 0}, {20, 0}, true, {10, 0}},
        {{0, 0}, {10, 0}, {10, 0}, {10, 5}, true, {10, 0}},
        {{0, 0}, {0, 10}, {-5, 5}, {5, 5}, true, {0, 5}},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},
        {{0, 0}, {4, 4}, {5, 0}, {9, -4}, false, {}},
    };
    for (const Case& c : cases) {
        IntPoint at{-1, -1};
        EXPECT_EQ(QuadEdgeOrder(&c.p1, &c.p2, &c.q1, &c.q2, &at) != 0, c.meet) << c.q1.x << "," << c.q1.y;
        if (c.meet) {
            EXPECT_EQ(at.x, c.at.x);
            EXPECT_EQ(at.y, c.at.y);
        }
    }
}

TEST(PackedPoints, OffsetsFromTheOrigin) {
    IntPoint origin{100, 100}, p{};
    // The low half is the x offset and the high half the y offset, each a signed 16-bit number:
    // 0xffff is -1, so x is 100 - 1 = 99, and y is 100 + 2 = 102.
    uint32_t packed = (static_cast<uint32_t>(2) << 16) | 0xffffu;
    PackedPointOffset(&packed, &p, &origin);
    EXPECT_EQ(p.x, 99);
    EXPECT_EQ(p.y, 102);
    uint32_t again = 0;
    // Packing must keep the negative x offset inside its 16 bits, or it would spill into the y
    // half.
    PackPointRelative(&p, &again, &origin);
    EXPECT_EQ(again, packed);
}

}  // namespace

namespace {

TEST(LooseNames, ScoresOfWordPairs) {
    struct Case {
        const char* a;
        const char* b;
        int score;
    };
    const Case cases[] = {
        {"Main Street", "MAIN street", 100},
        {"Main Street", "Street Main", 90},  // both words, out of order
        {"Main", "Main Street", 57},         // 4 common of 14 letters, x 200, truncated
        {"", "Main", 0},
        {"...;,", "Main", 0},
        {"Oak", "Elm", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NamesMatchLoosely(c.a, c.b), c.score) << c.a << " / " << c.b;
}

TEST(LooseNames, WordsAndCommonLengths) {
    int lengths[8], offsets[8];
    // The text has nine words, but the arrays hold eight, so the split stops before "l".
    EXPECT_EQ(NameWordsSplit(lengths, "  ab.cde,,f;g h i j k l", offsets), 8);
    EXPECT_EQ(offsets[0], 2);
    EXPECT_EQ(lengths[0], 2);
    EXPECT_EQ(offsets[1], 5);
    EXPECT_EQ(lengths[1], 3);
    // A long word counts 40 letters.
    std::string longWord(60, 'A');
    EXPECT_EQ(NameWordsSplit(lengths, longWord.c_str(), offsets), 1);
    EXPECT_EQ(lengths[0], 40);
    // The common letters must keep their order but need not be adjacent: "BCBA" occurs in both
    // words, giving 4.
    EXPECT_EQ(NameWordCommonLength(7, "ABCBDAB", "BDCABA", 6), 4);
    EXPECT_EQ(NameWordCommonLength(3, "ABC", "XYZ", 3), 0);
}

TEST(PackedRects, RectanglesRoundTripThroughTheirPackedCorners) {
    const IntPoint origin{100, 100};
    // The second corner lies above the first in y, with offsets 30 and -30, so the round trip also
    // shows that the corners are not sorted.
    const IntRect r{99, 102, 130, 70};
    uint32_t packed[2];
    PackRectRelative(&r, packed, &origin);
    EXPECT_EQ(packed[0], (2u << 16) | 0xFFFFu);
    IntRect back{};
    PackedRectOffset(packed, &back, &origin);
    EXPECT_EQ(back.x1, 99);
    EXPECT_EQ(back.y1, 102);
    EXPECT_EQ(back.x2, 130);
    EXPECT_EQ(back.y2, 70);
}

TEST(ObjectCrossings, FirstCrossingOfTwoObjects) {
    MapObject a{}, b{}, c{};
    InitMapObject(&a, kObjLine);
    InitMapObject(&b, kObjLine);
    InitMapObject(&c, kObjLine);
    a.u.line = {0, 0, 10, 10};
    b.u.line = {0, 10, 10, 0};
    c.u.line = {20, 0, 30, 0};
    IntPoint at{-1, -1};
    EXPECT_TRUE(WinEdgeWalk(&a, &b, &at));
    EXPECT_EQ(at.x, 5);
    EXPECT_EQ(at.y, 5);
    // The crossing above wrote to the point, so it is reset to show that a failed search leaves it
    // alone.
    at = {-1, -1};
    EXPECT_FALSE(WinEdgeWalk(&a, &c, &at));
    EXPECT_EQ(at.x, -1);
    EXPECT_FALSE(WinEdgeWalk(&a, nullptr, &at));
}

}  // namespace
