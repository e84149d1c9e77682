// The heap manager: pools of fixed-size blocks over the C run time's heap.
#include "gmlbridge/base/heap.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {
// Set by Create and cleared by Destroy. While it is null the plain functions below refuse to
// allocate or resize, but still free and measure blocks through the C heap.
HeapManager* gHeapManager = nullptr;

// A pool block's header keeps the alignment of any object placed in the
// block; its last four bytes hold the requested size, negated.
constexpr std::uint32_t kPoolHeader = 16;

// Rounds up to a multiple of 16: 1 and 16 give 16, 17 gives 32.
std::uint32_t RoundUpToHeader(std::uint32_t n) {
    return (n + kPoolHeader - 1) / kPoolHeader * kPoolHeader;
}

// Valid only for a block that a pool owns. A general block has no such header, so callers ask
// PoolOf first.
std::int32_t* HeaderOf(void* block) {
    return reinterpret_cast<std::int32_t*>(static_cast<char*>(block) - 4);
}

// Bytes of the general heap, with the new part zeroed when asked.
void* GeneralAlloc(std::size_t size, bool zeroFill) {
    // malloc(0) may return null, which would look like a failure, so one byte is asked for
    // instead.
    void* p = std::malloc(size ? size : 1);
    // The whole usable size is cleared, not just the requested part: BlockSize reports all of it,
    // and Resize later clears only what lies beyond it.
    if (p && zeroFill) std::memset(p, 0, malloc_usable_size(p));
    return p;
}

// Sizes from 2 GiB up are refused, since a pool header keeps the size as a negated signed 32-bit
// number.
constexpr std::size_t kSignedCountLimit = 0x80000000u;
}  // namespace

// ---- HeapPool ----

HeapPool::HeapPool(std::uint32_t blockSize, std::uint32_t blocksPerChunk, std::uint32_t maxChunks)
    : blocksPerChunk_(blocksPerChunk ? blocksPerChunk : 1),
      maxChunks_(maxChunks ? maxChunks : 1),
      blockSize_(blockSize),
      slotSize_(kPoolHeader + RoundUpToHeader(blockSize ? blockSize : 1)) {
    // If this fails, chunks_ stays null and Grow refuses, which SetupPools then notices. Slot
    // sizes work out as header plus rounded block: a block size of 20 gives 16 + 32 = 48.
    chunks_ = static_cast<char**>(std::calloc(maxChunks_, sizeof(char*)));
}

HeapPool::~HeapPool() {
    if (chunks_)
        for (std::uint32_t i = 0; i < chunkCount_; ++i) std::free(chunks_[i]);
    std::free(chunks_);
}

// Adds one chunk and appends its blocks to the free list. With slots of 48 bytes and three blocks,
// the blocks start at offsets 16, 64 and 112, each with its header in the 16 bytes before it.
bool HeapPool::Grow() {
    if (!chunks_ || chunkCount_ >= maxChunks_) return false;
    char* chunk = static_cast<char*>(std::malloc(static_cast<std::size_t>(slotSize_) * blocksPerChunk_));
    if (!chunk) return false;
    chunks_[chunkCount_++] = chunk;
    // Every block of the chunk joins the free list in address order.
    char* first = chunk + kPoolHeader;
    for (std::uint32_t i = 0; i < blocksPerChunk_; ++i) {
        char* block = first + static_cast<std::size_t>(i) * slotSize_;
        void* next = i + 1 < blocksPerChunk_ ? block + slotSize_ : nullptr;
        // The link lies in the free block's own first bytes. Blocks are rounded up to at least 16
        // bytes, so a pointer fits even in a class of size 1.
        std::memcpy(block, &next, sizeof next);
    }
    char* last = first + static_cast<std::size_t>(blocksPerChunk_ - 1) * slotSize_;
    if (tail_)
        std::memcpy(tail_, &first, sizeof first);
    else
        head_ = first;
    tail_ = last;
    free_ += blocksPerChunk_;
    return true;
}

void* HeapPool::Take(std::uint32_t size, bool zeroFill) {
    // Null means that the pool has reached its chunk limit or memory ran out; HeapManager then
    // turns to the general heap.
    if (!free_ && !Grow()) return nullptr;
    void* block = head_;
    void* next = nullptr;
    std::memcpy(&next, block, sizeof next);
    head_ = next;
    if (!head_) tail_ = nullptr;
    ++inUse_;
    --free_;
    // This clears the header too, so it has to come before the size is written. It also wipes the
    // free-list link, which stays in the block when zeroFill is false.
    if (zeroFill) std::memset(static_cast<char*>(block) - kPoolHeader, 0, slotSize_);
    *HeaderOf(block) = -static_cast<std::int32_t>(size);
    return block;
}

