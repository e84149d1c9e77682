// Section table of polylines and regions: locking, growth, whole sections, and
// the node workers. Internally everything works on the stored form (offsets);
// a table the caller holds locked is unlocked for the work and locked again.
#include <algorithm>
#include <cstring>

#include "core/assert.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"

namespace {
// Size in bytes of one IntPoint: two 32-bit coordinates.
constexpr std::int32_t kNodeSize = 8;

inline char* Base(const MapObject* o) {
    return static_cast<char*>(o->data);
}
// The data block begins with the section records, and the nodes follow right after the last
// record. dataSize counts the bytes in use for both, so a change in the number of records moves
// every node.
inline SectionRec* Table(const MapObject* o) {
    return static_cast<SectionRec*>(o->data);
}

// Work on the stored form for the life of the guard.
class Unlocked {
  public:
    // Remembers whether the caller held the table locked and, if so, turns the addresses back into
    // offsets. This must happen before the block can move, because the current base address is
    // what gets subtracted.
    explicit Unlocked(MapObject* o) : o_(o), was_((o->flags & kObjFlagSectionsLocked) != 0) {
        if (was_) ObjUnlockSections(o_, Table(o_), 1);
    }
    ~Unlocked() {
        // Locks against the base address valid now, so the block may have moved during the work.
        // Every return path passes here.
        if (was_) ObjLockSections(o_, 1);
    }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

