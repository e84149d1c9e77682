#pragma once
// Helpers of the object functions shared with the object queries.
#include <cstdint>

#include "geometry/mapobject.h"

struct CoordSysRec;

// Internal points of an object in coordinate system `from` (session index
// fromIndex) to coordinates of the current system: directly when the two
// indices are equal, else through longitude/latitude.
void FnIntToCurrent(const IntPoint* in, DPoint* out, int count, const CoordSysRec* from,
                    std::uint8_t fromIndex, const CoordSysRec* current, std::uint8_t currentIndex);
// The type number of "ObjectInfo" attribute 1.
int FnObjectTypeNumber(const MapObject* o);
