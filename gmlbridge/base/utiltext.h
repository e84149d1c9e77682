#pragma once
// The GML library's texts, dates and numbers. The library's character set is
// the program's system set (the setting "SystemCharset", default
// WindowsLatin1; Lexibank's text 532, a code from 10 to 20, takes its place):
// narrow texts of the library are bytes of that set, "wide" texts are UTF-16
// and the XML parser's texts are UTF-8 (docs/gmlbridge.md). Most operations are
// the core's own, which the library runs in its own copy set to that
// character set; the rest are the library's.
#include <cstddef>
#include <cstdint>

#include "core/dates.h"
#include "gmlbridge/base/heap.h"

using UtilDate = DateRec;

// ---- Character sets ----
// Start-up: the library's set, the OEM set, the conversions and the sort
// table from the texts 10000 + 100 x set (else 10000); false without a
// complete table. UtilCharsetTerm frees the table.
bool UtilCharsetInit();
void UtilCharsetTerm();
bool UtilCharsetReady();
int UtilGetCodePage();
int UtilGetOemCharset();
bool UtilCharsetIsMultiByte(int code);
// The Windows code page of a set code; 0 the system's ANSI page, 1 its OEM
// page; -1 for a code without one.
int UtilCodePageOfCharset(int code);

// The core's text operations under the library's names.
char* UtilStrCopyN(char* out, const char* text, std::size_t size);
std::size_t UtilTrimTrailingSpace(char* text);
bool UtilStrCompareBytes(const char* a, const char* b);
int UtilCharUpper(int ch);
void UtilStrMapBytes(char* text, const unsigned char* table);
int UtilStrCollate(const char* a, const char* b);
bool UtilConvertCharset(int targetCode, int sourceCode, char* text);
const char* UtilNextChar(const char* p);
const char* UtilPrevChar(const char* start, const char* p);
bool UtilIsLeadByte(const char* p);
std::size_t UtilStrSpanNotIn(const char* text, const char* set);
int UtilStrFindLastOf(const char* text, const char* set);

// The library's own: case rules of the C library.
bool UtilStrEqualNoCase(const char* a, const char* b);
bool UtilStrEqualNoCaseN(const char* a, const char* b, std::size_t n);
// The first byte ch within the first n bytes, by whole characters; null
// when the text ends first or the byte is not there.
const char* UtilStrFindChar(const char* text, int ch, std::size_t n);
// A text of another set copied into out and converted to the library's set;
// false for a null or empty text, a size of 0 or a length not below the size
// (out then holds the first size bytes, unconverted).
bool UtilStrCopyConvert(const char* source, std::size_t length, int sourceCode, char* out, std::size_t size);
// A text of the library's set copied into out and converted to the target;
// one longer than out is cut, and succeeds only when it fills out exactly and
// allowExactFit is set (no terminator then). Converted only on success.
bool UtilStrCopyConvert2(const char* source, char* out, int targetCode, std::size_t size, bool allowExactFit);

// Wide texts (UTF-16). Each gives the number of bytes or characters written
// (a terminator counted when one is converted), 0 on failure.
int UtilWideToMultiByte(const char16_t* wide, int wideLength, char* out, int code, std::size_t size);
int UtilWideToAnsi(const char16_t* wide, int wideLength, char* out, int code, std::size_t size);
int UtilMultiByteToWide(const char* text, int length, int code, char16_t* out, std::size_t size,
                        bool noTerminator);
int UtilAnsiToWide(const char* text, char16_t* out, std::size_t size, bool noTerminator);

// ---- Dates ----
bool UtilDateLocaleInit();
int UtilDateOrder();
char UtilDateSeparatorChar();
void UtilToday(UtilDate* date);
int UtilDateCompare(const UtilDate& a, const UtilDate& b);
std::int32_t UtilDateToNumber(const UtilDate& date);
std::int32_t UtilDateToDayNumber(const UtilDate& date);
void UtilFormatDate(char* out, const UtilDate& date, int order, char separator);
int UtilDaysInMonth(int month, bool leap);
bool UtilDateIsEmpty(const UtilDate& date);
int UtilExpandYear(int year);
bool UtilNumberToDate(std::int32_t yyyymmdd, UtilDate* date);
bool UtilDateFromDigits(int length, const char* text, UtilDate* date);
UtilDate* UtilParseDate(const char* text, UtilDate* date);

// ---- Numbers ----
bool UtilNumberLocaleInit();
char UtilDecimalChar();
char UtilThousandsChar();
int UtilGroupSize();
std::int32_t UtilDivRound(std::int32_t a, std::int32_t b);
std::int32_t UtilRound(double x);
double UtilRoundToMultiple(double value, double step);
double UtilPowInt(double base, int exponent);

bool UtilParseLongRange(const char* text, std::int32_t* value, const char** end, std::int32_t low,
                        std::int32_t high);
bool UtilParseInt16(const char* text, std::int16_t* value, const char** end);
bool UtilParseInt32(const char* text, std::int32_t* value, const char** end);
bool UtilParseUnsigned(const char* text, std::uint32_t* value, const char** end, int base);
bool UtilParseUnsigned10(const char* text, std::uint32_t* value, const char** end);
bool UtilParseHex(const char* text, std::uint32_t* value);
bool UtilParseIntRange(const char* text, std::int32_t* value, bool ungroupFirst, std::int32_t low,
                       std::int32_t high);
bool UtilParseShort(const char* text, std::int16_t* value, bool ungroupFirst);
bool UtilParseDoubleDot(const char* text, double* value, const char** end);
bool UtilParseDoubleLocale(const char* text, double* value, const char** end);
bool UtilParseDouble(const char* text, double* value, bool ungroupFirst);

int UtilAutoPrecision(int type, double value);
// type 1 "%e", 2 "%f", any other "%g"; precision -1 automatic; width -1 none.
void UtilFormatDouble(double value, char* out, std::size_t size, bool group, int precision, int type,
                      int width);
void UtilFormatDoubleTrim(double value, char* out, std::size_t size);
void UtilGroupThousands(char* text, std::size_t size);
void UtilUngroupNumber(const char* text, char* out);
