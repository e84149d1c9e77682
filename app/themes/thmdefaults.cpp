// Making themes by kind, their defaults, the entries and expression slots,
// copies between themes of one kind, and the chart size bookkeeping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "draw/drawsurface.h"
#include "geometry/styledefaults.h"
#include "kestrel/expr.h"
#include "themes/theme.h"
#include "themes/thmcharts.h"
#include "themes/thmclass.h"
#include "themes/thmgrid.h"
#include "themes/thmlegend.h"
#include "themes/thmranges.h"
#include "themes/thmstyles.h"

namespace {

// Shared by all themes: the legend font defaults start from it, and ThmSetDefaultLegendFont
// replaces it. Themes store copies, so a later change does not reach fonts already set.
FontStyle gThmLegendFont = [] {
    FontStyle f{};
    std::strcpy(f.faceName, "Arial");
    f.pointSize = 9;
    f.foreColour = 0;
    f.backColour = 0xFFFFFF;
    return f;
}();

// The unit in which new charts get their size. ThmConvertSizeUnits also brings existing sizes to
// it.
std::int16_t gThmPaperUnit = kUnitInch;

constexpr std::int16_t kUnitCentimetre = 6;
constexpr std::int16_t kUnitMillimetre = 5;
constexpr std::int16_t kUnitPoint = 11;
constexpr std::int16_t kUnitPica = 12;

// Common start of the theme makers: allocates the record, sets its kind and legend flags and, when
// slot is true, one expression slot. Pies and bars pass false and get their slots with the series
// count. If the slot cannot be made, the record is freed again and null returned.
ThemeRec* NewOfKind(std::uint8_t kind, bool slot) {
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ThemeRec)), &h, &p)) return nullptr;
    auto* t = static_cast<ThemeRec*>(p);
    t->kind = kind;
    ThmLegendFlagsDefault(t);
    if (slot && !ThmSetExprCount(t, 1)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    return t;
}

