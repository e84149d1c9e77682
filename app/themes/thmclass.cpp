// Classification of rows into theme entries, the value index of a theme and
// the natural-breaks refinement of range boundaries.
#include "themes/thmclass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "geometry/mapobject.h"
#include "geometry/styledefaults.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/predicates.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "themes/thmranges.h"

namespace {

// Bound on the distinct keys that ThmValuesFromIndex accepts; it is tested before that function
// changes an entry's value or style.
constexpr std::int32_t kThmMaxValues = 1600;

// A zero month or a zero day is enough to make a date empty. Other cell types are never empty
// here, whatever they hold.
bool CellIsEmptyDate(const ValueCell* v) {
    return v->type == kValDate && (v->date.month == 0 || v->date.day == 0);
}

// Compares as CompareValues does; an incomparable pair counts as -2.
int CompareCells(const ValueCell* a, const ValueCell* b) {
    // The -2 is set again on failure because the call may have written to r before it failed. The
    // error list is cleared only when this comparison added to it, so a quiet comparison leaves
    // earlier errors in place.
    int r = -2;
    int before = ErrCount();
    if (!CompareValues(a, b, &r, 0)) r = -2;
    if (ErrCount() > before) ErrClear();
    return r;
}

void ReportTooManyValues(std::int32_t count) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%d", count);
    std::snprintf(b, sizeof b, "%d", kThmMaxValues);
    ReportError(kSevError, kMsgThemeTooManyValues, a, b);
}

}  // namespace

// Gives -1 for a value below the entry, 0 for one inside and 1 for one above. Ranges include their
// low and exclude their high, except the last, which includes both: with 10..20, the value 20
// gives 1, or 0 when isLast is set.
int ThmRangeCompare(const ValueCell* value, const ThemeEntry* e, int isLast) {
    int c = CompareCells(value, &e->low);
    if (c == -1) return -1;
    // Equality with the low bound is settled before the high bound is looked at, so a range whose
    // bounds are both 5 still takes the value 5.
    if (c == 0) return 0;
    // A value that cannot be compared counts as above, so a search passes over the entry and
    // finally reports no match.
    if (c == -2) return 1;
    // An entry without a high bound stands for a single value, and that value has already been
    // ruled out.
    if (e->high.type == kValNone) return 1;
    c = CompareCells(value, &e->high);
    if (c == 1 || c == -2) return 1;
    if (c == -1) return 0;
    return isLast ? 0 : 1;
}

// Entries are numbered from 1, and 0 means that no entry matched; slot 0 is then the one that
// collects the row. Without `linear` the entries must be in ascending order, as
// ThmSortRangeEntries leaves them.
std::int32_t ThmFindEntry(const ThemeEntry* entries, std::int32_t n, const ValueCell* value, int linear) {
    if (!entries || !value || n < 1) return 0;
    if (linear) {
        // The first match wins, so the order of overlapping entries matters here.
        for (std::int32_t i = 1; i <= n; ++i)
            if (ThmRangeCompare(value, &entries[i], i == n) == 0) return i;
        return 0;
    }
    // With n = 5 and a value in entry 4, the first probe is 3, which answers "above"; lo becomes 4
    // and the next probe is (4 + 5) / 2 = 4. A value in a gap between two ranges makes lo pass hi
    // and ends in 0.
    std::int32_t lo = 1, hi = n;
    while (lo <= hi) {
        std::int32_t mid = (lo + hi) / 2;
        int c = ThmRangeCompare(value, &entries[mid], mid == n);
        if (c < 0)
            hi = mid - 1;
        else if (c > 0)
            lo = mid + 1;
        else
            return mid;
    }
    return 0;
}

// Orders by low bound, then by high bound when both entries have one. Pairs that are equal or
// cannot be compared give 0, which leaves them in their existing order in the stable sort.
int ThmEntryCompare(const ThemeEntry* a, const ThemeEntry* b) {
    int c = CompareCells(&a->low, &b->low);
    if (c == -1 || c == 1) return c;
    if (a->high.type && b->high.type) {
        c = CompareCells(&a->high, &b->high);
        if (c == -1 || c == 1) return c;
    }
    return 0;
}

