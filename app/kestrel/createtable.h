#pragma once
// The Create Table statement: a new table with its definition and data files.
#include "core/types.h"
#include "kestrel/lexer.h"

// "Create Table <name> ( <column> <type> [, ...] ) [clauses]" or
// "Create Table <name> Using <table> [clauses]"; entered on "Table".
Flag16 CreateTableStmt(KeywordId word);
