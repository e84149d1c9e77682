/*
 * Defines plain point and rectangle structures and the free functions over them, with the name
 * prefix telling the space: none for integers, D for doubles, W for window coordinates. The
 * structures enforce nothing, so edges may be inverted, and the containment and overlap tests
 * expect normalized input. Bounds are gathered by calling the SetEmpty function of the space first
 * and then its union or extend functions. Drawing coordinates pass through the conversion
 * functions, which need a window range whenever the result is 16-bit.
 */
#pragma once
// Points and rectangles of the whole program, in the three coordinate spaces:
// internal integers (map objects), doubles (real and view coordinates) and
// 16-bit window coordinates.
#include <cstdint>

#include "core/types.h"
#include "core/wincoords.h"

// x comes first here, whereas the window layer's point starts with v, so the two must be converted
// field by field.
struct IntPoint {
    std::int32_t x, y;
};
// The corner (x1, y1) is meant to be the low one. Both edges belong to the rectangle in the
// containment and overlap tests.
struct IntRect {
    std::int32_t x1, y1, x2, y2;
};
struct DPoint {
    double x, y;
};
struct DRect {
    double x1, y1, x2, y2;
};

// Window coordinate ranges.
constexpr std::int16_t kWinCoordMin = -4000;
constexpr std::int16_t kWinCoordMaxScreen = 12000;
constexpr std::int16_t kWinCoordMaxOutput = 28000;
// Cut to +-32,000: inside 16 bits, beyond every window range.
inline std::int16_t ClampToWinShort(std::int32_t v) {
    // A bare cast would wrap: 40000 would become -25536 instead of 32000.
    return static_cast<std::int16_t>(v < -32000 ? -32000 : (v > 32000 ? 32000 : v));
}

// The ranges window coordinates are held to: a screen's, an output
// device's (print, export: wider), or the whole 16-bit range.
enum : int { kWinRangeScreen = 0, kWinRangeFull = 1, kWinRangeOutput = 2 };

