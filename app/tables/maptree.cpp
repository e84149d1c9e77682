#include "tables/maptree.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/assert.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/tempfile.h"
#include "geometry/collection.h"
#include "res/msgids.h"

namespace {

struct IndexEntry {
    IntRect rect;
    std::int32_t child;
};

// Equal centres at a split value go to alternating sides, program-wide.
bool gSplitToggle = false;

int Capacity(const MapFileState* mf) {
    return (mf->header.blockSize - kIndexEntries) / kIndexEntrySize;
}

std::int64_t CentreX(const IntRect& r) {
    return (static_cast<std::int64_t>(r.x1) + r.x2) / 2;
}
std::int64_t CentreY(const IntRect& r) {
    return (static_cast<std::int64_t>(r.y1) + r.y2) / 2;
}

IntRect Union(const IntRect& a, const IntRect& b) {
    IntRect r = a;
    if (b.x1 < r.x1) r.x1 = b.x1;
    if (b.y1 < r.y1) r.y1 = b.y1;
    if (b.x2 > r.x2) r.x2 = b.x2;
    if (b.y2 > r.y2) r.y2 = b.y2;
    return r;
}

double Area(const IntRect& r) {
    return (static_cast<double>(r.x2) - r.x1) * (static_cast<double>(r.y2) - r.y1);
}

bool ReadIndex(MapFileState* mf, std::int32_t pos, std::vector<IndexEntry>* out) {
    std::vector<unsigned char> b(static_cast<std::size_t>(mf->header.blockSize));
    if (!MapBlockRead(mf, pos, b.data()) || GetI16(b.data()) != kBlockIndex) return false;
    int n = GetI16(b.data() + 2);
    if (n < 0 || n > Capacity(mf)) return false;
    out->clear();
    out->reserve(static_cast<std::size_t>(n) + 1);  // room for the entry an insert adds
    for (int i = 0; i < n; ++i) {
        const unsigned char* e = b.data() + kIndexEntries + i * kIndexEntrySize;
        out->push_back(
            IndexEntry{IntRect{GetI32(e), GetI32(e + 4), GetI32(e + 8), GetI32(e + 12)}, GetI32(e + 16)});
    }
    return true;
}

bool WriteIndex(MapFileState* mf, std::int32_t pos, const std::vector<IndexEntry>& entries) {
    // Inserts split a full node first, so a node never holds more than a block's entries.
    ORV_ASSERT(static_cast<int>(entries.size()) <= Capacity(mf));
    std::vector<unsigned char> b(static_cast<std::size_t>(mf->header.blockSize), 0);
    PutI16(b.data(), kBlockIndex);
    PutI16(b.data() + 2, static_cast<std::int16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        unsigned char* e = b.data() + kIndexEntries + i * kIndexEntrySize;
        PutI32(e, entries[i].rect.x1);
        PutI32(e + 4, entries[i].rect.y1);
        PutI32(e + 8, entries[i].rect.x2);
        PutI32(e + 12, entries[i].rect.y2);
        PutI32(e + 16, entries[i].child);
    }
    return MapBlockWrite(mf, pos, b.data());
}

// Keeps entries in descending order of their centre x.
void InsertByCentre(std::vector<IndexEntry>* entries, const IndexEntry& e) {
    std::int64_t cx = CentreX(e.rect);
    auto it = entries->begin();
    while (it != entries->end() && CentreX(it->rect) > cx) ++it;
    entries->insert(it, e);
}

IntRect UnionOf(const std::vector<IndexEntry>& entries) {
    IntRect r = entries.front().rect;
    for (const IndexEntry& e : entries) r = Union(r, e.rect);
    return r;
}

// Serpentine strips over the node's rectangle, so that neighbouring leaves
// are visited one after the other when a file is packed.
std::int64_t SpatialKey(const IntRect& e, const IntRect& node) {
    std::int64_t a = (static_cast<std::int64_t>(node.x2) - node.x1) / 4;
    std::int64_t b = (static_cast<std::int64_t>(node.y2) - node.y1) / 4;
    if (a == 0 || b == 0) return 0;
    std::int64_t cx = CentreX(e), cy = CentreY(e);
    if (b < a) {
        std::int64_t c = (cx - node.x1) / a;
        std::int64_t odd = c & 1;
        return (node.y2 / 10) * (c + odd) + (odd ? -cy / 10 : cy / 10);
    }
    std::int64_t c = (cy - node.y1) / b;
    std::int64_t odd = c & 1;
    return (node.x2 / 10) * (c + odd) + (odd ? -cx / 10 : cx / 10);
}

void SpatialSort(std::vector<IndexEntry>* entries, const IntRect& node) {
    std::stable_sort(entries->begin(), entries->end(), [&](const IndexEntry& x, const IndexEntry& y) {
        return SpatialKey(x.rect, node) < SpatialKey(y.rect, node);
    });
}

// A leaf's header fields.
}  // namespace

// Named (not file-local) because the bulk load's state, of outside linkage, holds them.
namespace maptree_detail {
struct Leaf {
    std::vector<unsigned char> b;
    IntPoint centre() const { return IntPoint{GetI32(b.data() + 4), GetI32(b.data() + 8)}; }
    int used() const { return GetI16(b.data() + 2); }
    std::int32_t firstCoord() const { return GetI32(b.data() + 12); }
    std::int32_t lastCoord() const { return GetI32(b.data() + 16); }
};
}  // namespace maptree_detail

