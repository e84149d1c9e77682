// Transverse Mercator family: the power-series form (8), the same followed by
// a regional polynomial grid (21, 22, 23) and the Gauss-Krueger n-series (24).
#include <cstdio>

#include "coordsys/proj_internal.h"
#include "core/errors.h"
#include "res/msgids.h"

using namespace projimpl;

namespace {

// Power series (8, 21-23): v0 e'2, v1 lam0, v2 k0, v3..v6 meridian
// coefficients, v7 M(phi0), v8..v11 footpoint series, v12 e2, v13 a.
// n-series (24): v0 e'2, v1 lam0, v2 k0, v3..v6 beta1..4, v7 A, v8..v11
// delta1..4, v12 e2, v13 a, v14 e.
// Regional types keep their two tables in table[0] (forward), table[1]
// (inverse); code is the type, or kCodeNoGridTable while tables are missing.

struct RegionalGrid {
    // Limits for transverse Mercator coordinates, false origin included, before the forward
    // polynomial.
    DRect forwardClamp;
    // Limits for regional coordinates after their x has been negated, before the inverse
    // polynomial.
    DRect inverseClamp;
    // Both tables use the layout read by ProjRegionalEvaluate. A type works only when neither
    // pointer is null.
    const double* forwardTable;
    const double* inverseTable;
};

// The polynomial coefficients of the regional grids are data of those grids
// and are not available to us; while a table is missing the type is refused.
const RegionalGrid* RegionalGridFor(std::int16_t type) {
    static const RegionalGrid grids[3] = {
        {{300000, 5900000, 900000, 6500000}, {-100000, -100000, 500000, 500000}, nullptr, nullptr},
        {{400000, 5900000, 1000000, 6400000}, {-100000, -100000, 400000, 400000}, nullptr, nullptr},
        {{400000, 6000000, 600000, 6200000}, {-50000, -50000, 150000, 150000}, nullptr, nullptr},
    };
    // Types outside 21..23 have no row and give null. A row also comes back while its tables are
    // missing, so callers have to test the table pointers themselves.
    if (type < 21 || type > 23) return nullptr;
    return &grids[type - 21];
}

inline bool IsRegional(std::int16_t type) {
    return type >= 21 && type <= 23;
}

void ReportNoGridTable(std::int16_t type) {
    // One queued message is enough: the report can be triggered both by a usability check and by
    // each record's init.
    if (ErrIsQueued(kMsgNoGridTable)) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", type);
    ReportError(kSevError, kMsgNoGridTable, text);
}

inline DPoint ClampInto(const DRect& r, double x, double y) {
    return Pt(Lim(x, r.x1, r.x2), Lim(y, r.y1, r.y2));
}

// atanh is infinite at 1. This limit caps it near 11.86, so the hyperbolic terms built on it stay
// finite.
constexpr double kAtanhLimit = 0.9999999999;

struct NSeries {
    double n, A, beta[4], delta[4];
};

// Expands the Gauss-Krueger coefficients to the fourth power of n = f / (2 - f); f = 1/300 gives n
// = 1/599. A is the radius of the sphere with the same meridian length. With f = 0 all beta and
// delta are 0 and A equals a, leaving the spherical projection.
NSeries MakeNSeries(double a, double f) {
    NSeries s;
    double n = f / (2 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    s.n = n;
    s.A = (a / (1 + n)) * (1 + n2 / 4 + n4 / 64);
    s.beta[0] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180;
    s.beta[1] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440;
    s.beta[2] = 61 * n3 / 240 - 103 * n4 / 140;
    s.beta[3] = 49561 * n4 / 161280;
    s.delta[0] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360;
    s.delta[1] = n2 / 48 + n3 / 15 - 437 * n4 / 1440;
    s.delta[2] = 17 * n3 / 480 - 37 * n4 / 840;
    s.delta[3] = 4397 * n4 / 161280;
    return s;
}

inline void SeriesForward(const double* v, double lam, double phi, double* x, double* y) {
    double ep2 = v[0], k0 = v[2], a = v[13], e2 = v[12];
    double cphi = std::cos(phi);
    // The tangent below is undefined at a pole. All meridians meet there, so the point lies on the
    // central meridian and only the meridian distance counts.
    if (cphi == 0) {
        *x = 0;
        *y = k0 * (MeridianDist(v + 3, phi) - v[7]);
        return;
    }
    double sphi = std::sin(phi), tphi = sphi / cphi;
    // A is the longitude difference shrunk by cos(phi) and is the variable of both series. On the
    // central meridian it is 0, leaving x = 0 and y as the scaled meridian distance from phi0.
    double A = cphi * (lam - v[1]), T = tphi * tphi, C = ep2 * cphi * cphi;
    double N = a / std::sqrt(1 - e2 * sphi * sphi);
    double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
    *x = k0 * N * (A + (1 - T + C) * A3 / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A5 / 120);
    *y = k0 * (MeridianDist(v + 3, phi) - v[7] +
               N * tphi *
                   (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                    (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A6 / 720));
}

inline void NSeriesForward(const double* v, double lam, double phi, double* x, double* y) {
    double e = v[14];
    // Q is the isometric latitude and beta the conformal latitude derived from it. xiP and etaP
    // are then the transverse Mercator coordinates on the conformal sphere, which the loop
    // corrects for the ellipsoid.
    double Q = std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
    double beta = std::atan(std::sinh(Q));
    // 90 degrees from the central meridian on the equator is at infinity.
    double etaP = std::atanh(Lim(std::cos(beta) * std::sin(lam - v[1]), -kAtanhLimit, kAtanhLimit));
    double xiP = AsinL(std::sin(beta) * std::cosh(etaP));
    double xi = xiP, eta = etaP;
    for (int k = 1; k <= 4; ++k) {
        // Each term is computed from the uncorrected xiP and etaP while the sums build up in xi
        // and eta. Feeding the running sums back in would change the series.
        xi += v[2 + k] * std::sin(2 * k * xiP) * std::cosh(2 * k * etaP);
        eta += v[2 + k] * std::cos(2 * k * xiP) * std::sinh(2 * k * etaP);
    }
    *x = v[7] * eta;
    *y = v[7] * xi;
}

inline void SeriesInverse(const double* v, double x, double y, double* lam, double* phi) {
    double ep2 = v[0], k0 = v[2], a = v[13], e2 = v[12];
    // mu is the rectifying latitude: the meridian distance from the equator divided by its leading
    // coefficient. The series at v[8] turns it into phi1, the latitude on the central meridian
    // with the same northing. k0 cannot be 0 here because init replaces a zero.
    double mu = (y / k0 + v[7]) / v[3];
    double phi1 = mu + SeriesEval(v + 8, mu);
    double c1 = std::cos(phi1);
    // At a pole the tangent and the division by c1 fail; the longitude is free there, and the sign
    // of y tells which pole it is.
    if (c1 == 0) {
        *lam = v[1];
        *phi = y > 0 ? kHalfPi : -kHalfPi;
        return;
    }
    double s1 = std::sin(phi1), t1 = s1 / c1;
    double T1 = t1 * t1, C1 = ep2 * c1 * c1;
    double w = 1 - e2 * s1 * s1;
    // N1 and R1 are the radii of curvature across and along the meridian at phi1. With x = 0, D is
    // 0 and the result is phi1 on the central meridian.
    double N1 = a / std::sqrt(w), R1 = a * (1 - e2) / (w * std::sqrt(w));
    double D = x / (N1 * k0);
    double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;
    *phi = phi1 -
           (N1 * t1 / R1) * (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D4 / 24 +
                             (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D6 / 720);
    *lam = v[1] + (D - (1 + 2 * T1 + C1) * D3 / 6 +
                   (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D5 / 120) /
                      c1;
}

inline void NSeriesInverse(const double* v, double x, double y, double* lam, double* phi) {
    double e = v[14];
    // Beyond |eta| = 10 the point is far outside any transverse Mercator
    // map; limiting it keeps the hyperbolic terms finite.
    double xi = y / v[7], eta = Lim(x / v[7], -10.0, 10.0);
    double xiP = xi, etaP = eta;
    for (int k = 1; k <= 4; ++k) {
        // As in the forward loop, the terms use the unchanged xi and eta; only xiP and etaP
        // accumulate.
        xiP -= v[7 + k] * std::sin(2 * k * xi) * std::cosh(2 * k * eta);
        etaP -= v[7 + k] * std::cos(2 * k * xi) * std::sinh(2 * k * eta);
    }
    double beta = AsinL(std::sin(xiP) / std::cosh(etaP));
    double l = AsinL(std::tanh(etaP) / std::cos(beta));
    double Qp = std::asinh(std::tan(beta)), Q = Qp;
    // Fixed-point solution for the isometric latitude. Each round cuts the error by at least a
    // factor of e squared, roughly 0.007 for the earth, so ten rounds reach double precision.
    for (int i = 0; i < 10; ++i) Q = Qp + e * std::atanh(e * std::tanh(Q));
    *phi = std::atan(std::sinh(Q));
    *lam = v[1] + l;
}

}  // namespace

// ---- regional polynomial tables ----

// Nested Horner evaluation of one polynomial, its coefficients read backwards.
static double EvalPoly(const double* first, int d, double outer, double inner) {
    // Degree d has (d + 1)(d + 2) / 2 coefficients, ordered by rising power of outer and, within
    // that, of inner. For d = 2 the six stand for c0 + c1 i + c2 i^2 + o (c3 + c4 i) + c5 o^2;
    // reading starts at c5.
    int b = (d + 1) * (d + 2) / 2;
    const double* c = first + b - 1;
    double acc = *c--;
    for (int k = d; k >= 1; --k) {
        double g = *c--;
        for (int j = 0; j < d - k + 1; ++j) g = g * inner + *c--;
        acc = g + outer * acc;
    }
    return acc;
}

// The table holds the degree, the coefficients for y, the y offset, the coefficients for x and the
// x offset. Degree 2 puts them at 0, 1..6, 7, 8..13 and 14. The two polynomials swap the roles of
// dx and dy, so their coefficient orders differ.
DPoint projimpl::ProjRegionalEvaluate(const double* t, double x, double y) {
    int d = static_cast<int>(t[0]);
    int b = (d + 1) * (d + 2) / 2;
    const double* p1 = t + 1;
    double my = t[1 + b];
    const double* p2 = t + 2 + b;
    double mx = t[2 + 2 * b];
    double dx = x - mx, dy = y - my;
    return Pt(EvalPoly(p2, d, dy, dx), EvalPoly(p1, d, dx, dy));
}

Flag16 ProjRegionalTablesPresent(std::int16_t type) {
    const RegionalGrid* g = RegionalGridFor(type);
    // Types without a regional row need no tables and count as present.
    return g && (!g->forwardTable || !g->inverseTable) ? 0 : 1;
}

std::int16_t ProjTypeIsUsable(std::int16_t type) {
    if (!ProjRegionalTablesPresent(type)) {
        ReportNoGridTable(type);
        return 0;
    }
    return 1;
}

void Proj8Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    std::int16_t type = RecType(rec);
    double a = EllA(rec), e2 = EllE2(rec);
    double lon0 = LimLon(P(rec, 0));
    k.value[0] = e2 / (1 - e2);
    k.value[1] = lon0 * kD2R;
    k.value[2] = P(rec, 2) == 0 ? 1 : P(rec, 2);
    k.value[12] = e2;
    k.value[13] = a;
    // Slots 3..11 mean different things from here on: type 24 stores series coefficients and A,
    // the others meridian and footpoint data. Forward and inverse must branch on the same type.
    if (type == 24) {
        NSeries s = MakeNSeries(a, EllF(rec));
        for (int i = 0; i < 4; ++i) {
            k.value[3 + i] = s.beta[i];
            k.value[8 + i] = s.delta[i];
        }
        k.value[7] = s.A;
        k.value[14] = std::sqrt(e2);
    } else {
        MeridianCoeffs(a, e2, k.value + 3);
        // Needs the meridian coefficients written just above, so the order matters.
        k.value[7] = MeridianDist(k.value + 3, LimLat(P(rec, 1)) * kD2R);
        FootpointSeries(e2, k.value + 8);
    }
    if (const RegionalGrid* g = RegionalGridFor(type)) {
        k.table[0] = g->forwardTable;
        k.table[1] = g->inverseTable;
        // One missing table disables both directions. The code set here is what the point and
        // scale routines test, so no null table is evaluated.
        if (g->forwardTable && g->inverseTable) {
            k.code = type;
        } else {
            k.code = kCodeNoGridTable;
            ReportNoGridTable(type);
        }
    }
    SetOrigin(rec, lon0, 0);
}

void Proj8Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    std::int16_t type = RecType(rec);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (k.code == kCodeNoGridTable) {
            out[i] = Pt(kFar, kFar);
            continue;
        }
        double lam, phi, x, y;
        ToRad(in[i], &lam, &phi);
        if (type == 24)
            NSeriesForward(v, lam, phi, &x, &y);
        else
            SeriesForward(v, lam, phi, &x, &y);
        MetresToUnits(rec, &x, &y);
        x += P(rec, 3);
        y += P(rec, 4);
        if (IsRegional(type)) {
            // The polynomial takes finished transverse Mercator coordinates, so this step follows
            // the unit conversion and the false origin. Clamping keeps it inside its rectangle,
            // and the regional x axis runs opposite to the polynomial's, hence the minus sign.
            DPoint c = ClampInto(RegionalGridFor(type)->forwardClamp, x, y);
            DPoint g = ProjRegionalEvaluate(k.table[0], c.x, c.y);
            x = -g.x;
            y = g.y;
        }
        out[i] = Pt(x, y);
    }
}

void Proj8Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    std::int16_t type = RecType(rec);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (k.code == kCodeNoGridTable) {
            out[i] = FromRad(kFar, kFar);
            continue;
        }
        double x = in[i].x, y = in[i].y;
        if (IsRegional(type)) {
            // Undoes the forward sign first, because the clamp is stated for the negated x. For
            // type 23 an x of -200000 becomes 200000 and is held at 150000.
            DPoint c = ClampInto(RegionalGridFor(type)->inverseClamp, -x, y);
            DPoint g = ProjRegionalEvaluate(k.table[1], c.x, c.y);
            x = g.x;
            y = g.y;
        }
        x -= P(rec, 3);
        y -= P(rec, 4);
        UnitsToMetres(rec, &x, &y);
        y = LimFar(y);
        double lam, phi;
        if (type == 24)
            NSeriesInverse(v, x, y, &lam, &phi);
        else
            SeriesInverse(v, x, y, &lam, &phi);
        out[i] = FromRad(lam, phi);
    }
}

