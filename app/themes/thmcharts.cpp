// Bar, pie and graduated-symbol themes: sizes, the objects of one row, the
// store of built objects and the drawing of pies and bars.
#include "themes/thmcharts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "core/utils.h"
#include "draw/draw.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"

namespace {

// Turns the values of one row into a pie, bar or graduated-symbol object, keeps such objects in a
// store and draws the pies and bars. The builders read the row from the value fields of the
// expression slots, so these must be filled first. ThmScaledSize gives sizes in pixels, and the
// ThmViewDistToData functions turn chart lengths into data units around the anchor. Drawing goes
// the other way, converting bounds and bar lengths back to pixels through the transform it is
// given. Position and style are read from the theme settings again at drawing time.
constexpr double kPi = 3.14159265358979323846;

int HorizontalOf(const ThemeSettings* s) {
    return static_cast<int>(s->chartFlags & 3);
}
// The vertical position sits in bits 2 and 3: flags of 0x9 mean horizontal 1 (left) and vertical 2
// (below).
int VerticalOf(const ThemeSettings* s) {
    return static_cast<int>((s->chartFlags >> 2) & 3);
}
int SizeModeOf(const ThemeSettings* s) {
    return static_cast<int>((s->chartFlags >> 7) & 3);
}
// Vertical bars stand on a centred anchor.
bool VerticalBars(const ThemeSettings* s) {
    const int h = HorizontalOf(s);
    // An unset position, 0, counts as centred too. Building and drawing both ask this function, so
    // they agree on the direction of the bars.
    return h == 3 || h == 0;
}

DPoint ViewOf(const CoordTransform* t, const IntPoint* p) {
    DPoint v{};
    XformDataToViewPointsD(t, p, &v, 1);
    return v;
}

void NormaliseRect(IntRect* r) {
    if (r->x1 > r->x2) std::swap(r->x1, r->x2);
    if (r->y1 > r->y2) std::swap(r->y1, r->y2);
}

// Allocates the object's item block and clears it. With a count of zero, room for one item is
// still allocated, so the request is not for an empty block.
Flag16 ItemsAlloc(MapObject* o, std::int32_t count, std::int32_t size) {
    void* p = nullptr;
    if (!ObjDataAlloc(static_cast<std::uint32_t>(count * size > 0 ? count * size : size), &o->data, &p, 0))
        return 0;
    std::memset(p, 0, static_cast<std::size_t>(count * size > 0 ? count * size : size));
    return 1;
}

}  // namespace

// Raising x to at least 1.1 keeps the logarithm above zero, about 0.041 at the least, so callers
// can divide by it even when the size value is 0 or 1.
double ThmLog10Floor(double x) {
    return std::log10(std::max(x, 1.1));
}