// Base styles shared by ranges and individual-values themes.
void BaseStyles(ThemeSettings* s) {
    s->baseBrush = BrushStyle{2, 0xFFFFFF, 0xFFFFFF, 0};
    s->baseLinePen = PenStyle{1, 2, 0, 0xFFFFFF};
    s->baseSymbol = SymbolStyle{};
    s->baseSymbol.shape = 35;
    s->baseSymbol.size = 24;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(double x) {
    return std::lround(x);
}

// The reference zoom follows a change of the size unit.
void ConvertRefZoom(ThemeSettings* s, int from, int to) {
    // A zoom of 0 or less means no reference zoom and is left alone. Callers must come here before
    // they overwrite sizeUnit, since the old unit is needed for the conversion.
    if (s->refZoom > 0 && from != to) UnitsConvert(&s->refZoom, to, s->refZoom, from);
}

void CopySeriesBrushes(ThemeRec* t, const ThemeRec* o) {
    // Series are paired by position up to the smaller count; further series of the target keep
    // their brushes.
    const std::int32_t n = std::min(t->s.exprCount, o->s.exprCount);
    for (std::int32_t i = 0; i < n; ++i) t->s.slots[i].brush = o->s.slots[i].brush;
}

void CopyChartSize(ThemeRec* t, const ThemeRec* o, bool bar) {
    // Done first, while the target's sizeUnit still names the old unit.
    ConvertRefZoom(&t->s, t->s.sizeUnit, o->s.sizeUnit);
    t->s.chartMaxSize = o->s.chartMaxSize;
    if (bar) t->s.barWidth = o->s.barWidth;
    t->s.sizeUnit = o->s.sizeUnit;
}

Flag16 CopyRangesSettings(ThemeRec* t, const ThemeRec* o) {
    // The target gets the source's number of entries first, because the loops below walk both
    // themes by the same index.
    if (Flag16 r = ThmResizeEntries(t, o->s.n); !r) return r;
    ThemeSettings& s = t->s;
    s.method = o->s.method;
    s.use = o->s.use;
    s.inflectionIndex = o->s.inflectionIndex;
    s.rampMode = o->s.rampMode;
    // Only the inflection bit is taken from the source; the other ramp flags stay the target's
    // own.
    s.rampFlags = (s.rampFlags & ~1u) | (o->s.rampFlags & 1u);
    // The masks tell which kinds of style the first entry of each theme carries. The target's mask
    // decides what is copied, so a theme of lines gains no brushes from a theme of regions.
    const std::uint32_t own = ThmEntryStyleMask(t, 1), theirs = ThmEntryStyleMask(o, 1);
    ThemeStyleSet turn = o->s.inflection;
    if (const ThemeEntry* e = ThmEntryAt(o, 1)) {
        // The inflection colour follows the source's first entry, tried as brush, then line, then
        // symbol. If it has none of these, the inflection brush colour stays.
        std::uint32_t c = turn.brush.foreColour;
        if (e->flags & kThmEntryBrush)
            c = e->styles.brush.foreColour;
        else if (e->flags & kThmEntryLine)
            c = e->styles.linePen.colour;
        else if (e->flags & kThmEntrySymbol)
            c = e->styles.symbol.colour;
        // The one colour goes into all three styles, so it carries over between object kinds:
        // regions filled red hand red to the pen of a target that draws lines.
        turn.linePen.colour = c;
        turn.brush.foreColour = c;
        turn.symbol.colour = c;
    }
    if (own & kThmMaskSymbol) s.inflection.symbol = turn.symbol;
    if (own & kThmMaskBrush) s.inflection.brush = turn.brush;
    if (own & kThmMaskLine) s.inflection.linePen = turn.linePen;
    // A base style is copied only when both themes use that kind; otherwise the source's style
    // would be one it does not draw with.
    if ((own & kThmMaskSymbol) && (theirs & kThmMaskSymbol)) s.baseSymbol = o->s.baseSymbol;
    if ((own & kThmMaskLine) && (theirs & kThmMaskLine)) s.baseLinePen = o->s.baseLinePen;
    if ((own & kThmMaskBrush) && (theirs & kThmMaskBrush)) s.baseBrush = o->s.baseBrush;
    // Starts at 0, the entry for rows that fall in no range.
    for (std::int32_t i = 0; i <= s.n; ++i) ThmEntryTakeStyles(o, i, t, own);
    if (s.method == kThmMethodCustom)
        for (std::int32_t i = 1; i <= s.n; ++i) {
            // Custom bounds are carried over from the source one by one. Entry 0 is left out, as
            // it stands for no interval.
            double lo = 0, hi = 0;
            ThmEntryRange(o, i, &lo, &hi);
            ThmSetEntryBounds(t, i, lo, hi);
        }
    // The ramp runs after the inflection and entry styles are in place, since it works from the
    // theme's settings as they stand now.
    ThmRampEntryStyles(t);
    // A quantile theme needs the expression whose sums make the quantiles.
    if (s.method == kThmMethodQuantile && !s.secondary && ThmExprIsSet(t, 0)) {
        // The target's own first expression serves for this; a secondary expression already set is
        // kept.
        char text[257] = {};
        if (ThmGetExprText(&s, 0, text, sizeof text, nullptr)) ThmSetSecondaryExpr(t, text);
    }
    // Bounds come before the defaults, because ThmRecomputeDefaults ends by refreshing the legend.
    ThmRecomputeRanges(t);
    ThmRecomputeDefaults(t, 0);
    return 1;
}

// Pairs the entries of two individual-values themes either by their value or by position, as the
// source's valuesUse says, and limits the copy to the style kinds the target's first entry has.
Flag16 CopyValuesSettings(ThemeRec* t, const ThemeRec* o) {
    const std::uint32_t m = ThmEntryStyleMask(t, 1);
    if (o->valuesUse) {
        for (std::int32_t i = 0; i <= o->s.n; ++i) {
            const ThemeEntry* e = ThmEntryAt(o, i);
            if (!e) continue;
            // The linear search does not depend on the order of the entries. A result of 0 means
            // no entry holds the value, and nothing is copied.
            std::int32_t at = ThmFindEntry(t->s.entries, t->s.n, &e->low, 1);
            if (at > 0) ThmEntryTakeStylesAt(o, at, t, i, m);
        }
    } else {
        // By position, entry 0 included, up to the smaller count; target entries beyond it keep
        // their styles.
        for (std::int32_t i = 0; i <= std::min(t->s.n, o->s.n); ++i) ThmEntryTakeStyles(o, i, t, m);
    }
    return 1;
}

}  // namespace

void ThmSetDefaultLegendFont(const FontStyle* font) {
    // A null font leaves the current default in place.
    if (font) gThmLegendFont = *font;
}
const FontStyle* ThmDefaultLegendFont() {
    return &gThmLegendFont;
}
void ThmSetPaperUnit(int unit) {
    // An unknown unit, or one that is not a length, is ignored, so later size conversions have a
    // linear unit to work with.
    if (UnitIsValid(unit) && UnitIsLinear(unit)) gThmPaperUnit = static_cast<std::int16_t>(unit);
}
std::int16_t ThmPaperUnit() {
    return gThmPaperUnit;
}

