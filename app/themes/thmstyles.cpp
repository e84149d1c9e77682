// Colour and size ramps, the style resolution of drawing, the transfer of
// entry styles between themes and the attribute merges by flag bits.
#include "themes/thmstyles.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "geometry/mapobject.h"

namespace {

// Spreads colours or sizes over a row of style cells, works out what a theme entry does to an
// object's own style, and copies entry styles between themes. A ramp fills the cells from its two
// end sets, then overwrites the one varied attribute; ThmRampEntryStyles merges the result back
// into the theme's entries. The resolvers choose by the theme's dominant class and its apply and
// use settings, and ThmEntryColor runs them on a scratch style to learn a colour. ThmEntriesSpread
// copies styles into added entries first, because the ramp takes its ends from the entries.
// Colours are 0xRRGGBB integers.
int Red(std::uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int Green(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int Blue(std::uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
long RoundAway(double x) {
    return std::lround(x);
}

// The old value is freed before the new one is made, so a cell must be zeroed or hold a real value
// on entry; stack garbage would be freed.
Flag16 MakeCell(ValueCell* cell, const ThemeStyleSet* set, int type) {
    FreeValue(cell);
    std::memset(cell, 0, sizeof *cell);
    switch (type) {
        case kValPen:
            return MakePenValue(cell, set->linePen.width, set->linePen.pattern,
                                static_cast<std::int32_t>(set->linePen.colour));
        case kValBrush:
            if (!MakeBrushValue(cell, set->brush.pattern, static_cast<std::int32_t>(set->brush.foreColour),
                                static_cast<std::int32_t>(set->brush.backColour)))
                return 0;
            // MakeBrushValue takes a pattern and two colours, so the transparency has to be set on
            // the finished value.
            static_cast<BrushStyle*>(cell->ptr)->transparent = set->brush.transparent;
            return 1;
        case kValSymbol:
            return MakeSymbolValue(&set->symbol, cell);
        default:
            return 1;  // font cells are the caller's
    }
}

// Fills cells 0..n-2 from the first set and cell n-1 from the last.
Flag16 MakeRampCells(const ThemeStyleSet* first, const ThemeStyleSet* last, int type, std::int32_t n,
                     ValueCell* cells) {
    // Font cells come ready from the caller; running MakeCell on them would free and clear them.
    if (type == kValFont) return 1;
    // With n = 1 the single cell is also the last one and takes the last set. On failure the cells
    // made so far stay filled, and freeing them is left to the caller.
    for (std::int32_t i = 0; i < n; ++i)
        if (!MakeCell(&cells[i], i == n - 1 ? last : first, type)) return 0;
    return 1;
}

// Hue in degrees, as the 360 and 180 in ShorterHue show.
struct Hsv {
    double h, s, v;
};

Hsv HsvOf(std::uint32_t c) {
    Hsv x{};
    ColorToHsv(c, &x.h, &x.s, &x.v);
    return x;
}

// The hue takes the shorter way round.
void ShorterHue(Hsv* a, Hsv* b) {
    if (b->h - a->h > 180) a->h += 360;
    if (b->h - a->h < -180) b->h += 360;
}

// Goes step/parts of the way from a to b in hue, saturation and value alike, then rounds the
// channels to the 16-step grid. Callers run ShorterHue first, and parts must not be 0.
std::uint32_t HsvBetween(Hsv a, Hsv b, double step, double parts) {
    std::uint32_t c = 0;
    ColorRampHsv(a.h + (b.h - a.h) / parts * step, a.s + (b.s - a.s) / parts * step,
                 a.v + (b.v - a.v) / parts * step, &c);
    return ColorQuantize16(Red(c), Green(c), Blue(c));
}

// The step per channel is an integer division, so it is cut towards zero: 0 to 100 in 3 parts
// steps by 33, and step 2 gives 66, which quantizes to 64. Because of the cut, step == parts may
// miss b; the ramp leaves its last cell as copied from the last set.
std::uint32_t RgbBetween(std::uint32_t a, std::uint32_t b, int parts, int step) {
    const int dr = (Red(b) - Red(a)) / parts, dg = (Green(b) - Green(a)) / parts,
              db = (Blue(b) - Blue(a)) / parts;
    return ColorQuantize16(Red(a) + dr * step, Green(a) + dg * step, Blue(a) + db * step);
}

// Brushes have no size and report 0; ThmSizeRamp returns before asking for theirs.
int SizeOf(const ThemeStyleSet* set, int type) {
    switch (type) {
        case kValPen:
            return set->linePen.width;
        case kValSymbol:
            return set->symbol.size;
        case kValFont:
            return set->font.pointSize;
        default:
            return 0;
    }
}

// A cell without a value is left alone. The size is narrowed to 16 bits to fit the style fields.
void SetCellSize(ValueCell* cell, int type, long size) {
    if (!cell->ptr) return;
    switch (type) {
        case kValPen:
            static_cast<PenStyle*>(cell->ptr)->width = static_cast<std::int16_t>(size);
            break;
        case kValSymbol:
            static_cast<SymbolStyle*>(cell->ptr)->size = static_cast<std::int16_t>(size);
            break;
        case kValFont:
            static_cast<FontStyle*>(cell->ptr)->pointSize = static_cast<std::int16_t>(size);
            break;
        default:
            break;
    }
}

template <class T>
Flag16 Changed(const T& before, const T& after) {
    return std::memcmp(&before, &after, sizeof(T)) != 0 ? 1 : 0;
}

}  // namespace

// Rounds each channel to the nearest multiple of 16 and clamps it to 0..255. 120 becomes 128, 247
// becomes 240, and 248 would become 256, which is stored as 255.
std::uint32_t ColorQuantize16(int r, int g, int b) {
    auto q = [](int x) {
        int y = ((x + 8) / 16) * 16;
        if (y >= 256) y = 255;
        if (y < 0) y = 0;
        return y;
    };
    return (static_cast<std::uint32_t>(q(r)) << 16) | (static_cast<std::uint32_t>(q(g)) << 8) |
           static_cast<std::uint32_t>(q(b));
}

// Modes 0 and 1 are the RGB and HSV ramps of the main colour; other modes read the background.
// Pens and symbols have one colour, so the mode makes no difference to them.
std::uint32_t StyleSetColorOf(int mode, const ThemeStyleSet* set, int type) {
    const bool main = mode == 0 || mode == 1;
    switch (type) {
        case kValPen:
            return set->linePen.colour;
        case kValBrush:
            return main ? set->brush.foreColour : set->brush.backColour;
        case kValSymbol:
            return set->symbol.colour;
        case kValFont:
            return main ? set->font.foreColour : set->font.backColour;
        default:
            return 0;
    }
}

// The counterpart of StyleSetColorOf: the same mode test picks the colour field, but the type
// comes from the cell itself.
void StyleCellSetColor(ValueCell* cell, int mode, std::uint32_t colour) {
    if (!cell || !cell->ptr) return;
    const bool main = mode == 0 || mode == 1;
    switch (cell->type) {
        case kValPen:
            static_cast<PenStyle*>(cell->ptr)->colour = colour;
            break;
        case kValBrush: {
            auto* b = static_cast<BrushStyle*>(cell->ptr);
            if (main) {
                b->foreColour = colour;
            } else {
                b->backColour = colour;
                // A transparent brush would not show its background colour, so giving it one makes
                // it opaque.
                b->transparent = 0;
            }
            break;
        }
        case kValSymbol:
            static_cast<SymbolStyle*>(cell->ptr)->colour = colour;
            break;
        case kValFont: {
            auto* f = static_cast<FontStyle*>(cell->ptr);
            if (main)
                f->foreColour = colour;
            else
                f->backColour = colour;
            break;
        }
        default:
            break;
    }
}

// Cells 0 and n-1 keep the exact colours of their sets; those between are computed and quantized.
// Without a turn they run straight from c1 to c2 in n-1 parts. With a turn at k the cells before k
// head for the turn colour and those from k on leave it. For n = 7 and k = 3, cells 1 and 2 lie at
// 1/3 and 2/3 of the first leg, and cells 3, 4 and 5 at 1/4, 2/4 and 3/4 of the second.
Flag16 ThmColorRamp(const ThemeStyleSet* first, const ThemeStyleSet* last, const ThemeStyleSet* turn,
                    int type, std::int32_t n, int mode, std::int32_t k, ValueCell* cells) {
    if (n < 1 || !MakeRampCells(first, last, type, n, cells)) return 0;
    if (n < 2) return 1;
    const std::uint32_t c1 = StyleSetColorOf(mode, first, type), c2 = StyleSetColorOf(mode, last, type);
    const std::uint32_t cm = turn ? StyleSetColorOf(mode, turn, type) : c1;
    // The turn must lie strictly inside the row. This keeps both divisors, k and n - k, above
    // zero, and k = 0 serves as "no turn".
    const bool turning = k >= 1 && k < n - 1 && turn;
    if (mode == kThmRampRgb || mode == kThmRampBackgroundRgb) {
        for (std::int32_t i = 1; i <= n - 2; ++i) {
            std::uint32_t c;
            if (!turning)
                c = RgbBetween(c1, c2, n - 1, i);
            else if (i < k)
                c = RgbBetween(c1, cm, k, i);
            else
                c = RgbBetween(cm, c2, n - k, i - k + 1);
            StyleCellSetColor(&cells[i], mode, c);
        }
        return 1;
    }
    for (std::int32_t i = 1; i <= n - 2; ++i) {
        std::uint32_t c;
        if (!turning) {
            Hsv a = HsvOf(c1), b = HsvOf(c2);
            ShorterHue(&a, &b);
            c = HsvBetween(a, b, i, n - 1);
        } else if (i < k) {
            Hsv a = HsvOf(c1), b = HsvOf(cm);
            ShorterHue(&a, &b);
            c = HsvBetween(a, b, i, k);
        } else {
            Hsv a = HsvOf(cm), b = HsvOf(c2);
            ShorterHue(&a, &b);
            c = HsvBetween(a, b, i - k + 1, n - k);
        }
        StyleCellSetColor(&cells[i], mode, c);
    }
    return 1;
}

// Spreads the size from the first set to the last. The turn arguments are unnamed and have no
// effect. A brush ramp ends after the cells are filled, since there is no size to vary.
Flag16 ThmSizeRamp(const ThemeStyleSet* first, const ThemeStyleSet* last, const ThemeStyleSet*, int type,
                   std::int32_t n, int spacing, std::int32_t, ValueCell* cells) {
    if (n < 1 || !MakeRampCells(first, last, type, n, cells)) return 0;
    if (n < 2 || type == kValBrush) return 1;
    const double g = SizeOf(first, type), h = SizeOf(last, type);
    // Solves u * f(x) + w so that x = 1 gives g and x = n gives h, which works because f(1) is 1
    // for both functions passed in. With sqrt, n = 4, g = 4 and h = 16, u is 12 and w is -8,
    // giving sizes 4, 9, 13, 16. A function with another value at 1 would miss the first size.
    auto curve = [&](double (*f)(double)) {
        const double fn = f(n);
        const double u = (g - h) / (1 - fn), w = (h - fn * g) / (1 - fn);
        for (std::int32_t x = 2; x <= n; ++x) SetCellSize(&cells[x - 1], type, RoundAway(u * f(x) + w));
    };
    switch (spacing) {
        case kThmSizeSqrt:
            curve([](double x) { return std::sqrt(x); });
            break;
        case kThmSizeLog:
            // The 9 makes log10(1 + 9) equal 1, as the curve needs.
            curve([](double x) { return std::log10(x + 9); });
            break;
        case kThmSizeConst:
            // Equal steps: from 4 to 16 over 4 cells gives 4, 8, 12, 16.
            for (std::int32_t x = 2; x <= n; ++x)
                SetCellSize(&cells[x - 1], type, RoundAway(g + (x - 1) * (h - g) / (n - 1)));
            break;
        // An unknown spacing leaves the sizes as copied: the first set's up to the last cell,
        // which has the last set's.
        default:
            break;
    }
    return 1;
}

// Works for use 1 (colour) and use 2 (size) and returns 0 for other uses. Fewer than two ranges,
// or a dominant class without a ramp, count as success with nothing changed. Entry 0 takes no
// part.
Flag16 ThmRampEntryStyles(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (s.use != 1 && s.use != 2) return 0;
    const std::int32_t n = s.n;
    if (n < 2 || !s.entries) return 1;
    const int cls = ThmDominantClass(t);
    int type = 0;
    if (cls == 1)
        type = kValSymbol;
    else if (cls == 2 || cls == 4)
        type = kValPen;
    else if (cls == 3)
        type = kValBrush;
    else
        return 1;
    std::vector<ValueCell> cells(static_cast<std::size_t>(n));
    // MakeCell frees what a cell holds before filling it, so the cells must start out empty.
    for (ValueCell& c : cells) std::memset(&c, 0, sizeof c);
    const bool size = s.use == 2;
    Flag16 ok = size ? ThmSizeRamp(&s.entries[1].styles, &s.entries[n].styles, &s.inflection, type, n,
                                   s.rampMode, 0, cells.data())
                     : ThmColorRamp(&s.entries[1].styles, &s.entries[n].styles, &s.inflection, type, n,
                                    s.rampMode, (s.rampFlags & 1) ? s.inflectionIndex : 0, cells.data());
    // Entries are touched only after the whole ramp succeeded, so a failure leaves the theme as it
    // was.
    if (ok) {
        for (std::int32_t i = 1; i <= n; ++i) {
            ThemeEntry& e = s.entries[i];
            const ValueCell& c = cells[static_cast<std::size_t>(i - 1)];
            if (!c.ptr) continue;
            if (cls == 3) {
                FillBrushMergeAttrs(&e.styles.brush, static_cast<const BrushStyle*>(c.ptr), 0x10);
                e.flags |= kThmEntryBrush;
            } else if (cls == 2 || cls == 4) {
                // The merge bit limits the change to the ramped attribute: one bit for a size
                // ramp, another for a colour ramp. The entry's remaining pen settings survive.
                PenMergeAttrs(&e.styles.linePen, static_cast<const PenStyle*>(c.ptr), size ? 0x1 : 0x4);
                e.flags |= kThmEntryLine;
            } else {
                SymbolMergeAttrs(&e.styles.symbol, static_cast<const SymbolStyle*>(c.ptr),
                                 size ? 0x100 : 0x80);
                e.flags |= kThmEntrySymbol;
            }
        }
    }
    // Also needed after a failed ramp, which may have filled part of the cells.
    for (ValueCell& c : cells) FreeValue(&c);
    return ok;
}

Flag16 ThmApplyStyleRamp(ThemeRec* t) {
    return ThmRampEntryStyles(t);
}

// ---- resolution for drawing --------------------------------------------------

void ThmEntryResolveBrush(ThemeRec* t, int i, BrushStyle* brush) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e || !brush) return;
    const ThemeSettings& s = t->s;
    if (ThmDominantClass(t) == 3) {
        if (s.apply == 1) {
            if (e->styles.brush.pattern != 1) brush->foreColour = e->styles.brush.foreColour;
        } else if (s.apply == 15) {
            if (i > 0 && s.use == 1) {
                *brush = s.baseBrush;
                brush->foreColour = e->styles.brush.foreColour;
            } else if (!(i > 0 && s.use == 2)) {
                *brush = e->styles.brush;
            }
        }
        return;
    }
    if (e->flags & kThmEntryBrush)
        *brush = e->styles.brush;
    else
        brush->foreColour = e->styles.brush.foreColour;
}

// For class 2, apply 1 takes the colour, 2 the width and 15 the pen. Under apply 15 a ramped theme
// starts from the base pen and takes just the ramped attribute from the entry. Class 4 does not
// enter this switch and goes by the entry's line flag.
void ThmEntryResolvePen(ThemeRec* t, int i, PenStyle* pen) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e || !pen) return;
    const ThemeSettings& s = t->s;
    if (ThmDominantClass(t) == 2) {
        switch (s.apply) {
            case 1:
                pen->colour = e->styles.linePen.colour;
                break;
            case 2:
                pen->width = e->styles.linePen.width;
                break;
            case 15:
                if (s.use == 1) {
                    *pen = s.baseLinePen;
                    pen->colour = e->styles.linePen.colour;
                } else if (s.use == 2) {
                    *pen = s.baseLinePen;
                    pen->width = e->styles.linePen.width;
                } else {
                    *pen = e->styles.linePen;
                }
                break;
            default:
                break;
        }
        return;
    }
    if (e->flags & kThmEntryLine)
        *pen = e->styles.linePen;
    else
        pen->colour = e->styles.linePen.colour;
}

