// Point-to-object distances for the hit tests of the tools.
#include "geometry/hittest.h"

#include <algorithm>
#include <cmath>

#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objwalk.h"

namespace {

constexpr double kEps = 1e-12;

std::int32_t Truncate(double d) {
    // NaN is the one value unequal to itself. It and anything too large for 32 bits must be caught
    // here, because casting them to an integer is undefined.
    if (!(d == d)) return kHitDistanceNone;
    if (d >= 2147483647.0) return kHitDistanceNone;
    return static_cast<std::int32_t>(d);
}

double Sq(double v) {
    return v * v;
}

double SqDist(const IntPoint* a, const IntPoint* b) {
    // Widened before subtracting, since the difference of two 32-bit coordinates can overflow.
    return Sq(static_cast<double>(a->x) - b->x) + Sq(static_cast<double>(a->y) - b->y);
}

struct Walk {
    const IntPoint* p;
    std::int32_t best;
    IntPoint* nearest;
};

Flag16 SegmentStep(const IntPoint* a, const IntPoint* b, void* user) {
    auto* w = static_cast<Walk*>(user);
    std::int32_t d = PointSegmentDistance(w->p, a, b, nullptr);
    // The strict comparison keeps the first of several equally near segments.
    if (d < w->best) {
        w->best = d;
        if (w->nearest) {
            w->nearest[0] = *a;
            w->nearest[1] = *b;
        }
    }
    return 1;
}

Flag16 SmoothStep(const IntPoint* p0, const IntPoint* p1, const IntPoint* p2, void* user) {
    auto* w = static_cast<Walk*>(user);
    // Passing the best distance so far lets the piece be skipped early; an unchanged result means
    // it came no nearer.
    std::int32_t d = QuadPiecePointDistance(w->p, p0, p1, p2, w->best);
    if (d < w->best) {
        w->best = d;
        if (w->nearest) {
            w->nearest[0] = *p0;
            w->nearest[1] = *p2;
        }
    }
    return 1;
}

}  // namespace

// The squared distance along the piece is a quartic in t, so its minimum lies at an end or where
// its cubic derivative is zero. Both ends and all those roots are measured and the least is kept.
std::int32_t QuadPiecePointDistance(const IntPoint* p, const IntPoint* p0, const IntPoint* p1,
                                    const IntPoint* p2, std::int32_t best) {
    const double ax = static_cast<double>(p0->x) - p->x, ay = static_cast<double>(p0->y) - p->y;
    const double bx = static_cast<double>(p1->x) - p->x, by = static_cast<double>(p1->y) - p->y;
    const double cx = static_cast<double>(p2->x) - p->x, cy = static_cast<double>(p2->y) - p->y;
    // |B(t) - p|^2 as a degree-4 Bernstein polynomial.
    const double c[5] = {ax * ax + ay * ay, ax * bx + ay * by,
                         (ax * cx + ay * cy + 2 * (bx * bx + by * by)) / 3, bx * cx + by * cy,
                         cx * cx + cy * cy};
    // Inner coefficients can be negative even though a squared distance is not; then there is no
    // usable bound and the piece is measured in full.
    const double m = *std::min_element(c, c + 5);
    // The control polygon bounds the curve: a piece that cannot come nearer is skipped.
    if (m > 0 && best < Truncate(std::sqrt(m))) return best;
    // The derivative's common factor of 4 is left out because it does not move the roots.
    const double derivative[4] = {c[1] - c[0], c[2] - c[1], c[3] - c[2], c[4] - c[3]};
    double roots[3];
    int n = BezierCubicRootsInUnit(derivative, roots);
    // Two ends plus at most three roots fill the five places.
    double candidates[5] = {0, 1};
    int count = 2;
    for (int i = 0; i < n; ++i) candidates[count++] = roots[i];
    for (int i = 0; i < count; ++i) {
        std::int32_t d = QuadBezierPointDistance(candidates[i], p, p0, p2, p1);
        if (d < best) best = d;
    }
    return best;
}

std::int32_t PointDistanceInt(const IntPoint* a, const IntPoint* b) {
    return Truncate(std::sqrt(SqDist(a, b)));
}