// Makes a ranges theme with one expression slot but no bounds yet; those come with an expression
// and ThmRecomputeRanges, or from a caller such as Create Ranges that computes them itself.
ThemeRec* ThmNewRanges() {
    ThemeRec* t = NewOfKind(kThmRanges, true);
    if (!t) return nullptr;
    ThemeSettings& s = t->s;
    // Records whether the display has colour at the time the theme is made; the default series
    // styles look at the same setting.
    s.colourDefaults = DisplayIsColour(nullptr) ? 1 : 0;
    s.apply = 15;
    s.useIndex = 1;
    s.recount = 1;
    BaseStyles(&s);
    s.inflection.linePen = PenStyle{1, 2, 0, 0xFFFFFF};
    s.inflection.borderPen = PenStyle{1, 2, 0, 0xFFFFFF};
    s.inflection.brush = BrushStyle{2, 0xFFFFFF, 0xFFFFFF, 0};
    // Copies the base symbol, so it must follow BaseStyles.
    s.inflection.symbol = s.baseSymbol;
    return t;
}

ThemeRec* ThmNewValues() {
    ThemeRec* t = NewOfKind(kThmValues, true);
    if (!t) return nullptr;
    t->s.apply = 15;
    t->s.colourDefaults = DisplayIsColour(nullptr) ? 1 : 0;
    t->s.useIndex = 1;
    t->s.recount = 1;
    BaseStyles(&t->s);
    return t;
}

// A pie has no expression slots until ThmSetSeriesCount gives it some, hence no brushes are set
// here.
ThemeRec* ThmNewPie() {
    ThemeRec* t = NewOfKind(kThmPies, false);
    if (!t) return nullptr;
    ThemeSettings& s = t->s;
    s.options |= kThmOptAscending;
    ThmSetChartPosition(t, 3, 3);
    ThmSetChartSizeMode(t, 1, kThmSizeSqrt);
    ThmSetPieClockwise(t, 1);
    s.chartBorderPen = PenStyle{1, 2, 0, 0};
    s.pieAngle = 180;
    // Zoom 0 leaves the chart without a reference zoom and records the paper unit as its size
    // unit.
    ThmChartSetSize(t, 0, 0, gThmPaperUnit);
    return t;
}

ThemeRec* ThmNewBar() {
    ThemeRec* t = NewOfKind(kThmBars, false);
    if (!t) return nullptr;
    ThemeSettings& s = t->s;
    s.options |= kThmOptAscending;
    ThmSetChartPosition(t, 3, 1);
    ThmSetChartSizeMode(t, 1, kThmSizeConst);
    s.chartBorderPen = PenStyle{1, 2, 0, 0};
    s.barFrameBrush = BrushStyle{1, 0xFFFFFF, 0xFFFFFF, 0};
    s.sizeUnit = gThmPaperUnit;
    ThmChartSetSize(t, 0, 0, gThmPaperUnit);
    return t;
}

ThemeRec* ThmNewDensity() {
    ThemeRec* t = NewOfKind(kThmDotDensity, true);
    if (!t) return nullptr;
    // A dot density theme needs only entry 0; asking for 0 entries still allocates that one.
    if (!ThmAllocEntries(t, 0)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    t->s.dotShape = 1;
    t->s.dotSize = 1;
    return t;
}

ThemeRec* ThmNewGraduated() {
    ThemeRec* t = NewOfKind(kThmGraduated, true);
    if (!t) return nullptr;
    // Six entries hold three negative and three positive legend symbols, the layout
    // ThmBuildFixedEntries fills.
    if (!ThmAllocEntries(t, 6)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    return t;
}

// Returns a new theme the caller has to free with ThmFreeHandle, or null for a null theme, a kind
// beyond kThmGrid, or a failed allocation or copy.
ThemeRec* ThmClone(const ThemeRec* theme) {
    if (!theme || theme->kind > kThmGrid) return nullptr;
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ThemeRec)), &h, &p)) return nullptr;
    auto* t = static_cast<ThemeRec*>(p);
    if (!ThmCopy(t, theme)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    return t;
}

Flag16 ThmFreeHandle(ThemeRec** theme) {
    if (!theme || !*theme) return 0;
    // ThmFree releases what the record holds and FreeHandle the record itself, so this order
    // matters. The caller's pointer is then cleared, which makes a second call return 0.
    ThmFree(*theme);
    MemHandle h = *theme;
    FreeHandle(&h);
    *theme = nullptr;
    return 1;
}

