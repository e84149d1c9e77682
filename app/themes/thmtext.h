#pragma once
// A theme written back as statement text: the Shade statement of ranges,
// graduated-symbol, dot-density and individual-values themes, the Shade
// statement of charts, the Set Legend statement and the settings clause, in
// the one-line form dialogs run and the workspace form; and the reader of
// the settings clause.
#include <cstdint>

#include "core/types.h"
#include "themes/theme.h"

// Text handles of the statement-text buffers; the caller frees them.
MemHandle ThmWriteShadeStatement(std::uint32_t window, const ThemeRec* theme, int layerIndex, int workspace,
                                 int set);
MemHandle ThmWriteChartStatement(std::uint32_t window, const ThemeRec* theme, int layerIndex, int workspace,
                                 int set);
MemHandle ThmWriteLegendClause(std::uint32_t window, int layerNumber, const ThemeRec* theme, int workspace,
                               int previousLayer);
void ThmWriteSettingsClause(const ThemeRec* theme, int workspace, char* text);
// Reads "# ... #" from the current token; 1 when it is absent or read.
Flag16 ThmParseSettingsClause(ThemeRec* theme);

// The factor chart sizes are written with (1 unless the workspace form of a
// maximised map window asks for another); the map window sets it.
void ThmSetChartSizeFactor(double factor);
