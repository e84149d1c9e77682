#include "frame/distance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

int Exponent(double v) {
    return v == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(v))));
}

int Decimals(double v, const UnitDisplayFormat* f) {
    return std::min<int>(f->maxDecimals, f->significant - Exponent(v) - 1);
}

// Halves upwards, on the decimal digits as written: a value such as 0.012345
// lies a hair below its half in binary and must still round up.
double RoundDecimals(double v, int d) {
    double scale = std::pow(10.0, d);
    double x = v * scale;
    return std::floor(x + 0.5 + 1e-9 * std::max(1.0, std::fabs(x))) / scale;
}

// The number in plain, exponential or whole form.
void Number(char* out, std::size_t size, double h, int e, int d) {
    double a = std::fabs(h);
    if ((a != 0 && a <= 1e-6) || a >= 1e8)
        std::snprintf(out, size, "%.*e", std::max(0, e + d), h);
    else if (d < 0 || d == kNoDecimalLimit)
        std::snprintf(out, size, "%.0f", h);
    else
        std::snprintf(out, size, "%.*f", d, h);
}

}  // namespace

double NumRoundSignificant(double value, const UnitDisplayFormat* f) {
    if (value == 0) return 0;
    return RoundDecimals(value, Decimals(value, f));
}

void FormatDistanceText(char* buffer, std::size_t size, double value, const UnitDisplayFormat* f) {
    if (!buffer || size == 0) return;
    int e = Exponent(value), d = Decimals(value, f);
    double h = RoundDecimals(value, d);
    if (h != 0) {
        // Rounding may carry into the next power of ten.
        e = Exponent(h);
        d = Decimals(h, f);
    }
    if (!(f->unit == kUnitDegree && f->display == 1)) {
        char text[128];
        Number(text, sizeof text, h, e, d);
        StrCopyBounded(buffer, text, size);
        LocalizeNumberText(buffer, size);
        return;
    }
    double g = h >= 0 ? std::floor(h) : std::ceil(h);
    char degrees[32];
    if (h < 0 && g == 0)
        std::snprintf(degrees, sizeof degrees, "%c%d", '-', 0);
    else
        std::snprintf(degrees, sizeof degrees, "%d", static_cast<int>(g));
    double rest = std::fabs(h - g) * 60;
    int m = static_cast<int>(std::floor(rest));
    double s = (rest - m) * 60;
    int se = Exponent(s), sd = Decimals(s, f);
    s = RoundDecimals(s, sd);
    char seconds[64];
    if ((s != 0 && s <= 1e-6) || s >= 1e8)
        std::snprintf(seconds, sizeof seconds, "%.*e", std::max(0, se + sd), s);
    else if (sd < 0 || sd == kNoDecimalLimit)
        std::snprintf(seconds, sizeof seconds, "%.0f", s);
    else
        std::snprintf(seconds, sizeof seconds, "%.*g", std::max(1, sd + se + 1), s);
    // Minutes and seconds are marked with the first character of their mark texts.
    char minute[2] = {LoadResString(kStrMinuteMarks)[0], 0},
         second[2] = {LoadResString(kStrSecondMarks)[0], 0};
    char text[160];
    std::snprintf(text, sizeof text, "%s%s%s%d%s%s%s%s", degrees, LoadResString(kStrDegreeMark), " ", m,
                  minute, " ", seconds, second);
    StrCopyBounded(buffer, text, size);
}

namespace {

bool DmsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

const char* DmsSkipBlanks(const char* p) {
    while (*p && DmsBlank(*p)) ++p;
    return p;
}

// The text of one part: before the first character of `marks` (reading goes
// on after it) or, without one, to the first blank (`toBlank`) or the end; at
// most 40 characters. Whether the part reads as a number.
bool DmsPart(const char** at, const char* marks, bool toBlank, double* value) {
    const char* p = *at;
    const char* mark = std::strpbrk(p, marks);
    const char* end = mark;
    if (!mark) {
        end = p;
        while (*end && !(toBlank && DmsBlank(*end))) ++end;
    }
    std::string part(p, static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, 40)));
    *at = mark ? mark + 1 : end;
    double v = 0;
    const char* stop = StrToDouble(part.c_str(), &v);
    if (!stop || !std::isfinite(v) || *DmsSkipBlanks(stop)) return false;
    *value = v;
    return true;
}

}  // namespace

Flag16 DegreesFromText(const char* text, double* value) {
    if (!text || !value) return 0;
    // A degree sign that came as UTF-8 is the one character it stands for.
    std::string typed = text;
    for (std::size_t at = typed.find("\xC2\xB0"); at != std::string::npos; at = typed.find("\xC2\xB0", at))
        typed.erase(at, 1);
    const char* p = DmsSkipBlanks(typed.c_str());
    if (!*p) return 0;
    double degrees = 0, minutes = 0, seconds = 0;
    if (!DmsPart(&p, LoadResString(kStrDegreeMark), true, &degrees)) return 0;
    // The sign is the text's: "-0 30" is half a degree west or south.
    const bool negative = std::signbit(degrees);
    p = DmsSkipBlanks(p);
    if (*p && !DmsPart(&p, LoadResString(kStrMinuteMarks), true, &minutes)) minutes = 0;
    p = DmsSkipBlanks(p);
    if (*p && !DmsPart(&p, LoadResString(kStrSecondMarks), false, &seconds)) seconds = 0;
    const double rest = (minutes + seconds / 60) / 60;
    *value = negative ? -(std::fabs(degrees) + rest) : degrees + rest;
    return 1;
}

const char* UnitLongName(int unit) {
    if (!UnitIsValid(unit)) return "";
    return LoadResString(static_cast<MessageId>(kMsgUnitAbbrMi + unit));
}
