// Segment crossings and packed coordinates.
#include "frame/helpers.h"

#include <gtest/gtest.h>

#include "geometry/rect.h"

namespace {

TEST(Segments, WhereTwoSegmentsMeet) {
    struct Case {
        IntPoint p1, p2, q1, q2;
        bool meet;
        IntPoint at;
    };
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
    uint32_t packed = (static_cast<uint32_t>(2) << 16) | 0xffffu;
    PackedPointOffset(&packed, &p, &origin);
    EXPECT_EQ(p.x, 99);
    EXPECT_EQ(p.y, 102);
    uint32_t again = 0;
    PackPointRelative(&p, &again, &origin);
    EXPECT_EQ(again, packed);
}

}  // namespace
