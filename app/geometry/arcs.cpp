/*
 * Converts between points on an ellipse and parametric angles, and finds the box that an arc
 * fills. Centre turns a rectangle into a centre and half axes, from which PointAt goes from angle
 * to point and ArcAnglesFromPoints goes back. The arc object setters store the angles first and
 * then recompute the bounds, which depend on them. Angles are passed in tenths of a degree, except
 * that EllipseArcPoints takes radians.
 */
#include "geometry/arcs.h"

#include <algorithm>
#include <cmath>

#include "core/utils.h"
#include "geometry/mapobject.h"

namespace {

void Centre(const IntRect* r, double* cx, double* cy, double* a, double* b) {
    *cx = (static_cast<double>(r->x1) + r->x2) / 2;
    *cy = (static_cast<double>(r->y1) + r->y2) / 2;
    *a = (static_cast<double>(r->x2) - r->x1) / 2;
    *b = (static_cast<double>(r->y2) - r->y1) / 2;
}

IntPoint PointAt(const IntRect* r, double tenths) {
    double cx, cy, a, b;
    Centre(r, &cx, &cy, &a, &b);
    const double t = tenths / 10 * M_PI / 180;
    return IntPoint{RoundToInt(RoundToInt(a * std::cos(t)) + cx),
                    RoundToInt(RoundToInt(b * std::sin(t)) + cy)};
}

int Reduce(int a) {
    a %= 3600;
    return a < 0 ? a + 3600 : a;
}

}  // namespace

std::int16_t AngleDegrees(double dy, double dx) {
    if (dx == 0 && dy == 0) return 0;
    if (dx == 0) return dy > 0 ? 900 : 2700;
    if (dy == 0) return dx > 0 ? 0 : 1800;
    double deg = std::atan2(dy, dx) * 180 / M_PI;
    if (deg < 0) deg += 360;
    // Rounding can reach a full turn: 359.97 degrees gives 3600, which has to wrap to 0.
    int tenths = RoundToInt(deg * 10);
    return static_cast<std::int16_t>(tenths >= 3600 ? tenths - 3600 : tenths);
}

void ArcGeometry(const IntRect* rect, int start, int end, IntPoint* startPoint, IntPoint* endPoint) {
    if (startPoint) *startPoint = PointAt(rect, start);
    if (endPoint) *endPoint = PointAt(rect, end);
}

void ArcAnglesFromPoints(const IntRect* rect, const IntPoint* p1, const IntPoint* p2, std::int16_t* start,
                         std::int16_t* end, int swap) {
    double cx, cy, a, b;
    Centre(rect, &cx, &cy, &a, &b);
    // The parametric angle is the direction of (dx / a, dy / b); multiplying both by a * b keeps
    // that direction for positive half axes and avoids dividing by zero on a flat rectangle. With
    // a = 100, b = 50 and an offset of (60, 30) both products are 3000, giving 450.
    int s = AngleDegrees((p1->y - cy) * a, (p1->x - cx) * b);
    int e = AngleDegrees((p2->y - cy) * a, (p2->x - cx) * b);
    // Equal angles become a whole turn: 900 and 900 end as 900 and 4500. The end is at most 7199,
    // which fits 16 bits.
    if (swap) std::swap(s, e);
    while (s >= e) e += 3600;
    *start = static_cast<std::int16_t>(s);
    *end = static_cast<std::int16_t>(e);
}

void ArcObjSetFromPoints(MapObject* arc, const IntPoint* p1, const IntPoint* p2) {
    ArcAnglesFromPoints(&arc->u.arc.rect, p1, p2, &arc->u.arc.start, &arc->u.arc.end, 0);
    ArcObjComputeBounds(arc);
}

void ArcObjSetFromPointsReversed(MapObject* arc, const IntPoint* p1, const IntPoint* p2) {
    ArcAnglesFromPoints(&arc->u.arc.rect, p1, p2, &arc->u.arc.start, &arc->u.arc.end, 1);
    ArcObjComputeBounds(arc);
}

