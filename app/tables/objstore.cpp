/*
 * Stores a map object in a table row or deletes a row's object, then has the areas that changed
 * drawn again. Both entry points find the base table that carries the objects, drop the node
 * selection and state word that the edit makes stale, and begin an edit. They read the row's old
 * object through a search cursor before writing, because its bounds cannot be read once the write
 * has replaced it. A new object goes into the base's pending edit slot first, and TableWriteRow
 * then writes the row.
 */
#include "tables/objstore.h"

#include "coordsys/coordsys.h"
#include "core/basics.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/hooks.h"
#include "tables/observe.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"

namespace {

constexpr std::uint32_t kTextFlagLayout = 0x100;
// The caller begins the undoable change; a store inside it must not start another.
constexpr int kEditModeObjects = 0;

// True when the selection belongs to this table and holds exactly one row, whose id goes to *row.
// In the other cases *row is left alone. Both hooks are optional; if either is missing the answer
// is false.
bool SelectionHoldsOnly(TableRec* table, std::int32_t* row) {
    if (!TablesUp().storeSelectionTable || !TablesUp().storeSelectionRows ||
        TablesUp().storeSelectionTable() != table)
        return false;
    const IdSet* rows = TablesUp().storeSelectionRows();
    if (!rows || IdSetCount(rows) != 1) return false;
    std::int32_t first = 0;
    IdSetFirstLast(rows, &first, nullptr, nullptr);
    if (row) *row = first;
    return true;
}

// The table is compared first, since a row id alone does not say which table it belongs to.
bool RowSelected(TableRec* table, std::int32_t row) {
    if (!TablesUp().storeSelectionTable || !TablesUp().storeSelectionRows ||
        TablesUp().storeSelectionTable() != table)
        return false;
    return IdSetContains(TablesUp().storeSelectionRows(), row) != 0;
}

// The area of a rectangle in longitude/latitude (or coordinates for non-earth systems).
DRect GeoArea(BaseTableRec* base, const IntRect& r) {
    IntPoint corners[2] = {{r.x1, r.y1}, {r.x2, r.y2}};
    DPoint out[2];
    CSysIntToLonLat(corners, out, &base->mapPart.coordsys, 2);
    DRect a;
    DRectFromPoints(&a, &out[0], &out[1]);
    return a;
}

// The base record's object state word is stale once an object edit begins.
void ClearObjectState(BaseTableRec* base) {
    if (base->objectState == 1) base->objectStateWord = 0;
}

// Editing a row outside the selection leaves the node selection as it is.
void ClearNodeSelection(TableRec* table, std::int32_t row) {
    if (TablesUp().nodeSelActive && TablesUp().nodeSelActive() && RowSelected(table, row) &&
        TablesUp().nodeSelClear)
        TablesUp().nodeSelClear();
}

// Sets the same row as the selection again after a write, but only when it is the single selected
// row. A selection of several rows is left alone.
void Reselect(TableRec* table, std::int32_t row) {
    std::int32_t only = 0;
    if (SelectionHoldsOnly(table, &only) && only == row && TablesUp().selectionSetRow)
        TablesUp().selectionSetRow(table, row);
}
}  // namespace