  private:
    MapObject* o_;
    bool was_;
};

// Node pointer of a section in either form.
IntPoint* NodesOf(const MapObject* o, const SectionRec* s) {
    // nodeOffset is an address while the lock flag is set and a byte offset from the block start
    // otherwise. Reading it in the wrong form gives a wild pointer.
    if (o->flags & kObjFlagSectionsLocked) return SectionNodes(s);
    return reinterpret_cast<IntPoint*>(Base(o) + s->nodeOffset);
}

MessageId GrowthMessage(const MapObject* o) {
    return o->kind == kObjPolyline ? kMsgPolylineTooLarge : kMsgRegionTooLarge;
}

// Replaces nodes [pos, pos + removeCount) of section s by insCount new nodes
// (copied from ins when given). The block must already hold the room. Other
// node arrays stored after the change point move with it.
bool SpliceNodes(MapObject* o, int s, std::int32_t pos, std::int32_t removeCount, const IntPoint* ins,
                 std::int32_t insCount) {
    // Needs the stored form, since nodeOffset is used as a byte offset below.
    SectionRec* t = Table(o);
    // The callers check the section and the node range against the table.
    ORV_ASSERT(s >= 0 && s < o->u.poly.sectionCount);
    ORV_ASSERT(pos >= 0 && removeCount >= 0 && insCount >= 0 && pos + removeCount <= t[s].nodeCount);
    std::int64_t delta = static_cast<std::int64_t>(insCount - removeCount) * kNodeSize;
    std::int64_t newSize = o->u.poly.dataSize + delta;
    // This function never grows the block. Callers reserve room first, and a refusal here has
    // changed nothing yet.
    if (newSize > static_cast<std::int64_t>(GetHandleSize(&o->data))) return false;
    std::intptr_t start = t[s].nodeOffset + static_cast<std::intptr_t>(pos) * kNodeSize;
    std::intptr_t oldEnd = start + static_cast<std::intptr_t>(removeCount) * kNodeSize;
    char* base = Base(o);
    // Closes or opens the gap in one overlapping move. Removing two nodes at offset 200 gives
    // oldEnd 216 and delta -16, so the bytes from 216 on land at 200.
    std::memmove(base + oldEnd + delta, base + oldEnd, static_cast<std::size_t>(o->u.poly.dataSize - oldEnd));
    // Read after the tail has moved, so ins must not point into this object's own block.
    if (ins && insCount > 0) std::memcpy(base + start, ins, static_cast<std::size_t>(insCount) * kNodeSize);
    int n = o->u.poly.sectionCount;
    for (int i = 0; i < n; ++i) {
        if (i == s) continue;
        // Arrays starting at or after the end of the change shift with the tail. On an insertion
        // that includes an empty section lying exactly at the insertion point, which would
        // otherwise point at the new nodes. Section s is skipped because its start stays put even
        // when pos is 0.
        if (t[i].nodeOffset >= oldEnd)
            t[i].nodeOffset += static_cast<std::intptr_t>(delta);
        else if (t[i].nodeOffset > start)
            t[i].nodeOffset = start + static_cast<std::intptr_t>(insCount) * kNodeSize;
    }
    t[s].nodeCount += insCount - removeCount;
    o->u.poly.dataSize = static_cast<std::int32_t>(newSize);
    return true;
}

// Makes the closing node of a ring equal its first node. fromFirst says which of the two holds the
// value to keep.
void CloseRing(MapObject* o, int s, bool fromFirst) {
    SectionRec* t = Table(o);
    if (t[s].nodeCount < 2) return;
    IntPoint* p = NodesOf(o, &t[s]);
    if (fromFirst)
        p[t[s].nodeCount - 1] = p[0];
    else
        p[0] = p[t[s].nodeCount - 1];
}

bool ValidPoly(const MapObject* o) {
    return ObjIsPolyKind(o) && o->data;
}

// Needs the stored form. The nodes go first, while the record still says where they are, then the
// record itself; the block keeps its size.
bool DeleteSectionStored(MapObject* o, int s) {
    SectionRec* t = Table(o);
    int n = o->u.poly.sectionCount;
    if (s < 0 || s >= n) return false;
    std::int32_t cnt = t[s].nodeCount;
    if (cnt > 0 && !SpliceNodes(o, s, 0, cnt, nullptr, 0)) return false;
    t = Table(o);
    // Section h owns the holeCount sections after it. If section 2 owns 3 holes, it covers 3 to 5,
    // and deleting section 4 leaves it 2. Deleting an owner takes its count along, and its holes
    // stay on as sections.
    for (int h = 0; h < s; ++h)
        if (t[h].holeCount > 0 && h + t[h].holeCount >= s) t[h].holeCount--;
    char* base = Base(o);
    // The records must close up before the nodes slide down, because the nodes then overwrite the
    // slot of the last record.
    std::memmove(&t[s], &t[s + 1], static_cast<std::size_t>(n - s - 1) * kSectionRecSize);
    std::size_t tail = static_cast<std::size_t>(o->u.poly.dataSize - n * kSectionRecSize);
    std::memmove(base + (n - 1) * kSectionRecSize, base + n * kSectionRecSize, tail);
    // The whole node area has moved down by one record, so every remaining offset drops by that
    // much.
    for (int i = 0; i < n - 1; ++i) t[i].nodeOffset -= kSectionRecSize;
    o->u.poly.sectionCount = static_cast<std::int16_t>(n - 1);
    o->u.poly.dataSize -= kSectionRecSize;
    return true;
}

// Region node ranges wrap past the last real node to node 1 (node 0 is the closing node).
std::int32_t RegionWrap(std::int32_t i, std::int32_t count) {
    // With 5 stored nodes, index 4 is the closing copy of node 0, so index 5 continues at node 1.
    return i < count ? i : 1 + (i - count);
}
}  // namespace

// ---- locking ----

SectionRec* ObjLockSections(MapObject* o, int asPointers) {
    if (!ValidPoly(o)) return nullptr;
    SectionRec* t = Table(o);
    // The flag keeps a second lock from adding the base twice. Without asPointers the table is
    // returned in whatever form it has now.
    if (asPointers && !(o->flags & kObjFlagSectionsLocked)) {
        auto base = reinterpret_cast<std::intptr_t>(o->data);
        for (int i = 0; i < o->u.poly.sectionCount; ++i) t[i].nodeOffset += base;
        // From here the addresses hold only as long as the block stays where it is; anything that
        // may move it has to unlock first.
        o->flags |= kObjFlagSectionsLocked;
    }
    return t;
}

void ObjUnlockSections(MapObject* o, SectionRec* table, int wasLocked) {
    // Without wasLocked, or on a table already in stored form, nothing happens, so the base cannot
    // be subtracted twice.
    if (!wasLocked || !table || !ValidPoly(o) || !(o->flags & kObjFlagSectionsLocked)) return;
    auto base = reinterpret_cast<std::intptr_t>(o->data);
    for (int i = 0; i < o->u.poly.sectionCount; ++i) table[i].nodeOffset -= base;
    o->flags &= ~kObjFlagSectionsLocked;
}

