#pragma once
// Moving map objects by whole internal units.
#include "geometry/mapobject.h"

void ObjMoveBy(MapObject* o, std::int32_t dx, std::int32_t dy);

struct CoordSysRec;
// Rotates an object about a point by tenths of a degree, counter-clockwise in
// the coordinate system's coordinates; arcs, rectangles and ellipses become
// polylines and regions first. A text is only recalculated.
Flag16 ObjRotate(MapObject* o, const CoordSysRec* cs, const IntPoint* centre, std::int32_t tenths);
