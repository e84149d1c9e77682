#pragma once
// Column binding: a query column takes its compiled expression, binds its
// names to the query's tables and gets its name, type, widths, decimals and
// editable flag; aggregate columns get their default names here.
#include "core/types.h"
#include "kestrel/expr.h"

struct QueryColumn;
struct TableRec;
struct BaseTableRec;

// Takes *expression (and the column's weight expression, already set) into
// the column. sourceTable, when given, receives the base table a plain
// column reference reads. 1 on success; the binder reports a failure.
Flag16 BindAggregateColumn(QueryColumn* column, ExprCode* expression, int tableCount, TableRec** tables,
                           BaseTableRec** sourceTable);
