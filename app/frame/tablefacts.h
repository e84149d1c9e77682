#pragma once
// What the frame asks of the open tables, in a file of its own: the table
// records and the window layer name their points and rectangles differently,
// so no file includes both.
#include "core/types.h"

struct TableRec;
struct BaseTableRec;

// Open tables of the user's list that are not hidden.
int FrameOpenTableCount();
// The base table of a table (null for none).
BaseTableRec* FrameBaseTableOf(TableRec* table);
// The alias-level table of a base table.
TableRec* FrameBaseTableOwner(BaseTableRec* base);
// Whether the record is still an open table (pointers compared only).
Flag16 FrameTableIsOpen(const TableRec* table);
// Whether other is the last of a table's base tables (by its source count when it has one).
Flag16 TableDerivesFrom(const TableRec* table, const BaseTableRec* other);
Flag16 TableHasBase(const TableRec* table, const BaseTableRec* base);
// The first and the last of a table's base tables (null without one).
BaseTableRec* FrameTableFirstBase(const TableRec* table);
BaseTableRec* FrameTableLastBase(const TableRec* table);
// The table a query table was made from (null for any other table).
BaseTableRec* FrameQueryTableSource(const TableRec* table);
