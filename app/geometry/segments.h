#pragma once
// The exact-integer primitives under every spatial test: segment
// intersection and its kind of contact, point on segment, the edge-crossing
// test of point-in-ring counts, and the analytic tests of the ellipse
// inscribed in a rectangle. They know no map object, so the GML library's
// geometry shares them.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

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
Flag16 SegmentCrossesRect(const IntPoint* a, const IntPoint* b, const IntRect* r);
// The ellipse inscribed in a rectangle.
Flag16 SegmentMeetsEllipseRect(const IntPoint* p, const IntPoint* q, const IntRect* bounds);
Flag16 EllipseRectsCross(const IntRect* r1, const IntRect* r2);
Flag16 EllipseRectContainsPoint(const IntPoint* p, const IntRect* bounds);
Flag16 BernsteinHasRoot(const double c[5], int depth);
Flag16 EllipseArcQuartic(double a, double b, double c, double d, double e, double f);