// Returns a size in pixels for kind 1 (bar length), 2 (pie radius) or 3 (symbol size), and 0 for
// other kinds. The argument b is the value being sized; a is the row total and matters only for
// bars. The settings' sizeValue is the value that gets the full size.
std::int32_t ThmScaledSize(int kind, const ThemeSettings* s, double a, double b) {
    const double sv = s->sizeValue;
    double r = 0;
    switch (kind) {
        case 3: {
            double e = sv != 0 ? std::fabs(b / sv) : 0;
            // The square root function uses the exponent 0.571 rather than 0.5. The logarithmic
            // one doubles the size for each tenfold step: with a symbol size of 24 and a size
            // value of 100, the value 1000 gives a ratio of 10, a factor of 2 and a size of 48.
            if (s->sizeFunction == kThmSizeSqrt)
                e = std::pow(e, 0.571);
            else if (s->sizeFunction == kThmSizeLog)
                e = e > 0 ? std::pow(2.0, std::log10(e)) : 0;
            r = s->positiveSymbol.size * e;
            break;
        }
        case 2: {
            // Halved because the result is a radius while the setting is the full width. In fixed
            // size mode each pie gets this radius, whatever its total.
            double h = s->chartMaxPixels / 2.0;
            if (SizeModeOf(s) == 0) {
                r = h;
                break;
            }
            switch (s->sizeFunction) {
                case kThmSizeSqrt:
                    // Dividing by the scaled size value first makes a total equal to it come out
                    // at the full radius. For the constant function with a maximum of 40 pixels
                    // and a size value of 200, a total of 50 gives 20 / 200 * 50 = 5.
                    if (sv > 0) h /= std::pow(sv, 0.571);
                    r = b < 0 ? 0 : h * std::pow(b, 0.571);
                    break;
                case kThmSizeConst:
                    if (sv > 0) h /= sv;
                    r = h * b;
                    break;
                case kThmSizeLog:
                    h /= ThmLog10Floor(sv);
                    // Totals of 1 or less have no positive logarithm and get radius 0.
                    r = b <= 1 ? 0 : h * std::log10(b);
                    break;
                default:
                    r = 0;
                    break;
            }
            break;
        }
        case 1: {
            const double max = s->chartMaxPixels;
            if (SizeModeOf(s) != 1) {
                // Outside graduated mode a bar is its share of the row total and keeps the sign of
                // its value. With 100 pixels, a total of 200 and a value of 50, the length is 25.
                // A total of zero or less gives 0.
                r = a > 0 ? max * b / a : 0;
                break;
            }
            const bool stacked = (s->chartFlags & kThmChartStacked) != 0;
            // A stacked bar is graduated by the row total, separate bars each by their own
            // magnitude.
            const double v = stacked ? a : std::fabs(b);
            const bool negative = !stacked && b < 0;
            double e = 0;
            switch (s->sizeFunction) {
                case kThmSizeSqrt:
                    e = sv > 0 && v / sv > 0 ? std::pow(v / sv, 0.571) : 0;
                    break;
                case kThmSizeConst:
                    e = sv > 0 && v / sv > 0 ? v / sv : 0;
                    break;
                case kThmSizeLog: {
                    const double l = ThmLog10Floor(sv);
                    e = (v > 0 ? std::log10(v) : 0) / l;
                    // Values between 0 and 1 have a negative logarithm, which would turn the bar
                    // round, so they are cut to 0.
                    if (!(e > 0)) e = 0;
                    break;
                }
                default:
                    e = 0;
                    break;
            }
            // The stack's full length is max * e, and each part takes its share b / a of it. With
            // max 100, a size value of 400, a total of 200 and the constant function, e is 0.5, so
            // a value of 100 gets 25 of the stack's 50 pixels.
            if (stacked)
                r = a > 0 ? max * b * e / a : 0;
            else
                r = negative ? -max * e : max * e;
            break;
        }
        default:
            return 0;
    }
    return RoundToShort(r);
}

// Measures a pixel distance at the anchor by converting the anchor to the view, shifting it and
// converting it back. The result is signed and in whole data units, so it depends on the
// transform's current zoom. Callers that want a plain length take its absolute value.
std::int32_t ThmViewDistToDataX(const CoordTransform* t, const IntPoint* anchor, double pixels) {
    DPoint v = ViewOf(t, anchor);
    v.x += pixels;
    IntPoint back{};
    XformViewDoublesToDataInt(t, &v, &back, 1);
    return back.x - anchor->x;
}

std::int32_t ThmViewDistToDataY(const CoordTransform* t, const IntPoint* anchor, double pixels) {
    DPoint v = ViewOf(t, anchor);
    v.y -= pixels;  // up the screen is up the map
    IntPoint back{};
    XformViewDoublesToDataInt(t, &v, &back, 1);
    return back.y - anchor->y;
}

