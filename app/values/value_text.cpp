// Value cells as text: numbers, dates, styles.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/dates.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/styles.h"
#include "values/hooks.h"
#include "values/value.h"

namespace {

void Put(char* buffer, std::size_t size, const char* text) {
    if (!buffer || size == 0) return;
    StrCopyBounded(buffer, text, size);
}

// Whether date texts use the locale: not while the running program (or the
// session) asks for neutral dates.
int UseLocaleDates() {
    return DateNeutralInForce() ? 0 : 1;
}

// The layout depends on the kind: a bitmap symbol leads with its quoted name, a font symbol gives
// six values with the name fourth, and any other kind gives only shape, colour and size.
void SymbolText(const SymbolStyle* s, char* out, std::size_t size) {
    char quoted[80];
    switch (s->kind) {
        case kSymbolBitmap:
            StrQuoteDouble(quoted, s->bitmapName, sizeof quoted);
            std::snprintf(out, size, "Symbol (%s, %ld, %d, %ld)", quoted, static_cast<long>(s->colour),
                          s->size, static_cast<long>(s->bitmapStyle));
            break;
        case kSymbolFont:
            StrQuoteDouble(quoted, s->fontName, sizeof quoted);
            // The style number keeps the low byte of the font flags and puts the white outline in
            // the next bit: flags 1 with the outline give 0x101, printed as 257.
            std::snprintf(out, size, "Symbol (%d, %ld, %d, %s, %ld, %d)", s->shape,
                          static_cast<long>(s->colour), s->size, quoted,
                          static_cast<long>((s->fontFlags & 0xff) | (s->whiteOutline ? 0x100 : 0)),
                          s->rotation);
            break;
        default:
            std::snprintf(out, size, "Symbol (%d, %ld, %d)", s->shape, static_cast<long>(s->colour), s->size);
            break;
    }
}

void FontText(const FontStyle* f, char* out, std::size_t size) {
    char quoted[80];
    StrQuoteDouble(quoted, f->faceName, sizeof quoted);
    // The style byte and three separate switches share one number: style 1 with halo and expanded
    // gives 1 + 0x100 + 0x400, printed as 1281.
    int word = static_cast<int>(f->style & 0xff) | (f->halo ? 0x100 : 0) | (f->allCaps ? 0x200 : 0) |
               (f->expanded ? 0x400 : 0);
    if (f->opaque)
        std::snprintf(out, size, "Font (%s, %d, %d, %ld, %ld)", quoted, word, f->pointSize,
                      static_cast<long>(f->foreColour), static_cast<long>(f->backColour));
    else
        std::snprintf(out, size, "Font (%s, %d, %d, %ld)", quoted, word, f->pointSize,
                      static_cast<long>(f->foreColour));
}

}  // namespace

// Prints six significant digits, and more for larger numbers so that two decimals survive. For
// 1234567.891 the log10 is about 6.09, so the precision is 6 + 3 = 9 and the text is 1234567.89.
void FormatNumber(double x, char* buffer, std::size_t size) {
    if (x == 0) x = 0;  // a zero prints without a sign
    int precision = 6;
    // Zero has no finite logarithm, and converting an infinity or NaN to int is undefined, so
    // these keep the six digits.
    if (x != 0 && std::isfinite(x)) {
        int p = static_cast<int>(std::log10(std::fabs(x))) + 3;
        // From 1e12 on p passes 14 and the precision falls back to six, so 1234567890123 prints as
        // 1.23457e+12.
        if (p >= 6 && p <= 14) precision = p;
    }
    std::snprintf(buffer, size, "%.*g", precision, x);
}

void FormatNumberAuto(double x, char* buffer, std::size_t size, int localise) {
    if (!buffer || size == 0) return;
    FormatNumber(x, buffer, size);
    if (localise) LocalizeNumberText(buffer, size);
}

// Keeps digits that FormatNumber rounds away: 0.123456789 stays whole here but comes out of
// FormatNumber as 0.123457.
void FormatNumber14(double x, char* buffer, std::size_t size, int localise) {
    if (!buffer || size == 0) return;
    if (x == 0) x = 0;
    std::snprintf(buffer, size, "%.*g", 14, x);
    if (localise) LocalizeNumberText(buffer, size);
}

// Writes fixed notation without an exponent and at most 12 decimals: 2.500000000000 is cut to 2.5,
// and 3.000000000000 loses its zeros and then its point.
void FormatDoubleTrimmed(double x, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    // The largest double has 309 digits before the point; with a sign, the point, 12 decimals and
    // the terminator that makes 324 characters.
    char tmp[400];
    if (x == 0) x = 0;
    std::snprintf(tmp, sizeof tmp, "%.12f", x);
    if (std::strchr(tmp, '.')) {
        std::size_t n = std::strlen(tmp);
        while (n > 0 && tmp[n - 1] == '0') tmp[--n] = '\0';
        if (n > 0 && tmp[n - 1] == '.') tmp[--n] = '\0';
    }
    Put(buffer, size, tmp);
}