// Returns the table in its current form; check the lock flag before using nodeOffset.
SectionRec* ObjSections(const MapObject* o) {
    return ValidPoly(o) ? Table(o) : nullptr;
}

IntPoint* ObjSectionNodes(const MapObject* o, int section) {
    if (!ValidPoly(o) || section < 0 || section >= o->u.poly.sectionCount) return nullptr;
    // Valid in both forms, but only until the block moves or nodes are inserted or removed before
    // it.
    return NodesOf(o, &Table(o)[section]);
}

// ---- queries ----

std::int32_t ObjSectionCount(const MapObject* o) {
    // Kinds without a section table count as one section, so loops over sections work for any
    // object.
    return ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
}

// An unknown section, or an object without a table, falls back to the bounds of the whole object;
// the answer is 1 either way.
Flag16 ObjSectionBounds(const MapObject* o, const SectionRec* table, int section, IntRect* out) {
    if (!table) table = ObjSections(o);
    if (ObjIsPolyKind(o) && table && section >= 0 && section < o->u.poly.sectionCount)
        *out = table[section].bounds;
    else
        *out = o->bounds;
    return 1;
}

// Counts nodes as a user sees them. A section out of range or a missing table gives 0.
std::int32_t ObjSectionNodeCount(const MapObject* o, const SectionRec* table, int section) {
    int count = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    if (section < 0 || section >= count) return 0;
    switch (o->kind) {
        case kObjPoint:
            return 1;
        case kObjLine:
        case kObjArc:
            return 2;
        case kObjPolyline:
        case kObjRegion: {
            if (!table) table = ObjSections(o);
            if (!table) return 0;
            std::int32_t n = table[section].nodeCount;
            // The closing node is not counted: a ring stored as 5 nodes answers 4. An empty ring
            // has no closing node and stays at 0.
            if (o->kind == kObjRegion) return n > 0 ? n - 1 : 0;
            return n;
        }
        case kObjRect:
            return 4;
        case kObjMultipoint:
            return o->u.multipoint.count;
        default:
            return 0;
    }
}

// Finds the section whose nodes come n-th in the block; n starts at 1, the answer at 0, and -1
// means none. Each pass picks the smallest offset after the previous pick. Offsets 300, 100, 100
// give sections 1, 2, 0 for n = 1, 2, 3. Locking adds the same base to all offsets and leaves the
// order alone.
int ObjSectionByStorageOrder(const MapObject* o, int n) {
    if (!ValidPoly(o)) return -1;
    int count = o->u.poly.sectionCount;
    if (n < 1 || n > count) return -1;
    const SectionRec* t = Table(o);
    // Ties (empty sections share an offset) are taken in section order, so
    // that every section has its own place.
    std::intptr_t prevOff = 0;
    int prevIdx = -1;
    int pick = -1;
    for (int k = 0; k < n; ++k) {
        pick = -1;
        for (int i = 0; i < count; ++i) {
            bool after =
                prevIdx < 0 || t[i].nodeOffset > prevOff || (t[i].nodeOffset == prevOff && i > prevIdx);
            if (!after) continue;
            if (pick < 0 || t[i].nodeOffset < t[pick].nodeOffset) pick = i;
        }
        if (pick < 0) return -1;
        prevOff = t[pick].nodeOffset;
        prevIdx = pick;
    }
    return pick;
}

// ---- growth ----

