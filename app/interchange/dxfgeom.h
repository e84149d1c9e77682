#pragma once
// The plane geometry of DXF drawings: the affine maps of inserts and object
// coordinate systems, and the curves (bulged segments, arcs, ellipses,
// splines) turned into points where the map objects have no curve for them.
#include <vector>

#include "geometry/rect.h"

// x' = a x + b y + c, y' = d x + e y + f.
struct DxfAffine {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    DPoint Apply(DPoint p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
    DPoint ApplyVector(DPoint v) const { return {a * v.x + b * v.y, d * v.x + e * v.y}; }
    double Det() const { return a * e - b * d; }
};

// this after first: (outer * inner)(p) = outer(inner(p)).
DxfAffine DxfCompose(const DxfAffine& outer, const DxfAffine& inner);
DxfAffine DxfInverse(const DxfAffine& m);
// The map of an object coordinate system (its extrusion direction, at the
// elevation z) into the world's x and y, by the arbitrary axis rule.
DxfAffine DxfOcsToWorld(double nx, double ny, double nz, double z);
// Insertion: scale about the block's base, turn, move to the point.
DxfAffine DxfInsertMap(DPoint insertion, double sx, double sy, double degrees, DPoint base, DPoint offset);
// A similarity (uniform scale, turn, maybe a mirror) and its scale and turn.
bool DxfIsSimilarity(const DxfAffine& m, double* scale, double* turnDegrees, bool* mirrored);

// The points of a bulged segment after its start (the end included).
void DxfBulgePoints(DPoint from, DPoint to, double bulge, std::vector<DPoint>* out);
// The points of a circular arc counter-clockwise from start to end (degrees).
void DxfArcPoints(DPoint centre, double radius, double startDeg, double endDeg, std::vector<DPoint>* out);
// An ellipse: centre, the end of the major axis from the centre, the minor
// axis as a vector, parameters in radians from start to end.
void DxfEllipsePoints(DPoint centre, DPoint major, DPoint minor, double start, double end,
                      std::vector<DPoint>* out);
// A B-spline of the degree over its control points, knots and weights (empty: all 1).
bool DxfSplinePoints(int degree, const std::vector<DPoint>& control, const std::vector<double>& knots,
                     const std::vector<double>& weights, std::vector<DPoint>* out);
// The control points and knots of the B-spline of the degree through the
// points (chord-length parameters, averaged knots); false for too few points.
bool DxfSplineThrough(int degree, const std::vector<DPoint>& fit, std::vector<DPoint>* control,
                      std::vector<double>* knots);
