#pragma once
// How far a point lies from a map object's outline, by kind, in the integer
// units of the coordinates given (data or view). Distances are truncated
// toward zero, except those of arcs, ellipses and smooth pieces, which are
// rounded as their measures say.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct MapObject;

// Nothing was measured.
constexpr std::int32_t kHitDistanceNone = 2147483647;

std::int32_t PointDistanceInt(const IntPoint* a, const IntPoint* b);
// The distance from p to the segment a-b; the nearest point of the segment
// into `nearest` when given.
std::int32_t PointSegmentDistance(const IntPoint* p, const IntPoint* a, const IntPoint* b, IntPoint* nearest);
// The distance from p to the object's outline; the piece of outline that gave
// it into `nearest` (start and end; a text writes only the nearest point, a
// point object nothing).
std::int32_t ObjHitDistance(const MapObject* object, const IntPoint* p, IntPoint nearest[2]);
// The distance from p to the elliptical arc inscribed in the rectangle,
// angles in tenths of a degree; the arc's end points into `ends`.
std::int32_t ArcPointDistance(const IntRect* rect, const IntPoint* p, int start, int end, IntPoint ends[2]);
// The distance from p to the segment from a text's box centre to its
// label-line end.
std::int32_t TextLabelLineDistance(const MapObject* text, const IntPoint* p, IntPoint* nearest);
// The distance from p to the point at parameter t of the quadratic curve.
std::int32_t QuadBezierPointDistance(double t, const IntPoint* p, const IntPoint* start, const IntPoint* end,
                                     const IntPoint* control);

// The distance from p to the quadratic piece from p0 through the control p1
// to p2, or best when the piece comes no nearer.
std::int32_t QuadPiecePointDistance(const IntPoint* p, const IntPoint* p0, const IntPoint* p1,
                                    const IntPoint* p2, std::int32_t best);

// Root finders of the smooth-polyline measure; each gives the number of roots written.
int SolveQuadratic(double a, double b, double c, double roots[2]);
int SolveCubic(double roots[3], double a, double b, double c, double d);
double CubeRoot(double x);
// Roots in [0, 1] (a little beyond, for rounding) of a cubic in Bernstein form.
int BezierCubicRootsInUnit(const double coefficients[4], double roots[3]);