// The old contents are gone before the copy begins, so theme and other must be different records,
// and a failed copy does not bring the old theme back.
Flag16 ThmReplace(ThemeRec* theme, const ThemeRec* other) {
    ThmFree(theme);
    return ThmCopy(theme, other);
}

// Changes the number of entries and keeps the styles and values of those that remain. One more
// than n is allocated because entry 0 comes before 1..n: going from 3 to 5 makes six entries,
// copies 0 to 3 and leaves 4 and 5 new. The old array is released only after all copies succeed,
// so a failure leaves the theme unchanged.
Flag16 ThmAllocEntries(ThemeRec* t, std::int32_t n) {
    if (n < 0) n = 0;
    ThemeEntry* fresh = nullptr;
    if (!ThmAllocArray(&fresh, n + 1)) return 0;
    // With no entries yet, -1 makes the copy loop run zero times; otherwise entry 0 is kept even
    // when n is 0.
    const std::int32_t keep = t->s.entries ? std::min(n, t->s.n) : -1;
    for (std::int32_t i = 0; i <= keep; ++i) {
        if (!ThmEntryCopy(&fresh[i], &t->s.entries[i])) {
            // Here i is a count: it covers the entries already copied, 0 to i - 1.
            ThmEntriesFree(&fresh, i);
            return 0;
        }
    }
    ThmEntriesFree(&t->s.entries, t->s.n + 1);
    t->s.entries = fresh;
    t->s.n = n;
    ThmEntryStylesValidate(t);
    return 1;
}

Flag16 ThmEntriesRealloc(ThemeRec* t, std::int32_t n) {
    return ThmAllocEntries(t, n);
}

// Resizes the entries and keeps the inflection strictly between the first and last range. With
// five ranges an index of 7 becomes 4 and an index of 1 becomes 2. Two ranges have nothing in
// between, so the inflection is switched off.
Flag16 ThmResizeEntries(ThemeRec* t, std::int32_t n) {
    if (!ThmAllocEntries(t, n)) return 0;
    if (t->s.rampFlags & 1) {
        if (n == 2) {
            t->s.rampFlags &= ~1u;
            t->s.inflectionIndex = 0;
        } else {
            if (t->s.inflectionIndex < 2) t->s.inflectionIndex = 2;
            if (t->s.inflectionIndex > n - 1) t->s.inflectionIndex = n - 1;
        }
    }
    return 1;
}

// Changes the number of expression slots, keeping the first ones. The expression and text of each
// kept slot are duplicated, and the old slots are released only when every duplicate exists; a
// failed allocation leaves the theme as it was.
Flag16 ThmSetExprCount(ThemeRec* t, std::int32_t count) {
    ThemeSettings& s = t->s;
    // Nothing to do when the count is unchanged and the slots exist, or when none are wanted and
    // none are there.
    if (count == s.exprCount && (s.slots || count == 0)) return 1;
    ThemeExprSlot* fresh = nullptr;
    if (!ThmAllocArray(&fresh, count)) return 0;
    const std::int32_t keep = std::min<std::int32_t>(s.exprCount, count);
    for (std::int32_t i = 0; i < keep; ++i) {
        fresh[i] = s.slots[i];
        // The assignment above also copied the old handles. They are cleared at once, so that the
        // clean-up after a failure cannot free blocks the theme still owns.
        fresh[i].expr = nullptr;
        fresh[i].text = nullptr;
        bool ok = true;
        // Goes through the expression and then the text, each as a pair of old handle and new
        // handle.
        for (MemHandle* pair[2][2] = {{&s.slots[i].expr, &fresh[i].expr}, {&s.slots[i].text, &fresh[i].text}};
             auto& p : pair) {
            if (!*p[0]) continue;
            const std::uint32_t size = GetHandleSize(p[0]);
            void* q = nullptr;
            if (!AllocHandle(size, p[1], &q)) {
                ok = false;
                break;
            }
            std::memcpy(q, *p[0], size);
        }
        if (!ok) {
            // Includes slot i itself, whose expression may have been duplicated before its text
            // failed.
            for (std::int32_t j = 0; j <= i; ++j) {
                if (fresh[j].expr) FreeHandle(&fresh[j].expr);
                if (fresh[j].text) FreeHandle(&fresh[j].text);
            }
            ThmFreeArray(&fresh);
            return 0;
        }
    }
    for (std::int32_t i = 0; s.slots && i < s.exprCount; ++i) {
        if (s.slots[i].expr) FreeExprCode(&s.slots[i].expr);
        if (s.slots[i].text) FreeHandle(&s.slots[i].text);
    }
    ThmFreeArray(&s.slots);
    s.slots = fresh;
    s.exprCount = static_cast<std::int16_t>(count);
    return 1;
}