// Angles are in tenths of a degree, counter-clockwise from the right. The total should be the sum
// of the slot values, because the last wedge takes whatever angle the others leave.
Flag16 ThmBuildPie(const ThemeRec* t, const IntPoint* anchor, double total, const CoordTransform* xf,
                   MapObject* o) {
    const ThemeSettings& s = t->s;
    const std::int32_t n = s.exprCount;
    if (!ObjSetKind(o, kObjArray12, 0)) return 0;
    o->pen = s.chartBorderPen;
    o->u.array.count = static_cast<std::uint8_t>(n);
    o->u.array.flags = (s.chartFlags & kThmChartHalf) ? 1 : 0;
    o->u.array.value = anchor->x;
    o->u.array.secondValue = anchor->y;
    if (!ItemsAlloc(o, n, static_cast<std::int32_t>(sizeof(ThmPieItem)))) return 0;
    auto* items = static_cast<ThmPieItem*>(ObjGetDataPtr(o));
    const std::int32_t r = ThmScaledSize(2, &s, 0, total);
    const bool half = (s.chartFlags & kThmChartHalf) != 0;
    const bool clockwise = (s.chartFlags & kThmChartClockwise) != 0;
    double per = total == 0 ? 0 : (half ? 1800.0 : 3600.0) / total;
    // A negative factor makes the spans negative, and the wedges then run clockwise without
    // further cases in the loop.
    if (clockwise) per = -per;
    std::int32_t start = 0, end = 0;
    if (half) {
        const int h = HorizontalOf(&s);
        // The left half runs from 900 through 1800 to 2700 and the right half from 2700 to 4500.
        // Otherwise the lower half starts at 1800 and the upper one at 0. Clockwise pies begin at
        // the far end instead.
        start = h == 1 ? 900 : h == 2 ? 2700 : (VerticalOf(&s) == 2 ? 1800 : 0);
        end = start + 1800;
        if (clockwise) std::swap(start, end);
    } else {
        start = end = s.pieAngle * 10;
    }
    // Brings down angles above a full turn: the right half drawn clockwise starts at 4500, which
    // becomes 900. An angle of exactly 3600 stays as it is.
    auto wrap = [](std::int32_t a) {
        while (a > 3600) a -= 3600;
        return a;
    };
    start = wrap(start);
    end = wrap(end);
    auto cosSin = [](double tenths, std::int16_t* c, std::int16_t* sn) {
        // Cosine and sine are stored as whole numbers scaled by 10000, so they lie between -10000
        // and 10000 and fit 16 bits.
        const double rad = tenths / 10.0 * kPi / 180.0;
        *c = static_cast<std::int16_t>(std::trunc(std::cos(rad) * 10000));
        *sn = static_cast<std::int16_t>(std::trunc(std::sin(rad) * 10000));
    };
    double at = start;
    const double fullEnd =
        half ? (clockwise ? start - 1800.0 : start + 1800.0) : (clockwise ? start - 3600.0 : start + 3600.0);
    for (std::int32_t i = 0; i < n; ++i) {
        double span = std::round(s.slots[i].value * per);
        double next = at + span;
        // Rounding each span would leave a gap or an overlap at the end. Seven equal values get
        // 514 each from 3600 / 7, so six make 3084 and the last takes the remaining 516. With a
        // total of zero the spans stay zero.
        if (i == n - 1 && total != 0) {
            next = fullEnd;
            span = next - at;
        }
        cosSin(at, &items[i].startCos, &items[i].startSin);
        cosSin(next, &items[i].endCos, &items[i].endSin);
        items[i].span = static_cast<std::int16_t>(std::clamp(span, -3600.0, 3600.0));
        items[i].series = static_cast<std::int16_t>(i);
        at = next;
    }
    // Items go from the smallest span to the largest, and drawing follows this order. From here on
    // an item's index no longer tells its slot; only its series field does.
    std::sort(items, items + n,
              [](const ThmPieItem& a, const ThmPieItem& b) { return std::abs(a.span) < std::abs(b.span); });
    if (half && total == 0 && n > 0) {
        cosSin(start, &items[n - 1].startCos, &items[n - 1].startSin);
        cosSin(start + 1800, &items[n - 1].endCos, &items[n - 1].endSin);
        items[n - 1].span = 1800;
    }
    // The radius is converted for each axis separately, since a pixel may cover different data
    // distances across and up.
    const std::int32_t rx = std::abs(ThmViewDistToDataX(xf, anchor, r));
    const std::int32_t ry = std::abs(ThmViewDistToDataY(xf, anchor, r));
    const std::int32_t x = anchor->x, y = anchor->y;
    IntRect b{x - rx, y - ry, x + rx, y + ry};
    const int h = HorizontalOf(&s), v = VerticalOf(&s);
    if (h == 1) {
        // The box lies wholly to the left of the anchor. A half pie is only one radius wide;
        // DrawPie widens it to the full circle again, so the two must stay in step.
        b.x1 = x - (half ? rx : 2 * rx);
        b.x2 = x;
    } else if (h == 2) {
        b.x1 = x;
        b.x2 = x + (half ? rx : 2 * rx);
    }
    // Data y rises up the map: above the anchor is the larger y.
    if (v == 1) {
        b.y1 = y;
        b.y2 = y + (half && h == 3 ? ry : 2 * ry);
    } else if (v == 2) {
        b.y1 = y - (half && h == 3 ? ry : 2 * ry);
        b.y2 = y;
    }
    NormaliseRect(&b);
    o->bounds = b;
    return 1;
}

