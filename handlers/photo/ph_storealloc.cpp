// The block container's changes in memory: strands created, converted,
// moved, grown, shrunk and deleted, and the space and ids they take.
#include <algorithm>
#include <cstring>
#include <vector>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_store.h"
#include "handlers/photo/ph_util.h"

namespace photo {

namespace {

// Changes the block container's image in memory. One set of code hands out and takes back ranges
// of the image, and another builds strands on top of it: a strand is created empty, PutBytes gives
// it chunks, and SetStrandLen, TrimStrand and ReleaseStrand return them. Free ranges, spare chunk
// headers and available strand ids are linked lists threaded through the two header tables, with
// their heads in the store header. Both tables can be moved by growth, so a pointer from ChunkPtr
// or StrandPtr must be fetched again after a call that may allocate.
constexpr std::uint32_t kLocAllocSpace = 0x149, kLocFreeSpace = 0x14A, kLocFreeChunk = 0x14B,
                        kLocUnlinkAvail = 0x14C, kLocUnlinkFree = 0x14D, kLocRelease = 0x14E,
                        kLocNewChnk = 0x151, kLocCreate = 0x165, kLocDelete = 0x167, kLocTrim = 0x16C,
                        kLocSetLen = 0x16E, kLocSetRecs = 0x16F, kLocAllocRec = 0x174, kLocClone = 0x17B,
                        kLocConvert = 0x17C, kLocMove = 0x17D, kLocPutBytes = 0x18B, kLocPutRecs = 0x18D;
// AllocSpace moves a new range at the end of the image to the next multiple of this size rather
// than let it straddle one, and the image grows by whole multiples of it.
constexpr std::int64_t kUnit = 65536;

// Packs the location into the high half and the message into the low half: location 0x149 with
// message 76 gives 0x0149004C. The result is passed straight back as the failure value, which
// callers test as negative or nonzero.
int AllocFail(std::uint32_t location, std::uint32_t message) {
    return ErrReturn(location << 16 | message);
}
std::uint8_t* AllocFailNull(std::uint32_t location, std::uint32_t message) {
    return static_cast<std::uint8_t*>(ErrNull(location << 16 | message));
}

// Masks off the low two bits, so the whole packed byte 16 of a strand header can be passed in, as
// PutBytes does: 0x7A has low bits 2, which gives an alignment of 4.
int AlignOfCode(int code) {
    return 1 << (code & 3);
}

// The inverse of AlignOfCode. Values other than 2, 4 and 8 give code 0, so CreateStrand rejects
// bad alignments before it gets here.
int CodeOfAlign(std::int32_t alignment) {
    return alignment == 8 ? 3 : alignment == 4 ? 2 : alignment == 2 ? 1 : 0;
}

// Chunk header fields.
std::int32_t CNext(const std::uint8_t* c) {
    return LeI32(c);
}
std::int32_t CPos(const std::uint8_t* c) {
    return LeI32(c + 4);
}
std::int32_t CLen(const std::uint8_t* c) {
    return LeI32(c + 8);
}
void SetC(std::uint8_t* c, std::int32_t next, std::int32_t pos, std::int32_t len) {
    PutLeU32(c, static_cast<std::uint32_t>(next));
    PutLeU32(c + 4, static_cast<std::uint32_t>(pos));
    PutLeU32(c + 8, static_cast<std::uint32_t>(len));
}
void SetCNext(std::uint8_t* c, std::int32_t next) {
    PutLeU32(c, static_cast<std::uint32_t>(next));
}
void SetCLen(std::uint8_t* c, std::int32_t len) {
    PutLeU32(c + 8, static_cast<std::uint32_t>(len));
}
void SetI32(std::uint8_t* p, std::int32_t v) {
    PutLeU32(p, static_cast<std::uint32_t>(v));
}

}  // namespace

// ---- Space ----

std::int64_t CStore::AllocSpace(std::int64_t length, std::int32_t alignment, std::int64_t wish) {
    if ((alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) || length <= 0 ||
        length % alignment != 0)
        return AllocFail(kLocAllocSpace, 76);
    Modified = true;
    std::int32_t exact = -1, exactPrev = -1, fallback = -1;
    std::int64_t fallbackPad = 0;
    for (std::int32_t prev = -1, id = HeaderI32(kHdrAllocChnk); id != CsBADID;) {
        const std::uint8_t* c = ChunkPtr(id);
        const std::int64_t pos = CPos(c), len = CLen(c);
        if (len >= length) {
            const std::int64_t pad = (alignment - pos % alignment) % alignment;
            const std::int64_t tail = (pos + len) % alignment;
            // Nothing is wasted if the run starts aligned, or if it ends aligned and the range can
            // be taken from its tail.
            const std::int64_t waste = pad == 0 ? 0 : std::min(pad, tail);
            if (len >= length + waste) {
                if (waste == 0) {
                    // The first clean fit is kept, but a run starting exactly at the wish replaces
                    // it, so that PutBytes can extend a chunk in place.
                    if (exact < 0 || pos == wish) exact = id, exactPrev = prev;
                    // The list ascends by position, so once a clean fit at or past the wish is
                    // seen no later run can start at the wish. With a wish of -1 this stops at the
                    // first clean fit.
                    if (pos >= wish) break;
                } else if (fallback < 0 && len > length + pad) {
                    fallback = id, fallbackPad = pad;
                }
            }
        }
        prev = id;
        id = CNext(c);
    }
    std::int64_t block = -1, spare = 0, sparePos = -1;
    if (exact >= 0) {
        std::uint8_t* c = ChunkPtr(exact);
        const std::int64_t pos = CPos(c), len = CLen(c);
        const std::int64_t pad = (alignment - pos % alignment) % alignment;
        if (pad == 0) {
            block = pos;
            PutLeU32(c + 4, static_cast<std::uint32_t>(pos + length));
        } else {
            // Taken from the end of the run, whose position stays as it is; only its length
            // shrinks.
            block = pos + len - length;
        }
        SetCLen(c, static_cast<std::int32_t>(len - length));
        // The run is used up. Its header leaves the free list before it is released, because
        // releasing overwrites the link.
        if (len == length) {
            const std::int32_t next = CNext(c);
            if (exactPrev < 0)
                SetHeaderI32(kHdrAllocChnk, next);
            else
                SetCNext(ChunkPtr(exactPrev), next);
            ReleaseChnkHdr(exact);
        }
    } else if (fallback >= 0) {
        std::uint8_t* c = ChunkPtr(fallback);
        const std::int64_t pos = CPos(c), len = CLen(c);
        // With alignment 4, length 8 and a run at 1001 of 30 bytes, the padding is 3: the range is
        // 1004 to 1011, the run becomes 1012 with 19 bytes, and the 3 bytes at 1001 become the
        // spare.
        block = pos + fallbackPad;
        PutLeU32(c + 4, static_cast<std::uint32_t>(block + length));
        SetCLen(c, static_cast<std::int32_t>(len - fallbackPad - length));
        sparePos = pos, spare = fallbackPad;
    } else {
        const std::int64_t end = HeaderI32(kHdrLen);
        std::int64_t start = end + (alignment - end % alignment) % alignment;
        // A range that would cross a multiple of 65536 starts at the next one. With the end at
        // 65000 and a length of 1000, the start becomes 65536 and the 536 bytes skipped are freed
        // below.
        if (start / kUnit != (start + length - 1) / kUnit) start = (start + kUnit - 1) / kUnit * kUnit;
        // A block that would reach from one memory block into the next starts a
        // new one, so that every chunk stays contiguous in memory.
        if (start + length > capacity_ && start < capacity_ && !SameBlock(start, capacity_))
            start = capacity_;
        if (start < capacity_ && start + length > capacity_) start = capacity_;
        if (start + length > capacity_) {
            const std::int64_t size = (start + length - capacity_ + kUnit - 1) / kUnit * kUnit;
            // Positions and the image length are stored as 32-bit signed values, so the image
            // cannot grow past 0x7FFFFFFF.
            if (start + length > 0x7FFFFFFF || !AddBlock(capacity_, size)) return -1;
            capacity_ += size;
        }
        block = start;
        SetHeaderI32(kHdrLen, static_cast<std::int32_t>(start + length));
        if (start > end) sparePos = end, spare = start - end;
    }
    if (spare > 0) {
        // Freeing the spare needs a chunk header, and while NewChnkHdr is growing the table there
        // is none to be had. The spare is noted here and freed by NewChnkHdr once the new table is
        // in place.
        if (deferring_ && deferredPos_ < 0) {
            deferredPos_ = sparePos, deferredLen_ = spare;
        } else if (FreeSpace(sparePos, spare) != 0) {
            // The spare is lost to this session's image only.
        }
    }
    return block;
}

// A free range is described by a chunk header, so freeing may itself grow the chunk table and move
// it. Chunk pointers held across this call can go stale.
int CStore::FreeSpace(std::int64_t pos, std::int64_t length) {
    const std::int32_t id = NewChnkHdr();
    if (id < 0) return AllocFail(kLocFreeSpace, 1);
    SetC(ChunkPtr(id), CsBADID, static_cast<std::int32_t>(pos), static_cast<std::int32_t>(length));
    return FreeChunk(id);
}

// Joins a free run with the next one in the list if they touch or overlap, and releases the second
// header. The first run keeps its id.
void CStore::MergeFreeAt(std::int32_t id) {
    std::uint8_t* c = ChunkPtr(id);
    const std::int32_t nextId = CNext(c);
    if (nextId == CsBADID) return;
    std::uint8_t* n = ChunkPtr(nextId);
    const std::int64_t end = std::int64_t{CPos(c)} + CLen(c);
    // Runs that meet at a multiple of 65536 stay separate, in line with the way AllocSpace lays
    // out new space. FreeChunk allows for this when it cuts the end of the image.
    if (CPos(n) > end || CPos(n) % kUnit == 0) return;
    const std::int64_t farther = std::max<std::int64_t>(end, std::int64_t{CPos(n)} + CLen(n));
    SetCLen(c, static_cast<std::int32_t>(farther - CPos(c)));
    SetCNext(c, CNext(n));
    ReleaseChnkHdr(nextId);
}

// Puts a chunk on the free list, in position order, merges it with its neighbours and shortens the
// image if the free run reaches its end. The chunk's header now belongs to the list, or is
// released by a merge, so the caller must have unlinked it from its strand and read its next link
// beforehand.
int CStore::FreeChunk(std::int32_t id) {
    std::uint8_t* c = ChunkPtr(id);
    if (!c || CPos(c) < kStoreHeaderSize || CPos(c) >= HeaderI32(kHdrLen) || CLen(c) < 1)
        return AllocFail(kLocFreeChunk, 76);
    Modified = true;
    const std::int32_t pos = CPos(c);
    std::int32_t prev = -1, at = HeaderI32(kHdrAllocChnk);
    while (at != CsBADID && CPos(ChunkPtr(at)) < pos) prev = at, at = CNext(ChunkPtr(at));
    SetCNext(c, at);
    if (prev < 0)
        SetHeaderI32(kHdrAllocChnk, id);
    else
        SetCNext(ChunkPtr(prev), id);
    // Merge at the predecessor, then at the chunk (which may now be the predecessor).
    std::int32_t holder = id;
    if (prev >= 0) {
        MergeFreeAt(prev);
        // If the predecessor no longer points at this chunk, it has absorbed it, and the merge
        // with the following run must go on from the predecessor.
        if (CNext(ChunkPtr(prev)) != id) holder = prev;
    }
    MergeFreeAt(holder);
    // A free run that reaches the end of the store is given back.
    const std::uint8_t* h = ChunkPtr(holder);
    if (CNext(h) == CsBADID && std::int64_t{CPos(h)} + CLen(h) >= HeaderI32(kHdrLen)) {
        std::vector<std::int32_t> chain;
        for (std::int32_t k = HeaderI32(kHdrAllocChnk); k != CsBADID; k = CNext(ChunkPtr(k)))
            chain.push_back(k);
        std::size_t first = chain.size() - 1;
        // Walks back over runs that touch but were not merged at a 65536 boundary. With free runs
        // 65000 to 65535 and 65536 to 69999 and an image length of 70000, both go and the new
        // length is 65000.
        while (first > 0) {
            const std::uint8_t* a = ChunkPtr(chain[first - 1]);
            if (std::int64_t{CPos(a)} + CLen(a) < CPos(ChunkPtr(chain[first]))) break;
            --first;
        }
        const std::int32_t newLen = CPos(ChunkPtr(chain[first]));
        if (first == 0)
            SetHeaderI32(kHdrAllocChnk, CsBADID);
        else
            SetCNext(ChunkPtr(chain[first - 1]), CsBADID);
        for (std::size_t k = first; k < chain.size(); ++k) ReleaseChnkHdr(chain[k]);
        SetHeaderI32(kHdrLen, newLen);
        // Memory blocks that lie wholly past the new end are dropped, so pointers into them die
        // here. The first block is kept, and both vectors shrink in step.
        while (blocks_.size() > 1 && blocks_.back().base >= newLen) {
            capacity_ = blocks_.back().base;
            blocks_.pop_back();
            memory_.pop_back();
        }
    }
    return 0;
}

// Pushes the header on the front of the spare list. Position and length are cleared, so they must
// be read before this call.
void CStore::ReleaseChnkHdr(std::int32_t id) {
    std::uint8_t* c = ChunkPtr(id);
    SetC(c, HeaderI32(kHdrAvailChnkHdr), 0, 0);
    SetHeaderI32(kHdrAvailChnkHdr, id);
}

// Takes a spare chunk header off the list, growing the table by 32 entries when the list is empty.
// Growth moves the table to a new place in the image but keeps the ids, since an id is an index
// into the table.
std::int32_t CStore::NewChnkHdr() {
    if (HeaderI32(kHdrAvailChnkHdr) == CsBADID) {
        deferring_ = true;
        const std::int32_t n = HeaderI32(kHdrNumChnkHdrs);
        const std::int64_t oldPos = HeaderI32(kHdrChnkHdrPos);
        const std::int64_t pos = AllocSpace(std::int64_t{n + 32} * kChunkHeaderSize, 4, -1);
        if (pos < 0) {
            deferring_ = false;
            return AllocFail(kLocNewChnk, 1);
        }
        std::uint8_t* table = Range(pos, std::int64_t{n + 32} * kChunkHeaderSize);
        if (n > 0)
            std::memmove(table, Range(oldPos, std::int64_t{n} * kChunkHeaderSize), std::size_t(n) * 12);
        // The new entries are chained in order, and the last one links to the current list head
        // rather than to -1: AllocSpace may just have released a header when it used up a free
        // run.
        for (std::int32_t i = 0; i < 32; ++i)
            SetC(table + std::size_t(n + i) * kChunkHeaderSize,
                 i < 31 ? n + i + 1 : HeaderI32(kHdrAvailChnkHdr), 0, 0);
        // The store header must describe the new table before the old one is freed, because
        // FreeSpace calls back into NewChnkHdr and needs the new entries.
        SetHeaderI32(kHdrAvailChnkHdr, n);
        SetHeaderI32(kHdrChnkHdrPos, static_cast<std::int32_t>(pos));
        SetHeaderI32(kHdrNumChnkHdrs, n + 32);
        deferring_ = false;
        if (n > 0) FreeSpace(oldPos, std::int64_t{n} * kChunkHeaderSize);
        if (deferredPos_ >= 0) {
            const std::int64_t p = deferredPos_, l = deferredLen_;
            deferredPos_ = -1, deferredLen_ = 0;
            FreeSpace(p, l);
        }
    }
    const std::int32_t id = HeaderI32(kHdrAvailChnkHdr);
    if (id == CsBADID) return AllocFail(kLocNewChnk, 55);
    SetHeaderI32(kHdrAvailChnkHdr, CNext(ChunkPtr(id)));
    return id;
}

int CStore::UnlinkFreeChunk(std::int32_t id) {
    if (id < 0) return AllocFail(kLocUnlinkFree, 31);
    for (std::int32_t prev = -1, at = HeaderI32(kHdrAllocChnk); at != CsBADID;
         prev = at, at = CNext(ChunkPtr(at)))
        if (at == id) {
            if (prev < 0)
                SetHeaderI32(kHdrAllocChnk, CNext(ChunkPtr(at)));
            else
                SetCNext(ChunkPtr(prev), CNext(ChunkPtr(at)));
            return 0;
        }
    return AllocFail(kLocUnlinkFree, 55);
}

// An available strand header keeps the next available id at offset 4, the field that holds the
// last chunk's allocated length in a strand in use.
int CStore::UnlinkAvailStrnd(std::int32_t id) {
    for (std::int32_t prev = -1, at = HeaderI32(kHdrAvailStrndHdr); at != CsBADID;
         prev = at, at = LeI32(StrandPtr(at) + 4))
        if (at == id) {
            const std::int32_t next = LeI32(StrandPtr(at) + 4);
            if (prev < 0)
                SetHeaderI32(kHdrAvailStrndHdr, next);
            else
                SetI32(StrandPtr(prev) + 4, next);
            return 0;
        }
    return AllocFail(kLocUnlinkAvail, 55);
}

// Frees a strand's chunks one by one. The next link is read first because freeing a chunk rewrites
// it.
int CStore::FreeChunkChain(std::int32_t first, std::int32_t lastAllocLen) {
    for (std::int32_t id = first; id != CsBADID;) {
        std::uint8_t* c = ChunkPtr(id);
        const std::int32_t next = CNext(c);
        // The last chunk's own length covers just the bytes in use. Setting it to the allocated
        // length gives back the reserve behind them too.
        if (next == CsBADID && lastAllocLen > 0) SetCLen(c, lastAllocLen);
        // FreeChunk refuses lengths below 1, so for an empty chunk just the header is returned.
        if (CLen(c) < 1)
            ReleaseChnkHdr(id);
        else if (FreeChunk(id) != 0)
            return -1;
        id = next;
    }
    return 0;
}

// Frees the strand's chunks and inserts its id in the available list in ascending order, so that
// CreateStrand, which takes the head, reuses low ids first. The strand's header itself stays in
// the table, marked csDELID.
int CStore::ReleaseStrand(std::int32_t id) {
    std::uint8_t* s = StrandPtr(id);
    if (FreeChunkChain(LeI32(s), LeI32(s + 4)) != 0) return AllocFail(kLocRelease, 1);
    s = StrandPtr(id);
    std::int32_t prev = -1, at = HeaderI32(kHdrAvailStrndHdr);
    while (at != CsBADID && at < id) prev = at, at = LeI32(StrandPtr(at) + 4);
    if (at == id) return AllocFail(kLocRelease, 55);
    SetI32(s, csDELID);
    SetI32(s + 4, at);
    if (prev < 0)
        SetHeaderI32(kHdrAvailStrndHdr, id);
    else
        SetI32(StrandPtr(prev) + 4, id);
    return 0;
}

// ---- Strands ----

std::int32_t CStore::CreateStrand(std::int32_t id, std::int32_t alignment, std::int32_t recSize,
                                  std::int32_t kind, std::int32_t markOffset, std::int32_t markWidth,
                                  std::int32_t markValue) {
    if (NotOpen(0)) return -1;
    const std::int32_t num = HeaderI32(kHdrNumStrndHdrs);
    if (id >= 0 && id < num && LeI32(StrandPtr(id)) != csDELID) return AllocFail(kLocCreate, 86);
    if ((recSize != 0 && (recSize < alignment || (alignment > 0 && recSize % alignment != 0))) || kind < 0 ||
        kind > 2 || markOffset < 0 || markOffset >= 64 || markValue < 0 || markValue > 3 ||
        (markWidth != 0 && markWidth != 1 && markWidth != 2 && markWidth != 4) || recSize < 0 ||
        recSize > 0xFFFF)
        return AllocFail(kLocCreate, 76);
    if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8)
        return AllocFail(kLocCreate, 58);
    if (id < 0) id = HeaderI32(kHdrAvailStrndHdr) != CsBADID ? HeaderI32(kHdrAvailStrndHdr) : num;
    if (id >= num) {
        // The table grows to a multiple of 16 entries that includes the id: id 15 needs 16
        // entries, id 16 needs 32.
        const std::int32_t grown = (id + 1 + 15) / 16 * 16;
        const std::int64_t oldPos = HeaderI32(kHdrStrndHdrPos);
        const std::int64_t pos = AllocSpace(std::int64_t{grown} * kStrandHeaderSize, 4, -1);
        if (pos < 0) return AllocFail(kLocCreate, 1);
        std::uint8_t* table = Range(pos, std::int64_t{grown} * kStrandHeaderSize);
        if (num > 0)
            std::memmove(table, Range(oldPos, std::int64_t{num} * kStrandHeaderSize), std::size_t(num) * 18);
        std::memset(table + std::size_t(num) * kStrandHeaderSize, 0,
                    std::size_t(grown - num) * kStrandHeaderSize);
        SetHeaderI32(kHdrStrndHdrPos, static_cast<std::int32_t>(pos));
        SetHeaderI32(kHdrNumStrndHdrs, grown);
        // Freed after the copy, since the old range may be reused or its memory dropped from here
        // on.
        if (num > 0) FreeSpace(oldPos, std::int64_t{num} * kStrandHeaderSize);
        // The new ids are available, in ascending order, after the others.
        std::int32_t last = -1;
        for (std::int32_t at = HeaderI32(kHdrAvailStrndHdr); at != CsBADID; at = LeI32(StrandPtr(at) + 4))
            last = at;
        for (std::int32_t i = num; i < grown; ++i) {
            std::uint8_t* s = StrandPtr(i);
            SetI32(s, csDELID);
            SetI32(s + 4, i + 1 < grown ? i + 1 : CsBADID);
        }
        if (last < 0)
            SetHeaderI32(kHdrAvailStrndHdr, num);
        else
            SetI32(StrandPtr(last) + 4, num);
    }
    std::uint8_t* s = StrandPtr(id);
    if (LeI32(s) != csDELID) return AllocFail(kLocCreate, 86);
    if (UnlinkAvailStrnd(id) != 0) return -1;
    s = StrandPtr(id);
    SetI32(s, CsBADID);
    SetI32(s + 4, 0);
    SetI32(s + 8, kNoFreeRec);
    // The width is stored in two bits, so 4 bytes is coded as 3.
    const int widthCode = markWidth == 4 ? 3 : markWidth;
    // A byte strand is stored with a record size of 1, which lets the length checks elsewhere
    // treat both sorts alike; bit 0x40 of byte 17 tells them apart.
    const int size = recSize != 0 ? recSize : 1;
    PutLeU16(s + 12, static_cast<std::uint16_t>(size));
    // The growth count aims at about 2048 bytes: 20 for records of 100 bytes, and 1 for records
    // over 2048.
    PutLeU16(s + 14, static_cast<std::uint16_t>(size <= 2048 ? 2048 / size : 1));
    // Alignment is in bits 0-1, kind in 2-3, mark width in 4-5 and mark value in 6-7. Alignment 4,
    // kind 2, width 4 and value 1 give 2 + 8 + 48 + 64 = 0x7A.
    s[16] = static_cast<std::uint8_t>(CodeOfAlign(alignment) | (recSize != 0 ? kind : 0) << 2 |
                                      widthCode << 4 | markValue << 6);
    s[17] = static_cast<std::uint8_t>((markOffset & 0x3F) | (recSize == 0 ? 0x40 : 0));
    Modified = true;
    return id;
}

