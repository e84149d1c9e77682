// The block cache of the file layer: fixed-size blocks found through a hash of
// (file, block), a recency ring, read-ahead for sequential reads and write-back
// of dirty blocks. The block count and size are settings ("CacheBlocks",
// "CacheBlockSize"); they size memory only, the files' layout does not depend
// on them.
#include "core/filecache.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/file_internal.h"
#include "core/fileos.h"
#include "core/memory.h"
#include "core/registry.h"

namespace {
struct FileCacheBlock {
    std::int32_t block;
    std::int32_t next;
    std::int32_t prev;
    std::int32_t handle;  // 0 when free
    std::int32_t valid;
    std::int32_t buffer;
    std::uint32_t flags;    // bit 0 dirty
    std::int32_t fileNext;  // the other blocks of the same file, -1 at the ends
    std::int32_t filePrev;
    std::int32_t dirtyNext;  // the other dirty blocks of the same file, -1 at the ends
    std::int32_t dirtyPrev;
    std::int32_t dirtyFrom;  // the changed bytes of a dirty block, written back alone
    std::int32_t dirtyTo;
};
constexpr std::uint32_t kDirty = 1;
constexpr int kReadAheadBytes = 64 * 1024;
// Writes of at least this much pass the cache for the whole blocks it does not hold.
constexpr std::int32_t kWriteThroughBytes = 64 * 1024;

// The descriptors and the hash come from calloc, whose pages the system gives
// as they are first touched: a run that reads little never pays for a large
// cache. Only the first gLive descriptors are in the ring; the next one joins
// it when every one in it holds a block, where a full ring would have handed
// out one of its never used descriptors.
FileCacheBlock* gDesc = nullptr;
unsigned char* gBuf = nullptr;
int gBlocks = 0;
int gLive = 0;
constexpr int kFirstLiveBlocks = 16;
int gSize = 0;
int gReadAhead = 0;  // blocks read at once by a sequential reader
int gHead = 0;
std::int32_t* gHash = nullptr;  // descriptor numbers + 1, 0 where free
std::uint32_t gHashMask = 0;
// Per file slot: cached blocks, dirty blocks, and the block a sequential reader asks for next.
struct SlotCounts {
    std::int32_t blocks = 0;
    std::int32_t dirty = 0;
    std::int32_t nextRead = -1;
    std::int32_t first = -1;       // the file's list of blocks
    std::int32_t firstDirty = -1;  // and of its dirty blocks
};
std::vector<SlotCounts> gFileSlots;
// Staging for joined write-backs and for read-ahead; apart, because a
// read-ahead's block assignments may write blocks back.
std::vector<unsigned char> gWriteStage;
std::vector<unsigned char> gReadStage;

SlotCounts& CountsOf(std::int32_t handle) {
    std::size_t i = static_cast<std::size_t>(handle - kFileHandleBase);
    if (i >= gFileSlots.size()) gFileSlots.resize(i + 64);
    return gFileSlots[i];
}
bool HasBlocks(std::int32_t handle) {
    std::size_t i = static_cast<std::size_t>(handle - kFileHandleBase);
    return handle >= kFileHandleBase && i < gFileSlots.size() && gFileSlots[i].blocks > 0;
}

// A descriptor holding no block, with the buffer of its own number.
void InitDescriptor(int n) {
    gDesc[n].buffer = n;
    gDesc[n].handle = 0;
    gDesc[n].block = 0;
    gDesc[n].valid = 0;
    gDesc[n].flags = 0;
    gDesc[n].fileNext = gDesc[n].filePrev = -1;
    gDesc[n].dirtyNext = gDesc[n].dirtyPrev = -1;
}

unsigned char* BufferOf(int d) {
    return gBuf + static_cast<std::size_t>(gDesc[d].buffer) * static_cast<std::size_t>(gSize);
}
int Tail() {
    return gDesc[gHead].prev;
}

std::uint32_t HashOf(std::int32_t handle, std::int32_t block) {
    std::uint64_t k = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(handle)) << 32) |
                      static_cast<std::uint32_t>(block);
    k *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::uint32_t>(k >> 32) & gHashMask;
}

