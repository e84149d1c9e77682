#include "tables/searchcursor.h"

#include <cstdint>
#include <cstring>

#include "core/file.h"
#include "geometry/mapobject.h"
#include "kestrel/value.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/tables_min.h"

namespace {

// A base table without any storage kind carries no objects.
BaseTableRec* ObjectBaseWithMap(TableRec* table) {
    BaseTableRec* b = TableObjectBase(table);
    if (!b || b->mapPart.storageKind == 0) return nullptr;
    return b;
}

Flag16 OpenCommon(MapSearchCursor* c, TableRec* table, const IntRect* rect) {
    *c = MapSearchCursor{};
    c->table = table;
    c->rowTable = table;
    BaseTableRec* b = ObjectBaseWithMap(table);
    if (!b) return 1;
    c->base = b;
    c->baseCopy = b;
    c->part1 = &b->mapPart;
    if (b->edit && !b->bypassEdit) {
        c->edit = b->edit;
        c->editCopy = b->edit;
        c->part2 = b->edit->mapPart;
    }
    if (!MapPartOpen(c->part1, kFileAccessRead)) {
        MapSearchCursorClose(c);
        return 0;
    }
    c->flags |= kCursorOpenedPart;
    if (table->kind == kTableQuery) {
        c->flags |= kCursorRowIdMode;
        c->rowCounter = 0;
        if (!AcquireTable(table)) {
            MapSearchCursorClose(c);
            return 0;
        }
        c->flags |= kCursorAcquired;
    }
    bool ok = rect ? MapPartScanOpenRect(&c->scan1, c->part1, rect) : MapPartScanOpen(&c->scan1, c->part1);
    if (ok && c->part2)
        ok = rect ? MapPartScanOpenRect(&c->scan2, c->part2, rect) : MapPartScanOpen(&c->scan2, c->part2);
    if (!ok) {
        MapSearchCursorClose(c);
        return 0;
    }
    return 1;
}

Flag16 HasCounter(const MapSearchCursor* c, std::int32_t MapPartRec::*counter) {
    if (c->part1 && c->part1->*counter > 0) return 1;
    return c->part2 && c->part2->*counter > 0 ? 1 : 0;
}

// Row ids of a query result: one 32-bit id per source table in each record.
Flag16 NextRowIdRow(MapSearchCursor* c, int withData, MapObject* object, std::int32_t* position) {
    TableRec* t = c->table;
    std::int32_t width = t->sourceCount > 0 ? t->sourceCount : 1;
    std::int32_t column = t->objectBase > 0 ? t->objectBase - 1 : width - 1;
    if (column >= width) return 0;
    while (c->rowCounter < t->resultRows) {
        ++c->rowCounter;
        std::int64_t offset = (static_cast<std::int64_t>(c->rowCounter - 1) * width + column) * 4;
        if (offset > INT32_MAX || FileSeek(t->rowIdFile, static_cast<std::int32_t>(offset), 0) < 0) continue;
        std::uint8_t bytes[4];
        if (FileRead(t->rowIdFile, bytes, 4) != 4) continue;
        std::int32_t row = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
        if (row <= 0) continue;
        if (MapSearchCursorFetch(c, row, withData, object, position)) return 1;
    }
    return 0;
}

}  // namespace

Flag16 MapSearchCursorOpen(MapSearchCursor* cursor, TableRec* table) {
    return OpenCommon(cursor, table, nullptr);
}

Flag16 MapSearchCursorOpenRect(MapSearchCursor* cursor, TableRec* table, const IntRect* rect) {
    if (!rect) {
        *cursor = MapSearchCursor{};
        return 0;
    }
    return OpenCommon(cursor, table, rect);
}