// The border follows the entry only under apply 15, whatever the dominant class.
void ThmEntryResolveBorderPen(const ThemeRec* t, int i, PenStyle* pen) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (e && pen && t->s.apply == 15) *pen = e->styles.borderPen;
}

// Follows the pattern of ThmEntryResolvePen, with class 1 as the dominant one and size in place of
// width.
void ThmEntryResolveSymbol(ThemeRec* t, int i, SymbolStyle* symbol) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e || !symbol) return;
    const ThemeSettings& s = t->s;
    if (ThmDominantClass(t) == 1) {
        switch (s.apply) {
            case 1:
                symbol->colour = e->styles.symbol.colour;
                break;
            case 2:
                symbol->size = e->styles.symbol.size;
                break;
            case 15:
                if (s.use == 1) {
                    *symbol = s.baseSymbol;
                    symbol->colour = e->styles.symbol.colour;
                } else if (s.use == 2) {
                    *symbol = s.baseSymbol;
                    symbol->size = e->styles.symbol.size;
                } else {
                    *symbol = e->styles.symbol;
                }
                break;
            default:
                break;
        }
        return;
    }
    if (e->flags & kThmEntrySymbol)
        *symbol = e->styles.symbol;
    else
        symbol->colour = e->styles.symbol.colour;
}