Flag16 ObjGrowDataBlock(std::int32_t nodes, MapObject* o, SectionRec** lockedTable, std::int32_t sections) {
    // Answers 0 for failure, 1 when the block already has the room and 2 when it was allocated
    // anew. After a 2, pointers taken earlier into the block must be fetched again.
    if (!ObjIsPolyKind(o)) return 0;
    // Each ring needs a closing node on top of those asked for: 4 nodes for one new region section
    // reserve 5. With no new section, one extra is reserved.
    if (o->kind == kObjRegion && nodes > 0) nodes += sections > 0 ? sections : 1;
    std::int64_t need = static_cast<std::int64_t>(o->u.poly.dataSize) +
                        static_cast<std::int64_t>(kSectionRecSize) * sections +
                        static_cast<std::int64_t>(kNodeSize) * nodes;
    if (o->data && static_cast<std::int64_t>(GetHandleSize(&o->data)) >= need) return 1;
    if (o->data && !ObjBlockMayGrow(o)) return 0;
    // A caller that passes no table must already have unlocked it, because addresses do not
    // survive a move of the block.
    bool relock = lockedTable && *lockedTable && (o->flags & kObjFlagSectionsLocked);
    if (relock) ObjUnlockSections(o, *lockedTable, 1);
    Flag16 ok = 0;
    void* p = nullptr;
    // Asks first for 80 bytes extra, room for ten more nodes, so that small additions need not
    // allocate each time. If that fails or passes the size limit, the exact size is tried.
    if (need + 80 <= static_cast<std::int64_t>(kMaxObjectData))
        ok = ObjDataAlloc(static_cast<std::uint32_t>(need + 80), &o->data, &p, 1);
    if (!ok && need <= static_cast<std::int64_t>(kMaxObjectData))
        ok = ObjDataAlloc(static_cast<std::uint32_t>(need), &o->data, &p, 1);
    // Done on failure too, so the caller gets its table back in the form it had.
    if (relock) *lockedTable = ObjLockSections(o, 1);
    if (!ok) {
        ReportError(kSevError, GrowthMessage(o));
        return 0;
    }
    return 2;
}

// ---- whole sections ----

Flag16 ObjInsertSections(MapObject* o, int count, std::int32_t nodes, int asGroup, int* firstIndex) {
    // Adds empty sections after the existing ones. The nodes argument only reserves room; no node
    // is stored and nodeCount stays 0.
    if (!ObjIsPolyKind(o) || count <= 0) return 0;
    int n = o->u.poly.sectionCount;
    if (count + n > kMaxSections) {
        ReportError(kSevError, GrowthMessage(o));
        return 0;
    }
    // Must stand before the growth below, which is given no table to relock.
    Unlocked guard(o);
    if (!ObjGrowDataBlock(nodes, o, nullptr, count)) return 0;
    // Taken after the growth, which may have moved the block.
    char* base = Base(o);
    std::int32_t shift = kSectionRecSize * count;
    std::size_t nodeBytes = static_cast<std::size_t>(o->u.poly.dataSize - n * kSectionRecSize);
    // Makes room for the new records between the old records and the nodes; all old offsets then
    // grow by the same shift.
    std::memmove(base + (n + count) * kSectionRecSize, base + n * kSectionRecSize, nodeBytes);
    SectionRec* t = Table(o);
    for (int i = 0; i < n; ++i) t[i].nodeOffset += shift;
    std::intptr_t end = o->u.poly.dataSize + shift;
    for (int i = n; i < n + count; ++i) {
        std::memset(&t[i], 0, sizeof(SectionRec));
        // In a group the first new section owns the rest as holes: three sections get hole counts
        // 2, 0, 0.
        t[i].holeCount = static_cast<std::int16_t>(asGroup && i == n ? count - 1 : 0);
        RectSetEmpty(&t[i].bounds);
        // All new sections are empty and share the end of the data as their offset, which is where
        // a first insertion will put nodes.
        t[i].nodeOffset = end;
    }
    o->u.poly.dataSize += shift;
    o->u.poly.sectionCount = static_cast<std::int16_t>(n + count);
    if (firstIndex) *firstIndex = n;
    return 1;
}

Flag16 ObjAddSections(MapObject* o, int count, std::int32_t nodes, int* firstIndex) {
    // Several sections at once are allowed for regions only, where they form one ring with its
    // holes; a polyline takes one at a time.
    if (o->kind == kObjRegion && count > 0) return ObjInsertSections(o, count, nodes, 1, firstIndex);
    if (o->kind == kObjPolyline && count == 1) return ObjInsertSections(o, 1, nodes, 1, firstIndex);
    return 0;
}

Flag16 ObjAddSection(MapObject* o, std::int32_t nodes, int* index) {
    return ObjInsertSections(o, 1, nodes, 0, index);
}