namespace {

using maptree_detail::Leaf;

void InitLeaf(Leaf* leaf, int blockSize, const IntPoint& centre) {
    leaf->b.assign(static_cast<std::size_t>(blockSize), 0);
    PutI16(leaf->b.data(), kBlockObjects);
    PutI32(leaf->b.data() + 4, centre.x);
    PutI32(leaf->b.data() + 8, centre.y);
}

bool ReadLeaf(MapFileState* mf, std::int32_t pos, Leaf* leaf) {
    leaf->b.assign(static_cast<std::size_t>(mf->header.blockSize), 0);
    if (!MapBlockRead(mf, pos, leaf->b.data()) || GetI16(leaf->b.data()) != kBlockObjects) return false;
    int used = leaf->used();
    return used >= 0 && kObjBlockRecords + used <= mf->header.blockSize;
}

// Appends an encoded object to a leaf: the coordinate data is written, the
// record goes into the leaf buffer, and the row's new address is queued. The
// caller stores the queued addresses only once the leaf is on disk, so a
// failure leaves the rows pointing at their old, intact records.
using PendingIds = std::vector<std::pair<std::int32_t, std::int32_t>>;

bool AppendToLeaf(MapFileState* mf, Leaf* leaf, std::int32_t pos, const MapObject* o, std::int32_t row,
                  PendingIds* pending, int keepCounts, IntRect* recordRect) {
    IntPoint centre = leaf->centre();
    int type = MapTypeCodeForm(MapTypeCodeFor(o), o, centre);
    int size = MapTypeRecordSize(type);
    if (size <= 0 || mf->header.blockSize < leaf->used() + size + kObjBlockRecords) return false;
    std::int32_t address = pos + kObjBlockRecords + leaf->used();
    MapObject copy = *o;
    copy.rowId = row;
    CoordWriter w;
    bool hasData = MapTypeHasData(type);
    if (hasData && !CoordWriterBegin(&w, mf, leaf->lastCoord())) return false;
    unsigned char rec[128];
    int n = WriteMapObject(mf, &copy, type, centre, hasData ? &w : nullptr, rec, keepCounts);
    if (n <= 0) return false;
    if (hasData) {
        if (!CoordWriterEnd(&w)) return false;
        if (w.first && !leaf->firstCoord()) PutI32(leaf->b.data() + 12, w.first);
        if (w.last) PutI32(leaf->b.data() + 16, w.last);
    }
    ORV_ASSERT(n == size);  // the room was checked for the record's stored size
    std::memcpy(leaf->b.data() + kObjBlockRecords + leaf->used(), rec, static_cast<std::size_t>(n));
    PutI16(leaf->b.data() + 2, static_cast<std::int16_t>(leaf->used() + n));
    pending->push_back({row, address});
    if (recordRect) *recordRect = o->bounds;
    return true;
}

bool StorePending(const PendingIds& pending, MapRowStoreFn store, void* storeData) {
    for (const auto& p : pending)
        if (!store(p.first, p.second, storeData)) return false;
    return true;
}

// Frees a chain of coordinate blocks.
void FreeCoordChain(MapFileState* mf, std::int32_t first) {
    std::vector<unsigned char> b(static_cast<std::size_t>(mf->header.blockSize));
    int guard = 0;
    while (first && ++guard < 1000000) {
        if (!MapBlockRead(mf, first, b.data()) || GetI16(b.data()) != kBlockCoords) return;
        std::int32_t next = GetI32(b.data() + 4);
        MapBlockFree(mf, first);
        first = next;
    }
}

// Sets the deleted bit of the record of `row` at a file address.
bool MarkRecordDeleted(MapFileState* mf, std::int32_t address, std::int32_t row) {
    const std::int32_t bs = mf->header.blockSize;
    if (address <= 0 || bs <= 0) return false;
    const std::int32_t pos = address - address % bs;
    const int off = address % bs - kObjBlockRecords;
    Leaf leaf;
    if (off < 0 || !ReadLeaf(mf, pos, &leaf) || off >= leaf.used()) return false;
    unsigned char* rec = leaf.b.data() + kObjBlockRecords + off;
    const std::int32_t stored = GetI32(rec + 1);
    if ((stored & 0x3FFFFFFF) != row) return false;
    PutI32(rec + 1, (stored & 0x3FFFFFFF) | kMapDeletedBit);
    return MapBlockWrite(mf, pos, leaf.b.data()) != 0;
}

struct Owned {
    MemHandle handle = nullptr;
    MapObject* obj = nullptr;
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : handle(other.handle), obj(other.obj) {
        other.handle = nullptr;
        other.obj = nullptr;
    }
    ~Owned() {
        if (handle) FreeMapObject(&handle);
    }
};

// Splits a full leaf: the new object and the records on its side go to a new
// block, the rest stay in the old block, rebuilt around its new centre.
bool SplitLeaf(MapFileState* mf, std::int32_t pos, const IntRect& leafRect, const MapObject* o,
               std::int32_t row, PendingIds* pending, std::vector<IndexEntry>* up) {
    Leaf old;
    if (!ReadLeaf(mf, pos, &old)) return false;
    IntRect r = Union(leafRect, o->bounds);
    bool alongX = (static_cast<std::int64_t>(r.y2) - r.y1) < (static_cast<std::int64_t>(r.x2) - r.x1);
    std::int64_t value = alongX ? CentreX(r) : CentreY(r);
    IntPoint lowCentre, highCentre;
    if (alongX) {
        lowCentre =
            IntPoint{static_cast<std::int32_t>((r.x1 + value) / 2), static_cast<std::int32_t>(CentreY(r))};
        highCentre =
            IntPoint{static_cast<std::int32_t>((value + r.x2) / 2), static_cast<std::int32_t>(CentreY(r))};
    } else {
        lowCentre =
            IntPoint{static_cast<std::int32_t>(CentreX(r)), static_cast<std::int32_t>((r.y1 + value) / 2)};
        highCentre =
            IntPoint{static_cast<std::int32_t>(CentreX(r)), static_cast<std::int32_t>((value + r.y2) / 2)};
    }
    auto sideOf = [&](const IntRect& b) {
        std::int64_t c = alongX ? CentreX(b) : CentreY(b);
        if (c < value) return 0;
        if (c > value) return 1;
        gSplitToggle = !gSplitToggle;
        return gSplitToggle ? 1 : 0;
    };
    int newSide = sideOf(o->bounds);

    // Decode the live records of the old leaf with their data.
    struct Kept {
        Owned obj;
        int side;
    };
    std::vector<Kept> records;
    records.reserve(64);
    IntPoint oldCentre = old.centre();
    for (int off = 0; off < old.used();) {
        const unsigned char* rec = old.b.data() + kObjBlockRecords + off;
        int t = rec[0];
        int size = MapTypeRecordSize(t);
        if (size <= 0 || off + size > old.used()) return false;  // damaged block: leave it as it is
        off += size;
        if (t > kMapHighestType || (GetI32(rec + 1) & kMapDeletedBit)) continue;
        records.emplace_back();
        Kept& k = records.back();
        if (!NewMapObject(&k.obj.handle, &k.obj.obj, MapTypeCodeToKind(t), 0)) return false;
        if (!ReadMapObject(mf, rec, size, oldCentre, k.obj.obj, 1, 0)) return false;
        k.side = sideOf(k.obj.obj->bounds);
    }

    std::int32_t newPos = MapBlockNew(mf);
    if (!newPos) return false;
    auto fail = [&]() {
        MapBlockFree(mf, newPos);
        pending->clear();
        return false;
    };
    Leaf fresh, rebuilt;
    InitLeaf(&fresh, mf->header.blockSize, newSide ? highCentre : lowCentre);
    InitLeaf(&rebuilt, mf->header.blockSize, newSide ? lowCentre : highCentre);
    IntRect freshRect = o->bounds, rebuiltRect{};
    bool rebuiltAny = false;
    if (!AppendToLeaf(mf, &fresh, newPos, o, row, pending, 1, nullptr)) return fail();
    for (Kept& k : records) {
        MapObject* m = k.obj.obj;
        bool toFresh = k.side == newSide;
        bool placed = false;
        for (int attempt = 0; attempt < 2 && !placed; ++attempt) {
            bool f = attempt == 0 ? toFresh : !toFresh;
            Leaf* target = f ? &fresh : &rebuilt;
            std::int32_t tpos = f ? newPos : pos;
            if (AppendToLeaf(mf, target, tpos, m, m->rowId, pending, 0, nullptr)) {
                placed = true;
                if (f) {
                    freshRect = Union(freshRect, m->bounds);
                } else {
                    rebuiltRect = rebuiltAny ? Union(rebuiltRect, m->bounds) : m->bounds;
                    rebuiltAny = true;
                }
            }
        }
        if (!placed) return fail();
    }
    std::int32_t oldChain = old.firstCoord();
    if (!MapBlockWrite(mf, newPos, fresh.b.data())) return fail();
    up->clear();
    if (rebuiltAny) {
        if (!MapBlockWrite(mf, pos, rebuilt.b.data())) return false;
        up->push_back(IndexEntry{rebuiltRect, pos});
        up->push_back(IndexEntry{freshRect, newPos});
    } else {
        MapBlockFree(mf, pos);
        up->push_back(IndexEntry{freshRect, newPos});
    }
    FreeCoordChain(mf, oldChain);
    return true;
}

// Splits a full index node that must take one more entry.
bool SplitIndex(MapFileState* mf, std::int32_t pos, const IntRect& nodeRect,
                const std::vector<IndexEntry>& entries, const IndexEntry& extra,
                std::vector<IndexEntry>* up) {
    IntRect r = Union(nodeRect, extra.rect);
    bool alongX = (static_cast<std::int64_t>(r.y2) - r.y1) < (static_cast<std::int64_t>(r.x2) - r.x1);
    std::int64_t value = alongX ? CentreX(r) : CentreY(r);
    auto centreOf = [&](const IntRect& b) { return alongX ? CentreX(b) : CentreY(b); };
    std::vector<IndexEntry> low, high;
    int total = static_cast<int>(entries.size());
    for (int i = 0; i < total; ++i) {
        int left = total - i;
        const IndexEntry& e = entries[static_cast<std::size_t>(i)];
        if (left == 2 - static_cast<int>(low.size())) {
            low.push_back(e);
        } else if (left == 2 - static_cast<int>(high.size())) {
            high.push_back(e);
        } else {
            std::int64_t c = centreOf(e.rect);
            bool toHigh;
            if (c < value)
                toHigh = false;
            else if (c > value)
                toHigh = true;
            else
                toHigh = (gSplitToggle = !gSplitToggle);
            (toHigh ? high : low).push_back(e);
        }
    }
    std::int64_t c = centreOf(extra.rect);
    bool extraHigh;
    if (c < value)
        extraHigh = false;
    else if (c > value)
        extraHigh = true;
    else
        extraHigh = (gSplitToggle = !gSplitToggle);
    InsertByCentre(extraHigh ? &high : &low, extra);
    std::int32_t newPos = MapBlockNew(mf);
    if (!newPos) return false;
    if (!WriteIndex(mf, pos, low) || !WriteIndex(mf, newPos, high)) return false;
    up->clear();
    up->push_back(IndexEntry{UnionOf(low), pos});
    up->push_back(IndexEntry{UnionOf(high), newPos});
    return true;
}

bool DecodeAt(MapFileState* mf, std::int32_t address, int withData, std::int32_t row, MapObject* object,
              int keepCounts, std::vector<unsigned char>* blockOut, int* recOffset) {
    std::int32_t bs = mf->header.blockSize;
    std::int32_t pos = address - address % bs;
    int off = address % bs - kObjBlockRecords;
    Leaf leaf;
    if (off < 0 || !ReadLeaf(mf, pos, &leaf)) return false;
    if (off >= leaf.used()) return false;
    const unsigned char* rec = leaf.b.data() + kObjBlockRecords + off;
    int t = rec[0];
    int size = MapTypeRecordSize(t);
    if (t > kMapHighestType || size <= 0 || off + size > leaf.used()) return false;
    std::int32_t stored = GetI32(rec + 1);
    if ((stored & kMapDeletedBit) || (stored & ~kMapDeletedBit & 0x7FFFFFFF) != row) return false;
    if (object && !ReadMapObject(mf, rec, size, leaf.centre(), object, withData, keepCounts)) return false;
    if (blockOut) *blockOut = leaf.b;
    if (recOffset) *recOffset = off;
    return true;
}

// Descends from the root to a leaf, at each index node taking the entry that
// needs the least growth to cover `bounds` (the larger on equal growth, the
// earlier on equal area too). The stack ends with the leaf's level.
bool ChooseLeaf(MapFileState* mf, const IntRect& bounds, std::vector<MapTreeLevel>* stack) {
    const MapFileHeader& h = mf->header;
    stack->clear();
    stack->push_back(MapTreeLevel{h.bounds, h.root, 0});
    for (int level = 1; level < h.depth; ++level) {
        std::vector<IndexEntry> entries;
        if (!ReadIndex(mf, stack->back().pos, &entries) || entries.empty()) return false;
        int best = 0;
        double bestGrowth = 0, bestArea = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            double area = Area(entries[i].rect);
            double growth = Area(Union(entries[i].rect, bounds)) - area;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area > bestArea)) {
                best = static_cast<int>(i);
                bestGrowth = growth;
                bestArea = area;
            }
        }
        stack->back().index = best;
        stack->push_back(MapTreeLevel{entries[static_cast<std::size_t>(best)].rect,
                                      entries[static_cast<std::size_t>(best)].child, 0});
    }
    return true;
}

