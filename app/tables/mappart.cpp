/*
 * Keeps the map objects of one table part, tied to rows, behind one set of calls whatever the
 * storage. A map file is worked through the MapTree functions with row addresses in an .ID file,
 * while a list holds cloned objects in memory; server parts are refused or left alone. Storing and
 * replacing update class counters, extent and largest data size, which MapPartClose passes to the
 * map file's header. A change count ends scans opened before a change. A part is initialised,
 * opened, used, closed and torn down, in that order.
 */
#include "tables/mappart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/tempfile.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "res/msgids.h"
#include "tables/idfile.h"

namespace {

constexpr int kMapFileKind = 5;

// Address 0 means that the row has no object, so a successful read of 0 still returns 0. The
// MapTree calls take this as their lookup callback, with the part as data.
int PartLookup(std::int32_t row, std::int32_t* address, void* data) {
    auto* part = static_cast<MapPartRec*>(data);
    *address = 0;
    if (!part->locatorRead) return 0;
    return part->locatorRead(row, address, part->locatorData) && *address ? 1 : 0;
}

// The store callback handed to the MapTree calls, which keeps the .ID in step with where objects
// lie in the map file.
int PartStore(std::int32_t row, std::int32_t address, void* data) {
    auto* part = static_cast<MapPartRec*>(data);
    if (!part->locatorWrite) return 1;  // a part without .ID keeps no row addresses
    return part->locatorWrite(row, address, part->locatorData) ? 1 : 0;
}

bool IsEmptyPart(const MapObject* o) {
    return !o || o->kind == kObjNone || ObjIsEmpty(o);
}

// Counter deltas of an object's classes: points, lines, areas, others.
void ClassCounts(const MapObject* o, int out[4]) {
    // A collection counts once in each class for which it has a non-empty part, so one with a
    // region and a polyline adds to both areas and lines. Text and other kinds not listed count as
    // others.
    out[0] = out[1] = out[2] = out[3] = 0;
    switch (o->kind) {
        case kObjPoint:
        case kObjMultipoint:
            out[0] = 1;
            break;
        case kObjLine:
        case kObjArc:
        case kObjPolyline:
            out[1] = 1;
            break;
        case kObjRegion:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
            out[2] = 1;
            break;
        case kObjCollection:
            if (!IsEmptyPart(o->u.collection.region)) out[2] = 1;
            if (!IsEmptyPart(o->u.collection.polyline)) out[1] = 1;
            if (!IsEmptyPart(o->u.collection.multipoint)) out[0] = 1;
            break;
        default:
            out[3] = 1;
            break;
    }
}

// A sign of 1 adds an object's classes and -1 takes them away. The deltas must come from
// ClassCounts while the object still has its data.
void AddCounts(MapPartRec* part, const int c[4], int sign) {
    part->counterA += sign * c[0];
    part->counterB += sign * c[1];
    part->counterC += sign * c[2];
    part->counterD += sign * c[3];
}

bool RectAllZero(const IntRect& r) {
    return !r.x1 && !r.y1 && !r.x2 && !r.y2;
}

// The node of a row (its first, when a row has two), or the list's size.
std::size_t FindNode(MapPartStorage* st, std::int32_t row) {
    // The row index is built only when a lookup needs it. try_emplace keeps the first node of a
    // row, so later nodes with the same row do not replace it.
    if (!st->rowAtValid) {
        st->rowAt.clear();
        st->rowAt.reserve(st->nodes.size());
        for (std::size_t i = 0; i < st->nodes.size(); ++i) st->rowAt.try_emplace(st->nodes[i].row, i);
        st->rowAtValid = true;
    }
    auto it = st->rowAt.find(row);
    return it == st->rowAt.end() ? st->nodes.size() : it->second;
}

void NodesAppend(MapPartStorage* st, const MapListNode& node) {
    // Appending moves no node, so a valid index can be extended. Inserting and erasing shift the
    // positions behind them, so they drop the index for FindNode to rebuild.
    if (st->rowAtValid) st->rowAt.try_emplace(node.row, st->nodes.size());
    st->nodes.push_back(node);
}

void NodesInsert(MapPartStorage* st, std::size_t at, const MapListNode& node) {
    // A position at or past the end becomes an append, which also keeps the row index valid.
    if (at >= st->nodes.size()) return NodesAppend(st, node);
    st->nodes.insert(st->nodes.begin() + static_cast<std::ptrdiff_t>(at), node);
    st->rowAtValid = false;
}

void NodesErase(MapPartStorage* st, std::size_t at) {
    st->nodes.erase(st->nodes.begin() + static_cast<std::ptrdiff_t>(at));
    st->rowAtValid = false;
}

MapObject* NodeObject(const MapListNode& n) {
    return static_cast<MapObject*>(n.object);
}

// Always returns false, so callers can report the error and return failure in one expression.
bool RefuseServer() {
    ReportError(kSevError, kMsgServerTableNoObjects, nullptr, nullptr);
    return false;
}

}  // namespace

