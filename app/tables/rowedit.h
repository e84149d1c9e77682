#pragma once
// Pending edits of a base table: changes are held in an edit record (a
// private data file, a row map and a private map part) until they are
// committed into the table's own files or rolled back. Readers see them
// through FetchRow and the search cursor.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "values/value.h"

struct BaseTableRec;
struct TableRec;
struct MapObject;
struct PendingEdit;

// Kinds of one change written by TableWriteRow.
enum : int { kWriteUpdate = 2, kWriteDelete = 3, kWriteAdd = 4, kWriteObject = 12, kWriteObjectDelete = 13 };

// Row-map entry kinds besides those of tables/tablerec.h.
enum : std::uint8_t { kEditRowStart = 1, kEditFreeRow = 127 };

// The base record that carries a table's objects: the one it names, else its last.
BaseTableRec* TableObjectBase(TableRec* table);

// Prepares a change of the given undo kind (0: not undoable); makes the edit
// record on the first change. 0 after a report.
Flag16 TableBeginEdit(TableRec* table, BaseTableRec* baseTable, int kind);
// One change of a row: kWriteUpdate/kWriteAdd take the new values from the
// edit record's columns, kWriteObject the object from its object buffer.
Flag16 TableWriteRow(BaseTableRec* baseTable, std::int32_t row, int kind);
// Writes the pending edits into the table's files. A failed commit keeps
// the edits pending. A table without edits commits at once.
Flag16 TableCommit(BaseTableRec* baseTable, int serverOption);
// Throws the pending edits away; 0 when there were none.
Flag16 TableRollback(BaseTableRec* baseTable);
// Before a table opens: when a commit of it was cut short (its marker is
// still beside the definition), the files it wrote get their copies back.
Flag16 TableCommitRecover(const char* definitionPath);
// The number for a row about to be appended (the appended-rows count rises).
std::int32_t NextNewRowNumber(BaseTableRec* baseTable);
// The row's first row-map entry of a kind from `fromKind` on: 1 with its kind
// and value, else 0. mapOpen: the caller holds the row map open.
Flag16 EditRowMapFind(PendingEdit* edit, std::int32_t row, std::uint8_t fromKind, std::uint8_t* kind,
                      std::int32_t* value, int mapOpen);
// kEditObjectWritten or kEditObjectDeleted when the row's object changed in the edit, else 0.
int EditRecordRowState(PendingEdit* edit, std::int32_t row);
// The edit record's object buffer (null without an edit record).
MapObject* PendingEditObjectSlot(BaseTableRec* baseTable);
// The edit record's columns: the new values of a row go here before a write.
Flag16 EditColumnsClear(BaseTableRec* baseTable);
// Frees the edit record with everything it holds.
void EditRecFree(BaseTableRec* baseTable);
// The table's map part is dropped: the edit forgets its object changes and
// frees its own map part (the undo goes too).
void EditRecDropObjects(BaseTableRec* baseTable);
// Number of change entries in the row map (0 without an edit).
std::int32_t EditEntryCount(const BaseTableRec* baseTable);

// One change of a pending edit as a server that keeps the table's rows sees
// it: 1 a new row, 2 a changed row or object, 3 a deleted row.
struct EditChange {
    std::int32_t row = 0;
    int type = 0;
    bool valuesChanged = false;        // the row's values were written (not only its object)
    int objectKind = 0;                // 12 the object was written, 13 deleted, 0 untouched
    std::vector<ValueCell> oldValues;  // changes and deletes: the row as the table holds it
    std::vector<ValueCell> newValues;  // new and changed rows
    MapObject* object = nullptr;       // objectKind 12: the new object (owned)
};
// The changes of the pending edit in row order; 0 after a report (the edit
// stays as it was).
Flag16 EditCollectChanges(BaseTableRec* baseTable, std::vector<EditChange>* out);
void EditChangesFree(std::vector<EditChange>* changes);

// ---- undo -------------------------------------------------------------------
// One level of undo: the entries of the last undoable change, held by the
// edit record of the table that made it. Running it logs the reverse, so the
// next run redoes.
Flag16 UndoRun();
// Drops the undo when table is null or holds it.
void UndoDiscard(BaseTableRec* baseTable);
// "Undo <word>" or "Redo <word>" for an operation kind (1 to 28).
void UndoMenuText(char* buffer, std::size_t size, int kind, int redo);
// The menu text of the undo item; whether the item is enabled.
Flag16 UndoMenuState(char* text, std::size_t size);
// The base table whose change the undo would reverse, or null.
BaseTableRec* UndoTable();
