// The .IND index file and its B+-trees.
#include "tables/indexfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/assert.h"
#include "core/boxes.h"
#include "core/byteorder.h"
#include "core/charset.h"
#include "core/collate.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Three 4-byte numbers open each node: the entry count, the previous and the next block of the
// same level.
constexpr int kNodeHead = 12;
constexpr int kMinPathCapacity = 10;

// Node image accessors (entries numbered from 1).
struct NodeView {
    // Borrowed pointer to a block image in one of the IndexFile buffers. A view reads whatever the
    // buffer holds now, so it must be made anew or used with care once another block is read into
    // that buffer.
    std::uint8_t* p;
    int keyLength;
    std::int32_t count() const { return GetI32(p); }
    void setCount(std::int32_t n) { PutI32(p, n); }
    std::int32_t prev() const { return GetI32(p + 4); }
    void setPrev(std::int32_t v) { PutI32(p + 4, v); }
    std::int32_t next() const { return GetI32(p + 8); }
    void setNext(std::int32_t v) { PutI32(p + 8, v); }
    int entrySize() const { return keyLength + 4; }
    // An entry is the key followed by a 4-byte value, which is a child's block offset in inner
    // nodes and the caller's number in leaves. With 4-byte keys entry 3 starts at 12 + 2 * 8 = 28.
    std::uint8_t* entry(int i) { return p + kNodeHead + (i - 1) * entrySize(); }
    std::uint8_t* key(int i) { return entry(i); }
    std::int32_t value(int i) { return GetI32(entry(i) + keyLength); }
    void setValue(int i, std::int32_t v) { PutI32(entry(i) + keyLength, v); }
    // Opens a gap at position i (1..count+1) and fills it.
    void insertAt(int i, const std::uint8_t* k, std::int32_t v) {
        int n = count();
        // At i = count + 1 nothing moves and the entry is appended. The buffer must have room for
        // one more entry, which is why AllocBuffers adds space past the block.
        std::memmove(entry(i + 1), entry(i), static_cast<std::size_t>(n - i + 1) * entrySize());
        std::memcpy(entry(i), k, keyLength);
        setValue(i, v);
        setCount(n + 1);
    }
    void removeAt(int i) {
        int n = count();
        std::memmove(entry(i), entry(i + 1), static_cast<std::size_t>(n - i) * entrySize());
        setCount(n - 1);
    }
};

// A node count that the block can hold (a damaged file must not overrun the buffers).
bool CountFits(std::int32_t count, int keyLength) {
    // The product is formed in 64 bits, so a huge count from the file cannot wrap round and pass
    // the test.
    return count >= 0 && kNodeHead + static_cast<std::int64_t>(count) * (keyLength + 4) <= kIndexBlockSize;
}

bool ValidSlot(const IndexFile* f, int number) {
    // Tree numbers start at 1, and a root of 0 marks a slot without a tree.
    return f && number >= 1 && number <= f->slotCount && f->slots[number - 1].root != 0;
}

bool SeekTo(FileHandle h, std::int32_t offset) {
    return FileSeek(h, offset, 0) == offset;
}

int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, int length) {
    // Keys are ordered as plain unsigned bytes, so callers have to hand in keys whose byte order
    // is the wanted sort order.
    return std::memcmp(a, b, length);
}

}  // namespace

// The number is made odd so that a node overfull by one splits into equal halves. For a 512-byte
// block and 4-byte keys, 500 / 8 gives 62, lowered to 61; the 62 entries of an overfull node then
// split 31 and 31.
int IndexMaxEntries(int keyLength) {
    int m = (kIndexBlockSize - kNodeHead) / (keyLength + 4);
    if (m % 2 == 0) --m;
    return m;
}

void IndexCurrentSortState(IndexSortState* out) {
    out->sortCheck = NormSignatureMain();
    out->printCheck = NormSignaturePrintable();
    int sys = SysCharset();
    bool latin = sys == kCharsetIso8859_1 || sys == kCharsetWindowsLatin1;
    // The alternative signatures count for the two Latin character sets only. ReadHeader checks
    // that the stored value is not 0 before comparing, so the 0 set here matches nothing.
    out->altCheck1 = latin ? NormSignatureSecond() : 0;
    out->altCheck2 = latin ? NormSignatureThird() : 0;
}

