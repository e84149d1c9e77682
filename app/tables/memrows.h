#pragma once
// Rows held in memory (driver type 11): a list of row nodes, each with a copy
// of the row's values and the row's object, so that both live together.
#include <cstdint>

#include "core/types.h"
#include "geometry/mapobject.h"

struct BaseFileRec;
struct ColumnDesc;

struct MemRowNode {
    MemRowNode* next;
    MapObject object;  // kind kObjNone when the row has no object
    MemHandle values;  // one ValueCell per column; null once the row is deleted
    std::int32_t rowId;
};

// What the driver record's memory block points at.
struct MemRowList {
    MemRowNode* first;
    MemRowNode* last;
    std::int32_t nextRowId;
};

MemRowList* MemRowsOf(const BaseFileRec* driverRecord);

Flag16 MemRowsInit(BaseFileRec* driverRecord);
// Appends a row with a copy of the columns' current values.
Flag16 MemRowAppend(BaseFileRec* driverRecord, std::int32_t rowId, const ColumnDesc* columns);
// The first node with the row id, in list order.
Flag16 MemRowFind(const MemRowList* holder, std::int32_t rowId, MemRowNode** node);
// The n-th node in append order, from 1.
Flag16 MemRowNth(const MemRowList* holder, std::int32_t n, MemRowNode** node);
// 0 when the row is missing or has no values.
Flag16 MemRowRead(BaseFileRec* driverRecord, std::int32_t rowId, ColumnDesc* columns);
// 0 when the row is missing.
Flag16 MemRowWrite(BaseFileRec* driverRecord, std::int32_t rowId, const ColumnDesc* columns);
// Drops the row's values; a node without an object goes with them. A missing row counts as deleted.
Flag16 MemRowDelete(BaseFileRec* driverRecord, std::int32_t rowId);
Flag16 MemRowsFree(BaseFileRec* driverRecord);

// The driver switch's create and append: an append at a row number of 0 or
// less takes the next row id.
Flag16 MemoryRowsCreate(BaseFileRec* file, ColumnDesc* columns);
Flag16 MemoryRowsAppend(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
