// Theme preparation, value statistics and the range methods: equal count,
// equal ranges, natural breaks, standard deviation and quantiles.
#include "themes/thmranges.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/dates.h"
#include "core/errors.h"
#include "core/utils.h"
#include "frame/winwrap.h"
#include "geometry/rect.h"
#include "geometry/styledefaults.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "themes/thmclass.h"

namespace {

// ThmBuildValueEntries checks this before it allocates, so a theme with too many values is refused
// with its entries unchanged.
constexpr std::int32_t kThmValueLimit = 1600;

// The state the range methods share during one ThmComputeRanges call. It owns nothing: the
// settings, values and bound arrays belong to the caller and must outlive it. Ranges are numbered
// from 0 here, although theme entries start at 1.
struct RangeWork {
    ThemeSettings* s;
    const std::vector<ThmIndexedValue>* values;
    std::size_t pos;  // the cursor in key order
    double step;
    std::int32_t n;
    double* lows;
    double* highs;
    double Value(std::size_t i) const { return (*values)[i].value; }
    std::size_t Count() const { return values->size(); }
};

// The bound between a range whose last value is `last` and the next range,
// whose first value is `next`: the value rounded to the step when that still
// parts the two (rounded up, a bound above `next` would draw it into the range
// below and leave the next range short), else rounded down, else `next` itself.
double EqualCountBoundBetween(double last, double next, double step) {
    // Without a usable step there is nothing to round to; the negated test also catches a step
    // that is not a number.
    if (!(step > 0)) return next;
    const double nearest = RoundToStep(next, step);
    if (nearest > last && nearest <= next) return nearest;
    // With last 12, next 27 and step 10 the nearest multiple is 30, which is above next, so 20 is
    // used. With last 12 and next 17 neither 20 nor 10 parts them, and the bound is 17.
    const double down = step * std::floor(next / step);
    if (down > last && down <= next) return down;
    return next;
}

// Spreads v values over m ranges starting at index first, reading from the shared cursor. Each low
// is the high before it, so the ranges leave no gaps. The last range ends exactly at high.
void EqualCountSegment(RangeWork* w, std::int32_t first, std::int32_t m, double low, double high,
                       std::int64_t v) {
    if (m <= 0) return;
    // The remainder goes one by one to the first ranges: 10 values in 3 ranges give a quota of 3
    // and 1 extra, so the targets are 4 and 7 values, and the last range takes the rest.
    const std::int64_t quota = v / m, extra = v % m;
    std::int64_t target = static_cast<std::int64_t>(w->pos);
    for (std::int32_t i = 0; i < m; ++i) {
        const std::int32_t r = first + i;
        w->lows[r] = i == 0 ? low : std::min(w->highs[r - 1], high);
        if (i == m - 1) {
            while (w->pos < w->Count() && w->Value(w->pos) < high) ++w->pos;
            w->highs[r] = high;
            break;
        }
        target += quota + (i < extra ? 1 : 0);
        double bound = w->lows[r];
        // Targets are absolute positions. When equal values pushed an earlier range past its
        // target, this range takes fewer, and the surplus does not shift the later targets.
        while (static_cast<std::int64_t>(w->pos) < target && w->pos < w->Count())
            bound = RoundToStep(w->Value(w->pos++), w->step);
        // Values that round to the bound are drawn into this range.
        while (w->pos < w->Count() && RoundToStep(w->Value(w->pos), w->step) <= bound) ++w->pos;
        // The bound is set between the last value taken and the first one left. Once the values
        // run out there is no next one, and the rounded last value serves.
        w->highs[r] = w->pos < w->Count() && w->pos > 0
                          ? EqualCountBoundBetween(w->Value(w->pos - 1), w->Value(w->pos), w->step)
                          : bound;
    }
}

// Without a forced break one segment covers all ranges. With one, the ranges are shared between
// the two sides by their number of values, and the break becomes a bound.
Flag16 RangesEqualCount(RangeWork* w, double lo, double hi) {
    if (w->Count() == 0) return 0;
    const double b = RoundToStep(w->s->forceBreak, w->step);
    std::int64_t total = w->s->rowTotal > 0 ? w->s->rowTotal : static_cast<std::int64_t>(w->Count());
    // The total may not exceed the values at hand, or the quotas would ask for more than the
    // cursor can supply.
    if (total > static_cast<std::int64_t>(w->Count())) total = static_cast<std::int64_t>(w->Count());
    std::int64_t k = 0;
    std::int32_t f = 0;
    w->pos = 0;
    // Counts the values below the break. The first value is counted without a test, so k is at
    // least 1.
    if (w->s->forceMode) {
        while (static_cast<std::size_t>(k) < w->Count() &&
               (k == 0 || RoundToStep(w->Value(static_cast<std::size_t>(k)), w->step) < b))
            ++k;
        // With 100 values, 30 of them below the break, and 5 ranges, 150 / 100 gives 1 range below
        // and 4 above. A share under one range gives 0, and the break is then dropped.
        f = static_cast<std::int32_t>(k * w->n / total);
        // Keeps at least one range for the values above the break.
        if (f >= w->n) f = w->n - 1;
        if (f > 0) {
            EqualCountSegment(w, 0, f, lo, b, k);
            lo = b;
        }
    }
    if (w->n - f <= 0) return 0;
    // The values below the break are subtracted only if they got ranges of their own; otherwise
    // this segment must hold them too.
    EqualCountSegment(w, f, w->n - f, lo, hi, total - (f > 0 ? k : 0));
    return 1;
}

// Each high is the rounded low plus the exact width, and the last is set to b itself so that
// rounding cannot leave the end uncovered. From 0 to 10 in 3 ranges with step 1 the highs are 3, 6
// and 10.
void EqualRangesSegment(RangeWork* w, std::int32_t first, std::int32_t m, double a, double b) {
    const double d = (b - a) / m;
    for (std::int32_t i = 0; i < m; ++i) {
        const std::int32_t r = first + i;
        w->lows[r] = i == 0 ? a : w->highs[r - 1];
        w->highs[r] = i == m - 1 ? b : RoundToStep(w->lows[r] + d, w->step);
    }
}

Flag16 RangesEqualRanges(RangeWork* w, double lo, double hi) {
    const double b = RoundToStep(w->s->forceBreak, w->step);
    std::int32_t k = 0;
    // Equal ends are excluded because the share below divides by their difference.
    if (w->s->forceMode && hi != lo) {
        // The break gets ranges in proportion to the span below it: from 0 to 100 with the break
        // at 30 and 5 ranges, 1.5 is cut to 1. One range then covers 0 to 30 and four split 30 to
        // 100.
        k = static_cast<std::int32_t>(std::floor(w->n * (b - lo) / (hi - lo)));
        // A break outside the values forces nothing.
        if (k < 0 || k >= w->n) k = 0;
        if (k > 0) {
            EqualRangesSegment(w, 0, k, lo, b);
            lo = b;
        }
    }
    if (w->n - k <= 0) return 0;
    EqualRangesSegment(w, k, w->n - k, lo, hi);
    return 1;
}

// Lays ranges one standard deviation wide around the mean, so the mean is itself a bound, up to
// rounding and clamping. The outer ends need not reach the extremes; ThmComputeRanges widens them
// afterwards.
Flag16 RangesStdDev(RangeWork* w, double lo, double hi) {
    double c = 0, sum = 0, squares = 0;
    for (std::size_t i = 0; i < w->Count(); ++i) {
        c += 1;
        sum += w->Value(i);
        squares += w->Value(i) * w->Value(i);
    }
    const double mean = c >= 1 ? sum / c : 0;
    double s = 0;
    if (c > 1) {
        // The sample variance, taken from the running sums. Rounding can make it slightly negative
        // when the values are nearly equal, hence the test before the root.
        double v = (squares - sum * sum / c) / (c - 1);
        s = v > 0 ? std::sqrt(v) : 0;
    }
    // With 4 ranges f starts at 1. For mean 50 and deviation 10 the ranges are 30 to 40, 40 to 50,
    // 50 to 60 and 60 to 70.
    std::int32_t f = (w->n - 1) / 2;
    for (std::int32_t i = 0; i < w->n; ++i, --f) {
        w->lows[i] = std::clamp(RoundToStep(mean - (f + 1) * s, w->step), lo, hi);
        w->highs[i] = std::clamp(RoundToStep(mean - f * s, w->step), lo, hi);
    }
    return 1;
}

// Splits the rows, in order of the main value, so that each range holds about the same sum of the
// secondary expression. The first pass over the table finds the total; the second fetches rows by
// number in value order. The table stays acquired through both passes.
Flag16 RangesQuantile(RangeWork* w, double lo, double hi, TableRec* table, MemHandle secondary) {
    if (!table || !secondary || w->Count() == 0 || !AcquireTable(table)) return 0;
    // With fetch unset it evaluates the row already loaded, as the first pass needs. A row that
    // cannot be read or converted weighs 0, so one bad row does not stop the method.
    auto valueOfRow = [&](std::int32_t row, bool fetch) {
        ValueCell v{};
        double x = 0;
        int before = ErrCount();
        if ((!fetch || FetchRow(table, kFetchRow, row, nullptr, nullptr, nullptr)) &&
            EvaluateExpression(secondary, &v))
            if (!ValueToDoubleOrDate(&v, &x)) x = 0;
        if (ErrCount() > before) ErrClear();
        FreeValue(&v);
        return x;
    };
    double sum = 0;
    std::int16_t end = 0;
    FetchRow(table, kFetchFirst, 0, nullptr, nullptr, &end);
    for (;;) {
        end = 0;
        Flag16 loaded = FetchRow(table, kFetchNext, 0, nullptr, nullptr, &end);
        if (end) break;
        if (loaded) sum += valueOfRow(0, false);
    }
    // The thresholds are multiples of this share: a total of 100 in 4 ranges gives 25, 50 and 75.
    // Because the running sum is never reset, a range that falls short is made up for by the next.
    const double share = sum / w->n;
    double running = 0;
    w->pos = 0;
    for (std::int32_t i = 0; i < w->n; ++i) {
        w->lows[i] = i == 0 ? lo : std::min(w->highs[i - 1], hi);
        if (i == w->n - 1) {
            w->highs[i] = hi;
            break;
        }
        const double threshold = (i + 1) * share;
        while (w->pos < w->Count()) {
            const double add = valueOfRow((*w->values)[w->pos].row, true);
            // A row that would pass the threshold is left for the next range, with the cursor
            // still on it. With weights of 10 and a threshold of 25, two rows are taken and the
            // third supplies the bound.
            if (running + add > threshold) break;
            running += add;
            ++w->pos;
        }
        // When all rows are used up the cursor is past the end, so the last value is used instead.
        const std::size_t at = w->pos < w->Count() ? w->pos : w->Count() - 1;
        w->highs[i] = RoundToStep(w->Value(at), w->step);
    }
    ReleaseTable(table);
    return 1;
}

// Gives the break for force mode 1. No values give 0, which avoids a division by zero.
double IndexMean(const RangeWork* w) {
    if (w->Count() == 0) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < w->Count(); ++i) sum += w->Value(i);
    return RoundToStep(sum / static_cast<double>(w->Count()), w->step);
}

