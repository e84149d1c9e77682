#pragma once
// The sheet chooser behind GetSeamlessSheet: the user types a sheet's
// description (loosely: other word order or abbreviations are taken when
// they score above 84), or picks it from a page of neighbouring
// descriptions; the chosen sheet opens.
#include "core/types.h"

struct TableRec;

// The opened sheet, or null when the user cancelled.
TableRec* SeamlessSheetLookup(TableRec* seamless);
// Installs (1) or takes away (0) GetSeamlessSheet's handler.
void SeamlessChooserInstall(int on);
