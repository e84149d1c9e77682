#pragma once
// The legend texts of a theme: the automatic entry texts, the default title,
// the number formats legends use, the texts of cartographic legend frames
// and the copy of the user's texts between themes.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "themes/theme.h"

void ThmBuildLegendTexts(ThemeRec* theme, int force);
void ThmDefaultLegendTitle(ThemeRec* theme);
void ThmRefreshLegend(ThemeRec* theme, int force);
void ThmLegendRebuild(ThemeRec* theme);
Flag16 ThmCopyLegendTexts(ThemeRec* theme, const ThemeRec* other);
Flag16 ValueFormatForLegend(const ValueCell* cell, char* buffer, std::size_t size, int digits,
                            int scientific);
Flag16 NumFormatForLegend(double x, int digits, char* buffer, std::size_t size, int ignored, int scientific);
std::int32_t ThmLegendDigits(const ThemeRec* theme, int kind);
std::int32_t ThmValueDigits(double x);
// Whether the theme's legend numbers are written in e-notation.
Flag16 ThmRangeBoundValue(const ThemeRec* theme);
// The entry a legend row shows, and the legend row of an entry, by the
// theme's kind and legend order (entry 0, the others, is the last row).
std::int32_t ThmLegendRowEntry(const ThemeSettings* settings, int kind, int row);
std::int32_t ThmEntryLegendRow(const ThemeSettings* settings, int kind, int entry);
