#pragma once
// Helpers of the object functions shared with the object queries.
#include <cstdint>

#include "geometry/mapobject.h"

struct CoordSysRec;
struct ValueCell;
struct FnCall;

// The map object of argument k and its session coordinate-system index (an
// object-column reference becomes the row's object); 305 otherwise.
Flag16 FnArgObject(const FnCall& call, int k, const MapObject** object, std::uint8_t* csys);
// A unit name of argument k: a distance unit, or an area unit when `area`
// (606 unknown, 646/647 the wrong kind).
Flag16 FnArgUnit(const FnCall& call, int k, bool area, std::int16_t* unit);

// Makes an object value of `handle` (taken over, freed on failure) in session
// coordinate system `csys` and stores it as the call's result.
Flag16 SetObjectResult(ValueCell* cell, MemHandle handle, std::uint8_t csys);

// Internal points of an object in coordinate system `from` (session index
// fromIndex) to coordinates of the current system: directly when the two
// indices are equal, else through longitude/latitude.
void FnIntToCurrent(const IntPoint* in, DPoint* out, int count, const CoordSysRec* from,
                    std::uint8_t fromIndex, const CoordSysRec* current, std::uint8_t currentIndex);
// The type number of "ObjectInfo" attribute 1.
int FnObjectTypeNumber(const MapObject* o);
