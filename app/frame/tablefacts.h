#pragma once
// What the frame asks of the open tables, in a file of its own: the table
// records and the window layer name their points and rectangles differently,
// so no file includes both.
#include "core/types.h"

struct TableRec;
struct BaseTableRec;

// Open tables of the user's list that are not hidden.
int FrameOpenTableCount();
// The alias-level table of a base table.
TableRec* FrameBaseTableOwner(BaseTableRec* base);
// The last of a table's base tables (by its source count when it has one).
// Whether the record is still an open table (pointers compared only).
Flag16 FrameTableIsOpen(const TableRec* table);
Flag16 TableDerivesFrom(const TableRec* table, const BaseTableRec* other);
Flag16 TableHasBase(const TableRec* table, const BaseTableRec* base);
