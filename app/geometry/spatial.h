#pragma once
// The exact-integer point tests that the object model needs itself: point on a
// segment, the edge-crossing test and point-in-ring by crossing count.
#include "geometry/mapobject.h"

Flag16 PointOnSegment(const IntPoint* p, const IntPoint* a, const IntPoint* b);
Flag16 EdgeCrossingTest(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                        int upperEndExcluded);
Flag16 PointInPointRing(const IntPoint* p, const IntPoint* points, std::int32_t count);
Flag16 ObjRegionContainsPoint(const IntPoint* p, const MapObject* region);
// The section is a record of a table locked with addresses.
Flag16 SectionContainsPoint(const IntPoint* p, const SectionRec* section);
void RectOfPoints(IntRect* out, const IntPoint* points, std::int32_t count);
Flag16 EllipseContainsPoint(const IntPoint* p, const MapObject* o);
// Whether a region, ellipse, rectangle or collection covers the point.
Flag16 ObjCoversPoint(const IntPoint* p, const MapObject* o);