// The descriptor holding the block, or -1.
int CacheLookup(std::int32_t handle, std::int32_t block) {
    for (std::uint32_t i = HashOf(handle, block);; i = (i + 1) & gHashMask) {
        std::int32_t d = gHash[i] - 1;
        if (d < 0) return -1;
        if (gDesc[d].handle == handle && gDesc[d].block == block) return d;
    }
}

void HashInsert(int d) {
    std::uint32_t i = HashOf(gDesc[d].handle, gDesc[d].block);
    while (gHash[i] != 0) i = (i + 1) & gHashMask;
    gHash[i] = d + 1;
}

// Linear probing: the entries after the removed one move back where their probe allows.
void HashRemove(int d) {
    std::uint32_t i = HashOf(gDesc[d].handle, gDesc[d].block);
    while (gHash[i] != d + 1) i = (i + 1) & gHashMask;
    std::uint32_t j = i;
    for (;;) {
        gHash[i] = 0;
        for (;;) {
            j = (j + 1) & gHashMask;
            if (gHash[j] == 0) return;
            int e = gHash[j] - 1;
            std::uint32_t home = HashOf(gDesc[e].handle, gDesc[e].block);
            // The entry may stay where it is when its home lies cyclically in (i, j].
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) break;
        }
        gHash[i] = gHash[j];
        i = j;
    }
}

// Marks bytes [from, to) of a block changed.
void SetDirty(int d, int from, int to) {
    if (gDesc[d].flags & kDirty) {
        gDesc[d].dirtyFrom = std::min(gDesc[d].dirtyFrom, from);
        gDesc[d].dirtyTo = std::max(gDesc[d].dirtyTo, to);
        return;
    }
    gDesc[d].dirtyFrom = from;
    gDesc[d].dirtyTo = to;
    gDesc[d].flags |= kDirty;
    SlotCounts& c = CountsOf(gDesc[d].handle);
    gDesc[d].dirtyPrev = -1;
    gDesc[d].dirtyNext = c.firstDirty;
    if (c.firstDirty >= 0) gDesc[c.firstDirty].dirtyPrev = d;
    c.firstDirty = d;
    ++c.dirty;
}
void ClearDirty(int d) {
    if (!(gDesc[d].flags & kDirty)) return;
    gDesc[d].flags &= ~kDirty;
    SlotCounts& c = CountsOf(gDesc[d].handle);
    if (gDesc[d].dirtyPrev >= 0)
        gDesc[gDesc[d].dirtyPrev].dirtyNext = gDesc[d].dirtyNext;
    else
        c.firstDirty = gDesc[d].dirtyNext;
    if (gDesc[d].dirtyNext >= 0) gDesc[gDesc[d].dirtyNext].dirtyPrev = gDesc[d].dirtyPrev;
    gDesc[d].dirtyNext = gDesc[d].dirtyPrev = -1;
    --c.dirty;
}

void Unlink(int d) {
    gDesc[gDesc[d].prev].next = gDesc[d].next;
    gDesc[gDesc[d].next].prev = gDesc[d].prev;
}

// Links d just before the head, where the tail sits.
void LinkBeforeHead(int d) {
    int tail = Tail();
    gDesc[d].prev = tail;
    gDesc[d].next = gHead;
    gDesc[tail].next = d;
    gDesc[gHead].prev = d;
}

void CacheMoveToFront(int d) {
    if (d == gHead) return;
    if (d != Tail()) {
        Unlink(d);
        LinkBeforeHead(d);
    }
    gHead = d;
}

void MoveToTail(int d) {
    if (d == Tail()) return;
    if (d == gHead) {
        gHead = gDesc[d].next;
        return;
    }
    Unlink(d);
    LinkBeforeHead(d);
}

void FileListAdd(int d) {
    SlotCounts& c = CountsOf(gDesc[d].handle);
    gDesc[d].filePrev = -1;
    gDesc[d].fileNext = c.first;
    if (c.first >= 0) gDesc[c.first].filePrev = d;
    c.first = d;
    ++c.blocks;
}