MapPartStorage* MapPartStorageOf(const MapPartRec* part) {
    return static_cast<MapPartStorage*>(part->storage);
}

// Sets up a new part. The structure is zeroed without releasing anything, so it must not hold open
// storage. Bounds-only parts succeed without a storage block, which is why other functions test
// the storage pointer. On failure the part is torn down and zeroed again.
Flag16 MapPartInit(MapPartRec* part, int storageKind, BaseTableRec* owner, int fileKind,
                   const CoordSysRec* coordsys, int temporary, int withId) {
    std::memset(static_cast<void*>(part), 0, sizeof *part);
    part->storageKind = static_cast<std::int16_t>(storageKind);
    part->owner = owner;
    if (coordsys) part->coordsys = *coordsys;
    if (temporary) part->flags |= kMapPartDeleteFiles;
    if (storageKind == kStorageServer) return RefuseServer() ? 1 : 0;
    if (storageKind == kStorageBoundsOnly) return 1;
    if (storageKind != kStorageMapFile && storageKind != kStorageList) return 0;
    auto* st = new MapPartStorage{};
    st->scanBufferSize = 4;
    part->storage = st;
    if (withId && !MapPartIdCreate(part, owner, nullptr, -1)) {
        MapPartTeardown(part);
        return 0;
    }
    if (storageKind == kStorageMapFile &&
        !MapFileCreate(&st->map, part, owner, nullptr, fileKind == -1 ? kMapFileKind : fileKind, coordsys,
                       temporary)) {
        // Teardown deletes the .ID only of a temporary part, so the .ID just created is deleted
        // here first.
        if (withId) MapPartIdDelete(part);
        MapPartTeardown(part);
        return 0;
    }
    // Initialised parts are closed; MapPartOpen opens them for use.
    if (storageKind == kStorageMapFile) FileClose(st->map.file);
    return 1;
}

// Opens storage that already exists, where MapPartInit creates it. The delete flag stays clear, so
// the teardown after a failure releases the files without deleting them.
Flag16 MapPartInitOpen(MapPartRec* part, int storageKind, BaseTableRec* owner, int withId) {
    std::memset(static_cast<void*>(part), 0, sizeof *part);
    part->storageKind = static_cast<std::int16_t>(storageKind);
    part->owner = owner;
    if (storageKind == kStorageServer) return RefuseServer() ? 1 : 0;
    if (storageKind == kStorageBoundsOnly) return 1;
    if (storageKind != kStorageMapFile && storageKind != kStorageList) return 0;
    auto* st = new MapPartStorage{};
    st->scanBufferSize = 4;
    part->storage = st;
    if (withId && !MapPartIdOpenExisting(part, owner)) {
        MapPartTeardown(part);
        return 0;
    }
    if (storageKind == kStorageMapFile) {
        if (!MapFileOpen(&st->map, part, owner, kMapFileKind)) {
            MapPartTeardown(part);
            return 0;
        }
        // The largest data size is kept in the storage while the part is in use, and MapPartClose
        // copies it back to the header.
        st->largestData = st->map.header.largestData;
        FileClose(st->map.file);
    }
    return 1;
}

// Opens the .ID first and the map file second; if the second fails the first is closed again, so a
// failed open leaves neither open. Parts without a map file are done after the .ID.
Flag16 MapPartOpen(MapPartRec* part, int access) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (part->idFile > 0 && !MapPartIdOpenMode(part, access)) return 0;
    if (part->storageKind != kStorageMapFile || !st) return 1;
    std::uint32_t changed = 0;
    if (FileOpen(st->map.file, access, &changed) < 0) {
        if (part->idFile > 0) FileClose(part->idFile);
        return 0;
    }
    if (changed & 1) {
        // Another process rewrote the file: its style tables are dropped and
        // read again with the header, the windows of the owner are told, and
        // the owner's data file is opened and closed once to take in its
        // own changes.
        st->map.pens.clear();
        st->map.brushes.clear();
        st->map.symbols.clear();
        st->map.fonts.clear();
        st->map.styleBlocks.clear();
        st->map.stylesDirty = false;
        if (!ReadMapFileHeader(&st->map, part)) {
            FileClose(st->map.file);
            if (part->idFile > 0) FileClose(part->idFile);
            return 0;
        }
        if (BaseTableRec* owner = part->owner) {
            if (owner->owner) NotifyTableChanged(owner->owner, nullptr, nullptr, nullptr, 0);
            if (owner->file.driverType != kDriverNone && BaseFileOpen(owner, &owner->file, kFileAccessRead))
                BaseFileClose(&owner->file);
        }
    }
    return 1;
}

// Writes the header if objects or style tables changed, then closes both files. A failed write
// only changes the result; the closing goes on, so no file is left open.
Flag16 MapPartClose(MapPartRec* part) {
    MapPartStorage* st = MapPartStorageOf(part);
    Flag16 ok = 1;
    if (part->storageKind == kStorageMapFile && st && st->map.file > 0) {
        if (part->headerChanged || st->map.stylesDirty) {
            st->map.header.largestData = st->largestData;
            if (!WriteMapFileHeader(&st->map, part)) ok = 0;
        }
        FileClose(st->map.file);
    }
    if (part->idFile > 0 && !MapPartIdClose(part)) ok = 0;
    return ok;
}