// The index of the entry pointing at `child` in an index node, -1 when none does.
int EntryIndexOf(MapFileState* mf, std::int32_t node, std::int32_t child) {
    std::vector<IndexEntry> entries;
    if (!ReadIndex(mf, node, &entries)) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].child == child) return static_cast<int>(i);
    return -1;
}

// Carries the entries a leaf hands up (one, or two after a split) through the
// index nodes of `stack` (root first, the leaf's level already removed), and
// grows a new root above a split root. With `path`, the path to the block
// `follow` (one of the entries handed up) is rebuilt there, root first and
// the block's own level last, so that a pack can keep filling that block.
bool AdjustPath(MapFileState* mf, std::vector<MapTreeLevel> stack, std::vector<IndexEntry> up,
                std::int32_t follow, std::vector<MapTreeLevel>* path) {
    MapFileHeader& h = mf->header;
    std::vector<MapTreeLevel> below;  // the followed path, bottom level first
    std::int32_t cur = follow;
    // Finds the node among those handed up that now holds `cur`.
    auto track = [&](bool leafLevel) {
        if (!path) return true;
        for (const IndexEntry& e : up) {
            int index = leafLevel ? 0 : EntryIndexOf(mf, e.child, cur);
            if ((leafLevel && e.child == cur) || (!leafLevel && index >= 0)) {
                below.push_back(MapTreeLevel{e.rect, e.child, index});
                cur = e.child;
                return true;
            }
        }
        return false;
    };
    auto finish = [&]() {
        if (!path) return;
        for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back(*it);
        *path = std::move(stack);
    };
    if (!track(true)) return false;
    while (!stack.empty()) {
        MapTreeLevel node = stack.back();
        stack.pop_back();
        std::vector<IndexEntry> entries;
        if (!ReadIndex(mf, node.pos, &entries)) return false;
        if (node.index < 0 || node.index >= static_cast<int>(entries.size())) return false;
        const IndexEntry& chosen = entries[static_cast<std::size_t>(node.index)];
        if (up.size() == 1 && up[0].child == chosen.child && RectsEqual(up[0].rect, chosen.rect)) {
            // Nothing changed below this node, so nothing changes above it.
            stack.push_back(node);
            finish();
            return true;
        }
        entries.erase(entries.begin() + node.index);
        InsertByCentre(&entries, up[0]);
        if (up.size() == 2) {
            if (static_cast<int>(entries.size()) < Capacity(mf)) {
                InsertByCentre(&entries, up[1]);
                if (!WriteIndex(mf, node.pos, entries)) return false;
                IntRect grown = Union(Union(node.rect, up[0].rect), up[1].rect);
                up.assign(1, IndexEntry{grown, node.pos});
            } else {
                IndexEntry extra = up[1];
                if (!SplitIndex(mf, node.pos, node.rect, entries, extra, &up)) return false;
            }
        } else {
            if (!WriteIndex(mf, node.pos, entries)) return false;
            up.assign(1, IndexEntry{Union(node.rect, up[0].rect), node.pos});
        }
        if (!track(false)) return false;
    }
    if (up.size() == 2) {
        std::int32_t rootPos = MapBlockNew(mf);
        if (!rootPos) return false;
        std::vector<IndexEntry> entries;
        InsertByCentre(&entries, up[0]);
        InsertByCentre(&entries, up[1]);
        if (!WriteIndex(mf, rootPos, entries)) return false;
        h.root = rootPos;
        h.depth = static_cast<std::uint8_t>(h.depth + 1);
        h.bounds = Union(up[0].rect, up[1].rect);
        up.assign(1, IndexEntry{h.bounds, rootPos});
        if (!track(false)) return false;
    } else {
        h.root = up[0].child;
        h.bounds = up[0].rect;
    }
    finish();
    return true;
}

}  // namespace

