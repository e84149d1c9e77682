/*
 * Packs named records into single memory blocks, rounds and saturates numbers, quotes text for
 * statements, measures ticks and holds the locale's number and date formats. The key list routines
 * share one layout and no header, so the caller has to pass the same data size to each of them for
 * a given list. The locale part keeps its values in file-level variables: the Read functions fill
 * them through the Query functions, and the getters answer from them unless neutral numbers are in
 * force. Apart from those variables and the process locale set at the end, the routines keep no
 * state between calls.
 */
#include "core/utils.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/apprec.h"
#include "core/memory.h"
#include "core/strings.h"

// ---- Key lists ----

namespace {
// Size of the record at `offset`: data plus name and its NUL.
std::uint32_t RecordSize(const char* base, std::uint32_t offset, std::uint32_t dataSize) {
    // The name starts right after the data, so its length can only be found once dataSize is
    // known. With 4 data bytes and the name "AB" the record takes 4 + 2 + 1 = 7 bytes.
    return dataSize + static_cast<std::uint32_t>(std::strlen(base + offset + dataSize)) + 1;
}

// Offset of the end record (the one with the empty name).
std::uint32_t EndOffset(const char* base, std::uint32_t dataSize) {
    // Records start at offset 1, behind the leading byte, so 0 is free to mean "no record" in
    // KeyListPut and KeyListGetAt.
    std::uint32_t off = 1;
    while (base[off + dataSize] != '\0') off += RecordSize(base, off, dataSize);
    return off;
}

// Data size of a list: the size the caller names. A list always ends with an
// end record of dataSize zero bytes and an empty name.
}  // namespace

// Returns the offset of the record written, or 0 on failure. A name already present, compared
// without case, keeps its place and spelling and only has its data replaced; null data then leaves
// the old data alone. Inserting in the middle shifts the later records, so offsets kept from
// earlier calls may go stale, and *list itself may change when the block grows.
std::uint32_t KeyListPut(MemHandle* list, const char* name, const void* data, std::uint32_t dataSize,
                         int sorted) {
    if (!list) return 0;
    std::uint32_t nameLen = name ? static_cast<std::uint32_t>(std::strlen(name)) : 0;
    // An empty name still creates a list with no records here, although the result is 0. Nothing
    // below writes the leading byte, the name's NUL or the end record, so the block has to arrive
    // zeroed from AllocHandle.
    if (!*list) {
        // A new list: leading byte, the first record, the end record.
        std::uint32_t size = 1 + (dataSize + nameLen + 1) + (dataSize + 1);
        char* p = nullptr;
        if (!AllocHandle(size, list, &p)) return 0;
        if (data) std::memcpy(p + 1, data, dataSize);
        if (nameLen) std::memcpy(p + 1 + dataSize, name, nameLen);
        return nameLen ? 1 : 0;
    }
    if (!nameLen) return 0;
    char* base = static_cast<char*>(*list);
    std::uint32_t insertAt = 0;
    std::uint32_t off = 1;
    while (base[off + dataSize] != '\0') {
        const char* recName = base + off + dataSize;
        int cmp = StrCompareNoCase(recName, name);
        if (cmp == 0) {
            if (data) std::memcpy(base + off, data, dataSize);
            return off;
        }
        // Remembers the first record that sorts after the name but walks on: an equal name may
        // still follow, and the end offset is needed for the size.
        if (sorted && cmp > 0 && !insertAt) insertAt = off;
        off += RecordSize(base, off, dataSize);
    }
    std::uint32_t end = off;
    if (!insertAt) insertAt = end;
    std::uint32_t total = end + dataSize + 1;  // bytes in use, end record included
    std::uint32_t rec = dataSize + nameLen + 1;
    char* p = nullptr;
    // The block may move, so base must not be used after this call; offsets remain good.
    if (!ResizeHandle(total + rec, list, &p)) return 0;
    // Opens a gap of one record; the end record moves up with the tail. With no data bytes and the
    // names "A" and "C" at 1 and 3, the end is at 5 and total is 6. Adding "B" sorted moves the 3
    // bytes at 3 up to 5. Source and target overlap, hence memmove.
    std::memmove(p + insertAt + rec, p + insertAt, total - insertAt);
    if (data)
        std::memcpy(p + insertAt, data, dataSize);
    else
        std::memset(p + insertAt, 0, dataSize);
    std::memcpy(p + insertAt + dataSize, name, nameLen + 1);
    return insertAt;
}

