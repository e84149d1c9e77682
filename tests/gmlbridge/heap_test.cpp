// The GML library's heap manager: zero-filled blocks, sizes, resizing and pools.
#include "gmlbridge/base/heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// With n at 0 it returns true without reading p, which the size 0 case of the pool test relies on.
bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Each test creates its own manager, since some need pools and one begins without any. TearDown
// also runs after a test that has destroyed the manager itself, so Destroy has to accept that
// there is none.
class HeapTest : public ::testing::Test {
  protected:
    void TearDown() override { HeapManager::Destroy(); }
};

TEST_F(HeapTest, OnlyOneManagerAndNoBlockWithout) {
    // A non-null start value shows that a failed allocation sets the pointer to null.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_FALSE(UtilAlloc(8, &p, true, true));
    EXPECT_EQ(p, nullptr);
    ASSERT_TRUE(HeapManager::Create(0, nullptr));
    EXPECT_FALSE(HeapManager::Create(0, nullptr));
    // Ready() is about the pools: it is false for a manager made with no classes and true in the
    // pool test below.
    EXPECT_FALSE(HeapManager::Instance()->Ready());
}

TEST_F(HeapTest, BlocksAreZeroFilledAndSizeZeroIsAValidBlock) {
    ASSERT_TRUE(HeapManager::Create(0, nullptr));
    void* empty = nullptr;
    ASSERT_TRUE(UtilAlloc(0, &empty, true, true));
    EXPECT_NE(empty, nullptr);
    void* p = nullptr;
    ASSERT_TRUE(UtilAlloc(1000, &p, false, true));
    EXPECT_TRUE(AllZero(p, 1000));
    EXPECT_GE(UtilBlockSize(p), 1000u);
    // The pattern marks the old bytes. After growing to 5000, byte 999 must still be 0xAB and the
    // 4000 bytes from 1000 on must be zero.
    std::memset(p, 0xAB, 1000);
    // Grown, it reads as zero beyond its old size.
    ASSERT_TRUE(UtilRealloc(5000, &p, false));
    EXPECT_TRUE(AllZero(static_cast<char*>(p) + 1000, 4000));
    EXPECT_EQ(static_cast<unsigned char*>(p)[999], 0xAB);
    UtilFree(&p);
    EXPECT_EQ(p, nullptr);
    UtilFree(&p);  // freeing null is harmless
    UtilFree(&empty);
}

TEST_F(HeapTest, ASizeBeyondASignedCountFails) {
    ASSERT_TRUE(HeapManager::Create(0, nullptr));
    void* p = reinterpret_cast<void*>(1);
    // 0x80000000 is 2147483648, one more than a signed 32-bit count can hold.
    EXPECT_FALSE(UtilAlloc(0x80000000u, &p, true, true));
    EXPECT_EQ(p, nullptr);
    void* q = nullptr;
    ASSERT_TRUE(UtilAlloc(16, &q, true, true));
    void* kept = q;
    // The block stays with the caller, not lost.
    EXPECT_FALSE(UtilRealloc(0x80000000u, &q, false));
    EXPECT_EQ(q, kept);
    UtilFree(&q);
}

TEST_F(HeapTest, ReallocOfNullAllocatesAndKeepIfLargerKeepsTheBlock) {
    ASSERT_TRUE(HeapManager::Create(0, nullptr));
    void* p = nullptr;
    ASSERT_TRUE(UtilRealloc(64, &p, true));
    EXPECT_TRUE(AllZero(p, 64));
    const std::size_t size = UtilBlockSize(p);
    void* before = p;
    // With the last argument true, a block that is already large enough is left alone: asking for
    // 8 keeps the 64-byte block, its address and its reported size.
    ASSERT_TRUE(UtilRealloc(8, &p, true));
    EXPECT_EQ(p, before);
    EXPECT_EQ(UtilBlockSize(p), size);
    // A resize to 0 gives a fresh empty block.
    ASSERT_TRUE(UtilResize(0, &p));
    EXPECT_NE(p, nullptr);
    UtilFree(&p);
}

