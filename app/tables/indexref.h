#pragma once
// Index references: a column index and how its rows become rows of the table
// being read; the scan plans of conditions and the expression-index cache.
#include <cstdint>

#include "core/types.h"

struct IndexFile;
struct IndexColumn;
struct IndexKey;
struct TableRec;

enum : std::uint8_t {
    kRefUnused = 0,
    kRefDirect = 1,   // the index's rows are the table's rows
    kRefDerived = 2,  // rows of a base table, turned into the table's rows
    kRefFiltered = 3  // as 2, passing over rows that have no row in the table
};

struct IndexRef {
    std::uint8_t kind;
    std::uint8_t openCount;
    IndexFile* file;
    IndexColumn* column;
    IndexFile* openFile;
    IndexColumn* openColumn;
    TableRec* table;
};

enum : int { kPlanNone = 0, kPlanExpression = 1, kPlanBaseIndex = 2, kPlanQueryRows = 3 };

void IndexRefInit(IndexRef* ref);
Flag16 IndexRefIsSet(const IndexRef* ref);
Flag16 IndexRefOpen(IndexRef* ref);
Flag16 IndexRefClose(IndexRef* ref);
Flag16 IndexRefSeek(IndexRef* ref, int mode, IndexKey* key, IndexKey* outKey);
Flag16 IndexRefCount(IndexRef* ref, std::int32_t* outCount);
Flag16 IndexRefMakeKey(const IndexRef* ref, IndexKey* key);

// Scan-plan choice for a condition that is one plain column reference of
// base table `column` of `baseTable` (the expression compiler's
// ExprIsColumnRef answer); planKind as IndexPlanKind gives it.
struct BaseTableRec;
int IndexPlanKindForColumn(TableRec* table, BaseTableRec* baseTable, int column, int noColumnIndex,
                           int requireIndex, int* outHasIndex);
// The index a base column already has, read through `table` (one of whose
// bases is `baseTable`); 0 when the column has none (no index is made).
Flag16 IndexRefForColumnIndex(TableRec* table, BaseTableRec* baseTable, int column, IndexRef* ref);
Flag16 IndexPlanChooseColumn(TableRec* table, BaseTableRec* baseTable, int column, IndexRef* plan,
                             std::int32_t* outCount);

// Scan plans of compiled conditions (ExprCode of the expression compiler).
Flag16 IndexPlanChoose(TableRec* table, MemHandle condition, int privateIndex, int noColumnIndex,
                       IndexRef* plan, std::int32_t* outCount);
int IndexPlanKind(TableRec* table, MemHandle condition, int noColumnIndex, int requireIndex,
                  int* outHasIndex);
Flag16 TableExprIndex(TableRec* table, MemHandle condition, int unique, IndexFile** outFile,
                      IndexColumn** outColumn, std::int32_t* outCount);
void TableExprIndexFree(TableRec* table);