void FileListRemove(int d) {
    SlotCounts& c = CountsOf(gDesc[d].handle);
    if (gDesc[d].filePrev >= 0)
        gDesc[gDesc[d].filePrev].fileNext = gDesc[d].fileNext;
    else
        c.first = gDesc[d].fileNext;
    if (gDesc[d].fileNext >= 0) gDesc[gDesc[d].fileNext].filePrev = gDesc[d].filePrev;
    gDesc[d].fileNext = gDesc[d].filePrev = -1;
    --c.blocks;
}

void CacheEvict(int d) {
    if (gDesc[d].handle != 0) {
        ClearDirty(d);
        FileListRemove(d);
        HashRemove(d);
    }
    gDesc[d].handle = 0;
    gDesc[d].block = 0;
    gDesc[d].valid = 0;
    gDesc[d].flags = 0;
    MoveToTail(d);
}

int DescriptorOf(std::int32_t handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->descriptor : -1;
}

// The changed bytes of a dirty block: only they are written back, so that
// another handle's changes to the same file's block are never overwritten.
int DirtyFrom(int d) {
    return std::min(gDesc[d].dirtyFrom, gDesc[d].valid);
}
int DirtyTo(int d) {
    return std::min(gDesc[d].dirtyTo, gDesc[d].valid);
}

// Writes one dirty block back; 1 and clean when all its changed bytes were written.
Flag16 CacheWriteBlock(int d) {
    int fd = DescriptorOf(gDesc[d].handle);
    if (fd < 0) return 0;
    std::size_t bytes = static_cast<std::size_t>(std::max(0, DirtyTo(d) - DirtyFrom(d)));
    if (bytes > 0) {
        const FileOsVfs* os = FileOsGet();
        if (os->seek(fd, static_cast<std::int64_t>(gDesc[d].block) * gSize + DirtyFrom(d), SEEK_SET) < 0)
            return 0;
        if (FileOsWriteAll(fd, BufferOf(d) + DirtyFrom(d), bytes) != static_cast<long>(bytes)) return 0;
    }
    ClearDirty(d);
    return 1;
}

// Writes back dirty blocks (all of one file, in block order), joining runs of
// neighbouring full blocks into one transfer.
Flag16 WriteBlocks(std::vector<int>& list) {
    std::sort(list.begin(), list.end(), [](int a, int b) { return gDesc[a].block < gDesc[b].block; });
    const FileOsVfs* os = FileOsGet();
    const std::size_t maxRun =
        std::max<std::size_t>(1, kReadAheadBytes * 4 / static_cast<std::size_t>(gSize));
    auto from = DirtyFrom;
    auto to = DirtyTo;
    for (std::size_t i = 0; i < list.size();) {
        int d = list[i];
        int fd = DescriptorOf(gDesc[d].handle);
        if (fd < 0) return 0;
        // A run goes on while a block's changes reach its end and the next one's start at 0.
        std::size_t n = 1;
        while (i + n < list.size() && n < maxRun && to(list[i + n - 1]) == gSize &&
               gDesc[list[i + n]].block == gDesc[list[i + n - 1]].block + 1 && from(list[i + n]) == 0)
            ++n;
        if (n == 1) {
            if (!CacheWriteBlock(d)) return 0;
            ++i;
            continue;
        }
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < n; ++k)
            bytes += static_cast<std::size_t>(to(list[i + k]) - from(list[i + k]));
        if (gWriteStage.size() < bytes) gWriteStage.resize(bytes);
        std::size_t at = 0;
        for (std::size_t k = 0; k < n; ++k) {
            int b = list[i + k];
            std::size_t part = static_cast<std::size_t>(to(b) - from(b));
            std::memcpy(gWriteStage.data() + at, BufferOf(b) + from(b), part);
            at += part;
        }
        const unsigned char* data = gWriteStage.data();
        if (bytes > 0) {
            if (os->seek(fd, static_cast<std::int64_t>(gDesc[d].block) * gSize + from(d), SEEK_SET) < 0)
                return 0;
            if (FileOsWriteAll(fd, data, bytes) != static_cast<long>(bytes)) return 0;
        }
        for (std::size_t k = 0; k < n; ++k) ClearDirty(list[i + k]);
        i += n;
    }
    return 1;
}

