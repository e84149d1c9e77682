#pragma once
// The Select statement: select list, From tables, Where, Group By, Order By,
// Into and Noselect, evaluated into a query table that is registered as an
// open table.
#include "core/types.h"
#include "kestrel/kwids.h"

struct TableRec;

Flag16 SelectStatement();
// Create View <name> As Select <list> From <table> [, <table>]... Where <expr>:
// the rows of the view are found when it is made.
Flag16 CreateViewStmt(KeywordId word);
// Fills the expression compiler's sub-select hooks with the Select statement's sub-select form.
void SelectInstallSubSelectHooks();
// The check form that dialogs use: the Select text is parsed and its names
// bound, then dropped without evaluation; 0 after a report.
Flag16 SelectCheckText(const char* text);
// A select list and its From table for a window that shows the rows of one
// table: "*" or expressions with aliases, bound to that table. The query
// columns come in a new array the caller owns; 0 after a report (message 311
// for a table that is not open).
Flag16 ParseSelectListFrom(TableRec** table, MemHandle* columns, std::int32_t* count);
// The same from a text "<list> From <table>" of its own, whatever statement
// the lexer is reading.
Flag16 ParseSelectListText(const char* text, TableRec** table, MemHandle* columns, std::int32_t* count);
