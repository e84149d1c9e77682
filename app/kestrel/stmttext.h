#pragma once
// Statement-text builders: statements the program records or runs are built
// into one heap buffer of fixed capacity. A piece that would not fit is
// refused whole and reported; the text is never cut.
#include "core/types.h"

constexpr std::uint32_t kStmtTextLimit = 64000;
constexpr std::uint32_t kStmtTextLargeLimit = 320000;

// A zero-filled buffer of 64,000 (large: 320,000) characters and a terminator.
Flag16 StmtTextAlloc(MemHandle* handle, char** text);
Flag16 StmtTextAllocLarge(MemHandle* handle, char** text);
// The capacity of a buffer made by StmtTextAlloc or StmtTextAllocLarge.
std::uint32_t StmtTextCapacity(const char* text);

// Each append gives 1, or 0 (reported, text unchanged) when the piece does not fit.
Flag16 StmtTextAppend(char* text, const char* piece);
Flag16 StmtTextAppendInt(char* text, int n);              // "%d "
Flag16 StmtTextAppendLong(char* text, long n);            // "%ld "
Flag16 StmtTextAppendNumber(char* text, double x);        // the number and a blank
Flag16 StmtTextAppendKeyword(char* text, int keywordId);  // the keyword's word and a blank
Flag16 StmtTextAppendBlanks(char* text, int count, int flag);
Flag16 StmtTextAppendOnOff(char* text, int keywordId, int on, int indent, int newLine);
// A value given as text, written by its type: 1 quoted, 2 and 8 as a number,
// 3 and 4 as an integer; a blank follows.
Flag16 StmtTextAppendTyped(char* text, const char* valueText, int type);
// Ends the text at its last comma (removed); gives that place, or null.
char* StmtTextCutAtLastComma(char* text);
