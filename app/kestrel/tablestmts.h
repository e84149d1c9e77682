#pragma once
// Statements that maintain tables and move their cursor: Create Map For,
// Create Index, Drop Table / Map / Index, Rename Table and Fetch. The table engine does the
// work; these read the statement and check the names.
#include "core/types.h"
#include "kestrel/lexer.h"

// Create handlers: the cursor is on the word after "Create".
Flag16 CreateMapStmt(KeywordId word);
Flag16 CreateIndexStmt(KeywordId word);
// Drop and Fetch: the cursor is on the statement word.
Flag16 DropStmt();
Flag16 DropMapStmt();
Flag16 DropIndexStmt();
// Rename Table <table> To <path>: the table's files move and it takes the
// new file name as its alias; a path without a folder stays beside the old.
Flag16 RenameStmt();
Flag16 FetchStmt();