// Integer rectangles and points.
void RectSet(IntRect* r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void RectNormalize(IntRect* r);
void RectFromPoints(IntRect* r, const IntPoint* a, const IntPoint* b);
void RectIntersect(IntRect* r, const IntRect* other);
// The starting value for RectUnion and RectExtendByPoint; extending a zeroed rectangle instead
// would pull the origin into the bounds.
void RectSetEmpty(IntRect* r);
// Inline: a drawing and a read take the bounds of every node through these.
inline void RectUnion(IntRect* r, const IntRect* other) {
    // An `other` left inverted by RectSetEmpty changes no edge, so uniting with an empty rectangle
    // is harmless.
    if (other->x1 < r->x1) r->x1 = other->x1;
    if (other->y1 < r->y1) r->y1 = other->y1;
    if (other->x2 > r->x2) r->x2 = other->x2;
    if (other->y2 > r->y2) r->y2 = other->y2;
}
inline void RectExtendByPoint(IntRect* r, const IntPoint* p) {
    // Low and high edges are tested independently, without else: the first point after
    // RectSetEmpty has to set both, so (3, 4) gives {3, 4, 3, 4}.
    if (p->x < r->x1) r->x1 = p->x;
    if (p->y < r->y1) r->y1 = p->y;
    if (p->x > r->x2) r->x2 = p->x;
    if (p->y > r->y2) r->y2 = p->y;
}
Flag16 RectIsEmpty(const IntRect* r);
Flag16 RectIsZero(const IntRect* r);
Flag16 RectsOverlap(const IntRect* a, const IntRect* b);
// Compares edges, not areas: two empty rectangles with different edges are unequal.
inline bool RectsEqual(const IntRect& a, const IntRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
Flag16 RectIsInside(const IntRect* inner, const IntRect* outer);
Flag16 RectContainsPoint(const IntRect* r, const IntPoint* p);
void PointMidpoint(const IntPoint* a, const IntPoint* b, IntPoint* out);
void RectCenter(const IntRect* r, IntPoint* out);
// Either result pointer may be null when that size is not wanted.
void RectSize(const IntRect* r, std::int32_t* width, std::int32_t* height);
// Corners run around the rectangle from (x1, y1) by way of (x1, y2), so neighbours share an edge;
// the first is not repeated at the end.
void RectCorners(const IntRect* r, IntPoint out[4]);
void RectInflate(IntRect* r, std::int32_t dx, std::int32_t dy);
void RectAroundPoint(IntRect* r, const IntPoint* p, std::int32_t dx, std::int32_t dy);
void RectOffset(IntRect* r, std::int32_t dx, std::int32_t dy);
void PointsOffset(IntPoint* points, int count, std::int32_t dx, std::int32_t dy);

// Double rectangles and points.
void DRectSet(DRect* r, double x1, double y1, double x2, double y2);
void DRectNormalize(DRect* r);
void DRectFromPoints(DRect* r, const DPoint* a, const DPoint* b);
void DRectIntersect(DRect* r, const DRect* other);
void DRectSetEmpty(DRect* r);
void DRectUnion(DRect* r, const DRect* other);
void DRectExtendByPoint(DRect* r, const DPoint* p);
Flag16 DRectIsEmpty(const DRect* r);
Flag16 DRectIsZero(const DRect* r);
Flag16 DRectIsInside(const DRect* inner, const DRect* outer);
Flag16 DRectContainsPoint(const DRect* r, const DPoint* p);
// A point inside stays as it is; one outside moves to the nearest edge on each axis.
void DPointClampToRect(DPoint* p, const DRect* r);
void DPointMidpoint(const DPoint* a, const DPoint* b, DPoint* out);
void DRectCenter(const DRect* r, DPoint* out);
void DRectSize(const DRect* r, double* width, double* height);
void DRectCorners(const DRect* r, DPoint out[4]);
void DRectInflate(DRect* r, double dx, double dy);
void DRectAroundPoint(DRect* r, const DPoint* p, double dx, double dy);
void DRectOffset(DRect* r, double dx, double dy);
void DPointsOffset(DPoint* points, int count, double dx, double dy);

// Window rectangles and points.
void WRectIntersect(PwlRect* r, const PwlRect* other);
void WRectSetEmpty(PwlRect* r);
void WRectUnion(PwlRect* r, const PwlRect* other);
void WRectExtendByPoint(PwlRect* r, const PwlPoint* p);
Flag16 WRectIsEmpty(const PwlRect* r);
Flag16 WRectIsInside(const PwlRect* inner, const PwlRect* outer);
void WPointMidpoint(const PwlPoint* a, const PwlPoint* b, PwlPoint* out);
void WRectCenter(const PwlRect* r, PwlPoint* out);
void WRectCorners(const PwlRect* r, PwlPoint out[4]);
void WRectInflate(PwlRect* r, std::int16_t dx, std::int16_t dy);
void WPointsOffset(PwlPoint* points, int count, std::int16_t dx, std::int16_t dy);

// Conversions. Integer results clamp to +-1,000,000,000 and round halves away
// from zero; window results clamp to the window range given (kWinRange...).
std::int32_t ClampToCoord(double v);
void DPointsToInt(const DPoint* points, IntPoint* out, int count);
void DoubleRectToIntRect(const DRect* r, IntRect* out);
void IntPointsToDouble(const IntPoint* points, DPoint* out, int count);
void RectToDRect(const IntRect* r, DRect* out);
void DPointsToWindowPoints(const DPoint* points, PwlPoint* out, int count, int range);
void DRectToWindowRect(const DRect* r, PwlRect* out, int range);
// With `outCount`, points equal to the one written before are dropped, so the result may be
// shorter than `count`; pass null to keep one output per input. `out` needs room for `count`
// points either way.
void IntPointsToWindowPoints(const IntPoint* points, PwlPoint* out, int count, int* outCount, int range);
void RectToWindowRect(const IntRect* r, PwlRect* out, int range);
void WPointsToDouble(const PwlPoint* points, DPoint* out, int count);
void WPointsToInt(const PwlPoint* points, IntPoint* out, int count);
void WRectToDRect(const PwlRect* r, DRect* out);
void WindowRectToRect(const PwlRect* r, IntRect* out);

// Vector helpers.
void PointsDelta(const IntPoint* a, const IntPoint* b, DPoint* out);
double DVectorDot(const DPoint* u, const DPoint* v);
// `out` may be null and is left untouched when the answer is 0. Meeting at an end point counts.
Flag16 IntersectSegments(const DPoint* a1, const DPoint* a2, const DPoint* b1, const DPoint* b2, DPoint* out);
// `index` runs from 0, the loosest, to 14, the strictest.
Flag16 DoublesNearlyEqual(double a, double b, int index);
Flag16 DoublesNearlyEqualDefault(double a, double b);
