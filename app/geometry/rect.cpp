/*
 * Does the arithmetic on points and rectangles in three parallel sets, 32-bit integer, double and
 * 16-bit window, followed by the conversions between those spaces and some vector helpers. The
 * functions work on storage the caller passes in; nothing outlives a call but a fixed tolerance
 * table. A rectangle is held by its low and high edges, and an empty one has them inverted, so a
 * bounding box is built by emptying a rectangle and then extending or uniting it. Conversions into
 * a narrower space clamp before they round or cast, so a far coordinate lands on the limit instead
 * of wrapping.
 */
#include "geometry/rect.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/utils.h"

namespace {
// Equal values and NaN fail the comparison and stay where they are, so normalizing does not remove
// a NaN edge.
template <class T>
void SwapIfLess(T& lo, T& hi) {
    if (hi < lo) std::swap(lo, hi);
}

// An unknown range code gets the screen limits. The output range widens the upper limit alone; the
// lower one is the same for both.
void WinRange(int range, double* lo, double* hi) {
    if (range == kWinRangeFull) {
        *lo = -32768.0;
        *hi = 32767.0;
    } else {
        *lo = kWinCoordMin;
        *hi = range == kWinRangeOutput ? kWinCoordMaxOutput : kWinCoordMaxScreen;
    }
}

std::int16_t ToWin(double v, double lo, double hi) {
    // std::clamp hands a NaN back unchanged, and casting that to an integer is undefined, so NaN
    // becomes 0 first. Zero lies in each of the ranges.
    if (std::isnan(v)) v = 0.0;
    v = std::clamp(v, lo, hi);
    return static_cast<std::int16_t>(RoundToInt(v));
}
}  // namespace

// ---- integer ----