// Discards what is in memory and reads the header and styles again. Pending style and header
// changes are dropped, because a later MapPartClose would otherwise write them over what was read.
Flag16 MapPartReload(MapPartRec* part) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (part->storageKind != kStorageMapFile || !st || st->map.file <= 0) return 1;
    if (FileOpen(st->map.file, kFileAccessRead, nullptr) < 0) return 0;
    st->map.pens.clear();
    st->map.brushes.clear();
    st->map.symbols.clear();
    st->map.fonts.clear();
    st->map.styleBlocks.clear();
    st->map.stylesDirty = false;
    part->headerChanged = 0;
    Flag16 ok = ReadMapFileHeader(&st->map, part);
    if (ok) st->largestData = st->map.header.largestData;
    // Raised even if the read failed, so scans opened before the reload end at their next step.
    st->changeCount++;
    FileClose(st->map.file);
    return ok;
}

// The delete flag is read first because the final memset clears it. Since storage and .ID handle
// are zeroed too, a second teardown finds nothing to free.
void MapPartTeardown(MapPartRec* part) {
    MapPartStorage* st = MapPartStorageOf(part);
    bool temporary = (part->flags & kMapPartDeleteFiles) != 0;
    if (st) {
        if (st->map.file > 0) {
            // The delete needs the handle, so it comes before the release.
            if (temporary) FileDelete(st->map.file);
            FileRelease(st->map.file);
        }
        for (MapListNode& n : st->nodes) FreeMapObject(&n.object);
        delete st;
    }
    if (part->idFile > 0) {
        if (temporary)
            MapPartIdDelete(part);
        else
            MapPartIdRelease(part);
    }
    std::memset(static_cast<void*>(part), 0, sizeof *part);
}

Flag16 MapPartWriteBegin(MapPartWriteContext* ctx, MapPartRec* part) {
    ctx->part = part;
    return 1;
}

void MapPartWriteEnd(MapPartWriteContext* ctx, MapPartRec*) {
    ctx->part = nullptr;
}

// Books a stored object into the counters, extent and largest size, and marks the header as
// changed. It only adds; a caller that replaces an object takes the old classes away itself.
void MapPartNoteObject(MapPartRec* part, const MapObject* o) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (st) {
        std::int32_t size = 0;
        // In a map file only the poly kinds other than multipoints and collections that fit
        // compact storage count towards the largest size; in other storage the plain data size of
        // the object is used.
        if (part->storageKind == kStorageMapFile) {
            if (o->kind != kObjMultipoint && o->kind != kObjCollection && ObjIsPolyKind(o) &&
                ObjFitsCompactStorage(o))
                size = ObjStoredDataSize(o, nullptr);
        } else {
            ObjDataSize(o, &size);
        }
        if (size > st->largestData) st->largestData = size;
    }
    // An extent of zeros means that nothing has been stored yet. A union with it would pull in the
    // origin: a first object spanning 100 to 200 would give 0 to 200.
    if (RectAllZero(part->extent))
        part->extent = o->bounds;
    else
        RectUnion(&part->extent, &o->bounds);
    if (st && part->storageKind == kStorageMapFile) st->map.header.bounds = part->extent;
    int c[4];
    ClassCounts(o, c);
    AddCounts(part, c, 1);
    part->headerChanged = 1;
}

namespace {

// Steps 2 and 3 of store and replace: 1 go on, 0 refused, -1 skip (empty text).
int CheckStorable(const MapObject* o) {
    // Text without characters is tested before the general check so that it is skipped silently.
    // The callers turn -1 into success without storing anything.
    if (o->kind == kObjText && o->u.text.length <= 0) return -1;
    if (ObjIsEmpty(o) || o->kind == kObjNone) {
        ReportError(kSevError, kMsgEmptyObject, nullptr, nullptr);
        return 0;
    }
    return 1;
}

// The list owns a clone, so the caller keeps its object. A hint within the list is the position to
// insert at; a negative or larger one appends. If the clone fails the list is unchanged.
bool ListInsert(MapPartStorage* st, const MapObject* o, std::int32_t row, std::int32_t hint) {
    MemHandle h = ObjClone(o);
    if (!h) return false;
    static_cast<MapObject*>(h)->rowId = row;
    MapListNode node{h, row};
    if (hint >= 0 && static_cast<std::size_t>(hint) < st->nodes.size())
        NodesInsert(st, static_cast<std::size_t>(hint), node);
    else
        NodesAppend(st, node);
    return true;
}

}  // namespace

