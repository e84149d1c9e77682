#pragma once
// Theme records made the way the Shade statement makes them, for the tests
// that draw them: a ranges or dot-density theme over a table's expression.
#include <initializer_list>

#include "kestrel/expr.h"
#include "themes/theme.h"
#include "themes/thmlegend.h"

struct ThemeRange {
    double low, high;
    BrushStyle brush;
};

// The expression compiled and bound to the table.
inline bool ThemeFixtureBind(ThemeRec* t, TableRec* table, const char* expr) {
    ThmSetTable(t, table);
    MemHandle code = nullptr;
    if (!CompileExpressionText(expr, &code, nullptr)) return false;
    MemHandle codes[1] = {code};
    const char* texts[1] = {expr};
    if (!ThmBindExpressions(t, codes, texts, 1)) {
        if (codes[0]) FreeExprCode(&codes[0]);
        return false;
    }
    return true;
}

// Entries 1..n are the ranges, each shown in the legend with a thin black border.
inline ThemeRec* MakeRangesTheme(TableRec* table, const char* expr,
                                 std::initializer_list<ThemeRange> ranges) {
    ThemeRec* t = ThmNewRanges();
    if (!t) return nullptr;
    if (!ThemeFixtureBind(t, table, expr) || !ThmAllocEntries(t, static_cast<std::int32_t>(ranges.size()))) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    int i = 0;
    const PenStyle border{1, 2, 0, 0};
    for (const ThemeRange& r : ranges) {
        ++i;
        ThmSetEntryBounds(t, i, r.low, r.high);
        ThmEntrySetStyles(&t->s, i, &r.brush, nullptr, nullptr, &border);
        ThmEntrySetShown(t, i, 1);
    }
    ThmBuildLegendTexts(t, 0);
    return t;
}

inline ThemeRec* MakeDensityTheme(TableRec* table, const char* expr) {
    ThemeRec* t = ThmNewDensity();
    if (!t) return nullptr;
    if (!ThemeFixtureBind(t, table, expr)) ThmFreeHandle(&t);
    return t;
}
