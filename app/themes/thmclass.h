#pragma once
// Classification: which entry a value falls in, the order of the entries, the
// per-entry row counts, the value index a theme reads its values through, the
// values of an individual-values theme and the natural-breaks refinement.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "themes/theme.h"

// -1 below the entry, 0 in it, 1 above it. The last range holds its upper bound.
int ThmRangeCompare(const ValueCell* value, const ThemeEntry* entry, int isLast);
// The entry 1..n holding the value, 0 when none does. Binary unless linear.
std::int32_t ThmFindEntry(const ThemeEntry* entries, std::int32_t n, const ValueCell* value, int linear);
// Order of entries: low value, then high value; entries that compare equal keep their order.
int ThmEntryCompare(const ThemeEntry* a, const ThemeEntry* b);
Flag16 ThmSortRangeEntries(ThemeEntry* entries, std::int32_t n);
// The next row of a recount: the ids of the selection rows in order, or the
// table from its start (restart); done at the end. 1 when a row was loaded.
Flag16 ThmNextRow(IdSet rows, IdSetIter* it, int restart, bool* done, TableRec* table);
// Counts the rows of every entry again (legend count on and counts stale).
Flag16 ThmRecountEntries(ThemeRec* theme);

// The value index of a theme.
Flag16 ThmIndexRowFilter(const ThemeSettings* settings, std::int32_t row, const IndexKey* key);
Flag16 ThmIndexSeek(ThemeSettings* settings, int mode, IndexKey* keyIn, IndexKey* keyOut);
std::int32_t ThmIndexCountDistinct(ThemeSettings* settings);
std::int32_t ThmIndexCountRows(ThemeSettings* settings);
Flag16 ThmIndexKeyToValue(const IndexKey* key, ValueCell* value);
Flag16 ThmIndexMinMax(ThemeSettings* settings, TableRec* table, MemHandle expression);
void ThmIndexReset(ThemeSettings* settings);
// Every value that passes the filter, in key order, with its row.
struct ThmIndexedValue {
    double value;  // a date as its day number
    std::int32_t row;
};
Flag16 ThmIndexValues(ThemeSettings* settings, std::vector<ThmIndexedValue>* out);

Flag16 ThmFirstPointSymbol(ThemeSettings* settings, SymbolStyle* symbol);
// Every entry of an individual-values theme without a style of the table's
// main object class gets one: the first point's symbol, the default line pen
// or the default region brush.
void ThmValuesApplyClassStyle(ThemeSettings* settings);
// The values of an individual-values theme from the index: replace the
// entries' values (merge 0) or add the values no entry holds yet (merge 1).
Flag16 ThmValuesFromIndex(ThemeRec* theme, int buildEntries, int merge);

// Moves the boundaries of n ranges (initial upper bounds in highs) until the
// weighted deviation of the classes stops falling; lows and highs get the result.
Flag16 ThmNaturalBreaks(ThemeSettings* settings, double* lows, double* highs);
// The same over values already in key order (the refinement's own work).
Flag16 ThmNaturalBreaksOver(const std::vector<double>& values, std::int32_t n, double step, double* lows,
                            double* highs);