void MapTreeScanInit(MapTreeScan* scan, int spatialOrder) {
    MapCursorFree(&scan->cursor);
    MapCursorFreeObjects(&scan->cursor);
    scan->blockPos = 0;
    scan->blockFile = nullptr;
    scan->blockChange = 0;
    scan->started = false;
    scan->failed = false;
    scan->spatialOrder = spatialOrder != 0;
}

Flag16 MapTreeSearchNext(MapTreeScan* scan, MapFileState* mf, int withData, MapFilterFn filter,
                         void* filterData, MapObject* object, std::int32_t* position) {
    if (position) *position = 0;
    MapCursorState& c = scan->cursor;
    if (!scan->started) {
        scan->started = true;
        // The cursor is made once per scan: its buffer and stack serve every object found.
        if (c.capacity == 0 ? !MapCursorInit(&c, mf) : !MapCursorStackInit(&c, mf)) {
            scan->failed = true;
            return 0;
        }
        // Fetching objects: the byte buffer and scratch parts their decoding borrows.
        if (withData && object && !c.scratch[0].handle && !MapCursorBufferAlloc(&c, mf->header.blockSize)) {
            scan->failed = true;
            return 0;
        }
        scan->blockPos = 0;
    }
    std::vector<unsigned char>& b = c.block;
    if (b.size() != static_cast<std::size_t>(mf->header.blockSize)) {
        b.resize(static_cast<std::size_t>(mf->header.blockSize));
        scan->blockPos = 0;
    }
    auto fail = [&] {
        c.top = -1;
        scan->failed = true;
        return Flag16{0};
    };
    while (c.top >= 0) {
        MapTreeLevel& top = c.stack[static_cast<std::size_t>(c.top)];
        // A block read before and not written since is still in the buffer.
        bool held =
            scan->blockPos == top.pos && scan->blockFile == mf && scan->blockChange == mf->changeCount;
        if (!held && !MapBlockRead(mf, top.pos, b.data())) {
            scan->blockPos = 0;
            return fail();
        }
        scan->blockPos = top.pos;
        scan->blockFile = mf;
        scan->blockChange = mf->changeCount;
        std::int16_t type = GetI16(b.data());
        if (type == kBlockIndex) {
            if (c.top + 1 >= 40) return fail();  // deeper than any tree we write: damaged
            int n = GetI16(b.data() + 2);
            if (n < 0 || n > Capacity(mf)) return fail();
            auto entryAt = [&](int i) {
                const unsigned char* e = b.data() + kIndexEntries + i * kIndexEntrySize;
                return IndexEntry{IntRect{GetI32(e), GetI32(e + 4), GetI32(e + 8), GetI32(e + 12)},
                                  GetI32(e + 16)};
            };
            // Only a spatially ordered visit needs the entries sorted; the others read them in place.
            std::vector<IndexEntry> entries;
            bool sorted = scan->spatialOrder && c.top + 2 == mf->header.depth;
            if (sorted) {
                entries.reserve(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) entries.push_back(entryAt(i));
                SpatialSort(&entries, top.rect);
            }
            bool pushed = false;
            for (int i = top.index; i < n; ++i) {
                const IndexEntry e = sorted ? entries[static_cast<std::size_t>(i)] : entryAt(i);
                if (!filter || filter(&e.rect, 0, filterData)) {
                    top.index = i;
                    // `top` may move when the stack grows.
                    if (!MapCursorPush(&c, MapTreeLevel{e.rect, e.child, 0})) return fail();
                    pushed = true;
                    break;
                }
            }
            if (pushed) continue;
        } else if (type == kBlockObjects) {
            int used = GetI16(b.data() + 2);
            if (used < 0 || kObjBlockRecords + used > mf->header.blockSize) return fail();
            IntPoint centre{GetI32(b.data() + 4), GetI32(b.data() + 8)};
            while (top.index < used) {
                const unsigned char* rec = b.data() + kObjBlockRecords + top.index;
                int t = rec[0];
                int size = MapTypeRecordSize(t);
                if (size <= 0 || top.index + size > used) return fail();
                std::int32_t address = top.pos + kObjBlockRecords + top.index;
                top.index += size;
                if (t > kMapHighestType || (GetI32(rec + 1) & kMapDeletedBit)) continue;
                IntRect bounds;
                if (!MapRecordBounds(rec, centre, &bounds)) continue;
                if (filter && !filter(&bounds, 1, filterData)) continue;
                if (object &&
                    !ReadMapObject(mf, rec, size, centre, object, withData, 0, withData ? &c : nullptr))
                    return fail();
                if (position) *position = address;
                return 1;
            }
        } else {
            return fail();
        }
        --c.top;
        if (c.top >= 0) c.stack[static_cast<std::size_t>(c.top)].index++;
    }
    return 0;
}