int MapSearchCursorRowState(MapSearchCursor* c, std::int32_t row) {
    PendingEdit* e = c->edit;
    if (!e) return kCursorRowUntouched;
    if (e->index && e->indexColumn && e->key.bytes && e->key.width >= 5) {
        // The edit's object records sort after the row's data records: look
        // for the first record of the row from the object-lookup kind on.
        char* t = const_cast<char*>(ValueText(&e->key.cell));
        if (t && IndexFileOpenMode(e->index, 1)) {
            std::uint8_t enc[5];
            KeyEncodeInt32(row, enc);
            enc[4] = kEditObjectLookup;
            std::memcpy(t, enc, 5);
            IndexFindEntry(e->index, e->indexColumn, &e->key);
            const auto* got = static_cast<const std::uint8_t*>(e->indexColumn->key.bytes);
            int state = kCursorRowUntouched;
            if (got && e->indexColumn->key.row != 0 && std::memcmp(got, enc, 4) == 0 &&
                (got[4] == kEditObjectWritten || got[4] == kEditObjectDeleted))
                state = got[4];
            IndexFileClose(e->index);
            return state;
        }
    }
    // Without an index the edit's own map part says which rows it replaces.
    if (!c->part2) return kCursorRowUntouched;
    MapObject probe;
    InitMapObject(&probe, kObjNone);
    // Asked without the filter: an edited object outside the search rectangle
    // still makes the stored one stale.
    MapFilterFn filter = c->scan2.filter;
    c->scan2.filter = nullptr;
    int state = MapPartScanFetch(&c->scan2, row, 0, &probe) ? kCursorRowEdited : kCursorRowUntouched;
    c->scan2.filter = filter;
    ObjFreeData(&probe);
    return state;
}

Flag16 MapSearchCursorNext(MapSearchCursor* c, int withData, MapObject* object, std::int32_t* position) {
    if (position) *position = 0;
    if (!c->part1 || !object) return 0;
    if (c->flags & kCursorRowIdMode) return NextRowIdRow(c, withData, object, position);
    while (MapPartScanNext(&c->scan1, withData, object, position)) {
        if (!c->edit) return 1;
        int state = MapSearchCursorRowState(c, object->rowId);
        if (state != kCursorRowEdited && state != kCursorRowDeleted) return 1;
    }
    if (c->part2 && MapPartScanNext(&c->scan2, withData, object, position)) return 1;
    return 0;
}

Flag16 MapSearchCursorFetch(MapSearchCursor* c, std::int32_t row, int withData, MapObject* object,
                            std::int32_t* position) {
    if (position) *position = 0;
    int state = c->edit ? MapSearchCursorRowState(c, row) : kCursorRowUntouched;
    if (state == kCursorRowEdited && c->part2) return MapPartScanFetch(&c->scan2, row, withData, object);
    if (c->part1 && state != kCursorRowDeleted) return MapPartScanFetch(&c->scan1, row, withData, object);
    return 0;
}

void MapSearchCursorSetFilter(MapSearchCursor* c, MapFilterFn filter, void* data) {
    MapPartScanSetFilter(&c->scan1, filter, data);
    if (c->part2) MapPartScanSetFilter(&c->scan2, filter, data);
}

void MapSearchCursorGetFilter(const MapSearchCursor* c, MapFilterFn* filter, void** data) {
    if (filter) *filter = c->scan1.filter;
    if (data) *data = c->scan1.filterData;
}

Flag16 MapSearchCursorHasCounterA(const MapSearchCursor* c) {
    return HasCounter(c, &MapPartRec::counterA);
}
Flag16 MapSearchCursorHasCounterB(const MapSearchCursor* c) {
    return HasCounter(c, &MapPartRec::counterB);
}
Flag16 MapSearchCursorHasCounterC(const MapSearchCursor* c) {
    return HasCounter(c, &MapPartRec::counterC);
}

Flag16 MapSearchCursorClose(MapSearchCursor* c) {
    MapPartScanClose(&c->scan1);
    MapPartScanClose(&c->scan2);
    if ((c->flags & kCursorOpenedPart) && c->part1) MapPartClose(c->part1);
    if ((c->flags & kCursorAcquired) && c->rowTable) ReleaseTable(c->rowTable);
    *c = MapSearchCursor{};
    return 0;
}