// A chart has one entry per series besides entry 0. The old count is read before the slots change,
// so only new series get default brushes: from 3 to 5 series, slots 3 and 4 are set and the
// brushes of 0 to 2 stay.
Flag16 ThmSetSeriesCount(ThemeRec* t, std::int32_t count) {
    const std::int32_t old = t->s.exprCount;
    if (!ThmSetExprCount(t, count)) return 0;
    ThmDefaultSeriesBrushes(old, t);
    return ThmAllocEntries(t, count);
}

void ThmDefaultSeriesBrushes(int first, ThemeRec* t) {
    for (std::int32_t i = first; i < t->s.exprCount; ++i) {
        StyleGroup g{};
        // The style index counts from 1 while slots count from 0. The whole style group is filled,
        // but only the brush is used for a series.
        StyleDefaultForIndex(i + 1, DefaultStyleSet{&g.linePen, &g.borderPen, &g.brush, &g.font, &g.symbol},
                             t->s.colourDefaults || DisplayIsColour(nullptr));
        t->s.slots[i].brush = g.brush;
    }
}

Flag16 ThmSetEntryBounds(ThemeRec* t, int i, double low, double high) {
    ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    int type = ThmExprType(t);
    // Bounds are dates for a date expression and floats for any other type, so an integer
    // expression also gets float bounds.
    if (type != kValDate) type = kValFloat;
    return MakeValueFromDouble(low, type, &e->low) && MakeValueFromDouble(high, type, &e->high);
}

void ThmDefaultLegendFonts(ThemeRec* t) {
    t->titleFont = gThmLegendFont;
    FontStyle small = gThmLegendFont;
    // One point smaller than the title, but at least 8: a title of 12 gives 11, while 9 and 8 both
    // give 8.
    small.pointSize = static_cast<std::int16_t>(small.pointSize - 1 < 8 ? 8 : small.pointSize - 1);
    if (gThmLegendFont.pointSize <= 8) small.pointSize = 8;
    t->subtitleFont = small;
    t->rangesFont = small;
}

// Unlike the value, pie and bar defaults, this clears the ascending option.
void ThmRangesDefaults(ThemeRec* t) {
    t->s.method = kThmMethodEqualCount;
    t->s.roundStep = 1.0;
    t->s.options &= ~kThmOptAscending;
    ThmDefaultLegendFonts(t);
}

void ThmValuesDefaults(ThemeRec* t) {
    t->s.options |= kThmOptAscending;
    ThmDefaultLegendFonts(t);
}

void ThmGraduatedDefaults(ThemeRec* t) {
    ThemeSettings& s = t->s;
    s.positiveSymbol = SymbolStyle{};
    s.positiveSymbol.shape = 34;
    s.positiveSymbol.colour = 0xFF0000;
    s.positiveSymbol.size = 36;
    s.negativeSymbol = SymbolStyle{};
    s.negativeSymbol.shape = 34;
    s.negativeSymbol.colour = 0x0000FF;
    s.negativeSymbol.size = 36;
    // With the inflect option off, ThmBuildFixedEntries keeps the negative symbols out of the
    // legend.
    s.options &= ~(kThmOptInflect | kThmOptAscending);
    ThmSetChartSizeMode(t, 1, kThmSizeSqrt);
    ThmDefaultLegendFonts(t);
}

// Puts the chart settings of a new pie back and adds what needs the series to exist: a default
// brush for each slot, and the size in the current paper unit.
void ThmPieDefaults(ThemeRec* t) {
    ThemeSettings& s = t->s;
    ThmDefaultSeriesBrushes(0, t);
    ThmSetChartPosition(t, 3, 3);
    ThmSetPieHalf(t, 0);
    ThmSetChartSizeMode(t, 1, kThmSizeSqrt);
    ThmSetPieClockwise(t, 1);
    s.chartBorderPen = PenStyle{1, 2, 0, 0};
    s.pieAngle = 180;
    double size = 0;
    std::int16_t unit = 0;
    ThmDefaultChartSize(&size, &unit);
    // Must run before sizeUnit is replaced below, as it converts from the old unit.
    ConvertRefZoom(&s, s.sizeUnit, unit);
    s.chartMaxSize = size;
    s.sizeUnit = unit;
    s.options |= kThmOptAscending;
    ThmDefaultLegendFonts(t);
}