// The descriptors of a file's cached blocks.
void BlocksOf(std::int32_t handle, std::vector<int>* out, bool dirtyOnly) {
    out->clear();
    if (!HasBlocks(handle)) return;
    if (dirtyOnly) {
        for (int d = CountsOf(handle).firstDirty; d >= 0; d = gDesc[d].dirtyNext) out->push_back(d);
        return;
    }
    for (int d = CountsOf(handle).first; d >= 0; d = gDesc[d].fileNext) out->push_back(d);
}

// Reuses the least recently used block for a new key; -1 when no block can be
// freed. A block whose file cannot be written back is passed over (it stays
// dirty) rather than blocking every other file's use of the cache.
int CacheAssign(std::int32_t handle, std::int32_t block) {
    if (gDesc[Tail()].handle != 0 && gLive < gBlocks) {
        InitDescriptor(gLive);
        LinkBeforeHead(gLive++);
    }
    int d = Tail();
    std::int32_t failedHandle = 0;
    int tries = 0;
    for (; tries < gLive; ++tries, d = gDesc[d].prev) {
        if (!(gDesc[d].flags & kDirty)) break;
        if (gDesc[d].handle == failedHandle) continue;
        if (CacheFlush(gDesc[d].handle)) break;
        failedHandle = gDesc[d].handle;
    }
    if (tries == gLive) return -1;
    CacheEvict(d);
    gDesc[d].handle = handle;
    gDesc[d].block = block;
    gDesc[d].valid = 0;
    gDesc[d].flags = 0;
    HashInsert(d);
    FileListAdd(d);
    CacheMoveToFront(d);
    return d;
}

enum { kGot = 1, kReadFailed = 0, kNoBlock = -2 };

// Reads the blocks after `block` that a sequential reader will ask for next,
// with the block itself, in one transfer. 0 when it could not be done.
int ReadAhead(std::int32_t handle, std::int32_t block, int d) {
    FileTableEntry* e = FileSlotOf(handle);
    if (!e || e->descriptor < 0) return 0;
    std::int64_t start = static_cast<std::int64_t>(block) * gSize;
    int count = 1;
    while (count < gReadAhead && start + static_cast<std::int64_t>(count) * gSize < e->length &&
           CacheLookup(handle, block + count) < 0)
        ++count;
    if (count == 1) return 0;
    std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(gSize);
    if (gReadStage.size() < bytes) gReadStage.resize(bytes);
    const FileOsVfs* os = FileOsGet();
    if (os->seek(e->descriptor, start, SEEK_SET) < 0) return 0;
    long n = FileOsReadAll(e->descriptor, gReadStage.data(), bytes);
    if (n < 0) return 0;
    gDesc[d].valid = static_cast<std::int32_t>(std::min<long>(n, gSize));
    std::memcpy(BufferOf(d), gReadStage.data(), static_cast<std::size_t>(gDesc[d].valid));
    // The others go in behind the asked-for block, newest last read first out.
    for (int k = 1; k < count; ++k) {
        long off = static_cast<long>(k) * gSize;
        if (off >= n) break;
        int r = CacheAssign(handle, block + k);
        if (r < 0) break;
        gDesc[r].valid = static_cast<std::int32_t>(std::min<long>(n - off, gSize));
        std::memcpy(BufferOf(r), gReadStage.data() + off, static_cast<std::size_t>(gDesc[r].valid));
    }
    CacheMoveToFront(d);
    return 1;
}

// Mode 0 look up, 1 assign without reading, 2 assign and read.
int CacheGetBlock(std::int32_t block, std::int32_t handle, int* outDesc, int mode) {
    int found = CacheLookup(handle, block);
    if (found >= 0) {
        *outDesc = found;
        CacheMoveToFront(found);
        return kGot;
    }
    if (mode == 0) return kNoBlock;
    int d = CacheAssign(handle, block);
    if (d < 0) return kNoBlock;
    if (mode == 2) {
        SlotCounts& c = CountsOf(handle);
        bool sequential = gReadAhead > 1 && block > 0 && c.nextRead == block;
        if (!sequential || !ReadAhead(handle, block, d)) {
            int fd = DescriptorOf(handle);
            const FileOsVfs* os = FileOsGet();
            long n = -1;
            if (fd >= 0 && os->seek(fd, static_cast<std::int64_t>(block) * gSize, SEEK_SET) >= 0)
                n = FileOsReadAll(fd, BufferOf(d), static_cast<std::size_t>(gSize));
            if (n < 0) {
                // A failed read must not leave the block looking like the end of the file.
                CacheEvict(d);
                return kReadFailed;
            }
            gDesc[d].valid = static_cast<std::int32_t>(n);
        }
    }
    *outDesc = d;
    return kGot;
}

