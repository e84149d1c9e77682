#pragma once
// The Select statement: select list, From tables, Where, Group By, Order By,
// Into and Noselect, evaluated into a query table that is registered as an
// open table.
#include "core/types.h"
#include "kestrel/kwids.h"

Flag16 SelectStatement();
// Create View <name> As Select <list> From <table> [, <table>]... Where <expr>:
// the rows of the view are found when it is made.
Flag16 CreateViewStmt(KeywordId word);
// Fills the expression compiler's sub-select hooks with the Select statement's sub-select form.
void SelectInstallSubSelectHooks();
// The check form that dialogs use: the Select text is parsed and its names
// bound, then dropped without evaluation; 0 after a report.
Flag16 SelectCheckText(const char* text);
