// The GML library's number settings, parsing and formatting.
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/utils.h"
#include "gmlbridge/base/utiltext.h"

namespace {
// These values hold until UtilNumberLocaleInit replaces them.
char gDecimalChar = '.';
char gThousandsChar = ',';
int gGroupSize = 3;

// Whether the C library's numbers are the "C" locale's (also when it cannot be told).
bool NumericLocaleIsC() {
    // A null locale name only asks for the current setting and changes nothing.
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// Clears the result and gives false in one expression, so a parser can end with it after || and
// take back a value it has already stored.
bool Fail(std::int32_t* value) {
    if (value) *value = 0;
    return false;
}
// Only white space after a number: a text with more is no number.
bool OnlyBlanksFrom(const char* p) {
    while (p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p && *p == '\0';
}

bool FailDouble(double* value) {
    if (value) *value = 0;
    return false;
}
}  // namespace

bool UtilNumberLocaleInit() {
    // Filled with defaults before the query is made, whose outcome is not looked at here.
    LocNumberFormat f{'.', ',', 3};
    LocQueryNumberFormat(&f, 1);
    gDecimalChar = f.decimal;
    gThousandsChar = f.thousands;
    gGroupSize = f.grouping;
    // With one character for both roles, UtilUngroupNumber would delete the decimal mark as a
    // thousands mark, so both go back to the defaults.
    if (gDecimalChar == gThousandsChar) {
        gDecimalChar = '.';
        gThousandsChar = ',';
    }
    return true;
}

char UtilDecimalChar() {
    return gDecimalChar;
}
char UtilThousandsChar() {
    return gThousandsChar;
}
int UtilGroupSize() {
    return gGroupSize;
}

std::int32_t UtilDivRound(std::int32_t a, std::int32_t b) {
    return DivRound(a, b);
}

std::int32_t UtilRound(double x) {
    return RoundToInt(x);
}

double UtilRoundToMultiple(double value, double step) {
    return RoundToStep(value, step);
}

double UtilPowInt(double base, int exponent) {
    double result = 1.0;
    long n = exponent < 0 ? -static_cast<long>(exponent) : exponent;
    // Squares the base once per binary digit of the exponent and multiplies in the powers whose
    // bit is set: 13 is 1101 in binary, so the result is the product of powers 1, 4 and 8.
    // Exponent 0 skips the loop and gives 1.
    for (double b = base; n; n >>= 1, b *= b)
        if (n & 1) result *= b;
    return exponent < 0 ? 1.0 / result : result;
}

bool UtilParseLongRange(const char* text, std::int32_t* value, const char** end, std::int32_t low,
                        std::int32_t high) {
    // Until the parse succeeds the end stays at the start of the text. Afterwards it is just
    // behind the digits, and judging the rest is left to the caller: "12abc" gives 12 with the end
    // at "abc".
    if (end) *end = text;
    if (!text || !value) return Fail(value);
    char* stop = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    long long v = std::strtoll(text, &stop, 10);
    // The number is still 64 bits wide here, so both inclusive bounds are tested before it is
    // narrowed.
    if (stop == text || errno == ERANGE || v < low || v > high) return Fail(value);
    *value = static_cast<std::int32_t>(v);
    if (end) *end = stop;
    return true;
}

bool UtilParseInt16(const char* text, std::int16_t* value, const char** end) {
    std::int32_t v = 0;
    // Parsing into a local lets the caller pass a null value just to test the text, which
    // UtilParseInt32 refuses.
    bool ok = UtilParseLongRange(text, &v, end, -32768, 32767);
    if (value) *value = static_cast<std::int16_t>(v);
    return ok;
}

bool UtilParseInt32(const char* text, std::int32_t* value, const char** end) {
    return UtilParseLongRange(text, value, end, INT32_MIN, INT32_MAX);
}

bool UtilParseUnsigned(const char* text, std::uint32_t* value, const char** end, int base) {
    if (end) *end = text;
    if (value) *value = 0;
    if (!text || !value) return false;
    char* stop = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &stop, base);
    // A minus sign gets past strtoull by wrapping round: "-1" becomes the largest 64-bit number
    // and is refused by the upper limit.
    if (stop == text || errno == ERANGE || v > UINT32_MAX) return false;
    *value = static_cast<std::uint32_t>(v);
    if (end) *end = stop;
    return true;
}

bool UtilParseUnsigned10(const char* text, std::uint32_t* value, const char** end) {
    return UtilParseUnsigned(text, value, end, 10);
}

bool UtilParseHex(const char* text, std::uint32_t* value) {
    // No end is asked for, so text after the digits goes unreported: "1Fz" gives 31. A "0x" prefix
    // is accepted in base 16.
    return UtilParseUnsigned(text, value, nullptr, 16);
}

bool UtilParseIntRange(const char* text, std::int32_t* value, bool ungroupFirst, std::int32_t low,
                       std::int32_t high) {
    if (!text) return Fail(value);
    const char* end = nullptr;
    // The whole text must be the number, apart from white space around it. Without ungrouping,
    // "1,234" stops at the comma and fails with value 0; with it and the default marks it gives
    // 1234.
    if (!ungroupFirst)
        return UtilParseLongRange(text, value, &end, low, high) && (OnlyBlanksFrom(end) || Fail(value));
    char copy[100];
    UtilStrCopyN(copy, text, sizeof copy);
    // Ungrouping does not lengthen a text, so a buffer as large as the copy is enough.
    char plain[100];
    UtilUngroupNumber(copy, plain);
    return UtilParseLongRange(plain, value, &end, low, high) && (OnlyBlanksFrom(end) || Fail(value));
}

bool UtilParseShort(const char* text, std::int16_t* value, bool ungroupFirst) {
    std::int32_t v = 0;
    bool ok = UtilParseIntRange(text, &v, ungroupFirst, -32768, 32767);
    if (value) *value = static_cast<std::int16_t>(v);
    return ok;
}

bool UtilParseDoubleDot(const char* text, double* value, const char** end) {
    if (value) *value = 0;
    if (end) *end = text;
    if (!text || !value) return false;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // At least one digit is required, before or right after the point: ".5" and "5." pass, "." and
    // "-" do not.
    if (!digit(*p) && !(*p == '.' && digit(p[1]))) return false;
    while (digit(*p)) ++p;
    if (*p == '.') {
        ++p;
        while (digit(*p)) ++p;
    }
    if (*p == 'D' || *p == 'E' || *p == 'd' || *p == 'e') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        // An exponent letter counts only when digits follow it; "2e" gives 2 with the end left at
        // the "e".
        if (digit(*q)) {
            while (digit(*q)) ++q;
            p = q;
        }
    }
    // The C library reads its own decimal character and knows no "D" exponent.
    std::string number(start, p);
    // strtod follows the current C locale, so under a decimal comma "1.5D3" is handed over as
    // "1,5e3" and gives 1500.
    const char decimal = *std::localeconv()->decimal_point;
    for (char& c : number) {
        if (c == '.')
            c = decimal;
        else if (c == 'D' || c == 'd')
            c = 'e';
    }
    char* stop = nullptr;
    errno = 0;
    double v = std::strtod(number.c_str(), &stop);
    // Overflow such as "1e999" fails, while a number too small to represent is accepted as
    // whatever strtod returns, although that may set ERANGE too.
    if (stop != number.c_str() + number.size() || (errno == ERANGE && std::fabs(v) == HUGE_VAL)) return false;
    *value = v;
    if (end) *end = p;
    return true;
}