// Raises the valid length of a block, zero-filling the bytes it gains: a
// buffer's old contents belong to whatever block it held before.
void RaiseValid(int d, int valid) {
    if (valid <= gDesc[d].valid) return;
    std::memset(BufferOf(d) + gDesc[d].valid, 0, static_cast<std::size_t>(valid - gDesc[d].valid));
    // A changed block writes the zero bytes it gains with its changes.
    if (gDesc[d].flags & kDirty) SetDirty(d, gDesc[d].valid, valid);
    gDesc[d].valid = valid;
}

// After the file grew from `oldLength` to `length`, every cached block below
// the new length holds data up to there (zero bytes where nothing was
// written). Blocks wholly below the old length are full already.
void GrowBlocks(std::int32_t handle, std::int64_t oldLength, std::int64_t length) {
    if (!HasBlocks(handle) || length <= 0) return;
    std::int64_t first = std::max<std::int64_t>(0, oldLength) / gSize;
    std::int64_t last = (length - 1) / gSize;
    auto raise = [&](int d) {
        std::int64_t start = static_cast<std::int64_t>(gDesc[d].block) * gSize;
        if (start < length) RaiseValid(d, static_cast<int>(std::min<std::int64_t>(gSize, length - start)));
    };
    if (last - first + 1 <= CountsOf(handle).blocks) {
        for (std::int64_t b = first; b <= last; ++b) {
            int d = CacheLookup(handle, static_cast<std::int32_t>(b));
            if (d >= 0) raise(d);
        }
        return;
    }
    for (int d = CountsOf(handle).first; d >= 0; d = gDesc[d].fileNext)
        if (gDesc[d].block >= first) raise(d);
}

int ReadSetting(const char* name, int fallback) {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, fallback, name, kRegReadNumber);
    return ReadRegistryValue(nullptr, 0);
}

void FreeCache() {
    std::free(gDesc);
    std::free(gBuf);
    std::free(gHash);
    gDesc = nullptr;
    gBuf = nullptr;
    gHash = nullptr;
    gBlocks = 0;
    gLive = 0;
    gFileSlots.clear();
}

Flag16 BuildCache(int blocks, int size, int readAhead) {
    // Pages of the buffers are taken from the system as blocks are first used.
    gBuf = static_cast<unsigned char*>(
        std::calloc(static_cast<std::size_t>(blocks), static_cast<std::size_t>(size)));
    std::uint32_t hashSize = 1;
    while (hashSize < static_cast<std::uint32_t>(blocks) * 2) hashSize <<= 1;
    gDesc =
        static_cast<FileCacheBlock*>(std::calloc(static_cast<std::size_t>(blocks), sizeof(FileCacheBlock)));
    gHash = static_cast<std::int32_t*>(std::calloc(hashSize, sizeof(std::int32_t)));
    if (!gBuf || !gDesc || !gHash) {
        FreeCache();
        return 0;
    }
    gBlocks = blocks;
    gSize = size;
    gReadAhead = std::min(readAhead, blocks / 4);
    gLive = std::min(blocks, kFirstLiveBlocks);
    for (int n = 0; n < gLive; ++n) {
        InitDescriptor(n);
        gDesc[n].next = (n + 1) % gLive;
        gDesc[n].prev = (n + gLive - 1) % gLive;
    }
    gHashMask = hashSize - 1;
    gFileSlots.clear();
    gHead = 0;
    return 1;
}
}  // namespace

void FileCacheInit() {
    if (gDesc) return;
    int blocks = ReadSetting("CacheBlocks", kCacheDefaultBlocks);
    int size = ReadSetting("CacheBlockSize", kCacheDefaultBlockSize);
    FileCacheConfigure(blocks, size);
}

void FileCacheShutdown() {
    if (!gDesc) return;
    CacheFlush(-1);
    FreeCache();
}

