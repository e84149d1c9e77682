#pragma once
// The five styles a legend entry, a theme range or a style clause list carries.
#include "geometry/styles.h"

struct StyleGroup {
    PenStyle linePen;
    PenStyle borderPen;
    BrushStyle brush;
    FontStyle font;
    SymbolStyle symbol;
};