namespace {

// Reads a block into buffer 1, 2 or 4 unless that buffer holds it already.
// Writes out the node that buffer 1 holds changed (IndexFileHoldWrites); a
// write that fails leaves it changed, so what reads on fails too.
bool FlushNode1(IndexFile* f) {
    if (!f->node1Dirty) return true;
    if (!SeekTo(f->file, f->node1Block) || FileWrite(f->file, f->node1, kIndexBlockSize) != kIndexBlockSize)
        return false;
    f->node1Dirty = 0;
    return true;
}

// Buffer 1 serves leaves and changes, buffers 2 and 4 serve inner nodes. Each remembers the offset
// of the block it holds, with 0 for none, since offset 0 is the file header and no node.
bool ReadNode(IndexFile* f, int which, std::int32_t block) {
    std::int32_t& held = which == 1 ? f->node1Block : which == 2 ? f->node2Block : f->node4Block;
    std::uint8_t* buf = which == 1 ? f->node1 : which == 2 ? f->node2 : f->node4;
    if (held == block && block != 0) return true;
    // Buffer 1 is to take another node, or its changed node is read elsewhere.
    if (f->node1Dirty && (which == 1 || block == f->node1Block) && !FlushNode1(f)) return false;
    // Cleared before the read, so that a failed or short read does not leave the buffer claiming a
    // block it no longer holds.
    held = 0;
    if (!SeekTo(f->file, block)) return false;
    if (FileRead(f->file, buf, kIndexBlockSize) != kIndexBlockSize) return false;
    held = block;
    return true;
}

// Fills buffer 3, which has no record of its block and is therefore loaded on every call. Copying
// from buffer 1 also picks up changes not yet on disk, and buffers 1 and 2 stay as they are, so a
// node, its parent and a sibling can be worked on together.
bool ReadScratch(IndexFile* f, std::int32_t block) {
    if (f->node1Block == block) {
        std::memcpy(f->node3, f->node1, kIndexBlockSize);
        return true;
    }
    if (f->node2Block == block) {
        std::memcpy(f->node3, f->node2, kIndexBlockSize);
        return true;
    }
    if (!SeekTo(f->file, block)) return false;
    return FileRead(f->file, f->node3, kIndexBlockSize) == kIndexBlockSize;
}

// What a buffer held of the block is stale (written anew or freed).
void Forget(IndexFile* f, std::int32_t block) {
    if (f->node1Block == block) {
        // The held change goes with the block: flushing it later would overwrite what now stands
        // there.
        f->node1Block = 0;
        f->node1Dirty = 0;
    }
    if (f->node2Block == block) f->node2Block = 0;
    if (f->node4Block == block) f->node4Block = 0;
}

// The last argument names the buffer the data comes from, 0 meaning buffer 3. While writes are
// held, a change to the node in buffer 1 stays in memory, and a run of inserts into one leaf costs
// one write.
bool WriteBlock(IndexFile* f, const std::uint8_t* data, std::int32_t block, int which) {
    if (which == 1 && f->writeBack && f->node1Block == block && block != 0) {
        // Buffer 1 was read for this node: it stays there, changed.
        if (f->node2Block == block) f->node2Block = 0;
        // Copies in the other buffers are out of date now; with them dropped, the next read of
        // this block there goes through ReadNode, which flushes buffer 1 first.
        if (f->node4Block == block) f->node4Block = 0;
        f->node1Dirty = 1;
        return true;
    }
    // Dropping the block before the write means that a failed write leaves no buffer claiming to
    // match the disk.
    Forget(f, block);
    if (!SeekTo(f->file, block)) return false;
    if (FileWrite(f->file, data, kIndexBlockSize) != kIndexBlockSize) return false;
    if (which == 1) f->node1Block = block;
    if (which == 2) f->node2Block = block;
    return true;
}

bool WriteNode(IndexFile* f, int which, std::int32_t block) {
    return WriteBlock(f, which == 1 ? f->node1 : f->node2, block, which);
}

// Writes the fixed part and the slots in use with a single write. The image starts zeroed, so
// bytes without a field are stored as 0. It has to follow every change of root, depth or free
// chain that is meant to last.
bool WriteHeader(IndexFile* f) {
    std::uint8_t image[kIndexHeaderSize + 16 * kIndexMaxSlots] = {};
    PutI32(image, static_cast<std::int32_t>(f->magic));
    PutU16(image + 4, f->version);
    PutU16(image + 6, f->blockSize);
    PutI32(image + 8, f->freeHead);
    PutU16(image + 12, f->slotCount);
    PutU16(image + 14, f->sortCheck);
    PutU16(image + 16, f->charset);
    PutU16(image + 18, f->printCheck);
    for (int i = 0; i < f->slotCount; ++i) {
        std::uint8_t* s = image + kIndexHeaderSize + 16 * i;
        PutI32(s, f->slots[i].root);
        PutU16(s + 4, f->slots[i].maxEntries);
        s[6] = f->slots[i].depth;
        s[7] = f->slots[i].keyLength;
    }
    std::int32_t length = kIndexHeaderSize + 16 * f->slotCount;
    if (!SeekTo(f->file, 0)) return false;
    return FileWrite(f->file, image, length) == length;
}

std::int32_t FileEnd(IndexFile* f) {
    return FileSeek(f->file, 0, 2);
}

// A new empty node block: the head of the free chain, or one more block at the end.
std::int32_t AllocBlock(IndexFile* f) {
    // Returns the block's offset, or 0 on failure, which cannot be mistaken for a block because
    // the header lies there.
    std::uint8_t zero[kIndexBlockSize] = {};
    std::int32_t block;
    if (f->freeHead != 0) {
        block = f->freeHead;
        std::uint8_t head[kNodeHead];
        if (!SeekTo(f->file, block) || FileRead(f->file, head, kNodeHead) != kNodeHead) return 0;
        // A free block keeps the offset of the next free one where a node keeps its next link.
        // IndexTreeDrop relies on this to hand over whole levels without rewriting their nodes.
        f->freeHead = GetI32(head + 8);
        // The header lets go of the block before it is used: if a later step fails, the block is
        // merely lost, not both free and part of a tree.
        if (!WriteHeader(f)) return 0;
        Forget(f, block);
        // Clearing the head is enough, since a count of 0 makes the old entries behind it
        // meaningless.
        if (!SeekTo(f->file, block) || FileWrite(f->file, zero, kNodeHead) != kNodeHead) return 0;
    } else {
        block = FileEnd(f);
        // A length of 1300 with 512-byte blocks is rounded up to 1536. An empty file or a failed
        // seek ends at 0 and is refused, since block 0 belongs to the header.
        if (block <= 0 || block % kIndexBlockSize != 0) {
            // A file that does not end on a block boundary: start a fresh block.
            block = (block + kIndexBlockSize - 1) / kIndexBlockSize * kIndexBlockSize;
            if (block <= 0) return 0;
        }
        if (!SeekTo(f->file, block) || FileWrite(f->file, zero, kIndexBlockSize) != kIndexBlockSize) return 0;
    }
    return block;
}

// The last block of the file is cut off; another one becomes the head of the free chain. Freeing
// 3072 with a chain of 1024, 2048 gives 3072, 1024, 2048.
bool FreeBlock(IndexFile* f, std::int32_t block) {
    Forget(f, block);
    if (block + kIndexBlockSize >= FileEnd(f)) return FileSetLength(f->file, block) == 0;
    std::uint8_t head[kNodeHead] = {};
    PutI32(head + 8, f->freeHead);
    if (!SeekTo(f->file, block) || FileWrite(f->file, head, kNodeHead) != kNodeHead) return false;
    f->freeHead = block;
    return WriteHeader(f);
}

bool EnsurePath(IndexFile* f, int depth) {
    if (depth <= f->pathCapacity) return true;
    // Four spare levels save a reallocation each time the tree grows. If it fails, the old path
    // array stays valid and owned by f.
    int cap = depth + 4;
    void* p = std::realloc(f->path, sizeof(IndexPathEntry) * cap);
    if (!p) return false;
    f->path = static_cast<IndexPathEntry*>(p);
    f->pathCapacity = cap;
    return true;
}

// Needs the slots loaded, because the path array must be as deep as the deepest tree. The space
// past each block takes the one entry too many that IndexTreeInsert puts into a full node before
// splitting it.
Flag16 AllocBuffers(IndexFile* f) {
    f->node1 = static_cast<std::uint8_t*>(std::calloc(kIndexBlockSize + kIndexMaxKey + 4, 1));
    f->node2 = static_cast<std::uint8_t*>(std::calloc(kIndexBlockSize + kIndexMaxKey + 4, 1));
    f->node3 = static_cast<std::uint8_t*>(std::calloc(kIndexBlockSize + kIndexMaxKey + 4, 1));
    f->node4 = static_cast<std::uint8_t*>(std::calloc(kIndexBlockSize + kIndexMaxKey + 4, 1));
    int cap = kMinPathCapacity;
    for (int i = 0; i < f->slotCount; ++i)
        if (f->slots[i].depth > cap) cap = f->slots[i].depth;
    f->path = static_cast<IndexPathEntry*>(std::calloc(cap, sizeof(IndexPathEntry)));
    f->pathCapacity = cap;
    f->node1Block = f->node2Block = f->node4Block = 0;
    if (!f->node1 || !f->node2 || !f->node3 || !f->node4 || !f->path) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    return 1;
}

// Safe to call twice or after a partial allocation, as the pointers are set to null and freeing
// null does nothing.
void FreeBuffers(IndexFile* f) {
    std::free(f->node1);
    std::free(f->node2);
    std::free(f->node3);
    std::free(f->node4);
    std::free(f->path);
    f->node1 = f->node2 = f->node3 = f->node4 = nullptr;
    f->path = nullptr;
    f->pathCapacity = 0;
    f->node1Block = f->node2Block = f->node4Block = 0;
}

// Header check and slot load from an open handle.
Flag16 ReadHeader(IndexFile* f, bool warn) {
    std::uint8_t image[kIndexHeaderSize];
    if (!SeekTo(f->file, 0) || FileRead(f->file, image, kIndexHeaderSize) != kIndexHeaderSize) return 0;
    f->magic = static_cast<std::uint32_t>(GetI32(image));
    f->version = GetU16(image + 4);
    f->blockSize = GetU16(image + 6);
    f->freeHead = GetI32(image + 8);
    f->slotCount = GetU16(image + 12);
    f->sortCheck = GetU16(image + 14);
    f->charset = GetU16(image + 16);
    f->printCheck = GetU16(image + 18);
    // Headers that carry a sort check but neither of the other two values get both filled in here,
    // so the comparisons below have something to work with.
    if (f->sortCheck != 0 && f->charset == 0 && f->printCheck == 0) {
        f->printCheck = 0x611D;
        f->charset = f->sortCheck == 0xFFD8 ? 19 : 10;
    }
    if (f->magic != kIndexMagic || (f->version != 100 && f->version != 200) ||
        f->blockSize != kIndexBlockSize || f->slotCount > kIndexMaxSlots) {
        ReportError(kSevError, kMsgIndexFileDamaged);
        return 0;
    }
    IndexSortState now{};
    IndexCurrentSortState(&now);
    int sys = SysCharset();
    // The search depends on keys being in the order in which they were stored. The file passes
    // without a sort check if the current print check has the expected value, with the current
    // sort check, with another character set but the same print check, or, for the two Latin sets,
    // with one of the alternative checks.
    bool usable = (f->sortCheck == 0 && now.printCheck == 0x611D) || f->sortCheck == now.sortCheck ||
                  (f->charset != sys && f->printCheck == now.printCheck) ||
                  ((sys == 1 || sys == 10) && f->sortCheck != 0 &&
                   (f->sortCheck == now.altCheck1 || f->sortCheck == now.altCheck2));
    if (!usable) {
        if (warn) {
            char name[kPathSize] = {};
            FileGetName(f->file, name);
            char text[600];
            TableFormatMessage(text, sizeof text, kMsgIndexOtherSortOrder, name, nullptr);
            ShowWarningBox(text);
        }
        return 0;
    }
    for (int i = 0; i < f->slotCount; ++i) {
        std::uint8_t s[16];
        // The slots follow the fixed header directly, so the reads simply run on from it.
        if (FileRead(f->file, s, 16) != 16) return 0;
        IndexSlot& slot = f->slots[i];
        slot.root = GetI32(s);
        slot.maxEntries = GetU16(s + 4);
        slot.depth = s[6];
        slot.keyLength = s[7];
        slot.curNode = slot.root;
        slot.curPos = 0;
        slot.leafHops = 0;
        // These bounds protect everything that later trusts the slot: a larger maxEntries would
        // let a node overrun its block, and a depth of 0 would leave a search without a leaf.
        // Slots without a tree are not checked.
        if (slot.root != 0 &&
            (slot.keyLength < 1 || slot.keyLength > kIndexMaxKey || slot.depth < 1 || slot.maxEntries < 3 ||
             slot.maxEntries > IndexMaxEntries(slot.keyLength) || slot.root % kIndexBlockSize != 0)) {
            ReportError(kSevError, kMsgIndexFileDamaged);
            return 0;
        }
    }
    // On a reopen the array may still hold trees that the file no longer has.
    for (int i = f->slotCount; i < kIndexMaxSlots; ++i) f->slots[i] = IndexSlot{};
    return 1;
}

}  // namespace