Flag16 FileCacheConfigure(int blocks, int blockSize) {
    // A power of two from 512 bytes to 64 KB; 16 blocks at least, 1 GB of blocks at most.
    if (blockSize < 512 || blockSize > 65536 || (blockSize & (blockSize - 1)) != 0)
        blockSize = kCacheDefaultBlockSize;
    if (blocks < 16) blocks = 16;
    if (static_cast<std::int64_t>(blocks) * blockSize > (1LL << 30))
        blocks = static_cast<int>((1LL << 30) / blockSize);
    if (gDesc) {
        if (!CacheFlush(-1)) return 0;
        FreeCache();
    }
    return BuildCache(blocks, blockSize, std::max(1, kReadAheadBytes / blockSize));
}

int FileCacheBlockCount() {
    return gBlocks;
}

int FileCacheBlockSize() {
    return gDesc ? gSize : kCacheDefaultBlockSize;
}

Flag16 FileCachePresent() {
    return gDesc ? 1 : 0;
}

Flag16 CacheFlush(FileHandle handle) {
    if (!gDesc) return 1;
    std::vector<int> list;
    if (handle != -1) {
        std::size_t i = static_cast<std::size_t>(handle - kFileHandleBase);
        if (handle < kFileHandleBase || i >= gFileSlots.size() || gFileSlots[i].dirty == 0) return 1;
        BlocksOf(handle, &list, true);
        return WriteBlocks(list);
    }
    for (std::size_t i = 0; i < gFileSlots.size(); ++i) {
        if (gFileSlots[i].dirty == 0) continue;
        BlocksOf(kFileHandleBase + static_cast<std::int32_t>(i), &list, true);
        if (!WriteBlocks(list)) return 0;
    }
    return 1;
}

Flag16 CacheDropFile(FileHandle handle) {
    if (!gDesc) return 1;
    if (handle >= kFileHandleBase && static_cast<std::size_t>(handle - kFileHandleBase) < gFileSlots.size())
        gFileSlots[static_cast<std::size_t>(handle - kFileHandleBase)].nextRead = -1;
    if (!HasBlocks(handle)) return 1;
    std::vector<int> all, dirty;
    BlocksOf(handle, &all, false);
    Flag16 ok = 1;
    for (int d : all)
        if (gDesc[d].flags & kDirty) dirty.push_back(d);
    if (!dirty.empty() && !WriteBlocks(dirty)) ok = 0;
    // Evicted in block order: the freed blocks are reused highest first.
    std::sort(all.begin(), all.end(), [](int a, int b) { return gDesc[a].block < gDesc[b].block; });
    for (int d : all) CacheEvict(d);
    return ok;
}

void CacheDiscardFile(FileHandle handle) {
    if (!gDesc) return;
    if (handle >= kFileHandleBase && static_cast<std::size_t>(handle - kFileHandleBase) < gFileSlots.size())
        gFileSlots[static_cast<std::size_t>(handle - kFileHandleBase)].nextRead = -1;
    if (!HasBlocks(handle)) return;
    std::vector<int> all;
    BlocksOf(handle, &all, false);
    for (int d : all) {
        ClearDirty(d);
        CacheEvict(d);
    }
}

int FdSetLength(int fd, std::int64_t length) {
    const FileOsVfs* os = FileOsGet();
    int r = os->truncate(fd, length);
    if (r != 0) return r;
    struct stat st;
    if (os->fstat(fd, &st) != 0) return -1;
    if (st.st_size < length) {
        static const char zeros[kCacheBlockSize] = {};
        if (os->seek(fd, st.st_size, SEEK_SET) < 0) return -1;
        std::int64_t left = length - st.st_size;
        while (left > 0) {
            std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kCacheBlockSize));
            if (FileOsWriteAll(fd, zeros, n) != static_cast<long>(n)) return -1;
            left -= static_cast<std::int64_t>(n);
        }
    }
    return 0;
}