IntRect ArcBounds(const IntRect* rect, int start, int end) {
    IntRect r = *rect;
    RectNormalize(&r);
    double s = start / 10.0, e = end / 10.0;
    while (s < 0) s += 360;
    while (e <= s) e += 360;
    const int qs = static_cast<int>(std::floor(s / 90)) % 4, qe = static_cast<int>(std::floor(e / 90)) % 4;
    IntRect out;
    // Both ends in one quadrant with a sweep over 90 degrees means the arc left it and came round:
    // 100 to 3650 is quadrant 0 twice with a sweep of 355.
    if (qs == qe && e - s > 90) {
        // Almost a whole turn: every extreme point lies on it.
        out = r;
    } else {
        IntPoint a{}, b{};
        ArcGeometry(&r, start, end, &a, &b);
        RectFromPoints(&out, &a, &b);
        const std::int32_t cx = static_cast<std::int32_t>((static_cast<std::int64_t>(r.x1) + r.x2) / 2);
        const std::int32_t cy = static_cast<std::int32_t>((static_cast<std::int64_t>(r.y1) + r.y2) / 2);
        // The extreme point at the end of each quadrant passed.
        const IntPoint extreme[4] = {{cx, r.y2}, {r.x1, cy}, {cx, r.y1}, {r.x2, cy}};
        // Entry q is the axis point where quadrant q ends, so 450 to 2000 (quadrants 0 to 2) adds
        // the points at 90 and 180 degrees.
        for (int q = qs; q != qe; q = (q + 1) % 4) RectExtendByPoint(&out, &extreme[q]);
    }
    return out;
}

IntRect ArcObjComputeBounds(MapObject* arc) {
    arc->bounds = ArcBounds(&arc->u.arc.rect, arc->u.arc.start, arc->u.arc.end);
    return arc->bounds;
}

void EllipseArcPoints(const IntPoint& centre, double a, double b, double t0, double step, std::int32_t count,
                      IntPoint* out) {
    auto clampTrunc = [](double v) {
        if (v > kCoordLimit) return kCoordLimit;
        if (v < -kCoordLimit) return -kCoordLimit;
        return static_cast<std::int32_t>(std::trunc(v));
    };
    for (std::int32_t i = 0; i < count; ++i) {
        double t = t0 + static_cast<double>(i) * step;
        out[i] = IntPoint{clampTrunc(a * std::cos(t) + centre.x), clampTrunc(b * std::sin(t) + centre.y)};
    }
}

void ArcRectFromDrag(IntRect* rect, const IntPoint* p1, const IntPoint* p2) {
    IntRect r{};
    RectFromPoints(&r, p1, p2);
    const std::int64_t w = static_cast<std::int64_t>(r.x2) - r.x1, h = static_cast<std::int64_t>(r.y2) - r.y1;
    // The ellipse is twice the drag's size, so that one quarter joins p1 and p2: (0, 0) to (10,
    // 20) gives x 0 to 20 and y -20 to 20. Doubling can pass 32 bits, hence the wide type and the
    // clamp.
    const std::int64_t x1 = p1->y < p2->y ? r.x1 : 2 * static_cast<std::int64_t>(r.x1) - r.x2;
    const std::int64_t y1 = p1->x < p2->x ? 2 * static_cast<std::int64_t>(r.y1) - r.y2 : r.y1;
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -2147483647LL - 1, 2147483647LL));
    };
    rect->x1 = clamp(x1);
    rect->y1 = clamp(y1);
    rect->x2 = clamp(x1 + 2 * w);
    rect->y2 = clamp(y1 + 2 * h);
}

void ArcAnglesNormalize(std::int16_t* start, std::int16_t* end, int mirrorX, int mirrorY) {
    int s = *start, e = *end;
    if (mirrorX) {
        s = 1800 - s;
        e = 1800 - e;
    }
    if (mirrorY) {
        s = 3600 - s;
        e = 3600 - e;
    }
    // One mirror reverses the direction, so the ends change places: 300 to 800 mirrored in x is
    // 1500 and 1000, stored as 1000 to 1500. Two mirrors make a half turn and keep the order.
    if ((mirrorX != 0) != (mirrorY != 0)) std::swap(s, e);
    while (s < 0) s += 3600;
    if (s >= 3600) s = Reduce(s);
    if (e >= 3600 || e < 0) e = Reduce(e);
    while (s >= e) e += 3600;
    *start = static_cast<std::int16_t>(s);
    *end = static_cast<std::int16_t>(e);
}
