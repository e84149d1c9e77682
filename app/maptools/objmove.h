#pragma once
// Moving map objects by whole internal units.
#include "geometry/mapobject.h"

void ObjMoveBy(MapObject* o, std::int32_t dx, std::int32_t dy);