std::int32_t CacheRead(FileHandle handle, FileTableEntry* e, void* buffer, std::int32_t size) {
    if (size == 0) return 0;
    std::int32_t p = e->position;
    std::int32_t count = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    bool failed = false;
    while (count < size) {
        std::int32_t block = p / gSize;
        int offset = p % gSize;
        int d;
        int got = CacheGetBlock(block, handle, &d, 2);
        e = FileSlotOf(handle);
        if (got == kNoBlock) {
            // No block can be freed: read this piece straight from the file.
            std::int32_t chunk = std::min<std::int32_t>(gSize - offset, size - count);
            long n = -1;
            if (FileOsGet()->seek(e->descriptor, p, SEEK_SET) >= 0)
                n = FileOsReadAll(e->descriptor, out + count, static_cast<std::size_t>(chunk));
            if (n < 0) {
                failed = true;
                break;
            }
            p += static_cast<std::int32_t>(n);
            count += static_cast<std::int32_t>(n);
            if (n < chunk) break;
            continue;
        }
        if (got != kGot) {
            failed = true;
            break;
        }
        CountsOf(handle).nextRead = block + 1;
        if (offset >= gDesc[d].valid) break;
        std::int32_t chunk = std::min<std::int32_t>(gDesc[d].valid - offset, size - count);
        std::memcpy(out + count, BufferOf(d) + offset, static_cast<std::size_t>(chunk));
        p += chunk;
        count += chunk;
        if (offset + chunk < gSize && count < size) break;  // the block was short: end of file
    }
    e->position = p;
    // A read error is not the end of the file.
    if (failed && count == 0) return -1;
    return count;
}

std::int32_t CacheReadScan(FileHandle handle, FileTableEntry* e, void* buffer, std::int32_t size) {
    if (size == 0) return 0;
    std::int32_t p = e->position;
    std::int32_t count = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const std::int64_t end = static_cast<std::int64_t>(p) + size;
    bool failed = false;
    const bool anyCached = HasBlocks(handle);
    while (count < size) {
        std::int32_t block = p / gSize;
        int offset = p % gSize;
        int d = anyCached ? CacheLookup(handle, block) : -1;
        if (d >= 0) {
            // A block the cache holds is the file's present content (it may be changed).
            if (offset >= gDesc[d].valid) break;
            std::int32_t chunk = std::min<std::int32_t>(gDesc[d].valid - offset, size - count);
            std::memcpy(out + count, BufferOf(d) + offset, static_cast<std::size_t>(chunk));
            p += chunk;
            count += chunk;
            if (offset + chunk < gSize && count < size) break;
            continue;
        }
        // The blocks the cache lacks, up to the next one it holds, in one transfer.
        std::int64_t runEnd = static_cast<std::int64_t>(block + 1) * gSize;
        while (runEnd < end &&
               (!anyCached || CacheLookup(handle, static_cast<std::int32_t>(runEnd / gSize)) < 0))
            runEnd += gSize;
        std::size_t want = static_cast<std::size_t>(std::min(runEnd, end) - p);
        long n = -1;
        if (FileOsGet()->seek(e->descriptor, p, SEEK_SET) >= 0)
            n = FileOsReadAll(e->descriptor, out + count, want);
        if (n < 0) {
            failed = true;
            break;
        }
        p += static_cast<std::int32_t>(n);
        count += static_cast<std::int32_t>(n);
        if (static_cast<std::size_t>(n) < want) break;  // the end of the file
    }
    e->position = p;
    if (failed && count == 0) return -1;
    return count;
}

namespace {
// Writes `bytes` at `p` straight to the file, around the cache; the file's
// length grows with it. The number written, or -1 (the position left at `p`).
long WriteAround(FileHandle handle, FileTableEntry* e, std::int32_t p, const unsigned char* data,
                 std::size_t bytes) {
    long n = -1;
    if (FileOsGet()->seek(e->descriptor, p, SEEK_SET) >= 0) n = FileOsWriteAll(e->descriptor, data, bytes);
    if (n < 0) {
        e->position = p;
        return -1;
    }
    if (p + n > e->length) {
        GrowBlocks(handle, e->length, p + n);
        e->length = static_cast<std::int32_t>(p + n);
    }
    return n;
}
}  // namespace

