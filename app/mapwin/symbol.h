#pragma once
// Point symbols at map points.
#include "core/types.h"
#include "geometry/mapobject.h"

struct CoordTransform;
struct PwlWindow;

// Draws the symbol centred on the point; `scaled` multiplies its size by the
// object drawing's output scale.
Flag16 DrawSymbolAtMapPoint(PwlWindow* w, const IntPoint* point, const CoordTransform* t,
                            const SymbolStyle* symbol, int scaled);