std::int32_t CStore::DefineStrand(std::int32_t id, const csStrndDef& def) {
    return CreateStrand(id, def.alignment, def.recSize, def.kind, def.markOffset, def.markWidth,
                        def.markValue);
}

// Creates an empty strand with the same definition; no records are copied. The packed fields are
// turned back into CreateStrand's arguments, so a byte strand passes record size 0 and width code
// 3 becomes 4.
std::int32_t CStore::CloneStrandDef(std::int32_t id, std::int32_t newId) {
    if (!HasStrand(id)) return AllocFail(kLocClone, 87);
    StrandFields f{};
    Strand(id, &f);
    const std::int32_t made =
        CreateStrand(newId, AlignOfCode(f.alignCode), f.byteStrand ? 0 : f.recSize, f.kind, f.markOffset,
                     f.markWidthCode == 3 ? 4 : f.markWidthCode, f.markValue);
    if (made < 0) return AllocFail(kLocClone, 1);
    // CreateStrand works out a default growth count, so the source's own count is put back.
    PutLeU16(StrandPtr(made) + 14, f.growRecs);
    return made;
}

int CStore::DeleteStrand(std::int32_t id) {
    if (NotOpen(0)) return -1;
    if (!HasStrand(id)) return AllocFail(kLocDelete, 87);
    if (ReleaseStrand(id) != 0) return AllocFail(kLocDelete, 1);
    Modified = true;
    return 0;
}