Flag16 MapPartStoreObject(MapPartWriteContext*, MapPartRec* part, const MapObject* o, std::int32_t row,
                          std::int32_t hint) {
    MapPartStorage* st = MapPartStorageOf(part);
    // Counted before the checks, so open scans end even if the object is then refused or skipped.
    if (st) st->changeCount++;
    int check = CheckStorable(o);
    if (check <= 0) return check < 0 ? 1 : 0;
    switch (part->storageKind) {
        case kStorageMapFile:
            if (!st || !MapTreeInsert(&st->map, o, row, PartStore, part)) return 0;
            break;
        case kStorageList:
            if (!st) return 0;
            if (hint == -3 || hint == -4) {
                // Hint -3 finds the node by its row number, while -4 takes `row` as a 1-based
                // position in the list, so 1 means node 0. The node keeps its own row number. If
                // there is no such node, the object goes on to the ordinary insert below.
                std::size_t i = hint == -3 ? FindNode(st, row) : static_cast<std::size_t>(row - 1);
                if (i < st->nodes.size()) {
                    MapObject* dst = NodeObject(st->nodes[i]);
                    ObjFreeData(dst);
                    if (!ObjCopy(o, dst)) return 0;
                    dst->rowId = st->nodes[i].row;
                    break;
                }
            }
            if (std::size_t m = FindNode(st, row);
                m < st->nodes.size() && NodeObject(st->nodes[m])->kind == kObjNone) {
                // The row's deletion mark gives way to its new object.
                MapObject* dst = NodeObject(st->nodes[m]);
                if (!ObjCopy(o, dst)) {
                    // The mark is restored after a failed copy, so the row still reads as deleted.
                    InitMapObject(dst, kObjNone);
                    return 0;
                }
                dst->rowId = row;
                break;
            }
            if (!ListInsert(st, o, row, hint)) return 0;
            break;
        case kStorageServer:
            return RefuseServer() ? 1 : 0;
        default:
            return 0;
    }
    // Reached only when the object was stored, so a failure leaves counters and extent alone.
    MapPartNoteObject(part, o);
    return 1;
}

Flag16 MapPartStoreSorted(MapPartWriteContext* ctx, MapPartRec* part, MapTreeAppendState* order,
                          const MapObject* o, std::int32_t row) {
    // Only a map file has a sorted append. Other parts ignore `order` and take the normal path,
    // where the hint of -1 appends.
    if (part->storageKind != kStorageMapFile) return MapPartStoreObject(ctx, part, o, row, -1);
    MapPartStorage* st = MapPartStorageOf(part);
    if (!st) return 0;
    st->changeCount++;
    int check = CheckStorable(o);
    if (check <= 0) return check < 0 ? 1 : 0;
    if (!MapTreeAppendSorted(&st->map, order, o, row, PartStore, part)) return 0;
    MapPartNoteObject(part, o);
    return 1;
}

// Removes a row's object and takes its classes off the counters. A row without an object counts as
// success. The extent is not reduced here.
Flag16 MapPartDeleteObject(MapPartWriteContext*, MapPartRec* part, std::int32_t row) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (st) st->changeCount++;
    ObjectKind oldKind = kObjNone;
    int counts[4] = {0, 0, 0, 0};
    bool removed = false;
    switch (part->storageKind) {
        case kStorageMapFile: {
            if (!st) return 0;
            std::int32_t address = 0;
            if (!PartLookup(row, &address, part)) return 1;  // the row has no object
            MemHandle h = nullptr;
            MapObject* old = nullptr;
            if (!NewMapObject(&h, &old, kObjNone, 0)) return 0;
            // The old object is fetched with its data before the delete, because the classes of a
            // collection depend on its parts and cannot be told from the kind alone.
            bool read =
                MapTreeFetchRow(&st->map, row, 1, PartLookup, part, nullptr, nullptr, old, nullptr) != 0;
            if (read) ClassCounts(old, counts);
            FreeMapObject(&h);
            if (!MapTreeDelete(&st->map, row, PartLookup, part, &oldKind)) return 0;
            // If the object could not be read, the kind that the delete reports still gives the
            // class: a polyline counts as one line.
            if (!read) {
                MapObject probe{};
                probe.kind = oldKind;
                ClassCounts(&probe, counts);
            }
            removed = oldKind != kObjNone;
            break;
        }
        case kStorageList: {
            if (!st) return 0;
            std::size_t i = FindNode(st, row);
            if (i == st->nodes.size()) return 1;
            MapObject* old = NodeObject(st->nodes[i]);
            if (old->kind == kObjNone) return 1;  // already a deletion mark
            ClassCounts(old, counts);
            if (part->flags & kMapPartRowCache) {
                // The node of a shared list carries the row's column values
                // elsewhere: it keeps its place with an empty object.
                ObjFreeData(old);
                InitMapObject(old, kObjNone);
            } else {
                FreeMapObject(&st->nodes[i].object);
                NodesErase(st, i);
            }
            removed = true;
            break;
        }
        case kStorageServer:
            return 1;
        default:
            return 0;
    }
    if (removed) {
        // Address 0 in the .ID makes PartLookup report that the row has no object.
        if (part->storageKind == kStorageMapFile) PartStore(row, 0, part);
        AddCounts(part, counts, -1);
        part->headerChanged = 1;
    }
    return 1;
}

