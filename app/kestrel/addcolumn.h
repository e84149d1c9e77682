#pragma once
// Add Column: fills a column of a table from a list of values or from the
// matching rows of another table, with an optional aggregate.
#include "core/types.h"

// Cursor on "Add".
Flag16 AddStatement();
// Cursor on "Column".
Flag16 AddColumnRun();