// Takes over an existing file. The handle is open only while the header is read, so
// IndexFileOpenMode must come before any tree is used.
Flag16 IndexFileLoad(FileHandle handle, int deleteOnClose, IndexFile* f) {
    if (!f) return 0;
    // The owner is the one field that outlives the clearing, so it must be set, or null, before
    // the call.
    BaseTableRec* owner = f->owner;
    std::memset(f, 0, sizeof *f);
    f->owner = owner;
    f->file = handle;
    f->deleteOnClose = static_cast<std::uint8_t>(deleteOnClose != 0);
    if (FileOpen(handle, kFileAccessRead, nullptr) < 0) return 0;
    Flag16 ok = ReadHeader(f, true);
    FileClose(handle);
    if (!ok) return 0;
    return AllocBuffers(f);
}

// The header is built in a local record and written first; f itself is filled by IndexFileLoad
// from what the file then holds.
Flag16 IndexFileCreate(FileHandle handle, int deleteOnClose, IndexFile* f) {
    if (!f) return 0;
    IndexFile fresh{};
    fresh.file = handle;
    fresh.magic = kIndexMagic;
    fresh.version = 100;
    fresh.blockSize = kIndexBlockSize;
    IndexSortState now{};
    IndexCurrentSortState(&now);
    fresh.sortCheck = now.sortCheck;
    fresh.printCheck = now.printCheck;
    fresh.charset = static_cast<std::uint16_t>(SysCharset());
    if (FileOpen(handle, kFileAccessCreate, nullptr) < 0) return 0;
    // The file is brought to exactly one block, so that the first node AllocBlock appends starts
    // on the next block boundary.
    bool ok = WriteHeader(&fresh) && FileSetLength(handle, kIndexBlockSize) == 0 && FileFlush(handle);
    FileClose(handle);
    if (!ok) return 0;
    return IndexFileLoad(handle, deleteOnClose, f);
}

// Creates a new, empty index file beside the owner's files or as a temporary one;
// IndexFileOpenPath is the call for a file that exists. Kind -1 means temporary if the file is to
// be deleted on closing, otherwise the ordinary index kind.
Flag16 IndexFileOpen(BaseTableRec* owner, const char* path, int fileKind, int deleteOnClose, IndexFile* f) {
    if (!f) return 0;
    if (fileKind == -1) fileKind = deleteOnClose ? 0 : kIndexFileKind;
    // Kind 0 is a temporary file in the temporary folder; other kinds lie beside the owner's files.
    FileHandle base = owner && fileKind != 0 ? BaseTableDefinitionFile(owner) : 0;
    FileHandle h = FileNewHandleFor(base, fileKind != 0 ? path : nullptr, fileKind);
    if (h <= 0) return 0;
    // Set before the call because IndexFileLoad carries over the owner it finds in f.
    f->owner = owner;
    if (!IndexFileCreate(h, deleteOnClose, f)) {
        FileRelease(h);
        f->file = 0;
        return 0;
    }
    f->owner = owner;
    return 1;
}

// Loads an existing file by path. On failure the new handle is released and f->file is 0, so later
// calls on f turn it away.
Flag16 IndexFileOpenPath(const char* path, int fileKind, IndexFile* f) {
    if (!f) return 0;
    if (fileKind == 0) fileKind = kIndexFileKind;
    FileHandle h = FileNewHandleChecked(path, fileKind);
    if (h <= 0) return 0;
    if (!IndexFileLoad(h, 0, f)) {
        FileRelease(h);
        f->file = 0;
        return 0;
    }
    return 1;
}

// Expects the handle to be open. Slots, depths and free chain may all differ, so the buffers are
// given up and sized again from the new header.
Flag16 IndexFileReopen(IndexFile* f) {
    // The file was changed behind our back: take its header again.
    FreeBuffers(f);
    if (!ReadHeader(f, true)) {
        // ReadHeader fails silently on a short read; this gives the caller an error without adding
        // a second one to those already reported.
        if (ErrCount() == 0) ReportError(kSevError, kMsgIndexFileDamaged);
        return 0;
    }
    return AllocBuffers(f);
}