std::uint32_t ThmEntryColor(ThemeRec* t, int i) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    switch (ThmDominantClass(t)) {
        case 1: {
            SymbolStyle sym{};
            // Preset so that a theme which varies the size alone still yields the entry's own
            // colour.
            sym.colour = e->styles.symbol.colour;
            ThmEntryResolveSymbol(t, i, &sym);
            return sym.colour;
        }
        case 2:
        case 4: {
            PenStyle pen{1, 2, 0, e->styles.linePen.colour};
            ThmEntryResolvePen(t, i, &pen);
            return pen.colour;
        }
        case 3: {
            // The scratch brush starts white, so where the resolver leaves the brush untouched, as
            // for pattern 1 under apply 1, the answer is 0xFFFFFF.
            BrushStyle brush{2, 0xFFFFFF, 0xFFFFFF, 0};
            ThmEntryResolveBrush(t, i, &brush);
            return brush.foreColour;
        }
        default:
            return 0;
    }
}

// ---- transfer between themes -------------------------------------------------

void ThmEntryTakeStylesAt(const ThemeRec* source, int targetIndex, ThemeRec* target, int sourceIndex,
                          std::uint32_t mask) {
    const ThemeEntry* from = ThmEntryAt(source, sourceIndex);
    if (!from || !ThmEntryAt(target, targetIndex)) return;
    std::uint32_t colour = 0;
    if (from->flags & kThmEntrySymbol)
        colour = from->styles.symbol.colour;
    else if (from->flags & kThmEntryLine)
        colour = from->styles.linePen.colour;
    else if (from->flags & kThmEntryBrush)
        colour = from->styles.brush.foreColour;
    else if (from->flags & kThmEntryFont)
        colour = from->styles.font.foreColour;
    else
        colour = from->styles.brush.foreColour;  // no part set: the brush's colour stands for the entry
    ThemeStyleSet set = from->styles;
    set.linePen.colour = colour;
    set.brush.foreColour = colour;
    set.font.foreColour = colour;
    set.symbol.colour = colour;
    // Stores the complete set, also the parts outside the mask; the call below then names just the
    // masked parts. The index was checked above through ThmEntryAt.
    target->s.entries[targetIndex].styles = set;
    ThmEntrySetStyleSet(
        target, targetIndex, (mask & kThmMaskSymbol) ? &set.symbol : nullptr,
        (mask & kThmMaskLine) ? &set.linePen : nullptr, (mask & kThmMaskBrush) ? &set.brush : nullptr,
        (mask & kThmMaskPen) ? &set.borderPen : nullptr, (mask & kThmMaskFont) ? &set.font : nullptr);
}