bool HeapPool::Owns(const void* block) const {
    const char* p = static_cast<const char*>(block);
    for (std::uint32_t i = 0; i < chunkCount_; ++i) {
        const char* chunk = chunks_[i];
        if (p < chunk + kPoolHeader || p >= chunk + static_cast<std::size_t>(slotSize_) * blocksPerChunk_)
            continue;
        // An address inside the chunk must also be the start of a block. With slots of 48, offset
        // 64 passes (64 - 16 = 48), while offset 70 leaves a remainder of 6 and is refused.
        return static_cast<std::size_t>(p - chunk - kPoolHeader) % slotSize_ == 0;
    }
    return false;
}

bool HeapPool::Give(void* block) {
    if (!Owns(block)) return false;
    void* none = nullptr;
    // The block becomes the new tail, so its link must be null. Take removes from the head, so the
    // block given back longest ago is reused first.
    std::memcpy(block, &none, sizeof none);
    if (tail_)
        std::memcpy(tail_, &block, sizeof block);
    else
        head_ = block;
    tail_ = block;
    ++free_;
    --inUse_;
    return true;
}

// ---- HeapManager ----

bool HeapManager::Create(std::uint32_t classCount, const HeapPoolClass* classes) {
    if (gHeapManager) return false;
    // The manager cannot come from the heap it provides. calloc with placement new pairs with the
    // explicit destructor call and std::free in Destroy.
    auto* m = static_cast<HeapManager*>(std::calloc(1, sizeof(HeapManager)));
    if (!m) return false;
    new (m) HeapManager();
    // A failed set-up leaves a manager that works without pools.
    if (classCount > 0) m->SetupPools(classCount, classes);
    gHeapManager = m;
    return true;
}

// Pool blocks still in use vanish with their chunks and must not be touched afterwards. General
// blocks survive, and UtilFree can still release them.
void HeapManager::Destroy() {
    if (!gHeapManager) return;
    HeapManager* m = gHeapManager;
    gHeapManager = nullptr;
    m->~HeapManager();
    std::free(m);
}

HeapManager* HeapManager::Instance() {
    return gHeapManager;
}

HeapManager::~HeapManager() {
    FreePools();
}

// Also cleans up after a SetupPools that stopped halfway: entries not reached are null from
// calloc. The reset fields let set-up be tried again.
void HeapManager::FreePools() {
    if (pools_) {
        for (std::uint32_t i = 0; i < classCount_; ++i) {
            if (pools_[i]) {
                pools_[i]->~HeapPool();
                std::free(pools_[i]);
            }
        }
    }
    std::free(pools_);
    std::free(classSizes_);
    std::free(sizeClass_);
    pools_ = nullptr;
    classSizes_ = nullptr;
    sizeClass_ = nullptr;
    classCount_ = 0;
    largest_ = 0;
    ready_ = false;
}

bool HeapManager::SetupPools(std::uint32_t classCount, const HeapPoolClass* classes) {
    // The size table stores class indexes in 16 bits, hence the limit of 0xFFFF classes.
    if (ready_ || classCount == 0 || !classes || classCount > 0xFFFF) return false;
    try {
        classCount_ = classCount;
        classSizes_ = static_cast<std::uint32_t*>(std::calloc(classCount, sizeof(std::uint32_t)));
        pools_ = static_cast<HeapPool**>(std::calloc(classCount, sizeof(HeapPool*)));
        if (!classSizes_ || !pools_) throw kPoolChunkMissing;
        for (std::uint32_t i = 0; i < classCount; ++i) classSizes_[i] = classes[i].blockSize;
        // Relies on the classes being given largest first; the table and PoolForSize cover sizes
        // only up to this one.
        largest_ = classSizes_[0];
        sizeClass_ = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(largest_) + 1, 2));
        if (!sizeClass_) throw kPoolChunkMissing;
        auto* table = reinterpret_cast<std::uint16_t*>(sizeClass_);
        for (std::uint32_t size = 0; size <= largest_; ++size) {
            // The smallest class that holds the size: scan from the last class.
            for (std::uint32_t c = classCount; c-- > 0;) {
                // With classes 64, 32 and 16, size 20 passes over 16 and gets index 1, while size
                // 0 gets index 2.
                if (classSizes_[c] >= size) {
                    table[size] = static_cast<std::uint16_t>(c);
                    break;
                }
            }
        }
        for (std::uint32_t i = 0; i < classCount; ++i) {
            void* place = std::calloc(1, sizeof(HeapPool));
            if (!place) throw kPoolChunkMissing;
            pools_[i] =
                new (place) HeapPool(classes[i].blockSize, classes[i].blocksPerChunk, classes[i].maxChunks);
            if (!pools_[i]->Grow()) throw kPoolChunkMissing;
        }
    } catch (eAllocateError) {
        FreePools();
        return false;
    }
    // Set last, because PoolForSize and PoolOf use the tables and every pool without further
    // checks once it is true.
    ready_ = true;
    return true;
}

HeapPool* HeapManager::PoolForSize(std::size_t size) const {
    if (!ready_ || size > largest_) return nullptr;
    const auto* table = reinterpret_cast<const std::uint16_t*>(sizeClass_);
    return pools_[table[size]];
}