// Mode 2 opens for updating, any other mode for reading. When FileOpen reports a change, nothing
// held in memory can be relied on, so the blocks are forgotten and the header is read again.
Flag16 IndexFileOpenMode(IndexFile* f, int mode) {
    if (!f || f->file <= 0) return 0;
    std::uint32_t changed = 0;
    int access = mode == 2 ? kFileAccessUpdate : kFileAccessRead;
    if (FileOpen(f->file, access, &changed) < 0) return 0;
    f->openMode = mode;
    if (changed & 1) {
        if (!FlushNode1(f)) {
            FileClose(f->file);
            return 0;
        }
        f->node1Block = f->node2Block = f->node4Block = 0;
        if (!IndexFileReopen(f)) {
            FileClose(f->file);
            return 0;
        }
    }
    return 1;
}

Flag16 IndexFileClose(IndexFile* f) {
    if (!f || f->file <= 0) return 0;
    // The flush needs node1Block and an open handle, so it comes before both are given up. The
    // file is closed even if it fails, and the result then is 0.
    const bool written = FlushNode1(f);
    f->node1Dirty = 0;
    // Blocks held in the buffers may change on disk while the handle is closed.
    f->node1Block = f->node2Block = f->node4Block = 0;
    f->openMode = 0;
    return FileClose(f->file) == 0 && written ? 1 : 0;
}

// Turning the holding on only changes how later writes behave; turning it off writes the held node
// at once, which needs the file open for updating.
Flag16 IndexFileHoldWrites(IndexFile* f, int on) {
    if (!f) return 0;
    f->writeBack = on ? 1 : 0;
    return on || f->file <= 0 || FlushNode1(f) ? 1 : 0;
}

// Unlike IndexFileClose this leaves the blocks in their buffers, so the next use can skip those
// reads; IndexFileOpenMode drops them if the file has changed meanwhile.
Flag16 IndexFileEndUse(IndexFile* f) {
    if (!f || f->file <= 0) return 0;
    f->openMode = 0;
    return FileClose(f->file) == 0 ? 1 : 0;
}

// A change still held in buffer 1 is not written here, so IndexFileClose has to come first. The
// owner is kept, ready for another load.
Flag16 IndexFileFree(IndexFile* f) {
    if (!f) return 0;
    if (f->file > 0) {
        if (f->deleteOnClose) FileDelete(f->file);
        FileRelease(f->file);
    }
    FreeBuffers(f);
    BaseTableRec* owner = f->owner;
    std::memset(f, 0, sizeof *f);
    f->owner = owner;
    return 1;
}

std::uint16_t IndexFileSortCrc(const IndexFile* f) {
    return f ? f->sortCheck : 0;
}

// Adds an empty tree to a version 100 file and returns its number, counted from 1. The first slot
// without a tree is used again, so the numbers of the other trees do not move.
Flag16 IndexTreeCreate(IndexFile* f, int keyLength, int* outNumber) {
    if (!f || f->version != 100 || keyLength < 1) return 0;
    if (keyLength > kIndexMaxKey) keyLength = kIndexMaxKey;
    int slot = -1;
    for (int i = 0; i < f->slotCount; ++i)
        if (f->slots[i].root == 0) {
            slot = i;
            break;
        }
    bool appended = false;
    if (slot < 0) {
        // The slots must stay inside the first block, because nodes begin right behind it.
        if ((f->slotCount + 1) * 16 + kIndexHeaderSize > f->blockSize) return 0;
        slot = f->slotCount++;
        appended = true;
    }
    std::int32_t root = AllocBlock(f);
    if (root == 0) {
        // An appended slot is taken back on failure, otherwise the next header written would count
        // a tree that does not exist.
        if (appended) --f->slotCount;
        return 0;
    }
    IndexSlot& s = f->slots[slot];
    s.root = root;
    s.maxEntries = static_cast<std::uint16_t>(IndexMaxEntries(keyLength));
    // A new tree is a single empty leaf that is also the root.
    s.depth = 1;
    s.keyLength = static_cast<std::uint8_t>(keyLength);
    s.curNode = root;
    s.curPos = 0;
    if (!WriteHeader(f)) {
        s = IndexSlot{};
        if (appended) --f->slotCount;
        return 0;
    }
    if (outNumber) *outNumber = slot + 1;
    return 1;
}

namespace {

// Descends through entry 1 (first) or the last entry of each level down to `level`.
std::int32_t EdgeNode(IndexFile* f, const IndexSlot& s, int level, bool last) {
    // Level 1 is the root and needs no read. The walk uses buffer 2.
    std::int32_t block = s.root;
    for (int l = 1; l < level; ++l) {
        if (!ReadNode(f, 2, block)) return 0;
        NodeView n{f->node2, s.keyLength};
        int c = n.count();
        if (c < 1 || !CountFits(c, s.keyLength)) return 0;
        block = n.value(last ? c : 1);
    }
    return block;
}

bool SetNext(IndexFile* f, std::int32_t block, std::int32_t next) {
    if (!ReadNode(f, 2, block)) return false;
    // Only the node head is touched, so the key length does not matter here and 0 will do.
    NodeView n{f->node2, 0};
    n.setNext(next);
    return WriteNode(f, 2, block);
}

}  // namespace

// Empties one slot and gives its blocks back. If no other tree is left, the file is cut down to
// the header block and the free chain ends; otherwise the tree is threaded into the chain.
Flag16 IndexTreeDrop(IndexFile* f, int number) {
    if (!ValidSlot(f, number) || f->version != 100) return 0;
    IndexSlot& s = f->slots[number - 1];
    bool other = false;
    for (int i = 0; i < f->slotCount; ++i)
        if (i != number - 1 && f->slots[i].root != 0) other = true;
    if (!other) {
        f->node1Block = f->node2Block = f->node4Block = 0;
        if (FileSetLength(f->file, kIndexBlockSize) != 0) return 0;
        f->freeHead = 0;
    } else {
        // Chain the whole tree into the free list level by level, touching one node per level.
        for (int level = 1; level < s.depth; ++level) {
            // The nodes of a level are linked by their next fields already, so joining the end of
            // one level to the start of the one below makes a single chain. With root R over
            // leaves A, B, C it runs R, A, B, C. Only next fields change, so the descent by child
            // values still works.
            std::int32_t lastOfLevel = EdgeNode(f, s, level, true);
            std::int32_t firstBelow = EdgeNode(f, s, level + 1, false);
            if (!lastOfLevel || !firstBelow || !SetNext(f, lastOfLevel, firstBelow)) return 0;
        }
        std::int32_t lastLeaf = EdgeNode(f, s, s.depth, true);
        if (!lastLeaf || !SetNext(f, lastLeaf, f->freeHead)) return 0;
        // The chain becomes the free list only after its end points to the old list, so an earlier
        // failure leaves the old list in force.
        f->freeHead = s.root;
        f->node1Block = f->node2Block = f->node4Block = 0;
    }
    s = IndexSlot{};
    return WriteHeader(f) ? 1 : 0;
}

