#pragma once
// Theme styles: colour and size ramps over style cells, the style an entry
// makes of an object's own style, the transfer of entry styles between
// themes and the attribute merges by flag bits.
#include <cstdint>

#include "core/colour.h"
#include "core/types.h"
#include "geometry/stylemerge.h"
#include "themes/theme.h"

// Colour ramp modes: the main colour in RGB or HSV steps, or the background
// colour (brushes and fonts) in RGB or HSV steps.
enum : int { kThmRampRgb = 0, kThmRampHsv = 1, kThmRampBackgroundHsv = 64, kThmRampBackgroundRgb = 128 };

// Ramps over n style cells of one type (11 pen, 12 brush, 14 symbol, 15 font).
Flag16 ThmColorRamp(const ThemeStyleSet* first, const ThemeStyleSet* last, const ThemeStyleSet* turn,
                    int type, std::int32_t n, int mode, std::int32_t turnIndex, ValueCell* cells);
Flag16 ThmSizeRamp(const ThemeStyleSet* first, const ThemeStyleSet* last, const ThemeStyleSet* turn, int type,
                   std::int32_t n, int spacing, std::int32_t turnIndex, ValueCell* cells);
Flag16 ThmRampEntryStyles(ThemeRec* theme);
Flag16 ThmApplyStyleRamp(ThemeRec* theme);
// Entries first .. n (ranges added at the end) take the styles of entry
// first - 1, then the theme's ramp spreads them.
Flag16 ThmEntriesSpread(ThemeRec* theme, std::int32_t first);

std::uint32_t ColorQuantize16(int red, int green, int blue);
std::uint32_t StyleSetColorOf(int mode, const ThemeStyleSet* set, int type);
void StyleCellSetColor(ValueCell* cell, int mode, std::uint32_t colour);

// What entry i makes of an object's style, changed in place.
void ThmEntryResolveBrush(ThemeRec* theme, int i, BrushStyle* brush);
void ThmEntryResolvePen(ThemeRec* theme, int i, PenStyle* pen);
void ThmEntryResolveBorderPen(const ThemeRec* theme, int i, PenStyle* pen);
void ThmEntryResolveSymbol(ThemeRec* theme, int i, SymbolStyle* symbol);
std::uint32_t ThmEntryColor(ThemeRec* theme, int i);

void ThmEntryTakeStyles(const ThemeRec* source, int i, ThemeRec* target, std::uint32_t mask);
void ThmEntryTakeStylesAt(const ThemeRec* source, int targetIndex, ThemeRec* target, int sourceIndex,
                          std::uint32_t mask);

// Create Styles, entered on "styles".
Flag16 CreateStylesStmt();

// Merges the set's styles into the current default styles.
Flag16 CurrentStylesUpdate(const ThemeStyleSet* set, std::uint32_t flags);
