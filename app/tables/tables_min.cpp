/*
 * Keeps the map objects of base tables in process memory, found by base record address and then by
 * row number, and provides the edit and search calls over them. An edit starts with
 * TableBeginEdit, the caller fills the object from PendingEditObjectSlot, and TableWriteRow stores
 * a clone of it under a row. Search cursors hand out clones of their own. PendingEditMinFree must
 * run before a base record is freed, or a new record at the same address would inherit its
 * objects.
 */
#include "tables/tables_min.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/mapobject.h"

namespace {
// Objects of a base table by row, and the slot of its pending edit.
struct ObjectStore {
    // Owns its handles: each must be freed before its entry is replaced or erased, as the map does
    // not do it.
    std::map<std::int32_t, MemHandle> rows;
    MapObject slot;
    bool slotUsed = false;
};
std::map<const BaseTableRec*, ObjectStore>* gStores = nullptr;

// With create false this is a pure lookup and may return null. The pointer stays good while other
// stores are added, since map nodes do not move, and ends when its own entry is erased.
ObjectStore* StoreOf(const BaseTableRec* b, bool create) {
    if (!gStores) {
        if (!create) return nullptr;
        gStores = new std::map<const BaseTableRec*, ObjectStore>();
    }
    auto it = gStores->find(b);
    if (it != gStores->end()) return &it->second;
    if (!create) return nullptr;
    ObjectStore& s = (*gStores)[b];
    InitMapObject(&s.slot, kObjNone);
    return &s;
}
}  // namespace

BaseTableRec* TableObjectBase(TableRec* table) {
    if (!table || table->baseCount <= 0) return nullptr;
    // objectBase counts from 1, and 0 or less picks the last base. With three bases, 0 gives
    // bases[2], 2 gives bases[1] and 4 gives null.
    int n = table->objectBase > 0 ? table->objectBase : table->baseCount;
    if (n > table->baseCount) return nullptr;
    return table->bases[n - 1];
}

Flag16 TableBeginEdit(TableRec* table, BaseTableRec* baseTable, int) {
    if (!table || !baseTable) return 0;
    // Beginning again during an edit keeps the pending one.
    if (!baseTable->edit) {
        auto* e = static_cast<PendingEdit*>(std::calloc(1, sizeof(PendingEdit)));
        if (!e) {
            ReportError(kSevError, 632);
            return 0;
        }
        baseTable->edit = e;
    }
    StoreOf(baseTable, true);
    return 1;
}

MapObject* PendingEditObjectSlot(BaseTableRec* baseTable) {
    if (!baseTable || !baseTable->edit) return nullptr;
    ObjectStore* s = StoreOf(baseTable, true);
    return &s->slot;
}

Flag16 TableWriteRow(BaseTableRec* baseTable, std::int32_t row, int kind) {
    if (!baseTable || !baseTable->edit || row <= 0) return 0;
    ObjectStore* s = StoreOf(baseTable, true);
    if (kind == kWriteObject) {
        // Cloned before the old object is touched, so a failed clone leaves the row as it was.
        MemHandle h = ObjCloneIf(&s->slot);
        if (!h) return 0;
        auto it = s->rows.find(row);
        if (it != s->rows.end()) FreeMapObject(&it->second);
        s->rows[row] = h;
        // The slot is emptied after each stored object, so it must be filled again before the next
        // write.
        ObjFreeData(&s->slot);
        InitMapObject(&s->slot, kObjNone);
        TableChangeCounterBump();
        return 1;
    }
    if (kind == kWriteObjectDelete) {
        auto it = s->rows.find(row);
        // Deleting from a row without an object still succeeds and raises the change counter.
        if (it != s->rows.end()) {
            FreeMapObject(&it->second);
            s->rows.erase(it);
        }
        TableChangeCounterBump();
        return 1;
    }
    return 1;
}

// Only counts the new row and ignores the values passed. With 10 rows the new one is number 11,
// worked out before appendedRows goes up.
Flag16 TableInsertRows(TableRec* table, const void*, void*, int, std::int32_t* row) {
    BaseTableRec* b = TableObjectBase(table);
    if (!b) return 0;
    if (b->readOnly || b->noNewRows) {
        ReportError(kSevError, 438);
        return 0;
    }
    std::int32_t r = TableRowCount(table) + 1;
    b->appendedRows++;
    if (row) *row = r;
    TableChangeCounterBump();
    return 1;
}

void PendingEditMinFree(BaseTableRec* baseTable) {
    if (!baseTable) return;
    if (ObjectStore* s = StoreOf(baseTable, false)) {
        for (auto& kv : s->rows) FreeMapObject(&kv.second);
        ObjFreeData(&s->slot);
        gStores->erase(baseTable);
    }
    std::free(baseTable->edit);
    baseTable->edit = nullptr;
}

Flag16 SearchCursorOpen(SearchCursor* c, TableRec* table) {
    // Clears without freeing, so a cursor still holding a fetched object must be closed first or
    // that object leaks.
    std::memset(c, 0, sizeof *c);
    BaseTableRec* b = TableObjectBase(table);
    if (!b) return 0;
    c->table = table;
    c->base = b;
    c->next = 1;
    return 1;
}

// The object handed out belongs to the cursor and lasts until its next fetch or close. A row
// without an object returns 0 with a null object.
Flag16 SearchCursorFetch(SearchCursor* c, std::int32_t row, int, MapObject** object) {
    if (object) *object = nullptr;
    FreeMapObject(&c->fetched);
    ObjectStore* s = c->base ? StoreOf(c->base, false) : nullptr;
    if (!s) return 0;
    auto it = s->rows.find(row);
    if (it == s->rows.end()) return 0;
    c->fetched = ObjCloneIf(static_cast<MapObject*>(it->second));
    if (!c->fetched) return 0;
    if (object) *object = static_cast<MapObject*>(c->fetched);
    return 1;
}

void SearchCursorClose(SearchCursor* c) {
    FreeMapObject(&c->fetched);
    std::memset(c, 0, sizeof *c);
}