// Gives a strand another id without touching its records: the new header takes over the chunk
// chain. A newId of -1 lets CreateStrand choose.
std::int32_t CStore::MoveStrand(std::int32_t id, std::int32_t newId) {
    if (NotOpen(0)) return -1;
    if (newId < -1) return AllocFail(kLocMove, 30);
    const std::int32_t made = CloneStrandDef(id, newId);
    if (made < 0) return AllocFail(kLocMove, 1);
    // Both pointers are fetched after the clone, which may have moved the strand table.
    std::uint8_t* from = StrandPtr(id);
    std::uint8_t* to = StrandPtr(made);
    SetI32(to, LeI32(from));
    SetI32(to + 4, LeI32(from + 4));
    SetI32(to + 8, LeI32(from + 8));
    // The source is made empty before its release; otherwise ReleaseStrand would free the chunks
    // that now belong to the new strand.
    SetI32(from, CsBADID);
    SetI32(from + 4, 0);
    if (ReleaseStrand(id) != 0) return AllocFail(kLocMove, 1);
    Modified = true;
    return made;
}

// Rebuilds a record strand under a new definition but the same id. The records are copied into a
// temporary strand, which then replaces the old one. Both definitions must have records, as byte
// strands are refused.
int CStore::ConvertStrand(std::int32_t id, const csStrndDef& def, RecConverter convert, void* context) {
    if (!ValidStrand(id, kLocConvert)) return -1;
    StrandFields old{};
    Strand(id, &old);
    if (old.byteStrand || def.recSize == 0) return AllocFail(kLocConvert, 74);
    const std::int32_t count = RecCount(id);
    const std::int32_t made = DefineStrand(-1, def);
    if (made < 0 || count < 0) return AllocFail(kLocConvert, 51);
    PutLeU16(StrandPtr(made) + 14, old.growRecs);
    // Flags 3 include zeroing, so fields beyond the old record size start at 0 unless the
    // converter sets them.
    bool ok = SetRecCount(made, count, 3) == 0;
    // Record by record, chunk by chunk on both sides.
    const std::int32_t newSize = def.recSize, common = std::min<std::int32_t>(old.recSize, newSize);
    std::int32_t oldChunk = 0, oldLeft = 0, newChunk = 0, newLeft = 0;
    std::uint8_t *o = nullptr, *n = nullptr;
    for (std::int32_t i = 0; ok && i < count; ++i) {
        // The two strands have different record sizes, so their chunks end at different records.
        // Each side counts down its own chunk and moves on separately, passing over empty ones.
        if (oldLeft == 0) {
            o = ChunkRecs(id, oldChunk++, &oldLeft);
            while (o && oldLeft == 0) o = ChunkRecs(id, oldChunk++, &oldLeft);
        }
        if (newLeft == 0) {
            n = ChunkRecs(made, newChunk++, &newLeft);
            while (n && newLeft == 0) n = ChunkRecs(made, newChunk++, &newLeft);
        }
        if (!o || !n) {
            ok = false;
            break;
        }
        // The converter sees a new record that already holds the shared leading bytes: from 20 to
        // 24 bytes, the first 20 are copied and the last 4 are zero.
        std::memcpy(n, o, static_cast<std::size_t>(common));
        if (convert) convert(o, n, context);
        o += old.recSize, n += newSize;
        --oldLeft, --newLeft;
    }
    // The old strand must go first, because CreateStrand refuses an id that is in use.
    if (!ok || DeleteStrand(id) != 0 || MoveStrand(made, id) < 0) {
        if (HasStrand(made)) DeleteStrand(made);
        return AllocFail(kLocConvert, 51);
    }
    return 0;
}

