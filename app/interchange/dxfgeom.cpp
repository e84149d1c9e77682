/*
 * Turns DXF placement and curve data into plane affine maps and lists of points. The maps come
 * from an extrusion direction or an insert's numbers, are chained with DxfCompose and are tested
 * with DxfIsSimilarity, which tells a caller whether circles stay round under them. The curve
 * functions append to the caller's vector; bulges, arcs and ellipses share one step rule, while
 * splines are sampled evenly over their knot range. A spline known only by the points it passes
 * through is first solved for control points and knots, which can then be handed to the sampler.
 * No state is kept between calls.
 */
#include "interchange/dxfgeom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Curves are cut into chords of at most this many degrees.
constexpr double kStepDegrees = 5.0;

int Steps(double sweepDegrees) {
    // Bounded before it becomes a count: a drawing may give any sweep, not a number at all.
    const double n = std::ceil(std::fabs(sweepDegrees) / kStepDegrees);
    // The test is negated so that a NaN, which fails every comparison, gives one chord just as a
    // zero sweep does. A sweep of 12 degrees gives ceil(2.4) = 3.
    if (!(n >= 1)) return 1;
    return n >= 720 ? 720 : static_cast<int>(n);
}

}  // namespace

// The inner map's constants pass through the outer's linear part before the outer's own are added,
// so order matters: moving by 1 and then doubling takes 0 to 2, the other way round to 1.
DxfAffine DxfCompose(const DxfAffine& o, const DxfAffine& i) {
    DxfAffine r;
    r.a = o.a * i.a + o.b * i.d;
    r.b = o.a * i.b + o.b * i.e;
    r.c = o.a * i.c + o.b * i.f + o.c;
    r.d = o.d * i.a + o.e * i.d;
    r.e = o.d * i.b + o.e * i.e;
    r.f = o.d * i.c + o.e * i.f + o.f;
    return r;
}

DxfAffine DxfInverse(const DxfAffine& m) {
    double det = m.Det();
    DxfAffine r;
    // r still holds the identity from its member defaults, so a map that flattens the plane, or
    // has no finite determinant, returns the identity with no sign of failure.
    if (det == 0 || !std::isfinite(det)) return r;
    r.a = m.e / det;
    r.b = -m.b / det;
    r.d = -m.d / det;
    r.e = m.a / det;
    r.c = -(r.a * m.c + r.b * m.f);
    r.f = -(r.d * m.c + r.e * m.f);
    return r;
}

DxfAffine DxfOcsToWorld(double nx, double ny, double nz, double z) {
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 1e-12) || !std::isfinite(len)) {
        nx = 0, ny = 0, nz = 1;
        len = 1;
    }
    nx /= len, ny /= len, nz /= len;
    DxfAffine m;
    if (std::fabs(nx) < 1e-12 && std::fabs(ny) < 1e-12 && nz > 0) return m;
    // The arbitrary axis rule: x from world y or z crossed with the normal.
    double ax, ay, az;
    // The limit applies to the unit normal, hence the division first. Close to the z axis, world z
    // is almost parallel to the normal and their cross product loses its direction, so y is used.
    // The normal (0,0,-1) gives the x axis (-1,0,0) and the y axis (0,1,0): a mirror in x.
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
        ax = nz, ay = 0, az = -nx;  // (0,1,0) x N
    } else {
        ax = -ny, ay = nx, az = 0;  // (0,0,1) x N
    }
    double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al, ay /= al, az /= al;
    // y = N x Ax
    double bx = ny * az - nz * ay, by = nz * ax - nx * az;
    // Only the world x and y of the two axes are kept, a view straight down. Elevation shifts the
    // plane along its normal, so only a tilted plane moves.
    m.a = ax, m.b = bx, m.c = z * nx;
    m.d = ay, m.e = by, m.f = z * ny;
    return m;
}