// Sorts slots 1 to n and leaves slot 0 where it is. An empty list counts as success.
Flag16 ThmSortRangeEntries(ThemeEntry* entries, std::int32_t n) {
    if (!entries || n < 1) return 1;
    for (std::int32_t i = 1; i <= n; ++i) {
        ThemeEntry& e = entries[i];
        // Reversed bounds are put right before sorting, because the sort key is the low bound. The
        // cells are swapped whole, so whatever they own moves with them.
        if (e.high.type && CompareCells(&e.high, &e.low) == -1) std::swap(e.low, e.high);
    }
    // Equal entries keep their order before the sort.
    std::stable_sort(entries + 1, entries + n + 1,
                     [](const ThemeEntry& a, const ThemeEntry& b) { return ThmEntryCompare(&a, &b) < 0; });
    return 1;
}

// Steps through the selection when there is one, otherwise through the table. A result of 0 has
// two meanings: with `done` set the rows are finished, without it this row failed to load and the
// caller may go on to the next.
Flag16 ThmNextRow(IdSet rows, IdSetIter* it, int restart, bool* done, TableRec* table) {
    *done = false;
    if (rows) {
        const std::int32_t id = IdSetNext(&rows, restart, it);
        if (id <= 0) {
            *done = true;
            return 0;
        }
        return FetchRowByBaseRow(table, id);
    }
    std::int16_t end = 0;
    if (restart) FetchRow(table, kFetchFirst, 0, nullptr, nullptr, &end);
    // An end reported by the kFetchFirst call is discarded; only the kFetchNext result decides
    // whether the rows are finished.
    end = 0;
    const Flag16 loaded = FetchRow(table, kFetchNext, 0, nullptr, nullptr, &end);
    if (end) *done = true;
    return loaded && !end ? 1 : 0;
}

// Counts the rows of each entry again, only when the legend shows counts and `recount` is set. It
// returns 0 when there was nothing to do or the table could not be acquired.
Flag16 ThmRecountEntries(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (!(t->legendFlags & kThmLegendCount) || !s.recount) return 0;
    TableRec* table = s.table;
    if (!table || !AcquireTable(table)) return 0;
    for (std::int32_t i = 0; s.entries && i <= s.n; ++i) s.entries[i].count = 0;
    MemHandle expr = ThmExprAt(t, 0);
    // Value entries filled without the index are not assumed to be in order, so they are searched
    // one by one; the others are searched by halving.
    const bool linear = t->kind == kThmValues && !s.useIndex;
    auto classify = [&]() {
        ValueCell v{};
        int before = ErrCount();
        if (expr && !EvaluateExpression(expr, &v) && ErrCount() > before) ErrClear();
        bool skip = false;
        // The ignore option replaces the empty-date test rather than adding to it: with the option
        // on, an empty date is counted unless it equals the ignored value.
        if (s.options & kThmOptIgnore)
            skip = CompareCells(&v, &s.ignore) == 0;
        else
            skip = CellIsEmptyDate(&v);
        if (!skip && s.entries) {
            // A value that fits no entry gives 0 and is counted in slot 0, so no row that passes
            // the skip test is lost from the total.
            std::int32_t e = ThmFindEntry(s.entries, s.n, &v, linear ? 1 : 0);
            ++s.entries[e].count;
        }
        FreeValue(&v);
    };
    IdSetIter it{};
    bool done = false;
    for (bool restart = true;; restart = false) {
        // The restart flag is set for the first step only. `done` is tested before `loaded`, since
        // a row that fails to load must not end the count.
        const Flag16 loaded = ThmNextRow(s.selectionRows, &it, restart ? 1 : 0, &done, table);
        if (done) break;
        if (loaded) classify();
    }
    // Slot 0 is part of the total, but skipped rows are not: counts of 3, 5 and 0 give 8, and the
    // entry with 0 loses its shown flag.
    std::int32_t total = 0;
    for (std::int32_t i = 0; s.entries && i <= s.n; ++i) {
        total += s.entries[i].count;
        if (s.entries[i].count > 0)
            s.entries[i].flags |= kThmEntryShown;
        else
            s.entries[i].flags &= ~kThmEntryShown;
    }
    s.rowTotal = total;
    ReleaseTable(table);
    // Cleared only after a full count, so an early return above leaves the request standing for
    // the next call.
    s.recount = 0;
    return 1;
}