// In a list the deletion stays visible as a node with an empty object, which MapPartRowEntry
// reports as 2. Other storage has no such mark and the object is simply deleted.
Flag16 MapPartMarkDeleted(MapPartWriteContext* ctx, MapPartRec* part, std::int32_t row) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (part->storageKind != kStorageList || !st) return MapPartDeleteObject(ctx, part, row);
    st->changeCount++;
    std::size_t i = FindNode(st, row);
    if (i < st->nodes.size()) {
        MapObject* old = NodeObject(st->nodes[i]);
        if (old->kind == kObjNone) return 1;
        int counts[4] = {0, 0, 0, 0};
        ClassCounts(old, counts);
        ObjFreeData(old);
        InitMapObject(old, kObjNone);
        AddCounts(part, counts, -1);
        part->headerChanged = 1;
        return 1;
    }
    MemHandle h = nullptr;
    MapObject* mark = nullptr;
    if (!NewMapObject(&h, &mark, kObjNone, 0)) return 0;
    // The row had no node, so a mark is appended for it. The counters stay as they are, since no
    // object was counted for this row.
    NodesAppend(st, MapListNode{h, row});
    return 1;
}

// Returns 0 if the row has no entry, 1 if it has an object and 2 if a list holds a deletion mark
// for it. FindNode gives the first node when a row has two.
int MapPartRowEntry(MapPartRec* part, std::int32_t row) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (!st) return 0;
    if (part->storageKind == kStorageList) {
        std::size_t i = FindNode(st, row);
        if (i == st->nodes.size()) return 0;
        return NodeObject(st->nodes[i])->kind == kObjNone ? 2 : 1;
    }
    if (part->storageKind == kStorageMapFile) {
        std::int32_t address = 0;
        return PartLookup(row, &address, part) && address ? 1 : 0;
    }
    return 0;
}

// Replaces a row's object, or stores it if a list has no node for the row. Empty text is skipped
// with success and leaves the old object in place. A server part reports success without doing
// anything.
Flag16 MapPartUpdateObject(MapPartWriteContext* ctx, MapPartRec* part, const MapObject* o, std::int32_t row,
                           std::int32_t hint) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (part->storageKind == kStorageServer) return 1;
    int check = CheckStorable(o);
    if (check <= 0) {
        if (st) st->changeCount++;
        return check < 0 ? 1 : 0;
    }
    if (part->storageKind == kStorageList && st) {
        std::size_t i = FindNode(st, row);
        // MapPartStoreObject raises the change count itself, so this path leaves before the
        // increment below.
        if (i == st->nodes.size()) return MapPartStoreObject(ctx, part, o, row, hint);
        st->changeCount++;
        MapObject* dst = NodeObject(st->nodes[i]);
        int counts[4];
        ClassCounts(dst, counts);
        // The copy is made before the old object is freed, and the old classes were counted above
        // while it still existed.
        MemHandle copy = ObjClone(o);
        if (!copy) return 0;  // the old object stays
        static_cast<MapObject*>(copy)->rowId = row;
        FreeMapObject(&st->nodes[i].object);
        st->nodes[i].object = copy;
        // The hint is tested against the size before the erase. With five nodes, moving node 1 to
        // hint 4 leaves four after the erase, so NodesInsert appends and the node ends at position
        // 4 as asked.
        if (hint >= 0 && static_cast<std::size_t>(hint) != i &&
            static_cast<std::size_t>(hint) < st->nodes.size()) {
            MapListNode n = st->nodes[i];
            NodesErase(st, i);
            NodesInsert(st, static_cast<std::size_t>(hint), n);
        }
        MapPartNoteObject(part, o);
        AddCounts(part, counts, -1);
        return 1;
    }
    if (part->storageKind != kStorageMapFile || !st) return 0;
    // The old object's classes leave the counters once the new one is in.
    int counts[4] = {0, 0, 0, 0};
    st->changeCount++;
    std::int32_t oldAddress = 0;
    // A row without an object leaves the counts at zero. An old object that cannot be read stops
    // the update before the file is changed, since its classes could not be taken off the
    // counters.
    if (PartLookup(row, &oldAddress, part) && oldAddress) {
        MemHandle h = nullptr;
        MapObject* old = nullptr;
        if (!NewMapObject(&h, &old, kObjNone, 0)) return 0;
        bool read = MapTreeFetchRow(&st->map, row, 0, PartLookup, part, nullptr, nullptr, old, nullptr) != 0;
        if (read) ClassCounts(old, counts);
        FreeMapObject(&h);
        if (!read) return 0;
    }
    ObjectKind oldKind = kObjNone;
    if (!MapTreeReplace(&st->map, o, row, PartLookup, part, PartStore, part, &oldKind)) return 0;
    MapPartNoteObject(part, o);
    AddCounts(part, counts, -1);
    return 1;
}