namespace {

// Path-stack steps along the leaves; they keep every level's position true.
// Both leave the leaf in buffer 1.
bool PathStep(IndexFile* f, IndexSlot& s, int level, bool forward) {
    // Moves within the node while it can; at its edge it first moves the level above, then enters
    // the child found there from the near side. From entry 5 of 5 under parent entry 2 of 4, a
    // forward step ends on entry 1 of the third child.
    IndexPathEntry& e = f->path[level - 1];
    if (forward ? e.pos < e.count : e.pos > 1) {
        e.pos += forward ? 1 : -1;
        return true;
    }
    if (level == 1) return false;
    // When the levels above are at their edge too, nothing has been changed yet, and the path
    // still stands on the tree's first or last entry.
    if (!PathStep(f, s, level - 1, forward)) return false;
    IndexPathEntry& up = f->path[level - 2];
    if (!ReadNode(f, 2, up.node)) return false;
    NodeView parent{f->node2, s.keyLength};
    std::int32_t child = parent.value(up.pos);
    if (!ReadNode(f, level == s.depth ? 1 : 2, child)) return false;
    NodeView n{level == s.depth ? f->node1 : f->node2, s.keyLength};
    if (!CountFits(n.count(), s.keyLength)) return false;
    e.node = child;
    e.count = n.count();
    e.pos = forward ? 1 : e.count;
    return e.count > 0;
}

// One more leaf along the sibling chain; false (reported) when the chain has
// crossed more leaves than the file holds blocks, so a damaged file whose
// chain turns back on itself ends the walk instead of looping for ever.
bool CountLeafHop(IndexFile* f, IndexSlot& s, bool forward) {
    // Signed, so steps back cancel steps forward and an honest walk to and fro does not run into
    // the limit.
    s.leafHops += forward ? 1 : -1;
    std::int32_t blocks = FileGetLength(f->file) / kIndexBlockSize;
    if (s.leafHops <= blocks && s.leafHops >= -blocks) return true;
    ReportError(kSevError, 972);
    return false;
}

// Keeps the cursor and the path in step; on failure the cursor stays where it was.
bool LeafStep(IndexFile* f, IndexSlot& s, bool forward) {
    if (!PathStep(f, s, s.depth, forward)) return false;
    IndexPathEntry& leaf = f->path[s.depth - 1];
    if (!ReadNode(f, 1, leaf.node)) return false;
    s.curNode = leaf.node;
    s.curPos = leaf.pos;
    return true;
}

}  // namespace

// Descends from the root, recording block, position and count of each level in f->path, which
// insert and delete then climb. Find stops at the first entry not below the key, insert point at
// the last equal entry or else the first above, locate at the entry with both this key and this
// value. The result is 1 when the key was met, or for locate the pair.
Flag16 IndexTreeSearch(IndexFile* f, int number, std::uint8_t* key, int kind, std::int32_t* inOutValue) {
    if (!ValidSlot(f, number) || !key) return 0;
    IndexSlot& s = f->slots[number - 1];
    if (!EnsurePath(f, s.depth)) return 0;
    s.leafHops = 0;
    const int kl = s.keyLength;
    std::int32_t block = s.root;
    bool equal = false;
    for (int level = 1; level <= s.depth; ++level) {
        bool leaf = level == s.depth;
        // The root of a deeper tree stays in buffer 2 and the nodes between it
        // and the leaves pass through buffer 4, so repeated searches skip their
        // reads, and that of the leaf when they end in the same one.
        int which = leaf ? 1 : level == 1 ? 2 : 4;
        if (!ReadNode(f, which, block)) return 0;
        NodeView n{which == 1 ? f->node1 : which == 2 ? f->node2 : f->node4, kl};
        int count = n.count();
        if (count < 0 || count > s.maxEntries || (!leaf && count < 1)) return 0;
        // Entry 1 of an inner node covers everything below entry 2, so its key is not compared.
        int start = leaf ? 1 : 2;
        // A node's keys ascend: halve the range to the first key at or above the
        // key (find, locate) or above it (insertion point).
        const bool upper = kind == kIndexSearchInsertPoint;
        // The end value count + 1 stands for no such entry. In a leaf with keys 3, 5, 5, 8, key 5
        // ends at 2 for find and at 4 for the insertion point.
        int lo = start, hi = count + 1;
        // Keys added in order go past a node's last key: one comparison tells.
        if (count >= start) {
            const int last = CompareKeys(key, n.key(count), kl);
            if (last > 0 || (upper && last == 0)) lo = hi;
        }
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            int c = CompareKeys(key, n.key(mid), kl);
            if (c > 0 || (upper && c == 0))
                lo = mid + 1;
            else
                hi = mid;
        }
        int pos = lo;
        bool stoppedEqual = !upper && pos <= count && CompareKeys(key, n.key(pos), kl) == 0;
        // With 3, 5, 5, 8 and key 5 the insertion point search stopped at 4; the equal entry
        // before it makes it settle on 3, the last of the run.
        bool noted = upper && pos > start && CompareKeys(key, n.key(pos - 1), kl) == 0;
        // Inner nodes: the last child whose separator lies below the key (find, locate),
        // or not above it (insertion point), since equal keys may end the child before.
        if (noted || !leaf) pos -= 1;
        if (!leaf && pos < 1) pos = 1;
        // The entry is stored by value, so the climb back up does not depend on which nodes are
        // still in the buffers.
        f->path[level - 1] = IndexPathEntry{block, pos, count};
        s.curNode = block;
        s.curPos = pos;
        if (leaf) {
            equal = stoppedEqual || noted;
        } else {
            block = n.value(pos);
        }
    }
    const int depth = s.depth;
    // A reference into the path array, so each LeafStep shows through it at once. Nothing below
    // may enlarge the array.
    IndexPathEntry& leafEntry = f->path[depth - 1];
    auto leafView = [&]() { return NodeView{f->node1, kl}; };
    // Moves the cursor back to the first of a run of equal keys, across leaves.
    auto backToFirstEqual = [&]() -> bool {
        for (;;) {
            if (!LeafStep(f, s, false)) {
                // No previous entry: the path still stands on the first entry of the tree.
                s.curNode = leafEntry.node;
                s.curPos = leafEntry.pos;
                return ReadNode(f, 1, leafEntry.node);
            }
            NodeView n = leafView();
            // The step back went one entry too far, onto a smaller key; one step forward returns
            // to the start of the run.
            if (CompareKeys(n.key(leafEntry.pos), key, kl) != 0) return LeafStep(f, s, true);
        }
    };
    if (kind == kIndexSearchFind) {
        // An equal separator sends the search into the child before it. With leaves 10, 15 and 20,
        // 25 and separator 20, looking for 20 ends at position 3 of the first leaf, and only the
        // step to the next leaf finds it.
        if (!equal && leafEntry.pos > leafEntry.count) {
            // Past the end of this leaf: the first entry of the next leaf.
            if (!LeafStep(f, s, true)) {
                if (!ReadNode(f, 1, leafEntry.node)) return 0;
                // The key lies above the whole tree: the cursor is left behind the last entry, the
                // value is 0 and the caller's key stays as it was.
                leafEntry.pos = leafEntry.count + 1;
                s.curNode = leafEntry.node;
                s.curPos = leafEntry.pos;
                if (inOutValue) *inOutValue = 0;
                return 0;
            }
            NodeView n = leafView();
            equal = CompareKeys(n.key(leafEntry.pos), key, kl) == 0;
        }
        if (equal) {
            if (!backToFirstEqual()) return 0;
            if (!ReadNode(f, 1, leafEntry.node)) return 0;
            NodeView n = leafView();
            if (inOutValue) *inOutValue = n.value(leafEntry.pos);
            return 1;
        }
        if (!ReadNode(f, 1, leafEntry.node)) return 0;
        NodeView n = leafView();
        // On a miss the caller's key is overwritten with the next higher one. Looking for 15 among
        // 10 and 20 returns 0 with key 20 and its value.
        std::memcpy(key, n.key(leafEntry.pos), kl);
        if (inOutValue) *inOutValue = n.value(leafEntry.pos);
        return 0;
    }
    if (kind == kIndexSearchInsertPoint) {
        NodeView n = leafView();
        // The value belongs to the last equal entry, or on a miss to the first one above the key;
        // behind the last entry of the leaf it is 0.
        if (inOutValue)
            *inOutValue = leafEntry.pos >= 1 && leafEntry.pos <= leafEntry.count ? n.value(leafEntry.pos) : 0;
        return equal ? 1 : 0;
    }
    // Locate: the entry with this key and the caller's value.
    if (!inOutValue) return 0;
    if (!equal && leafEntry.pos > leafEntry.count) {
        if (!LeafStep(f, s, true)) return 0;
        NodeView n = leafView();
        equal = CompareKeys(n.key(leafEntry.pos), key, kl) == 0;
    }
    if (!equal) return 0;
    if (!backToFirstEqual()) return 0;
    // Equal keys may fill several leaves, so the whole run is walked until the value matches or
    // the key changes. The path then stands on the entry, which is what IndexTreeDelete needs.
    for (;;) {
        if (!ReadNode(f, 1, leafEntry.node)) return 0;
        NodeView n = leafView();
        if (CompareKeys(n.key(leafEntry.pos), key, kl) != 0) return 0;
        if (n.value(leafEntry.pos) == *inOutValue) return 1;
        if (!LeafStep(f, s, true)) return 0;
    }
}

