#pragma once
// Themes as the map window draws them: the kind, the table and expression a
// theme is made from, its entries with their styles, and the dot-density
// settings. Theme layers are stacked directly above the layer they were made on.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/styles.h"
#include "values/value.h"

struct TableRec;

// Theme kinds (ThmGetKind).
enum : std::int32_t {
    kThmRanges = 0,
    kThmBars = 1,
    kThmPies = 2,
    kThmGraduated = 3,
    kThmDotDensity = 4,
    kThmValues = 5,
    kThmGrid = 6,
};

// Flag bits of ThemeRec::flags.
enum : std::uint32_t {
    kThmIgnoreValue = 0x2,  // rows whose value equals ignoredValue take no part
};

struct ThemeEntry {
    double low, high;  // ranges: low <= value < high (the last range includes its top)
    char text[256];    // individual values: the value as text
    PenStyle linePen;
    PenStyle borderPen;
    BrushStyle brush;  // its foreground is the entry's colour
    SymbolStyle symbol;
    std::uint32_t flags;  // bit 0: shown in the legend
    std::int32_t count;
};

struct ThemeRec {
    std::int32_t kind;
    TableRec* table;  // the table the theme's values come from
    MemHandle expr;   // compiled and bound to `table`
    std::uint32_t flags;
    IdSet rows;  // when set, only these base rows take part
    ValueCell ignoredValue;
    std::int32_t entryCount;
    ThemeEntry* entries;  // owned (malloc'd)
    std::int16_t entryLookup;
    // Dot density.
    double dotValue;
    std::int16_t dotSize;   // pixels
    std::int16_t dotStyle;  // 0 circles, 1 squares
    std::uint32_t dotColour;
};

// A new theme of a kind on a table, its expression compiled from text (null
// and a report when it does not compile or memory runs out).
ThemeRec* ThmNew(std::int32_t kind, TableRec* table, const char* exprText);
void ThmFree(ThemeRec** theme);
// Appends an entry (copied); 0 when memory runs out.
Flag16 ThmAddEntry(ThemeRec* theme, const ThemeEntry* entry);

std::int32_t ThmGetKind(const ThemeRec* theme);
TableRec* ThmGetTable(const ThemeRec* theme);
// The theme expression for the table's current row.
Flag16 ThmEvalRow(const ThemeRec* theme, ValueCell* value);
// The entry a value falls in, or -1; linear: compare as text, entry by entry
// (individual values).
std::int32_t ThmFindEntry(const ThemeRec* theme, const ValueCell* value, int linear);
double ThmDensityDotValue(const ThemeRec* theme);
std::int16_t ThmDensityDotSize(const ThemeRec* theme);
std::int16_t ThmDensityDotStyle(const ThemeRec* theme);
std::uint32_t ThmDensityDotColor(const ThemeRec* theme);