namespace {

// Passes whatever overlaps the rectangle. ScanNext calls it for the whole extent with 0 as second
// argument and for a list object with 1; the argument makes no difference here.
int RectFilter(const IntRect* rect, int, void* data) {
    return RectsOverlap(rect, static_cast<const IntRect*>(data)) ? 1 : 0;
}

}  // namespace

Flag16 MapPartScanOpen(MapPartScan* scan, MapPartRec* part) {
    *scan = MapPartScan{};
    scan->part = part;
    MapPartStorage* st = MapPartStorageOf(part);
    // Remembers the state of the part. Any later store, delete, update or reload raises the part's
    // count, and ScanNext then stops.
    scan->changeCount = st ? st->changeCount : 0;
    MapTreeScanInit(&scan->tree, 0);
    if (part->storageKind == kStorageServer) return RefuseServer() ? 1 : 0;
    return 1;
}

Flag16 MapPartScanOpenRect(MapPartScan* scan, MapPartRec* part, const IntRect* rect) {
    if (!MapPartScanOpen(scan, part)) return 0;
    scan->rect = *rect;
    scan->hasRect = true;
    scan->filter = RectFilter;
    // The filter points into the scan itself, so an open rectangle scan must not be copied or
    // moved to another address. The caller's rectangle is copied and need not live on.
    scan->filterData = &scan->rect;
    return 1;
}

Flag16 MapPartScanOpenArea(MapPartScan* scan, MapPartRec* part, const IntRect* rect) {
    return MapPartScanOpenRect(scan, part, rect);
}

// Replaces the filter but leaves `rect` and `hasRect`, so a feed is still asked for the rectangle
// of the scan. Set it before the first ScanNext, which tests the whole extent only once.
void ScanSetFilter(MapPartScan* scan, MapFilterFn filter, void* data) {
    scan->filter = filter;
    scan->filterData = data;
}

// Returns 1 with the next object that passes the filter. The end of the scan, a failure and a part
// changed since the scan was opened all return 0. For a list, `position` is the index of the node,
// counted from 0.
Flag16 MapPartScanNext(MapPartScan* scan, int withData, MapObject* object, std::int32_t* position) {
    if (position) *position = 0;
    MapPartRec* part = scan->part;
    MapPartStorage* st = MapPartStorageOf(part);
    if (!st || st->changeCount != scan->changeCount) return 0;
    // A list with a feed is filled on the first step, for the scan's rectangle or, with a null
    // pointer, for no particular one. Objects added through MapPartFeedObject do not raise the
    // change count, so the scan goes on over them.
    if (!scan->fed && part->feed && part->storageKind == kStorageList) {
        scan->fed = true;
        if (!part->feed->area(part, scan->hasRect ? &scan->rect : nullptr, part->feedData)) return 0;
    }
    if (!scan->boundsAsked) {
        scan->boundsAsked = true;
        // If the filter refuses the whole extent, both the list position and the tree cursor are
        // set to finished, so later calls find nothing without asking again.
        if (scan->filter && !scan->filter(&part->extent, 0, scan->filterData)) {
            scan->next = st->nodes.size();
            scan->tree.started = true;
            scan->tree.cursor.top = -1;
            return 0;
        }
    }
    if (part->storageKind == kStorageMapFile)
        return MapTreeSearchNext(&scan->tree, &st->map, withData, scan->filter, scan->filterData, object,
                                 position);
    if (part->storageKind != kStorageList) return 0;
    while (scan->next < st->nodes.size()) {
        // The position moves on before the tests, so a skipped node is not visited again.
        std::size_t i = scan->next++;
        const MapObject* o = NodeObject(st->nodes[i]);
        if (o->kind == kObjNone) continue;
        if (scan->filter && !scan->filter(&o->bounds, 1, scan->filterData)) continue;
        if (object) {
            // The target's old data is freed before the copy, so `object` must be an initialised
            // map object and can be reused from call to call.
            ObjFreeData(object);
            if (!ObjCopy(o, object)) return 0;
        }
        if (position) *position = static_cast<std::int32_t>(i);
        return 1;
    }
    return 0;
}

// Fetches one row under the scan's filter without moving the scan. No object, a deletion mark and
// a refusal by the filter all return 0. Unlike ScanNext it does not compare the change count.
Flag16 MapPartScanFetch(MapPartScan* scan, std::int32_t row, int withData, MapObject* object) {
    MapPartRec* part = scan->part;
    MapPartStorage* st = MapPartStorageOf(part);
    if (!st) return 0;
    if (part->storageKind == kStorageMapFile)
        return MapTreeFetchRow(&st->map, row, withData, PartLookup, part, scan->filter, scan->filterData,
                               object, nullptr);
    if (part->storageKind != kStorageList) return 0;
    std::size_t i = FindNode(st, row);
    // A row missing from the list is asked from the feed, which may add it, so the lookup is
    // repeated afterwards.
    if (i == st->nodes.size() && part->feed) {
        if (!part->feed->row(part, row, part->feedData)) return 0;
        i = FindNode(st, row);
    }
    if (i == st->nodes.size()) return 0;
    const MapObject* o = NodeObject(st->nodes[i]);
    if (o->kind == kObjNone) return 0;
    if (scan->filter && !scan->filter(&o->bounds, 1, scan->filterData)) return 0;
    if (object) {
        ObjFreeData(object);
        if (!ObjCopy(o, object)) return 0;
    }
    return 1;
}

