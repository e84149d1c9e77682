/*
 * Measures theme legends and paints them. ThmLegendDraw first runs ThmLegendLayout, which turns
 * the widest samples and label pieces of the shown entries into column offsets shared by the rows;
 * it then centres those columns in the box and paints titles, chart sample and rows from the top
 * down. A running y goes by pointer through the sample and row painters and comes back moved past
 * what they drew. Text is measured in the font last selected in the window, so the order of font
 * selections matters. Row heights and chart sizes are worked out once for measuring and again for
 * drawing, so a change to one side needs the matching change on the other.
 */
#include "mapwin/themelegend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "coordsys/xform.h"
#include "core/utils.h"
#include "draw/draw.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "geometry/drawsvc.h"
#include "mapwin/mapdraw.h"
#include "mapwin/objdraw.h"
#include "mapwin/styleset.h"
#include "mapwin/symbol.h"

namespace {

constexpr std::int32_t kScreenResolution = 96;  // pixels per inch of legend coordinates on the screen

struct FontLines {
    std::int32_t leading = 0, ascent = 0, descent = 0;
    std::int32_t Height() const { return leading + ascent + descent; }
};

// Leaves the font selected in the window as a side effect; the Width and Text calls that follow
// rely on it.
FontLines SelectFont(PwlWindow* w, const FontStyle* font) {
    FontLines m;
    FontSelect(w, font);
    DrawFontMetrics(w, &m.leading, &m.ascent, &m.descent);
    return m;
}

// Measures in whatever font is selected at the moment, so SelectFont has to come first.
std::int32_t Width(PwlWindow* w, const char* text) {
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(text));
    return n > 0 ? DrawTextWidth(w, text, n) : 0;
}

std::int32_t Px(PwlWindow* w, double points) {
    return LegendPointsToPixelsX(w, points);
}
std::int32_t Py(PwlWindow* w, double points) {
    return LegendPointsToPixelsY(w, points);
}

// The gap between a row's sample and its label, and around them: the font's
// leading, at least a point and a half (two pixels on the screen), so that on
// a page printed at a fine resolution the sample does not touch its label.
std::int32_t RowGap(PwlWindow* w, const FontLines& f) {
    return std::max(f.leading, Px(w, 1.5));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The token that starts at `p` (after blanks): its start and end; true when it is a number.
bool NumberToken(const char* p, const char** start, const char** end) {
    while (IsBlank(*p)) ++p;
    *start = p;
    const char* q = p;
    // A sign and then a dollar sign may lead the token, as in "-$5". They are stepped over here
    // but stay part of the token, since *start was set before them.
    if (*q == '-' || *q == '+') ++q;
    if (*q == '$') ++q;
    bool digit = false;
    while (*q && !IsBlank(*q)) digit = digit || (*q >= '0' && *q <= '9'), ++q;
    *end = q;
    // One digit anywhere is enough: "12km" counts as a number, while a lone "-" or "to" does not.
    return digit;
}

// Where a number token splits into its integer part and the rest.
std::size_t ThmLabelDecimalPos(const std::string& token) {
    // The last decimal character wins. With '.' as that character and ',' for thousands,
    // "1,234.50" splits at 5 into "1,234" and ".50". Without one, the split falls at an exponent
    // letter ("5e+10" gives "5" and "e+10"), and failing that at the first character that cannot
    // belong to an integer ("12km" gives "12" and "km").
    std::size_t at = token.rfind(LocDecimalChar());
    if (at != std::string::npos) return at;
    at = token.find_last_of("dDeE");
    if (at != std::string::npos) return at;
    std::string run = "-+$0123456789";
    run += LocThousandsChar();
    at = token.find_first_not_of(run);
    return at == std::string::npos ? token.size() : at;
}

// The separator stays at the front of b, so drawing a and b side by side gives the token back. A
// plain integer leaves b empty, and each part is cut at 255 characters.
void SplitNumber(const std::string& token, char a[256], char b[256]) {
    const std::size_t at = ThmLabelDecimalPos(token);
    std::snprintf(a, 256, "%s", token.substr(0, at).c_str());
    std::snprintf(b, 256, "%s", token.substr(at).c_str());
}

const CoordTransform* Or(const CoordTransform* t) {
    return t ? t : XformIdentity();
}

void Text(PwlWindow* w, std::int32_t x, std::int32_t y, const char* text, const CoordTransform* t) {
    IntPoint p{x, y};
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(text));
    if (n > 0) DrawTextAtMapPoint(w, &p, Or(t), text, n);
}

void Box(PwlWindow* w, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
         const CoordTransform* t) {
    IntRect r{left, top, right, bottom};
    DrawRectMapped(w, &r, Or(t));
}

