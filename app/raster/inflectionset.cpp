// Inflection sets: values and percentages kept side by side, so that a theme
// can place its inflections by either and the grid engine still reads values.
#include "raster/inflectionset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/utils.h"
#include "raster/rasterdisplay.h"
#include "tables/tablerec.h"

namespace {

// Keeps two parallel descriptions of a colour ramp, the values in the block and the percents
// beside them, and turns either into colours. Percentages are linear over minimum..maximum and can
// be converted only while this test holds, since a flat range would divide by zero. The block has
// to be allocated before inflections can be counted, read or written. The blending functions walk
// the positions from low to high, so sort after editing positions and before asking for colours.
// Brightness and contrast setters only mark the lookup table stale; InflectionColorMap rebuilds it
// when it is next used.
bool Ranged(const InflectionSet* s) {
    return s->ranged && s->maximum > s->minimum;
}
// Call only when Ranged holds. Values outside the range are clamped: over 200..1000, 450 gives
// 31.25 and 1200 gives 100.
double PercentBelow(const InflectionSet* s, double v) {
    return std::clamp((v - s->minimum) * 100.0 / (s->maximum - s->minimum), 0.0, 100.0);
}
// Inverse of PercentBelow without the clamp, so a percentage above 100 gives a value above the
// maximum. Over 200..1000, 31 gives 448.
double ValueAtPercent(const InflectionSet* s, double p) {
    return s->minimum + (s->maximum - s->minimum) * p / 100.0;
}

std::uint32_t EntryColour(const OvInflectionColour& c) {
    return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16;
}

std::uint32_t Blend(std::uint32_t from, std::uint32_t to, double t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(a + t * (b - a)), 0, 255)) << shift;
    }
    return out;
}

// The colour at x over the positions `at` of the inflections, lowest first.
std::uint32_t BlendAt(const InflectionSet* s, const double* at, double x, double low, double high) {
    const int n = InflectionListCount(s);
    if (n <= 0) return 0;
    const OvInflectionColour* c = s->block->colours;
    if (n == 1) return EntryColour(c[0]);
    // The limits pull the end colours inward, and this has to come before the search. With high at
    // 100 and a last position of 120, x = 100 already takes the last colour.
    if (x <= std::max(at[0], low)) return EntryColour(c[0]);
    if (x >= std::min(at[n - 1], high)) return EntryColour(c[n - 1]);
    for (int i = 0; i + 1 < n; ++i) {
        // An exact hit is settled first, so of several inflections at one position the first gives
        // the colour. The strict comparisons below then guarantee a gap above zero to divide by.
        if (x == at[i]) return EntryColour(c[i]);
        if (x > at[i] && x < at[i + 1])
            return Blend(EntryColour(c[i]), EntryColour(c[i + 1]), (x - at[i]) / (at[i + 1] - at[i]));
    }
    // Reached when no ascending pair encloses x, as with unsorted positions or a NaN.
    return EntryColour(c[n - 1]);
}

void BuildLut(InflectionSet* s) {
    if (!s->lutStale) return;
    // At 100 the angle below would be 1.5708, just past a quarter turn, where the tangent is
    // hugely negative and would clamp the levels to 0 instead of 255.
    if (s->contrast == 100) {
        std::memset(s->lut, 255, sizeof s->lut);
    } else {
        // Contrast 50 gives an angle of 0.7854 and a slope of about 1. Brightness 50 gives base 0,
        // so both at 50 leave each level as it is; brightness 75 adds 25 * 256 / 50 = 128.
        const double slope = std::tan(s->contrast * 0.015708);
        const int base = (static_cast<int>(s->brightness) - 50) * 256 / 50;
        for (int g = 0; g < 256; ++g)
            s->lut[g] = static_cast<std::uint8_t>(std::clamp(base + static_cast<int>(g * slope), 0, 255));
    }
    s->lutStale = 0;
}

}  // namespace

// For a fresh structure: a block already held would be lost, not freed. Run it before the other
// functions, because InflectionSetAllocPalette frees whatever block points to. Brightness and
// contrast start at 0, not at the neutral 50, so set them before mapping colours.
void InflectionSetInit(InflectionSet* set) {
    if (!set) return;
    std::memset(set, 0, sizeof *set);
    set->lutStale = 1;
    set->alpha = 255;
}

// An earlier block is freed first, so a failed allocation leaves the set with none.
Flag16 InflectionSetAllocPalette(InflectionSet* set) {
    if (!set) return 0;
    InflectionSetFree(set);
    MemHandle h = nullptr;
    InflectionBlock* block = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(InflectionBlock)), &h, &block) || !block) return 0;
    set->block = block;
    return 1;
}

