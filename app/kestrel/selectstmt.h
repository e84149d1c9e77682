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