// Adds a clone of the object for a feed. Counters, extent, header flag and change count are left
// alone on purpose: a running scan has to carry on over what it has just asked for.
Flag16 MapPartFeedObject(MapPartRec* part, const MapObject* o, std::int32_t row) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (!st || part->storageKind != kStorageList || !o || o->kind == kObjNone) return 0;
    MemHandle h = ObjClone(o);
    if (!h) return 0;
    static_cast<MapObject*>(h)->rowId = row;
    NodesAppend(st, MapListNode{h, row});
    return 1;
}

void MapPartFeedReset(MapPartRec* part) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (!st || part->storageKind != kStorageList) return;
    // The objects are freed by hand because the nodes hold only handles. The raised change count
    // then ends scans whose positions referred to the old list.
    for (MapListNode& n : st->nodes) FreeMapObject(&n.object);
    st->nodes.clear();
    st->rowAtValid = false;
    st->changeCount++;
}

void MapPartScanClose(MapPartScan* scan) {
    *scan = MapPartScan{};
}

namespace {

using MovedRows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Takes the place of PartStore while packing. The new addresses are gathered in memory, so the old
// .ID stays untouched until the pack has succeeded.
int CollectMoved(std::int32_t row, std::int32_t address, void* data) {
    static_cast<MovedRows*>(data)->push_back({row, address});
    return 1;
}

// The .ID functions take their file as a data pointer, so the handle travels as the pointer's
// value and must not be dereferenced.
void* IdData(FileHandle h) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(h));
}

// A fresh .ID under a temporary name beside the old one, filled from `moved`.
FileHandle WriteFreshId(const MapPartRec* part, const MovedRows& moved, char* tempPath) {
    char folder[kPathSize] = {};
    FileGetFolder(part->idFile, folder);
    // Using the folder of the old .ID lets the later rename stay within one folder.
    if (!TempFileName(tempPath, folder[0] ? folder : nullptr)) return 0;
    FileHandle h = FileNewHandleAny(tempPath, kFileKindAnyName);
    if (h <= 0) {
        PathRemove(tempPath);
        return 0;
    }
    bool ok = FileOpen(h, kFileAccessCreate, nullptr) >= 0;
    for (const auto& m : moved)
        if (ok && !IdFileWrite(m.first, m.second, IdData(h))) ok = false;
    // Rows up to the last one read as "no object" rather than past the end.
    std::int32_t last = part->owner ? part->owner->file.rowCount : 0;
    std::int32_t pos = 0;
    // If the last row of the table has no address, a 0 is written for it so that the file reaches
    // that far. With 10 rows and the last moved object in row 7, row 10 is written as 0.
    if (ok && last > 0 && !IdFileRead(last, &pos, IdData(h)) && pos == 0 && !IdFileWrite(last, 0, IdData(h)))
        ok = false;
    // Flushed and checked before closing, so that a failure while writing out is noticed and the
    // fresh file is thrown away rather than swapped in.
    if (ok) ok = CacheFlush(h) != 0;
    if (FileClose(h) != 0) ok = false;
    if (!ok) {
        FileDelete(h);
        FileRelease(h);
        return 0;
    }
    return h;
}

}  // namespace

Flag16 MapPartPack(MapPartRec* part) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (!part || part->storageKind != kStorageMapFile || !st) return 1;
    if (!MapPartOpen(part, kFileAccessUpdate)) return 0;
    // Without an .ID there is no index to replace, so the pack reports straight to PartStore.
    if (part->idFile <= 0) {
        Flag16 ok = MapTreePack(&st->map, part, PartStore, part);
        if (!MapPartClose(part)) ok = 0;
        return ok;
    }
    char mapPath[kPathSize] = {}, idPath[kPathSize] = {}, temp[kPathSize] = {};
    FileGetPath(st->map.file, mapPath);
    FileGetPath(part->idFile, idPath);
    MovedRows moved;
    // If the pack fails, the collected addresses are dropped and the old .ID is left as it was.
    if (!MapTreePack(&st->map, part, CollectMoved, &moved)) {
        MapPartClose(part);
        return 0;
    }
    // The map file is replaced now; its addresses must reach an .ID file.
    bool swapped = false;
    if (FileHandle fresh = WriteFreshId(part, moved, temp)) {
        // The old .ID is flushed and closed and the cached content of both files dropped before
        // the rename, so that nothing cached from the old file is used for the new one.
        CacheFlush(part->idFile);
        FileCloseNow(part->idFile);
        CacheDropFile(part->idFile);
        CacheDropFile(fresh);
        swapped = PathRename(temp, idPath) == 0;
        if (!swapped) FileDelete(fresh);
        FileRelease(fresh);
    }
    Flag16 ok = 1;
    if (!swapped) {
        // Rows without an object were already zeroed in the old .ID, so the
        // new addresses can still be written into it in place.
        for (const auto& m : moved)
            if (ok && !IdFileWrite(m.first, m.second, IdData(part->idFile))) ok = 0;
        // At this point the map file has its new layout but the .ID lacks some of the new
        // addresses, so the message names both files.
        if (!ok) ReportError(kSevError, kMsgPackedRowIndexWriteFailed, idPath, mapPath);
    }
    if (!MapPartClose(part)) ok = 0;
    return ok;
}