// ---- the value index ---------------------------------------------------------

Flag16 ThmIndexRowFilter(const ThemeSettings* s, std::int32_t row, const IndexKey* key) {
    // Returns 1 for a row that belongs to the theme. A null key limits the test to the selection.
    // Unlike in ThmRecountEntries, empty dates are dropped here whether or not the ignore option
    // is on.
    if (s->selectionRows && !IdSetContains(&s->selectionRows, row)) return 0;
    if (key && CellIsEmptyDate(&key->cell)) return 0;
    if (key && (s->options & kThmOptIgnore)) {
        // If the comparison fails, r stays at -2 and the row is kept; only a proven match with the
        // ignored value drops it.
        int r = -2;
        int before = ErrCount();
        if (!CompareValuesLocale(&s->ignore, &key->cell, &r, 0, 0)) r = -2;
        if (ErrCount() > before) ErrClear();
        if (r == 0) return 0;
    }
    return 1;
}

// Moves through the index and passes over rows that ThmIndexRowFilter rejects. The find and wind
// modes only position the index and are not filtered. Without `out` the key lands in the settings'
// own indexKey, which the next such call overwrites.
Flag16 ThmIndexSeek(ThemeSettings* s, int mode, IndexKey* in, IndexKey* out) {
    IndexKey* k = out ? out : &s->indexKey;
    switch (mode) {
        case kSeekFind:
        case kSeekRewind:
        case kSeekWind:
        case kSeekFindLast:
            return IndexRefSeek(&s->indexRef, mode, in, k);
        case kSeekNext:
        case kSeekNextDistinct:
        case kSeekPrev:
        case kSeekPrevDistinct:
        case kSeekFirst:
        case kSeekLast: {
            int m = mode;
            for (;;) {
                if (!IndexRefSeek(&s->indexRef, m, in, k)) return 0;
                if (ThmIndexRowFilter(s, k->row, k)) return 1;
                // After a rejected row the search goes on row by row. If key A has row 1 outside
                // the selection and row 2 inside it, another distinct step would jump to B and
                // lose A. Repeating kSeekFirst would find the same row again.
                if (m == kSeekNextDistinct || m == kSeekFirst)
                    m = kSeekNext;
                else if (m == kSeekPrevDistinct || m == kSeekLast)
                    m = kSeekPrev;
            }
        }
        default:
            return 0;
    }
}

// Counts the distinct keys that have at least one row passing the filter. An index that is not set
// or cannot be opened gives 0, the same as an empty one.
std::int32_t ThmIndexCountDistinct(ThemeSettings* s) {
    if (!IndexRefIsSet(&s->indexRef) || !IndexRefOpen(&s->indexRef)) return 0;
    std::int32_t n = 0;
    ThmIndexSeek(s, kSeekRewind, nullptr, nullptr);
    // The first step finds the first key, each further one the next distinct key.
    for (int mode = kSeekFirst; ThmIndexSeek(s, mode, nullptr, nullptr); mode = kSeekNextDistinct) ++n;
    IndexRefClose(&s->indexRef);
    return n;
}