// The target keeps a block of its own, so the two sets never share one. If that block cannot be
// allocated, 0 is returned with the other fields already copied.
Flag16 InflectionSetCopy(InflectionSet* set, const InflectionSet* from) {
    if (!set || !from || set == from) return set ? 1 : 0;
    InflectionBlock* block = set->block;
    std::memcpy(set, from, sizeof *set);
    // Has to follow the memcpy, which put the source's pointer here; otherwise the source's block
    // would be overwritten or freed through this set.
    set->block = block;
    if (!set->block && !InflectionSetAllocPalette(set)) return 0;
    if (from->block)
        *set->block = *from->block;
    else
        *set->block = InflectionBlock{};
    set->lutStale = 1;
    return 1;
}

void InflectionSetFree(InflectionSet* set) {
    if (!set || !set->block) return;
    // The block pointer doubles as its memory handle, which is why the set stores no separate one.
    MemHandle h = set->block;
    FreeHandle(&h);
    set->block = nullptr;
}

void InflectionSetRange(InflectionSet* set, double minimum, double maximum) {
    if (!set) return;
    set->minimum = minimum;
    set->maximum = maximum;
    set->ranged = 1;
}

// The clamp to 255 keeps a count taken from a foreign block within percents, and 0 stands for a
// missing set or block, so loops need no further check.
std::int32_t InflectionListCount(const InflectionSet* set) {
    return set && set->block ? std::clamp<std::int32_t>(set->block->count, 0, 255) : 0;
}

// Only the count changes. Entries that a larger count brings in show whatever their slots already
// held.
void InflectionListSetCount(InflectionSet* set, std::int32_t count) {
    if (set && set->block)
        set->block->count = static_cast<std::int16_t>(std::clamp<std::int32_t>(count, 0, 255));
}

Flag16 InflectionListGet(const InflectionSet* set, std::int32_t n, InflectionEntry* entry) {
    if (!entry || n < 0 || n >= InflectionListCount(set)) return 0;
    entry->colour = EntryColour(set->block->colours[n]);
    entry->value = set->block->values[n];
    entry->percent = set->percents[n];
    entry->flags = 0;
    return 1;
}

// With both flags given and a usable range, the percentage wins, because its step runs second and
// replaces the value. Over 200..1000 with step 10, 31 percent gives 448, stored as 450. Without a
// range only the given number is stored.
Flag16 InflectionListSet(InflectionSet* set, std::int32_t n, const InflectionEntry* entry, double step) {
    if (!entry || n < 0 || n >= InflectionListCount(set)) return 0;
    OvInflectionColour& c = set->block->colours[n];
    c.red = static_cast<std::uint8_t>(entry->colour & 0xFF);
    c.green = static_cast<std::uint8_t>((entry->colour >> 8) & 0xFF);
    c.blue = static_cast<std::uint8_t>((entry->colour >> 16) & 0xFF);
    if (entry->flags & kInflectionValueGiven) {
        set->block->values[n] = entry->value;
        if (Ranged(set)) set->percents[n] = RoundToStep(PercentBelow(set, entry->value), 1);
    }
    if (entry->flags & kInflectionPercentGiven) {
        set->percents[n] = entry->percent;
        if (Ranged(set)) {
            set->block->values[n] = RoundToStep(ValueAtPercent(set, entry->percent), step);
            set->fromPercent = 1;
        } else {
            set->fromPercent = 0;
        }
    }
    return 1;
}

// Without a usable range there is nothing to derive values from, so they all become 0.
void InflectionListRescale(InflectionSet* set, double step) {
    const int n = InflectionListCount(set);
    if (n == 0) return;
    const bool ranged = Ranged(set);
    for (int i = 0; i < n; ++i)
        set->block->values[i] = ranged ? RoundToStep(ValueAtPercent(set, set->percents[i]), step) : 0;
    set->fromPercent = ranged ? 1 : 0;
}

void InflectionRoundValues(InflectionSet* set) {
    const int n = InflectionListCount(set);
    if (n == 0 || !Ranged(set)) return;
    for (int i = 0; i < n; ++i) set->percents[i] = RoundToStep(PercentBelow(set, set->block->values[i]), 1);
}

