#pragma once
// Default styles for the n-th item of a set, and the colour setting of the display.
#include "core/types.h"

struct PenStyle;
struct BrushStyle;
struct FontStyle;
struct SymbolStyle;

// Two pens, a brush, a font and a symbol, in this order.
struct DefaultStyleSet {
    PenStyle* pen1;
    PenStyle* pen2;
    BrushStyle* brush;
    FontStyle* font;
    SymbolStyle* symbol;
};

void StyleDefaultForIndex(int n, const DefaultStyleSet& styles, int colourOnly);
Flag16 DisplayIsColour(void* window);
