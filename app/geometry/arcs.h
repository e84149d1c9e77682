#pragma once
// Arc angles and arc bounds, as the object statements need them until the
// arc editing tools take them over.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct MapObject;

// Start and end angles (tenths of a degree) after the arc was mirrored in x
// and/or y: a mirrored arc runs the other way, so the two angles swap. With
// neither axis mirrored the angles are left as they are.
void ArcAnglesNormalize(std::int16_t* start, std::int16_t* end, int flipX, int flipY);
// The bounding rectangle of an arc: its end points and every axis extreme of
// its ellipse that lies on the sweep from the start angle counter-clockwise
// to the end angle.
IntRect ArcObjComputeBounds(const MapObject* arc);