// Key is both input and output, see the miss case in IndexTreeSearch; keep a copy if it is needed
// afterwards.
Flag16 IndexTreeFind(IndexFile* f, int number, std::uint8_t* key, std::int32_t* outValue) {
    return IndexTreeSearch(f, number, key, kIndexSearchFind, outValue);
}

// Gives the value of the last entry with this key, where IndexTreeFind gives that of the first.
Flag16 IndexTreeFindLast(IndexFile* f, int number, std::uint8_t* key, std::int32_t* outValue) {
    return IndexTreeSearch(f, number, key, kIndexSearchInsertPoint, outValue);
}

Flag16 IndexTreeInsert(IndexFile* f, int number, const std::uint8_t* key, std::int32_t value) {
    // Puts the entry into the leaf the search chose and, as long as a node is overfull, splits it
    // and enters the new half one level up. Equal keys are allowed; a new one goes in before the
    // last of its run.
    if (!ValidSlot(f, number) || !key) return 0;
    IndexSlot& s = f->slots[number - 1];
    const int kl = s.keyLength;
    std::uint8_t search[kIndexMaxKey];
    std::memcpy(search, key, kl);
    std::int32_t dummy = 0;
    // The result is ignored, since a key not yet in the tree is no error here; what counts is the
    // path.
    IndexTreeSearch(f, number, search, kIndexSearchInsertPoint, &dummy);
    if (f->path[s.depth - 1].node == 0) return 0;
    std::memcpy(f->key1, key, kl);
    std::int32_t entryValue = value;
    int level = s.depth;
    int at = f->path[level - 1].pos;
    if (at < 1) at = 1;
    if (at > f->path[level - 1].count + 1) at = f->path[level - 1].count + 1;
    const int maxEntries = s.maxEntries;
    for (;;) {
        // The search path holds one entry a level, and the path array is as deep as the tree.
        ORV_ASSERT(level >= 1 && level <= s.depth && s.depth <= f->pathCapacity);
        std::int32_t block = f->path[level - 1].node;
        if (!ReadNode(f, 1, block)) return 0;
        NodeView n{f->node1, kl};
        if (!CountFits(n.count(), kl) || n.count() > maxEntries || at > n.count() + 1) return 0;
        n.insertAt(at, f->key1, entryValue);
        // An entry at position 1 needs no new separator above: the descent entered this child
        // because its separator does not exceed the key, or because it is the first child, whose
        // key is not compared.
        if (n.count() <= maxEntries) return WriteNode(f, 1, block) ? 1 : 0;
        // Split: both halves keep max / 2 + 1 entries.
        int keep = maxEntries / 2 + 1;
        // With at most 3 entries, 10, 20, 30 plus 25 makes 4: keep is 2 and move is 2, giving 10,
        // 20 and 25, 30, and 25 goes up as the separator.
        int move = n.count() - keep;
        ORV_ASSERT(move >= 1 && keep <= maxEntries && move <= maxEntries);
        std::int32_t fresh = AllocBlock(f);
        if (fresh == 0) return 0;
        if (!ReadNode(f, 1, block)) return 0;  // AllocBlock may not touch buffer 1, but be sure
        n = NodeView{f->node1, kl};
        std::uint8_t* nb = f->node2;
        std::memset(nb, 0, kIndexBlockSize);
        NodeView m{nb, kl};
        std::int32_t oldNext = n.next();
        m.setCount(move);
        m.setPrev(block);
        m.setNext(oldNext);
        std::memcpy(m.entry(1), n.entry(keep + 1), static_cast<std::size_t>(move) * (kl + 4));
        n.setCount(keep);
        n.setNext(fresh);
        std::memcpy(f->key1, m.key(1), kl);
        // The new node was built over whatever buffer 2 held. Withdrawing its claim first means
        // that a failed write does not leave it labelled as the old block.
        f->node2Block = 0;
        // The new half is written before the shortened node, so no entry is cut off before it
        // stands elsewhere.
        if (!WriteNode(f, 2, fresh)) return 0;
        if (!WriteNode(f, 1, block)) return 0;
        // The right neighbour still points back to the split node and has to name the new one, or
        // walking backwards would skip the moved entries.
        if (oldNext != 0) {
            if (!ReadNode(f, 2, oldNext)) return 0;
            NodeView o{f->node2, kl};
            o.setPrev(fresh);
            if (!WriteNode(f, 2, oldNext)) return 0;
        }
        entryValue = fresh;
        if (level == 1) {
            // A new root with two entries.
            std::int32_t root = AllocBlock(f);
            if (root == 0) return 0;
            std::memset(f->node2, 0, kIndexBlockSize);
            NodeView r{f->node2, kl};
            r.setCount(2);
            // Zeros will do, as the key of entry 1 in an inner node is not compared.
            std::memset(r.key(1), 0, kl);
            r.setValue(1, block);
            std::memcpy(r.key(2), f->key1, kl);
            r.setValue(2, fresh);
            f->node2Block = 0;
            if (!WriteNode(f, 2, root)) return 0;
            // The old root stays in its block as the first child; only the slot changes, so the
            // header has to be written as well.
            s.root = root;
            s.depth = static_cast<std::uint8_t>(s.depth + 1);
            if (!EnsurePath(f, s.depth)) return 0;
            return WriteHeader(f) ? 1 : 0;
        }
        --level;
        // The new half belongs directly behind the entry of the node that was split.
        at = f->path[level - 1].pos + 1;
    }
}

