#pragma once
// String helpers aware of double-byte system character sets.
#include "core/types.h"

// Whether the system character set is multi-byte, and lead-byte tests in it.
Flag16 SysCharsetIsMultiByte();
Flag16 StrIsLeadByte(const char* p);

const char* StrNextChar(const char* p);
const char* StrPrevChar(const char* start, const char* p);
const char* StrLastChar(const char* text);
int StrCharCount(const char* text);
void StrReverse(char* text);

const char* StrFindChar(const char* text, int ch);
const char* StrFindLastChar(const char* text, int ch);
const char* StrFindAnyOf(const char* text, const char* set);
std::size_t StrSpanNotIn(const char* text, const char* set);
std::size_t StrSpanIn(const char* text, const char* set);
int StrFindLastOf(const char* text, const char* set);
const char* StrFindStr(const char* text, const char* pattern);
char* StrTokenize(char* text, const char* delimiters);
const char* StrFindCharN(const char* text, int ch, std::size_t n);

int ChrUpper(int ch);
int ChrLower(int ch);
void StrUpper(char* text);
void StrLower(char* text);
Flag16 ChrIsAlpha(int ch);
Flag16 ChrIsAlnum(int ch);
Flag16 ChrIsUpper(int ch);
Flag16 ChrIsLower(int ch);
Flag16 ChrIsPrint(int ch);

int StrCompare(const char* a, const char* b);
int StrCompareNoCase(const char* a, const char* b);
Flag16 StrEqual(const char* a, const char* b);
Flag16 StrEqualNoCase(const char* a, const char* b);
Flag16 StrEqualN(const char* a, const char* b, std::size_t n);
int StrCompareNoCaseN(const char* a, const char* b, std::size_t n);
Flag16 StrEqualNoCaseN(const char* a, const char* b, std::size_t n);
Flag16 StrContainsNoCase(const char* text, const char* pattern);

// Copies at most size - 1 bytes and zeroes the rest of the buffer; a text
// cut short never ends in the first byte of a double-byte character.
char* StrCopyBounded(char* dst, const char* src, std::size_t size);