// The offset must be the start of a record, as KeyListPut returns it; only its range is checked.
// On a refused offset the name comes back empty and data is left untouched.
void KeyListGetAt(MemHandle list, std::uint32_t offset, char* name, std::size_t nameSize, void* data,
                  std::uint32_t dataSize) {
    if (name && nameSize) name[0] = '\0';
    if (!list) return;
    std::uint32_t size = GetHandleSize(&list);
    // Offset 0 is the leading byte, and at least the first byte of the name has to lie inside the
    // block.
    if (offset == 0 || offset + dataSize >= size) return;
    const char* base = static_cast<const char*>(list);
    if (data) std::memcpy(data, base + offset, dataSize);
    if (name) StrCopyBounded(name, base + offset + dataSize, nameSize);
}

// Counts from 0 and walks from the first record on each call, so looping over n costs quadratic
// time on long lists. Past the last record the name is empty and the result 0.
Flag16 KeyListGetNth(MemHandle list, int n, char* name, std::size_t nameSize, void* data,
                     std::uint32_t dataSize) {
    if (name && nameSize) name[0] = '\0';
    if (!list || n < 0) return 0;
    const char* base = static_cast<const char*>(list);
    std::uint32_t off = 1;
    for (int i = 0; base[off + dataSize] != '\0'; ++i) {
        if (i == n) {
            KeyListGetAt(list, off, name, nameSize, data, dataSize);
            return 1;
        }
        off += RecordSize(base, off, dataSize);
    }
    return 0;
}

// Compares without case, as KeyListPut does. Null data makes it a plain test for presence.
Flag16 KeyListFind(MemHandle list, const char* name, void* data, std::uint32_t dataSize) {
    if (!list || !name || !*name) return 0;
    const char* base = static_cast<const char*>(list);
    for (std::uint32_t off = 1; base[off + dataSize] != '\0'; off += RecordSize(base, off, dataSize)) {
        if (StrCompareNoCase(base + off + dataSize, name) == 0) {
            if (data) std::memcpy(data, base + off, dataSize);
            return 1;
        }
    }
    (void)EndOffset;
    return 0;
}

// ---- Searching and numbers ----

