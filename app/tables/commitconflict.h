#pragma once
// Commits against a table that another session changed meanwhile. When a
// row is first changed in a pending edit, its values and object as they then
// stood in the files are kept, with the files' state. A commit that finds
// the files changed since compares, for each changed row, the row in the
// files now (current), as it was kept (old) and as edited (local), and asks
// the commit-conflict handler (the dialog, or the resolution of a mode) what
// to write; the pending row takes the current values where the answer keeps
// them.
#include <cstdint>
#include <vector>

#include "core/types.h"

struct BaseTableRec;
struct CoordSysRec;
struct MapObject;
struct TableRec;
struct ValueCell;

// One row in conflict as the handler sees it (every array has columnCount
// cells; old is null when no old row was kept; an object is null for none).
struct CommitConflictRow {
    TableRec* table;
    std::int32_t row;
    int columnCount;
    const ValueCell* current;
    const ValueCell* old;
    const ValueCell* local;
    const std::uint8_t* decimals;
    int hasObjects;
    const MapObject* currentObject;
    const MapObject* oldObject;
    const MapObject* localObject;
    const CoordSysRec* coordSys;
    // The row is gone from where it was read (another session deleted it):
    // current holds empty cells and no object, and what is kept is saved as
    // a new row.
    int rowGone;
};

// The resolved codes per column (and, at index columnCount, the object).
enum : std::int16_t { kConflictKeepCurrent = 0, kConflictWriteLocal = 1, kConflictUnchanged = 2 };
// The handler's answers: 1 the codes apply, 2 the commit stops, 3 keep every
// current value (this row and the later ones), 4 write every local value,
// -1 the rows could not be built (taken as 2).
enum : int { kConflictApply = 1, kConflictCancel = 2, kConflictKeepAll = 3, kConflictWriteAll = 4 };

// A row's first change in the pending edit (called before it is written).
void CommitConflictKeepRow(BaseTableRec* baseTable, std::int32_t row);
// Before a commit writes: 1 to go on (conflicts resolved into the pending
// rows), 0 when the commit stops (reported). mode 0 asks; other modes
// resolve without asking.
Flag16 CommitConflictCheck(BaseTableRec* baseTable, int mode);
// The pending edit went (committed or thrown away).
void CommitConflictForget(BaseTableRec* baseTable);
// The rows that hold changes in the pending edit (rowedit.cpp).
void EditChangedRows(BaseTableRec* baseTable, std::vector<std::int32_t>* rows);
