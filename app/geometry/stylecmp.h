#pragma once
// Equality of the style blocks, the one test that dialogs, label settings,
// theme legends and style lists use to decide whether two styles are the same.
#include "core/types.h"
#include "geometry/styles.h"

// Equal patterns; two invisible pens are equal whatever else they hold;
// otherwise width, extra value and the 24-bit colour.
Flag16 PenEqual(const PenStyle* a, const PenStyle* b);
// Equal patterns; hollow brushes are equal; solid ones by foreground; others by
// foreground, transparent flag and (when not transparent) background.
Flag16 BrushEqual(const BrushStyle* a, const BrushStyle* b);
// Same kind (0, 1 or 2) and the fields of that kind: a font symbol's face
// compares with regard to case, a bitmap's file name without.
Flag16 SymbolEqual(const SymbolStyle* a, const SymbolStyle* b);
// Every field; the background counts only when the first font has the
// opaque-box or halo flag.
Flag16 FontEqual(const FontStyle* a, const FontStyle* b);
