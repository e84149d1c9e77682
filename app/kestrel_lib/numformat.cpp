// Picture formatting of numbers.
#include "kestrel_lib/numformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "core/utils.h"
#include "values/value.h"

namespace {

// Magnitudes below this count as zero when the section is chosen: 1e-17 under a picture of three
// sections goes to the third.
constexpr double kTiny = 2.220446e-16;
constexpr std::size_t kPartMax = 63;

struct Item {
    bool place;  // a digit place
    bool zero;   // '0' (always shows) rather than '#'
    char ch;     // the literal character
};

struct Part {
    std::vector<Item> items;
    int places = 0;
    // Reports true even when the item is dropped, so an overlong picture stays valid. A dropped
    // place is not counted either, which keeps places equal to the digit places held in items.
    bool Add(Item item) {
        if (items.size() >= kPartMax) return true;  // the rest is dropped, as the part holds 63
        items.push_back(item);
        if (item.place) ++places;
        return true;
    }
};

struct Section {
    Part integer, fraction, exponent;
    bool hasPoint = false;
    bool grouping = false;
    bool hasExponent = false;
    bool exponentPlus = false;
    // Scaling commas and percent signs multiply into this, and the value is scaled once before its
    // digits are made. "0,," gives one millionth, so 3000000 shows as 3.
    double factor = 1.0;
};

// Splits the picture into its sections at ';' outside quotes ('\' protects).
void SplitSections(const char* picture, std::vector<std::string>* out) {
    std::string current;
    bool quoted = false;
    for (const char* p = picture; *p; ++p) {
        // The backslash stays in the text together with the character it protects, because
        // ParseSection has to see the escape again.
        if (*p == '\\' && p[1]) {
            current += *p++;
            current += *p;
            continue;
        }
        if (*p == '"') quoted = !quoted;
        if (*p == ';' && !quoted) {
            out->push_back(current);
            current.clear();
            // Whatever follows the third section is dropped here and so is not checked for
            // validity.
            if (out->size() == 3) return;
            continue;
        }
        current += *p;
    }
    // The tail is added even when empty, so there is at least one section to choose: an empty
    // picture gives one empty section and "0;" gives two.
    out->push_back(current);
}

// Characters go to the part being filled: integer at first, fraction after the point, exponent
// after E+ or E-. False makes the whole picture invalid.
bool ParseSection(const std::string& text, Section* s) {
    Part* part = &s->integer;
    const char* p = text.c_str();
    while (*p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (StrIsLeadByte(p)) return false;
        if (c == '"') {
            ++p;
            while (*p && *p != '"') part->Add({false, false, *p++});
            if (*p == '"') ++p;
            continue;
        }
        if (c == '\\') {
            ++p;
            if (!*p) break;
            if (StrIsLeadByte(p)) return false;
            part->Add({false, false, *p++});
            continue;
        }
        if (c == '0' || c == '#') {
            part->Add({true, c == '0', 0});
            ++p;
            continue;
        }
        if (c == '.') {
            if (s->hasPoint || part == &s->exponent) return false;
            s->hasPoint = true;
            part = &s->fraction;
            // The point is kept as a literal of the fraction, so LayFraction writes it in its
            // place, and it uses up one of the part's 63 items.
            part->Add({false, false, '.'});
            ++p;
            continue;
        }
        if (c == ',') {
            if (part == &s->integer) {
                // A comma directly before a digit place turns grouping on; elsewhere in the
                // integer part it divides by 1000. "#,##0" shows 1234567 as 1,234,567, while
                // "0,.0" shows 12345 as 12.3.
                if (p[1] == '0' || p[1] == '#')
                    s->grouping = true;
                else
                    s->factor /= 1000.0;
            } else {
                part->Add({false, false, ','});
            }
            ++p;
            continue;
        }
        if (c == '%') {
            s->factor *= 100.0;
            part->Add({false, false, '%'});
            ++p;
            continue;
        }
        // E and e start an exponent only after a digit place; elsewhere
        // (the "zero" of a zero section) they are literal.
        if ((c == 'E' || c == 'e') && (s->integer.places + s->fraction.places) > 0) {
            if (s->hasExponent) return false;
            if (p[1] != '+' && p[1] != '-') return false;
            s->hasExponent = true;
            s->exponentPlus = p[1] == '+';
            part = &s->exponent;
            p += 2;
            continue;
        }
        part->Add({false, false, static_cast<char>(c)});
        ++p;
    }
    return true;
}

// Lays digits into a part from the right: '0' places take a digit or '0',
// '#' places a digit or nothing, surplus digits go before the first place.
// With grouping the separator goes between every `group` digits written.
std::string LayRight(const Part& part, const std::string& digits, bool grouping, char sep, int group) {
    std::string out;  // built reversed
    int di = static_cast<int>(digits.size()) - 1;
    int written = 0;
    auto put = [&](char d) {
        // The separator is put in just before the digit that starts a new group, so none is left
        // dangling at the front. Filled zeros count as digits but literals do not: 12 under
        // "0,000" becomes 0,012.
        if (grouping && group > 0 && written > 0 && written % group == 0 && sep) out += sep;
        out += d;
        ++written;
    };
    int firstPlace = -1;
    for (int i = 0; i < static_cast<int>(part.items.size()); ++i)
        if (part.items[i].place) {
            firstPlace = i;
            break;
        }
    for (int i = static_cast<int>(part.items.size()) - 1; i >= 0; --i) {
        const Item& it = part.items[i];
        if (!it.place) {
            out += it.ch;
            continue;
        }
        if (di >= 0)
            put(digits[di--]);
        else if (it.zero)
            put('0');
        // The leftmost place takes all remaining digits before the literals in front of it are
        // written, so 125 under "$0" gives $125.
        if (i == firstPlace)
            while (di >= 0) put(digits[di--]);
    }
    // Without a digit place the number still shows, ahead of the literals: 3.5 under ".00" gives
    // 3.50.
    if (firstPlace < 0)
        while (di >= 0) put(digits[di--]);
    return std::string(out.rbegin(), out.rend());
}

std::string LayFraction(const Part& part, std::string digits) {
    int lastZero = -1, ordinal = 0;
    for (const Item& it : part.items)
        if (it.place) {
            if (it.zero) lastZero = ordinal;
            ++ordinal;
        }
    // Trailing zeros go only as far back as the last '0' place. Under "0.0##" the digits 500 of
    // 1.5 shrink to 5; under "#.##" a 2 loses both zeros but keeps its point.
    while (static_cast<int>(digits.size()) > lastZero + 1 && !digits.empty() && digits.back() == '0')
        digits.pop_back();
    std::string out;
    std::size_t di = 0;
    for (const Item& it : part.items) {
        if (!it.place) {
            out += it.ch;
            continue;
        }
        if (di < digits.size())
            out += digits[di++];
        else if (it.zero)
            out += '0';
    }
    return out;
}

// Zero becomes an empty string, so a '#' place shows nothing for it and a '0' place supplies the
// digit itself.
std::string StripLeadingZeros(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == '0') ++i;
    return s.substr(i);
}

}  // namespace

