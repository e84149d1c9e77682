// The block cache of the file layer: 400 blocks of 512 bytes, a sorted index
// by (file, block) and a recency ring, with write-back of dirty blocks.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/file_internal.h"
#include "core/fileos.h"
#include "core/memory.h"

namespace {
constexpr int kBlocks = kCacheBlockCount;
constexpr int kSize = kCacheBlockSize;

struct FileCacheBlock {
    std::int32_t block;
    std::int16_t next;
    std::int16_t prev;
    std::int32_t handle;  // 0 when free
    std::int32_t valid;
    std::int32_t buffer;
    std::uint32_t flags;  // bit 0 dirty
};
constexpr std::uint32_t kDirty = 1;

MemHandle gDescHandle = nullptr;
MemHandle gBufHandle = nullptr;
FileCacheBlock* gDesc = nullptr;
unsigned char* gBuf = nullptr;
std::int16_t gIndex[kBlocks];
int gHead = 0;

unsigned char* BufferOf(int d) {
    return gBuf + static_cast<std::size_t>(gDesc[d].buffer) * kSize;
}
int Tail() {
    return gDesc[gHead].prev;
}

int CompareKeys(std::int32_t h1, std::int32_t b1, std::int32_t h2, std::int32_t b2) {
    if (h1 != h2) return h1 < h2 ? -1 : 1;
    if (b1 != b2) return b1 < b2 ? -1 : 1;
    return 0;
}

// 1 and the position when found, else 0 and the insertion position.
int Lookup(std::int32_t handle, std::int32_t block, int* pos) {
    int lo = 0, hi = kBlocks;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const FileCacheBlock& d = gDesc[gIndex[mid]];
        if (CompareKeys(d.handle, d.block, handle, block) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *pos = lo;
    if (lo < kBlocks) {
        const FileCacheBlock& d = gDesc[gIndex[lo]];
        if (d.handle == handle && d.block == block) return 1;
    }
    return 0;
}

void Unlink(int d) {
    gDesc[gDesc[d].prev].next = gDesc[d].next;
    gDesc[gDesc[d].next].prev = gDesc[d].prev;
}

// Links d just before the head, where the tail sits.
void LinkBeforeHead(int d) {
    int tail = Tail();
    gDesc[d].prev = static_cast<std::int16_t>(tail);
    gDesc[d].next = static_cast<std::int16_t>(gHead);
    gDesc[tail].next = static_cast<std::int16_t>(d);
    gDesc[gHead].prev = static_cast<std::int16_t>(d);
}

void MoveToFront(int d) {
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

int PositionOf(int d) {
    for (int i = 0; i < kBlocks; ++i)
        if (gIndex[i] == d) return i;
    return -1;
}

void Evict(int pos) {
    int d = gIndex[pos];
    gDesc[d].handle = 0;
    gDesc[d].block = 0;
    gDesc[d].valid = 0;
    gDesc[d].flags = 0;
    MoveToTail(d);
    std::memmove(&gIndex[1], &gIndex[0], static_cast<std::size_t>(pos) * sizeof gIndex[0]);
    gIndex[0] = static_cast<std::int16_t>(d);
}

int DescriptorOf(std::int32_t handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->descriptor : -1;
}

Flag16 WriteBlock(int d) {
    int fd = DescriptorOf(gDesc[d].handle);
    if (fd < 0) return 0;
    const FileOsVfs* os = FileOsGet();
    if (os->seek(fd, static_cast<std::int64_t>(gDesc[d].block) * kSize, SEEK_SET) < 0) return 0;
    if (FileOsWriteAll(fd, BufferOf(d), static_cast<std::size_t>(gDesc[d].valid)) != gDesc[d].valid) return 0;
    gDesc[d].flags &= ~kDirty;
    return 1;
}

// Reuses the least recently used block for a new key; -1 when no block can be
// freed. A block whose file cannot be written back is passed over (it stays
// dirty) rather than blocking every other file's use of the cache.
int Assign(int insertPos, std::int32_t handle, std::int32_t block) {
    int d = Tail();
    std::int32_t failedHandle = 0;
    int tries = 0;
    for (; tries < kBlocks; ++tries, d = gDesc[d].prev) {
        if (!(gDesc[d].flags & kDirty)) break;
        if (gDesc[d].handle == failedHandle) continue;
        if (CacheFlush(gDesc[d].handle)) break;
        failedHandle = gDesc[d].handle;
    }
    if (tries == kBlocks) return -1;
    int oldPos = PositionOf(d);
    // The caller's position was taken before any write-back; keys did not move.
    if (oldPos < insertPos) {
        --insertPos;
        std::memmove(&gIndex[oldPos], &gIndex[oldPos + 1],
                     static_cast<std::size_t>(insertPos - oldPos) * sizeof gIndex[0]);
    } else if (oldPos > insertPos) {
        std::memmove(&gIndex[insertPos + 1], &gIndex[insertPos],
                     static_cast<std::size_t>(oldPos - insertPos) * sizeof gIndex[0]);
    }
    gIndex[insertPos] = static_cast<std::int16_t>(d);
    gDesc[d].handle = handle;
    gDesc[d].block = block;
    gDesc[d].valid = 0;
    gDesc[d].flags = 0;
    MoveToFront(d);
    return insertPos;
}

enum { kGot = 1, kReadFailed = 0, kNoBlock = -2 };

// Mode 0 look up, 1 assign without reading, 2 assign and read.
int GetBlock(std::int32_t block, std::int32_t handle, int* outDesc, int mode) {
    int pos;
    if (Lookup(handle, block, &pos)) {
        *outDesc = gIndex[pos];
        MoveToFront(*outDesc);
        return kGot;
    }
    if (mode == 0) return kNoBlock;
    pos = Assign(pos, handle, block);
    if (pos < 0) return kNoBlock;
    int d = gIndex[pos];
    if (mode == 2) {
        int fd = DescriptorOf(handle);
        const FileOsVfs* os = FileOsGet();
        long n = -1;
        if (fd >= 0 && os->seek(fd, static_cast<std::int64_t>(block) * kSize, SEEK_SET) >= 0)
            n = FileOsReadAll(fd, BufferOf(d), kSize);
        if (n < 0) {
            // A failed read must not leave the block looking like the end of the file.
            Evict(pos);
            return kReadFailed;
        }
        gDesc[d].valid = static_cast<std::int32_t>(n);
    }
    *outDesc = d;
    return kGot;
}

// Raises the valid length of a block, zero-filling the bytes it gains: a
// buffer's old contents belong to whatever block it held before.
void RaiseValid(int d, int valid) {
    if (valid <= gDesc[d].valid) return;
    std::memset(BufferOf(d) + gDesc[d].valid, 0, static_cast<std::size_t>(valid - gDesc[d].valid));
    gDesc[d].valid = valid;
}

// After the file grew to `length`, every cached block below it holds data up to
// there (zero bytes where nothing was written).
void GrowBlocks(std::int32_t handle, std::int64_t length) {
    int pos;
    Lookup(handle, 0, &pos);
    for (; pos < kBlocks; ++pos) {
        int d = gIndex[pos];
        if (gDesc[d].handle != handle) break;
        std::int64_t start = static_cast<std::int64_t>(gDesc[d].block) * kSize;
        if (start >= length) break;
        RaiseValid(d, static_cast<int>(std::min<std::int64_t>(kSize, length - start)));
    }
}
}  // namespace

void FileCacheInit() {
    if (gDesc) return;
    void* p = nullptr;
    if (!AllocHandle((kBlocks + 1) * sizeof(FileCacheBlock), &gDescHandle, &p)) return;
    void* b = nullptr;
    if (!AllocHandle((kBlocks + 1) * kSize, &gBufHandle, &b)) {
        FreeHandle(&gDescHandle);
        return;
    }
    gDesc = static_cast<FileCacheBlock*>(p);
    gBuf = static_cast<unsigned char*>(b);
    for (int n = 0; n <= kBlocks; ++n) {
        gDesc[n].next = static_cast<std::int16_t>((n + 1) % kBlocks);
        gDesc[n].prev = static_cast<std::int16_t>((n + kBlocks - 1) % kBlocks);
        gDesc[n].buffer = n;
        gDesc[n].handle = 0;
        gDesc[n].block = 0;
        gDesc[n].valid = 0;
        gDesc[n].flags = 0;
    }
    for (int n = 0; n < kBlocks; ++n) gIndex[n] = static_cast<std::int16_t>(n);
    gHead = 0;
}

Flag16 FileCachePresent() {
    return gDesc ? 1 : 0;
}

Flag16 CacheFlush(FileHandle handle) {
    if (!gDesc) return 1;
    for (int pos = 0; pos < kBlocks; ++pos) {
        int d = gIndex[pos];
        if (gDesc[d].handle == 0 || (handle != -1 && gDesc[d].handle != handle)) continue;
        if ((gDesc[d].flags & kDirty) && !WriteBlock(d)) return 0;
    }
    return 1;
}

Flag16 CacheDropFile(FileHandle handle) {
    if (!gDesc) return 1;
    Flag16 ok = 1;
    for (;;) {
        int pos;
        Lookup(handle, INT32_MIN, &pos);
        if (pos >= kBlocks || gDesc[gIndex[pos]].handle != handle) break;
        int d = gIndex[pos];
        if ((gDesc[d].flags & kDirty) && !WriteBlock(d)) ok = 0;
        Evict(pos);
    }
    return ok;
}

int FdSetLength(int fd, std::int64_t length) {
    const FileOsVfs* os = FileOsGet();
    int r = os->truncate(fd, length);
    if (r != 0) return r;
    struct stat st;
    if (os->fstat(fd, &st) != 0) return -1;
    if (st.st_size < length) {
        static const char zeros[kSize] = {};
        if (os->seek(fd, st.st_size, SEEK_SET) < 0) return -1;
        std::int64_t left = length - st.st_size;
        while (left > 0) {
            std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kSize));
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
        std::int32_t block = p / kSize;
        int offset = p % kSize;
        int d;
        int got = GetBlock(block, handle, &d, 2);
        e = FileSlotOf(handle);
        if (got == kNoBlock) {
            // No block can be freed: read this piece straight from the file.
            std::int32_t chunk = std::min<std::int32_t>(kSize - offset, size - count);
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
        if (offset >= gDesc[d].valid) break;
        std::int32_t chunk = std::min<std::int32_t>(gDesc[d].valid - offset, size - count);
        std::memcpy(out + count, BufferOf(d) + offset, static_cast<std::size_t>(chunk));
        p += chunk;
        count += chunk;
        if (offset + chunk < kSize && count < size) break;  // the block was short: end of file
    }
    e->position = p;
    // A read error is not the end of the file.
    if (failed && count == 0) return -1;
    return count;
}

std::int32_t CacheWrite(FileHandle handle, FileTableEntry* e, const void* data, std::int32_t length) {
    if (length == 0) return 0;
    std::int32_t p = e->position;
    std::int32_t count = 0;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    bool extendFailed = false;
    while (count < length) {
        std::int32_t block = p / kSize;
        int offset = p % kSize;
        std::int32_t chunk = std::min<std::int32_t>(kSize - offset, length - count);
        int d;
        int got = GetBlock(block, handle, &d, chunk == kSize ? 1 : 2);
        e = FileSlotOf(handle);
        if (got == kGot) {
            RaiseValid(d, offset);  // a write past the end leaves zero bytes before it
            std::memcpy(BufferOf(d) + offset, in + count, static_cast<std::size_t>(chunk));
            gDesc[d].flags |= kDirty;
            if (offset + chunk > gDesc[d].valid) gDesc[d].valid = offset + chunk;
            std::int32_t end = p + chunk;
            if (e->length < end) {
                bool grow = true;
                if (end / kSize > e->length / kSize) {
                    if (FdSetLength(e->descriptor, end) != 0) {
                        extendFailed = true;
                        grow = false;
                    }
                }
                if (grow) {
                    GrowBlocks(handle, end);
                    e->length = end;
                }
            }
        } else {
            const FileOsVfs* os = FileOsGet();
            long n = -1;
            if (os->seek(e->descriptor, p, SEEK_SET) >= 0)
                n = FileOsWriteAll(e->descriptor, in + count, static_cast<std::size_t>(chunk));
            if (n < 0) {
                e->position = p;
                return -1;
            }
            if (p + n > e->length) {
                GrowBlocks(handle, p + n);
                e->length = static_cast<std::int32_t>(p + n);
            }
        }
        p += chunk;
        count += chunk;
    }
    e->position = p;
    return extendFailed ? -1 : count;
}

void CacheSetLength(FileHandle handle, std::int32_t oldLength, std::int32_t newLength) {
    if (!gDesc) return;
    std::int32_t last = newLength == 0 ? 0 : (newLength - 1) / kSize;
    int lastValid = newLength == 0 ? 0 : ((newLength - 1) % kSize) + 1;
    int pos;
    Lookup(handle, 0, &pos);
    while (pos < kBlocks) {
        int d = gIndex[pos];
        if (gDesc[d].handle != handle) break;
        std::int32_t b = gDesc[d].block;
        if (b > last) {
            Evict(pos);  // cut off: nothing to write back
            ++pos;
            continue;
        }
        int want = b == last ? lastValid : kSize;
        if (gDesc[d].valid != want) {
            if (want > gDesc[d].valid)
                RaiseValid(d, want);
            else
                gDesc[d].valid = want;
            gDesc[d].flags |= kDirty;
        }
        ++pos;
    }
    (void)oldLength;
}

int CacheBlockCountOf(FileHandle handle) {
    if (!gDesc) return 0;
    int n = 0;
    for (int i = 0; i < kBlocks; ++i)
        if (gDesc[i].handle == handle) ++n;
    return n;
}

int CacheValidLength(FileHandle handle, std::int32_t block) {
    if (!gDesc) return -1;
    int pos;
    return Lookup(handle, block, &pos) ? gDesc[gIndex[pos]].valid : -1;
}

Flag16 CacheIsDirty(FileHandle handle, std::int32_t block) {
    if (!gDesc) return 0;
    int pos;
    return Lookup(handle, block, &pos) && (gDesc[gIndex[pos]].flags & kDirty) ? 1 : 0;
}