// Gets t, the distance from a to the foot of the perpendicular, from the three squared side
// lengths. For a (0,0), b (10,0) and p (3,4) these are 100, 25 and 65, so t = 60 / 20 = 3 and the
// distance is sqrt(25 - 9) = 4. A foot beyond either end gives that end.
std::int32_t PointSegmentDistance(const IntPoint* p, const IntPoint* a, const IntPoint* b,
                                  IntPoint* nearest) {
    const double l2 = SqDist(a, b), h2 = SqDist(p, a), o2 = SqDist(p, b);
    // Both ends coincide, and the division by the length below would fail.
    if (l2 == 0) {
        if (nearest) *nearest = *a;
        return Truncate(std::sqrt(h2));
    }
    const double l = std::sqrt(l2);
    const double t = (l2 + h2 - o2) / (2 * l);
    if (t < 0) {
        if (nearest) *nearest = *a;
        return Truncate(std::sqrt(h2));
    }
    if (t > l) {
        if (nearest) *nearest = *b;
        return Truncate(std::sqrt(o2));
    }
    if (nearest) {
        nearest->x = RoundToInt(a->x + t * (static_cast<double>(b->x) - a->x) / l);
        nearest->y = RoundToInt(a->y + t * (static_cast<double>(b->y) - a->y) / l);
    }
    // For a point on the line, rounding can make the difference slightly negative; fabs keeps the
    // square root defined.
    return Truncate(std::sqrt(std::fabs(h2 - t * t)));
}

std::int32_t ArcPointDistance(const IntRect* rect, const IntPoint* p, int start, int end, IntPoint ends[2]) {
    const double cx = (static_cast<double>(rect->x1) + rect->x2) / 2;
    const double cy = (static_cast<double>(rect->y1) + rect->y2) / 2;
    const double w = static_cast<double>(rect->x2) - rect->x1, h = static_cast<double>(rect->y2) - rect->y1;
    // A flat rectangle has a zero half axis, which the angle calculation would divide by, so its
    // diagonal is measured instead.
    if (w == 0 || h == 0) {
        IntPoint a{rect->x1, rect->y1}, b{rect->x2, rect->y2};
        return PointSegmentDistance(p, &a, &b, ends);
    }
    const double a = w * 0.5, b = h * 0.5;
    const double dx = p->x - cx, dy = p->y - cy;
    if (start < 0) start += 3600;
    if (end < 0) end += 3600;
    const double ts = start * M_PI / 1800.0;
    double te = end * M_PI / 1800.0;
    // An arc that passes through angle zero must arrive with its end above 3600. Start 2700 and
    // end 4500 leave te at 90 degrees, and the second test below accepts angles above 270 or below
    // 90.
    if (te > 2 * M_PI) te -= 2 * M_PI;
    // Dividing by the half axes turns the ellipse into a circle, so u is the ellipse's parameter,
    // comparable with ts and te, and not the plain direction to the point.
    double u = std::atan2(dy / b, dx / a);
    if (u < -kEps) u += 2 * M_PI;
    // Each offset is rounded before the centre (which may lie between two
    // integers) is added.
    const double sx = RoundToInt(a * std::cos(ts)) + cx, sy = RoundToInt(b * std::sin(ts)) + cy;
    const double ex = RoundToInt(a * std::cos(te)) + cx, ey = RoundToInt(b * std::sin(te)) + cy;
    if (ends) {
        ends[0] = IntPoint{RoundToInt(sx), RoundToInt(sy)};
        ends[1] = IntPoint{RoundToInt(ex), RoundToInt(ey)};
    }
    const double d1 = std::sqrt(Sq(sx - p->x) + Sq(sy - p->y));
    const double d2 = std::sqrt(Sq(ex - p->x) + Sq(ey - p->y));
    const double dmin = std::min(d1, d2);
    bool within;
    if (end <= 3600)
        within = ts - kEps <= u && u <= te + kEps;
    else
        within = u < te - kEps || u > ts + kEps;
    // Outside the sweep the nearer end point counts as the closest.
    if (!within) return RoundToInt(dmin);
    auto D = [&](double t) { return Sq(dx - a * std::cos(t)) + Sq(dy - b * std::sin(t)); };
    // Newton's method on the squared distance, from the point's own angle.
    double t = u, best = dmin * dmin, result = best;
    for (int i = 0; i < 10; ++i) {
        const double d = D(t);
        result = d;
        const double c = std::cos(t), sn = std::sin(t);
        const double d2t = 2 * a * dx * c + 2 * b * dy * sn - 2 * (a * a - b * b) * (c * c - sn * sn);
        // A vanishing second derivative would make the step explode. It does so at the centre of a
        // circle, where every angle is equally far and the radius is returned.
        if (std::fabs(d2t) <= kEps) {
            result = std::min(best, d);
            break;
        }
        // The last step overshot, so the previous, smaller value stands.
        if (best < d) {
            result = best;
            break;
        }
        const double d1t = 2 * a * dx * sn - 2 * b * dy * c - 2 * (a * a - b * b) * sn * c;
        const double step = -d1t / d2t;
        if (std::fabs(step) < 1e-7) {
            result = std::min(best, d);
            break;
        }
        t += step;
        if (t < -kEps)
            t += 2 * M_PI;
        else if (t > 2 * M_PI + kEps)
            t -= 2 * M_PI;
        best = d;
    }
    return RoundToInt(std::sqrt(result));
}