// The type comes as a by-product of turning the expression into text. A missing or failing
// expression counts as float, with its error cleared, so preparation can go on.
std::int32_t ExprResultType(MemHandle expr) {
    if (!expr) return kValFloat;
    int type = 0, width = 0;
    char text[257];
    if (!ExpressionToText(expr, &type, &width, text, sizeof text)) {
        ErrClear();
        return kValFloat;
    }
    return type;
}

// The ignore value of a freshly prepared theme: 0 of the expression's type
// (an empty text for texts; no value for dates).
void SetIgnoreOfType(ThemeSettings* s, int type, bool textsEmpty) {
    // The old value is released before the cell is cleared. Types that match no case below leave
    // the cell empty.
    FreeValue(&s->ignore);
    std::memset(&s->ignore, 0, sizeof s->ignore);
    if (type == kValDate) return;
    if (textsEmpty && ThmTypeIsText(type)) {
        MakeValue(&s->ignore, kValString, "");
        return;
    }
    if (ValueTypeIsNumber(type)) MakeNumberValue(0, type, &s->ignore);
}

}  // namespace

// Puts dates and numbers on one scale so the range methods need only doubles. A date with month 0
// maps to 0, which MakeValueFromDouble turns back into an empty cell. Callers that go on after a
// failure clear the error themselves.
Flag16 ValueToDoubleOrDate(const ValueCell* cell, double* x) {
    if (!cell || !x) return 0;
    if (cell->type == kValDate) {
        if (cell->date.month == 0) {
            *x = 0;
            return 1;
        }
        *x = DateToDayNumber(cell->date);
        return 1;
    }
    return ValueToDouble(cell, x);
}

