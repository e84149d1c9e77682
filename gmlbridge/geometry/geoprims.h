#pragma once
// The segment primitives and point tests of the GML library's geometry, on
// exact int32 points with double arithmetic. Most are the program's own
// (geometry/segments.h: SegmentIntersection, PointOnSegment, SegmentOnSegment;
// geometry/hittest.h: SolveCubic, PointSegmentDistance, ArcPointDistance),
// under the library's names where they differ.
#include <cstdint>

#include "geometry/arcs.h"
#include "geometry/hittest.h"
#include "geometry/segments.h"
#include "gmlbridge/base/points.h"
#include "gmlbridge/geometry/geoobject.h"

// Crossing codes of SegmentCrossesRay: 0 on the segment, 1 a crossing of
// the ray, 2 no crossing.
enum : std::int16_t { kRayOnSegment = 0, kRayCrosses = 1, kRayMisses = 2 };

// The segments share an end point, an end lies on the other, or they cross.
inline bool SegmentsMeet(const IntPoint* a1, const IntPoint* a2, const IntPoint* b1, const IntPoint* b2) {
    return SegmentsCross(a1, a2, b1, b2) != 0;
}
// The ray from p towards +x against the segment a-b; with halfOpen a vertex
// counts for the segment below it only (the crossing test of every
// point-in-ring test).
inline bool SegmentCrossesRay(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                              bool halfOpen) {
    return EdgeCrossingTest(p, a, b, code, halfOpen ? 1 : 0) != 0;
}
// The same with x and y exchanged (the ray runs towards +y).
bool SegmentCrossesRaySwapped(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                              bool halfOpen);
inline bool SegmentIntersectsRect(const IntPoint* a, const IntPoint* b, const IntRect* rect) {
    return SegmentCrossesRect(a, b, rect) != 0;
}
// Per ordinate (p + q) / 2, and p + (q - p) / 2 when the sum overflows.
inline void Midpoint(const IntPoint* p, const IntPoint* q, IntPoint* out) {
    PointMidpoint(p, q, out);
}
// count points (centre.x + rx cos(start + i step), centre.y + ry sin(start +
// i step)), rounded toward zero and clamped; when the centre lies below the
// from point, or level with it and to its right, the start turns by pi.
void EllipsePoints(const IntPoint* from, const IntPoint* centre, double rx, double ry, double start,
                   double step, std::int32_t count, IntPoint* out);

// The crossing parity of the ray from the point over consecutive nodes
// (the last edge closing to the first when asked): 1 odd, 0 even, -1 when
// the point lies on an edge.
int RingCrossings(const IntPoint* point, const IntPoint* nodes, std::int32_t count, bool closeRing);
// Crossing parity of the ring of count nodes (the last edge closing to the
// first); a point on an edge is outside.
bool PointInRing(const IntPoint* point, const IntPoint* nodes, std::int32_t count);
// Whether the stored ring of the section holds the point, its boundary included.
bool RingContainsPoint(const IntPoint* point, const GeoSection* section);

// The angles of an arc after a transform that mirrors x and/or y.
inline void NormaliseArcAngles(std::int16_t* start, std::int16_t* end, bool mirrorX, bool mirrorY) {
    ArcAnglesNormalize(start, end, mirrorX ? 1 : 0, mirrorY ? 1 : 0);
}
