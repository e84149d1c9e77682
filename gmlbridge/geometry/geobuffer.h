#pragma once
// The set operations of the GML library's geometry and the pieces its
// buffers are made of. Regions and polylines are united, intersected and
// erased by the program's topology engine over GEOS (platform/topology/),
// in the objects' int32 internal coordinates; results are new objects owned
// by the caller, rounded back to the integer grid.
#include <cstdint>

#include "gmlbridge/geometry/geoobject.h"

// Operation codes of RegionBoolean (3 is taken as 1).
enum : std::int32_t { kGeoIntersect = 1, kGeoDifference = 2, kGeoUnion = 4 };
// Modes of ClipLine: the pieces inside or outside the region.
enum : std::int32_t { kGeoClipInside = 256, kGeoClipOutside = 512 };

// a united with b: two closed shapes give a Region, two linear objects a
// Pline; a Text, a Windowport or an object neither closed nor linear records
// error 405 (its type name the insert) and gives null, as does a mix of a
// closed and a linear object (without an error).
GeoObject* UniteObjects(const GeoObject* a, const GeoObject* b);
// a minus the closed shape b: a Region for a closed a, the Pline of a's
// pieces outside b for a linear a; other operands record error 405.
GeoObject* EraseObject(const GeoObject* a, const GeoObject* b);
// Both operands as Regions (arcs and ellipses at resolution 100) combined by
// the operation into a new Region. Throws GeoObjectImpl::eCreateError 2 when
// the engine cannot run.
GeoObject* RegionBoolean(const GeoObject* a, const GeoObject* b, std::int32_t operation);
// The pieces of a (as a Pline) inside or outside the region b, as a new
// Pline; null when the engine cannot run.
GeoObject* ClipLine(const GeoObject* a, const GeoObject* b, std::int32_t mode);
// Both operands as Plines merged into one; a Pline copy of the other when one
// is empty, null when both are.
GeoObject* PolylineUnion(const GeoObject* a, const GeoObject* b);

// The Region around a segment at the extents dx, dy: a capsule whose caps
// have resolution / 2 + resolution % 2 + 1 points each; the point buffer when
// the ends coincide, the two points when both extents are 0.
GeoObject* SegmentBuffer(const IntPoint* a, const IntPoint* b, std::int32_t dx, std::int32_t dy,
                         std::int32_t resolution);
// The ellipse of radii dx, dy around a point as a ring of resolution points
// (a resolution of 2 is taken as 4).
GeoObject* BufferAroundPoint(const IntPoint* point, std::int32_t dx, std::int32_t dy,
                             std::int32_t resolution);