// The cell must be initialised before the call, at least to zeros, because its old value is
// released first.
Flag16 MakeValueFromDouble(double x, int type, ValueCell* cell) {
    FreeValue(cell);
    std::memset(cell, 0, sizeof *cell);
    if (type == kValDate) {
        // Zero stands for no date, so it gives an empty cell and counts as success.
        if (x == 0) return 1;
        DateRec d{};
        if (!DateFromDayNumber(static_cast<std::int32_t>(std::lround(x)), &d)) return 0;
        cell->type = kValDate;
        cell->date = d;
        return 1;
    }
    // Bounds are never cut to whole numbers: a float keeps them as computed.
    return MakeNumberValue(x, kValFloat, cell);
}

// Rounds to a multiple of the step, up or down as asked: 12 with step 5 gives 15 or 10. A step of
// 0 leaves the number as it is.
double RoundToStepDirected(double x, double step, int up) {
    if (step == 0) return x;
    const double inv = 1.0 / step;
    double r = (up ? std::ceil(x * inv) : std::floor(x * inv)) / inv;
    // A multiple of the step cannot lie between 0 and one step, so such a result is rounding noise
    // and becomes 0. The comparison spares results that miss a full step only by a tiny error.
    if (std::fabs(r) < step && !DoublesNearlyEqualDefault(std::fabs(r), step)) r = 0;
    return r;
}