// The legend's own random sequence (values 0 to 32767), so dot samples look
// the same on every redraw and leave the program's generator alone.
struct DotRandom {
    std::uint32_t state;
    int Next() {
        // The unsigned arithmetic wraps on overflow, which the sequence depends on; a signed state
        // would make the overflow undefined.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// Maps a display row to its entry through the optional order table. An index outside the entries
// gives null, which callers skip; row itself is not checked against the table, so callers keep it
// below entryCount.
const ThmLegendEntry* EntryAt(const ThmLegendTheme* theme, std::int32_t row) {
    std::int32_t index = theme->order ? theme->order[row] : row;
    if (index < 0 || index >= theme->entryCount) return nullptr;
    return &theme->entries[index];
}

bool IsChart(std::int32_t kind) {
    return kind == kThemeBars || kind == kThemePies;
}

// Sizes stay fixed unless one of the two size modes is set. With a mode set, 40 pixels at
// referenceSize 2 and scale 4 become 40 * 2 / 4 = 20, so the sample shrinks as the scale grows. A
// scale of zero or less returns v unchanged and avoids the division.
std::int32_t SizeScaled(std::int32_t v, const ThmLegendTheme* theme, double scale) {
    if (!(theme->chartFlags & (kChartSizeMode1 | kChartSizeMode2)) || scale <= 0) return v;
    return RoundToInt(v * theme->referenceSize / scale);
}

void PieSectors(PwlWindow* w, const ThmLegendTheme* theme, std::int32_t bottom, std::int32_t cx,
                std::int32_t r, const CoordTransform* t) {
    const bool half = (theme->chartFlags & kChartHalfPie) != 0;
    const bool clockwise = (theme->chartFlags & kChartClockwise) != 0;
    const std::int32_t n = theme->entryCount;
    if (n <= 0 || r <= 0) return;
    // A half pie still uses the box of a full circle, with its centre at the baseline, so the
    // sectors fill just the upper half and the lower half of the box stays unused.
    IntRect box = half ? IntRect{cx - r, bottom - r + 1, cx + r, bottom + r}
                       : IntRect{cx - r, bottom - 2 * r + 1, cx + r, bottom};
    const double cy = (box.y1 + box.y2) / 2.0;
    // The sectors are equal, as this is a sample and not data: four entries give 90 degrees each,
    // or 45 in a half pie. A clockwise half pie starts at 180 and steps down to 0, which keeps it
    // above the baseline.
    double step = (half ? 180.0 : 360.0) / n;
    double start = half ? (clockwise ? 180.0 : 0.0) : theme->startAngle;
    if (clockwise) step = -step;
    DrawSetPen(w, &theme->outlinePen);
    for (std::int32_t i = 1; i <= n; ++i) {
        const double a1 = (start + (i - 1) * step) * std::numbers::pi / 180.0,
                     a2 = (start + i * step) * std::numbers::pi / 180.0;
        // The sine is subtracted because y grows downwards while the angles grow counterclockwise.
        IntPoint p1{cx + RoundToInt(r * std::cos(a1)), RoundToInt(cy - r * std::sin(a1))};
        IntPoint p2{cx + RoundToInt(r * std::cos(a2)), RoundToInt(cy - r * std::sin(a2))};
        DrawSetBrush(w, &theme->entries[i - 1].brush);
        // With a negative step the second point lies before the first in counterclockwise order.
        // Swapping them hands the arc call its ends in the same rotational order in both
        // directions; otherwise it would get the ends of the complementary arc.
        if (clockwise)
            DrawArcSegmentMapped(w, &box, &p2, &p1, Or(t), 0);
        else
            DrawArcSegmentMapped(w, &box, &p1, &p2, Or(t), 0);
    }
}

// A scale value in the legend's number form: nine significant digits, in
// exponent form when the theme's values need it.
void ScaleValueText(const ThmLegendTheme* theme, double value, char out[32]) {
    // "%.8e" prints one digit before the point and eight after it, which matches the nine
    // significant digits of "%.9g".
    if (ThmValuesNeedExponent(theme, theme->kind))
        std::snprintf(out, 22, "%.8e", value);
    else
        std::snprintf(out, 22, "%.9g", value);
}

const double kScaleFractions[3] = {1.0, 0.5, 0.1};

// True when mode 1 is set and mode 2 is clear; with both bits set no size scale is drawn, though
// SizeScaled still applies.
bool SizeMode1(const ThmLegendTheme* theme) {
    return (theme->chartFlags & (kChartSizeMode1 | kChartSizeMode2)) == kChartSizeMode1;
}

// Grey lines from the top of each sample to its value, labels kept apart by a line height.
void SizeScaleDraw(PwlWindow* w, const ThmLegendTheme* theme, std::int32_t left, const std::int32_t* tops,
                   int count, std::int32_t offset, std::int32_t* height, const CoordTransform* t) {
    const FontLines f = SelectFont(w, &theme->textFont);
    char texts[3][32];
    std::int32_t widest = 0;
    for (int i = 0; i < count; ++i) {
        // The texts are prepared before anything is drawn because the widest one fixes labelEnd,
        // the right edge to which the labels are aligned.
        ScaleValueText(theme, kScaleFractions[i] * theme->scaleValue, texts[i]);
        const std::int32_t wd = Width(w, texts[i]);
        if (wd > widest) widest = wd;
    }
    PenStyle grey{1, 2, 0, 0xC0C0C0};
    DrawSetPen(w, &grey);
    // Each line runs level to lineEnd, two steps of 6 points past the sample, and then slants to
    // its label. ThmChartSampleSize reserves the same three steps plus the text width, so the two
    // must stay in agreement.
    const std::int32_t c = Px(w, 6), lineEnd = left + offset + 2 * c,
                       labelEnd = left + offset + 3 * c + widest;
    std::int32_t labelY = 0;
    for (int i = 0; i < count; ++i) {
        const std::int32_t top = tops[i];
        std::int32_t y = top;
        // Pushes a label down when it would touch the one above. With leading plus ascent of 15
        // and tops at 100, 112 and 130, the labels land at 100, 115 and 130. This expects the tops
        // in descending order on the page, the largest sample first.
        if (i > 0 && y < labelY + f.leading + f.ascent) y = labelY + f.leading + f.ascent;
        labelY = y;
        const std::int32_t textW = Width(w, texts[i]);
        IntPoint p1{left, top}, p2{lineEnd, top}, p3{labelEnd - textW, y};
        DrawMoveToMapPoint(w, &p1, Or(t));
        DrawLineToMapPoint(w, &p2, Or(t));
        DrawLineToMapPoint(w, &p3, Or(t));
        // Half the ascent below the line's end puts the middle of the digits roughly level with
        // the line.
        Text(w, labelEnd - textW, y + f.ascent / 2, texts[i], t);
    }
    *height = count > 0 ? labelY + f.ascent - tops[0] : 0;
}

void PieSampleDraw(PwlWindow* w, const ThmLegendTheme* theme, std::int32_t left, std::int32_t* y,
                   double scale, const CoordTransform* t) {
    // barHeight holds the diameter for pies, hence the halving after scaling.
    const std::int32_t r = SizeScaled(ScreenToOutputY(w, theme->barHeight), theme, scale) / 2;
    const bool half = (theme->chartFlags & kChartHalfPie) != 0;
    const std::int32_t bottom = *y + (half ? r : 2 * r);
    const std::int32_t cx = left + Px(w, 8) + r;
    if (!SizeMode1(theme)) {
        PieSectors(w, theme, bottom, cx, r, t);
        *y = bottom + Py(w, 6);
        return;
    }
    // Pies for a whole, a half and a tenth of the scale value, their areas in proportion.
    std::int32_t tops[3];
    for (int i = 0; i < 3; ++i) {
        // Area grows with the square of the radius, so the root of the fraction is used: a radius
        // of 50 gives 50, 35 and 16. The pies share a bottom edge and are drawn from the largest
        // down, so the smaller ones stay visible on top.
        const std::int32_t ri = RoundToInt(r * std::sqrt(kScaleFractions[i]));
        PieSectors(w, theme, bottom, cx, ri, t);
        tops[i] = bottom - (half ? ri : 2 * ri);
    }
    std::int32_t scaleHeight = 0;
    // The lines start at the pies' common centre x; passing r as the offset carries them beyond
    // the edge of the largest pie before they bend.
    SizeScaleDraw(w, theme, cx, tops, 3, r, &scaleHeight, t);
    // The pushed-down labels can reach below the pies, so the deeper of the two decides where the
    // rows begin.
    const std::int32_t end = *y + scaleHeight > bottom ? *y + scaleHeight : bottom;
    *y = end + Py(w, 6);
}

void BarSampleDraw(PwlWindow* w, const ThmLegendTheme* theme, std::int32_t left, std::int32_t* y,
                   double scale, const CoordTransform* t) {
    const std::int32_t c = SizeScaled(ScreenToOutputY(w, theme->barHeight), theme, scale);
    const std::int32_t f = SizeScaled(ScreenToOutputX(w, theme->barWidth), theme, scale);
    const std::int32_t n = theme->entryCount;
    const std::int32_t x0 = left + Px(w, 8), bottom = *y + c;
    DrawSetPen(w, &theme->outlinePen);
    // The frame is painted first so that the bars cover it.
    if (theme->chartFlags & kChartFrame) {
        DrawSetBrush(w, &theme->frameBrush);
        Box(w, x0, *y, x0 + f, bottom, t);
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        DrawSetBrush(w, &theme->entries[i - 1].brush);
        // Multiplying before dividing makes neighbouring bars share an edge and the last one end
        // exactly at the full size. With c = 50 and n = 3 the steps are 16, 33 and 50: stacked
        // they are the edges of the slices, side by side they are the heights of a rising
        // staircase.
        if (theme->chartFlags & kChartStacked)
            Box(w, x0, bottom - i * c / n, x0 + f, bottom - (i - 1) * c / n, t);
        else
            Box(w, x0 + (i - 1) * f / n, bottom - i * c / n, x0 + i * f / n, bottom, t);
    }
    std::int32_t end = bottom;
    if (SizeMode1(theme)) {
        std::int32_t top = *y, scaleHeight = 0;
        // One line is enough here, for the full height of the sample. It starts at the right edge
        // of the bars, so no offset is needed.
        SizeScaleDraw(w, theme, x0 + f, &top, 1, 0, &scaleHeight, t);
        if (*y + scaleHeight > end) end = *y + scaleHeight;
    }
    *y = end + Py(w, 6);
}

}  // namespace

// Returns how many numbers were found, which tells callers how to read the parts. "1.5 to 22.25"
// in a range theme gives "1", ".5", " to ", "22", ".25" and 2; "10 and above" gives "10", "", "
// and above" and 1. With 0 the whole text is in part 0, and null text gives empty parts.
int ThmLabelSplit(std::int32_t kind, const char* text, char parts[5][256]) {
    for (int i = 0; i < 5; ++i) parts[i][0] = 0;
    std::snprintf(parts[0], 256, "%s", text ? text : "");
    // Labels of bars, pies and individual values are kept whole even when they begin with a
    // number.
    if (!text || kind == kThemeBars || kind == kThemePies || kind == kThemeValues) return 0;
    const char *start = nullptr, *end = nullptr;
    if (!NumberToken(text, &start, &end)) return 0;
    SplitNumber(std::string(start, end), parts[0], parts[1]);
    // A last number that reaches the end of the text.
    const char* tail = end + std::strlen(end);
    const char* last = tail;
    while (last > end && !IsBlank(last[-1])) --last;
    const char *s2 = nullptr, *e2 = nullptr;
    // last > end keeps the first number from being taken twice, and last < tail rejects a text
    // that ends in a blank. Such a text falls through to the one-number form.
    if (last > end && last < tail && NumberToken(last, &s2, &e2) && e2 == tail) {
        std::snprintf(parts[2], 256, "%s", std::string(end, last).c_str());
        SplitNumber(std::string(last, tail), parts[3], parts[4]);
        return 2;
    }
    std::snprintf(parts[2], 256, "%s", end);
    return 1;
}

// Tests the one value that stands for the theme's magnitude: the last range bound, the scale value
// of charts and graduated symbols, or the dot value. Other kinds never need the exponent form.
Flag16 ThmValuesNeedExponent(const ThmLegendTheme* theme, std::int32_t kind) {
    double v = 0;
    if (kind == kThemeRanges)
        v = theme->lastRangeBound;
    else if (kind >= kThemeBars && kind <= kThemeGraduated)
        v = theme->scaleValue;
    else if (kind == kThemeDotDensity)
        v = theme->dotValue;
    else
        return 0;
    // Zero has no finite logarithm and would otherwise be reported as needing an exponent.
    if (v == 0) return 0;
    // True from 1e9 upwards and from 1e-9 downwards, whatever the sign of the value.
    return std::fabs(std::log10(std::fabs(v))) >= 9 ? 1 : 0;
}

std::int32_t ScreenToOutputX(PwlWindow* w, std::int32_t n) {
    const DrawSurfaceInfo device = DrawSurfaceOf(w);
    // On a screen the length is returned as it is. On an output device of 600 pixels per inch, 48
    // screen pixels become 48 * 600 / 96 = 300, the same half inch.
    if (!device.output) return n;
    return MulDivRound(n, device.resolution, kScreenResolution);
}

std::int32_t ScreenToOutputY(PwlWindow* w, std::int32_t n) {
    return ScreenToOutputX(w, n);
}

void ThmChartSampleSize(PwlWindow* w, const ThmLegendTheme* theme, double scale, std::int32_t* height,
                        std::int32_t* width) {
    // These stay zero for kinds without a chart, which is how ThmLegendLayout knows to add no
    // space.
    std::int32_t h = 0, wd = 0;
    if (theme->kind == kThemeBars) {
        wd = SizeScaled(ScreenToOutputX(w, theme->barWidth), theme, scale);
        h = SizeScaled(ScreenToOutputY(w, theme->barHeight), theme, scale);
    } else if (theme->kind == kThemePies) {
        wd = h = SizeScaled(ScreenToOutputX(w, theme->barHeight), theme, scale);
        if (theme->chartFlags & kChartHalfPie) h /= 2;
    }
    if (IsChart(theme->kind) && SizeMode1(theme)) {
        // Room for the size scale beside the sample.
        const FontLines f = SelectFont(w, &theme->textFont);
        // A bar sample carries one value label and a pie sample three, so the height must hold
        // that many lines even when the chart itself is tiny.
        const std::int32_t minimum = (f.ascent + f.leading) * (theme->kind == kThemeBars ? 1 : 3);
        if (h < minimum) h = minimum;
        char text[32];
        ScaleValueText(theme, theme->scaleValue, text);
        wd += Width(w, text) + 3 * Px(w, 6);
        h += Py(w, 6);
        wd += 2 * Px(w, 8);
    }
    if (height) *height = h;
    if (width) *width = wd;
}

Flag16 ThmLegendLayout(PwlWindow* w, const ThmLegendTheme* theme, std::int16_t size[2], ThmLegendColumns* c,
                       std::int32_t* width, double scale) {
    const FontLines f = SelectFont(w, &theme->textFont);
    const std::int32_t lh = f.Height();
    const std::int32_t g = RowGap(w, f), G = 2 * g;
    const std::uint32_t flags = theme->legendFlags;
    const std::int32_t kind = theme->kind;
    std::int32_t s = 0;
    if (IsChart(kind) || kind == kThemeDotDensity || kind == kThemeGrid || (flags & kLegendAreaSamples))
        s = lh;
    // Line samples get at least 36 points, so that a dash pattern has some length to show in.
    std::int32_t lw = (flags & kLegendLineSamples) ? (lh > Px(w, 36) ? lh : Px(w, 36)) : 0;
    std::int32_t widestSymbol = 0, total = 0;
    std::int32_t wWhole = 0, wInt1 = 0, wFrac1 = 0, wMid = 0, wInt2 = 0, wFrac2 = 0, wRest = 0, wCount = 0;
    const std::int32_t rows = kind == kThemeDotDensity ? 1 : theme->entryCount;
    for (std::int32_t row = 0; row < rows; ++row) {
        const ThmLegendEntry* e = EntryAt(theme, row);
        // Entries with bit 0 clear take no height and do not widen the columns; ThmLegendDrawRow
        // skips them by the same test.
        if (!e || !(e->flags & 1)) continue;
        std::int32_t rh = lh;
        if (kind == kThemeGraduated || (!IsChart(kind) && kind != kThemeDotDensity && kind != kThemeGrid &&
                                        (flags & kLegendSymbolSamples))) {
            std::int32_t sh = 0, sw = 0;
            SymbolPixelExtent(w, &e->symbol, &sh, &sw);
            // Selects the text font again so that the label widths below do not depend on what
            // measuring the symbol left selected.
            SelectFont(w, &theme->textFont);
            if (sw > widestSymbol) widestSymbol = sw;
            if (sh + G > rh) rh = sh + G;
        } else if (!IsChart(kind) && (flags & kLegendLineSamples)) {
            const std::int32_t t = PenDeviceWidth(w, &e->linePen);
            if (t + G - 1 > rh) rh = t + G - 1;
            if (lh + t / 2 > lw) lw = lh + t / 2;
        } else if (flags & kLegendAreaSamples) {
            rh = kind == kThemeGrid ? lh : lh + PenDeviceWidth(w, &e->borderPen) - 1;
        }
        char parts[5][256];
        const int n = ThmLabelSplit(kind, e->label, parts);
        auto widen = [&](std::int32_t* into, const char* text) {
            const std::int32_t v = Width(w, text);
            if (v > *into) *into = v;
        };
        if (n == 0) {
            // A label without a leading number starts at labelStart and runs across the number
            // columns, so its width is kept apart and does not push the decimal points to the
            // right.
            widen(&wWhole, parts[0]);
        } else {
            widen(&wInt1, parts[0]);
            widen(&wFrac1, parts[1]);
            if (n == 2) {
                widen(&wMid, parts[2]);
                widen(&wInt2, parts[3]);
                widen(&wFrac2, parts[4]);
            } else {
                widen(&wRest, parts[2]);
            }
        }
        if (flags & kLegendCounts) {
            char text[32];
            std::snprintf(text, sizeof text, "  (%ld)", static_cast<long>(e->count));
            widen(&wCount, text);
        }
        total += rh;
    }
    // The offsets build up from left to right, with a gap between columns. With g = 2, s = 16, no
    // line or symbol samples and a widest integer part of 30, symbolColumn is 22, symbolEnd 24,
    // labelStart 26 and decimal1 56.
    c->gap = g;
    c->lineColumn = s + 2 * g;
    c->symbolColumn = s + lw + 3 * g;
    c->symbolEnd = c->symbolColumn + widestSymbol + g;
    c->labelStart = c->symbolEnd + g;
    // Integer parts end at this offset and fractions begin at it, which is what lines up the
    // decimal points.
    c->decimal1 = c->fraction1 = c->labelStart + wInt1;
    c->middleStart = c->decimal1 + wFrac1;
    c->decimal2 = c->fraction2 = c->middleStart + wMid + wInt2;
    // Takes the widest of the three label forms: two numbers, undivided text, or one number
    // followed by its remainder. The counts are added after that, so they clear the longest label.
    std::int32_t content = wInt1 + wFrac1 + wMid + wInt2 + wFrac2;
    if (wWhole > content) content = wWhole;
    if (wInt1 + wFrac1 + wRest > content) content = wInt1 + wFrac1 + wRest;
    c->totalWidth = c->labelStart + content + wCount + g;
    std::int32_t height = total, boxWidth = c->totalWidth;
    // These 10 points are the 4 above and 6 below the titles that ThmLegendDraw leaves.
    if (theme->title[0] || theme->subtitle[0]) height += Py(w, 10);
    if (theme->title[0]) {
        FontLines t = SelectFont(w, &theme->titleFont);
        height += t.Height();
        const std::int32_t tw = Width(w, theme->title);
        if (tw > boxWidth) boxWidth = tw;
    }
    if (theme->subtitle[0]) {
        FontLines t = SelectFont(w, &theme->subtitleFont);
        height += t.Height();
        const std::int32_t tw = Width(w, theme->subtitle);
        if (tw > boxWidth) boxWidth = tw;
    }
    boxWidth += 2 * Px(w, 8);
    std::int32_t ch = 0, cw = 0;
    ThmChartSampleSize(w, theme, scale, &ch, &cw);
    if (ch != 0) height += ch + Py(w, 6);
    if (cw > boxWidth) boxWidth = cw;
    // The sizes are stored in 16 bits; a taller or wider legend is held at 32767 instead of
    // wrapping to a negative size.
    size[0] = static_cast<std::int16_t>(height > 32767 ? 32767 : height);
    size[1] = static_cast<std::int16_t>(boxWidth > 32767 ? 32767 : boxWidth);
    if (width) *width = c->totalWidth;
    // The title measurements changed the font, so callers get the window back with the text font
    // selected.
    SelectFont(w, &theme->textFont);
    return 1;
}

// Expects the text font to be selected already, since the right-aligned pieces are placed by their
// measured width.
void ThmLegendDrawLabel(const ThmLegendColumns* c, const char* text, PwlWindow* w, std::int32_t left,
                        std::int32_t baseline, std::int32_t kind, const CoordTransform* t) {
    char parts[5][256];
    const int n = ThmLabelSplit(kind, text, parts);
    if (n == 0) {
        Text(w, left + c->labelStart, baseline, parts[0], t);
        return;
    }
    // Right-aligned at the decimal column: with decimal1 at 56, a "5" that is 6 wide starts at 50
    // and a "125" that is 18 wide starts at 38, and both end at 56.
    Text(w, left + c->decimal1 - Width(w, parts[0]), baseline, parts[0], t);
    Text(w, left + c->fraction1, baseline, parts[1], t);
    Text(w, left + c->middleStart, baseline, parts[2], t);
    if (n == 2) {
        Text(w, left + c->decimal2 - Width(w, parts[3]), baseline, parts[3], t);
        Text(w, left + c->fraction2, baseline, parts[4], t);
    }
}

// Draws one row and moves *y down by its height; a hidden or invalid entry leaves *y untouched.
void ThmLegendDrawRow(std::int32_t row, PwlWindow* w, const ThmLegendTheme* theme, std::int32_t* y,
                      std::int32_t left, const ThmLegendColumns* c, const CoordTransform* t,
                      double /*outputScale*/) {
    const ThmLegendEntry* e = EntryAt(theme, theme->kind == kThemeDotDensity ? 0 : row);
    if (!e || !(e->flags & 1)) return;
    const FontLines f = SelectFont(w, &theme->textFont);
    const std::int32_t a = f.ascent, lh = f.Height();
    const std::int32_t g = RowGap(w, f), G = 2 * g;
    std::int32_t h = lh;
    const std::int32_t x0 = left + c->gap;
    // Both lambdas capture h by reference, so a sample is centred on the row height known at the
    // time of the call. Set h before calling them.
    auto sampleTop = [&] { return *y + h / 2 - a / 2 - 1; };
    auto sampleBottom = [&] { return *y + h / 2 + a / 2 + 1; };
    const std::int32_t kind = theme->kind;
    if (kind == kThemeRanges || kind == kThemeValues || kind == kThemeGraduated) {
        if (kind != kThemeGraduated && (theme->legendFlags & kLegendAreaSamples)) {
            const std::int32_t th = PenDeviceWidth(w, &e->borderPen);
            h = lh + th - 1;
            BrushStyle b = e->brush;
            DrawSetBrush(w, &b);
            DrawSetPen(w, &e->borderPen);
            Box(w, x0, sampleTop(), x0 + a, sampleBottom(), t);
        }
        if (kind != kThemeGraduated && (theme->legendFlags & kLegendLineSamples)) {
            const std::int32_t th = PenDeviceWidth(w, &e->linePen);
            const std::int32_t len = (a > Px(w, 36) ? a : Px(w, 36)) - th / 2;
            if (th + G - 1 > h) h = th + G - 1;
            DrawSetPen(w, &e->linePen);
            IntPoint p1{left + c->lineColumn, *y + h / 2}, p2{left + c->lineColumn + len, *y + h / 2};
            DrawMoveToMapPoint(w, &p1, Or(t));
            DrawLineToMapPoint(w, &p2, Or(t));
        }
        if (kind == kThemeGraduated || (theme->legendFlags & kLegendSymbolSamples)) {
            std::int32_t sh = 0, sw = 0;
            SymbolPixelExtent(w, &e->symbol, &sh, &sw);
            if (sh + G > h) h = sh + G;
            // Symbols of different widths are centred in their column, so they line up on a common
            // vertical axis.
            IntPoint p{left + c->symbolColumn + (c->symbolEnd - c->symbolColumn) / 2, *y + h / 2};
            DrawSymbolAtMapPoint(w, &p, Or(t), &e->symbol, 0);
        }
    } else if (kind == kThemeDotDensity) {
        BrushStyle white{2, 0xFFFFFF, 0xFFFFFF, 0};
        PenStyle frame{1, 2, 0, 0};
        DrawSetBrush(w, &white);
        DrawSetPen(w, &frame);
        const std::int32_t top = sampleTop(), bottom = sampleBottom();
        Box(w, x0, top, x0 + a, bottom, t);
        IntRect inner{x0, top, x0 + a, bottom};
        PwlRect r{};
        XformDataToWindowRect(Or(t), &inner, &r);
        // The transform may flip an axis, and the clip arithmetic below needs top above bottom and
        // left before right.
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        if (r.left > r.right) std::swap(r.left, r.right);
        // Shrinks the clip by a pixel on each side so that the dots cannot paint over the frame.
        ++r.top, ++r.left, --r.bottom, --r.right;
        const DrawDevice* d = DrawDev();
        std::int16_t clip[4] = {};
        d->getClip(w, clip);
        // The new clip is intersected with the old one, so the sample never draws outside what the
        // caller allowed. The order is top, left, bottom, right.
        std::int16_t cut[4] = {std::max(r.top, clip[0]), std::max(r.left, clip[1]),
                               std::min(r.bottom, clip[2]), std::min(r.right, clip[3])};
        if (cut[0] < cut[2] && cut[1] < cut[3]) {
            d->setClip(w, cut);
            BrushStyle dots{2, theme->dotColour, 0xFFFFFF, 0};
            DrawSetBrush(w, &dots);
            if (theme->dotStyle == 0) {
                PenStyle outline{1, 2, 0, theme->dotColour};
                DrawSetPen(w, &outline);
            } else {
                DrawSetHollowPen(w);
            }
            // Seeding from the dot colour repeats the same pattern on each redraw of a theme.
            DotRandom random{theme->dotColour & 0xFFFF};
            for (int i = 0; i < 26; ++i) {
                const std::int32_t x =
                    x0 + static_cast<std::int32_t>(random.Next() * static_cast<double>(a) / 32767);
                const std::int32_t yy =
                    top + static_cast<std::int32_t>(random.Next() * static_cast<double>(a) / 32767);
                IntPoint p{x, yy};
                DrawMarkerMapped(w, &p, Or(t), theme->dotStyle != 0, theme->dotSize);
            }
            // Puts the caller's clip back; without this the label and the following rows would be
            // cut to the sample box.
            d->setClip(w, clip);
        }
    } else if (kind == kThemeGrid) {
        BrushStyle b{2, e->brush.foreColour, e->brush.foreColour, 0};
        PenStyle frame{1, 2, 0, 0};
        DrawSetBrush(w, &b);
        DrawSetPen(w, &frame);
        Box(w, x0, sampleTop(), x0 + a, sampleBottom(), t);
    } else if (IsChart(kind)) {
        DrawSetBrush(w, &e->brush);
        DrawSetPen(w, &theme->outlinePen);
        Box(w, x0, sampleTop(), x0 + a, sampleBottom(), t);
    }
    SelectFont(w, &theme->textFont);
    // Centres the text line in a row that a thick pen or large symbol made taller. With h = 24, a
    // line height of 16, leading 1 and ascent 12, the baseline is 4 + 13 = 17 below *y.
    const std::int32_t baseline = *y + (h - lh) / 2 + f.leading + f.ascent;
    ThmLegendDrawLabel(c, e->label, w, left, baseline, kind, t);
    if (theme->legendFlags & kLegendCounts) {
        char text[32];
        std::snprintf(text, sizeof text, "  (%ld)", static_cast<long>(e->count));
        // The row's end less the margin: the column of the gap moves when the
        // rows are centred, the margin does not.
        Text(w, left + c->totalWidth - g - Width(w, text), baseline, text, t);
    }
    *y += h;
}

Flag16 ThmLegendDraw(PwlWindow* w, const ThmLegendTheme* theme, ThmLegendRecord* record, IntPoint* origin,
                     const CoordTransform* t, double outputScale) {
    if (!theme || !record || !origin) return 0;
    const double scale = record->distanceScale > 0 ? record->distanceScale : 1.0;
    const std::int32_t left = record->startAtOrigin ? origin->x : -record->scrollH;
    std::int32_t y = origin->y;
    std::int16_t size[2] = {};
    ThmLegendColumns c{};
    std::int32_t content = 0;
    ThmLegendLayout(w, theme, size, &c, &content, scale);
    // A box size already in the record is kept, so a caller can impose its own; if either side is
    // zero, both are filled in from the measurement and stay for later calls.
    if (record->boxWidth == 0 || record->boxHeight == 0) {
        record->boxHeight = size[0];
        record->boxWidth = size[1];
    }
    // The width only grows here, so legends drawn in turn with one record use the widest content
    // so far for centring.
    if (content > record->widestContent) record->widestContent = content;
    // A box of 200 and content of 140 shift the columns by 30. Content wider than the box gives a
    // negative shift and spills over both sides.
    const std::int32_t shift = (record->boxWidth - record->widestContent) / 2;
    // The offsets move together, gap and totalWidth included, since ThmLegendDrawRow places
    // samples from gap and counts from totalWidth.
    for (std::int32_t* p :
         {&c.labelStart, &c.decimal1, &c.fraction1, &c.middleStart, &c.decimal2, &c.fraction2, &c.gap,
          &c.lineColumn, &c.symbolColumn, &c.symbolEnd, &c.totalWidth})
        *p += shift;
    if (theme->title[0] || theme->subtitle[0]) {
        y += Py(w, 4);
        for (int i = 0; i < 2; ++i) {
            const char* text = i == 0 ? theme->title : theme->subtitle;
            if (!text[0]) continue;
            const FontLines f = SelectFont(w, i == 0 ? &theme->titleFont : &theme->subtitleFont);
            Text(w, left + (record->boxWidth - Width(w, text)) / 2, y + f.leading + f.ascent, text, t);
            y += f.Height();
        }
        y += Py(w, 6);
    }
    if (IsChart(theme->kind)) {
        std::int32_t ch = 0, cw = 0;
        // Uses the same scale as the layout, so the width centred here is the one the box was
        // measured with.
        ThmChartSampleSize(w, theme, scale, &ch, &cw);
        const std::int32_t chartLeft = left + (record->boxWidth - cw) / 2;
        if (theme->kind == kThemeBars)
            BarSampleDraw(w, theme, chartLeft, &y, scale, t);
        else
            PieSampleDraw(w, theme, chartLeft, &y, scale, t);
    }
    const std::int32_t rows = theme->kind == kThemeDotDensity ? 1 : theme->entryCount;
    for (std::int32_t row = 0; row < rows; ++row)
        ThmLegendDrawRow(row, w, theme, &y, left, &c, t, outputScale);
    // Moves right by the whole box width, not by the content, so another legend can be placed
    // beside this one from the same origin.
    origin->x += record->boxWidth;
    origin->y = y;
    return 1;
}