// Fills one bar item per slot, in slot order, with its length in data units along the bar. The
// setting barWidthPixels is the width of the whole chart, which separate bars share.
Flag16 ThmBuildBars(const ThemeRec* t, const IntPoint* anchor, double total, const CoordTransform* xf,
                    MapObject* o) {
    const ThemeSettings& s = t->s;
    const std::int32_t n = s.exprCount;
    if (!ObjSetKind(o, kObjArray24, 0)) return 0;
    o->pen = s.chartBorderPen;
    o->u.array.count = static_cast<std::uint8_t>(n);
    o->u.array.value = anchor->x;
    o->u.array.secondValue = anchor->y;
    if (!ItemsAlloc(o, n, static_cast<std::int32_t>(sizeof(ThmBarItem)))) return 0;
    auto* items = static_cast<ThmBarItem*>(ObjGetDataPtr(o));
    const bool vertical = VerticalBars(&s);
    const bool stacked = (s.chartFlags & kThmChartStacked) != 0;
    auto toData = [&](double px) {
        return vertical ? std::abs(ThmViewDistToDataY(xf, anchor, px))
                        : std::abs(ThmViewDistToDataX(xf, anchor, px));
    };
    double positive = 0, negative = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double value = s.slots[i].value;
        items[i].value = value;
        items[i].series = static_cast<std::int16_t>(i);
        std::int32_t length = 0;
        // Normalized bars need the largest value of each slot, so their lengths stay 0 here and
        // ThmNormalizeBarObject sets them.
        if (SizeModeOf(&s) != 2) {
            const std::int32_t px = ThmScaledSize(1, &s, total, value);
            length = toData(std::abs(px));
            // The conversion helper returns magnitudes only, so the sign of the pixel length is
            // put back afterwards.
            if (px < 0) length = -length;
        }
        items[i].length = length;
        items[i].negative = value < 0 && !stacked ? 1 : 0;
        // Parts of a stack add up, while separate bars only reach as far as the longest one on
        // each side of the zero line. Lengths of 30, 20 and -10 give 50 and 0 when stacked up as
        // 30 and 20 alone, but 30 and 10 as separate bars.
        if (stacked)
            positive += std::abs(length);
        else if (length >= 0)
            positive = std::max<double>(positive, length);
        else
            negative = std::max<double>(negative, -length);
    }
    // A frame has the full chart length even when the bars are shorter, so the bounds must reach
    // at least that far.
    if (s.chartFlags & kThmChartFrame) positive = std::max<double>(positive, toData(s.chartMaxPixels));
    const std::int32_t w = vertical ? std::abs(ThmViewDistToDataX(xf, anchor, s.barWidthPixels))
                                    : std::abs(ThmViewDistToDataY(xf, anchor, s.barWidthPixels));
    const std::int32_t x = anchor->x, y = anchor->y;
    const std::int32_t P = static_cast<std::int32_t>(positive), N = static_cast<std::int32_t>(negative);
    IntRect b{};
    if (vertical) {
        b.x1 = x - w / 2;
        b.x2 = x + w / 2;
        const int v = VerticalOf(&s);
        if (v == 2) {
            b.y1 = y - P;
            b.y2 = y + N;
        } else if (v == 3) {
            b.y1 = y - (P + N) / 2;
            b.y2 = y + (P + N) / 2;
        } else {
            b.y1 = y - N;
            b.y2 = y + P;
        }
    } else {
        if (HorizontalOf(&s) == 1) {
            b.x1 = x - P;
            b.x2 = x + N;
        } else {
            b.x1 = x - N;
            b.x2 = x + P;
        }
        const int v = VerticalOf(&s);
        b.y1 = v == 1 ? y : v == 2 ? y - w : y - w / 2;
        b.y2 = v == 1 ? y + w : v == 2 ? y : y + w / 2;
    }
    NormaliseRect(&b);
    o->bounds = b;
    return 1;
}

