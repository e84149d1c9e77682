#pragma once
// Exact-integer spatial tests: segment intersection and its kind of contact,
// point on segment, point in region by crossing count, and the object
// predicates that every object kind answers. No coordinate system is involved.
#include "geometry/mapobject.h"
#include "geometry/segments.h"

Flag16 ObjRegionContainsPoint(const IntPoint* p, const MapObject* region);
// The section is a record of a table locked with addresses.
Flag16 SectionContainsPoint(const IntPoint* p, const SectionRec* section);
Flag16 ObjHasPoint(const IntPoint* p, const MapObject* o);
Flag16 SegmentWithinRegion(const IntPoint* a, const IntPoint* b, const MapObject* region);
Flag16 SegmentOnObjSegments(const IntPoint* a, const IntPoint* b, const MapObject* o);
Flag16 ObjBoundsOverlap(const MapObject* a, const MapObject* b);
Flag16 ObjBoundsInside(const MapObject* a, const MapObject* b);
Flag16 ObjIntersects(const MapObject* a, const MapObject* b);
// True when `o` lies entirely within `container`.
Flag16 ObjEntirelyWithin(const MapObject* o, const MapObject* container);

// Ellipses: the ellipse inscribed in an object's bounds.
Flag16 SegmentMeetsEllipse(const IntPoint* p, const IntPoint* q, const MapObject* ellipse);
Flag16 EllipsesCross(const MapObject* e1, const MapObject* e2);
// True when e2 lies within e1.
Flag16 EllipseWithinEllipse(const MapObject* e1, const MapObject* e2);
Flag16 ObjWithinEllipse(const MapObject* o, const MapObject* ellipse);
Flag16 ObjEllipseIntersects(const MapObject* a, const MapObject* b);

// Point in an ellipse (its bounds), and whether a region, ellipse, rectangle
// or collection covers the point.
Flag16 EllipseContainsPoint(const IntPoint* p, const MapObject* o);
Flag16 ObjCoversPoint(const IntPoint* p, const MapObject* o);
