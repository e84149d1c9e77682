#pragma once
// Row-set passes: inserting, updating and deleting rows (or only their
// objects) of a table, row by row through TableWriteRow, so that every
// change is a pending edit.
#include <cstdint>

#include "core/types.h"
#include "values/value.h"

struct TableRec;
struct BaseTableRec;
struct ColumnDesc;
struct MapObject;

enum : std::uint8_t { kAssignExpression = 1, kAssignLiteral = 2 };

// One column assignment of a pass: the target base table's column (255 for
// the object column) and the value, an expression to evaluate per row or a
// literal kept in the node.
struct ColumnAssignment {
    ColumnAssignment* next;
    std::int32_t column;
    std::uint8_t valueKind;
    std::uint8_t ownsCode;
    std::int16_t word;
    MemHandle code;  // ExprCode
    ValueCell value;
};

struct ColumnDesc;
// Converts a value into a column's cell (the cell keeps its type and buffer); 0 after a report.
Flag16 ColumnAssignValue(ColumnDesc* column, const ValueCell* value);

// Appends a node that takes the code over (kAssignExpression); 0 when out of memory.
Flag16 AssignmentListAppend(ColumnAssignment** list, std::int32_t column, MemHandle code);
// Appends a node that takes the value over (kAssignLiteral); 0 when out of
// memory, the value then freed.
Flag16 AssignmentListAppendValue(ColumnAssignment** list, std::int32_t column, ValueCell* value);
// Frees the nodes with the codes they own and their literal values.
void AssignmentListFree(ColumnAssignment** list);

// Inserts one row built from the assignments, or one row per row of
// sourceTable (whose rows the assignments then read). lastRow gets the last
// new row number.
Flag16 TableInsertRows(TableRec* table, const ColumnAssignment* assignments, TableRec* sourceTable,
                       int undoable, std::int32_t* lastRow);

// The same insert of a source's rows, one row at a time, for a caller that
// runs the rows under a progress of its own (a table copy). Begin holds both
// tables and begins the table's edit (null after a report); Row appends the
// source's row `row` (1 also for a row that is deleted; 0 after a report);
// End closes what Begin opened and lets go of both tables.
struct RowAppendPass;
RowAppendPass* TableAppendPassBegin(TableRec* table, const ColumnAssignment* assignments, TableRec* source);
Flag16 TableAppendPassRow(RowAppendPass* pass, std::int32_t row);
void TableAppendPassEnd(RowAppendPass* pass);
// Appends one row with the values of `values` (the table's own columns, in
// order) and, when given, its object, as a pending change; 0 after a report.
Flag16 TableAppendRowValues(TableRec* table, const ColumnDesc* values, const MapObject* object);
// Updates one row (row not 0) or every row of the table.
Flag16 TableUpdateRows(TableRec* table, BaseTableRec* targetBase, const ColumnAssignment* assignments,
                       std::int32_t row, int undoable, int restoreDeleted);
// Deletes one row (row not 0) or all rows, or only their objects.
Flag16 TableDeleteRowsOrObjects(int objectsOnly, TableRec* table, std::int32_t row, int kind);
Flag16 TableDeleteRow(TableRec* table, std::int32_t row, int objectsOnly, int kind);
// Deletes the rows of a set of ids (all rows when ids is null).
Flag16 TableDeleteRowIds(TableRec* table, const MemHandle* ids, int kind);
// Deletes the selected rows (or only their objects) of the selection's base
// table, undoable as one change; 1 without a selection.
Flag16 TableDeleteSelectedRows(int objectsOnly);
// Deletes one row (row not 0) or all rows of a base table's own table.
Flag16 TableDeleteRows(BaseTableRec* base, std::int32_t row, int kind);
