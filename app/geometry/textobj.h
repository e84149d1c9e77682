#pragma once
// Text objects and coordinate systems, until the map window sizes text.
#include <cstdint>

#include "geometry/rect.h"

struct CoordSysRec;

// Adjusts a new text object's rectangle for its angle and coordinate system.
// Without map windows no display scale exists, so the rectangle is kept as it
// was given.
void TextObjScaleForCoordSys(IntRect* rect, std::int16_t angle, const CoordSysRec* coordSys);