void ThmBarDefaults(ThemeRec* t) {
    ThemeSettings& s = t->s;
    ThmDefaultSeriesBrushes(0, t);
    ThmSetChartPosition(t, 3, 1);
    s.chartBorderPen = PenStyle{1, 2, 0, 0};
    ThmSetBarsStacked(t, 0);
    ThmSetBarFrame(t, nullptr, 0);
    s.barFrameBrush = BrushStyle{1, 0xFFFFFF, 0xFFFFFF, 0};
    ThmSetChartSizeMode(t, 1, kThmSizeConst);
    double size = 0;
    std::int16_t unit = 0;
    ThmDefaultChartSize(&size, &unit);
    ConvertRefZoom(&s, s.sizeUnit, unit);
    s.chartMaxSize = size;
    // Bar width and chart height start from the same default length and share one unit.
    s.barWidth = size;
    s.sizeUnit = unit;
    s.options |= kThmOptAscending;
    ThmDefaultLegendFonts(t);
}

void ThmDensityDefaults(ThemeRec* t) {
    t->s.dotSize = 1;
    t->s.dotShape = 1;
    t->s.dotValue = 1.0;
    t->s.dotColour = 0;
    ThmDefaultLegendFonts(t);
}

// Rebuilds the legend entries of the two kinds whose entries do not come from classifying values;
// other kinds are left alone. If the entries cannot be allocated, it returns with the old ones in
// place.
void ThmBuildFixedEntries(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (t->kind == kThmGraduated) {
        if (s.entries) s.entries[0].flags &= ~kThmEntryShown;
        // These two bits of chartFlags select the layout: zero gives a single positive symbol,
        // anything else the six sample sizes.
        if (((s.chartFlags >> 7) & 3) != 0) {
            if (s.n != 6 && !ThmAllocEntries(t, 6)) return;
            const double v = s.sizeValue;
            // The samples stand for 100, 50 and 10 percent of sizeValue. Negative ones fill
            // entries 1, 2, 3 and positive ones 6, 5, 4, so with a sizeValue of 1000 the entries
            // run -1000, -500, -100, 100, 500, 1000.
            const double factor[3] = {1.0, 0.5, 0.1};
            for (int k = 0; k < 3; ++k) {
                ThemeEntry& neg = s.entries[1 + k];
                neg.styles.symbol = s.negativeSymbol;
                neg.styles.symbol.size =
                    static_cast<std::int16_t>(ThmScaledSize(3, &s, 0, std::fabs(-v * factor[k])));
                neg.flags |= kThmEntrySymbol;
                // Negative entries are hidden rather than dropped, which keeps the positions of
                // the positive ones fixed.
                if (s.options & kThmOptInflect)
                    neg.flags |= kThmEntryShown;
                else
                    neg.flags &= ~kThmEntryShown;
                ThemeEntry& pos = s.entries[6 - k];
                pos.styles.symbol = s.positiveSymbol;
                pos.styles.symbol.size = static_cast<std::int16_t>(ThmScaledSize(3, &s, 0, v * factor[k]));
                pos.flags |= kThmEntrySymbol | kThmEntryShown;
            }
        } else {
            if (s.n != 1 && !ThmAllocEntries(t, 1)) return;
            s.entries[1].styles.symbol = s.positiveSymbol;
            s.entries[1].flags |= kThmEntrySymbol | kThmEntryShown;
        }
    } else if (t->kind == kThmDotDensity) {
        // Only entry 0 exists for dot density, and it is the one shown.
        if (s.n != 0 && !ThmAllocEntries(t, 0)) return;
        if (s.entries) s.entries[0].flags |= kThmEntryShown;
    }
}