void ThmEntryTakeStyles(const ThemeRec* source, int i, ThemeRec* target, std::uint32_t mask) {
    ThmEntryTakeStylesAt(source, i, target, i, mask);
}

// ---- merges ------------------------------------------------------------------

Flag16 CurrentStylesUpdate(const ThemeStyleSet* set, std::uint32_t flags) {
    if (!set || !flags) return 0;
    PenMergeAttrs(&CurrentStyles.linePen, &set->linePen, flags);
    BorderPenMergeAttrs(&CurrentStyles.borderPen, &set->borderPen, flags);
    FillBrushMergeAttrs(&CurrentStyles.brush, &set->brush, flags);
    SymbolMergeAttrs(&CurrentStyles.symbol, &set->symbol, flags);
    return FontMergeAttrs(&CurrentStyles.font, &set->font, flags);
}

Flag16 ThmEntriesSpread(ThemeRec* t, std::int32_t first) {
    ThemeSettings& s = t->s;
    // Entry first - 1 must be a real range, so first starts at 2. With 3 old ranges and 2 new
    // ones, first is 4 and entries 4 and 5 copy entry 3.
    if (!s.entries || first < 2 || first > s.n) return 1;
    // New ranges continue the last old one's styles; a ramp then spreads them.
    const ThemeEntry& from = s.entries[first - 1];
    constexpr std::uint32_t kStyleBits =
        kThmEntryBrush | kThmEntryLine | kThmEntrySymbol | kThmEntryFont | kThmEntryPen;
    for (std::int32_t i = first; i <= s.n; ++i) {
        ThemeEntry& e = s.entries[i];
        e.styles = from.styles;
        // The style bits are replaced by those of the source entry, the entry's other flags stay,
        // and the new range is made visible.
        e.flags = (e.flags & ~kStyleBits) | (from.flags & kStyleBits) | kThmEntryShown;
    }
    // The ramp runs over entries 1 to n, so the old ranges are respaced too, with the copied last
    // style as the far end.
    if (s.use == 1 || s.use == 2) return ThmRampEntryStyles(t);
    return 1;
}