void* BinarySearch(const void* key, const void* array, std::size_t count, std::size_t elementSize,
                   int (*compare)(const void*, const void*), int* found) {
    // The array must be ascending in the order compare defines, and compare gets the key first.
    // Among equal elements whichever one is hit first is returned.
    const char* base = static_cast<const char*>(array);
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        int c = compare(key, base + mid * elementSize);
        if (c == 0) {
            if (found) *found = 1;
            return const_cast<char*>(base + mid * elementSize);
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // Without a match the result is where the key would be inserted, possibly one past the last
    // element, so test found before reading it. Looking for 25 in 10, 20, 30 ends at lo = 2, the
    // element 30.
    if (found) *found = 0;
    return const_cast<char*>(base + lo * elementSize);
}

double RoundToStep(double value, double step) {
    if (step == 0) return value;
    // step x floor((value + step / 2) / step), worked so that a value given in
    // decimals lands on its step exactly: 78.6 / 0.1 is 785.99999999999994,
    // and 786 x 0.1 is 78.600000000000009, above the value.
    const double q = value / step + 0.5;
    // Floor alone would miss a half that lands just under a whole number: 0.15 / 0.1 is
    // 1.4999999999999998, so q is 1.9999999999999998 and floor gives 1. The tolerance below takes
    // it as 2, which yields 0.2.
    double n = std::floor(q);
    const double whole = std::nearbyint(q);
    if (std::fabs(q - whole) <= 64 * DBL_EPSILON * std::max(1.0, std::fabs(q))) n = whole;
    // A step that is the inverse of a whole number (0.1, 0.25) divides by it,
    // which rounds the multiple once, to the double nearest the decimal.
    const double inverse = std::nearbyint(1 / step);
    // For 0.1 the inverse is 10, and 786 / 10 gives 78.6. For 0.3 it is 3, but 3 x 0.3 is 0.9, so
    // that step is multiplied instead.
    if (std::fabs(step) < 1 && inverse != 0 && std::fabs(inverse * step - 1) <= 4 * DBL_EPSILON)
        return n / inverse;
    return n * step;
}

// The sum is formed in int, where two 16-bit values cannot overflow: 30000 + 10000 gives 32767.
std::int16_t AddShortSat(std::int16_t a, std::int16_t b) {
    int s = a + b;
    if (s > 32767) return 32767;
    if (s < -32768) return -32768;
    return static_cast<std::int16_t>(s);
}

// Adds in 64 bits, since overflow of a signed 32-bit sum is undefined and could not be tested
// afterwards.
std::int32_t AddLongSat(std::int32_t a, std::int32_t b) {
    std::int64_t s = static_cast<std::int64_t>(a) + b;
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(s);
}

// Keeps sums of coordinates within kCoordLimit on both sides, a tighter range than AddLongSat
// allows.
std::int32_t AddClampBillion(std::int32_t a, std::int32_t b) {
    std::int64_t s = static_cast<std::int64_t>(a) + b;
    if (s > kCoordLimit) return kCoordLimit;
    if (s < -kCoordLimit) return -kCoordLimit;
    return static_cast<std::int32_t>(s);
}

// The product is held in 64 bits, and the quotient must fit in 32. For a product of zero or more
// and a positive c, adding c / 2 rounds to the nearest: 7 x 3 / 2 is (21 + 1) / 2 = 11. A zero
// divisor gives 0.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return 0;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b + c / 2) / c);
}

double MulDivRoundF(double a, double b, double c) {
    return (a * b + c / 2) / c;
}

// Halves go away from zero, so 7 / 2 gives 4 and -7 / 2 gives -4. A zero divisor returns a
// unchanged.
std::int32_t DivRound(std::int32_t a, std::int32_t b) {
    if (b == 0) return a;
    return RoundToInt(static_cast<double>(a) / b);
}

std::int32_t RoundToLong(double x) {
    return RoundToInt(x);
}

// Saturates after rounding; a NaN arrives from RoundToInt as 0.
std::int16_t RoundToShort(double x) {
    std::int32_t r = RoundToInt(x);
    if (r > 32767) return 32767;
    if (r < -32768) return -32768;
    return static_cast<std::int16_t>(r);
}

// Scores 1000 for equal colours down to 0 for black against white. 195075 is 3 x 255 x 255, the
// largest squared distance; red against black gives 1000 - 333 = 667. The top byte is ignored.
int ColourSimilarity(std::uint32_t rgb1, std::uint32_t rgb2) {
    int dr = static_cast<int>((rgb1 >> 16) & 0xFF) - static_cast<int>((rgb2 >> 16) & 0xFF);
    int dg = static_cast<int>((rgb1 >> 8) & 0xFF) - static_cast<int>((rgb2 >> 8) & 0xFF);
    int db = static_cast<int>(rgb1 & 0xFF) - static_cast<int>(rgb2 & 0xFF);
    return 1000 - (dr * dr + dg * dg + db * db) * 1000 / 195075;
}

// ---- Quoting ----

