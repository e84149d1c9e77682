#pragma once
// The clauses of the Shade statement that fill a theme: the kind word, the
// entries with their styles, the chart, graduated and density clauses, and
// the changes of single values of an individual-values theme.
#include <cstdint>

#include "core/types.h"
#include "kestrel/kwids.h"
#include "themes/theme.h"

// One entry: unless isDefault a value (ranges: two values "a : b") of the
// given type, then style clauses in any order. 0 after a report.
Flag16 ParseThemeEntry(const ThemeStyleSet* defaults, ThemeEntry* entry, int kind, int isDefault,
                       int allStyles, int valueType);
// Ranges from an array of floats (two a range) and an array of pens, brushes
// or symbols (one a range; a range without one repeats the one before).
Flag16 RangesFromArrays(ThemeRec* theme, const ValueCell* values, const ValueCell* styles);
Flag16 ThemeEntryAppend(ThemeRec* theme, const ThemeEntry* entry);
Flag16 ThemeEntryDelete(ThemeRec* theme, std::int32_t index);
Flag16 ParseSizeMethod(std::uint8_t* code);
Flag16 ParseApplyClause(std::uint8_t* parts);
// Half Pie or Pie with Angle and Counter; Bar, Stacked Bar and Normalized.
Flag16 ParsePieStart(ThemeRec* theme);
Flag16 ParseBarFixed(ThemeRec* theme);
Flag16 ParseChartClauses(ThemeRec* theme, std::int32_t expressionCount);

// The kind word at the cursor: the kind, or -1 when the word names none.
std::int32_t ThmKindOfWord(KeywordId word);
// Sets the kind of a new theme and its defaults.
Flag16 ThmBeginKind(ThemeRec* theme, std::int32_t kind);
// The clauses after the kind word (the cursor is on the kind word). `isSet`
// for Set Shade; `listed` is set when a ranges list was read.
Flag16 ThmParseKindClauses(ThemeRec* theme, int isSet, int* listed);
