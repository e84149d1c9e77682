#pragma once
// The row-id file of a query result and its index. The file has no header:
// result row n (from 1) is B little-endian 4-byte row ids, one per base table
// in base-table order, at (n - 1) * 4B, so a row is one seek away. The index
// holds, per base table, a key column mapping that table's row ids to the
// result rows that hold them (the first result row answers a lookup).
// The file is written as the query is evaluated, row by row, so memory stays
// bounded; the index is made from the file on the first lookup. Both are kept
// closed between uses, opened by the query's first acquire and closed by its
// last release, and deleted when the query closes.
#include <cstdint>

#include "core/types.h"

struct TableRec;

// Starts a result: with withFile, a new temporary file open for writing
// (message 487 and nothing left behind on failure); any index of earlier
// rows is dropped. The result row counter starts at 0.
Flag16 QueryRowIdFilesCreate(TableRec* query, int withFile);
// Opens the file for reading and the index in read mode.
Flag16 QueryRowIdFilesOpen(TableRec* query);
// Writes the base tables' current rows as the next record (the caller has
// counted it in the result row counter).
Flag16 QueryRowIdAppend(TableRec* query);
// Writes `count` records laid out as QueryRowIdAppend writes them (one
// little-endian 32-bit row a base table).
Flag16 QueryRowIdAppendRecords(TableRec* query, const unsigned char* records, std::int32_t count);
// Indexes rowIds (one per base table) as result row resultRow.
Flag16 QueryRowIdIndexAdd(TableRec* query, std::int32_t resultRow, const std::int32_t* rowIds);
// Closes what QueryRowIdFilesOpen or QueryRowIdFilesCreate opened.
void QueryRowIdFilesClose(TableRec* query);
// Frees the index and deletes and releases the file.
void QueryRowIdFilesDelete(TableRec* query);

// The row ids of result row `row` (one per base table); 0 past the end.
Flag16 QueryRowIdRead(TableRec* query, std::int32_t row, std::int32_t* rowIds);
// The result row holding row baseRow of base table `baseIndex`; 0 when none does.
std::int32_t QueryRowIdLookup(TableRec* query, int baseIndex, std::int32_t baseRow);
