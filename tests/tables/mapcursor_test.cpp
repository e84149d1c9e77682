// The search cursor's stack: one entry for a flat tree, the root on top, and
// growth for a walk deeper than the header says.
#include "tables/mapcursor.h"

#include <gtest/gtest.h>

#include "geometry/mapobject.h"
#include "tables/mapfile.h"

namespace {

MapFileState FileOfDepth(int depth, std::int32_t root) {
    MapFileState f{};
    f.header.depth = static_cast<std::uint8_t>(depth);
    f.header.root = root;
    f.header.blockSize = 512;
    f.header.bounds = IntRect{-10, -20, 30, 40};
    return f;
}

TEST(MapCursor, TheStackHoldsTheTreesDepthAndStartsAtTheRoot) {
    struct Case {
        int depth;
        std::int32_t root;
        std::int32_t capacity, top;
    } cases[] = {{0, 512, 1, 0}, {1, 512, 1, 0}, {3, 1024, 3, 0}, {2, 0, 2, -1}};
    for (const Case& c : cases) {
        const MapFileState f = FileOfDepth(c.depth, c.root);
        MapCursorState s;
        ASSERT_TRUE(MapCursorInit(&s, &f)) << c.depth;
        EXPECT_EQ(s.capacity, c.capacity) << c.depth;
        EXPECT_EQ(s.top, c.top) << c.depth;
        EXPECT_EQ(s.block.size(), 512u);
        if (c.top == 0) {
            EXPECT_EQ(s.stack[0].pos, c.root);
            EXPECT_EQ(s.stack[0].index, 0);
            EXPECT_EQ(s.stack[0].rect.x1, -10);
            EXPECT_EQ(s.stack[0].rect.y2, 40);
        }
        MapCursorFree(&s);
        EXPECT_EQ(s.capacity, 0);
    }
}

TEST(MapCursor, ResetGoesBackToTheRootAndGrowingKeepsTheLevels) {
    const MapFileState f = FileOfDepth(1, 512);
    MapCursorState s;
    ASSERT_TRUE(MapCursorInit(&s, &f));
    s.stack[0].index = 7;
    ASSERT_TRUE(MapCursorPush(&s, MapTreeLevel{IntRect{0, 0, 1, 1}, 1024, 3}));
    ASSERT_TRUE(MapCursorPush(&s, MapTreeLevel{IntRect{0, 0, 1, 1}, 1536, 4}));
    EXPECT_EQ(s.top, 2);
    EXPECT_GE(s.capacity, 3);
    EXPECT_EQ(s.stack[0].index, 7);
    EXPECT_EQ(s.stack[1].pos, 1024);
    EXPECT_EQ(s.stack[2].pos, 1536);
    const std::int32_t grown = s.capacity;
    MapCursorStackReset(&s, &f);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.stack[0].index, 0);
    // A second search of a deeper tree only grows the stack.
    const MapFileState deeper = FileOfDepth(5, 512);
    ASSERT_TRUE(MapCursorStackInit(&s, &deeper));
    EXPECT_EQ(s.capacity, std::max(grown, 5));
    ASSERT_TRUE(MapCursorStackInit(&s, &f));
    EXPECT_EQ(s.capacity, std::max(grown, 5));
    MapCursorFree(&s);
}

// The object buffer is capped; it grows only when asked for more, and the
// scratch parts come back empty with their kind.
TEST(MapCursor, TheObjectBufferIsCappedAndGrowsOnDemand) {
    MapFileState f = FileOfDepth(1, 512);
    MapCursorState s;
    ASSERT_TRUE(MapCursorInit(&s, &f));
    ASSERT_TRUE(MapCursorBufferAlloc(&s, 16777216));
    EXPECT_EQ(s.objectSize, kMapCursorBufferMax);
    EXPECT_EQ(s.objectBytes.size(), 8388607u);
    ASSERT_TRUE(MapCursorBufferAlloc(&s, 100));
    EXPECT_EQ(s.objectSize, 100);
    ASSERT_TRUE(MapCursorBufferResize(&s, 50));
    EXPECT_EQ(s.objectSize, 100);
    ASSERT_TRUE(MapCursorBufferResize(&s, 400));
    EXPECT_EQ(s.objectSize, 400);
    ASSERT_TRUE(MapCursorBufferResize(&s, 16777216));
    EXPECT_EQ(s.objectSize, kMapCursorBufferMax);
    for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
        MapObject* part = MapCursorScratchPart(&s, k);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->kind, k);
    }
    EXPECT_EQ(MapCursorScratchPart(&s, kObjPoint), nullptr);
    // A part filled for one object comes back empty for the next, its block kept.
    MapObject* points = MapCursorScratchPart(&s, kObjMultipoint);
    const IntPoint three[3] = {{1, 2}, {3, 4}, {5, 6}};
    ASSERT_TRUE(ObjMultipointAppend(points, 3, three));
    void* block = points->data;
    points = MapCursorScratchPart(&s, kObjMultipoint);
    EXPECT_EQ(points->u.multipoint.count, 0);
    EXPECT_EQ(points->data, block);
    MapCursorFreeObjects(&s);
    EXPECT_EQ(s.objectSize, 0);
    EXPECT_TRUE(s.objectBytes.empty());
    EXPECT_EQ(MapCursorScratchPart(&s, kObjRegion), nullptr);
    MapCursorFree(&s);
}

}  // namespace
