#pragma once
// Query files read with the statement lexer.
#include "core/types.h"

struct QueryDef;

// Reads the clause blocks of a query file's whole text into `def`; 1 when all read.
Flag16 ReadQueryText(QueryDef* def, const char* text);