bool UtilParseDoubleLocale(const char* text, double* value, const char** end) {
    // Decimal numbers only, in every locale: the C library would also read
    // "nan", "inf" and hexadecimal forms such as "0x10".
    return UtilParseDoubleDot(text, value, end);
}

bool UtilParseDouble(const char* text, double* value, bool ungroupFirst) {
    const char* end = nullptr;
    // A null text also takes this branch, where the parser refuses it before the end pointer is
    // used.
    if (!ungroupFirst || !text)
        return UtilParseDoubleLocale(text, value, &end) && (OnlyBlanksFrom(end) || FailDouble(value));
    char copy[100];
    UtilStrCopyN(copy, text, sizeof copy);
    char plain[100];
    // With a point for thousands and a comma for decimals, "1.234,5" becomes "1234.5", the form
    // the parser reads.
    UtilUngroupNumber(copy, plain);
    return UtilParseDoubleLocale(plain, value, &end) && (OnlyBlanksFrom(end) || FailDouble(value));
}

int UtilAutoPrecision(int type, double value) {
    // Zero is kept out because its logarithm is not finite. For 1234567.89 the logarithm truncates
    // to 6, giving 9 significant digits: seven before the point and two after it. Results outside
    // 6 to 14 fall back to 6.
    if (type == 3 && value != 0) {
        int digits = static_cast<int>(std::trunc(std::log10(std::fabs(value)))) + 3;
        if (digits >= 6 && digits <= 14) return digits;
    }
    return 6;
}