char* StrQuote(char* out, const char* in, const char* quote, std::size_t size) {
    if (!out || size == 0) return out;
    if (!in) in = "";
    // An empty quote string asks for a plain copy, while a null one means the double quote.
    if (quote && !*quote) {
        if (out != in)
            StrCopyBounded(out, in, size);
        else if (std::strlen(out) >= size)
            out[size - 1] = '\0';
        return out;
    }
    char q = quote ? *quote : '"';
    // Work from a copy so that out may equal in.
    std::size_t len = std::strlen(in);
    // Two quotes and the NUL leave room for at most size - 3 characters, so nothing beyond that
    // could be written anyway.
    if (out == in && size >= 3 && len > size - 3) len = size - 3;
    char local[512];
    char* src = local;
    MemHandle h = nullptr;
    // Texts of up to 511 bytes use the stack buffer and h stays null. Longer ones need a block,
    // which each later return path releases.
    if (len + 1 > sizeof local) {
        if (!AllocHandle(static_cast<std::uint32_t>(len + 1), &h, &src)) {
            out[0] = '\0';
            return out;
        }
    }
    std::memcpy(src, in, len);
    src[len] = '\0';
    std::size_t n = 0;
    if (size < 3) {
        out[0] = '\0';
        FreeHandle(&h);
        return out;
    }
    out[n++] = q;
    for (const char* p = src; *p; ++p) {
        // A line break inside a double-quoted text would end the statement and
        // start another: it is written as a character joined to the text.
        if (q == '"' && (*p == '\n' || *p == '\r')) {
            // Closes the text, joins the character and opens the text again: a, line feed, b
            // becomes "a" + Chr$(10) + "b".
            const char* join = *p == '\n' ? "\" + Chr$(10) + \"" : "\" + Chr$(13) + \"";
            std::size_t k = std::strlen(join);
            // A join goes in whole or not at all, so a cut text still ends with a proper closing
            // quote.
            if (n + k + 2 > size) break;
            std::memcpy(out + n, join, k);
            n += k;
            continue;
        }
        // Room for this character, the closing quote and the NUL.
        std::size_t need = (*p == q) ? 2 : 1;
        // With size 6, the input a"b gives "a""": the doubled quote just fits, b does not, and
        // writing stops there.
        if (n + need + 2 > size) break;
        out[n++] = *p;
        if (*p == q) out[n++] = q;
    }
    out[n++] = q;
    out[n] = '\0';
    FreeHandle(&h);
    return out;
}

char* StrQuoteDouble(char* out, const char* in, std::size_t size) {
    return StrQuote(out, in, "\"", size);
}

// Text that does not begin with the quote is copied as it is. Otherwise a doubled quote becomes
// one, and the first single quote ends the text; what follows it is ignored. Unlike in StrQuote,
// an empty quote string here means the double quote.
char* StrUnquote(char* out, const char* in, const char* quote, std::size_t size) {
    if (!out || size == 0) return out;
    if (!in) in = "";
    char q = quote && *quote ? *quote : '"';
    if (*in != q) {
        if (out != in) StrCopyBounded(out, in, size);
        return out;
    }
    // Writing stays behind reading, as the opening quote is skipped, so out may equal in.
    std::size_t n = 0;
    const char* p = in + 1;
    while (*p && n + 1 < size) {
        if (*p == q) {
            if (p[1] == q) {
                out[n++] = q;
                p += 2;
                continue;
            }
            break;
        }
        out[n++] = *p++;
    }
    out[n] = '\0';
    return out;
}

// ---- Time ----

std::uint32_t TickCount100() {
    // The monotonic clock does not jump when the time of day is set.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
    // Wraps to 0 after 2^32 hundredths, about 497 days, so compare ticks by unsigned difference
    // and not by size.
    return static_cast<std::uint32_t>(ms / 10);
}

std::uint32_t DoubleClickTime100() {
    return 500 / 10;
}

void BusyWait100(std::uint32_t hundredths) {
    std::uint32_t start = TickCount100();
    // Unsigned subtraction survives the wrap: from 4294967290 to 4 counts as 10. The loop keeps
    // the processor busy throughout.
    while (TickCount100() - start < hundredths) {
    }
}

// ---- Locale formats ----