// Sets the strand's length in bytes, which must be a whole number of records. Growth appends
// through PutBytes and shrinking cuts the chain. Zero frees every chunk whatever the flags say.
int CStore::SetStrandLen(std::int32_t id, std::int32_t bytes, int flags) {
    if (!ValidStrand(id, kLocSetLen)) return -1;
    const std::int32_t size = LeU16(StrandPtr(id) + 12);
    if (bytes < 0) return AllocFail(kLocSetLen, 30);
    if (bytes % size != 0) return AllocFail(kLocSetLen, 58);
    const std::int32_t current = StrandLen(id);
    if (current < 0) return -1;
    Modified = true;
    if (bytes == 0) {
        std::uint8_t* s = StrandPtr(id);
        if (FreeChunkChain(LeI32(s), LeI32(s + 4)) != 0) return AllocFail(kLocSetLen, 1);
        s = StrandPtr(id);
        SetI32(s, CsBADID);
        SetI32(s + 4, 0);
        return 0;
    }
    if (bytes > current) {
        // Growth goes in pieces of as many whole records as fit in 65536 bytes, but at least one:
        // 65500 bytes for records of 100. Each piece is contiguous, so it can be zeroed through
        // one pointer.
        const std::int32_t piece = std::max<std::int32_t>(size, 65536 / size * size);
        for (std::int32_t have = current; have < bytes;) {
            const std::int32_t n = std::min(piece, bytes - have);
            std::uint8_t* p = PutBytes(id, -1, n);
            if (!p) return AllocFail(kLocSetLen, 1);
            if (flags & 2) std::memset(p, 0, static_cast<std::size_t>(n));
            have += n;
        }
        return 0;
    }
    if (bytes == current) return 0;
    std::int64_t start = 0;
    for (std::int32_t c = LeI32(StrandPtr(id)); c != CsBADID;) {
        std::uint8_t* h = ChunkPtr(c);
        const std::int32_t len = CLen(h), next = CNext(h);
        // The first chunk that reaches the new length becomes the last one. The earlier chunks
        // fell short of it, so at least one byte is kept here.
        if (start + len >= bytes) {
            const std::int32_t keepLen = static_cast<std::int32_t>(bytes - start);
            // Only the last chunk can have a reserve, recorded in the strand header; the others
            // are allocated exactly as long as their length.
            const std::int32_t extent = next == CsBADID ? LeI32(StrandPtr(id) + 4) : len;
            std::int32_t keep = extent;
            SetCLen(h, keepLen);
            SetCNext(h, CsBADID);
            if (next != CsBADID && FreeChunkChain(next, LeI32(StrandPtr(id) + 4)) != 0)
                return AllocFail(kLocSetLen, 1);
            if ((flags & 1) && extent > keepLen) {
                if (FreeSpace(std::int64_t{CPos(ChunkPtr(c))} + keepLen, extent - keepLen) != 0)
                    return AllocFail(kLocSetLen, 1);
                keep = keepLen;
            }
            // Without flag 1 the cut bytes stay as a reserve: a chunk of 2000 bytes cut to 1500
            // keeps an allocation of 2000, and later appends use the 500 first.
            SetI32(StrandPtr(id) + 4, keep);
            return 0;
        }
        start += len;
        c = next;
    }
    return AllocFail(kLocSetLen, 55);
}