// Keeps the given number of significant digits. For 1234 and 2 digits the unit b is 100, giving
// 1300 upward or 1200 downward. Zero is returned early, as it has no logarithm.
double RoundToDigits(double x, int digits, int down) {
    if (x == 0) return 0;
    const double b = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - (digits - 1));
    return down ? b * std::floor(x / b) : b * std::ceil(x / b);
}

// Chooses a power of ten that fits between 100 and 1000 times into the span: a span of 1234 gives
// 10. Dates use whole days.
double ThmDefaultRoundStep(const ValueCell* low, const ValueCell* high) {
    if (low && high && low->type == kValDate && high->type == kValDate) return 1;
    double a = 0, b = 0;
    if (low && low->type && !ValueToDoubleOrDate(low, &a)) ErrClear();
    if (high && high->type && !ValueToDoubleOrDate(high, &b)) ErrClear();
    const double d = std::fabs(b - a);
    // Equal ends would ask for the logarithm of 0, so a step of 1 is used.
    if (!(d > 0)) return 1;
    return std::pow(10.0, std::floor(std::log10(d)) - 2);
}

// Scans the table once for the smallest and largest value over all the theme's expressions. Both
// results are set to 0 first, so they are defined even when the function returns 0. Either pointer
// may be null.
Flag16 ThmValueRange(const ThemeRec* t, int kind, double* minimum, double* maximum) {
    double lo = DBL_MAX, hi = -DBL_MAX;
    TableRec* table = t->s.table;
    if (minimum) *minimum = 0;
    if (maximum) *maximum = 0;
    if (!table) return 0;
    if (!AcquireTable(table)) return 0;
    CursorBeginWait();
    // Pies and stacked bars are sized by the whole row, so for them the extremes are those of the
    // row sums.
    const bool sumRow = kind == kThmPies || (kind == kThmBars && (t->s.chartFlags & kThmChartStacked));
    bool any = false;
    std::int16_t end = 0;
    std::int32_t row = 0;
    FetchRow(table, kFetchFirst, 0, nullptr, nullptr, &end);
    for (;;) {
        end = 0;
        Flag16 loaded = FetchRow(table, kFetchNext, 0, &row, nullptr, &end);
        if (end) break;
        if (!loaded) continue;
        // Rows outside the theme's own copy of the selection are left out, if the theme is limited
        // to the selection and has such a copy.
        if ((t->s.chartFlags & kThmChartSelection) && t->s.selectionRows &&
            !IdSetContains(&t->s.selectionRows, table->currentRow))
            continue;
        double rowSum = 0;
        bool rowAny = false;
        for (int i = 0; i < t->s.exprCount; ++i) {
            if (!t->s.slots[i].expr) continue;
            ValueCell v{};
            double x = 0;
            int before = ErrCount();
            bool ok = EvaluateExpression(t->s.slots[i].expr, &v) && ValueToDoubleOrDate(&v, &x);
            if (ok && kind == kThmGrid && (t->s.options & kThmOptIgnore)) {
                int c = -2;
                // Grid themes with the ignore option leave out values equal to the ignore value,
                // so it cannot stretch the scale.
                if (CompareValues(&v, &t->s.ignore, &c, 0) && c == 0) ok = false;
            }
            FreeValue(&v);
            // The error is cleared only if this evaluation added one; the value is then skipped
            // and the scan goes on.
            if (ErrCount() > before) ErrClear();
            if (!ok) continue;
            if (sumRow) {
                // Negative parts add nothing to a pie or a stack: 5, -3 and 2 give 7.
                rowSum += x < 0 ? 0 : x;
                rowAny = true;
            } else {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
                any = true;
            }
        }
        if (sumRow && rowAny) {
            lo = std::min(lo, rowSum);
            hi = std::max(hi, rowSum);
            any = true;
        }
    }
    ReleaseTable(table);
    // Without any usable value the starting extremes would escape to the caller, so both become 0.
    if (!any) lo = hi = 0;
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
    return 1;
}

