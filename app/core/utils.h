#pragma once
// Small shared routines: key lists, quoting, searching, rounding, ticks,
// default styles and locale formats.
#include "core/types.h"

// KeyList: one handle holding a leading zero byte, then records of fixed-size
// data followed by a zero-terminated name, ended by a record with an empty name.
std::uint32_t KeyListPut(MemHandle* list, const char* name, const void* data, std::uint32_t dataSize,
                         int sorted);
void KeyListGetAt(MemHandle list, std::uint32_t offset, char* name, std::size_t nameSize, void* data,
                  std::uint32_t dataSize);
Flag16 KeyListGetNth(MemHandle list, int n, char* name, std::size_t nameSize, void* data,
                     std::uint32_t dataSize);
Flag16 KeyListFind(MemHandle list, const char* name, void* data, std::uint32_t dataSize);

void* BinarySearch(const void* key, const void* array, std::size_t count, std::size_t elementSize,
                   int (*compare)(const void*, const void*), int* found);

double RoundToStep(double value, double step);
std::int16_t AddShortSat(std::int16_t a, std::int16_t b);
std::int32_t AddLongSat(std::int32_t a, std::int32_t b);
std::int32_t AddClampBillion(std::int32_t a, std::int32_t b);
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c);
double MulDivRoundF(double a, double b, double c);
std::int32_t DivRound(std::int32_t a, std::int32_t b);
// Halves away from zero. Inside the range, truncating x + 0.5 is the floor,
// without a library call; inline, as drawing rounds every point through here.
inline std::int32_t RoundToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 0) {
        if (x >= 2147483647.0) return INT32_MAX;
        const std::int64_t r = static_cast<std::int64_t>(x + 0.5);
        return r > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(r);
    }
    if (x <= -2147483648.0) return INT32_MIN;
    const std::int64_t r = -static_cast<std::int64_t>(-x + 0.5);
    return r < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(r);
}
std::int32_t RoundToLong(double x);
std::int16_t RoundToShort(double x);
// Clamp-and-round of a double to internal integer coordinates.
inline std::int32_t RoundToCoord(double x) {
    if (!(x == x)) return 0;
    if (x >= kCoordLimit) return kCoordLimit;
    if (x <= -kCoordLimit) return -kCoordLimit;
    return RoundToInt(x);
}
int ColourSimilarity(std::uint32_t rgb1, std::uint32_t rgb2);

// Quoting for statement text: quotes are always doubled, and a line break in a
// double-quoted text becomes a Chr$ joined to it, so no text ends a statement.
char* StrQuote(char* out, const char* in, const char* quote, std::size_t size);
char* StrQuoteDouble(char* out, const char* in, std::size_t size);
char* StrUnquote(char* out, const char* in, const char* quote, std::size_t size);

std::uint32_t TickCount100();
std::uint32_t DoubleClickTime100();
void BusyWait100(std::uint32_t hundredths);

// Locale formats. The Query forms read the user's locale into their outs
// (left as they are for a value the locale lacks) without storing them; 0
// when the locale cannot be read (for the date: has no day, month and year).
// With singleCharsOnly a separator is taken only when it is one byte.
struct LocNumberFormat {
    char decimal;
    char thousands;
    int grouping;
};
Flag16 LocQueryNumberFormat(LocNumberFormat* out, int singleCharsOnly);
Flag16 LocQueryDateFormat(int* order, char* separator);
Flag16 LocReadNumberFormat();
Flag16 LocReadDateFormat();
void LocGetDateFormat(int useLocale, int* order, char* separator);
char LocDecimalChar();
char LocThousandsChar();
int LocGrouping();
Flag16 LocGetDatePattern(char* out, std::size_t size, int longForm);
void LocForceNumericC();
// The session's neutral-number flag (the Set statement's "number" setting),
// and whether neutral numbers are in force: the running program's flag, else
// the session's.
void LocSetNeutralFormat(std::int16_t flag);
std::int16_t LocGetNeutralFormat();
Flag16 LocNeutralNumbersInForce();
// Test hook / start-up: set the stored locale values directly.
void LocSetValues(char decimalChar, char thousandsChar, int grouping, char dateSeparator, int dateOrder);
