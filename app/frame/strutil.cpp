/*
 * Reads numbers out of C strings and makes small in-place edits to text and byte blocks. Each
 * parser zeroes the caller's value first, runs the C library conversion, and returns either the
 * place in the caller's own text where the number ended or null. The signed and real parsers may
 * work on a rewritten copy, so their end pointer is carried back to the original buffer. The
 * append functions measure before they write, so a refused append changes nothing.
 */
#include "frame/strutil.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strings.h"
#include "values/value.h"

namespace {

// The text to parse: as given, or in the neutral number form.
std::string Prepared(const char* text, int normalise) {
    std::string t = text;
    if (normalise) {
        // One more NUL is counted in the string while it is edited in place. The second resize
        // then cuts at the first NUL, so the size matches the text again if it became shorter.
        t.resize(t.size() + 1);
        DelocalizeNumberText(t.data());
        t.resize(std::strlen(t.c_str()));
    }
    return t;
}

// The end in the caller's text: the prepared text's end offset, or the whole
// text once it was rewritten.
const char* EndIn(const char* text, const std::string& parsed, const char* end, int normalise) {
    // Offsets in a rewritten copy need not fit the caller's text, so the end is simply its
    // terminator. Without normalise, "12abc" gives a pointer to "abc".
    if (normalise) return text + std::strlen(text);
    return text + (end - parsed.c_str());
}

bool Long(const char* text, long* out, int normalise, const char** end) {
    if (!text) return false;
    std::string t = Prepared(text, normalise);
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* stop = nullptr;
    long v = std::strtol(t.c_str(), &stop, 10);
    // A stop at the start means that no digits were read, as for an empty text.
    if (stop == t.c_str() || errno == ERANGE) return false;
    *out = v;
    *end = EndIn(text, t, stop, normalise);
    return true;
}

}  // namespace

const char* StrToShortEx(const char* text, std::int16_t* value, int normalise) {
    if (value) *value = 0;
    long v = 0;
    const char* end = nullptr;
    // 70000 fits a long but not this type: the caller gets null and keeps the 0 stored above.
    if (!Long(text, &v, normalise, &end) || v < -32768 || v > 32767) return nullptr;
    if (value) *value = static_cast<std::int16_t>(v);
    return end;
}

const char* StrToIntEx(const char* text, std::int32_t* value, int normalise) {
    if (value) *value = 0;
    long v = 0;
    const char* end = nullptr;
    // Where long has 32 bits this range test cannot fail, and the ERANGE test in Long does the
    // work.
    if (!Long(text, &v, normalise, &end) || v < INT32_MIN || v > INT32_MAX) return nullptr;
    if (value) *value = static_cast<std::int32_t>(v);
    return end;
}

namespace {
const char* Unsigned(const char* text, std::uint32_t* value, int base) {
    if (value) *value = 0;
    if (!text) return nullptr;
    errno = 0;
    char* stop = nullptr;
    unsigned long v = std::strtoul(text, &stop, base);
    // Where unsigned long has 64 bits, the last test rejects what strtoul accepts without ERANGE.
    if (stop == text || errno == ERANGE || v > 0xFFFFFFFFul) return nullptr;
    if (value) *value = static_cast<std::uint32_t>(v);
    return stop;
}
}  // namespace

const char* StrToULong(const char* text, std::uint32_t* value) {
    return Unsigned(text, value, 10);
}

const char* StrToHex(const char* text, std::uint32_t* value) {
    return Unsigned(text, value, 16);
}

const char* StrToDoubleEx(const char* text, double* value, int normalise) {
    if (value) *value = 0;
    if (!text) return nullptr;
    // A lone decimal point is a zero.
    std::string t = std::strcmp(text, ".") == 0 ? std::string("0.") : Prepared(text, normalise);
    errno = 0;
    char* stop = nullptr;
    double v = std::strtod(t.c_str(), &stop);
    if (stop == t.c_str() || errno == ERANGE) return nullptr;
    if (value) *value = v;
    // "." was parsed as "0.", one character longer than the caller's text, so the parsed offset
    // cannot be used here.
    if (normalise || std::strcmp(text, ".") == 0) return text + std::strlen(text);
    return text + (stop - t.c_str());
}

int StrTrimLeadingBlanks(char* text) {
    if (!text) return 0;
    std::size_t n = 0;
    while (text[n] == ' ') ++n;
    // The ranges overlap, hence memmove; the 1 carries the terminator along. For "  ab", n is 2
    // and three bytes move.
    if (n) std::memmove(text, text + n, std::strlen(text + n) + 1);
    return static_cast<int>(n);
}

void MemReverse(void* block, std::size_t size) {
    auto* b = static_cast<unsigned char*>(block);
    if (!b) return;
    // j is one past the partner of i. Size 4 swaps bytes 0 and 3, then 1 and 2, and stops at i = j
    // = 2; sizes 0 and 1 change nothing.
    for (std::size_t i = 0, j = size; i + 1 < j; ++i, --j) {
        unsigned char t = b[i];
        b[i] = b[j - 1];
        b[j - 1] = t;
    }
}

void StrReplaceChars(char* text, const char* characters, char value) {
    if (!text || !characters) return;
    for (char* p = text; *p; ++p) {
        // The p[1] test keeps a lead byte at the very end from carrying p past the terminator.
        if (StrIsLeadByte(p) && p[1]) {
            // A double-byte character matches by its lead byte; both bytes go.
            if (std::strchr(characters, *p)) p[0] = p[1] = value;
            ++p;
            continue;
        }
        if (std::strchr(characters, *p)) *p = value;
    }
}

void StrNonPrintToBlank(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        if (StrIsLeadByte(p) && p[1]) {
            ++p;  // a double-byte character prints
            continue;
        }
        // Single bytes from 0x80 up stay whatever isprint says. The cast is needed because isprint
        // is undefined for negative values.
        if (!std::isprint(static_cast<unsigned char>(*p)) && static_cast<unsigned char>(*p) < 0x80) *p = ' ';
    }
}

std::intptr_t IdentityValue(std::intptr_t value) {
    return value;
}

void NoOperation() {}

Flag16 TextAppendFormat(char* text, std::size_t capacity, const char* format, ...) {
    if (!text || !format) return 0;
    char piece[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0) return 0;
    const std::size_t have = std::strlen(text);
    // Measures what the piece really holds, as n is the length the full text would have had.
    const std::size_t add = std::strlen(piece);
    // Equality is refused too, to leave a byte for the terminator: with capacity 8 and 5
    // characters present, 2 more fit and 3 do not.
    if (have + add >= capacity) return 0;
    std::memcpy(text + have, piece, add + 1);
    return 1;
}

Flag16 TextAppendNumber(char* text, double value, std::size_t capacity, int withComma) {
    if (!text) return 0;
    char number[64];
    FormatNumber14(value, number, sizeof number, 0);
    // The comma is counted before anything is written, so comma and number go in together or not
    // at all.
    const std::size_t have = std::strlen(text), add = std::strlen(number) + (withComma ? 1 : 0);
    if (have + add >= capacity) return 0;
    if (withComma) std::strcat(text, ",");
    std::strcat(text, number);
    return 1;
}
