#pragma once
// The Objects engine's calls up to the editing target, the selection and the
// program run state (see core/layer.h for the pattern). Unset entries: no
// editing target, no selection to change, no compiled program running.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct TableRec;

struct ObjectsHooks {
    // The table of the editing target, or null without one.
    TableRec* (*targetTable)();
    // The target's rows (row numbers of targetTable) into a created set.
    Flag16 (*targetRows)(IdSet* rows);
    // The editing target of a table is cleared (its rows were replaced).
    void (*targetClear)(TableRec* table);
    // Whether a compiled program is running (end-of-run notes stay quiet).
    Flag16 (*programRunning)();
};

// Copies the table; null empties every hook.
void ObjectsSetHooks(const ObjectsHooks* hooks);
const ObjectsHooks* ObjectsGetHooks();

TableRec* ObjectsTargetTable();
Flag16 ObjectsTargetRows(IdSet* rows);
void ObjectsTargetClear(TableRec* table);
void ObjectsSelectionClear();
void ObjectsSelectionAdd(TableRec* table, std::int32_t row);
Flag16 ObjectsProgramRunning();