int CStore::SetRecCount(std::int32_t id, std::int32_t records, int flags) {
    if (!ValidStrand(id, kLocSetRecs)) return -1;
    // Multiplied in 64 bits so that a large count is refused instead of wrapping round.
    const std::int64_t bytes = std::int64_t{records} * LeU16(StrandPtr(id) + 12);
    if (records < 0 || bytes > 0x7FFFFFFF) return AllocFail(kLocSetRecs, 30);
    return SetStrandLen(id, static_cast<std::int32_t>(bytes), flags) == 0 ? 0 : AllocFail(kLocSetRecs, 1);
}

// Gives back the reserve behind the last chunk's used bytes. If that fails, the recorded
// allocation is left as it was.
void CStore::TrimStrand(std::int32_t id) {
    if (!ValidStrand(id, kLocTrim)) return;
    std::int32_t last = CsBADID;
    for (std::int32_t c = LeI32(StrandPtr(id)); c != CsBADID; c = CNext(ChunkPtr(c))) last = c;
    if (last == CsBADID) return;
    const std::int32_t len = CLen(ChunkPtr(last)), alloc = LeI32(StrandPtr(id) + 4);
    if (alloc > len) {
        if (FreeSpace(std::int64_t{CPos(ChunkPtr(last))} + len, alloc - len) != 0) return;
        Modified = true;
    }
    SetI32(StrandPtr(id) + 4, len);
}