namespace {
char gDecimal = '.';
char gThousands = ',';
int gGrouping = 3;
char gDateSep = '/';
// 0 is month-day-year, 1 day-month-year, 2 year-month-day and 5 year-day-month.
int gDateOrder = 0;
std::int16_t gNeutralFormat = 0;

// A running program's own flag decides even when it is off; the session's flag counts only while
// none runs.
bool NeutralInForce() {
    AppRec* app = RunningApp();
    return app ? app->neutralNumbers != 0 : gNeutralFormat != 0;
}
}  // namespace

void LocSetNeutralFormat(std::int16_t flag) {
    gNeutralFormat = flag;
}
std::int16_t LocGetNeutralFormat() {
    return gNeutralFormat;
}
Flag16 LocNeutralNumbersInForce() {
    return NeutralInForce() ? 1 : 0;
}

void LocSetValues(char decimalChar, char thousandsChar, int grouping, char dateSeparator, int dateOrder) {
    gDecimal = decimalChar;
    gThousands = thousandsChar;
    gGrouping = grouping;
    gDateSep = dateSeparator;
    gDateOrder = dateOrder;
}

Flag16 LocQueryNumberFormat(LocNumberFormat* out, int singleCharsOnly) {
    if (!out) return 0;
    // The user's locale comes from the environment (LC_NUMERIC / LANG); only
    // its numbers are read.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    // A locale name in the environment that is not installed ends here, with *out untouched.
    if (!loc) return 0;
    const char* dec = nl_langinfo_l(RADIXCHAR, loc);
    const char* thou = nl_langinfo_l(THOUSEP, loc);
    const char* grp = nl_langinfo_l(GROUPING, loc);
    // A separator spelled in more than one byte (a multi-byte character) is no
    // byte of ours: with singleCharsOnly it is not taken at all, nor is an
    // empty grouping.
    auto usable = [&](const char* t) {
        return t && *t && (singleCharsOnly ? std::strlen(t) == 1 : std::strlen(t) <= 256);
    };
    if (usable(dec)) out->decimal = dec[0];
    // The first byte of GROUPING is a number, not a digit character: it holds the size of the
    // group next to the decimal point.
    int grouping = grp && *grp ? static_cast<unsigned char>(grp[0]) : 0;
    if (grp && (singleCharsOnly ? *grp != 0 : std::strlen(grp) <= 256)) out->grouping = grouping;
    // A locale that does not group digits leaves the thousands separator alone, unless
    // singleCharsOnly is set.
    if ((grouping != 0 || singleCharsOnly) && usable(thou)) out->thousands = thou[0];
    // The strings read above belong to loc, so their bytes have to be copied out before this.
    freelocale(loc);
    return 1;
}

Flag16 LocReadNumberFormat() {
    // Starts from the stored values, so whatever the locale lacks keeps its present setting.
    LocNumberFormat f{gDecimal, gThousands, gGrouping};
    if (!LocQueryNumberFormat(&f, 0)) return 0;
    gDecimal = f.decimal;
    gThousands = f.thousands;
    gGrouping = f.grouping;
    return 1;
}

Flag16 LocQueryDateFormat(int* order, char* separator) {
    if (!order || !separator) return 0;
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc) return 0;
    const char* fmt = nl_langinfo_l(D_FMT, loc);
    Flag16 ok = 0;
    if (fmt && *fmt) {
        // The order of %d, %m and %y/%Y, and the first separator between them.
        int posD = -1, posM = -1, posY = -1;
        char sep = 0;
        int idx = 0;
        // Each field gets its rank as it is met: "%d.%m.%Y" gives day 0, month 1, year 2, thus
        // order 1 with the separator '.'.
        for (const char* p = fmt; *p; ++p) {
            if (*p == '%' && p[1]) {
                ++p;
                if (*p == 'd' || *p == 'e')
                    posD = idx++;
                else if (*p == 'm')
                    posM = idx++;
                else if (*p == 'y' || *p == 'Y')
                    posY = idx++;
                else if (*p == 'D') {
                    // %D is shorthand for %m/%d/%y, so ranks and separator are set at once.
                    posM = 0;
                    posD = 1;
                    posY = 2;
                    sep = '/';
                    idx = 3;
                }
            } else if (!sep && idx > 0 && *p != ' ') {
                sep = *p;
            }
        }
        // All three fields are required. An order outside the four below, such as month-year-day,
        // leaves *order as it was but still counts as success.
        if (posD >= 0 && posM >= 0 && posY >= 0) {
            if (posM < posD && posD < posY)
                *order = 0;
            else if (posD < posM && posM < posY)
                *order = 1;
            else if (posY < posM && posM < posD)
                *order = 2;
            else if (posY < posD && posD < posM)
                *order = 5;
            if (sep) *separator = sep;
            ok = 1;
        }
    }
    freelocale(loc);
    return ok;
}

