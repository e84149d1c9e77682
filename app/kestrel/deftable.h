#pragma once
// The Definition Table statement: the body of a table definition file, which
// fills the base record of the table being opened.
#include "core/types.h"

// Entered on "Definition"; accepted only while a definition file runs.
Flag16 DefinitionTableStmt();

struct BaseTableRec;
struct ColumnDesc;
struct TableTypeRec;
// Moves what the table-type clause read (driver type and options) into a base record.
Flag16 ApplyTableType(BaseTableRec* baseTable, const TableTypeRec& rec, std::int16_t linked);
// The Description clause, entered on "Description": replaces the table's description.
Flag16 ParseDescriptionClause(BaseTableRec* baseTable);
// The storage width of a column type that takes no width (integer 4, small integer 2, ...).
void FillSimpleWidth(ColumnDesc* column);