void CStore::TrimAll() {
    for (std::int32_t id = 0; id < HeaderI32(kHdrNumStrndHdrs); ++id) {
        const std::uint8_t* s = StrandPtr(id);
        // A first chunk id below 0 means an empty strand or an available id, and neither has a
        // chunk to trim.
        if (s && LeI32(s) >= 0) TrimStrand(id);
    }
}

// Returns a pointer to count writable bytes at the offset, which must lie inside one chunk or
// begin exactly at the end of the strand. An offset of -1 appends, and a count of -1 means one
// record. Appended bytes are not cleared here. A gap past the end, or a range that spans two
// chunks, fails with message 91.
std::uint8_t* CStore::PutBytes(std::int32_t id, std::int32_t offset, std::int32_t count) {
    if (!ValidStrand(id, kLocPutBytes)) return nullptr;
    const std::int32_t size = LeU16(StrandPtr(id) + 12);
    const std::int32_t alignment = AlignOfCode(StrandPtr(id)[16]);
    if (count == 0) return AllocFailNull(kLocPutBytes, 30);
    if (offset == -1) offset = StrandLen(id);
    if (count == -1) count = size;
    if (offset < 0 || count < 0) return AllocFailNull(kLocPutBytes, 30);
    if (offset % size != 0 || count % size != 0) return AllocFailNull(kLocPutBytes, 58);
    Modified = true;
    auto aligned = [&](std::int64_t n) { return (n + alignment - 1) / alignment * alignment; };
    if (LeI32(StrandPtr(id)) == CsBADID) {
        if (offset != 0) return AllocFailNull(kLocPutBytes, 76);
        const std::int32_t lastAlloc = LeI32(StrandPtr(id) + 4);
        // The first chunk takes the larger of the initial allocation and the request. The chunk's
        // length records the bytes in use, while the strand header records the whole allocation.
        const std::int64_t alloc = aligned(
            std::max<std::int64_t>(lastAlloc > 0 ? lastAlloc : InitialAllocLen(StrandPtr(id)), count));
        const std::int64_t block = AllocSpace(alloc, alignment, -1);
        if (block < 0) return AllocFailNull(kLocPutBytes, 1);
        const std::int32_t h = NewChnkHdr();
        if (h < 0) {
            FreeSpace(block, alloc);
            return AllocFailNull(kLocPutBytes, 1);
        }
        SetC(ChunkPtr(h), CsBADID, static_cast<std::int32_t>(block), count);
        SetI32(StrandPtr(id), h);
        SetI32(StrandPtr(id) + 4, static_cast<std::int32_t>(alloc));
        return Range(block, count);
    }
    std::int64_t start = 0;
    for (std::int32_t c = LeI32(StrandPtr(id)); c != CsBADID;) {
        const std::uint8_t* h = ChunkPtr(c);
        const std::int64_t len = CLen(h);
        const std::int32_t next = CNext(h);
        if (offset >= start && offset + std::int64_t{count} <= start + len)
            return Range(CPos(h) + (offset - start), count);
        if (next == CsBADID && offset == start + len) {
            // Runs at most twice when the chunk can be extended in place: the first pass enlarges
            // the allocation, the second finds enough reserve and returns.
            for (;;) {
                std::uint8_t* last = ChunkPtr(c);
                const std::int64_t pos = CPos(last), clen = CLen(last);
                std::int64_t alloc = LeI32(StrandPtr(id) + 4);
                const std::int64_t spare = alloc - clen;
                if (spare >= count) {
                    SetCLen(last, static_cast<std::int32_t>(clen + count));
                    return Range(pos + clen, count);
                }
                // A reserve that is too small is freed first, so that it can merge with free space
                // behind it and be taken back as part of a larger range. It also leaves no reserve
                // on a chunk that may stop being the last.
                if (spare > 0) {
                    if (FreeSpace(pos + clen, spare) != 0) return AllocFailNull(kLocPutBytes, 1);
                    alloc = clen;
                    SetI32(StrandPtr(id) + 4, static_cast<std::int32_t>(alloc));
                }
                const std::int64_t step =
                    aligned(std::max<std::int64_t>(InitialAllocLen(StrandPtr(id)), count));
                // The wished position is right behind the chunk. At a multiple of 65536 there is
                // no wish, so a new chunk starts there.
                const std::int64_t wish = (pos + alloc) % kUnit == 0 ? -1 : pos + alloc;
                const std::int64_t block = AllocSpace(step, alignment, wish);
                if (block < 0) return AllocFailNull(kLocPutBytes, 1);
                // Take a chunk at 1000 with 100 bytes used of 120, at the end of the image, and a
                // request for 50. Freeing the reserve moves the end to 1100; if no free run fits,
                // a step of 2048 lands there, the allocation becomes 2148 and the next pass
                // returns 1100.
                if (block == wish && SameBlock(pos, block + step)) {
                    SetI32(StrandPtr(id) + 4, static_cast<std::int32_t>(alloc + step));
                    continue;
                }
                const std::int32_t nh = NewChnkHdr();
                if (nh < 0) {
                    FreeSpace(block, step);
                    return AllocFailNull(kLocPutBytes, 1);
                }
                SetC(ChunkPtr(nh), CsBADID, static_cast<std::int32_t>(block), count);
                // The chunk is looked up again by id because NewChnkHdr may have moved the table.
                SetCNext(ChunkPtr(c), nh);
                SetI32(StrandPtr(id) + 4, static_cast<std::int32_t>(step));
                return Range(block, count);
            }
        }
        start += len;
        c = next;
    }
    return AllocFailNull(kLocPutBytes, 91);
}

