#pragma once
// Query > SQL Select: six fields (columns, tables, condition, group by,
// order by, result name) become one Select statement; the lists beside them
// insert names, operators and functions into the field used last.
#include <string>

#include "core/types.h"

struct TableRec;

constexpr int kSqlSelectMaxTables = 10;

// The tables field read as names separated by commas ("Selection" stands
// for the selection, a null entry). count: the names taken before the list
// went wrong; valid: the whole text is such a list of at least one table.
// 1 when the count or an entry changed.
Flag16 SqlSelectParseTables(const char* text, TableRec* tables[kSqlSelectMaxTables], int* count, int* valid);

// The statement of the six fields (trailing blanks cut); empty after message
// 9848 when the columns field is empty.
// Appends `text` to a statement, after one blank unless it ends in one.
void StmtAppendSpaced(std::string* statement, const char* text);

std::string SqlSelectBuildText(const std::string fields[6]);

Flag16 SqlSelectCommand();
