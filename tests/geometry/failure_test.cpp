// Allocation failures leave objects and sets as they were.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/objderived.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/testsupport.h"

TEST(Failures, GrowthFailureReportsAndKeepsObject) {
    // The ids are the queued errors in order, joined by commas; the second one depends on the
    // object kind.
    struct Case {
        ObjectKind kind;
        const char* ids;
    };
    for (const Case& c : {Case{kObjPolyline, "633,899"}, Case{kObjRegion, "633,900"}}) {
        SCOPED_TRACE(c.ids);
        ObjPtr o(MakePoly(c.kind, {Square(0, 0, 10)}));
        auto before = SectionNodesOf(o.get(), 0);
        std::vector<IntPoint> more(5000, IntPoint{3, 3});
        ErrClear();
        // Growing asks twice, first with slack and then for the exact size, so both requests have
        // to fail before the insert gives up. The 5000 nodes need 40000 bytes, which forces the
        // block to grow.
        MemFailNextRequests(2);
        EXPECT_FALSE(ObjInsertNodes(o.get(), 0, 1, more.data(), 5000));
        MemFailNextRequests(0);
        EXPECT_EQ(OrvTestQueuedIds(), c.ids);
        EXPECT_EQ(SectionNodesOf(o.get(), 0), before);
        ExpectPolyInvariants(o.get());
    }
}

TEST(Failures, SlackIsDroppedBeforeGivingUp) {
    ObjPtr o(MakePoly(kObjPolyline, {Square(0, 0, 10)}));
    std::vector<IntPoint> more(5000, IntPoint{3, 3});
    ErrClear();
    MemFailNextRequests(1);  // the request with slack fails, the exact one succeeds
    EXPECT_TRUE(ObjInsertNodes(o.get(), 0, 4, more.data(), 5000));
    MemFailNextRequests(0);
    ErrClear();
    EXPECT_EQ(ObjSections(o.get())[0].nodeCount, 5004);
    ExpectPolyInvariants(o.get());
}

TEST(Failures, CompactionFallsBackToSeparateRings) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 100), Square(500, 500, 5), Square(10, 10, 10)}));
    SectionRec* t = ObjSections(r.get());
    // Sets up by hand what a sorted region looks like: the hole's record follows its outer ring.
    // Only the records move, so the node arrays are still in the order added, with the small
    // square's nodes between the two, and compaction has work to do.
    std::swap(t[1], t[2]);
    t[0].holeCount = 1;
    ErrClear();
    MemFailNextRequests(1);
    EXPECT_TRUE(ObjCompactNodes(r.get(), nullptr));
    MemFailNextRequests(0);
    EXPECT_EQ(ErrCount(), 0);
    // Without memory to rearrange the nodes, the call still succeeds and queues no error, but the
    // hole becomes a ring of its own.
    EXPECT_EQ(ObjSections(r.get())[0].holeCount, 0);
    EXPECT_TRUE(ObjRingsAreValid(r.get()));
}

TEST(Failures, CopyFailureLeavesNoSharedBlock) {
    ObjPtr src(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    MapObject dst;
    ErrClear();
    MemFailNextRequests(1);
    EXPECT_FALSE(ObjCopy(src.get(), &dst));
    MemFailNextRequests(0);
    EXPECT_EQ(OrvTestQueuedIds(), "632");
    EXPECT_TRUE(dst.data == nullptr) << "a failed copy must not alias the source's block";
    // Freeing the copy before checking the source would expose a shared block: the source's data
    // would be gone.
    ObjFreeData(&dst);
    ExpectPolyInvariants(src.get());
}

TEST(Failures, IdSetResizeFailureKeepsSet) {
    IdSet s = nullptr;
    ASSERT_TRUE(IdSetCreate(&s));
    // Add singles until the block is exactly full, so that the next one must grow it.
    std::int32_t id = 0;
    // Word 0 counts the words after it, so the used size is 4 * (count + 1) bytes. Steps of 2
    // leave gaps, so no id merges with its neighbour and each one costs a new word.
    while (GetHandleSize(&s) != 4 * (static_cast<std::uint32_t*>(s)[0] + 1))
        ASSERT_TRUE(IdSetAdd(&s, id += 2));
    std::int32_t count = IdSetCount(&s);
    ErrClear();
    MemFailNextRequests(1);
    EXPECT_FALSE(IdSetAdd(&s, id + 2));
    MemFailNextRequests(0);
    EXPECT_EQ(OrvTestQueuedIds(), "633");
    EXPECT_EQ(IdSetCount(&s), count);
    EXPECT_FALSE(IdSetContains(&s, id + 2));
    FreeHandle(&s);
}