Flag16 LocReadDateFormat() {
    int order = gDateOrder;
    char sep = gDateSep;
    if (!LocQueryDateFormat(&order, &sep)) return 0;
    gDateOrder = order;
    gDateSep = sep;
    return 1;
}

// Without useLocale the answer is fixed at month/day/year with a slash. Either out may be null.
void LocGetDateFormat(int useLocale, int* order, char* separator) {
    if (useLocale) {
        if (order) *order = gDateOrder;
        if (separator) *separator = gDateSep;
    } else {
        if (order) *order = 0;
        if (separator) *separator = '/';
    }
}

// The neutral flag is looked up on each call, so a change takes effect without reading the locale
// again.
char LocDecimalChar() {
    return NeutralInForce() ? '.' : gDecimal;
}
char LocThousandsChar() {
    return NeutralInForce() ? ',' : gThousands;
}
int LocGrouping() {
    return NeutralInForce() ? 3 : gGrouping;
}

Flag16 LocGetDatePattern(char* out, std::size_t size, int longForm) {
    if (!out || size == 0 || (longForm != 0 && longForm != 1)) return 0;
    // The stored order and separator give the short pattern; the long one
    // spells the month.
    const char* pattern = nullptr;
    // The longest short pattern is ten characters and the NUL, which fits.
    char shortPat[16];
    if (longForm == 0) {
        const char* parts[3];
        switch (gDateOrder) {
            case 1:
                parts[0] = "dd";
                parts[1] = "MM";
                parts[2] = "yyyy";
                break;
            case 2:
                parts[0] = "yyyy";
                parts[1] = "MM";
                parts[2] = "dd";
                break;
            case 5:
                parts[0] = "yyyy";
                parts[1] = "dd";
                parts[2] = "MM";
                break;
            default:
                parts[0] = "MM";
                parts[1] = "dd";
                parts[2] = "yyyy";
                break;
        }
        std::snprintf(shortPat, sizeof shortPat, "%s%c%s%c%s", parts[0], gDateSep, parts[1], gDateSep,
                      parts[2]);
        pattern = shortPat;
    } else {
        // Order 5 has no long form of its own and takes the default one.
        pattern = gDateOrder == 1 ? "dd MMMM yyyy" : gDateOrder == 2 ? "yyyy MMMM dd" : "dddd, MMMM dd, yyyy";
    }
    // A pattern that does not fit is refused rather than cut.
    if (std::strlen(pattern) + 1 > size) return 0;
    std::memcpy(out, pattern, std::strlen(pattern) + 1);
    return 1;
}

void LocForceNumericC() {
    // Asked before every statement: the locale's numbers are read as they
    // stand (setlocale takes a lock). A point and no grouping number as C does.
    const char* radix = nl_langinfo(RADIXCHAR);
    const char* thousands = nl_langinfo(THOUSEP);
    // Once the C conventions hold, the call ends here. Otherwise number conversions in the C
    // library would follow the locale, for instance expecting a decimal comma.
    if (radix && radix[0] == '.' && !radix[1] && thousands && !thousands[0]) return;
    setlocale(LC_NUMERIC, "C");
}