// Appends sections together with their nodes in one pass. The node lists stand end to end in
// nodes, and counts gives the length of each. Bounds are left empty and hole counts 0 for the
// caller to fill in.
Flag16 ObjAppendSections(MapObject* o, int count, const std::int32_t* counts, const IntPoint* nodes) {
    if (!ObjIsPolyKind(o) || count < 0) return 0;
    if (count == 0) return 1;
    const int n = o->u.poly.sectionCount;
    if (count + n > kMaxSections) {
        ReportError(kSevError, GrowthMessage(o));
        return 0;
    }
    const bool region = o->kind == kObjRegion;
    std::int64_t given = 0;
    for (int i = 0; i < count; ++i) {
        // Checked before anything is altered, so a bad count leaves the object as it was.
        if (counts[i] < 0) return 0;
        given += counts[i];
    }
    // Refuses an oversized total while it is still in 64 bits, before it is narrowed for the
    // growth call.
    if (given > static_cast<std::int64_t>(kMaxObjectData)) {
        ReportError(kSevError, GrowthMessage(o));
        return 0;
    }
    Unlocked guard(o);
    if (!ObjGrowDataBlock(static_cast<std::int32_t>(given), o, nullptr, count)) return 0;
    // The nodes held so far move once past the new section records.
    char* base = Base(o);
    const std::int32_t shift = kSectionRecSize * count;
    std::size_t held = static_cast<std::size_t>(o->u.poly.dataSize - n * kSectionRecSize);
    std::memmove(base + (n + count) * kSectionRecSize, base + n * kSectionRecSize, held);
    SectionRec* t = Table(o);
    for (int i = 0; i < n; ++i) t[i].nodeOffset += shift;
    std::intptr_t at = o->u.poly.dataSize + shift;
    const IntPoint* from = nodes;
    for (int i = 0; i < count; ++i) {
        SectionRec& r = t[n + i];
        std::memset(&r, 0, sizeof r);
        RectSetEmpty(&r.bounds);
        r.nodeOffset = at;
        const std::int32_t k = counts[i];
        if (k > 0) {
            std::memcpy(base + at, from, static_cast<std::size_t>(k) * kNodeSize);
            r.nodeCount = k;
            // A ring stands closed, as one made node by node would.
            if (region) {
                // The growth call reserved one such node per section. Counts 4, 0, 3 are stored as
                // 5, 0, 4 nodes, 72 bytes in all; the empty ring gets no closing node.
                std::memcpy(base + at + static_cast<std::intptr_t>(k) * kNodeSize, from, kNodeSize);
                ++r.nodeCount;
            }
        }
        at += static_cast<std::intptr_t>(r.nodeCount) * kNodeSize;
        // Moves on by the nodes given, not those stored, because the closing node is absent from
        // the input.
        from += k;
    }
    o->u.poly.sectionCount = static_cast<std::int16_t>(n + count);
    o->u.poly.dataSize = static_cast<std::int32_t>(at);
    return 1;
}

Flag16 ObjDeleteSection(MapObject* o, int section) {
    if (!ObjIsPolyKind(o)) return 0;
    // An object without data has nothing to delete, which counts as success.
    if (!o->data) return 1;
    if (section < 0 || section >= o->u.poly.sectionCount) return 0;
    Unlocked guard(o);
    return DeleteSectionStored(o, section);
}

// Checks that the nodes of each ring and its holes lie back to back in the block: every hole must
// start at the byte where the section before it ends. Since only distances are compared, both
// table forms work.
bool ObjRingsAreValid(const MapObject* o) {
    if (!ValidPoly(o) || o->u.poly.sectionCount < 2) return true;
    const SectionRec* t = Table(o);
    int n = o->u.poly.sectionCount;
    for (int i = 0; i < n; ++i) {
        for (int j = 1; j <= t[i].holeCount && i + j < n; ++j) {
            const SectionRec& prev = t[i + j - 1];
            if (prev.nodeOffset + static_cast<std::intptr_t>(prev.nodeCount) * kNodeSize !=
                t[i + j].nodeOffset)
                return false;
        }
    }
    return true;
}