Flag16 MapTreeFetchRow(MapFileState* mf, std::int32_t row, int withData, MapRowLookupFn lookup,
                       void* lookupData, MapFilterFn filter, void* filterData, MapObject* object,
                       std::int32_t* position) {
    if (position) *position = 0;
    std::int32_t address = 0;
    if (!lookup || !lookup(row, &address, lookupData) || !address) return 0;
    if (!DecodeAt(mf, address, 0, row, object, 0, nullptr, nullptr)) return 0;
    if (filter && object && !filter(&object->bounds, 1, filterData)) return 0;
    if (withData && object && !DecodeAt(mf, address, 1, row, object, 0, nullptr, nullptr)) return 0;
    if (position) *position = address;
    return 1;
}

Flag16 MapTreeInsert(MapFileState* mf, const MapObject* o, std::int32_t row, MapRowStoreFn store,
                     void* storeData) {
    MapFileHeader& h = mf->header;
    if (!store) return 0;
    if (!h.root) {
        std::int32_t pos = MapBlockNew(mf);
        if (!pos) return 0;
        IntPoint centre;
        RectCenter(&o->bounds, &centre);
        Leaf leaf;
        InitLeaf(&leaf, h.blockSize, centre);
        PendingIds pending;
        if (!AppendToLeaf(mf, &leaf, pos, o, row, &pending, 1, nullptr) ||
            !MapBlockWrite(mf, pos, leaf.b.data()) || !StorePending(pending, store, storeData)) {
            MapBlockFree(mf, pos);
            return 0;
        }
        h.root = pos;
        h.depth = 1;
        h.bounds = o->bounds;
        return 1;
    }
    std::vector<MapTreeLevel> stack;
    if (!ChooseLeaf(mf, o->bounds, &stack)) return 0;
    MapTreeLevel leafLevel = stack.back();
    stack.pop_back();
    Leaf leaf;
    if (!ReadLeaf(mf, leafLevel.pos, &leaf)) return 0;
    std::vector<IndexEntry> up;
    int type = MapTypeCodeForm(MapTypeCodeFor(o), o, leaf.centre());
    int size = MapTypeRecordSize(type);
    if (size <= 0) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    PendingIds pending;
    if (h.blockSize >= leaf.used() + size + kObjBlockRecords) {
        int before = leaf.used();
        if (!AppendToLeaf(mf, &leaf, leafLevel.pos, o, row, &pending, 1, nullptr)) return 0;
        if (!MapBlockWrite(mf, leafLevel.pos, leaf.b.data())) return 0;
        if (!StorePending(pending, store, storeData)) {
            // The row cannot point at the record: mark it deleted so that
            // scans do not find an object no row owns.
            unsigned char* rec = leaf.b.data() + kObjBlockRecords + before;
            PutI32(rec + 1, (GetI32(rec + 1) & 0x3FFFFFFF) | kMapDeletedBit);
            MapBlockWrite(mf, leafLevel.pos, leaf.b.data());
            return 0;
        }
        up.push_back(IndexEntry{Union(leafLevel.rect, o->bounds), leafLevel.pos});
        return AdjustPath(mf, std::move(stack), std::move(up), 0, nullptr) ? 1 : 0;
    }
    if (!SplitLeaf(mf, leafLevel.pos, leafLevel.rect, o, row, &pending, &up)) return 0;
    // Both halves join the tree before the rows learn their new addresses,
    // so a refused address loses none of the records the split moved.
    if (!AdjustPath(mf, std::move(stack), std::move(up), 0, nullptr)) return 0;
    bool stored = true;
    for (const auto& p : pending) {
        if (store(p.first, p.second, storeData)) continue;
        stored = false;
        // No row owns the new record: scans must not find it.
        if (p.first == row) MarkRecordDeleted(mf, p.second, row);
    }
    return stored ? 1 : 0;
}