void LocalizeNumberText(char* text, std::size_t size) {
    if (!text || size == 0) return;
    char thousands = LocThousandsChar();
    char decimal = LocDecimalChar();
    int grouping = LocGrouping();
    char* point = std::strrchr(text, '.');
    if (grouping > 0 && thousands) {
        std::size_t len = std::strlen(text);
        std::size_t end = point ? static_cast<std::size_t>(point - text) : len;
        // Walk left from the integer part's end, inserting between digits.
        std::size_t pos = end;
        int run = 0;
        while (pos > 0) {
            char c = text[pos - 1];
            if (c < '0' || c > '9') break;
            ++run;
            --pos;
            // A mark needs another digit on its left, so 123456 does not start with one and
            // -123456 gets none after its sign.
            if (run == grouping && pos > 0 && text[pos - 1] >= '0' && text[pos - 1] <= '9') {
                // One more mark and the terminator must fit; otherwise the marks already placed
                // stay and the digits further left remain ungrouped.
                if (len + 2 > size) break;
                std::memmove(text + pos + 1, text + pos, len - pos + 1);
                text[pos] = thousands;
                ++len;
                run = 0;
            }
        }
        // The insertions pushed the text to the right, so the pointer found earlier no longer
        // stands on the point.
        point = std::strrchr(text, '.');
        if (thousands == '.') {
            // The inserted marks are points too: the decimal point is the one
            // after the last digit group.
            point = nullptr;
            std::size_t n = std::strlen(text);
            for (std::size_t i = n; i > 0; --i)
                if (text[i - 1] == '.') {
                    // A thousands mark is followed by exactly `grouping` digits then a mark or end.
                    std::size_t d = 0;
                    while (i + d < n && text[i + d] >= '0' && text[i + d] <= '9') ++d;
                    bool group = d == static_cast<std::size_t>(grouping) &&
                                 (i + d == n || text[i + d] == '.' || text[i + d] == 'e');
                    if (!group) point = text + i - 1;
                    break;
                }
        }
    }
    if (point && decimal) *point = decimal;
}

// With '.' for thousands and ',' for decimals, 1.234,56 becomes 1234.56. It can work in place
// because the text never grows, so the write position does not pass the read position.
void DelocalizeNumberText(char* text) {
    if (!text) return;
    char thousands = LocThousandsChar();
    char decimal = LocDecimalChar();
    // Found before the loop starts to overwrite the text. Only this last decimal mark turns into a
    // point.
    char* last = decimal ? std::strrchr(text, decimal) : nullptr;
    char* w = text;
    for (char* r = text; *r; ++r) {
        if (r == last) {
            *w++ = '.';
            continue;
        }
        if (thousands && *r == thousands && thousands != decimal) continue;
        *w++ = *r;
    }
    *w = '\0';
}

// Repeats the default picture of FormatDateLocale, so the two literals must change together.
int DatePictureLength() {
    return static_cast<int>(std::strlen("yyyyMMdd"));
}

// Reads the picture in runs of one character: the letter picks the date part, the run length its
// form. For 7 March 2005, "d MMM yy" gives 7 Mar 05. Names come from the English tables below,
// whatever the locale. Text that does not fit is cut, and the result is still 1.
Flag16 FormatDateLocale(char* buffer, std::size_t size, const DateRec& d, const char* picture) {
    if (!buffer || size == 0) return 0;
    if (!picture) picture = "yyyyMMdd";
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    std::size_t n = 0;
    auto emit = [&](const char* s) {
        for (; *s && n + 1 < size; ++s) buffer[n++] = *s;
    };
    char num[16];
    for (const char* p = picture; *p;) {
        char c = *p;
        int run = 1;
        while (p[run] == c) ++run;
        if (c == 'y') {
            if (run >= 3)
                std::snprintf(num, sizeof num, "%04d", d.year);
            else
                std::snprintf(num, sizeof num, run == 2 ? "%02d" : "%d", d.year % 100);
            emit(num);
        } else if (c == 'M') {
            // A month outside 1 to 12 would index beyond kMonths, so it is written as a number
            // instead.
            if (run >= 3 && d.month >= 1 && d.month <= 12) {
                if (run == 3) {
                    char abbr[4];
                    StrCopyBounded(abbr, kMonths[d.month - 1], sizeof abbr);
                    emit(abbr);
                } else {
                    emit(kMonths[d.month - 1]);
                }
            } else {
                std::snprintf(num, sizeof num, run == 2 ? "%02d" : "%d", d.month);
                emit(num);
            }
        } else if (c == 'd') {
            if (run >= 3) {
                int w = WeekdayFromDayNumber(DateToDayNumber(d));
                if (w >= 0 && w < 7) {
                    if (run == 3) {
                        char abbr[4];
                        StrCopyBounded(abbr, kDays[w], sizeof abbr);
                        emit(abbr);
                    } else {
                        emit(kDays[w]);
                    }
                }
            } else {
                std::snprintf(num, sizeof num, run == 2 ? "%02d" : "%d", d.day);
                emit(num);
            }
        } else if (c == '\'') {
            // Quoted literal text.
            const char* q = p + 1;
            while (*q && *q != '\'' && n + 1 < size) buffer[n++] = *q++;
            // Steps over the closing quote. An unclosed literal takes the rest of the picture and
            // leaves p on the terminator, which ends the loop.
            p = *q ? q + 1 : q;
            continue;
        } else {
            for (int i = 0; i < run && n + 1 < size; ++i) buffer[n++] = c;
        }
        p += run;
    }
    buffer[n] = '\0';
    return 1;
}