Flag16 IndexTreeDelete(IndexFile* f, int number, const std::uint8_t* key, std::int32_t value) {
    // Removes the entry with this key and this value, then works upward from the leaf: a node left
    // too small takes entries from a sibling or is merged with it, and a merge removes one entry
    // from the parent in the next round.
    if (!ValidSlot(f, number) || !key) return 0;
    IndexSlot& s = f->slots[number - 1];
    const int kl = s.keyLength;
    std::uint8_t search[kIndexMaxKey];
    std::memcpy(search, key, kl);
    std::int32_t v = value;
    if (!IndexTreeSearch(f, number, search, kIndexSearchLocate, &v)) return 0;
    // A node below the root should hold more than this. With 61 entries at most, half is 30, and
    // the 31 entries that a split leaves are just enough.
    const int half = s.maxEntries / 2;
    int level = s.depth;
    int removePos = f->path[level - 1].pos;
    // A key a lower level changed: the entry at this position of the next level up takes it.
    int fixPos = 0;
    std::uint8_t fixKey[kIndexMaxKey];
    for (;;) {
        IndexPathEntry& e = f->path[level - 1];
        std::int32_t block = e.node;
        if (!ReadNode(f, 1, block)) return 0;
        NodeView n{f->node1, kl};
        if (!CountFits(n.count(), kl) || removePos > n.count()) return 0;
        if (fixPos >= 1 && fixPos <= n.count()) std::memcpy(n.key(fixPos), fixKey, kl);
        fixPos = 0;
        bool firstChanged = false;
        if (removePos >= 1) {
            n.removeAt(removePos);
            // Losing entry 1 gives the node a new lowest key, which the separator above is then
            // made to follow. An emptied node has no key to pass on.
            firstChanged = removePos == 1 && n.count() > 0;
        }
        removePos = 0;
        int count = n.count();
        // The root has no minimum, so the climb ends here.
        if (level == 1) {
            if (!WriteNode(f, 1, block)) return 0;
            // The root keeps one child only: the tree shrinks.
            while (s.depth > 1) {
                if (!ReadNode(f, 1, s.root)) return 0;
                NodeView r{f->node1, kl};
                if (r.count() != 1) break;
                std::int32_t child = r.value(1);
                std::int32_t old = s.root;
                // The slot names the child before the old root is freed, so no header written on
                // the way points to a free block. FreeBlock does not write one when it shortens
                // the file, hence the extra WriteHeader.
                s.root = child;
                s.depth = static_cast<std::uint8_t>(s.depth - 1);
                if (!FreeBlock(f, old) || !WriteHeader(f)) return 0;
            }
            // Blocks may have been freed, so the cursor is reset; a walk starts anew with
            // IndexTreeFirst, IndexTreeLast or a search.
            s.curNode = s.root;
            s.curPos = 0;
            return 1;
        }
        IndexPathEntry& up = f->path[level - 2];
        int ppos = up.pos;
        if (count > half) {
            if (!WriteNode(f, 1, block)) return 0;
            if (!firstChanged) return 1;
            std::memcpy(fixKey, n.key(1), kl);
            fixPos = ppos;
            // Only the key moves up; repeat while it is entry 1 again.
            while (level > 1) {
                --level;
                IndexPathEntry& pe = f->path[level - 1];
                if (!ReadNode(f, 2, pe.node)) return 0;
                NodeView p{f->node2, kl};
                if (fixPos >= 1 && fixPos <= p.count()) std::memcpy(p.key(fixPos), fixKey, kl);
                if (!WriteNode(f, 2, pe.node)) return 0;
                // A key placed behind entry 1 does not alter the lowest key of that node, so
                // nothing above it changes. Had the leaf been the first child of its parent, the
                // round goes on with the parent's own entry.
                if (fixPos != 1 || level == 1) break;
                fixPos = f->path[level - 2].pos;
            }
            return 1;
        }
        // Under-full: refill from a sibling under the same parent.
        const bool inner = level < s.depth;
        if (!ReadNode(f, 2, up.node)) return 0;
        NodeView parent{f->node2, kl};
        int pcount = parent.count();
        if (firstChanged) {
            // Changed in buffer 2 only; each branch below writes the parent out. ReadScratch
            // leaves that buffer alone.
            std::memcpy(parent.key(ppos), n.key(1), kl);
        }
        // The right sibling is preferred, and the left one serves only the last child. Merges
        // always go into the left node of the pair, so entry 1 of an inner node is not removed.
        if (ppos < pcount) {
            std::int32_t sibBlock = parent.value(ppos + 1);
            if (!ReadScratch(f, sibBlock)) return 0;
            NodeView sib{f->node3, kl};
            int sc = sib.count();
            if (!CountFits(sc, kl)) return 0;
            // In an inner node entry 1's key is never compared and may lag behind its
            // child; before it moves where it is compared it takes the parent's separator.
            if (inner && sc > 0) std::memcpy(sib.key(1), parent.key(ppos + 1), kl);
            if (sc + count <= s.maxEntries) {
                std::memcpy(n.entry(count + 1), sib.entry(1), static_cast<std::size_t>(sc) * (kl + 4));
                n.setCount(count + sc);
                // Taken now, because buffer 3 is loaded with that next node a few lines further
                // on.
                std::int32_t after = sib.next();
                n.setNext(after);
                if (!WriteNode(f, 1, block)) return 0;
                if (!WriteNode(f, 2, up.node)) return 0;  // the key fix above
                if (after != 0) {
                    if (!ReadScratch(f, after)) return 0;
                    NodeView a{f->node3, kl};
                    a.setPrev(block);
                    if (!WriteBlock(f, f->node3, after, 0)) return 0;
                }
                if (!FreeBlock(f, sibBlock)) return 0;
                // The next round takes the freed sibling's entry out of the parent, which may
                // become too small in turn.
                removePos = ppos + 1;
                --level;
                continue;
            }
            // Evens out the two nodes. With 30 here and 40 in the sibling, k = 70 / 2 - 30 = 5 and
            // both end with 35. As the sum exceeds maxEntries, k is at least 1.
            int k = (sc + count) / 2 - count;
            std::memcpy(n.entry(count + 1), sib.entry(1), static_cast<std::size_t>(k) * (kl + 4));
            n.setCount(count + k);
            std::memmove(sib.entry(1), sib.entry(k + 1), static_cast<std::size_t>(sc - k) * (kl + 4));
            sib.setCount(sc - k);
            // The sibling now starts with a higher key, so its separator rises with it.
            std::memcpy(parent.key(ppos + 1), sib.key(1), kl);
            if (!WriteNode(f, 1, block) || !WriteBlock(f, f->node3, sibBlock, 0) || !WriteNode(f, 2, up.node))
                return 0;
        } else if (ppos >= 2) {
            std::int32_t leftBlock = parent.value(ppos - 1);
            if (!ReadScratch(f, leftBlock)) return 0;
            NodeView left{f->node3, kl};
            int lc = left.count();
            if (!CountFits(lc, kl)) return 0;
            // The first key of an inner node may be out of date; it takes the separator before it
            // moves to a place where it is compared.
            if (inner && count > 0) std::memcpy(n.key(1), parent.key(ppos), kl);
            if (lc + count <= s.maxEntries) {
                std::memcpy(left.entry(lc + 1), n.entry(1), static_cast<std::size_t>(count) * (kl + 4));
                left.setCount(lc + count);
                std::int32_t after = n.next();
                left.setNext(after);
                if (!WriteBlock(f, f->node3, leftBlock, 0)) return 0;
                if (!WriteNode(f, 2, up.node)) return 0;
                if (after != 0) {
                    // Buffer 1 still holds the node whose entries went left. Its block is about to
                    // be freed, so the buffer can be used again.
                    if (!ReadNode(f, 1, after)) return 0;
                    NodeView a{f->node1, kl};
                    a.setPrev(leftBlock);
                    if (!WriteNode(f, 1, after)) return 0;
                }
                if (!FreeBlock(f, block)) return 0;
                removePos = ppos;
                --level;
                continue;
            }
            int k = (lc + count) / 2 - count;
            // The node's own entries make room first, then the last k of the left node come in
            // front. With 40 on the left and 30 here, entries 36 to 40 move and both nodes end
            // with 35.
            std::memmove(n.entry(k + 1), n.entry(1), static_cast<std::size_t>(count) * (kl + 4));
            std::memcpy(n.entry(1), left.entry(lc - k + 1), static_cast<std::size_t>(k) * (kl + 4));
            n.setCount(count + k);
            left.setCount(lc - k);
            std::memcpy(parent.key(ppos), n.key(1), kl);
            if (!WriteNode(f, 1, block) || !WriteBlock(f, f->node3, leftBlock, 0) ||
                !WriteNode(f, 2, up.node))
                return 0;
            // This node is not the first child, so its new lowest key stops at the parent.
            return 1;
        } else {
            // An only child stays under-full.
            if (!WriteNode(f, 1, block) || !WriteNode(f, 2, up.node)) return 0;
        }
        if (!(firstChanged && ppos == 1)) return 1;
        // The parent's first key changed too: carry it further up.
        std::memcpy(fixKey, n.key(1), kl);
        // The parent took the key above, so this starts with the level over it. From a leaf at
        // level 3 it changes the root's entry and ends.
        while (level > 2) {
            --level;
            fixPos = f->path[level - 2].pos;
            IndexPathEntry& pe = f->path[level - 2];
            if (!ReadNode(f, 2, pe.node)) return 0;
            NodeView p{f->node2, kl};
            if (fixPos >= 1 && fixPos <= p.count()) std::memcpy(p.key(fixPos), fixKey, kl);
            if (!WriteNode(f, 2, pe.node)) return 0;
            if (fixPos != 1) break;
        }
        return 1;
    }
}

