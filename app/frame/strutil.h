#pragma once
// Number parsing that never fails loudly (the end of the number, or null and
// a value of 0), and small in-place text and byte edits.
#include <cstddef>
#include <cstdint>

#include "core/types.h"

// Decimal integers as the run-time library reads them (leading white space
// and a sign), in range of their type; with normalise the text is first put
// into the program's neutral number form.
const char* StrToShortEx(const char* text, std::int16_t* value, int normalise);
const char* StrToIntEx(const char* text, std::int32_t* value, int normalise);
const char* StrToULong(const char* text, std::uint32_t* value);
const char* StrToHex(const char* text, std::uint32_t* value);
// A text that is exactly "." reads as 0.
const char* StrToDoubleEx(const char* text, double* value, int normalise);

// Removes leading spaces only; gives the number removed.
int StrTrimLeadingBlanks(char* text);
void MemReverse(void* block, std::size_t size);
// Every character of the set (both bytes of a double-byte one) becomes `value`.
void StrReplaceChars(char* text, const char* characters, char value);
// Every non-printing character (both bytes of a double-byte one) becomes a space.
void StrNonPrintToBlank(char* text);

// Do-nothing callbacks.
std::intptr_t IdentityValue(std::intptr_t value);
void NoOperation();

// Bounded appends: the text of `capacity` bytes is left as it was and 0 is
// given when the result would not fit with its terminator.
Flag16 TextAppendFormat(char* text, std::size_t capacity, const char* format, ...);
// The number in the program's 14-digit form, after a "," when asked.
Flag16 TextAppendNumber(char* text, double value, std::size_t capacity, int withComma);