// Sets the bar lengths against the largest absolute value of each slot, so maxAbs must be final
// before this runs. It returns 0 for objects other than bar charts.
Flag16 ThmNormalizeBarObject(const ThemeRec* t, const CoordTransform* xf, MapObject* o) {
    if (o->kind != kObjArray24) return 0;
    const ThemeSettings& s = t->s;
    auto* items = static_cast<ThmBarItem*>(ObjGetDataPtr(o));
    const IntPoint anchor{o->u.array.value, o->u.array.secondValue};
    for (std::int32_t i = 0; i < o->u.array.count && i < s.exprCount; ++i) {
        const double big = s.slots[i].maxAbs;
        // Items and slots can share the index because bar items are never sorted. With 50 pixels
        // and a largest value of 200, a value of -100 gives -25. A slot whose values were all zero
        // gives 0 instead of a division by zero.
        const double px = big > 0 ? std::round(s.chartMaxPixels * items[i].value / big) : 0;
        std::int32_t length = std::abs(ThmViewDistToDataY(xf, &anchor, std::fabs(px)));
        items[i].length = px < 0 ? -length : length;
    }
    return 1;
}

Flag16 ThmBuildGradSymbol(const ThemeRec* t, const IntPoint* anchor, double v, MapObject* o) {
    const ThemeSettings& s = t->s;
    // The size comes from the positive symbol's base size and the magnitude of v, also when
    // another symbol is shown for a negative value.
    std::int32_t size = ThmScaledSize(3, &s, 0, v);
    SymbolStyle symbol = s.positiveSymbol;
    if (v < 0) {
        if (s.options & kThmOptInflect) {
            symbol = s.negativeSymbol;
        } else {
            symbol = SymbolStyle{};
            symbol.shape = 54;
            symbol.size = 2;
        }
    }
    // The limit must be read before the size is overwritten. Symbols stay between 2 and 48, or up
    // to their own base size if that is larger: a computed 96 becomes 48 for a base of 24, but 72
    // for a base of 72.
    const std::int32_t top = symbol.size > 48 ? symbol.size : 48;
    symbol.size = static_cast<std::int16_t>(std::clamp<std::int32_t>(size, 2, top));
    if (!ObjSetKind(o, kObjPoint, 0)) return 0;
    return ObjSetPointAndSymbol(o, anchor, &symbol);
}

double ThmChartObjectArea(const MapObject* o) {
    // Symbols are ranked by their size and charts by their bounding rectangle in data units, so a
    // result can only be compared with that of the same sort of object.
    if (o->kind == kObjPoint) return o->u.point.symbol.size;
    // Widened before subtracting: a wide object's bounds span more than an int holds.
    return (static_cast<double>(o->bounds.x2) - o->bounds.x1) *
           (static_cast<double>(o->bounds.y2) - o->bounds.y1);
}

// ---- the store ---------------------------------------------------------------