// Finds the owner by address, not by size, because a small block may have come from the general
// heap when its pool was exhausted. Null means a general block.
HeapPool* HeapManager::PoolOf(const void* block) const {
    if (!ready_) return nullptr;
    for (std::uint32_t i = 0; i < classCount_; ++i)
        if (pools_[i]->Owns(block)) return pools_[i];
    return nullptr;
}

void* HeapManager::Allocate(std::size_t size, bool usePools, bool zeroFill) {
    if (usePools) {
        if (HeapPool* pool = PoolForSize(size)) {
            if (void* block = pool->Take(static_cast<std::uint32_t>(size), zeroFill)) return block;
        }
    }
    return GeneralAlloc(size, zeroFill);
}

void HeapManager::Free(void* block) {
    if (!block) return;
    if (HeapPool* pool = PoolOf(block)) {
        pool->Give(block);
        return;
    }
    std::free(block);
}

std::size_t HeapManager::BlockSize(const void* block) const {
    if (!block) return 0;
    // A pooled block reports exactly the size asked for; a general one reports its usable size,
    // which may be larger.
    if (PoolOf(block)) return static_cast<std::size_t>(-*HeaderOf(const_cast<void*>(block)));
    return malloc_usable_size(const_cast<void*>(block));
}

void* HeapManager::ResizeOrAllocate(std::size_t size, void* block, bool keepIfLarger) {
    if (block) return Resize(size, block, keepIfLarger);
    if (HeapPool* pool = PoolForSize(size)) {
        if (void* fresh = pool->Take(static_cast<std::uint32_t>(size), true)) return fresh;
    }
    return GeneralAlloc(size, true);
}

void* HeapManager::Resize(std::size_t size, void* block, bool keepIfLarger) {
    if (!block) return nullptr;
    if (HeapPool* pool = PoolOf(block)) {
        // The block stays only if the new size belongs to the same class. With classes 64, 32 and
        // 16, a block of 30 bytes shrinks to 20 in place, but moves for 10 or 40.
        if (size <= pool->BlockSize() && PoolForSize(size) == pool) {
            *HeaderOf(block) = -static_cast<std::int32_t>(size);
            return block;
        }
        void* fresh = Allocate(size, true, true);
        if (!fresh) return nullptr;
        std::size_t old = BlockSize(block);
        std::memcpy(fresh, block, old < size ? old : size);
        // Given back only after the copy, since Give overwrites the block's first bytes with a
        // link. If Allocate failed above, the old block is still intact.
        pool->Give(block);
        return fresh;
    }
    std::size_t old = malloc_usable_size(block);
    if (keepIfLarger && old >= size) return block;
    // realloc with size 0 may free the block and return null, which would read as a failure with
    // the old block still valid. A fresh minimal block is made first instead.
    if (size == 0) {
        void* fresh = GeneralAlloc(0, true);
        if (!fresh) return nullptr;
        std::free(block);
        return fresh;
    }
    void* grown = std::realloc(block, size);
    if (!grown) return nullptr;
    std::size_t now = malloc_usable_size(grown);
    // realloc leaves added bytes undefined, so those past the old usable size are cleared.
    if (now > old) std::memset(static_cast<char*>(grown) + old, 0, now - old);
    return grown;
}

// ---- Plain functions ----

bool UtilAlloc(std::size_t size, void** out, bool usePools, bool zeroFill) {
    if (!out) return false;
    *out = nullptr;
    if (size >= kSignedCountLimit || !gHeapManager) return false;
    *out = gHeapManager->Allocate(size, usePools, zeroFill);
    return *out != nullptr;
}

// On failure the caller's pointer keeps its block, so nothing is lost.
bool UtilRealloc(std::size_t size, void** block, bool keepIfLarger) {
    if (!block || size >= kSignedCountLimit || !gHeapManager) return false;
    void* result = gHeapManager->ResizeOrAllocate(size, *block, keepIfLarger);
    if (!result) return false;
    *block = result;
    return true;
}

// Unlike UtilRealloc, this fails when *block is null, because Resize does not allocate afresh.
bool UtilResize(std::size_t size, void** block) {
    if (!block || !gHeapManager || size >= kSignedCountLimit) return false;
    void* resized = gHeapManager->Resize(size, *block, false);
    if (!resized) return false;
    *block = resized;
    return true;
}

void UtilFree(void** block) {
    if (!block) return;
    if (*block) {
        if (gHeapManager)
            gHeapManager->Free(*block);
        else
            std::free(*block);
    }
    *block = nullptr;
}

// Only the local copy of the pointer is set to null; the caller's own still holds the old address.
void UtilFreeBlock(void* block) {
    UtilFree(&block);
}

std::size_t UtilBlockSize(const void* block) {
    if (!gHeapManager) return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
    return gHeapManager->BlockSize(block);
}

// The success flag can be ignored, as p stays null on failure.
void* UtilNew(std::size_t size) {
    void* p = nullptr;
    UtilAlloc(size, &p, true, true);
    return p;
}