Flag16 MapTreeReplace(MapFileState* mf, const MapObject* o, std::int32_t row, MapRowLookupFn lookup,
                      void* lookupData, MapRowStoreFn store, void* storeData, ObjectKind* oldKind) {
    if (oldKind) *oldKind = kObjNone;
    std::int32_t oldAddress = 0;
    if (!lookup || !lookup(row, &oldAddress, lookupData) || !oldAddress)
        return MapTreeInsert(mf, o, row, store, storeData);
    // The old object with its data, for the case that the insert fails after
    // a split has dropped its deleted record.
    Owned old;
    if (!NewMapObject(&old.handle, &old.obj, kObjNone, 0)) return 0;
    if (!MapTreeFetchRow(mf, row, 1, lookup, lookupData, nullptr, nullptr, old.obj, nullptr)) return 0;
    ObjectKind kind = kObjNone;
    if (!MapTreeDelete(mf, row, lookup, lookupData, &kind)) return 0;
    if (MapTreeInsert(mf, o, row, store, storeData)) {
        if (oldKind) *oldKind = kind;
        return 1;
    }
    // The row keeps its old object: its record where it still lies, else a
    // new copy of it.
    if (MapTreeUndelete(mf, oldAddress, row)) {
        store(row, oldAddress, storeData);
    } else {
        old.obj->rowId = row;
        MapTreeInsert(mf, old.obj, row, store, storeData);
    }
    return 0;
}

Flag16 MapTreeDelete(MapFileState* mf, std::int32_t row, MapRowLookupFn lookup, void* lookupData,
                     ObjectKind* oldKind) {
    if (oldKind) *oldKind = kObjNone;
    if (!lookup) return 0;
    std::int32_t address = 0;
    if (!lookup(row, &address, lookupData) || !address) return 1;
    std::vector<unsigned char> block;
    int off = 0;
    MemHandle h = nullptr;
    MapObject* old = nullptr;
    if (!NewMapObject(&h, &old, kObjNone, 0)) return 0;
    bool ok = DecodeAt(mf, address, 0, row, old, 1, &block, &off);
    if (ok) {
        if (oldKind) *oldKind = old->kind;
        unsigned char* rec = block.data() + kObjBlockRecords + off;
        std::int32_t stored = GetI32(rec + 1);
        PutI32(rec + 1, (stored & 0x3FFFFFFF) | kMapDeletedBit);
        std::int32_t pos = address - address % mf->header.blockSize;
        ok = MapBlockWrite(mf, pos, block.data()) != 0;
    }
    FreeMapObject(&h);
    return ok ? 1 : 0;
}

Flag16 MapTreeSampleRect(MapFileState* mf, IntRect* rect) {
    const MapFileHeader& h = mf->header;
    *rect = h.bounds;
    if (h.depth > 1) {
        std::int32_t pos = h.root;
        for (int level = 1; level < h.depth; ++level) {
            std::vector<IndexEntry> entries;
            if (!ReadIndex(mf, pos, &entries) || entries.empty()) break;
            const IndexEntry& mid = entries[entries.size() / 2];
            *rect = mid.rect;
            pos = mid.child;
        }
    }
    return rect->x1 || rect->y1 || rect->x2 || rect->y2 ? 1 : 0;
}

Flag16 MapTreeUndelete(MapFileState* mf, std::int32_t address, std::int32_t row) {
    std::int32_t bs = mf->header.blockSize;
    if (address <= 0) return 0;
    std::int32_t pos = address - address % bs;
    int off = address % bs - kObjBlockRecords;
    Leaf leaf;
    if (off < 0 || !ReadLeaf(mf, pos, &leaf) || off >= leaf.used()) return 0;
    unsigned char* rec = leaf.b.data() + kObjBlockRecords + off;
    int size = MapTypeRecordSize(rec[0]);
    std::int32_t stored = GetI32(rec + 1);
    if (size <= 0 || off + size > leaf.used() || !(stored & kMapDeletedBit) || (stored & 0x3FFFFFFF) != row)
        return 0;
    PutI32(rec + 1, stored & 0x3FFFFFFF);
    return MapBlockWrite(mf, pos, leaf.b.data());
}