std::int32_t TextLabelLineDistance(const MapObject* text, const IntPoint* p, IntPoint* nearest) {
    IntPoint centre{};
    RectCenter(&text->u.text.box, &centre);
    return PointSegmentDistance(p, &centre, &text->u.text.lineEnd, nearest);
}

std::int32_t QuadBezierPointDistance(double t, const IntPoint* p, const IntPoint* start, const IntPoint* end,
                                     const IntPoint* control) {
    const double u = 1 - t;
    // The curve point is rounded to whole units before measuring. With start (0,0), control
    // (5,10), end (10,0) and t = 0.5 it is (5,5).
    IntPoint q{RoundToInt(u * u * start->x + 2 * t * u * control->x + t * t * end->x),
               RoundToInt(u * u * start->y + 2 * t * u * control->y + t * t * end->y)};
    return PointDistanceInt(&q, p);
}

std::int32_t ObjHitDistance(const MapObject* o, const IntPoint* p, IntPoint nearest[2]) {
    if (!o || !p) return kHitDistanceNone;
    switch (o->kind) {
        case kObjPoint: {
            IntPoint at{o->u.point.x, o->u.point.y};
            return PointDistanceInt(&at, p);
        }
        case kObjArc:
            return ArcPointDistance(&o->u.arc.rect, p, o->u.arc.start, o->u.arc.end, nearest);
        case kObjEllipse:
            return ArcPointDistance(&o->bounds, p, 0, 3600, nearest);
        case kObjText:
            return TextLabelLineDistance(o, p, nearest);
        default:
            break;
    }
    // The distance starts at kHitDistanceNone, which is also the answer when the walk visits no
    // segment.
    Walk w{p, kHitDistanceNone, nearest};
    if (o->kind == kObjPolyline && (o->u.poly.flags & kPolySmooth)) {
        ObjForEachSmoothSegment(o, SmoothStep, &w);
        return w.best;
    }
    if (o->kind == kObjFrame) {
        // A layout frame is measured as the rectangle it is.
        MapObject asRect = *o;
        // The kind is changed on a local copy, as the caller's object is const.
        asRect.kind = kObjRect;
        ObjForEachSegment(&asRect, SegmentStep, &w);
        return w.best;
    }
    ObjForEachSegment(o, SegmentStep, &w);
    return w.best;
}