double Proj8Scale(const CoordSysRec* rec, const DPoint* point) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    std::int16_t type = RecType(rec);
    double lon = LimLon(point->x), phi = LimLat(point->y) * kD2R;
    double cphi = std::cos(phi);
    if (cphi == 0) return v[2];
    if (k.code == kCodeNoGridTable) return 1;
    if (type == 21 || type == 22) {
        DPoint p = Pt(lon, point->y);
        // Converts the point in place to get its regional x; the forward routine reads each input
        // before writing its output.
        FwdFn(rec)(&p, &p, rec, 1);
        // Negating p.x restores the polynomial's own x. For type 21 an x of -265000 gives g = 0
        // and the smallest scale, 0.99995; -365000 gives g = 1 and 1.00007259.
        double g = -p.x / 100000 - (type == 21 ? 2.65 : 1.19);
        return type == 21 ? 0.00012259 * g * g + 0.99995 : 0.00012261 * g * g + 0.999978;
    }
    if (type == 23) return 1;
    double ep2 = v[0], tphi = std::tan(phi);
    double A = cphi * (lon * kD2R - v[1]), T = tphi * tphi, C = ep2 * cphi * cphi;
    double A2 = A * A, A4 = A2 * A2, A6 = A4 * A2;
    // On the central meridian A is 0 and the scale is exactly k0.
    return v[2] * (1 + (1 + C) * A2 / 2 + (5 - 4 * T + 42 * C + 13 * C * C - 28 * ep2) * A4 / 24 +
                   (61 - 148 * T + 16 * T * T) * A6 / 720);
}

void ProjRect8Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    double o = OriginLon(rec);
    // Projected edges are curved and can bulge past the corners where they cross the central
    // meridian or the equator, so those crossings are sampled too. For 6..12 degrees with origin
    // 9, (9, y1) and (9, y2) are added. A boundary lying on the line is already covered by the
    // corners.
    if (in->x1 < o && o < in->x2) {
        s.Add(o, in->y1);
        s.Add(o, in->y2);
    }
    if (in->y1 < 0 && 0 < in->y2) {
        s.Add(in->x1, 0);
        s.Add(in->x2, 0);
    }
    s.Convert(FwdFn(rec), rec);
    s.Bounds(out);
}

void ProjRect8Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    double cx = CentralX(rec), ry = ReferenceY(rec);
    // The same idea in projected space, with the central x and the reference y as the lines where
    // an edge can reach its extreme longitude or latitude. The output is written last, after all
    // reads of the input.
    if (in->x1 < cx && cx < in->x2) {
        s.Add(cx, in->y1);
        s.Add(cx, in->y2);
    }
    if (in->y1 < ry && ry < in->y2) {
        s.Add(in->x1, ry);
        s.Add(in->x2, ry);
    }
    s.Convert(InvFn(rec), rec);
    s.Bounds(out);
}