namespace {

using MovedList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The new file's side of a pack: the path to the leaf being filled (root
// first, the leaf's level last; empty before the first object), that leaf's
// bytes, and the source parent node the last object came from.
}  // namespace

namespace maptree_detail {
struct PackTarget {
    std::vector<MapTreeLevel> path;
    Leaf leaf;
    std::int32_t sourceParent = 0;
    // A bulk load keeps the leaf it fills in memory: the block, the rows'
    // addresses and the tree above take its records when it is full or the
    // load ends (`held` says there are some), once per leaf, not per record.
    bool defer = false;
    bool held = false;
    PendingIds pending;
};
}  // namespace maptree_detail

namespace {

using maptree_detail::PackTarget;

// Appends one object of a pack. Objects of one source parent fill a leaf as
// long as they fit, so that neighbours in the old tree stay neighbours; any
// other object starts a new leaf in the subtree an insert would choose.
// The held leaf of a deferred load onto the file: its block, its rows'
// addresses, and its grown rectangle up the tree.
bool PackFlush(MapFileState* mf, PackTarget* t, MapRowStoreFn store, void* storeData) {
    if (!t->held) return true;
    t->held = false;
    MapTreeLevel leafLevel = t->path.back();
    if (!MapBlockWrite(mf, leafLevel.pos, t->leaf.b.data()) || !StorePending(t->pending, store, storeData))
        return false;
    t->pending.clear();
    std::vector<MapTreeLevel> stack = std::move(t->path);
    stack.pop_back();
    std::vector<IndexEntry> up{IndexEntry{leafLevel.rect, leafLevel.pos}};
    return AdjustPath(mf, std::move(stack), std::move(up), leafLevel.pos, &t->path);
}

bool PackAppend(MapFileState* mf, PackTarget* t, const MapObject* o, std::int32_t sourceParent,
                MapRowStoreFn store, void* storeData) {
    MapFileHeader& h = mf->header;
    PendingIds pending;
    bool sameParent = !t->path.empty() && sourceParent == t->sourceParent;
    t->sourceParent = sourceParent;
    if (sameParent) {
        int size = MapTypeRecordSize(MapTypeCodeForm(MapTypeCodeFor(o), o, t->leaf.centre()));
        if (size <= 0) {
            ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
            return false;
        }
        if (h.blockSize >= t->leaf.used() + size + kObjBlockRecords && t->defer) {
            MapTreeLevel& leafLevel = t->path.back();
            if (!AppendToLeaf(mf, &t->leaf, leafLevel.pos, o, o->rowId, &t->pending, 1, nullptr))
                return false;
            leafLevel.rect = Union(leafLevel.rect, o->bounds);
            t->held = true;
            return true;
        }
        if (h.blockSize >= t->leaf.used() + size + kObjBlockRecords) {
            MapTreeLevel leafLevel = t->path.back();
            if (!AppendToLeaf(mf, &t->leaf, leafLevel.pos, o, o->rowId, &pending, 1, nullptr) ||
                !MapBlockWrite(mf, leafLevel.pos, t->leaf.b.data()) ||
                !StorePending(pending, store, storeData))
                return false;
            std::vector<MapTreeLevel> stack = std::move(t->path);
            stack.pop_back();
            std::vector<IndexEntry> up{IndexEntry{Union(leafLevel.rect, o->bounds), leafLevel.pos}};
            return AdjustPath(mf, std::move(stack), std::move(up), leafLevel.pos, &t->path);
        }
    }
    if (!PackFlush(mf, t, store, storeData)) return false;
    std::vector<MapTreeLevel> stack;
    if (h.root && !ChooseLeaf(mf, o->bounds, &stack)) return false;
    std::int32_t pos = MapBlockNew(mf);
    if (!pos) return false;
    IntPoint centre;
    RectCenter(&o->bounds, &centre);
    InitLeaf(&t->leaf, h.blockSize, centre);
    t->path.clear();
    if (!AppendToLeaf(mf, &t->leaf, pos, o, o->rowId, &pending, 1, nullptr) ||
        !MapBlockWrite(mf, pos, t->leaf.b.data()) || !StorePending(pending, store, storeData)) {
        MapBlockFree(mf, pos);
        return false;
    }
    if (!h.root) {
        h.root = pos;
        h.depth = 1;
        h.bounds = o->bounds;
        t->path.push_back(MapTreeLevel{o->bounds, pos, 0});
        return true;
    }
    // The new leaf sits beside the chosen one, as the second half of a split would.
    MapTreeLevel chosen = stack.back();
    stack.pop_back();
    std::vector<IndexEntry> up{IndexEntry{chosen.rect, chosen.pos}, IndexEntry{o->bounds, pos}};
    return AdjustPath(mf, std::move(stack), std::move(up), pos, &t->path);
}

}  // namespace

struct MapTreeAppendState {
    maptree_detail::PackTarget target;
    // Where the held leaf goes when the load ends.
    MapFileState* file = nullptr;
    MapRowStoreFn store = nullptr;
    void* storeData = nullptr;
};

MapTreeAppendState* MapTreeAppendBegin() {
    auto* state = new MapTreeAppendState;
    state->target.defer = true;
    return state;
}

Flag16 MapTreeAppendEnd(MapTreeAppendState* state) {
    if (!state) return 1;
    const bool ok = !state->file || PackFlush(state->file, &state->target, state->store, state->storeData);
    delete state;
    return ok ? 1 : 0;
}

