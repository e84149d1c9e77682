#pragma once
// The editing target: the rows of one base table whose objects the
// object-processing statements work on. One for the whole program.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/styles.h"

struct TableRec;
struct BaseTableRec;

bool TargetIsSet();
BaseTableRec* TargetTable();
TableRec* TargetOwnerTable();
// The row ids of the target (null when none is set); the target keeps it.
IdSet* TargetObjectList();
std::int32_t TargetRowCount();
// Whether the row of the table's object-carrying base table is in the target.
bool TargetHasRow(TableRec* table, std::int32_t row);
// Makes the base table the target when none is set, then adds the ids that
// are not in it yet; ids of another table are not taken.
Flag16 TargetAddRows(BaseTableRec* baseTable, const IdSet* ids);
// Takes the ids out of the target; the last one clears it (the front window
// is told with notification 4).
void TargetRemoveRows(BaseTableRec* baseTable, const IdSet* ids);
// The table goes: when it is the target, the target is cleared.
void TargetClearForTable(BaseTableRec* baseTable);
void TargetClear();
// The row count; 0 when the target is empty, or holds more than one row and many are not allowed.
Flag16 TargetCountCheck(int allowMany, std::int32_t* count);

// Windows are told when the target changes, and the selection is cleared
// once its rows became the target (tables/hooks.h).
// A new target was taken from the selection: the selection is cleared, the
// draw styles of target objects are loaded and the windows showing the table
// are told.
void TargetTakenFromSelection();

// How target objects are drawn: from the preferences when a target is set.
struct TargetDrawStyles {
    PenStyle pen;
    PenStyle border;  // invisible
    BrushStyle brush;
    std::uint32_t colour;
};
void LoadDefaultStyles(TargetDrawStyles* styles);
const TargetDrawStyles* TargetCurrentDrawStyles();
