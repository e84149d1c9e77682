#pragma once
// Arc arithmetic shared by the arc tool, node editing, the arc drawer, object
// transforms and the object statements. An arc is the piece of the ellipse
// inscribed in its rectangle from the start angle counter-clockwise to the
// end angle; angles are parametric, in tenths of a degree. Stored arcs keep
// the start in [0, 3600) and the end above it (up to 7199 through 0 degrees).
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct MapObject;

// The angle of the direction (dx, dy), in tenths of a degree in [0, 3600):
// exactly 900 or 2700 on the vertical axis and 0 or 1800 on the horizontal.
std::int16_t AngleDegrees(double dy, double dx);
// The arc's end points: each offset from the centre rounded before the
// centre is added.
void ArcGeometry(const IntRect* rect, int start, int end, IntPoint* startPoint, IntPoint* endPoint);
// The parametric angles of two points (exchanged with swap); the end is then
// raised by whole turns above the start.
void ArcAnglesFromPoints(const IntRect* rect, const IntPoint* p1, const IntPoint* p2, std::int16_t* start,
                         std::int16_t* end, int swap);
// Sets the arc's angles from two points on it and recomputes its bounds.
void ArcObjSetFromPoints(MapObject* arc, const IntPoint* p1, const IntPoint* p2);
void ArcObjSetFromPointsReversed(MapObject* arc, const IntPoint* p1, const IntPoint* p2);
// Sets (and gives) the arc's bounds: its end points and the extreme points
// of the quadrants it passes.
IntRect ArcObjComputeBounds(MapObject* arc);
// The ellipse rectangle of a quarter arc dragged from p1 to p2.
void ArcRectFromDrag(IntRect* rect, const IntPoint* p1, const IntPoint* p2);
// count points (centre.x + a cos(t0 + i step), centre.y + b sin(t0 + i step)),
// rounded toward zero and held within +-1,000,000,000.
void EllipseArcPoints(const IntPoint& centre, double a, double b, double t0, double step, std::int32_t count,
                      IntPoint* out);
// The rectangle of an arc of the ellipse inscribed in rect: its end points
// and the extreme points of the quadrants it passes (the whole rectangle for
// almost a whole turn).
IntRect ArcBounds(const IntRect* rect, int start, int end);
// Angles after a transform that mirrors x and/or y (a mirrored arc runs the
// other way), brought into the stored form.
void ArcAnglesNormalize(std::int16_t* start, std::int16_t* end, int mirrorX, int mirrorY);
