#pragma once
// Objects made from one or two objects by a set operation over the topology
// session: union and collections, erase and overlap, convex hull, node
// overlays and intersections, common boundaries and overlap areas. Every
// procedure returns a new object handle that the caller owns, or none.
#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"

MemHandle ObjCombine(const MapObject* a, const MapObject* b, const CoordSysRec* cs);
// Merges x into collection c; false when x cannot join a collection.
Flag16 ObjCollMerge(MapObject* c, const MapObject* x, const CoordSysRec* cs);
// Target t cut by area c with operation 4 (erase) or 5 (intersection).
MemHandle ObjAreaOp(const MapObject* t, const MapObject* c, std::int32_t op, const CoordSysRec* cs,
                    int emptyRegion);
MemHandle ObjErase(const MapObject* a, const MapObject* b, const CoordSysRec* cs);
MemHandle ObjOverlap(const MapObject* a, const MapObject* b, const CoordSysRec* cs);
MemHandle ObjConvexHull(const MapObject* a, const CoordSysRec* cs);
// Mode bits 1 crossings, 2 and 4 common points; 3 counts as 7.
MemHandle ObjIntersectNodes(const MapObject* a, const MapObject* b, int mode, const CoordSysRec* cs);
MemHandle ObjOverlayNodes(const MapObject* a, const MapObject* b, const CoordSysRec* cs);
MemHandle ObjCommonBoundary(const MapObject* a, const MapObject* b, const CoordSysRec* cs);
// With legacyMeasure (programs compiled before 550) a proportion is measured
// on plain longitude/latitude in square miles.
Flag16 ObjAreaOverlap(const MapObject* a, const MapObject* b, double* out, const CoordSysRec* cs,
                      int areaUnit, int asProportion, int legacyMeasure);
Flag16 ObjProportionOverlap(const MapObject* a, const MapObject* b, double* out, const CoordSysRec* cs,
                            int legacyMeasure);

// The object moved by the displacement that angle and distance make at the
// centre of its bounds (distance type 0 spherical, 1 Cartesian).
MemHandle ObjOffset(const MapObject* a, double angle, double distance, std::int16_t unit, std::int16_t type,
                    const CoordSysRec* cs);
// The buffer of an object at a distance (0: the object as a polyline or region).
MemHandle ObjResizeBy(const MapObject* o, double distance, std::int32_t resolution, int cartesian,
                      std::int16_t unit, const CoordSysRec* cs, struct ProgressTask* progress);
// Segments per circle of buffers: 3 to 100, 12 by default.
Flag16 BufferResolutionRange(std::int32_t value, std::int32_t* minimum, std::int32_t* maximum,
                             std::int32_t* byDefault);