Flag16 ThmChartStoreAdd(ThemeSettings* s, MapObject* object, const IntPoint* anchor, std::int32_t row) {
    if (!s->charts) {
        MemHandle h = nullptr;
        void* p = nullptr;
        // The allocator fills the block with zeros, so count and capacity start equal and the
        // first item triggers the growth below.
        if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ThmChartStore)), &h, &p)) return 0;
        s->charts = static_cast<ThmChartStore*>(p);
    }
    ThmChartStore* st = s->charts;
    if (st->count == st->capacity) {
        const std::int32_t grown = st->capacity ? st->capacity * 2 : 64;
        ThmChart* items = nullptr;
        // The new block is obtained before the old one is released, so a failure leaves the store
        // as it was. Capacity goes 64, 128, 256 and so on.
        if (!ThmAllocArray(&items, grown)) return 0;
        if (st->items) std::memcpy(items, st->items, sizeof(ThmChart) * static_cast<std::size_t>(st->count));
        ThmFreeArray(&st->items);
        st->items = items;
        st->capacity = grown;
    }
    st->items[st->count++] = ThmChart{object, *anchor, row};
    return 1;
}

// Frees the objects but keeps the item array and its capacity, ready for the next build.
void ThmChartStoreClear(ThemeSettings* s) {
    ThmChartStore* st = s->charts;
    if (!st) return;
    for (std::int32_t i = 0; i < st->count; ++i) {
        MemHandle h = st->items[i].object;
        FreeMapObject(&h);
    }
    st->count = 0;
}

// Frees the objects before the array that points to them, then the store, and nulls the caller's
// pointer.
void ThmChartStoreFree(ThmChartStore** store) {
    if (!store || !*store) return;
    ThmChartStore* st = *store;
    for (std::int32_t i = 0; i < st->count; ++i) {
        MemHandle h = st->items[i].object;
        FreeMapObject(&h);
    }
    ThmFreeArray(&st->items);
    MemHandle h = st;
    FreeHandle(&h);
    *store = nullptr;
}

void ThmChartStoreSort(ThemeSettings* s) {
    if (!s->charts) return;
    ThmChart* items = s->charts->items;
    // Puts the largest first, so that drawing in store order leaves small objects on top of large
    // ones. Objects of equal size keep the order in which they were added.
    std::stable_sort(items, items + s->charts->count, [](const ThmChart& a, const ThmChart& b) {
        return ThmChartObjectArea(a.object) > ThmChartObjectArea(b.object);
    });
}

// ---- drawing -------------------------------------------------------------------