std::int32_t ThmIndexCountRows(ThemeSettings* s) {
    if (!IndexRefIsSet(&s->indexRef) || !IndexRefOpen(&s->indexRef)) return 0;
    std::int32_t n = 0;
    ThmIndexSeek(s, kSeekRewind, nullptr, nullptr);
    // Plain steps count duplicates too: keys 5, 5 and 7 give 3 here and 2 in
    // ThmIndexCountDistinct.
    for (int mode = kSeekFirst; ThmIndexSeek(s, mode, nullptr, nullptr); mode = kSeekNext) ++n;
    IndexRefClose(&s->indexRef);
    return n;
}

// The target is freed first, so it must hold a valid or zeroed cell on entry. Zeroing it
// afterwards keeps a failed copy from leaving freed contents behind.
Flag16 ThmIndexKeyToValue(const IndexKey* key, ValueCell* value) {
    FreeValue(value);
    std::memset(value, 0, sizeof *value);
    return CopyValue(value, &key->cell);
}

void ThmIndexReset(ThemeSettings* s) {
    if (s->indexKey.bytes || s->indexKey.cell.type) IndexKeyClear(&s->indexKey);
    std::memset(&s->indexKey, 0, sizeof s->indexKey);
    IndexRefInit(&s->indexRef);
}

// Chooses an index for the expression and fills rowTotal, valueMin and valueMax. An index that is
// already set is kept with its earlier results; call ThmIndexReset first to choose again.
Flag16 ThmIndexMinMax(ThemeSettings* s, TableRec* table, MemHandle expr) {
    if (IndexRefIsSet(&s->indexRef)) return 1;
    if (!table || !expr) return 0;
    s->rowTotal = 0;
    std::int32_t count = 0;
    if (!IndexPlanChoose(table, expr, 0, 0, &s->indexRef, &count)) {
        ErrFlush(1);
        ErrClear();
        IndexRefInit(&s->indexRef);
        // The row count is kept even though no index was chosen, so rowTotal is meaningful after
        // this failure.
        s->rowTotal = count;
        return 0;
    }
    if (!IndexRefMakeKey(&s->indexRef, &s->indexKey)) {
        ErrFlush(1);
        ErrClear();
        IndexRefInit(&s->indexRef);
        return 0;
    }
    if (count < 1) {
        ShowWarningBox(LoadResString(kStrThemeNoRows));
        ThmIndexReset(s);
        return 0;
    }
    s->rowTotal = count;
    // The plan's count knows nothing of the selection or the ignored value, so with either of them
    // the rows are counted through the filter.
    if (s->selectionRows || (s->options & kThmOptIgnore)) s->rowTotal = ThmIndexCountRows(s);
    FreeValue(&s->valueMin);
    FreeValue(&s->valueMax);
    std::memset(&s->valueMin, 0, sizeof s->valueMin);
    std::memset(&s->valueMax, 0, sizeof s->valueMax);
    // Text has no numeric range, so both limits stay empty and the call still succeeds.
    if (s->indexKey.cell.type == kValString) return 1;
    if (!IndexRefOpen(&s->indexRef)) return 0;
    Flag16 ok = 0;
    // Both seeks write to the same indexKey, so the minimum is copied out before the seek for the
    // maximum. Filtered rows do not affect either limit.
    if (ThmIndexSeek(s, kSeekFirst, nullptr, nullptr) && ThmIndexKeyToValue(&s->indexKey, &s->valueMin) &&
        ThmIndexSeek(s, kSeekLast, nullptr, nullptr) && ThmIndexKeyToValue(&s->indexKey, &s->valueMax))
        ok = 1;
    IndexRefClose(&s->indexRef);
    return ok;
}

// Delivers values in key order, duplicates included, which ThmNaturalBreaks relies on. Keys that
// do not convert to a number or date are left out, so there may be fewer values than rowTotal.
Flag16 ThmIndexValues(ThemeSettings* s, std::vector<ThmIndexedValue>* out) {
    out->clear();
    if (!IndexRefIsSet(&s->indexRef) || !IndexRefOpen(&s->indexRef)) return 0;
    out->reserve(static_cast<std::size_t>(s->rowTotal > 0 ? s->rowTotal : 16));
    ThmIndexSeek(s, kSeekRewind, nullptr, nullptr);
    for (int mode = kSeekFirst; ThmIndexSeek(s, mode, nullptr, nullptr); mode = kSeekNext) {
        double x = 0;
        if (!ValueToDoubleOrDate(&s->indexKey.cell, &x)) {
            ErrClear();
            continue;
        }
        out->push_back({x, s->indexKey.row});
    }
    IndexRefClose(&s->indexRef);
    return 1;
}