// Rewrites the node area in section order, so that each section starts where the one before it
// ends, as ObjRingsAreValid demands. The sections must not share nodes, because the work buffer is
// only as large as the node area.
Flag16 ObjCompactNodes(MapObject* o, SectionRec** lockedTable) {
    if (!ValidPoly(o)) return 0;
    bool wasLocked = (o->flags & kObjFlagSectionsLocked) != 0;
    if (wasLocked) ObjUnlockSections(o, Table(o), 1);
    SectionRec* t = Table(o);
    int n = o->u.poly.sectionCount;
    std::size_t bytes = static_cast<std::size_t>(o->u.poly.dataSize - n * kSectionRecSize);
    // Plain heap: a failure here has a fallback and is no error of the caller's.
    char* work = static_cast<char*>(BlockAlloc(bytes ? bytes : 1));
    if (!work) {
        // Without a buffer the nodes stay in place and the groups are dissolved instead; with no
        // holes there is no adjacency left to demand.
        for (int i = 0; i < n; ++i) t[i].holeCount = 0;
    } else {
        std::intptr_t at = n * kSectionRecSize;
        std::size_t used = 0;
        for (int i = 0; i < n; ++i) {
            std::size_t len = static_cast<std::size_t>(t[i].nodeCount) * kNodeSize;
            std::memcpy(work + used, Base(o) + t[i].nodeOffset, len);
            // The new offset may be set only after the copy above has used the old one.
            t[i].nodeOffset = at + static_cast<std::intptr_t>(used);
            used += len;
        }
        // Copied back only when all sections are gathered, because their old places are read until
        // then.
        std::memcpy(Base(o) + n * kSectionRecSize, work, used);
        BlockFree(work);
    }
    if (wasLocked) {
        SectionRec* locked = ObjLockSections(o, 1);
        // The caller's table pointer is refreshed only if the table was locked on entry.
        if (lockedTable) *lockedTable = locked;
    }
    return 1;
}

// ---- workers ----

Flag16 SectionTableInsertNodes(MapObject* o, SectionRec* table, int section, std::int32_t position,
                               const IntPoint* nodes, std::int32_t count) {
    (void)table;
    // The block must already hold the room, for a ring with no nodes one more for its closing
    // node; otherwise the answer is 0.
    if (!ValidPoly(o) || section < 0 || section >= o->u.poly.sectionCount || count < 0) return 0;
    if (count == 0) return 1;
    Unlocked guard(o);
    SectionRec* t = Table(o);
    std::int32_t cnt = t[section].nodeCount;
    // A position equal to the node count is allowed and appends.
    if (position < 0 || position > cnt) return 0;
    bool region = o->kind == kObjRegion;
    if (region && cnt == 0) {
        // An empty ring takes the nodes and a closing node.
        if (!SpliceNodes(o, section, 0, 0, nodes, count)) return 0;
        if (!SpliceNodes(o, section, count, 0, nodes, 1)) {
            // Takes the nodes out again when the closing node finds no room, so no open ring is
            // left behind.
            SpliceNodes(o, section, 0, count, nullptr, 0);
            return 0;
        }
        return 1;
    }
    // Appending to a ring goes in front of the closing node, which has to stay last.
    if (region && position == cnt) position = cnt - 1;
    if (!SpliceNodes(o, section, position, 0, nodes, count)) return 0;
    // A new first node makes the old closing node stale: inserting X at the front of A B C A gives
    // X A B C A, and the last A becomes X.
    if (region && position == 0) CloseRing(o, section, true);
    return 1;
}

Flag16 SectionTableDelete(MapObject* o, SectionRec* table, int section) {
    (void)table;
    if (!ValidPoly(o)) return 0;
    Unlocked guard(o);
    return DeleteSectionStored(o, section);
}