std::int32_t CacheWrite(FileHandle handle, FileTableEntry* e, const void* data, std::int32_t length) {
    if (length == 0) return 0;
    std::int32_t p = e->position;
    std::int32_t count = 0;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    bool extendFailed = false;
    // How far this write has made the file long already: a write past the end
    // sets the length once for all its blocks, not once a block.
    std::int64_t extended = e->length;
    // A long write (a run of records appended at once) is not read again
    // through the cache soon: its whole blocks that the cache does not hold
    // go to the file at once instead of being copied into blocks only to be
    // written back from there.
    const bool through = length >= kWriteThroughBytes && length / gSize >= 2;
    while (count < length) {
        std::int32_t block = p / gSize;
        int offset = p % gSize;
        std::int32_t chunk = std::min<std::int32_t>(gSize - offset, length - count);
        if (through && offset == 0 && chunk == gSize) {
            std::int32_t blocks = 0;
            const std::int32_t whole = (length - count) / gSize;
            while (blocks < whole && CacheLookup(handle, block + blocks) < 0) ++blocks;
            if (blocks > 0) {
                const std::size_t bytes = static_cast<std::size_t>(blocks) * static_cast<std::size_t>(gSize);
                const long n = WriteAround(handle, e, p, in + count, bytes);
                if (n < 0) return -1;
                if (e->length > extended) extended = e->length;
                p += static_cast<std::int32_t>(n);
                count += static_cast<std::int32_t>(n);
                continue;
            }
        }
        int d;
        int got = CacheGetBlock(block, handle, &d, chunk == gSize ? 1 : 2);
        e = FileSlotOf(handle);
        if (got == kGot) {
            int before = gDesc[d].valid;
            RaiseValid(d, offset);  // a write past the end leaves zero bytes before it
            std::memcpy(BufferOf(d) + offset, in + count, static_cast<std::size_t>(chunk));
            SetDirty(d, std::min(before, offset), offset + chunk);
            if (offset + chunk > gDesc[d].valid) gDesc[d].valid = offset + chunk;
            std::int32_t end = p + chunk;
            if (e->length < end) {
                bool grow = true;
                if (end / gSize > e->length / gSize && end > extended) {
                    const std::int64_t whole = static_cast<std::int64_t>(p) + (length - count);
                    if (whole > end && FdSetLength(e->descriptor, whole) == 0) {
                        extended = whole;
                    } else if (FdSetLength(e->descriptor, end) != 0) {
                        extendFailed = true;
                        grow = false;
                    } else {
                        extended = end;
                    }
                }
                if (grow) {
                    GrowBlocks(handle, e->length, end);
                    e->length = end;
                }
            }
        } else {
            if (WriteAround(handle, e, p, in + count, static_cast<std::size_t>(chunk)) < 0) return -1;
        }
        p += chunk;
        count += chunk;
    }
    e->position = p;
    return extendFailed ? -1 : count;
}

void CacheSetLength(FileHandle handle, std::int32_t oldLength, std::int32_t newLength) {
    if (!gDesc) return;
    std::int32_t last = newLength == 0 ? 0 : (newLength - 1) / gSize;
    int lastValid = newLength == 0 ? 0 : ((newLength - 1) % gSize) + 1;
    std::vector<int> list;
    BlocksOf(handle, &list, false);
    for (int d : list) {
        std::int32_t b = gDesc[d].block;
        if (b > last) {
            CacheEvict(d);  // cut off: nothing to write back
            continue;
        }
        int want = b == last ? lastValid : gSize;
        if (gDesc[d].valid != want) {
            if (want > gDesc[d].valid)
                RaiseValid(d, want);
            else
                gDesc[d].valid = want;
            SetDirty(d, 0, want);
        }
    }
    (void)oldLength;
}

int CacheBlockCountOf(FileHandle handle) {
    if (!gDesc || !HasBlocks(handle)) return 0;
    return CountsOf(handle).blocks;
}

int CacheValidLength(FileHandle handle, std::int32_t block) {
    if (!gDesc) return -1;
    int d = CacheLookup(handle, block);
    return d >= 0 ? gDesc[d].valid : -1;
}

Flag16 CacheIsDirty(FileHandle handle, std::int32_t block) {
    if (!gDesc) return 0;
    int d = CacheLookup(handle, block);
    return d >= 0 && (gDesc[d].flags & kDirty) ? 1 : 0;
}
