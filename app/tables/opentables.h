#pragma once
// The open-table services that expressions need: finding a table by alias,
// resolving a column name, and the current values of a row, over the records
// of tables/tablerec.h.
#include "core/types.h"

struct ValueCell;
struct TableRec;
struct BaseTableRec;
struct MapObject;

// What a column name resolves to.
enum : int {
    kColBindBase = 26,     // a base-table column: base + number
    kColBindDerived = 25,  // an entry of the base's derived-column list
    kColBindThird = 36,    // an entry of the base's third column list
    kColBindObject = 7,    // the object column: base (null when no objects)
    kColBindRowId = 35,    // the row id of `table`
    kColBindCode = 1,      // a computed column: `code` is its ExprCode (borrowed)
};
struct ColumnBinding {
    int kind;
    TableRec* table;
    BaseTableRec* base;
    int number;
    MemHandle code;
};

TableRec* FindTableByName(const char* alias);
// Resolves "column" or "alias.column" among the listed tables (or all open
// tables when count is 0). 1 when found.
Flag16 ResolveColumnBinding(int tableCount, TableRec** tables, const char* name, ColumnBinding* out);

// Current values of the current row.
const ValueCell* BaseColumnValue(BaseTableRec* base, int column);
const ValueCell* BaseDerivedValue(BaseTableRec* base, int entry);
const ValueCell* BaseThirdValue(BaseTableRec* base, int entry);
std::int32_t TableCurrentRowId(TableRec* table);
// The current row's object (null when none) and the table's coordinate-system index.
const MapObject* BaseCurrentObject(BaseTableRec* base, int* csys);
const char* BaseColumnName(BaseTableRec* base, int column, int* type, int* width);
const char* BaseDerivedName(BaseTableRec* base, int entry, int* type, int* width, int* kind);
const char* BaseThirdName(BaseTableRec* base, int entry, int* type, int* width);

// An object value of the current row's object (object null: the row's own);
// 0 after message 304 when it cannot be copied.
Flag16 ObjectValueFromRow(BaseTableRec* table, const MapObject* object, ValueCell* cell);
// Turns an object reference cell into a copy of the row's object (an empty
// object when the row has none).
Flag16 ObjectValueFinish(ValueCell* cell);
