#pragma once
// Positioning an open table on a row: loading the row buffers of its base
// tables, mapping rows of derived tables to and from their base rows, and the
// cursor moves of the Fetch statement.
#include <cstdint>

#include "core/types.h"
#include "tables/tabledriver.h"  // BaseFileReadFn
#include "tables/tablerec.h"     // BaseTableOf

struct TableRec;
struct BaseTableRec;
struct MapObject;

enum : int { kFetchNext = 1, kFetchPrev = 2, kFetchFirst = 3, kFetchLast = 4, kFetchRow = 5 };

Flag16 FetchRow(TableRec* table, int mode, std::int32_t rowNumber, std::int32_t* outRowId,
                std::int16_t* outSelected, std::int16_t* outEnd);
Flag16 BaseTableLoadRow(BaseTableRec* baseTable, std::int32_t row);

// The rows of a table read in turn by a scan: RowScanNext(scan, row, &end)
// does what FetchRow(table, kFetchRow, row, ...) does, and sets end past the
// last row; what a plain table's reads go through is looked up at the start.
struct RowScan {
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;  // null: every row goes through FetchRow
    BaseFileReadFn read = nullptr;
};
void RowScanStart(RowScan* scan, TableRec* table);
Flag16 RowScanNext(RowScan* scan, std::int32_t row, std::int16_t* end);
void TableClearRowBuffers(TableRec* table);
Flag16 TableIsServerDirect(const TableRec* table);
Flag16 BaseTableEditRow(BaseTableRec* baseTable, std::int32_t row, std::int16_t* outPresent);
std::int32_t TableObjectRowOf(TableRec* table, std::int32_t row);
std::int32_t TableBaseRowOf(TableRec* table, std::int32_t row, BaseTableRec* baseTable);
// TableBaseRowOf of `count` rows from `first` on, into out[0 .. count - 1].
void TableBaseRowsOf(TableRec* table, std::int32_t first, std::int32_t count, BaseTableRec* baseTable,
                     std::int32_t* out);
int BaseTableOwnerKind(const BaseTableRec* baseTable);
Flag16 TableHasPendingEdit(const TableRec* table);
std::int32_t TableCurrentBase(TableRec* table, BaseTableRec** outBase);
// The row of a join or query table that holds a row of one of its base
// tables (null: the base that carries the objects); 0 when none does. A query
// result answers through its row-id index, made on the first lookup.
std::int32_t TableFindDerivedRow(TableRec* table, std::int32_t baseRow, BaseTableRec* baseTable);
Flag16 FetchRowByBaseRow(TableRec* table, std::int32_t baseRow);
Flag16 FetchStatementMove(const char* alias, int mode, std::int32_t n);
Flag16 FetchStatementMoveTable(TableRec* table, int mode, std::int32_t n);

struct RowPosition {
    void* link;
    TableRec* table;
    std::int32_t row;
};
void RowPositionSave(RowPosition* record, TableRec* table);
Flag16 RowPositionRestore(RowPosition* record);
void ReacquireAppTables();
void AppTablePositionsForget(TableRec* table);

void ObjectKindText(const MapObject* object, char* buffer, std::size_t size);
// The object of a base table's current row (an object-reference value):
// its kind's name and a deep copy, each when asked for.
Flag16 ObjectRefValid(BaseTableRec* baseTable, char* outKindText, std::size_t size, MapObject* outObject);

// Set by every FetchRow; the frame's idle check reads and clears it.
extern std::int16_t TableActivityFlag;