Flag16 MapPartRename(MapPartRec* part, const char* newPath) {
    MapPartStorage* st = MapPartStorageOf(part);
    if (!part || !newPath) return 0;
    if (part->storageKind != kStorageMapFile || !st) return 1;
    char oldId[kPathSize] = {};
    bool hasId = part->idFile > 0;
    // The .ID is renamed first and its old path kept, so that it can be renamed back if the map
    // file cannot follow. Storage without a map file has nothing to rename and succeeds.
    if (hasId && !MapPartIdRename(part, newPath, -1, oldId)) return 0;
    if (!FileRenameHandle(&st->map.file, newPath, kMapFileKind)) {
        if (hasId) MapPartIdRename(part, oldId, -1, nullptr);
        return 0;
    }
    return 1;
}

// Writes a number right-aligned in a field of `width` characters, first pulling values outside the
// field's range back to its edge. A negative `decimals` is treated as 0.
void FormatFixedDecimal(char* buffer, int width, int decimals, double value) {
    double limit, step;
    if (decimals > 0) {
        limit = std::pow(10.0, width - decimals - 1);
        // The step keeps a clipped value within about 15 digits, which a double can hold. For
        // width 10 and 2 decimals, 10000000 becomes 9999999.99. For width 18 and 4 decimals the
        // step is 0.01 instead of 0.0001.
        int k = decimals < decimals + 16 - width ? decimals : decimals + 16 - width;
        step = std::pow(10.0, -k);
    } else {
        limit = std::pow(10.0, width);
        // Without decimals the step is 1 up to width 15, so width 5 clips to 99999; at width 17 it
        // is 100.
        step = std::pow(10.0, width - 15 > 0 ? width - 15 : 0);
    }
    // The negative limit is a tenth of the positive one because the minus sign takes a character:
    // with width 10 and 2 decimals the lowest clipped value is -999999.99.
    if (value >= limit)
        value = limit - step;
    else if (value <= -(limit / 10))
        value = step - limit / 10;
    if (decimals > 0) value = RoundToStep(value, std::pow(10.0, -decimals));
    std::sprintf(buffer, "%*.*f", width, decimals > 0 ? decimals : 0, value);
}

// Tells whether the style tables would give an incomplete or ambiguous picture of the objects in
// use. A feed that supplies its own styles is taken as complete.
Flag16 MapPartStylesIncomplete(const MapPartRec* part) {
    if (!part || part->storageKind == kStorageServer || part->storageKind == 0) return 0;
    if (part->feed && part->feed->styles) return 0;
    // Lines and area borders share the pen table, so with both present a pen's use count cannot be
    // split between them.
    if (part->counterC > 0 && part->counterB > 0) return 1;
    const MapPartStorage* st = MapPartStorageOf(part);
    if (part->storageKind != kStorageMapFile || !st) {
        // Without a map file there are no tables to read, so any point, line or area object makes
        // the list incomplete.
        return part->counterA + part->counterB + part->counterC > 0 ? 1 : 0;
    }
    const MapFileState& mf = st->map;
    // Area objects carry border pens the brush table does not tell apart.
    if (part->counterC > 0 && !mf.pens.empty()) return 1;
    // Point objects need symbol entries to be listed, and font or bitmap names lie in a table that
    // MapFileCollectStyles does not read.
    if (part->counterA > 0 && (mf.symbols.empty() || !mf.fonts.empty())) return 1;
    return 0;
}

Flag16 MapPartStyleList(MapPartRec* part, StyleListRec* list) {
    // The feed is asked first, whatever the storage kind, because a list part has no style tables
    // of its own.
    if (part && list && part->feed && part->feed->styles)
        return part->feed->styles(part, list, part->feedData);
    if (!part || !list || part->storageKind != kStorageMapFile) return 0;
    // The open also reads the tables again if another process rewrote the file, so the collected
    // styles are current. It is matched by the close below, whatever the collection returns.
    if (!MapPartOpen(part, kFileAccessRead)) return 0;
    MapPartStorage* st = MapPartStorageOf(part);
    Flag16 added = st ? MapFileCollectStyles(&st->map, part, list) : 0;
    MapPartClose(part);
    return added;
}