// Turns record numbers into byte offsets for PutBytes; a negative first appends. The records asked
// for must lie in one chunk.
std::uint8_t* CStore::PutRecs(std::int32_t id, std::int32_t first, std::int32_t count) {
    if (!ValidStrand(id, kLocPutRecs)) return nullptr;
    if (count < 1) return AllocFailNull(kLocPutRecs, 30);
    const std::int64_t size = LeU16(StrandPtr(id) + 12);
    if (first >= 0 && (std::int64_t{first} + count) * size > 0x7FFFFFFF)
        return AllocFailNull(kLocPutRecs, 30);
    std::uint8_t* p = PutBytes(id, first < 0 ? -1 : static_cast<std::int32_t>(first * size),
                               static_cast<std::int32_t>(count * size));
    return p ? p : AllocFailNull(kLocPutRecs, 1);
}

// Returns a record to fill in and its index. Strands of kind 2 reuse a free record if there is
// one; otherwise a record is appended. The contents are not cleared here.
std::uint8_t* CStore::AllocRec(std::int32_t id, std::int32_t* index) {
    if (!ValidStrand(id, kLocAllocRec)) return nullptr;
    std::uint8_t* s = StrandPtr(id);
    const int kind = (s[16] >> 2) & 3;
    Modified = true;
    if (kind == 2 && LeI32(s + 8) != kNoFreeRec) {
        const std::int32_t from = LeI32(s + 8);
        const std::int32_t size = LeU16(s + 12);
        std::int32_t base = 0, count = 0;
        for (std::int32_t n = 0;; ++n) {
            std::uint8_t* recs = ChunkRecs(id, n, &count);
            if (!recs) break;
            // Records before the hint are skipped. With a hint of 25 and chunks of 20 records, the
            // first chunk is passed over and the second is searched from its record 5.
            if (base + count > from)
                for (std::int32_t i = std::max(0, from - base); i < count; ++i)
                    if (IsRecFree(StrandPtr(id), recs + std::int64_t{i} * size)) {
                        // The hint stays on the record handed out, not the one after it. The next
                        // call starts there and moves on once the caller has marked the record as
                        // used.
                        SetI32(StrandPtr(id) + 8, base + i);
                        if (index) *index = base + i;
                        return recs + std::int64_t{i} * size;
                    }
            base += count;
        }
    }
    // The count before the append is the new record's index.
    const std::int32_t at = RecCount(id);
    std::uint8_t* p = PutRecs(id, -1, 1);
    if (!p) return AllocFailNull(kLocAllocRec, 1);
    // The search found nothing free, so the hint is reset and later calls append without scanning.
    SetI32(StrandPtr(id) + 8, kNoFreeRec);
    if (index) *index = at;
    return p;
}

}  // namespace photo
