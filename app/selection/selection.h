#pragma once
// The process-wide selection: the table whose rows were selected (its
// source), the base table behind it, the sorted set of the selected base row
// ids, and the query table that holds exactly those rows when one is made.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct TableRec;
struct BaseTableRec;

struct SelectionState {
    TableRec* source;     // where the rows were selected
    BaseTableRec* base;   // the base table of the selected row ids
    IdSet ids;            // the selected rows of `base` (see SelectionIds)
    TableRec* table;      // the query table of exactly the selected rows, or null
    std::int16_t locked;  // set while a change is being made
    std::int16_t whole;   // every row of `source` is selected; `ids` is made when first asked for
};

// The current selection (never null; empty when `source` is null).
const SelectionState* SelectionGet();
Flag16 SelectionIsEmpty();
// The selected row ids of the base table (made from the source when the
// whole table was selected); null without a selection.
const IdSet* SelectionIds();
// Every row of a table becomes the selection, which the table then holds.
Flag16 SelectionSetTable(TableRec* table);
// Changes the selected rows of a table (row ids of its base): mode 0
// replaces the selection, 1 adds, 2 removes, 3 toggles.
Flag16 SelectionUpdate(TableRec* table, const IdSet* ids, int mode);
void SelectionClear();
// Clears the selection when its rows belong to this base table.
void SelectionClearIfBase(BaseTableRec* base);
// The selection's query table, if one holds the selected rows now.
TableRec* SelectionGetTable();
Flag16 SelectionGetTables(BaseTableRec** base, TableRec** table, int flag);
// Whether a row of a table is selected.
Flag16 SelectionHasRow(TableRec* table, std::int32_t row);
// A table is going: the selection lets go of it (and is cleared when its rows came from it).
void SelectionTableDropped(TableRec* table);
// The alias of the query table that holds the selected rows, made anew when
// none does (through the rebuild routine the query engine installs); null
// without a selection or when it cannot be made.
const char* SelectionTableAlias();
// The routine that builds that table (the query engine's SelectionRebuild).
void SelectionSetRebuild(Flag16 (*rebuild)(char* nameOut));