// Looks at the first object only; if it is not a point, the result is 0 and `symbol` is unchanged.
// The search is made only when colourDefaults is set.
Flag16 ThmFirstPointSymbol(ThemeSettings* s, SymbolStyle* symbol) {
    if (!s->colourDefaults || !s->table) return 0;
    SearchCursor c;
    Flag16 found = 0;
    if (SearchCursorOpen(&c, s->table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (SearchCursorNext(&c, 1, &o, nullptr) && o.kind == kObjPoint) {
            *symbol = o.u.point.symbol;
            found = 1;
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return found;
}

// Gives the entries a style suited to the table's main object class. Entries already flagged as
// having that kind of style are left alone, and slot 0 is treated like the rest.
void ThmValuesApplyClassStyle(ThemeSettings* s) {
    if (!s || !s->entries || !s->table) return;
    switch (TableMainObjectClass(s->table)) {
        case 1: {
            SymbolStyle point{};
            if (!ThmFirstPointSymbol(s, &point)) {
                point = SymbolStyle{};
                point.kind = kSymbolVector;
                point.shape = 35;
                point.colour = 0;
                point.size = 10;
            }
            for (std::int32_t i = 0; i <= s->n; ++i)
                if (!(s->entries[i].flags & kThmEntrySymbol))
                    ThmEntrySetStyles(s, i, nullptr, nullptr, &point, nullptr);
            break;
        }
        case 2:
            for (std::int32_t i = 0; i <= s->n; ++i)
                if (!(s->entries[i].flags & kThmEntryLine))
                    ThmEntrySetStyles(s, i, nullptr, &CurrentStyles.linePen, nullptr, nullptr);
            break;
        case 3:
            for (std::int32_t i = 0; i <= s->n; ++i)
                if (!(s->entries[i].flags & kThmEntryBrush))
                    ThmEntrySetStyles(s, i, &CurrentStyles.brush, nullptr, nullptr, nullptr);
            break;
        default:
            break;
    }
}

// Fills the value entries from the distinct index keys. Without `merge` the entries 1 to n are
// overwritten, so they must be allocated beforehand; with it, existing entries stay and only new
// values are appended. `build` also resets the styles.
Flag16 ThmValuesFromIndex(ThemeRec* t, int build, int merge) {
    ThemeSettings& s = t->s;
    TableRec* table = s.table;
    if (!table || !AcquireTable(table)) return 0;
    SymbolStyle point{};
    const bool havePoint = ThmFirstPointSymbol(&s, &point) != 0;
    auto givePoint = [&](ThemeEntry* e) {
        // The entry keeps its own colour and takes the rest from the table's symbol; otherwise all
        // entries would look the same.
        std::uint32_t colour = e->styles.symbol.colour;
        e->styles.symbol = point;
        e->styles.symbol.colour = colour;
    };
    if (!s.useIndex) {
        if (build && havePoint)
            for (std::int32_t i = 1; i <= s.n; ++i) givePoint(&s.entries[i]);
        ReleaseTable(table);
        return 1;
    }
    std::int32_t distinct = ThmIndexCountDistinct(&s);
    if (distinct > kThmMaxValues) {
        ReportTooManyValues(distinct);
        s.n = 0;
        ReleaseTable(table);
        return 0;
    }
    if (!merge)
        for (std::int32_t i = 0; i <= s.n; ++i) {
            // The old cells are released now because they are later overwritten by plain
            // assignment, which would lose what they own.
            FreeValue(&s.entries[i].low);
            FreeValue(&s.entries[i].high);
            std::memset(&s.entries[i].low, 0, sizeof(ValueCell));
            std::memset(&s.entries[i].high, 0, sizeof(ValueCell));
        }
    if (build) {
        ThmEntryInit(0, &s.entries[0], s.colourDefaults);
        if (havePoint) givePoint(&s.entries[0]);
    }
    MemHandle expr = ThmExprAt(t, 0);
    std::vector<ValueCell> fresh;
    std::int32_t i = 0;
    Flag16 ok = IndexRefOpen(&s.indexRef);
    if (ok) {
        ThmIndexSeek(&s, kSeekRewind, nullptr, nullptr);
        for (int mode = kSeekFirst; ThmIndexSeek(&s, mode, nullptr, nullptr); mode = kSeekNextDistinct) {
            ValueCell v{};
            int before = ErrCount();
            // The value comes from evaluating the expression on the row the key points to. If the
            // fetch or evaluation fails, the key's own cell is used instead, so the distinct value
            // still gets an entry.
            if (!FetchRow(table, kFetchRow, s.indexKey.row, nullptr, nullptr, nullptr) ||
                (expr && !EvaluateExpression(expr, &v))) {
                if (ErrCount() > before) ErrClear();
                FreeValue(&v);
                std::memset(&v, 0, sizeof v);
                ThmIndexKeyToValue(&s.indexKey, &v);
            }
            if (!merge) {
                // More keys than slots ends the loop; the value in hand has no owner yet and must
                // be freed here.
                if (i + 1 > s.n) {
                    FreeValue(&v);
                    break;
                }
                ++i;
                if (build) {
                    ThmEntryInit(i, &s.entries[i], s.colourDefaults);
                    if (havePoint) givePoint(&s.entries[i]);
                }
                // The entry takes over the cell's contents, so v must not be freed on this path.
                // The same holds for values put into `fresh`.
                s.entries[i].low = v;
            } else if (ThmFindEntry(s.entries, s.n, &v, 1) == 0) {
                fresh.push_back(v);
            } else {
                FreeValue(&v);
            }
        }
        IndexRefClose(&s.indexRef);
    }
    if (!merge) {
        // Unused slots are cut off: 10 slots and 7 keys leave n at 7.
        s.n = i;
    } else if (!fresh.empty()) {
        const std::int32_t old = s.n;
        if (!ThmAllocEntries(t, old + static_cast<std::int32_t>(fresh.size()))) {
            for (ValueCell& v : fresh) FreeValue(&v);
            ReleaseTable(table);
            return 0;
        }
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            // New values go behind the old ones: with 5 old entries and 3 new values, slots 6, 7
            // and 8 are filled.
            const std::int32_t at = old + 1 + static_cast<std::int32_t>(k);
            ThemeEntry* e = &s.entries[at];
            e->low = fresh[k];
            StyleGroup g{};
            StyleDefaultForIndex(at, DefaultStyleSet{&g.linePen, &g.borderPen, &g.brush, &g.font, &g.symbol},
                                 s.colourDefaults);
            ThmEntrySetStyles(&s, at, &g.brush, &g.linePen, &g.symbol, nullptr);
        }
        // Sorting comes last, so styles chosen by slot number travel with their entries. The order
        // is needed because ThmRecountEntries searches by halving when the index is in use.
        ThmSortRangeEntries(s.entries, s.n);
    }
    ReleaseTable(table);
    return ok;
}

// ---- natural breaks ----------------------------------------------------------

namespace {

// One class is the run of `count` sorted values from `start`, and neighbouring runs adjoin. The
// two sums let the deviation be recomputed after a move without reading the whole class again.
struct BreakClass {
    double low, high;
    std::int32_t count;
    double sum, sumSquares, deviation;
    std::int32_t start;  // the class's first value in key order
};

// Standard deviation from the running sums: for 1, 2, 3 the variance is 14 / 3 - 4 = 0.667 and the
// result 0.816. Rounding can push the variance of equal values slightly below zero, hence the test
// before the root.
double ClassDeviation(const BreakClass& c) {
    if (c.count == 0) return 0;
    double mean = c.sum / c.count;
    double variance = c.sumSquares / c.count - mean * mean;
    return variance > 0 ? std::sqrt(variance) : 0;
}

// Borrows the value list, which must outlive it. Classes are numbered from 0 here, unlike theme
// entries.
struct BreakWork {
    const std::vector<double>* v;
    std::vector<BreakClass> classes;
    double step;
    std::int32_t n() const { return static_cast<std::int32_t>(classes.size()); }
    double At(std::int32_t i) const { return (*v)[static_cast<std::size_t>(i)]; }
};

// Moves the top (up) or bottom (down) value group of class c into its
// neighbour; kept only when the weighted deviation falls.
bool BreakMove(BreakWork* w, std::int32_t c, bool up) {
    // At either end the clamp gives c itself, which means there is no neighbour to move to.
    const std::int32_t nb = std::clamp(up ? c + 1 : c - 1, 0, w->n() - 1);
    if (nb == c) return false;
    BreakClass& k = w->classes[static_cast<std::size_t>(c)];
    BreakClass& m = w->classes[static_cast<std::size_t>(nb)];
    if (k.count < 2) return false;  // a class is never emptied
    const BreakClass savedK = k, savedM = m;
    const double x = up ? k.high : k.low;
    // Values sharing a rounding step move together, since a rounded boundary could not separate
    // them. With a step of 10 and x = 27, moving up takes the values above 20 up to 30. The
    // equality test covers an x that lies on a step.
    const double lo = RoundToStepDirected(x, w->step, 0);
    const double hi = RoundToStepDirected(x, w->step, 1);
    std::int32_t moved = 0;
    double sum = 0, squares = 0;
    if (up) {
        // Stopping before k.start leaves at least one value in the class.
        for (std::int32_t j = k.start + k.count - 1; j > k.start; --j) {
            const double y = w->At(j);
            if (!(y == x || (y > lo && y <= hi))) break;
            ++moved;
            sum += y;
            squares += y * y;
        }
        if (moved == 0) return false;
        k.count -= moved;
        k.high = w->At(k.start + k.count - 1);
        m.start -= moved;
        m.low = w->At(m.start);
    } else {
        for (std::int32_t j = k.start; j < k.start + k.count - 1; ++j) {
            const double y = w->At(j);
            if (!(y == x || (y >= lo && y < hi))) break;
            ++moved;
            sum += y;
            squares += y * y;
        }
        if (moved == 0) return false;
        k.start += moved;
        k.count -= moved;
        k.low = w->At(k.start);
        m.high = w->At(k.start - 1);
    }
    m.count += moved;
    m.sum += sum;
    m.sumSquares += squares;
    k.sum -= sum;
    k.sumSquares -= squares;
    k.deviation = ClassDeviation(k);
    m.deviation = ClassDeviation(m);
    // With a step of 1, moving 9 from {1, 2, 9} to {10, 11} lowers the sum from about 11.68 to
    // 3.45 and is kept. A tie is undone, which keeps PassAll from shifting the same values back
    // and forth.
    const double before = savedK.count * savedK.deviation + savedM.count * savedM.deviation;
    const double after = k.count * k.deviation + m.count * m.deviation;
    if (after < before) return true;
    k = savedK;
    m = savedM;
    return false;
}

// Starts again at the first boundary after each kept move, because a move can open up another at a
// boundary already passed.
void PassAll(BreakWork* w) {
    for (;;) {
        bool moved = false;
        for (std::int32_t i = 0; i + 1 < w->n() && !moved; ++i)
            moved = BreakMove(w, i, true) || BreakMove(w, i + 1, false);
        if (!moved) return;
    }
}

// Keeps two moves in a row or none: if the second fails, the first is undone as well, although it
// was an improvement. The neighbour is not clamped here, so the caller must pass a class that has
// one.
void PassTwice(BreakWork* w, std::int32_t c, bool up) {
    const std::int32_t nb = up ? c + 1 : c - 1;
    const BreakClass a = w->classes[static_cast<std::size_t>(c)];
    const BreakClass b = w->classes[static_cast<std::size_t>(nb)];
    if (!BreakMove(w, c, up)) return;
    if (!BreakMove(w, c, up)) {
        w->classes[static_cast<std::size_t>(c)] = a;
        w->classes[static_cast<std::size_t>(nb)] = b;
    }
}

// Class 0 has no lower neighbour, so the loop starts at 1; PassUp leaves out the last class for
// the same reason.
void PassDown(BreakWork* w) {
    for (std::int32_t i = 1; i < w->n(); ++i) PassTwice(w, i, false);
}

void PassUp(BreakWork* w) {
    for (std::int32_t i = w->n() - 2; i >= 0; --i) PassTwice(w, i, true);
}

}  // namespace

// `values` must be ascending. `highs` is read as well as written: it brings the starting upper
// bounds and returns the refined ones, while `lows` is output only.
Flag16 ThmNaturalBreaksOver(const std::vector<double>& values, std::int32_t n, double step, double* lows,
                            double* highs) {
    if (values.empty() || n < 1) return 0;
    BreakWork w{&values, {}, step};
    w.classes.resize(static_cast<std::size_t>(n));
    const std::int32_t count = static_cast<std::int32_t>(values.size());
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        BreakClass& c = w.classes[static_cast<std::size_t>(i)];
        c = BreakClass{};
        c.start = at;
        c.low = at < count ? values[static_cast<std::size_t>(at)] : values.back();
        c.high = c.low;
        // Starting bounds are exclusive, and the last class takes all that remains: 1, 4, 6, 9
        // with n = 2 and highs[0] = 5 gives {1, 4} and {6, 9}. A class that gets nothing keeps a
        // count of 0.
        while (at < count && (i == n - 1 || values[static_cast<std::size_t>(at)] < highs[i])) {
            c.high = values[static_cast<std::size_t>(at)];
            ++c.count;
            ++at;
        }
    }
    for (BreakClass& c : w.classes) {
        for (std::int32_t j = c.start; j < c.start + c.count; ++j) {
            c.sum += values[static_cast<std::size_t>(j)];
            c.sumSquares += values[static_cast<std::size_t>(j)] * values[static_cast<std::size_t>(j)];
        }
        c.deviation = ClassDeviation(c);
    }
    PassAll(&w);
    PassDown(&w);
    PassUp(&w);
    PassDown(&w);
    PassUp(&w);
    PassAll(&w);
    for (std::int32_t i = 0; i < n; ++i) {
        const BreakClass& c = w.classes[static_cast<std::size_t>(i)];
        lows[i] = RoundToStepDirected(c.low, step, 0);
        // Each upper bound is the next class's rounded low, so the ranges meet without a gap: lows
        // of 3 and 27 with a step of 10 give 0..20 and a second range from 20. This fits the
        // exclusive high bound in ThmRangeCompare.
        highs[i] = i + 1 < n ? RoundToStepDirected(w.classes[static_cast<std::size_t>(i + 1)].low, step, 0)
                             : RoundToStep(c.high, step);
    }
    return 1;
}

// Runs the refinement on the indexed values with the theme's own class count and rounding step.
// `highs` must already hold the starting bounds. It fails when the index yields no usable value.
Flag16 ThmNaturalBreaks(ThemeSettings* s, double* lows, double* highs) {
    std::vector<ThmIndexedValue> indexed;
    if (!ThmIndexValues(s, &indexed) || indexed.empty()) return 0;
    std::vector<double> values;
    values.reserve(indexed.size());
    for (const ThmIndexedValue& v : indexed) values.push_back(v.value);
    return ThmNaturalBreaksOver(values, s->n, s->roundStep, lows, highs);
}