// A positive row has its object replaced. Otherwise the object goes to the single selected row if
// that has none, or to a new row. The caller's object is changed too: it gets the row id, and in a
// layout table a text also gets the layout flag.
Flag16 ObjStoreInTableRow(TableRec* table, std::int32_t row, MapObject* object, void*,
                          const IntRect* previousBounds, std::int32_t tag) {
    if (!table || !object) return 0;
    BaseTableRec* base = TableObjectBase(table);
    if (!base) return 0;
    // Layout tables lay their texts out again; frames belong only there.
    if (table->specialKind == 2) {
        if (object->kind == kObjText) {
            object->u.text.flags |= kTextFlagLayout;
            TableTell(&TableObserverOps::layoutTextStored, table, object);
        }
    } else if (object->kind == kObjFrame) {
        // This refusal comes before TableBeginEdit, so a rejected frame leaves no edit begun.
        ReportError(kSevError, kMsgLayoutFrameNeedsLayout);
        return 0;
    }
    // An edit of the selected row ends the node-range selection.
    if (row > 0) ClearNodeSelection(table, row);
    ClearObjectState(base);
    if (!TableBeginEdit(table, base, kEditModeObjects)) return 0;
    // The old object of the row, for the redraw.
    bool haveOld = false;
    IntRect oldBounds{0, 0, 0, 0};
    DRect oldArea{0, 0, 0, 0};
    bool oldWasFrame = false, oldFramedWindow = false;
    std::int32_t oldWindow = 0;
    // Keeps only the old object's bounds, area and frame window, so the fetched object can be
    // freed here. InitMapObject must come first because ObjFreeData runs even when the cursor did
    // not open or the fetch failed.
    auto noteOld = [&](std::int32_t r) {
        SearchCursor c;
        MapObject old;
        InitMapObject(&old, kObjNone);
        bool has = SearchCursorOpen(&c, table) && SearchCursorFetch(&c, r, 1, &old, nullptr);
        if (has) {
            haveOld = true;
            oldBounds = old.bounds;
            oldArea = GeoArea(base, oldBounds);
            oldWasFrame = old.kind == kObjFrame;
            oldWindow = oldWasFrame ? old.u.frame.window : 0;
            oldFramedWindow = oldWasFrame && oldWindow != 0;
        }
        ObjFreeData(&old);
        SearchCursorClose(&c);
        return has;
    };
    // Taken before row can be changed below. The notifications at the end depend on what the
    // caller passed, not on the row finally used.
    bool rowGiven = row > 0;
    if (rowGiven) {
        noteOld(row);
    } else {
        std::int32_t only = 0;
        // A lone selected row is filled only when it has no object yet. If row 12 is the only one
        // selected and is empty, row becomes 12; if it already has an object, row stays unset and
        // a new row is made.
        if (SelectionHoldsOnly(table, &only)) {
            SearchCursor c;
            MapObject o;
            InitMapObject(&o, kObjNone);
            bool hasObject = SearchCursorOpen(&c, table) && SearchCursorFetch(&c, only, 0, &o, nullptr);
            ObjFreeData(&o);
            SearchCursorClose(&c);
            bool canMove = true;
            if (!hasObject && TablesUp().canMoveToRow) {
                // The hook is asked only while the table is held; failing to acquire the table
                // counts as a refusal.
                canMove = AcquireTable(table) && TablesUp().canMoveToRow(table, only);
                ReleaseTable(table);
            }
            if (!hasObject && canMove) row = only;
        }
    }
    // True when a frame appears, disappears or shows another window. A frame on window 5 replaced
    // by one on window 5 gives false, even if it moved; a text replacing that frame gives true.
    bool frameChanged = (oldWasFrame || object->kind == kObjFrame) &&
                        (!oldWasFrame || object->kind != kObjFrame || oldWindow != object->u.frame.window);
    // Without a row a new one is made, unless the table is read-only.
    bool stored = false;
    if (row <= 0) {
        if (base->readOnly) {
            ReportError(kSevError, kMsgReadOnly);
        } else {
            // The new row's number comes back in row, so the store below handles new and existing
            // rows alike.
            if (!TableInsertRows(table, nullptr, nullptr, 0, &row)) return 0;
        }
    }
    if (row > 0) {
        object->rowId = row;
        MapObject* slot = PendingEditObjectSlot(base);
        if (!slot) return 0;
        // The slot may still hold an object from an earlier edit, whose data must be freed before
        // the copy overwrites it.
        ObjFreeData(slot);
        // After a failed copy the slot is reset to an empty object, so that no partial copy stays
        // in the edit record.
        if (!ObjCopy(object, slot)) {
            ObjFreeData(slot);
            InitMapObject(slot, kObjNone);
            return 0;
        }
        base->edit->tag = static_cast<std::uint32_t>(tag);
        if (!TableWriteRow(base, row, kWriteObject)) return 0;
        stored = true;
    }
    bool boundsChanged = !haveOld || !RectsEqual(oldBounds, object->bounds);
    DRect newArea = GeoArea(base, object->bounds);
    // Redraw what changed.
    if ((haveOld && boundsChanged) || !previousBounds) {
        if (haveOld) NotifyTableChanged(table, &oldArea, nullptr, nullptr, 0);
    }
    // A row the caller did not name, stored with tag -1, is announced by objectStored instead of
    // the change notifications.
    if (rowGiven || tag != -1) {
        // If previousBounds equals the new bounds, nothing is sent. If it was (0,0,10,10) and the
        // object is now at (5,0,15,10), the new area is sent with code 0 and then the previous one
        // with code 4.
        bool prevSame = previousBounds && RectsEqual(*previousBounds, object->bounds);
        if (!(previousBounds && prevSame)) NotifyTableChanged(table, &newArea, object, nullptr, 0);
        if (previousBounds && !prevSame) {
            DRect prevArea = GeoArea(base, *previousBounds);
            NotifyTableChanged(table, &prevArea, object, nullptr, 4);
        }
    } else if (stored) {
        TableTell(&TableObserverOps::objectStored, table, row, &newArea, object);
    }
    if (frameChanged) NotifyTableLayers(table, -1, 255);
    if (oldFramedWindow) TableTell(&TableObserverOps::frameWindowChanged, table);
    if (stored) Reselect(table, row);
    return 1;
}

// A row without an object gives 1 with nothing written; otherwise the result is that of
// TableWriteRow.
Flag16 ObjDeleteFromTableRow(TableRec* table, std::int32_t row, void*) {
    if (!table || row <= 0) return 0;
    BaseTableRec* base = TableObjectBase(table);
    if (!base) return 0;
    ClearNodeSelection(table, row);
    ClearObjectState(base);
    if (!TableBeginEdit(table, base, kEditModeObjects)) return 0;
    SearchCursor c;
    if (!SearchCursorOpen(&c, table)) {
        SearchCursorClose(&c);
        return 0;
    }
    MapObject old;
    InitMapObject(&old, kObjNone);
    Flag16 result = 1;
    bool has = SearchCursorFetch(&c, row, 1, &old, nullptr) != 0;
    SearchCursorClose(&c);
    if (has) {
        DRect area = GeoArea(base, old.bounds);
        // The area is announced before the delete is written, while a store announces its areas
        // after the write.
        NotifyTableChanged(table, &area, nullptr, nullptr, 0);
        if (old.kind == kObjFrame && old.u.frame.window)
            TableTell(&TableObserverOps::frameWindowChanged, table);
        result = TableWriteRow(base, row, kWriteObjectDelete);
    }
    ObjFreeData(&old);
    Reselect(table, row);
    return result;
}
