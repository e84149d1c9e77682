/*
 * Checks that handle blocks come zeroed, keep their contents across a resize and leave defined
 * pointers after a failure. A block may be larger than requested, so the tests take its real
 * extent from GetHandleSize and check bytes up to there. Failures are forced with
 * MemFailNextRequests and read back as queued ids, so those tests empty the queue with ErrClear
 * first.
 */
#include "core/memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>

#include "core/errors.h"
#include "tests/support/testsupport.h"

namespace {

// The range excludes to, and an empty range passes.
bool AllZero(const unsigned char* p, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (p[i]) return false;
    return true;
}

TEST(Memory, ZeroSizeGivesAZeroedBlockOfUsableSize) {
    MemHandle h = nullptr;
    unsigned char* p = nullptr;
    ASSERT_EQ(AllocHandle(0, &h, &p), 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(static_cast<void*>(p), h);
    std::uint32_t size = GetHandleSize(&h);
    EXPECT_GE(size, 1u);
    EXPECT_EQ(size, malloc_usable_size(h));
    EXPECT_TRUE(AllZero(p, 0, size));
    FreeHandle(&h);
    EXPECT_EQ(h, nullptr);
}

TEST(Memory, GrowKeepsContentsAndZeroesNewBytes) {
    MemHandle h = nullptr;
    unsigned char* p = nullptr;
    ASSERT_EQ(AllocHandle(10, &h, &p), 1);
    std::uint32_t oldSize = GetHandleSize(&h);
    // Fills the whole usable block, not just the 10 bytes asked for, because growing must preserve
    // all of it.
    std::memset(p, 0xAB, oldSize);
    ASSERT_EQ(ResizeHandle(5000, &h, &p), 1);
    for (std::uint32_t i = 0; i < oldSize; ++i) ASSERT_EQ(p[i], 0xAB) << i;
    EXPECT_TRUE(AllZero(p, oldSize, GetHandleSize(&h)));
    FreeHandle(&h);
}

TEST(Memory, ShrinkKeepsLowBytesAndZeroesSlackAboveRequest) {
    MemHandle h = nullptr;
    unsigned char* p = nullptr;
    ASSERT_EQ(AllocHandle(4000, &h, &p), 1);
    std::memset(p, 0x5A, GetHandleSize(&h));
    ASSERT_EQ(ResizeHandle(100, &h, &p), 1);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0x5A);
    // Bytes from 100 up still held 0x5A before the shrink, so zeros here prove the resize cleared
    // them.
    EXPECT_TRUE(AllZero(p, 100, GetHandleSize(&h)));
    FreeHandle(&h);
}

TEST(Memory, FailedAllocationReports632AndNullsBoth) {
    ErrClear();
    // Starting from non-null values shows that the failure itself writes the nulls.
    MemHandle h = reinterpret_cast<MemHandle>(1);
    void* p = reinterpret_cast<void*>(1);
    MemFailNextRequests(1);
    EXPECT_EQ(AllocHandle(64, &h, &p), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(OrvTestQueuedIds(), "632");
}

TEST(Memory, FailedResizeReports633AndKeepsTheOldBlock) {
    ErrClear();
    MemHandle h = nullptr;
    unsigned char* p = nullptr;
    ASSERT_EQ(AllocHandle(16, &h, &p), 1);
    std::memcpy(p, "keep me", 8);
    MemHandle before = h;
    unsigned char* q = nullptr;
    MemFailNextRequests(1);
    EXPECT_EQ(ResizeHandle(1 << 20, &h, &q), 0);
    EXPECT_EQ(h, before);
    // q began as null, so the failed resize must have stored the old block's address in it.
    EXPECT_EQ(q, before);
    EXPECT_STREQ(reinterpret_cast<char*>(h), "keep me");
    EXPECT_EQ(OrvTestQueuedIds(), "633");
    FreeHandle(&h);
}

TEST(Memory, NullHandles) {
    MemHandle h = nullptr;
    EXPECT_EQ(FreeHandle(&h), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetHandleSize(&h), 0u);
    EXPECT_EQ(ConstantFiveThousand(), 5000);
}

}  // namespace
