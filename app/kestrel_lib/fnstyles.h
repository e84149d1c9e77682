#pragma once
// Style cells built from style blocks (a new block holding a copy).
#include "geometry/styles.h"
#include "values/value.h"

Flag16 FnMakePen(ValueCell* cell, const PenStyle& pen);
Flag16 FnMakeBrush(ValueCell* cell, const BrushStyle& brush);
Flag16 FnMakeSymbol(ValueCell* cell, const SymbolStyle& symbol);
