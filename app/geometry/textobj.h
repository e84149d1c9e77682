#pragma once
// The box of a text object: sized for its coordinate system, and its turned
// corners.
#include <cstdint>

#include "geometry/rect.h"

struct CoordSysRec;
struct MapObject;

// Adjusts a new text object's rectangle for its angle and coordinate system.
// Without map windows no display scale exists, so the rectangle is kept as it
// was given.
void TextObjScaleForCoordSys(IntRect* rect, std::int16_t angle, const CoordSysRec* coordSys);
// The turned corners of a text object's box, from its box and angle (about
// the box's lower left corner).
void TextObjRotateBox(MapObject* o);