// Removes count nodes from index on. In a region the range may run past the end and continue at
// the start. With dropSmall the whole section goes when fewer than 2 polyline nodes or 3 distinct
// ring nodes would remain.
Flag16 SectionTableDeleteNodes(MapObject* o, SectionRec* table, int section, std::int32_t index,
                               std::int32_t count, int dropSmall) {
    (void)table;
    if (!ValidPoly(o) || section < 0 || section >= o->u.poly.sectionCount || count < 0) return 0;
    Unlocked guard(o);
    SectionRec* t = Table(o);
    std::int32_t cnt = t[section].nodeCount;
    bool region = o->kind == kObjRegion;
    if (index < 0 || index >= cnt) return 0;
    if (!region && index + count > cnt) return 0;
    if (region && count > cnt) return 0;
    if (count == 0) return 1;
    if (!region) {
        if (dropSmall && cnt - count < 2) return DeleteSectionStored(o, section);
        return SpliceNodes(o, section, index, count, nullptr, 0);
    }
    std::int32_t real = cnt - 1;
    if (index >= real) index = 0;  // the closing node is node 0
    std::int32_t remaining = real - count;
    if (dropSmall && remaining < 3) return DeleteSectionStored(o, section);
    // Nothing real is left, so the closing node goes as well and the ring is empty.
    if (remaining <= 0) return SpliceNodes(o, section, 0, cnt, nullptr, 0);
    // Remove in ring order from index, continuing at node 0 past the last real node.
    std::int32_t tailRun = std::min(count, real - index);
    // With 6 real nodes, index 4 and count 3, the tail run removes nodes 4 and 5 and the head run
    // node 0. The tail must go first, while index still points at the right node.
    std::int32_t headRun = count - tailRun;
    if (!SpliceNodes(o, section, index, tailRun, nullptr, 0)) return 0;
    if (headRun > 0 && !SpliceNodes(o, section, 0, headRun, nullptr, 0)) return 0;
    // The closing node always repeats the (possibly new) first node.
    CloseRing(o, section, true);
    return 1;
}

// Overwrites nodes in place. No size changes, so the table can stay in the form it has.
Flag16 SectionTableSetNodes(MapObject* o, SectionRec* table, int section, std::int32_t index,
                            const IntPoint* nodes, std::int32_t count) {
    (void)table;
    if (!ValidPoly(o) || section < 0 || section >= o->u.poly.sectionCount || count < 0) return 0;
    SectionRec* t = Table(o);
    std::int32_t cnt = t[section].nodeCount;
    bool region = o->kind == kObjRegion;
    if (index < 0 || index >= cnt) return 0;
    if (!region && index + count > cnt) return 0;
    // At most one lap around the ring, which keeps every wrapped index within the stored nodes.
    if (region && count > cnt) return 0;
    IntPoint* p = NodesOf(o, &t[section]);
    int wroteFirst = -1, wroteClosing = -1;
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t i = region ? RegionWrap(index + k, cnt) : index + k;
        p[i] = nodes[k];
        if (i == 0) wroteFirst = k;
        if (i == cnt - 1) wroteClosing = k;
    }
    // Node 0 and the closing node stay equal: the later write of the two wins.
    if (region && cnt > 1) {
        // With 5 stored nodes, index 3 and count 2 write node 4 but not node 0, so node 0 takes
        // the closing value. If only node 0 was written, the closing node follows it; if neither
        // was, nothing is copied.
        if (wroteClosing > wroteFirst)
            CloseRing(o, section, false);
        else if (wroteFirst >= 0)
            CloseRing(o, section, true);
    }
    return 1;
}

// Copies nodes out under the same range rules as setting them. The buffer must hold count points
// and is untouched when the answer is 0.
Flag16 SectionTableGetNodes(const MapObject* o, const SectionRec* table, int section, std::int32_t index,
                            IntPoint* buffer, std::int32_t count) {
    (void)table;
    if (!ValidPoly(o) || section < 0 || section >= o->u.poly.sectionCount || count < 0) return 0;
    const SectionRec* t = Table(o);
    std::int32_t cnt = t[section].nodeCount;
    bool region = o->kind == kObjRegion;
    if (index < 0 || index >= cnt) return 0;
    if (!region && index + count > cnt) return 0;
    if (region && count > cnt) return 0;
    const IntPoint* p = NodesOf(o, &t[section]);
    // On a ring of 5 stored nodes, index 3 and count 3 read nodes 3, 4 and 1; node 0 is skipped
    // because node 4 has already given its value.
    for (std::int32_t k = 0; k < count; ++k) buffer[k] = p[region ? RegionWrap(index + k, cnt) : index + k];
    return 1;
}
