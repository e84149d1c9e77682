#pragma once
// Exact-integer spatial tests: segment intersection and its kind of contact,
// point on segment, point in region by crossing count, and the object
// predicates that every object kind answers. No coordinate system is involved.
#include "geometry/mapobject.h"

// Kinds of contact written by SegmentIntersection.
enum : std::int16_t {
    kSegCross = 1,      // one meeting point that is no shared end point
    kSegOverlap = 2,    // collinear, sharing a stretch longer than the tolerance
    kSegSharedEnd = 4,  // exactly one end point shared
    kSegSame = 8,       // the same segment, either direction
};

// Edge-test codes written by EdgeCrossingTest.
enum : std::int16_t { kEdgeOn = 0, kEdgeRight = 1, kEdgeLeft = 2 };

void RectOfPoints(IntRect* out, const IntPoint* points, std::int32_t count);
Flag16 PointOnSegment(const IntPoint* p, const IntPoint* a, const IntPoint* b);
// `out` has room for two points and may be null.
Flag16 SegmentIntersection(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2,
                           IntPoint* out, std::int16_t* kind);
Flag16 SegmentsCross(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2);
Flag16 SegmentOnSegment(const IntPoint* a, const IntPoint* b, const IntPoint* c, const IntPoint* d);
Flag16 EdgeCrossingTest(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                        int upperEndExcluded);
Flag16 PointInPointRing(const IntPoint* p, const IntPoint* points, std::int32_t count);
Flag16 RingEdgesCross(const IntPoint* a, const IntPoint* b, std::int32_t count);
Flag16 QuadsOverlap(const IntPoint a[4], const IntPoint b[4], int boundsOnly);
Flag16 ObjRegionContainsPoint(const IntPoint* p, const MapObject* region);
// The section is a record of a table locked with addresses.
Flag16 SectionContainsPoint(const IntPoint* p, const SectionRec* section);
Flag16 ObjHasPoint(const IntPoint* p, const MapObject* o);
Flag16 SegmentCrossesRect(const IntPoint* a, const IntPoint* b, const IntRect* r);
Flag16 SegmentWithinRegion(const IntPoint* a, const IntPoint* b, const MapObject* region);
Flag16 SegmentOnObjSegments(const IntPoint* a, const IntPoint* b, const MapObject* o);
Flag16 ObjBoundsOverlap(const MapObject* a, const MapObject* b);
Flag16 ObjBoundsInside(const MapObject* a, const MapObject* b);
Flag16 ObjIntersects(const MapObject* a, const MapObject* b);
// True when `o` lies entirely within `container`.
Flag16 ObjEntirelyWithin(const MapObject* o, const MapObject* container);

// Ellipses: the ellipse inscribed in an object's bounds.
Flag16 SegmentMeetsEllipse(const IntPoint* p, const IntPoint* q, const MapObject* ellipse);
Flag16 BernsteinHasRoot(const double c[5], int depth);
Flag16 EllipseArcQuartic(double a, double b, double c, double d, double e, double f);
Flag16 EllipsesCross(const MapObject* e1, const MapObject* e2);
// True when e2 lies within e1.
Flag16 EllipseWithinEllipse(const MapObject* e1, const MapObject* e2);
Flag16 ObjWithinEllipse(const MapObject* o, const MapObject* ellipse);
Flag16 ObjEllipseIntersects(const MapObject* a, const MapObject* b);
