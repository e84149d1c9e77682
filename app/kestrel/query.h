#pragma once
// Query evaluation: a query table is a TableRec whose rows are combinations of
// rows of its From tables that pass the Where condition, optionally grouped
// into aggregate rows and ordered. The result is kept as a row-id file (kind
// 3), as one row per group in a table of its own, or, for a plain Select over
// one table, as that table's rows (kind 4).
#include <cstdint>

#include "core/types.h"

struct TableRec;
struct BaseTableRec;
struct QueryColumn;

constexpr int kSortKeyItemsMax = 5;

// One Group By or Order By key: the query column it reads, its key width and direction.
struct SortKeyItem {
    std::int32_t column;  // index into the query columns
    std::uint8_t width;
    std::uint8_t descending;
    std::uint8_t type;  // value type of the column
};

struct SortKeySpec {
    std::int32_t totalLength;
    std::int32_t count;
    SortKeyItem items[kSortKeyItemsMax];
    std::uint8_t present;  // a grouping record without items: aggregates over all rows
};

// How the driving table's rows are reached.
enum : std::uint8_t { kAccessNone = 0, kAccessIndex = 1, kAccessRowId = 2, kAccessSpatial = 3 };

struct QueryAccessPlan {
    std::uint8_t kind;
    std::int32_t column;  // base column of an index plan
    std::int32_t rowId;   // the wanted row of a row-id plan
    std::int32_t op;      // spatial operator, stated with the row's object on its left
    MemHandle valueText;  // the planned constant, as text for reports and tests
    void* detail;         // the prepared search (owned)
    TableRec* sub;        // the values are the rows of this sub-select, not one constant
};

// Fills `query` (built by Select or Create View: From tables, bases, columns,
// Where code) with its result. asView: the query stays a live view whose rows
// are found again whenever one of its tables has changed since they were last read.
Flag16 QueryPrepare(TableRec* query, SortKeySpec* grouping, SortKeySpec* ordering, int asView);

// A live view brings its rows up to date when a table under it changed (1 when current).
Flag16 QueryViewRefresh(TableRec* view);

// The row-by-row walk over the combinations of a query's From tables that
// pass its Where condition. QueryRestart (or QueryInitTemp, which starts at
// driving row `row`) begins a walk; each QueryEvaluateRows positions the
// base tables on the next combination (0 at the end, on failure or when the
// user breaks off); QueryFreeCursors ends a walk early. breakMessage: the
// warning shown when the user breaks off (0: no break check); onlyRow: the
// one driving row to walk.
Flag16 QueryRestart(TableRec* query);
Flag16 QueryInitTemp(TableRec* query, std::int32_t row);
Flag16 QueryEvaluateRows(TableRec* query, MessageId breakMessage, const std::int32_t* onlyRow);
void QueryFreeCursors(TableRec* query);
// Reads the driving table's next row; 0 with end set past the last.
Flag16 QueryNextSequentialRow(TableRec* query, std::int16_t* end);
// Set when the user broke off the last evaluation; cleared when the next one starts.
Flag16 QueryInterrupted();

// The plan the last QueryPrepare chose for its driving table (for tests and Find).
const QueryAccessPlan* QueryLastPlan();

// Builds the sort key of the current row into key (spec->totalLength bytes).
Flag16 QuerySortKeyBuild(std::uint8_t* key, const SortKeySpec* spec, QueryColumn* columns);

// within <-> contains, contains entire <-> entirely within; others unchanged.
int MirrorOperator(int op);

// Makes a query over a live view read the view's tables, joins and
// condition (and'ed with its own) instead of the view's rows; a view whose
// condition holds a sub-select is left as it is. 0 after a report.
Flag16 QueryMergeView(TableRec* query, TableRec* view);

// Blanks `length` bytes of code with the filler operator.
void ExprFillPadding(std::uint8_t* code, int length);

// Deletes a result's row-id file and its grouped table (when it owns one).
void QueryResultFree(TableRec* query);

// Builds a query table of exactly the selected rows (those its source still
// holds, in row-id order), registers it and gives its alias (32 bytes); 0
// without a selection or after a report.
// Drops the columns a query cannot carry: those that read a row id, and in
// a live view those that read a derived column. 1 when one was dropped.
Flag16 QueryPruneColumns(TableRec* query);
Flag16 SelectionRebuild(char* nameOut);