// Computes n ranges by the chosen method and writes them to cells, low and high in turn. The cells
// must hold 2 * n initialised values, and the caller owns them afterwards, also when 0 is
// returned.
Flag16 ThmComputeRanges(ThemeSettings* s, TableRec* table, int method, ValueCell* cells, MemHandle expr,
                        MemHandle secondary) {
    const std::int32_t n = s->n;
    if (n < 1) return 0;
    std::vector<double> lows(static_cast<std::size_t>(n) + 1, 0.0),
        highs(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<ThmIndexedValue> values;
    // The methods read the values in index order. Without an index the list stays empty and the
    // minimum and maximum already in the settings are used.
    if (s->useIndex) {
        if (!ThmIndexMinMax(s, table, expr)) return 0;
        if (!ThmIndexValues(s, &values)) return 0;
    }
    const double step = s->roundStep;
    double vmin = 0, vmax = 0;
    if (s->valueMin.type && !ValueToDoubleOrDate(&s->valueMin, &vmin)) ErrClear();
    if (s->valueMax.type && !ValueToDoubleOrDate(&s->valueMax, &vmax)) ErrClear();
    RangeWork w{s, &values, 0, step, n, lows.data(), highs.data()};
    if (s->useIndex) {
        double b = 0;
        switch (s->forceMode) {
            case 1:
                b = IndexMean(&w);
                break;
            case 2:
                // The middle is taken between the rounded ends, the same ends the ranges will
                // have.
                b = (RoundToStepDirected(vmin, step, 0) + RoundToStepDirected(vmax, step, 1)) / 2;
                break;
            case 3:
                b = s->forceBreak;
                break;
            default:
                break;
        }
        // The rounded break is written back to the settings, since the range methods read it from
        // there and not from a parameter.
        if (s->forceMode) s->forceBreak = RoundToStep(b, step);
    }
    // The ends are rounded outward so that no value falls outside the ranges: 12 to 87 with step
    // 10 becomes 10 to 90.
    const double lo = RoundToStepDirected(vmin, step, 0);
    const double hi = RoundToStepDirected(vmax, step, 1);
    Flag16 ok = 0;
    switch (method) {
        case kThmMethodCustom:
            for (std::int32_t i = 0; i < n; ++i) {
                lows[static_cast<std::size_t>(i)] = RoundToStep(lows[static_cast<std::size_t>(i)], step);
                highs[static_cast<std::size_t>(i)] = RoundToStep(highs[static_cast<std::size_t>(i)], step);
            }
            ok = 1;
            break;
        case kThmMethodEqualCount:
            ok = RangesEqualCount(&w, lo, hi);
            break;
        case kThmMethodEqualRanges:
            ok = RangesEqualRanges(&w, lo, hi);
            break;
        case kThmMethodNaturalBreak:
            // The equal-count bounds are computed first, into the same arrays that are then handed
            // to the natural breaks.
            ok = RangesEqualCount(&w, lo, hi);
            if (ok) {
                std::vector<double> sorted;
                sorted.reserve(values.size());
                for (const ThmIndexedValue& v : values) sorted.push_back(v.value);
                ok = ThmNaturalBreaksOver(sorted, n, step, lows.data(), highs.data());
            }
            break;
        case kThmMethodStdDev:
            ok = RangesStdDev(&w, lo, hi);
            break;
        case kThmMethodQuantile:
            ok = RangesQuantile(&w, lo, hi, table, secondary);
            break;
        default:
            break;
    }
    if (ok) {
        // Methods that place bounds around the data, such as standard deviation, may start above
        // the lowest value or end below the highest. The outer ranges are widened here to cover
        // both.
        if (lows[0] > lo) lows[0] = lo;
        if (highs[static_cast<std::size_t>(n - 1)] <= hi) highs[static_cast<std::size_t>(n - 1)] = hi;
    }
    // Ranges over dates come back as dates; MakeValueFromDouble stores any other type as float.
    const int type = s->valueMin.type ? static_cast<int>(s->valueMin.type) : static_cast<int>(kValFloat);
    for (std::int32_t i = 0; i < n; ++i) {
        MakeValueFromDouble(lows[static_cast<std::size_t>(i)], type, &cells[2 * i]);
        MakeValueFromDouble(highs[static_cast<std::size_t>(i)], type, &cells[2 * i + 1]);
    }
    return ok;
}

// Replaces the entries' bounds with freshly computed ones. Custom ranges are the user's and stay,
// as do themes with more ranges than the limit; both are still recounted when an index is in use.
Flag16 ThmRecomputeRanges(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (s.method != kThmMethodCustom && s.n >= 1 && s.n <= kThmMaxComputedRanges) {
        CursorBeginWait();
        std::vector<ValueCell> cells(static_cast<std::size_t>(2 * s.n));
        // The cells must be zero before ThmComputeRanges, which releases their old contents when
        // writing.
        for (ValueCell& c : cells) std::memset(&c, 0, sizeof c);
        Flag16 ok = ThmComputeRanges(&s, s.table, s.method, cells.data(), ThmExprAt(t, 0),
                                     s.secondary ? s.secondary : nullptr);
        for (std::int32_t i = 1; i <= s.n; ++i) {
            ThemeEntry& e = s.entries[i];
            if (ok) {
                FreeValue(&e.low);
                FreeValue(&e.high);
                // The plain copy hands the cell's contents over to the entry, so the temporary
                // cells must not be released on this path. On failure they are released instead
                // and the old bounds stay.
                e.low = cells[static_cast<std::size_t>(2 * (i - 1))];
                e.high = cells[static_cast<std::size_t>(2 * (i - 1) + 1)];
                if (!s.useIndex) e.flags |= kThmEntryShown;
            } else {
                FreeValue(&cells[static_cast<std::size_t>(2 * (i - 1))]);
                FreeValue(&cells[static_cast<std::size_t>(2 * (i - 1) + 1)]);
            }
        }
    }
    if (s.useIndex) {
        // The counts belong to the old bounds, so the recount has to come after the new ones are
        // in place.
        s.recount = 1;
        ThmRecountEntries(t);
    }
    return 1;
}

// Makes one entry for each distinct value in the index, so the index must be built first, as
// ThmPrepare does. Entries beyond the former number get default styles; earlier ones keep theirs.
Flag16 ThmBuildValueEntries(ThemeRec* t) {
    ThemeSettings& s = t->s;
    std::int32_t count = 0;
    if (s.table && AcquireTable(s.table)) {
        count = ThmIndexCountDistinct(&s);
        ReleaseTable(s.table);
    }
    if (count > kThmValueLimit) {
        char a[16], b[16];
        std::snprintf(a, sizeof a, "%d", count);
        std::snprintf(b, sizeof b, "%d", kThmValueLimit);
        ReportError(kSevError, kMsgThemeTooManyValues, a, b);
        return 0;
    }
    // Stored values fix the entries: their present number is kept instead of the number found in
    // the index.
    const bool keep = t->valuesStored && t->valuesUse;
    if (keep) count = s.n;
    // Remembered before the allocation changes it, as the style loop starts after the old entries.
    const std::int32_t old = s.n;
    if (!ThmAllocEntries(t, count)) return 0;
    if (!ThmValuesFromIndex(t, 0, keep ? 1 : 0)) return 0;
    for (std::int32_t i = old + 1; i <= s.n; ++i) {
        StyleGroup g{};
        StyleDefaultForIndex(i, DefaultStyleSet{&g.linePen, &g.borderPen, &g.brush, &g.font, &g.symbol},
                             s.colourDefaults);
        ThmEntrySetStyles(&s, i, &g.brush, &g.linePen, &g.symbol, &g.borderPen);
    }
    return 1;
}

// Compares the kind of style entry 1 carries with the table's dominant class, in the numbering
// ClassFromEntry uses. If they differ, apply is set to 1. An entry without any of the three styles
// changes nothing.
void ThmCheckApply(ThemeRec* t) {
    const ThemeEntry* e = ThmEntryAt(t, 1);
    if (!e) return;
    int want = 0;
    if (e->flags & kThmEntryBrush)
        want = 3;
    else if (e->flags & kThmEntryLine)
        want = 2;
    else if (e->flags & kThmEntrySymbol)
        want = 1;
    else
        return;
    // With neither a table nor a known class there is nothing to compare with, so the mismatch is
    // assumed.
    if (!t->s.table && !t->s.dominantClass) {
        t->s.apply = 1;
        return;
    }
    if (ThmDominantClass(t) != want) t->s.apply = 1;
}

// Works out a theme's starting state from its data: the selection copy, then sizes, ranges or
// values by kind, then the defaults. It returns 0 as soon as the index or the value entries cannot
// be built, leaving the steps done so far in place.
Flag16 ThmPrepare(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (s.selectionRows) FreeHandle(&s.selectionRows);
    // The theme keeps its own copy of the selected ids, so later changes to the selection do not
    // alter it. The copy is released at the next preparation.
    if ((s.chartFlags & kThmChartSelection) && SelectionIds() && *SelectionIds()) {
        IdSet copy = nullptr;
        if (IdSetCreate(&copy)) {
            IdSetIter it{};
            const IdSet* sel = SelectionIds();
            for (std::int32_t id = IdSetNext(sel, 1, &it); id > 0; id = IdSetNext(sel, 0, &it))
                IdSetAdd(&copy, id);
            s.selectionRows = copy;
        }
    }
    switch (t->kind) {
        case kThmRanges: {
            ThmIndexReset(&s);
            SetIgnoreOfType(&s, ExprResultType(ThmExprAt(t, 0)), false);
            // The order matters: the step is derived from the minimum and maximum found here, and
            // the ranges are then rounded to that step.
            if (!ThmIndexMinMax(&s, s.table, ThmExprAt(t, 0))) return 0;
            s.roundStep = ThmDefaultRoundStep(&s.valueMin, &s.valueMax);
            ThmRecomputeRanges(t);
            ThmEntriesFillStyles(t);
            ThmCheckApply(t);
            ThmRecomputeDefaults(t, 0);
            return 1;
        }
        case kThmBars:
        case kThmPies: {
            double hi = 0;
            ThmValueRange(t, t->kind, nullptr, &hi);
            // Rounded up to two digits, so the legend shows a neat size that is not below the
            // largest value: 1234 gives 1300.
            s.sizeValue = RoundToDigits(hi, 2, 0);
            break;
        }
        case kThmGraduated: {
            SetIgnoreOfType(&s, ExprResultType(ThmExprAt(t, 0)), false);
            double lo = 0, hi = 0;
            ThmValueRange(t, t->kind, &lo, &hi);
            // Symbols are sized by magnitude, so values from -80 to 50 use 80.
            if (std::fabs(lo) > hi) hi = std::fabs(lo);
            // Inflection is of use only when there are negative values, so the option is dropped
            // without them.
            if ((s.options & kThmOptInflect) && !(lo < 0)) s.options &= ~kThmOptInflect;
            s.sizeValue = RoundToDigits(hi, 2, 0);
            break;
        }
        case kThmDotDensity: {
            double hi = 0;
            ThmValueRange(t, kThmDotDensity, nullptr, &hi);
            // Aims at about 50 dots for the largest value: 1234 / 50 is 24.68, which is rounded up
            // to 25 per dot.
            s.dotValue = RoundToDigits(hi / 50, 2, 0);
            break;
        }
        case kThmValues: {
            s.use = 0;
            ThmIndexReset(&s);
            SetIgnoreOfType(&s, ExprResultType(ThmExprAt(t, 0)), true);
            if (!ThmIndexMinMax(&s, s.table, ThmExprAt(t, 0))) return 0;
            if (!ThmBuildValueEntries(t)) return 0;
            // The new entries must exist before they can be counted, and the styles are filled in
            // after that.
            s.recount = 1;
            ThmRecountEntries(t);
            ThmEntriesFillStyles(t);
            ThmCheckApply(t);
            break;
        }
        default:
            break;
    }
    ThmRecomputeDefaults(t, 0);
    return 1;
}
