#pragma once
// Character sets: codes 0..56, their names, the system set and conversion.
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/types.h"

using CharsetCode = int;

enum : int {
    kCharsetNeutral = 0,
    kCharsetIso8859_1 = 1,
    kCharsetWindowsLatin1 = 10,
    kCharsetWindowsTradChinese = 17,
    kCharsetWindowsSimpChinese = 18,
    kCharsetWindowsJapanese = 19,
    kCharsetWindowsKorean = 20,
    kCharsetMacRoman = 21,
    kCharsetMacJapanese = 32,
    kCharsetCodePage437 = 34,
    kCharsetLics = 45,
    kCharsetLmbcs = 46,
    kCharsetLmbcs1 = 47,
    kCharsetLmbcs2 = 48,
    kCharsetPackedEucJapanese = 52,
    kCharsetCount = 57
};

// The system set: the settings value "SystemCharset" (a set name or code) under
// the common key, default WindowsLatin1; resource 4898 may override it.
CharsetCode SysCharset();
void SetSysCharset(CharsetCode code);
Flag16 CharsetIsMultiByte(CharsetCode code);
// Lead byte of a double-byte character in a Windows East Asian set.
Flag16 CharsetIsLeadByte(CharsetCode code, unsigned char byte);

Flag16 CsInit();
// The set the settings name ("SystemCharset"), and the start of the
// conversions for a set without the sort tables (CsInit does both, with the
// resource override and the tables). With japaneseInPlace the Japanese
// conversions keep a text's length: no environment switch, and a half-width
// katakana byte ends a Shift-JIS to EUC conversion with failure.
CharsetCode CsSettingCharset();
void CsInitSystem(CharsetCode set, int japaneseInPlace);
Flag16 CsIsInitialised();
CharsetCode CsOemCharset();
const char* CsName(CharsetCode code);
const char* CsFamilyName(CharsetCode code);
CharsetCode CsFromName(const char* name);
// Line terminator of the set's text files ("\r\n", "\n" or "\r").
const char* CsLineTerminator(CharsetCode code);
int CsReplacementChar(CharsetCode code);

// Converts a zero-terminated text in place; 1 when converted, 0 when left.
// A result longer than the text (Shift-JIS to packed EUC) is bounded by the
// text's own length; CsConvertN takes the size of the buffer instead.
Flag16 CsConvert(char* text, CharsetCode from, CharsetCode to);
Flag16 CsConvertN(char* text, std::size_t size, CharsetCode from, CharsetCode to);
// One byte of a single-byte set in another single-byte set (the byte itself
// when the two need no conversion).
int CsConvertByte(int byte, CharsetCode from, CharsetCode to);
Flag16 CsFromLmbcs(int mode, char* text);

// The set's Unicode value of each byte (0xFFFF for none); 0 when the set has no table.
Flag16 CsUnicodeTable(CharsetCode code, std::uint16_t* out256);
// The iconv name of a set, or null.
const char* CsIconvName(CharsetCode code);

// One code point onto UTF-8 text; the
// length of the UTF-8 sequence at p (1 for a byte that starts none) and its
// code point (0xFFFFFFFF when the sequence is broken).
void CsPutUtf8(std::uint32_t cp, std::string* out);
int CsUtf8Step(const unsigned char* p, std::size_t left, std::uint32_t* cp);

// Text to and from UTF-8 (file names, Qt, the terminal). 0 when it does not fit.
Flag16 CsToUtf8(const char* text, CharsetCode code, char* out, std::size_t size);
Flag16 CsFromUtf8(const char* text, CharsetCode code, char* out, std::size_t size);

// The same over a text of `length` bytes (-1: up to its zero). On the way in, a
// character the set cannot hold becomes the set's replacement character, once
// for the character; *replaced (when given) counts them.
std::string CsTextToUtf8(const char* text, std::ptrdiff_t length, CharsetCode code);
std::string CsTextFromUtf8(const char* text, std::ptrdiff_t length, CharsetCode code, int* replaced);
// A text in the set an outside name gives (a charset of HTTP or MIME as
// iconv knows it: "UTF-8", "ISO-8859-1", "windows-1252") as UTF-8; false when
// the name is not known. Bytes that are no character of the set become "?".
bool CsTextNamedToUtf8(const char* name, const char* text, std::size_t length, std::string* out);
// Whether a text is well-formed UTF-8 (plain ASCII is).
bool CsIsUtf8(const char* text, std::size_t length);
// Through the system set: what the window layer and the terminal take and give.
std::string CsSysToUtf8(const char* text, std::ptrdiff_t length);
std::string CsSysFromUtf8(const char* text, std::ptrdiff_t length, int* replaced);
// Program text onto standard output or error, as UTF-8.
void CsWriteTerminal(std::FILE* stream, const char* text);