void RectSet(IntRect* r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    r->x1 = x1;
    r->y1 = y1;
    r->x2 = x2;
    r->y2 = y2;
}
// Must not be applied to a rectangle fresh from RectSetEmpty: swapping its inverted edges would
// turn it into the largest rectangle there is.
void RectNormalize(IntRect* r) {
    SwapIfLess(r->x1, r->x2);
    SwapIfLess(r->y1, r->y2);
}
void RectFromPoints(IntRect* r, const IntPoint* a, const IntPoint* b) {
    RectSet(r, a->x, a->y, b->x, b->y);
    RectNormalize(r);
}
// Disjoint inputs leave inverted edges, which RectIsEmpty reports: x ranges 0..10 and 20..30 give
// x1 = 20 and x2 = 10.
void RectIntersect(IntRect* r, const IntRect* o) {
    r->x1 = std::max(r->x1, o->x1);
    r->y1 = std::max(r->y1, o->y1);
    r->x2 = std::min(r->x2, o->x2);
    r->y2 = std::min(r->y2, o->y2);
}
void RectSetEmpty(IntRect* r) {
    RectSet(r, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
}
// Strict comparisons: a rectangle of no width or no height, such as the bounds of a single point
// or a horizontal line, counts as empty too.
Flag16 RectIsEmpty(const IntRect* r) {
    return !(r->x1 < r->x2 && r->y1 < r->y2);
}
Flag16 RectIsZero(const IntRect* r) {
    return r->x1 == 0 && r->y1 == 0 && r->x2 == 0 && r->y2 == 0;
}
// Edges are closed, so rectangles that merely touch overlap, although their RectIntersect result
// is empty by RectIsEmpty.
Flag16 RectsOverlap(const IntRect* a, const IntRect* b) {
    return a->x1 <= b->x2 && b->x1 <= a->x2 && a->y1 <= b->y2 && b->y1 <= a->y2;
}
Flag16 RectIsInside(const IntRect* in, const IntRect* out) {
    return in->x1 >= out->x1 && in->x2 <= out->x2 && in->y1 >= out->y1 && in->y2 <= out->y2;
}
Flag16 RectContainsPoint(const IntRect* r, const IntPoint* p) {
    return r->x1 <= p->x && p->x <= r->x2 && r->y1 <= p->y && p->y <= r->y2;
}
static std::int32_t Mid32(std::int32_t a, std::int32_t b) {
    std::int32_t sum = AddLongSat(a, b);
    // A sum that reads as a 32-bit limit may have been cut, so the midpoint is worked out again in
    // 64 bits: 2,000,000,000 and 2,100,000,000 give 2,050,000,000.
    if (sum == INT32_MIN || sum == INT32_MAX)
        return static_cast<std::int32_t>(a + (static_cast<std::int64_t>(b) - a) / 2);
    // Division truncates toward zero: -3 and 0 give -1, not -2.
    return sum / 2;
}
void PointMidpoint(const IntPoint* a, const IntPoint* b, IntPoint* out) {
    // Both coordinates are computed before the store, so `out` may be one of the inputs.
    IntPoint m{Mid32(a->x, b->x), Mid32(a->y, b->y)};
    *out = m;
}
void RectCenter(const IntRect* r, IntPoint* out) {
    IntPoint a{r->x1, r->y1}, b{r->x2, r->y2};
    PointMidpoint(&a, &b, out);
}
// The subtraction is plain 32-bit: edges within +-1,000,000,000 give at most 2,000,000,000, which
// still fits.
void RectSize(const IntRect* r, std::int32_t* w, std::int32_t* h) {
    if (w) *w = r->x2 - r->x1;
    if (h) *h = r->y2 - r->y1;
}
void RectCorners(const IntRect* r, IntPoint out[4]) {
    out[0] = {r->x1, r->y1};
    out[1] = {r->x1, r->y2};
    out[2] = {r->x2, r->y2};
    out[3] = {r->x2, r->y1};
}
void RectInflate(IntRect* r, std::int32_t dx, std::int32_t dy) {
    r->x1 = AddClampBillion(r->x1, -dx);
    r->y1 = AddClampBillion(r->y1, -dy);
    r->x2 = AddClampBillion(r->x2, dx);
    r->y2 = AddClampBillion(r->y2, dy);
    // Shrinking by more than half the size makes the edges cross, and normalizing swaps them:
    // 0..10 inflated by -8 becomes 8..2 and comes out as 2..8, not as an empty rectangle.
    RectNormalize(r);
}
void RectAroundPoint(IntRect* r, const IntPoint* p, std::int32_t dx, std::int32_t dy) {
    RectSet(r, AddClampBillion(p->x, -dx), AddClampBillion(p->y, -dy), AddClampBillion(p->x, dx),
            AddClampBillion(p->y, dy));
    // Needed for negative distances, which would otherwise give inverted edges.
    RectNormalize(r);
}
void RectOffset(IntRect* r, std::int32_t dx, std::int32_t dy) {
    r->x1 = AddClampBillion(r->x1, dx);
    r->x2 = AddClampBillion(r->x2, dx);
    r->y1 = AddClampBillion(r->y1, dy);
    r->y2 = AddClampBillion(r->y2, dy);
}
void PointsOffset(IntPoint* pts, int count, std::int32_t dx, std::int32_t dy) {
    for (int i = 0; i < count; ++i) {
        pts[i].x = AddClampBillion(pts[i].x, dx);
        pts[i].y = AddClampBillion(pts[i].y, dy);
    }
}

// ---- double ----

void DRectSet(DRect* r, double x1, double y1, double x2, double y2) {
    *r = DRect{x1, y1, x2, y2};
}
void DRectNormalize(DRect* r) {
    SwapIfLess(r->x1, r->x2);
    SwapIfLess(r->y1, r->y2);
}
void DRectFromPoints(DRect* r, const DPoint* a, const DPoint* b) {
    DRectSet(r, a->x, a->y, b->x, b->y);
    DRectNormalize(r);
}
void DRectIntersect(DRect* r, const DRect* o) {
    r->x1 = std::max(r->x1, o->x1);
    r->y1 = std::max(r->y1, o->y1);
    r->x2 = std::min(r->x2, o->x2);
    r->y2 = std::min(r->y2, o->y2);
}
void DRectSetEmpty(DRect* r) {
    // The low value is -DBL_MAX because DBL_MIN is the smallest positive normal number, not the
    // most negative one.
    DRectSet(r, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
}
// The edge of `r` stands first in each min and max, so a NaN in `o` fails the comparison and
// leaves `r` as it was. DRectExtendByPoint therefore ignores a NaN coordinate.
void DRectUnion(DRect* r, const DRect* o) {
    r->x1 = std::min(r->x1, o->x1);
    r->y1 = std::min(r->y1, o->y1);
    r->x2 = std::max(r->x2, o->x2);
    r->y2 = std::max(r->y2, o->y2);
}
void DRectExtendByPoint(DRect* r, const DPoint* p) {
    DRect d{p->x, p->y, p->x, p->y};
    DRectUnion(r, &d);
}
Flag16 DRectIsEmpty(const DRect* r) {
    // Written as a negation so that a NaN edge also makes the rectangle empty.
    return !(r->x1 < r->x2 && r->y1 < r->y2);
}
Flag16 DRectIsZero(const DRect* r) {
    return r->x1 == 0 && r->y1 == 0 && r->x2 == 0 && r->y2 == 0;
}
Flag16 DRectIsInside(const DRect* in, const DRect* out) {
    return in->x1 >= out->x1 && in->x2 <= out->x2 && in->y1 >= out->y1 && in->y2 <= out->y2;
}
Flag16 DRectContainsPoint(const DRect* r, const DPoint* p) {
    return r->x1 <= p->x && p->x <= r->x2 && r->y1 <= p->y && p->y <= r->y2;
}
void DPointClampToRect(DPoint* p, const DRect* r) {
    // The low edge is applied last, so it wins when the rectangle is inverted, and a NaN
    // coordinate ends up on it.
    p->x = std::max(r->x1, std::min(p->x, r->x2));
    p->y = std::max(r->y1, std::min(p->y, r->y2));
}
void DPointMidpoint(const DPoint* a, const DPoint* b, DPoint* out) {
    DPoint m{(a->x + b->x) * 0.5, (a->y + b->y) * 0.5};
    *out = m;
}
void DRectCenter(const DRect* r, DPoint* out) {
    DPoint a{r->x1, r->y1}, b{r->x2, r->y2};
    DPointMidpoint(&a, &b, out);
}
void DRectSize(const DRect* r, double* w, double* h) {
    if (w) *w = r->x2 - r->x1;
    if (h) *h = r->y2 - r->y1;
}
void DRectCorners(const DRect* r, DPoint out[4]) {
    out[0] = {r->x1, r->y1};
    out[1] = {r->x1, r->y2};
    out[2] = {r->x2, r->y2};
    out[3] = {r->x2, r->y1};
}
void DRectInflate(DRect* r, double dx, double dy) {
    DRectSet(r, r->x1 - dx, r->y1 - dy, r->x2 + dx, r->y2 + dy);
    DRectNormalize(r);
}
void DRectAroundPoint(DRect* r, const DPoint* p, double dx, double dy) {
    DRectSet(r, p->x - dx, p->y - dy, p->x + dx, p->y + dy);
    DRectNormalize(r);
}
void DRectOffset(DRect* r, double dx, double dy) {
    r->x1 += dx;
    r->x2 += dx;
    r->y1 += dy;
    r->y2 += dy;
}
void DPointsOffset(DPoint* pts, int count, double dx, double dy) {
    for (int i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
}

// ---- window ----

void WRectIntersect(PwlRect* r, const PwlRect* o) {
    r->left = std::max(r->left, o->left);
    r->top = std::max(r->top, o->top);
    r->right = std::min(r->right, o->right);
    r->bottom = std::min(r->bottom, o->bottom);
}
void WRectSetEmpty(PwlRect* r) {
    r->left = 32767;
    r->top = 32767;
    r->right = -32768;
    r->bottom = -32768;
}
void WRectUnion(PwlRect* r, const PwlRect* o) {
    r->left = std::min(r->left, o->left);
    r->top = std::min(r->top, o->top);
    r->right = std::max(r->right, o->right);
    r->bottom = std::max(r->bottom, o->bottom);
}
void WRectExtendByPoint(PwlRect* r, const PwlPoint* p) {
    // Window structures put the vertical value first: a point is {v, h} and a rectangle {top,
    // left, bottom, right}.
    PwlRect d{p->v, p->h, p->v, p->h};
    WRectUnion(r, &d);
}
Flag16 WRectIsEmpty(const PwlRect* r) {
    return !(r->left < r->right && r->top < r->bottom);
}
Flag16 WRectIsInside(const PwlRect* in, const PwlRect* out) {
    return in->left >= out->left && in->right <= out->right && in->top >= out->top &&
           in->bottom <= out->bottom;
}
void WPointMidpoint(const PwlPoint* a, const PwlPoint* b, PwlPoint* out) {
    // The 16-bit operands are added as int, so 32767 + 32767 does not overflow before the halving
    // brings it back into range.
    PwlPoint m{static_cast<std::int16_t>((a->v + b->v) / 2), static_cast<std::int16_t>((a->h + b->h) / 2)};
    *out = m;
}
void WRectCenter(const PwlRect* r, PwlPoint* out) {
    PwlPoint a{r->top, r->left}, b{r->bottom, r->right};
    WPointMidpoint(&a, &b, out);
}
void WRectCorners(const PwlRect* r, PwlPoint out[4]) {
    out[0] = {r->top, r->left};
    out[1] = {r->bottom, r->left};
    out[2] = {r->bottom, r->right};
    out[3] = {r->top, r->right};
}
void WRectInflate(PwlRect* r, std::int16_t dx, std::int16_t dy) {
    r->left = AddShortSat(r->left, static_cast<std::int16_t>(-dx));
    r->top = AddShortSat(r->top, static_cast<std::int16_t>(-dy));
    r->right = AddShortSat(r->right, dx);
    r->bottom = AddShortSat(r->bottom, dy);
    // As in RectInflate, edges that crossed through shrinking are swapped back.
    SwapIfLess(r->left, r->right);
    SwapIfLess(r->top, r->bottom);
}
void WPointsOffset(PwlPoint* pts, int count, std::int16_t dx, std::int16_t dy) {
    for (int i = 0; i < count; ++i) {
        pts[i].h = AddShortSat(pts[i].h, dx);
        pts[i].v = AddShortSat(pts[i].v, dy);
    }
}

// ---- conversions ----

std::int32_t ClampToCoord(double v) {
    if (std::isnan(v)) return 0;
    // Clamping comes before rounding so that infinities and huge values are already within range
    // when they turn into an integer.
    v = std::clamp(v, -static_cast<double>(kCoordLimit), static_cast<double>(kCoordLimit));
    return RoundToInt(v);
}
void DPointsToInt(const DPoint* pts, IntPoint* out, int count) {
    for (int i = 0; i < count; ++i) {
        IntPoint p{ClampToCoord(pts[i].x), ClampToCoord(pts[i].y)};
        out[i] = p;
    }
}
// Edges round to the nearest unit, not outward, so the result can be slightly smaller than the
// source: 0.4..9.4 becomes 0..9. An inverted, empty rectangle stays inverted.
void DoubleRectToIntRect(const DRect* r, IntRect* out) {
    IntRect o{ClampToCoord(r->x1), ClampToCoord(r->y1), ClampToCoord(r->x2), ClampToCoord(r->y2)};
    *out = o;
}
void IntPointsToDouble(const IntPoint* pts, DPoint* out, int count) {
    for (int i = 0; i < count; ++i) {
        DPoint p{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
        out[i] = p;
    }
}
void RectToDRect(const IntRect* r, DRect* out) {
    DRectSet(out, r->x1, r->y1, r->x2, r->y2);
}
void DPointsToWindowPoints(const DPoint* pts, PwlPoint* out, int count, int range) {
    double lo, hi;
    WinRange(range, &lo, &hi);
    for (int i = 0; i < count; ++i) {
        // y goes to v and x to h, hence the swapped order.
        PwlPoint p{ToWin(pts[i].y, lo, hi), ToWin(pts[i].x, lo, hi)};
        out[i] = p;
    }
}
void DRectToWindowRect(const DRect* r, PwlRect* out, int range) {
    double lo, hi;
    WinRange(range, &lo, &hi);
    // A rectangle wholly beyond the range collapses onto the limit: x from 20000 to 30000 on the
    // screen range becomes 12000..12000, which WRectIsEmpty reports.
    PwlRect o{ToWin(r->y1, lo, hi), ToWin(r->x1, lo, hi), ToWin(r->y2, lo, hi), ToWin(r->x2, lo, hi)};
    *out = o;
}
void IntPointsToWindowPoints(const IntPoint* pts, PwlPoint* out, int count, int* outCount, int range) {
    double lo, hi;
    WinRange(range, &lo, &hi);
    // The limits are whole numbers, so integers clamp as integers (ToWin's
    // answer, without the round trip through a double).
    const auto ilo = static_cast<std::int32_t>(lo), ihi = static_cast<std::int32_t>(hi);
    auto win = [ilo, ihi](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, ilo, ihi)); };
    // Counts the points written. Without `outCount` nothing is dropped and it stays equal to i, so
    // output and input indexes match; with it, (13000, 5) and (14000, 5) both clamp to (12000, 5)
    // on the screen range and are written once.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        PwlPoint p{win(pts[i].y), win(pts[i].x)};
        // Repeated vertices after clamping confuse the window layer's polylines.
        if (outCount && n > 0 && out[n - 1].v == p.v && out[n - 1].h == p.h) continue;
        out[n++] = p;
    }
    if (outCount) *outCount = n;
}
void RectToWindowRect(const IntRect* r, PwlRect* out, int range) {
    DRect d;
    // A double holds any 32-bit integer exactly, so the detour loses nothing.
    RectToDRect(r, &d);
    DRectToWindowRect(&d, out, range);
}
void WPointsToDouble(const PwlPoint* pts, DPoint* out, int count) {
    for (int i = 0; i < count; ++i) {
        DPoint p{static_cast<double>(pts[i].h), static_cast<double>(pts[i].v)};
        out[i] = p;
    }
}
void WPointsToInt(const PwlPoint* pts, IntPoint* out, int count) {
    for (int i = 0; i < count; ++i) {
        IntPoint p{pts[i].h, pts[i].v};
        out[i] = p;
    }
}
void WRectToDRect(const PwlRect* r, DRect* out) {
    DRectSet(out, r->left, r->top, r->right, r->bottom);
}
void WindowRectToRect(const PwlRect* r, IntRect* out) {
    RectSet(out, r->left, r->top, r->right, r->bottom);
}

// ---- vectors ----

void PointsDelta(const IntPoint* a, const IntPoint* b, DPoint* out) {
    // Widened before subtracting, since the difference of two 32-bit values can need 33 bits.
    out->x = static_cast<double>(a->x) - b->x;
    out->y = static_cast<double>(a->y) - b->y;
}
double DVectorDot(const DPoint* u, const DPoint* v) {
    return u->x * v->x + u->y * v->y;
}

// Solves a1 + t*u = b1 + s*v by cross products. For (0,0)-(10,0) and (5,-5)-(5,5), den is 100 and
// t and s are both 0.5, so the point is (5,0).
Flag16 IntersectSegments(const DPoint* a1, const DPoint* a2, const DPoint* b1, const DPoint* b2,
                         DPoint* out) {
    double ux = a2->x - a1->x, uy = a2->y - a1->y;
    double vx = b2->x - b1->x, vy = b2->y - b1->y;
    double wx = b1->x - a1->x, wy = b1->y - a1->y;
    double den = vy * ux - vx * uy;
    double extent = std::fabs(ux) + std::fabs(uy);
    // The threshold grows with the square of the first segment's extent, as the cross product does
    // with scale. Parallel segments answer 0 even when they overlap, and so do zero-length ones,
    // which would otherwise divide by zero.
    if (std::fabs(den) <= extent * extent * 1e-10) return 0;
    double t = (vy * wx - wy * vx) / den;
    double s = (uy * wx - wy * ux) / den;
    if (t < 0.0 || t > 1.0 || s < 0.0 || s > 1.0) return 0;
    if (out) {
        out->x = a1->x + t * ux;
        out->y = a1->y + t * uy;
    }
    return 1;
}

// Compares mantissas, so the tolerance is relative to size. Index n allows a difference below
// 10^-(n+1): with index 2, 1000 and 1000.5 have mantissas 0.97656 and 0.97705 and are equal; with
// index 3 they are not.
Flag16 DoublesNearlyEqual(double a, double b, int index) {
    if (a == b) return 1;
    // An index outside the table falls back to the strictest tolerance.
    if (index < 0 || index > 14) index = 14;
    int ea = 0, eb = 0;
    double ma = std::frexp(a, &ea), mb = std::frexp(b, &eb);
    // Mantissas compare only under one exponent, so values on two sides of a power of two, such as
    // 0.9999999 and 1.0, differ however close they are.
    if (ea != eb) return 0;
    // The tolerances, worked out once: a comparison runs per row of a query.
    static const auto kTolerance = [] {
        std::array<double, 15> t{};
        for (int i = 0; i < 15; ++i) t[static_cast<std::size_t>(i)] = std::pow(10.0, -(i + 1));
        return t;
    }();
    return std::fabs(ma - mb) < kTolerance[static_cast<std::size_t>(index)];
}
Flag16 DoublesNearlyEqualDefault(double a, double b) {
    return DoublesNearlyEqual(a, b, 14);
}