// Places the cursor before the first entry, at position 0, so that the following IndexTreeNext
// returns it. An empty tree succeeds here and fails there.
Flag16 IndexTreeFirst(IndexFile* f, int number) {
    if (!ValidSlot(f, number)) return 0;
    IndexSlot& s = f->slots[number - 1];
    if (!EnsurePath(f, s.depth)) return 0;
    std::int32_t block = s.root;
    for (int level = 1; level <= s.depth; ++level) {
        if (!ReadNode(f, 1, block)) return 0;
        NodeView n{f->node1, s.keyLength};
        if (!CountFits(n.count(), s.keyLength) || (level < s.depth && n.count() < 1)) return 0;
        int pos = level == s.depth ? 0 : 1;
        f->path[level - 1] = IndexPathEntry{block, pos, n.count()};
        if (level < s.depth) block = n.value(1);
    }
    s.curNode = block;
    s.curPos = 0;
    s.leafHops = 0;
    return 1;
}

// The mirror of IndexTreeFirst: the cursor stands one past the last entry, and the following
// IndexTreePrev returns that entry.
Flag16 IndexTreeLast(IndexFile* f, int number) {
    if (!ValidSlot(f, number)) return 0;
    IndexSlot& s = f->slots[number - 1];
    if (!EnsurePath(f, s.depth)) return 0;
    std::int32_t block = s.root;
    int count = 0;
    for (int level = 1; level <= s.depth; ++level) {
        if (!ReadNode(f, 1, block)) return 0;
        NodeView n{f->node1, s.keyLength};
        count = n.count();
        if (!CountFits(count, s.keyLength) || (level < s.depth && count < 1)) return 0;
        int pos = level == s.depth ? count + 1 : count;
        f->path[level - 1] = IndexPathEntry{block, pos, count};
        if (level < s.depth) block = n.value(count);
    }
    s.curNode = block;
    s.curPos = count + 1;
    s.leafHops = 0;
    return 1;
}

// Walks by cursor and sibling links without touching f->path, so the path no longer matches the
// cursor afterwards. Both outputs are optional; outKey needs room for the tree's key length.
Flag16 IndexTreeNext(IndexFile* f, int number, std::uint8_t* outKey, std::int32_t* outValue) {
    if (!ValidSlot(f, number)) return 0;
    IndexSlot& s = f->slots[number - 1];
    if (s.curNode == 0) return 0;
    // Other calls may have put another node into buffer 1 since the last step; if not, this costs
    // no read.
    if (!ReadNode(f, 1, s.curNode)) return 0;
    NodeView n{f->node1, s.keyLength};
    int count = n.count();
    if (!CountFits(count, s.keyLength)) return 0;
    if (s.curPos < count) {
        ++s.curPos;
    } else {
        std::int32_t next = n.next();
        for (;;) {
            if (next == 0) {
                // The cursor rests behind the last entry, so repeated calls keep returning 0 and
                // IndexTreePrev gives the last entry.
                s.curPos = count + 1;
                return 0;
            }
            if (!CountLeafHop(f, s, true) || !ReadNode(f, 1, next)) return 0;
            n = NodeView{f->node1, s.keyLength};
            s.curNode = next;
            count = n.count();
            if (!CountFits(count, s.keyLength)) return 0;
            if (count > 0) break;  // an empty leaf is possible only as the lone root
            next = n.next();
        }
        s.curPos = 1;
    }
    if (outKey) std::memcpy(outKey, n.key(s.curPos), s.keyLength);
    if (outValue) *outValue = n.value(s.curPos);
    return 1;
}

Flag16 IndexTreePrev(IndexFile* f, int number, std::uint8_t* outKey, std::int32_t* outValue) {
    if (!ValidSlot(f, number)) return 0;
    IndexSlot& s = f->slots[number - 1];
    if (s.curNode == 0) return 0;
    if (!ReadNode(f, 1, s.curNode)) return 0;
    NodeView n{f->node1, s.keyLength};
    if (!CountFits(n.count(), s.keyLength)) return 0;
    // The leaf may have lost entries since the cursor was set; without the limit the step back
    // would land on a position that no longer exists.
    if (s.curPos > n.count() + 1) s.curPos = n.count() + 1;
    if (s.curPos > 1) {
        --s.curPos;
    } else {
        std::int32_t prev = n.prev();
        for (;;) {
            if (prev == 0) {
                // The cursor rests before the first entry, from where IndexTreeNext starts again
                // with entry 1.
                s.curPos = 0;
                return 0;
            }
            // The hop is counted before the link is followed, so a chain that turns back on itself
            // also ends when walked backwards.
            if (!CountLeafHop(f, s, false) || !ReadNode(f, 1, prev)) return 0;
            n = NodeView{f->node1, s.keyLength};
            s.curNode = prev;
            if (!CountFits(n.count(), s.keyLength)) return 0;
            if (n.count() > 0) break;
            prev = n.prev();
        }
        // The count is that of the leaf just entered, so the walk goes on from its last entry.
        s.curPos = n.count();
    }
    if (outKey) std::memcpy(outKey, n.key(s.curPos), s.keyLength);
    if (outValue) *outValue = n.value(s.curPos);
    return 1;
}