Flag16 FormatPictureNumber(double x, const char* picture, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    std::vector<std::string> sections;
    SplitSections(picture ? picture : "", &sections);

    // Every section must be valid, not only the one chosen.
    std::vector<Section> parsed(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!ParseSection(sections[i], &parsed[i])) return 0;

    std::size_t chosen = 0;
    bool negative = false;
    if (x == 0) x = 0;  // a zero carries no sign
    double v = x;
    if (std::fabs(x) < kTiny && x <= kTiny) {
        // Zero: its own section, else the negative one, else the positive one.
        if (sections.size() >= 3)
            chosen = 2;
        else if (sections.size() == 2)
            chosen = 1;
        // In a borrowed or zero section a tiny negative value must not bring a minus sign along.
        if (chosen > 0) v = std::fabs(x);
    } else if (x < 0) {
        // A negative section replaces the sign with its own text: -5 under "0;(0)" gives (5). With
        // a single section v stays negative and gets a '-' below.
        if (sections.size() >= 2) {
            chosen = 1;
            v = -x;
        }
    }
    // An empty section has no places to lay digits into, so the number is written in its plain
    // form.
    if (sections[chosen].empty()) {
        char buf[400];
        FormatDoubleTrimmed(v, buf, sizeof buf);
        StrCopyBounded(out, buf, size < kFormatResultMax + 1 ? size : kFormatResultMax + 1);
        return 1;
    }
    const Section& s = parsed[chosen];
    v *= s.factor;
    if (v < 0) {
        negative = true;
        v = -v;
    }

    std::string intDigits, fracDigits, expDigits;
    bool expNegative = false;
    char buf[400];
    int fracPlaces = s.fraction.places;
    if (!s.hasExponent) {
        // The buffer holds the longest case: 309 integer digits of the largest double, the point
        // and at most 62 places.
        std::snprintf(buf, sizeof buf, "%.*f", fracPlaces, v);
        const char* point = std::strchr(buf, '.');
        intDigits = point ? std::string(static_cast<const char*>(buf), point) : std::string(buf);
        if (point) fracDigits = point + 1;
        intDigits = StripLeadingZeros(intDigits);
    } else {
        int intPlaces = s.integer.places;
        if (s.grouping && intPlaces < 4) intPlaces = 4;
        int precision = intPlaces + fracPlaces - 1;
        if (precision < 0) precision = 0;
        std::snprintf(buf, sizeof buf, "%.*e", precision, v);
        char* e = std::strchr(buf, 'e');
        int exponent = e ? std::atoi(e + 1) : 0;
        if (e) *e = 0;
        std::string mantissa;
        for (const char* q = buf; *q; ++q)
            if (*q >= '0' && *q <= '9') mantissa += *q;
        if (v == 0) exponent = 0;
        int before = intPlaces > 0 ? intPlaces : 0;
        // An infinity or NaN leaves no digits in the mantissa, and substr would throw for a start
        // beyond its end.
        if (before > static_cast<int>(mantissa.size())) before = static_cast<int>(mantissa.size());
        intDigits = mantissa.substr(0, before);
        fracDigits = mantissa.substr(before);
        // The exponent drops by one for each integer digit after the first. 12300 under "##0.0E+0"
        // is 1.230e+04 at first, then 123.0 with exponent 2.
        exponent -= before - 1;
        if (v == 0) exponent = 0;
        intDigits = StripLeadingZeros(intDigits);
        expNegative = exponent < 0;
        expDigits = StripLeadingZeros(std::to_string(std::abs(exponent)));
    }

    std::string result;
    // The sign precedes the literals too: -5 under "$0" gives -$5.
    if (negative) result += '-';
    result +=
        LayRight(s.integer, intDigits, s.grouping, LocThousandsChar(), LocGrouping() > 0 ? LocGrouping() : 3);
    if (s.hasPoint) result += LayFraction(s.fraction, fracDigits);
    if (s.hasExponent) {
        result += 'e';
        if (expNegative)
            result += '-';
        else if (s.exponentPlus)
            result += '+';
        result += LayRight(s.exponent, expDigits, false, 0, 0);
    }
    // The last point is the decimal point.
    std::size_t dot = result.rfind('.');
    if (dot != std::string::npos) result[dot] = LocDecimalChar();
    if (result.size() > kFormatResultMax) result.resize(kFormatResultMax);
    StrCopyBounded(out, result.c_str(), size);
    return 1;
}
