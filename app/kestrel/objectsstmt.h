#pragma once
// The Objects statements, Create Object As and Create Cutter.
#include "core/types.h"
#include "kestrel/lexer.h"

// "Objects" current: dispatches on the operation word.
Flag16 ObjectsStatement();
// The Create dispatcher's handlers; the cursor is on "object" or "cutter".
Flag16 CreateObjectAsStatement(KeywordId word);
Flag16 CreateCutterStmt(KeywordId word);
