#pragma once
// Query files read with the statement lexer, and the recording of a Select's
// clause texts into its query definition (tables/querydef.h) as the lexer
// reads them.
#include <cstdint>

#include "core/types.h"

struct QueryDef;
struct ValueCell;

// Reads the clause blocks of a query file's whole text into `def`; 1 when all read.
Flag16 ReadQueryText(QueryDef* def, const char* text);
// Reads a query file (.QRY) into `def`; 0 when it cannot be read whole.
Flag16 LoadQueryFile(QueryDef* def, const char* path);

// Starts (start 1: `reserve` bytes kept) or ends the recording of the tokens
// the lexer reads into a clause slot; at the end the recorded text moves into
// `slot` when it was recorded elsewhere. Only when statements run from text.
Flag16 SelectKeepClauseBuffer(MemHandle* slot, std::uint32_t reserve, int start);
// Appends a token's text and a blank to a clause (strings in their quotes).
Flag16 RecordTokenText(MemHandle* slot, const ValueCell* token);
