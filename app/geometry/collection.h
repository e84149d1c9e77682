#pragma once
// Collections: one region, one polyline and one multipoint part.
#include "geometry/mapobject.h"

enum : int { kCollRegion = 1, kCollPolyline = 2, kCollMultipoint = 4 };

bool ObjCollHasRegion(const MapObject* o);
bool ObjCollHasPolyline(const MapObject* o);
bool ObjCollHasMultipoint(const MapObject* o);
Flag16 ObjCollPartMask(const MapObject* o, int* mask);
bool ObjIsCollectable(const MapObject* o);
Flag16 ObjCollAddObject(MapObject* coll, const MapObject* o, int replace);
Flag16 ObjCollExtractPart(const MapObject* coll, MapObject* dst, ObjectKind kind);
MemHandle ObjCollNewPart(const MapObject* coll, ObjectKind kind);

// The part record when present and not empty, else none.
MapObject* ObjCollPart(const MapObject* coll, ObjectKind kind);