namespace {

// Builds the outline of a wedge: the centre, then points along the arc. A negative span simply
// walks the arc clockwise.
void WedgePoints(double cx, double cy, double rx, double ry, double from, double span,
                 std::vector<PwlPoint>* out) {
    out->clear();
    auto put = [&](double x, double y) {
        out->push_back(
            PwlPoint{static_cast<std::int16_t>(std::lround(y)), static_cast<std::int16_t>(std::lround(x))});
    };
    put(cx, cy);
    // Each chord covers at most 5 degrees, and even a thin wedge gets two. A span of 900 gives 19
    // steps, so 20 arc points plus the centre.
    const int steps = std::max(2, static_cast<int>(std::fabs(span) / 50) + 1);
    for (int k = 0; k <= steps; ++k) {
        const double a = (from + span * k / steps) / 10.0 * kPi / 180.0;
        // Screen y grows downwards while angles turn counter-clockwise, hence the minus sign.
        put(cx + std::cos(a) * rx, cy - std::sin(a) * ry);
    }
}

void DrawPie(PwlWindow* w, const MapObject* o, const CoordTransform* t, const ThemeRec* theme) {
    DPoint a{}, b{};
    const IntPoint c1{o->bounds.x1, o->bounds.y1}, c2{o->bounds.x2, o->bounds.y2};
    // The corners may swap sides in the view, since data y rises and screen y falls, so left,
    // right, top and bottom are sorted out again.
    a = ViewOf(t, &c1);
    b = ViewOf(t, &c2);
    double left = std::min(a.x, b.x), right = std::max(a.x, b.x), top = std::min(a.y, b.y),
           bottom = std::max(a.y, b.y);
    const ThemeSettings& s = theme->s;
    if (o->u.array.flags & 1) {
        // A half pie stands for the full circle it is cut from.
        const int h = HorizontalOf(&s), v = VerticalOf(&s);
        const double wdt = right - left, hgt = bottom - top;
        if (h == 1)
            right += wdt;
        else if (h == 2)
            left -= wdt;
        else if (v == 2)
            top -= hgt;
        else
            bottom += hgt;
    }
    double width = std::round(right - left), height = std::round(bottom - top);
    // Even sizes are raised to the next odd one. A pie 2 pixels wide becomes 3 and has a radius of
    // 1.5, while one of 1 pixel or less falls below the limit that follows and is not drawn.
    if (std::fmod(width, 2) == 0) width += 1;
    if (std::fmod(height, 2) == 0) height += 1;
    const double rx = width / 2, ry = height / 2;
    if (rx <= 1 || ry <= 1) return;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    DrawSetPen(w, &o->pen);
    const auto* items = static_cast<const ThmPieItem*>(ObjGetDataPtr(o));
    std::vector<PwlPoint> pts;
    for (std::int32_t i = 0; items && i < o->u.array.count; ++i) {
        const ThmPieItem& it = items[i];
        if (it.span == 0) continue;
        BrushStyle brush{2, 0, 0xFFFFFF, 0};
        if (it.series >= 0 && it.series < s.exprCount) brush = s.slots[it.series].brush;
        DrawSetBrush(w, &brush);
        // Only the start angle is taken from the stored cosine and sine. The sweep comes from the
        // span, because a full circle has the same start and end point as an empty wedge.
        const double from = std::atan2(it.startSin, it.startCos) * 180.0 / kPi * 10.0;
        // One value that fills the pie is drawn as an oval with a single radius line at its start
        // angle. The object's pen is then set again for the items that follow.
        if (std::abs(it.span) >= 3600) {
            PenStyle pen = o->pen;
            if (pen.pattern != 1) pen.pattern = 2;
            DrawSetPen(w, &pen);
            const PwlRect r{static_cast<std::int16_t>(std::lround(cy - ry)),
                            static_cast<std::int16_t>(std::lround(cx - rx)),
                            static_cast<std::int16_t>(std::lround(cy + ry)),
                            static_cast<std::int16_t>(std::lround(cx + rx))};
            DrawOval(w, &r);
            DrawMoveTo(w, PwlPoint{static_cast<std::int16_t>(std::lround(cy)),
                                   static_cast<std::int16_t>(std::lround(cx))});
            DrawLineTo(w, PwlPoint{static_cast<std::int16_t>(std::lround(cy - it.startSin * ry / 10000.0)),
                                   static_cast<std::int16_t>(std::lround(cx + it.startCos * rx / 10000.0))});
            DrawSetPen(w, &o->pen);
            continue;
        }
        if ((o->u.array.flags & 1) && it.startCos == it.endCos && it.startSin == it.endSin) continue;
        WedgePoints(cx, cy, rx, ry, from, it.span, &pts);
        DrawPolygon(w, pts.data(), static_cast<std::int32_t>(pts.size()));
    }
}

void DrawBars(PwlWindow* w, const MapObject* o, const CoordTransform* t, const ThemeRec* theme) {
    const ThemeSettings& s = theme->s;
    const IntPoint anchor{o->u.array.value, o->u.array.secondValue};
    const DPoint av = ViewOf(t, &anchor);
    const bool vertical = VerticalBars(&s);
    const bool stacked = (s.chartFlags & kThmChartStacked) != 0;
    // A length in data units as pixels along the bars, signed.
    auto pixels = [&](std::int32_t length) {
        IntPoint p = anchor;
        if (vertical)
            p.y += length;
        else
            p.x += length;
        const DPoint v = ViewOf(t, &p);
        return vertical ? av.y - v.y : v.x - av.x;
    };
    const double barWidth = std::max(1, s.barWidthPixels);
    const int n = o->u.array.count;
    const auto* items = static_cast<const ThmBarItem*>(ObjGetDataPtr(o));
    if (!items || n == 0) return;
    const int vpos = VerticalOf(&s), hpos = HorizontalOf(&s);
    // Total extent, for centring.
    double up = 0, down = 0;
    for (int i = 0; i < n; ++i) {
        const double px = pixels(items[i].length);
        if (stacked)
            up += std::fabs(px);
        else if (px >= 0)
            up = std::max(up, px);
        else
            down = std::max(down, -px);
    }
    // Where the bars start along their direction, and their side across it.
    double base = 0;  // offset of the zero line from the anchor, along the bars (positive: up or right)
    if (vertical) {
        if (vpos == 2) base = -up;
        // Moves the zero line so that the whole extent is centred on the anchor. With 30 pixels up
        // and 10 down the base is -10, and the bars reach from -20 to 20.
        if (vpos == 3) base = -(up - down) / 2;
    } else if (hpos == 1) {
        base = -up;
    }
    double across0 = 0;
    if (vertical)
        across0 = av.x - barWidth / 2;
    else
        across0 = vpos == 1 ? av.y - barWidth : vpos == 2 ? av.y : av.y - barWidth / 2;
    DrawSetPen(w, &o->pen);
    // Takes offsets from the anchor along the bars and screen positions across them, so the loop
    // below need not know the direction. The offsets may come in either order, as they do for
    // negative bars.
    auto rect = [&](double along0, double along1, double c0, double c1) {
        PwlRect r{};
        if (vertical) {
            r.top = static_cast<std::int16_t>(std::lround(av.y - std::max(along0, along1)));
            r.bottom = static_cast<std::int16_t>(std::lround(av.y - std::min(along0, along1)));
            r.left = static_cast<std::int16_t>(std::lround(c0));
            r.right = static_cast<std::int16_t>(std::lround(c1));
        } else {
            r.left = static_cast<std::int16_t>(std::lround(av.x + std::min(along0, along1)));
            r.right = static_cast<std::int16_t>(std::lround(av.x + std::max(along0, along1)));
            r.top = static_cast<std::int16_t>(std::lround(c0));
            r.bottom = static_cast<std::int16_t>(std::lround(c1));
        }
        // Widens the rectangle to at least one pixel each way, so a bar of length zero still shows
        // as a line.
        if (r.right <= r.left) r.right = static_cast<std::int16_t>(r.left + 1);
        if (r.bottom <= r.top) r.bottom = static_cast<std::int16_t>(r.top + 1);
        DrawRectangle(w, &r);
    };
    // The frame is drawn first so that the bars lie on top of it.
    if (s.chartFlags & kThmChartFrame) {
        DrawSetBrush(w, &s.barFrameBrush);
        rect(base, base + s.chartMaxPixels, across0, across0 + barWidth);
    }
    double at = base;
    for (int i = 0; i < n; ++i) {
        const ThmBarItem& it = items[i];
        BrushStyle brush{2, 0, 0xFFFFFF, 0};
        if (it.series >= 0 && it.series < s.exprCount) brush = s.slots[it.series].brush;
        DrawSetBrush(w, &brush);
        const double px = pixels(it.length);
        // Stacked parts follow one another: lengths of 10 and 5 cover 0 to 10 and 10 to 15 from
        // the base. Separate bars all start at the base and split the width, so three bars in 12
        // pixels get 4 each.
        if (stacked) {
            rect(at, at + std::fabs(px), across0, across0 + barWidth);
            at += std::fabs(px);
        } else {
            const double part = barWidth / n;
            rect(base, base + px, across0 + part * i, across0 + part * (i + 1));
        }
    }
}

}  // namespace

// Returns 0 for objects that are neither pies nor bars, such as graduated symbols, which the
// caller has to draw another way. A result of 1 does not promise visible output, since tiny pies
// are skipped.
Flag16 ThmDrawChartForObject(PwlWindow* window, const MapObject* o, const CoordTransform* t,
                             const ThemeRec* theme) {
    if (!window || !o || !t || !theme) return 0;
    if (o->kind == kObjArray12)
        DrawPie(window, o, t, theme);
    else if (o->kind == kObjArray24)
        DrawBars(window, o, t, theme);
    else
        return 0;
    return 1;
}