// Builds everything but strings in tmp and copies it out at the end. The result is 0 only without
// a buffer: an empty date, a null pointer or an unlisted type gives empty text and 1.
Flag16 ValueToText(const ValueCell* cell, char* buffer, std::size_t size, int precision, int localise) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    char tmp[600];
    tmp[0] = '\0';
    bool number = false;
    if (ValueIsStringFamily(cell->type)) {
        const char* t = ValueText(cell);
        // Strings bypass tmp, so its 600 bytes do not limit them, and neither precision nor
        // localise applies.
        Put(buffer, size, t ? t : "");
        return 1;
    }
    switch (cell->type) {
        case kValDecimal:
            // A negative precision leaves the digits to FormatNumber. The cap of 100 decimals
            // keeps the longest text at 412 characters with its terminator, which leaves room in
            // tmp for thousands marks.
            if (precision < 0)
                FormatNumber(cell->num, tmp, sizeof tmp);
            else
                std::snprintf(tmp, sizeof tmp, "%.*f", precision > 100 ? 100 : precision,
                              cell->num == 0 ? 0.0 : cell->num);
            number = true;
            break;
        case kValFloat:
            FormatNumber(cell->num, tmp, sizeof tmp);
            number = true;
            break;
        case kValInteger:
            std::snprintf(tmp, sizeof tmp, "%ld", static_cast<long>(cell->lng));
            number = true;
            break;
        case kValSmallInt:
            std::snprintf(tmp, sizeof tmp, "%hd", cell->shrt);
            number = true;
            break;
        case kValDate:
            // Month 0 stands for an empty date, which gives empty text.
            if (cell->date.month == 0) break;
            if (localise) {
                int order = 0;
                char sep = '/';
                LocGetDateFormat(UseLocaleDates(), &order, &sep);
                FormatDateDigits(tmp, cell->date, order, sep);
            } else {
                FormatDateDigits(tmp, cell->date, 2, 0);
            }
            break;
        case kValLogical:
            std::strcpy(tmp, cell->logical ? "T" : "F");
            break;
        case kValObjectRef: {
            const ValuesHooks* hooks = ValuesGetHooks();
            // The callback is optional; without it the text stays empty.
            if (cell->ptr && hooks->refValid)
                hooks->refValid(static_cast<BaseTableRec*>(cell->ptr), tmp, sizeof tmp);
            break;
        }
        case kValObject: {
            const ValuesHooks* hooks = ValuesGetHooks();
            if (cell->ptr && hooks->kindText)
                hooks->kindText(static_cast<const MapObject*>(cell->ptr), tmp, sizeof tmp);
            break;
        }
        case kValMemo:
            std::strcpy(tmp, "memo");
            break;
        case kValPen:
            if (cell->ptr) {
                const auto* p = static_cast<const PenStyle*>(cell->ptr);
                std::snprintf(tmp, sizeof tmp, "Pen (%d, %d, %ld)", p->width, static_cast<int>(p->pattern),
                              static_cast<long>(p->colour));
            }
            break;
        case kValBrush:
            if (cell->ptr) {
                const auto* b = static_cast<const BrushStyle*>(cell->ptr);
                if (b->transparent)
                    std::snprintf(tmp, sizeof tmp, "Brush (%d, %ld)", static_cast<int>(b->pattern),
                                  static_cast<long>(b->foreColour));
                else
                    std::snprintf(tmp, sizeof tmp, "Brush (%d, %ld, %ld)", static_cast<int>(b->pattern),
                                  static_cast<long>(b->foreColour), static_cast<long>(b->backColour));
            }
            break;
        case kValSymbol:
            if (cell->ptr) SymbolText(static_cast<const SymbolStyle*>(cell->ptr), tmp, sizeof tmp);
            break;
        case kValFont:
            if (cell->ptr) FontText(static_cast<const FontStyle*>(cell->ptr), tmp, sizeof tmp);
            break;
        default:
            break;
    }
    // Only plain numbers are localised. The numbers inside a Pen or Brush text are separated by
    // commas and must not gain marks of their own.
    if (number && localise) LocalizeNumberText(tmp, sizeof tmp);
    Put(buffer, size, tmp);
    return 1;
}

Flag16 ValueToPlainText(const ValueCell* cell, char* buffer, std::size_t size, int precision) {
    return ValueToText(cell, buffer, size, precision, 0);
}

// Differs from ValueToText only for kValFloat, which gets 14 significant digits; precision is
// ignored there.
Flag16 ValueToTextFull(const ValueCell* cell, char* buffer, std::size_t size, int precision, int localise) {
    if (cell->type == kValFloat) {
        if (!buffer || size == 0) return 0;
        FormatNumber14(cell->num, buffer, size, localise);
        return 1;
    }
    return ValueToText(cell, buffer, size, precision, localise);
}
