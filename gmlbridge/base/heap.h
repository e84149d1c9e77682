#pragma once
// The GML library's heap: one process-wide HeapManager hands out every block
// of the library, zero-filled, and knows each block's size. Small sizes may
// come from pools of fixed-size blocks; the library's start configures none,
// so its blocks come from the C run time's heap.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

// One pool class: block size, blocks per chunk, maximum number of chunks.
struct HeapPoolClass {
    std::uint32_t blockSize;
    std::uint32_t blocksPerChunk;
    std::uint32_t maxChunks;
};

// One size class: chunks of slots, each slot a 4-byte header (the requested
// size, negated) and the block; free blocks are linked through their first word.
class HeapPool {
  public:
    HeapPool(std::uint32_t blockSize, std::uint32_t blocksPerChunk, std::uint32_t maxChunks);
    ~HeapPool();
    HeapPool(const HeapPool&) = delete;
    HeapPool& operator=(const HeapPool&) = delete;

    bool Grow();
    void* Take(std::uint32_t size, bool zeroFill);
    bool Give(void* block);
    bool Owns(const void* block) const;
    std::uint32_t BlockSize() const { return blockSize_; }
    std::uint32_t InUse() const { return inUse_; }
    std::uint32_t Free() const { return free_; }
    std::uint32_t Chunks() const { return chunkCount_; }

  private:
    std::uint32_t blocksPerChunk_;
    std::uint32_t maxChunks_;
    std::uint32_t blockSize_;
    std::uint32_t slotSize_;
    char** chunks_ = nullptr;  // maxChunks_ entries, chunkCount_ in use
    std::uint32_t chunkCount_ = 0;
    std::uint32_t inUse_ = 0;
    std::uint32_t free_ = 0;
    void* head_ = nullptr;
    void* tail_ = nullptr;
};

class HeapManager {
  public:
    // Thrown inside pool set-up when a pool cannot get its first chunk; it
    // never leaves SetupPools.
    enum eAllocateError { kPoolChunkMissing = 1 };

    static bool Create(std::uint32_t classCount, const HeapPoolClass* classes);
    static void Destroy();
    static HeapManager* Instance();

    bool SetupPools(std::uint32_t classCount, const HeapPoolClass* classes);
    void* Allocate(std::size_t size, bool usePools, bool zeroFill);
    void Free(void* block);
    std::size_t BlockSize(const void* block) const;
    void* ResizeOrAllocate(std::size_t size, void* block, bool keepIfLarger);
    void* Resize(std::size_t size, void* block, bool keepIfLarger);
    bool Ready() const { return ready_; }
    // The pool of a class index (tests look at their counts).
    const HeapPool* Pool(std::uint32_t index) const { return index < classCount_ ? pools_[index] : nullptr; }

  private:
    HeapManager() = default;
    ~HeapManager();
    void FreePools();
    HeapPool* PoolOf(const void* block) const;
    HeapPool* PoolForSize(std::size_t size) const;

    bool ready_ = false;
    std::uint32_t classCount_ = 0;
    std::uint32_t* classSizes_ = nullptr;  // largest first
    HeapPool** pools_ = nullptr;
    std::uint8_t* sizeClass_ = nullptr;  // size 0 .. largest class size -> class index
    std::uint32_t largest_ = 0;
};

// Plain functions over the one manager; each gives a success flag.
bool UtilAlloc(std::size_t size, void** out, bool usePools, bool zeroFill);
bool UtilRealloc(std::size_t size, void** block, bool keepIfLarger);
bool UtilResize(std::size_t size, void** block);
void UtilFree(void** block);
void UtilFreeBlock(void* block);
std::size_t UtilBlockSize(const void* block);
// A zero-filled pooled block, or null: the allocator of the library's objects.
void* UtilNew(std::size_t size);

template <class T>
inline void UtilFree(T** block) {
    void* p = *block;
    UtilFree(&p);
    *block = nullptr;
}

// The library's new and delete: every class of the library derives from this,
// so its objects come from the heap manager and a failed new gives null
// instead of throwing. (The global new is not replaced: a shared library's
// global new would become the whole process's.)
struct UtilHeapObject {
    static void* operator new(std::size_t size) noexcept { return UtilNew(size); }
    static void operator delete(void* block) noexcept { UtilFreeBlock(block); }
    static void* operator new[](std::size_t size) noexcept { return UtilNew(size); }
    static void operator delete[](void* block) noexcept { UtilFreeBlock(block); }
};

// The allocator of the library's standard containers and strings.
template <class T>
struct UtilAllocator {
    using value_type = T;
    UtilAllocator() noexcept = default;
    template <class U>
    UtilAllocator(const UtilAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        void* p = nullptr;
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) ||
            !UtilAlloc(n * sizeof(T), &p, true, false))
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { UtilFreeBlock(p); }
    template <class U>
    bool operator==(const UtilAllocator<U>&) const noexcept {
        return true;
    }
};

using UtilString = std::basic_string<char, std::char_traits<char>, UtilAllocator<char>>;