// With insertion (10,0), scale 2, a turn of 90 degrees and base (1,0), the block point (2,0) lies
// 1 from the base, 2 after scaling, turns upwards and lands on (10,2).
DxfAffine DxfInsertMap(DPoint insertion, double sx, double sy, double degrees, DPoint base, DPoint offset) {
    double t = degrees * std::numbers::pi / 180.0;
    double c = std::cos(t), s = std::sin(t);
    DxfAffine m;
    m.a = c * sx, m.b = -s * sy;
    m.d = s * sx, m.e = c * sy;
    // p -> insertion + R (offset + S (p - base)): an array's offset is turned, not scaled.
    m.c = insertion.x + c * offset.x - s * offset.y - (m.a * base.x + m.b * base.y);
    m.f = insertion.y + s * offset.x + c * offset.y - (m.d * base.x + m.e * base.y);
    return m;
}

bool DxfIsSimilarity(const DxfAffine& m, double* scale, double* turnDegrees, bool* mirrored) {
    double det = m.Det();
    if (det == 0 || !std::isfinite(det)) return false;
    double tol = 1e-9 * (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.d) + std::fabs(m.e));
    // A turn with uniform scale has a = e and b = -d, a mirrored one a = -e and b = d. Scales of
    // -1 both ways therefore count as a half turn, not a mirror. The outputs are written only when
    // the result is true.
    bool rotation = std::fabs(m.a - m.e) <= tol && std::fabs(m.b + m.d) <= tol;
    bool reflection = std::fabs(m.a + m.e) <= tol && std::fabs(m.b - m.d) <= tol;
    if (!rotation && !reflection) return false;
    *scale = std::sqrt(std::fabs(det));
    *turnDegrees = std::atan2(m.d, m.a) * 180.0 / std::numbers::pi;
    *mirrored = !rotation;
    return true;
}