int SolveQuadratic(double a, double b, double c, double roots[2]) {
    // Scaling by the sum of magnitudes leaves the roots alone and makes the kEps tests relative to
    // the size of the input. If all three are near zero, no root is reported.
    const double s = std::fabs(a) + std::fabs(b) + std::fabs(c);
    if (s <= kEps) return 0;
    a /= s;
    b /= s;
    c /= s;
    if (std::fabs(a) <= kEps) {
        if (std::fabs(b) > kEps) {
            roots[0] = -c / b;
            return 1;
        }
        return 0;
    }
    if (std::fabs(b) <= kEps) {
        if (std::fabs(c) <= kEps) {
            roots[0] = 0;
            return 1;
        }
        if ((c > 0) != (a > 0)) {
            const double r = std::sqrt(-c / a);
            roots[0] = -r;
            roots[1] = r;
            return 2;
        }
        return 0;
    }
    // Works with half of b, so the discriminant is m * m - a * c. For 1, -3, 2 the scaled values
    // are 1/6, -1/2 and 1/3, giving o = 1/144 and the roots 1 and 2.
    const double m = b / 2, o = m * m - a * c;
    if (std::fabs(a) * kEps > std::fabs(o)) {
        roots[0] = -m / a;
        return 1;
    }
    if (o >= 0) {
        const double r = std::sqrt(o);
        roots[0] = (-m - r) / a;
        roots[1] = (r - m) / a;
        return 2;
    }
    return 0;
}

// pow gives NaN for a negative base with a fractional exponent, so the sign is handled outside it.
double CubeRoot(double x) {
    if (std::fabs(x) < 1e-14) return 0;
    return x < 0 ? -std::pow(-x, 1.0 / 3) : std::pow(x, 1.0 / 3);
}

// Substituting x = y - h removes the square term and leaves y^3 + 3my + 2l = 0. The sign of r then
// decides: positive means one real root, negative three, and near zero a repeated one. For 1, -6,
// 11, -6, h is -2, m is -1/3 and l is 0, so r is negative and the roots come out as 3, 2, 1.
int SolveCubic(double roots[3], double a, double b, double c, double d) {
    if (std::fabs(a) <= kEps) return SolveQuadratic(b, c, d, roots);
    const double h = b / (3 * a), f = c / a, e = d / a;
    const double m = f / 3 - h * h;
    const double l = h * (h * h - f / 2) + e / 2;
    const double r = m * m * m + l * l;
    if (std::fabs(r) <= 1e-24) {
        if (std::fabs(m) <= kEps) {
            roots[0] = -h;
            return 1;
        }
        // Here s is the double root, and the other follows from the sum of the roots, -3h. For 1,
        // -4, 5, -2 this gives s = 1 and then 2.
        const double s = (f * h / 3 - e) / (2 * m);
        roots[0] = -2 * s - 3 * h;
        roots[1] = s;
        return 2;
    }
    if (r < 0) {
        const double k = 2 * std::sqrt(-m);
        // The clamp stops rounding from pushing the argument outside the domain of acos.
        const double phi = std::acos(std::clamp(2 * l / (m * k), -1.0, 1.0)) / 3;
        const double s3 = std::sqrt(3.0);
        roots[0] = k * std::cos(phi) - h;
        roots[1] = k * (s3 * std::sin(phi) - std::cos(phi)) / 2 - h;
        roots[2] = k * (-std::cos(phi) - s3 * std::sin(phi)) / 2 - h;
        return 3;
    }
    const double q = std::sqrt(r);
    roots[0] = CubeRoot(q - l) + CubeRoot(-l - q) - h;
    return 1;
}

int BezierCubicRootsInUnit(const double coefficients[4], double roots[3]) {
    double p[4] = {coefficients[0], coefficients[1], coefficients[2], coefficients[3]};
    bool allAbove = true, allBelow = true;
    double largest = 0;
    for (double v : p) {
        if (!(v > kEps)) allAbove = false;
        if (!(v < -kEps)) allBelow = false;
        largest = std::max(largest, std::fabs(v));
    }
    // On [0, 1] the value is a weighted average of the coefficients, so when all lie on one side
    // of zero there is no root.
    if (allAbove || allBelow) return 0;
    if (largest > 1)
        for (double& v : p) v /= largest;
    // Converts Bernstein coefficients to powers of t, the form SolveCubic takes.
    const double a = p[3] - 3 * (p[2] - p[1]) - p[0];
    const double b = 3 * (p[2] - 2 * p[1] + p[0]);
    const double c = 3 * (p[1] - p[0]);
    const double d = p[0];
    double all[3];
    int n = SolveCubic(all, a, b, c, d);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (all[i] >= -0.00001 && all[i] <= 1.00001) roots[kept++] = all[i];
    // Kept roots are not clamped, so a caller may receive a value just outside [0, 1].
    return kept;
}
