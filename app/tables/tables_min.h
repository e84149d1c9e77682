#pragma once
// The least of the table engine's edit services that storing objects in rows
// needs: pending edits with their object slot, row writes of objects, new rows
// and a search cursor that fetches a row's object. Objects are held in memory
// per base table until the map-file storage exists.
#include <cstdint>

#include "core/types.h"
#include "tables/tablerec_min.h"

struct MapObject;

enum : int { kWriteUpdate = 2, kWriteDelete = 3, kWriteAdd = 4, kWriteObject = 12, kWriteObjectDelete = 13 };

struct SearchCursor {
    TableRec* table;
    BaseTableRec* base;
    std::int32_t next;
    MemHandle fetched;  // a copy of the last fetched object, owned by the cursor
};

// The object-carrying base table of a table (its number 0 reads as the last).
BaseTableRec* TableObjectBase(TableRec* table);

Flag16 TableBeginEdit(TableRec* table, BaseTableRec* baseTable, int mode);
Flag16 TableWriteRow(BaseTableRec* baseTable, std::int32_t row, int kind);
Flag16 TableInsertRows(TableRec* table, const void* dataList, void* none, int zero, std::int32_t* row);
// The header into which the object to be written is deep-copied; null without an edit.
MapObject* PendingEditObjectSlot(BaseTableRec* baseTable);
// Frees a base table's pending edit and the objects held for it.
void PendingEditMinFree(BaseTableRec* baseTable);

Flag16 SearchCursorOpen(SearchCursor* cursor, TableRec* table);
// The object of one row (0 when the row has none); the object stays valid until
// the next fetch or the close.
Flag16 SearchCursorFetch(SearchCursor* cursor, std::int32_t row, int withData, MapObject** object);
void SearchCursorClose(SearchCursor* cursor);