// Sorts an index list and then moves the three arrays by it, so they stay aligned. Values 30, 10,
// 20 give the order 1, 2, 0. Equal keys keep their order.
void InflectionSort(InflectionSet* set, int byValue) {
    const int n = InflectionListCount(set);
    if (n < 2) return;
    const double* key = byValue ? set->block->values : set->percents;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] < key[b]; });
    // The moves read from these copies; reading the live arrays would pick up entries already
    // overwritten.
    const InflectionBlock was = *set->block;
    double percents[255];
    std::copy(set->percents, set->percents + n, percents);
    for (int i = 0; i < n; ++i) {
        const int from = order[static_cast<std::size_t>(i)];
        set->block->values[i] = was.values[from];
        set->block->colours[i] = was.colours[from];
        set->percents[i] = percents[from];
    }
}

// Only the block is replaced. The percents array keeps its old entries until InflectionRoundValues
// or InflectionListSet writes them.
Flag16 InflectionSetPalette(InflectionSet* set, const InflectionBlock* block) {
    if (!set || !block || (!set->block && !InflectionSetAllocPalette(set))) return 0;
    *set->block = *block;
    set->fromPercent = 1;
    return 1;
}

void InflectionSetGrayscale(InflectionSet* set, int on) {
    if (set) set->grey = on ? 1 : 0;
}
Flag16 InflectionGrayscaleFlag(const InflectionSet* set) {
    return set && set->grey ? 1 : 0;
}
void InflectionSetBrightness(InflectionSet* set, double value) {
    if (!set) return;
    set->brightness = value;
    set->lutStale = 1;
}
double InflectionBrightness(const InflectionSet* set) {
    return set ? set->brightness : 0;
}
void InflectionSetContrast(InflectionSet* set, double value) {
    if (!set) return;
    set->contrast = value;
    set->lutStale = 1;
}
double InflectionContrast(const InflectionSet* set) {
    return set ? set->contrast : 0;
}
void InflectionSetAlpha(InflectionSet* set, int alpha) {
    if (set) set->alpha = static_cast<std::int16_t>(std::clamp(alpha, 0, 255));
}
std::int32_t InflectionAlpha(const InflectionSet* set) {
    return set ? set->alpha : 255;
}

// Goes through the setters so that the lookup table is marked stale and alpha is clamped. A table
// without a raster part leaves the set unchanged.
Flag16 InflectionFromTable(InflectionSet* set, TableRec* table) {
    const RasterPartRec* part = RasterPartOf(table);
    if (!set || !part) return 0;
    InflectionSetBrightness(set, part->display.brightness);
    InflectionSetContrast(set, part->display.contrast);
    InflectionSetAlpha(set, part->display.alpha);
    InflectionSetGrayscale(set, part->display.greyScale);
    return 1;
}

Flag16 InflectionApplyToImage(const InflectionSet* set, TableRec* table) {
    if (!set || !set->block || !ImageOf(RasterPartOf(table))) return 0;
    // An error reported during the reset counts as failure even if the call itself returned
    // success.
    const int errors = ErrCount();
    if (!RasterDisplayReset(table, set->block) || ErrCount() > errors) return 0;
    // The display takes whole numbers, so 49.6 is passed on as 50.
    return RasterDisplaySet(table, static_cast<std::int32_t>(std::lround(set->brightness)),
                            static_cast<std::int32_t>(std::lround(set->contrast)), set->grey, set->alpha);
}

std::uint32_t InflectionColorContinuous(const InflectionSet* set, double value) {
    const int n = InflectionListCount(set);
    if (n <= 0) return 0;
    // Infinite limits leave the first and last inflection as the only ends.
    return BlendAt(set, set->block->values, value, -HUGE_VAL, HUGE_VAL);
}

std::uint32_t InflectionColorClassified(const InflectionSet* set, double percent) {
    const int n = InflectionListCount(set);
    if (n <= 0) return 0;
    return BlendAt(set, set->percents, percent, 0, 100);
}

std::uint32_t InflectionColorMap(InflectionSet* set, std::uint32_t colour) {
    if (!set) return colour;
    BuildLut(set);
    const int r = static_cast<int>(colour & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
              b = static_cast<int>((colour >> 16) & 0xFF);
    if (set->grey) {
        // The weights add up to 1, so the level stays in the range of the bytes: 200, 100, 50
        // gives 60 + 59 + 5.5, cut to 124. Brightness and contrast then apply to that one level.
        const std::uint32_t level =
            set->lut[std::clamp(static_cast<int>(0.30 * r + 0.59 * g + 0.11 * b), 0, 255)];
        return level | level << 8 | level << 16;
    }
    return static_cast<std::uint32_t>(set->lut[r]) | static_cast<std::uint32_t>(set->lut[g]) << 8 |
           static_cast<std::uint32_t>(set->lut[b]) << 16;
}