TEST_F(HeapTest, PoolClassesServeTheirSizesAndReportTheSizeAsked) {
    // The classes are listed large to small, yet the smallest one that fits must serve a request:
    // 16 goes to pool 1, 17 to pool 0, and 65 fits neither. Pool numbers follow the order of this
    // array.
    const HeapPoolClass classes[] = {{64, 4, 2}, {16, 4, 2}};
    ASSERT_TRUE(HeapManager::Create(2, classes));
    HeapManager* m = HeapManager::Instance();
    ASSERT_TRUE(m->Ready());
    struct Case {
        std::size_t size;
        int pool;  // -1: the general heap
    } cases[] = {{0, 1}, {16, 1}, {17, 0}, {64, 0}, {65, -1}};
    for (const Case& c : cases) {
        // Counts are taken before each case, so the checks see only this block, and the free must
        // bring both back.
        const std::uint32_t used0 = m->Pool(0)->InUse(), used1 = m->Pool(1)->InUse();
        void* p = nullptr;
        ASSERT_TRUE(UtilAlloc(c.size, &p, true, true)) << c.size;
        EXPECT_EQ(m->Pool(0)->InUse() - used0, c.pool == 0 ? 1u : 0u) << c.size;
        EXPECT_EQ(m->Pool(1)->InUse() - used1, c.pool == 1 ? 1u : 0u) << c.size;
        if (c.pool >= 0) {
            // A pool block reports the size asked for, not the class size: 17 bytes from the
            // 64-byte class report 17. The general heap promises only at least that much.
            EXPECT_EQ(UtilBlockSize(p), c.size);
        }
        EXPECT_TRUE(AllZero(p, c.size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        UtilFree(&p);
        EXPECT_EQ(m->Pool(0)->InUse(), used0);
        EXPECT_EQ(m->Pool(1)->InUse(), used1);
    }
    // Without pools asked for, a small block comes from the general heap.
    void* plain = nullptr;
    ASSERT_TRUE(UtilAlloc(8, &plain, false, true));
    EXPECT_EQ(m->Pool(1)->InUse(), 0u);
    UtilFree(&plain);
}

TEST_F(HeapTest, AFullPoolHandsTheRequestToTheGeneralHeap) {
    // Blocks of 32 bytes, two to a chunk and one chunk at most, so the third request finds the
    // pool full and must succeed elsewhere without adding a chunk.
    const HeapPoolClass classes[] = {{32, 2, 1}};
    ASSERT_TRUE(HeapManager::Create(1, classes));
    HeapManager* m = HeapManager::Instance();
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    ASSERT_TRUE(UtilAlloc(10, &a, true, true));
    ASSERT_TRUE(UtilAlloc(10, &b, true, true));
    EXPECT_EQ(m->Pool(0)->Free(), 0u);
    ASSERT_TRUE(UtilAlloc(10, &c, true, true));
    EXPECT_EQ(m->Pool(0)->InUse(), 2u);
    EXPECT_EQ(m->Pool(0)->Chunks(), 1u);
    EXPECT_GE(UtilBlockSize(c), 10u);
    UtilFree(&a);
    UtilFree(&b);
    UtilFree(&c);
    EXPECT_EQ(m->Pool(0)->Free(), 2u);
}

TEST_F(HeapTest, APoolBlockResizesInItsClassOrMovesWithItsBytes) {
    const HeapPoolClass classes[] = {{64, 4, 2}, {16, 4, 2}};
    ASSERT_TRUE(HeapManager::Create(2, classes));
    void* p = nullptr;
    ASSERT_TRUE(UtilAlloc(10, &p, true, true));
    std::memset(p, 7, 10);
    void* same = p;
    // 12 bytes still fit the 16-byte class, so the address stays and only the reported size
    // changes. 40 bytes need the 64-byte class, so the block moves and takes its bytes along.
    ASSERT_TRUE(UtilResize(12, &p));
    EXPECT_EQ(p, same);
    EXPECT_EQ(UtilBlockSize(p), 12u);
    ASSERT_TRUE(UtilResize(40, &p));
    EXPECT_NE(p, same);
    EXPECT_EQ(UtilBlockSize(p), 40u);
    EXPECT_EQ(static_cast<unsigned char*>(p)[9], 7);
    // The resize from 12 to 40 adds bytes 12 to 39, which is 28 bytes that must read as zero.
    EXPECT_TRUE(AllZero(static_cast<char*>(p) + 12, 28));
    UtilFree(&p);
}

TEST_F(HeapTest, TheLibrarysObjectsAndContainersUseTheHeap) {
    ASSERT_TRUE(HeapManager::Create(0, nullptr));
    struct Thing : UtilHeapObject {
        int value;
    };
    Thing* t = new Thing;
    ASSERT_NE(t, nullptr);
    // Nothing in Thing sets value, so the 0 comes from the zero-filled heap block.
    EXPECT_EQ(t->value, 0);
    EXPECT_GE(UtilBlockSize(t), sizeof(Thing));
    delete t;
    UtilString text(300, 'x');
    text += "end";
    EXPECT_EQ(text.size(), 303u);
    HeapManager::Destroy();
    // Without a heap the library's new gives null instead of throwing.
    Thing* none = new Thing;
    EXPECT_EQ(none, nullptr);
}

}  // namespace