// From (0,0) to (2,0) with bulge 1, theta is pi, the radius 1 and h 0, so the centre is (1,0); the
// angles run from pi to 2 pi and pass (1,-1), right of the direction of travel.
void DxfBulgePoints(DPoint p1, DPoint p2, double bulge, std::vector<DPoint>* out) {
    double dx = p2.x - p1.x, dy = p2.y - p1.y;
    double chord = std::sqrt(dx * dx + dy * dy);
    // These cases are drawn straight: a zero bulge would divide by sin(0) in the radius, and a
    // zero chord has no normal.
    if (bulge == 0 || !std::isfinite(bulge) || chord == 0) {
        out->push_back(p2);
        return;
    }
    // The included angle is four times the arctangent of the bulge.
    double theta = 4.0 * std::atan(bulge);
    double radius = chord / (2.0 * std::sin(std::fabs(theta) / 2.0));
    double mx = (p1.x + p2.x) / 2, my = (p1.y + p2.y) / 2;
    // Distance from the chord's middle to the centre, to the left for a positive bulge.
    double h = radius * std::cos(theta / 2.0);
    // The left normal, flipped by the sign for a negative bulge. Past a half circle cos(theta / 2)
    // is negative, so h moves the centre to the other side by itself.
    double nx = -dy / chord, ny = dx / chord;
    double sign = bulge > 0 ? 1 : -1;
    DPoint centre{mx + sign * h * nx, my + sign * h * ny};
    double a1 = std::atan2(p1.y - centre.y, p1.x - centre.x);
    int n = Steps(theta * 180.0 / std::numbers::pi);
    for (int i = 1; i < n; ++i) {
        double a = a1 + theta * i / n;
        out->push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    out->push_back(p2);
}

void DxfArcPoints(DPoint c, double r, double startDeg, double endDeg, std::vector<DPoint>* out) {
    // The sweep ends up above 0 and at most 360: 350 to 10 is -340, hence 20 degrees, 4 chords and
    // 5 points. Equal angles, or 0 to 360, give a full circle whose last point repeats the first;
    // callers that want a ring pop it.
    double sweep = std::fmod(endDeg - startDeg, 360.0);
    if (sweep <= 0) sweep += 360.0;
    int n = Steps(sweep);
    for (int i = 0; i <= n; ++i) {
        double a = (startDeg + sweep * i / n) * std::numbers::pi / 180.0;
        out->push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
}

void DxfEllipsePoints(DPoint c, DPoint major, DPoint minor, double start, double end,
                      std::vector<DPoint>* out) {
    double sweep = std::fmod(end - start, 2 * std::numbers::pi);
    // A full turn leaves about zero after fmod and is read as the whole ellipse; the small limit
    // catches rounding.
    if (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
    int n = Steps(sweep * 180.0 / std::numbers::pi);
    for (int i = 0; i <= n; ++i) {
        double t = start + sweep * i / n;
        double ct = std::cos(t), st = std::sin(t);
        out->push_back({c.x + major.x * ct + minor.x * st, c.y + major.y * ct + minor.y * st});
    }
}

bool DxfSplinePoints(int degree, const std::vector<DPoint>& control, const std::vector<double>& knots,
                     const std::vector<double>& weights, std::vector<DPoint>* out) {
    const int n = static_cast<int>(control.size());
    if (degree < 1 || degree > 10 || n < degree + 1) return false;
    std::vector<double> k = knots;
    if (static_cast<int>(k.size()) != n + degree + 1) {
        // Missing or broken knots: a clamped uniform vector.
        k.assign(static_cast<std::size_t>(n + degree + 1), 0.0);
        // Five control points at degree 3 get 0 0 0 0 1 2 2 2 2, so the curve starts and ends on
        // its outer control points.
        for (int i = 0; i < n + degree + 1; ++i)
            k[static_cast<std::size_t>(i)] = i <= degree ? 0 : i >= n ? n - degree : i - degree;
    }
    // The span search and the divisions below rely on knots that never decrease; the negated test
    // refuses NaN as well.
    for (std::size_t i = 1; i < k.size(); ++i)
        if (!(k[i] >= k[i - 1])) return false;
    bool rational = static_cast<int>(weights.size()) == n;
    double t0 = k[static_cast<std::size_t>(degree)], t1 = k[static_cast<std::size_t>(n)];
    if (!(t1 > t0)) return false;
    const int samples = std::clamp(n * 8, 16, 4000);
    std::vector<double> wx(static_cast<std::size_t>(degree + 1)), wy(wx.size()), ww(wx.size());
    for (int s = 0; s <= samples; ++s) {
        double t = t0 + (t1 - t0) * s / samples;
        // The knot span holding t (the last span for the end).
        int span = degree;
        while (span < n - 1 && t >= k[static_cast<std::size_t>(span + 1)]) ++span;
        // De Boor on homogeneous points.
        for (int j = 0; j <= degree; ++j) {
            const DPoint& p = control[static_cast<std::size_t>(span - degree + j)];
            double w = rational ? weights[static_cast<std::size_t>(span - degree + j)] : 1.0;
            if (!(w > 0)) w = 1.0;
            wx[static_cast<std::size_t>(j)] = p.x * w;
            wy[static_cast<std::size_t>(j)] = p.y * w;
            ww[static_cast<std::size_t>(j)] = w;
        }
        for (int r = 1; r <= degree; ++r) {
            // j runs downwards because entry j still needs entry j - 1 from the round before.
            for (int j = degree; j >= r; --j) {
                int i = span - degree + j;
                double lo = k[static_cast<std::size_t>(i)],
                       hi = k[static_cast<std::size_t>(i + degree - r + 1)];
                double alpha = hi > lo ? (t - lo) / (hi - lo) : 0.0;
                auto J = static_cast<std::size_t>(j);
                wx[J] = (1 - alpha) * wx[J - 1] + alpha * wx[J];
                wy[J] = (1 - alpha) * wy[J - 1] + alpha * wy[J];
                ww[J] = (1 - alpha) * ww[J - 1] + alpha * ww[J];
            }
        }
        auto D = static_cast<std::size_t>(degree);
        // Points already appended stay in out when this returns false, so callers must clear or
        // replace them.
        if (!(ww[D] > 0)) return false;
        out->push_back({wx[D] / ww[D], wy[D] / ww[D]});
    }
    return true;
}

namespace {

// The nonzero basis functions N(span - degree .. span) at t.
void Basis(int span, double t, int degree, const std::vector<double>& k, double* out) {
    // Raises the degree step by step in out, which must hold degree + 1 numbers; within the span
    // they sum to 1. At degree 1, a quarter of the way through the span, out becomes 0.75 and
    // 0.25.
    std::vector<double> left(static_cast<std::size_t>(degree + 1)), right(left.size());
    out[0] = 1.0;
    for (int j = 1; j <= degree; ++j) {
        left[static_cast<std::size_t>(j)] = t - k[static_cast<std::size_t>(span + 1 - j)];
        right[static_cast<std::size_t>(j)] = k[static_cast<std::size_t>(span + j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            double denom = right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
            double temp = denom != 0 ? out[r] / denom : 0.0;
            out[r] = saved + right[static_cast<std::size_t>(r + 1)] * temp;
            saved = left[static_cast<std::size_t>(j - r)] * temp;
        }
        out[j] = saved;
    }
}

}  // namespace

namespace {

// Solves the banded system a x = b (half-width `band`) in place, without pivoting.
bool SolveBanded(int size, int band, std::vector<double>* a, std::vector<double>* bx, std::vector<double>* by,
                 std::vector<DPoint>* x) {
    // The band is stored row by row with the diagonal in column `band`, so at() may only be asked
    // for cells with |col - row| <= band. The elimination uses up a, bx and by.
    const int width = 2 * band + 1;
    auto at = [&](int row, int col) -> double& {
        return (*a)[static_cast<std::size_t>(row * width + (col - row + band))];
    };
    for (int c = 0; c < size; ++c) {
        double pivot = at(c, c);
        // Rows are not exchanged, which would spill outside the band, so a vanishing pivot ends
        // the attempt.
        if (std::fabs(pivot) < 1e-14) return false;
        for (int r = c + 1; r <= std::min(size - 1, c + band); ++r) {
            double f = at(r, c) / pivot;
            if (f == 0) continue;
            for (int j = c; j <= std::min(size - 1, c + band); ++j) at(r, j) -= f * at(c, j);
            (*bx)[static_cast<std::size_t>(r)] -= f * (*bx)[static_cast<std::size_t>(c)];
            (*by)[static_cast<std::size_t>(r)] -= f * (*by)[static_cast<std::size_t>(c)];
        }
    }
    x->assign(static_cast<std::size_t>(size), DPoint{0, 0});
    for (int r = size - 1; r >= 0; --r) {
        double sx = (*bx)[static_cast<std::size_t>(r)], sy = (*by)[static_cast<std::size_t>(r)];
        for (int j = r + 1; j <= std::min(size - 1, r + band); ++j) {
            sx -= at(r, j) * (*x)[static_cast<std::size_t>(j)].x;
            sy -= at(r, j) * (*x)[static_cast<std::size_t>(j)].y;
        }
        (*x)[static_cast<std::size_t>(r)] = {sx / at(r, r), sy / at(r, r)};
    }
    for (const DPoint& p : *x)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

double Cross(DPoint a, DPoint b) {
    return a.x * b.y - a.y * b.x;
}

// The unit tangent at a point of the fit by the five-point rule, the chords
// beyond either end extrapolated.
DPoint Tangent(const std::vector<DPoint>& q, int k) {
    // q holds the chords with two extrapolated at each end: chord k is q[k + 2].
    DPoint a = q[static_cast<std::size_t>(k)], b = q[static_cast<std::size_t>(k + 1)],
           c = q[static_cast<std::size_t>(k + 2)], d = q[static_cast<std::size_t>(k + 3)];
    // The straighter side gets the weight: when a and b are parallel, w1 and alpha are 0 and the
    // tangent follows b. With both sides straight, b and c are averaged.
    double w1 = std::fabs(Cross(a, b)), w2 = std::fabs(Cross(c, d));
    double alpha = w1 + w2 > 0 ? w1 / (w1 + w2) : 0.5;
    DPoint v{(1 - alpha) * b.x + alpha * c.x, (1 - alpha) * b.y + alpha * c.y};
    double len = std::hypot(v.x, v.y);
    return len > 0 ? DPoint{v.x / len, v.y / len} : DPoint{0, 0};
}

}  // namespace

bool DxfSplineThrough(int degree, const std::vector<DPoint>& fit, std::vector<DPoint>* control,
                      std::vector<double>* knots) {
    const int n = static_cast<int>(fit.size()) - 1;
    // n is the index of the last point. A cubic takes its two missing conditions from end tangents
    // and works from two points; other degrees need degree + 1.
    if (degree < 1 || n < 1 || (degree != 3 && n < degree)) return false;
    std::vector<double> u(static_cast<std::size_t>(n + 1), 0.0);
    double total = 0;
    for (int i = 1; i <= n; ++i) {
        const DPoint &p = fit[static_cast<std::size_t>(i)], &o = fit[static_cast<std::size_t>(i - 1)];
        total += std::hypot(p.x - o.x, p.y - o.y);
        u[static_cast<std::size_t>(i)] = total;
    }
    if (!(total > 0) || !std::isfinite(total)) return false;
    for (double& v : u) v /= total;
    u[static_cast<std::size_t>(n)] = 1.0;
    // Repeated neighbouring points give equal parameters, which would ask for the same parameter
    // twice and make the system singular.
    for (int i = 1; i <= n; ++i)
        if (!(u[static_cast<std::size_t>(i)] > u[static_cast<std::size_t>(i - 1)])) return false;
    std::vector<double>& k = *knots;
    std::vector<double> basis(static_cast<std::size_t>(degree + 1));
    if (degree == 3) {
        // A cubic through the points with the end tangents of the five-point
        // rule, at the length of the whole: two more control points than points.
        std::vector<DPoint> q(static_cast<std::size_t>(n + 4));
        // Real chords take places 2 to n + 1; two places at each end are left for the extrapolated
        // chords that Tangent reads.
        for (int i = 1; i <= n; ++i) {
            const DPoint &p = fit[static_cast<std::size_t>(i)], &o = fit[static_cast<std::size_t>(i - 1)];
            q[static_cast<std::size_t>(i + 1)] = {p.x - o.x, p.y - o.y};
        }
        auto extrapolate = [&](int to, int from1, int from2) {
            const DPoint &a = q[static_cast<std::size_t>(from1)], &b = q[static_cast<std::size_t>(from2)];
            q[static_cast<std::size_t>(to)] = {2 * a.x - b.x, 2 * a.y - b.y};
        };
        if (n == 1) {
            q[1] = q[2];
            q[3] = q[2];
        } else {
            extrapolate(1, 2, 3);
        }
        // The inner place is filled first: chord 0 is extrapolated from chord 1, and chord n + 3
        // from chord n + 2.
        extrapolate(0, 1, 2);
        if (n > 1) extrapolate(n + 2, n + 1, n);
        extrapolate(n + 3, n + 2, n + 1);
        DPoint t0 = Tangent(q, 0), tn = Tangent(q, n);
        DPoint d0{t0.x * total, t0.y * total}, dn{tn.x * total, tn.y * total};
        const int size = n + 3;
        // Three points (n = 2) give five control points and nine knots: 0 0 0 0 u1 1 1 1 1.
        k.assign(static_cast<std::size_t>(size + 4), 0.0);
        for (int i = 1; i < n; ++i) k[static_cast<std::size_t>(3 + i)] = u[static_cast<std::size_t>(i)];
        for (int i = size; i < size + 4; ++i) k[static_cast<std::size_t>(i)] = 1.0;
        const int width = 7;
        std::vector<double> a(static_cast<std::size_t>(size * width), 0.0),
            bx(static_cast<std::size_t>(size)), by(bx.size());
        auto set = [&](int row, int col, double v) {
            a[static_cast<std::size_t>(row * width + (col - row + 3))] = v;
        };
        set(0, 0, 1);
        bx[0] = fit[0].x, by[0] = fit[0].y;
        // A clamped cubic starts with derivative 3 (P1 - P0) / k[4], so P1 lies a third of the
        // first knot interval along the tangent. Between (0,0) and (3,0) the control points come
        // out at x = 0, 1, 2 and 3.
        double s0 = k[4] / 3, sn = (1 - k[static_cast<std::size_t>(size - 1)]) / 3;
        set(1, 1, 1);
        bx[1] = fit[0].x + s0 * d0.x, by[1] = fit[0].y + s0 * d0.y;
        for (int r = 1; r < n; ++r) {
            double t = u[static_cast<std::size_t>(r)];
            int span = 3;
            while (span < size - 1 && t >= k[static_cast<std::size_t>(span + 1)]) ++span;
            Basis(span, t, 3, k, basis.data());
            for (int j = 0; j <= 3; ++j) {
                int col = span - 3 + j;
                if (col - (r + 1) < -3 || col - (r + 1) > 3) return false;
                set(r + 1, col, basis[static_cast<std::size_t>(j)]);
            }
            bx[static_cast<std::size_t>(r + 1)] = fit[static_cast<std::size_t>(r)].x;
            by[static_cast<std::size_t>(r + 1)] = fit[static_cast<std::size_t>(r)].y;
        }
        const DPoint& last = fit[static_cast<std::size_t>(n)];
        set(size - 2, size - 2, 1);
        bx[static_cast<std::size_t>(size - 2)] = last.x - sn * dn.x,
                                           by[static_cast<std::size_t>(size - 2)] = last.y - sn * dn.y;
        set(size - 1, size - 1, 1);
        bx[static_cast<std::size_t>(size - 1)] = last.x, by[static_cast<std::size_t>(size - 1)] = last.y;
        return SolveBanded(size, 3, &a, &bx, &by, control);
    }
    // Other degrees: the points alone, the knots averaged from the parameters.
    k.assign(static_cast<std::size_t>(n + degree + 2), 0.0);
    for (int i = n + 1; i <= n + degree + 1; ++i) k[static_cast<std::size_t>(i)] = 1.0;
    // Each inner knot is the mean of `degree` neighbouring parameters. Degree 2 with u = 0, 0.25,
    // 0.5, 1 gives 0 0 0 0.375 1 1 1; this spacing keeps the basis values inside the band.
    for (int j = 1; j <= n - degree; ++j) {
        double sum = 0;
        for (int i = j; i < j + degree; ++i) sum += u[static_cast<std::size_t>(i)];
        k[static_cast<std::size_t>(j + degree)] = sum / degree;
    }
    const int width = 2 * degree + 1;
    std::vector<double> a(static_cast<std::size_t>((n + 1) * width), 0.0),
        bx(static_cast<std::size_t>(n + 1)), by(bx.size());
    for (int r = 0; r <= n; ++r) {
        double t = u[static_cast<std::size_t>(r)];
        int span = degree;
        while (span < n && t >= k[static_cast<std::size_t>(span + 1)]) ++span;
        Basis(span, t, degree, k, basis.data());
        for (int j = 0; j <= degree; ++j) {
            int col = span - degree + j;
            if (col - r < -degree || col - r > degree) return false;
            a[static_cast<std::size_t>(r * width + (col - r + degree))] = basis[static_cast<std::size_t>(j)];
        }
        bx[static_cast<std::size_t>(r)] = fit[static_cast<std::size_t>(r)].x;
        by[static_cast<std::size_t>(r)] = fit[static_cast<std::size_t>(r)].y;
    }
    return SolveBanded(n + 1, degree, &a, &bx, &by, control);
}