void UtilFormatDouble(double value, char* out, std::size_t size, bool group, int precision, int type,
                      int width) {
    if (!out || size == 0) return;
    if (precision == -1) precision = UtilAutoPrecision(type, value);
    char text[512];
    // Type 1 is exponent form, 2 fixed decimals, and anything else the general form; width -1
    // means no padding.
    if (width == -1)
        std::snprintf(text, sizeof text, type == 1 ? "%.*e" : type == 2 ? "%.*f" : "%.*g", precision, value);
    else
        std::snprintf(text, sizeof text,
                      type == 1   ? "%*.*e"
                      : type == 2 ? "%*.*f"
                                  : "%*.*g",
                      width, precision, value);
    // In another locale snprintf writes that locale's decimal character. Ungrouping turns
    // gDecimalChar back into a point, which UtilGroupThousands searches for.
    if (NumericLocaleIsC()) {
        UtilStrCopyN(out, text, size);
    } else {
        char plain[512];
        UtilUngroupNumber(text, plain);
        UtilStrCopyN(out, plain, size);
    }
    // This step also puts in the local decimal character; ungrouped output keeps the point.
    if (group) UtilGroupThousands(out, size);
}

void UtilFormatDoubleTrim(double value, char* out, std::size_t size) {
    if (!out || size == 0) return;
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", 12, value);
    char plain[512];
    if (NumericLocaleIsC())
        UtilStrCopyN(plain, text, 30);
    else {
        char ungrouped[512];
        UtilUngroupNumber(text, ungrouped);
        UtilStrCopyN(plain, ungrouped, 30);
    }
    // Without a point, trailing zeros belong to the whole number and must stay. With one,
    // "2.500000000000" becomes "2.5" and "100.000000000000" loses its bare point as well, leaving
    // "100".
    if (std::strchr(plain, '.')) {
        std::size_t n = std::strlen(plain);
        while (n > 0 && plain[n - 1] == '0') plain[--n] = '\0';
        if (n > 0 && plain[n - 1] == '.') plain[--n] = '\0';
    }
    UtilStrCopyN(out, plain, size);
}

void UtilGroupThousands(char* text, std::size_t size) {
    if (!text || size == 0) return;
    std::size_t len = std::strlen(text);
    const char* point = std::strchr(text, '.');
    std::size_t pointAt = point ? static_cast<std::size_t>(point - text) : len;
    if (gGroupSize >= 1) {
        const char* mark = std::strchr(text, gThousandsChar);
        // Grouping starts where the whole digits end: at the point, else at the first mark already
        // there, else at the end of the text.
        std::size_t anchor = point ? pointAt : mark ? static_cast<std::size_t>(mark - text) : len;
        const std::size_t group = static_cast<std::size_t>(gGroupSize);
        // Works from right to left: with groups of three, "1234567.5" becomes "1234,567.5" and
        // then "1,234,567.5".
        for (;;) {
            std::size_t digits = 0;
            while (digits < anchor && std::isdigit(static_cast<unsigned char>(text[anchor - digits - 1])))
                ++digits;
            // One digit more than a group is needed, so no mark ends up in front of the number.
            // When the buffer has no room for another character, the remaining marks are left out.
            if (digits < group + 1 || len + 1 >= size) break;
            std::size_t at = anchor - group;
            // The moved length includes the terminator.
            std::memmove(text + at + 1, text + at, len - at + 1);
            text[at] = gThousandsChar;
            ++len;
            anchor = at;
            if (point) ++pointAt;
        }
    }
    // The decimal point becomes the decimal character (the marks put in may
    // be points themselves, so it is the point the text had).
    if (point) text[pointAt] = gDecimalChar;
}

// The buffers must be different, since the output is emptied before the text is read, and the
// output needs room for the whole text and its terminator.
void UtilUngroupNumber(const char* text, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (!text) return;
    std::size_t n = 0;
    for (const char* p = text; *p; ++p)
        if (*p != gThousandsChar) out[n++] = *p;
    out[n] = '\0';
    // Done after the marks are removed, because a point may itself have been the thousands mark.
    if (char* last = std::strrchr(out, gDecimalChar)) *last = '.';
}