// Brings the derived state up to date in order: legend flags by kind or object class, default
// styles, fixed entries, and last the legend, which is built from the others.
void ThmRecomputeDefaults(ThemeRec* t, int force) {
    // Cleared first, so that a theme whose main object class has changed does not keep the flag of
    // the old class.
    t->legendFlags &= ~(kThmLegendShades | kThmLegendLines | kThmLegendSymbols);
    switch (t->kind) {
        case kThmRanges:
        case kThmValues: {
            // Class 1 shows symbols, 2 lines, 3 and 4 shades; any other result leaves all three
            // flags off.
            const int cls = ThmDominantClass(t);
            if (cls == 1) t->legendFlags |= kThmLegendSymbols;
            if (cls == 2) t->legendFlags |= kThmLegendLines;
            if (cls == 3 || cls == 4) t->legendFlags |= kThmLegendShades;
            break;
        }
        case kThmGraduated:
            t->legendFlags = (t->legendFlags | kThmLegendSymbols) & ~kThmLegendCount;
            break;
        case kThmDotDensity:
            t->legendFlags &= ~kThmLegendCount;
            break;
        default:
            break;
    }
    ThmDefaultStyles(t);
    ThmBuildFixedEntries(t);
    ThmRefreshLegend(t, force);
}

Flag16 ThmRecalcAll(ThemeRec* t) {
    // The defaults are recomputed even when the ranges fail; the result reports the ranges only.
    Flag16 ok = ThmRecomputeRanges(t);
    ThmRecomputeDefaults(t, 0);
    return ok;
}

// Copies the look of one theme onto another while the target keeps its own expressions. The branch
// is chosen by the target's kind alone, so callers must pass a source of the same kind. The result
// is 1 only if both the settings and the legend texts were copied.
Flag16 ThmCopyCompatible(ThemeRec* t, const ThemeRec* o) {
    Flag16 a = 0;
    switch (t->kind) {
        case kThmRanges:
            a = CopyRangesSettings(t, o);
            break;
        case kThmBars:
            CopySeriesBrushes(t, o);
            t->s.chartBorderPen = o->s.chartBorderPen;
            // Takes just the masked bits from the source: position, stacking, frame and size mode.
            // The rest of chartFlags stays the target's.
            t->s.chartFlags = (t->s.chartFlags & ~(kThmChartHorizMask | kThmChartVertMask | kThmChartStacked |
                                                   kThmChartFrame | kThmChartSizeMask)) |
                              (o->s.chartFlags & (kThmChartHorizMask | kThmChartVertMask | kThmChartStacked |
                                                  kThmChartFrame | kThmChartSizeMask));
            t->s.barFrameBrush = o->s.barFrameBrush;
            t->s.sizeFunction = o->s.sizeFunction;
            CopyChartSize(t, o, true);
            a = 1;
            break;
        case kThmPies:
            CopySeriesBrushes(t, o);
            t->s.chartBorderPen = o->s.chartBorderPen;
            t->s.pieAngle = o->s.pieAngle;
            t->s.chartFlags = (t->s.chartFlags & ~(kThmChartHorizMask | kThmChartVertMask | kThmChartHalf |
                                                   kThmChartClockwise | kThmChartSizeMask)) |
                              (o->s.chartFlags & (kThmChartHorizMask | kThmChartVertMask | kThmChartHalf |
                                                  kThmChartClockwise | kThmChartSizeMask));
            t->s.sizeFunction = o->s.sizeFunction;
            CopyChartSize(t, o, false);
            a = 1;
            break;
        case kThmGraduated:
            t->s.positiveSymbol = o->s.positiveSymbol;
            t->s.negativeSymbol = o->s.negativeSymbol;
            t->s.options = (t->s.options & ~kThmOptInflect) | (o->s.options & kThmOptInflect);
            t->s.chartFlags = (t->s.chartFlags & ~kThmChartSizeMask) | (o->s.chartFlags & kThmChartSizeMask);
            t->s.sizeFunction = o->s.sizeFunction;
            a = 1;
            break;
        case kThmDotDensity:
            // The look of the dots is copied, but dotValue, the amount one dot stands for, stays
            // the target's own.
            t->s.dotSize = o->s.dotSize;
            t->s.dotColour = o->s.dotColour;
            t->s.dotShape = o->s.dotShape;
            a = 1;
            break;
        case kThmValues:
            a = CopyValuesSettings(t, o);
            break;
        case kThmGrid:
            a = ThmGridCopySettings(t, o);
            break;
        default:
            return 0;
    }
    // The legend texts are copied even when the settings failed; only an unknown kind returns
    // before this.
    Flag16 b = ThmCopyLegendTexts(t, o);
    return a && b ? 1 : 0;
}

void ThmDefaultChartSize(double* size, std::int16_t* unit) {
    *unit = gThmPaperUnit;
    switch (*unit) {
        case kUnitMillimetre:
            *size = 20;
            break;
        case kUnitCentimetre:
            *size = 2;
            break;
        case kUnitPoint:
        case kUnitPica:
            // Points and picas take the equivalent of one inch, which is 6 picas.
            UnitsConvert(size, *unit, 1.0, kUnitInch);
            break;
        default:
            *size = 1;
            break;
    }
}