Flag16 MapTreeAppendSorted(MapFileState* mf, MapTreeAppendState* state, const MapObject* object,
                           std::int32_t row, MapRowStoreFn store, void* storeData) {
    if (!state || !store) return 0;
    // One load goes into one file through one store.
    if (state->target.held && (state->file != mf || state->store != store || state->storeData != storeData) &&
        !PackFlush(state->file, &state->target, state->store, state->storeData))
        return 0;
    state->file = mf;
    state->store = store;
    state->storeData = storeData;
    MapObject o = *object;
    o.rowId = row;
    // Every object counts as of one source leaf: it goes on in the last leaf while it fits.
    return PackAppend(mf, &state->target, &o, 1, store, storeData) ? 1 : 0;
}

namespace {

struct PackPass {
    MapFileState* from;
    MapFileState* to;
    MapTreeScan* scan;
    PackTarget* target;
    MapObject* object;
    MovedList* moved;
    MapRowStoreFn keep;
    std::int64_t count;
    bool ok;
};

// Copies objects with their data for up to two seconds a step.
Flag16 PackStep(ProgressTask* task) {
    auto* p = static_cast<PackPass*>(task->data);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    std::int32_t pos = 0;
    do {
        if (!MapTreeSearchNext(p->scan, p->from, 1, nullptr, nullptr, p->object, &pos)) {
            task->done = 1;
            return 0;
        }
        const MapCursorState& from = p->scan->cursor;
        std::int32_t sourceParent =
            from.top >= 1 ? from.stack[static_cast<std::size_t>(from.top) - 1].pos : 0;
        if (!PackAppend(p->to, p->target, p->object, sourceParent, p->keep, p->moved)) {
            p->ok = false;
            task->done = 1;
            return 0;
        }
        if (p->object->kind == kObjCollection) {
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
                if (ObjCollPart(p->object, k)) ++p->count;
        } else {
            ++p->count;
        }
        ProgressAdvance(task, 1.0, 1.0, 0);
    } while (std::chrono::steady_clock::now() < until);
    return 1;
}

}  // namespace

Flag16 MapTreePack(MapFileState* mf, MapPartRec* part, MapRowStoreFn store, void* storeData) {
    char path[kPathSize] = {}, folder[kPathSize] = {}, temp[kPathSize] = {};
    FileGetPath(mf->file, path);
    FileGetFolder(mf->file, folder);
    if (!path[0] || !TempFileName(temp, folder[0] ? folder : nullptr)) return 0;
    FileHandle nh = FileNewHandleAny(temp, kFileKindAnyName);
    if (nh <= 0) return 0;
    if (FileOpen(nh, kFileAccessCreate, nullptr) < 0) {
        FileRelease(nh);
        return 0;
    }
    MapFileState nf{};
    nf.file = nh;
    nf.charset = mf->charset;
    // Addresses are handed to the caller only once the new file has replaced
    // the old one, so a failed pack leaves the row addresses as they were.
    std::vector<std::pair<std::int32_t, std::int32_t>> moved;
    auto keep = [](std::int32_t row, std::int32_t address, void* data) {
        auto* m = static_cast<std::vector<std::pair<std::int32_t, std::int32_t>>*>(data);
        m->push_back({row, address});
        return 1;
    };
    bool ok = MapFileFormat(&nf) != 0;
    if (ok) {
        // The coordinate-system fields go over; the tree and styles start afresh.
        MapFileHeader h = mf->header;
        h.version = nf.header.version;
        h.blockSize = nf.header.blockSize;
        h.bounds = IntRect{0, 0, 0, 0};
        h.root = h.freeHead = h.styleHead = 0;
        h.depth = 0;
        h.penCount = h.brushCount = h.symbolCount = h.fontCount = h.styleBlocks = 0;
        h.highestType = kMapHighestType;
        nf.header = h;
    }
    MemHandle oh = nullptr;
    MapObject* o = nullptr;
    ok = ok && NewMapObject(&oh, &o, kObjNone, 0);
    MapTreeScan scan;
    MapTreeScanInit(&scan, 1);
    PackTarget target;
    PackPass pass{mf, &nf, &scan, &target, o, &moved, keep, 0, ok};
    if (ok) {
        std::int64_t total = part ? static_cast<std::int64_t>(part->counterA) + part->counterB +
                                        part->counterC + part->counterD
                                  : 0;
        ProgressTask task;
        ProgressTaskInit(&task, &pass, LoadResString(kStrPackingMapFile), 0,
                         static_cast<std::int32_t>(total > 0 && total < 20000000 ? total : 1));
        task.step = PackStep;
        // A cancelled pass, or one that could not append, fails the pack.
        ok = ProgressRun(&task) != 0 && pass.ok;
    }
    std::int64_t count = pass.count;
    if (oh) FreeMapObject(&oh);
    // A damaged file, or records that disagree with the counters, fail the pack.
    if (scan.failed) ok = false;
    if (ok && part &&
        count != static_cast<std::int64_t>(part->counterA) + part->counterB + part->counterC + part->counterD)
        ok = false;
    if (ok) {
        if (part) {
            nf.header.mapBounds = part->bounds;
        }
        ok = MapStylesSave(&nf) && MapHeaderWrite(&nf) && CacheFlush(nh);
    }
    FileClose(nh);
    if (ok) {
        CacheFlush(mf->file);
        FileCloseNow(mf->file);
        CacheDropFile(mf->file);
        ok = PathRename(temp, path) == 0;
        FileOpen(mf->file, kFileAccessUpdate, nullptr);
    }
    if (!ok) {
        FileDelete(nh);
        FileRelease(nh);
        ReportError(kSevError, kMsgMapFilePackFailed, path, nullptr);
        return 0;
    }
    FileRelease(nh);
    mf->header = nf.header;
    mf->pens = nf.pens;
    mf->brushes = nf.brushes;
    mf->symbols = nf.symbols;
    mf->fonts = nf.fonts;
    mf->styleBlocks = nf.styleBlocks;
    mf->stylesDirty = false;
    mf->changeCount++;
    // Each row was appended once, so each gets exactly one new address.
    for (const auto& m : moved)
        if (store && !store(m.first, m.second, storeData)) return 0;
    return 1;
}
