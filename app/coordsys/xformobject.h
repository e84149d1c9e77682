#pragma once
// Moving a map object between coordinate systems: every coordinate it stores
// (nodes, bounds, label point, arc angles, corner radii, text height) goes
// through one point routine and one rectangle routine of a CoordTransform.
#include "coordsys/xform.h"
#include "core/types.h"

struct MapObject;

// First to second system (slots 1 and 5).
Flag16 XformObject(MapObject* o, const CoordTransform* t);
// Data to view (slots 4 and 8).
Flag16 XformObjectToView(MapObject* o, const CoordTransform* t);
// In place, kind by kind; the result is that of the last routine called.
// An identity transform leaves the object as it is.
Flag16 XformObjectWith(MapObject* o, const CoordTransform* t, XformPointsFn points, XformRectFn rect);

// Brings `object`, in entry `from` of the session's coordinate-system table,
// into entry `to`, in place; 255 stands for the current system on either
// side. 0 after a report when an entry is unknown or the object cannot move.
Flag16 XformObjectBetween(MapObject* object, int from, int to);