void ThmChartSetSize(ThemeRec* t, double zoom, int zoomUnit, int sizeUnit) {
    // With a reference zoom already set, the sizes have to be rescaled to the new one; without it,
    // the values are simply recorded.
    if (t->s.refZoom > 0) {
        ThmZoomInfo z{zoom, static_cast<std::int16_t>(zoomUnit), static_cast<std::int16_t>(sizeUnit)};
        ThmSetSizeUnits(&z, &t->s);
        return;
    }
    t->s.refZoom = zoom;
    t->s.zoomUnit = static_cast<std::int16_t>(zoomUnit);
    t->s.sizeUnit = static_cast<std::int16_t>(sizeUnit);
}

void ThmSetSizeUnits(const ThmZoomInfo* z, ThemeSettings* s) {
    double old = s->refZoom;
    // Both zooms must be in one distance unit before they are divided below, so the old one is
    // converted to the new unit.
    if (old > 0) UnitsConvert(&old, z->distanceUnit, old, s->zoomUnit);
    if (z->zoom > 0 && old > 0) {
        // Sizes grow as the reference zoom shrinks, which keeps the chart's appearance at a given
        // zoom: moving from 10 to 5 doubles a size of 2 to 4. If either zoom is 0 there is no
        // ratio and the sizes stay.
        s->chartMaxSize *= old / z->zoom;
        s->barWidth *= old / z->zoom;
    }
    s->refZoom = z->zoom;
    s->sizeUnit = z->paperUnit;
    s->zoomUnit = z->distanceUnit;
}

void ThmSetChartMaxSize(ThemeRec* t, double size, int unit) {
    // Converted before sizeUnit changes, as the old unit is the source of the conversion.
    ConvertRefZoom(&t->s, t->s.sizeUnit, unit);
    t->s.chartMaxSize = size;
    t->s.sizeUnit = static_cast<std::int16_t>(unit);
}
double ThmChartMaxSize(const ThemeRec* t, std::int16_t* unit) {
    // The unit is optional; callers that pass null get the size alone.
    if (unit) *unit = t->s.sizeUnit;
    return t->s.chartMaxSize;
}
void ThmSetBarWidth(ThemeRec* t, double width, int unit) {
    ConvertRefZoom(&t->s, t->s.sizeUnit, unit);
    t->s.barWidth = width;
    t->s.sizeUnit = static_cast<std::int16_t>(unit);
}
double ThmBarWidth(const ThemeRec* t, std::int16_t* unit) {
    if (unit) *unit = t->s.sizeUnit;
    return t->s.barWidth;
}

// Brings the chart sizes to the paper unit and then works out the pixel sizes for the screen. It
// has to run again after a change of size, size unit or paper unit, since the pixel fields are not
// updated by the setters here.
void ThmConvertSizeUnits(ThemeSettings* s) {
    const int to = gThmPaperUnit;
    // An unknown size unit is left as it is, because there is nothing to convert from.
    if (s->sizeUnit != to && UnitIsValid(s->sizeUnit)) {
        UnitsConvert(&s->chartMaxSize, to, s->chartMaxSize, s->sizeUnit);
        UnitsConvert(&s->barWidth, to, s->barWidth, s->sizeUnit);
        // Changed only after both conversions, which read the old unit.
        s->sizeUnit = static_cast<std::int16_t>(to);
    }
    double maxInches = s->chartMaxSize, barInches = s->barWidth;
    UnitsConvert(&maxInches, kUnitInch, s->chartMaxSize, s->sizeUnit);
    UnitsConvert(&barInches, kUnitInch, s->barWidth, s->sizeUnit);
    const DrawSurfaceInfo screen = DrawScreenSurface();
    // A screen that reports no resolution is taken as 96 pixels per inch; at that value, 2
    // centimetres come to 75.6 and round to 76 pixels.
    const double res = screen.resolution > 0 ? screen.resolution : 96;
    s->barWidthPixels = static_cast<std::int32_t>(RoundHalfAway(barInches * res));
    const long px = RoundHalfAway(maxInches * res);
    // The field has 16 bits, so the size is clamped instead of wrapping: 400 inches at 96 would be
    // 38400 and is stored as 32767.
    s->chartMaxPixels = static_cast<std::int16_t>(std::clamp<long>(px, -32768, 32767));
}
