// Conic projections with two standard parallels: Lambert conformal conic (3),
// the same with the Belgian angle correction (19), Albers equal-area (9) and
// equidistant conic (6).
#include "coordsys/proj_internal.h"

using namespace projimpl;

namespace {

// Shared slots: v0 lam0, v1 e, v2 n, v3 negative-cone flag.
enum { kConicLam0 = 0, kE = 1, kN = 2, kNeg = 3 };
// Lambert: v4 1/n, v5 aF, v6 rho0, v7..v10 conformal series; code 1 = Belgian.
// Albers: v4 1-e2, v5 sphere flag, v6 1/(2e), v7 a/n, v8 n2/a2, v9 C, v10 rho0,
//         v11 qp, v12..v15 authalic series, v16 e2, v17 a.
// Equidistant: v4..v7 meridian coefficients, v8 aG, v9 rho0, v10..v13 footpoint
//              series, v14 e2, v15 a.

constexpr double kBelgian = 0.0001420431363598774;  // 29.2985 seconds of arc

// Origin latitude and the two standard parallels, in radians.
struct ConeParams {
    double phi0, phi1, phi2;
};

// First half of each conic set-up. It stores the eccentricity that the Lambert and Albers code
// reads back from slot v1, so it has to run before the constants are computed. FinishCone
// completes the shared slots once n is known.
ConeParams InitCone(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double lon0 = LimLon(P(rec, 0));
    k.value[kConicLam0] = lon0 * kD2R;
    k.value[kE] = std::sqrt(EllE2(rec));
    ConeParams c;
    c.phi0 = LimLat(P(rec, 1)) * kD2R;
    c.phi1 = LimLat(P(rec, 2)) * kD2R;
    c.phi2 = LimLat(P(rec, 3)) * kD2R;
    return c;
}

void FinishCone(CoordSysRec* rec, double n) {
    ProjConstants& k = KW(rec);
    k.value[kN] = n;
    k.value[kNeg] = n < 0 ? 1 : 0;
    // A longitude difference of 90 / n turns the cone by a quarter: with n = 0.5 that is 180
    // degrees. Callers replace n = 0 by 1 beforehand, so the division is defined.
    SetOrigin(rec, LimLon(P(rec, 0)), 90 / n);
}

// Polar to plane coordinates, with the apex rho0 above the origin. Offsets are added after the
// unit conversion because they are in projection units; ConeRhoTheta undoes the two steps in
// reverse order.
inline void ConeXY(const CoordSysRec* rec, double rho, double theta, double rho0, DPoint* out) {
    double x = rho * std::sin(theta), y = rho0 - rho * std::cos(theta);
    MetresToUnits(rec, &x, &y);
    out->x = x + P(rec, 4);
    out->y = y + P(rec, 5);
}

// Inverse start: metres relative to the false origin, then rho and theta.
inline void ConeRhoTheta(const CoordSysRec* rec, const DPoint& in, double rho0, bool flipRho, bool limit,
                         double* rho, double* theta) {
    const double* v = K(rec).value;
    double x = in.x - P(rec, 4), y = in.y - P(rec, 5);
    UnitsToMetres(rec, &x, &y);
    if (limit) {
        x = LimFar(x);
        y = LimFar(y);
    }
    double dy = rho0 - y;
    double r = std::sqrt(x * x + dy * dy);
    // On a negative cone the forward radius is negative. Both atan2 arguments are negated so theta
    // comes out in the same range as in the forward direction, and flipRho restores the sign of
    // the radius for callers that need it.
    if (v[kNeg] != 0) {
        x = -x;
        dy = -dy;
        if (flipRho) r = -r;
    }
    *rho = r;
    *theta = (x == 0 && dy == 0) ? 0 : std::atan2(x, dy);
}

double LambertRho(const double* v, double phi) {
    double t = FnT(v[kE], phi);
    // With a negative n, t = 0 at the north pole would be raised to a negative power and become
    // infinite. A large finite radius is returned instead.
    if (v[kNeg] != 0 && t == 0) return v[5] * kFar;
    return v[5] * std::pow(t, v[kN]);
}

}  // namespace

// ---- Lambert conformal conic ----

void Proj3Init(CoordSysRec* rec) {
    ConeParams c = InitCone(rec);
    ProjConstants& k = KW(rec);
    double e = k.value[kE], e2 = EllE2(rec), a = EllA(rec);
    double t0 = FnT(e, c.phi0), t1 = FnT(e, c.phi1), t2 = FnT(e, c.phi2);
    double m1 = FnM(e2, c.phi1), m2 = FnM(e2, c.phi2);
    double n;
    // The logarithms need non-zero arguments, and equal parallels would give 0 / 0. In those cases
    // the cone touches along phi1 and its constant is sin(phi1).
    if (m1 == 0 || m2 == 0 || t1 == 0 || t2 == 0 || std::log(t1) == std::log(t2))
        n = std::sin(c.phi1);
    else
        n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    // Parallels that mirror each other about the equator give n = 0, which would break the
    // divisions by n below and in FinishCone.
    if (n == 0) n = 1;
    bool neg = n < 0;
    // F makes the scale exactly 1 at phi1. On a sphere with both parallels at 30 degrees, n = 0.5,
    // t1 = 0.5774 and m1 = 0.8660, so L = 0.3799, F = 2.2795, and the radius at 30 degrees is
    // 1.732 a.
    double L = (neg && t1 == 0) ? n * kFar : n * std::pow(t1, n);
    double F = L == 0 ? 1 : m1 / L;
    double aF = a * F;
    k.value[4] = 1 / n;
    k.value[5] = aF;
    k.value[6] = (neg && t0 == 0) ? aF * kFar : aF * std::pow(t0, n);
    ConformalSeries(e2, k.value + 7);
    // Types 3 and 19 share these routines; the code is the only thing that tells the forward and
    // inverse to apply the angle correction.
    k.code = RecType(rec) == 19 ? 1 : 0;
    FinishCone(rec, n);
}

void Proj3Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    double corr = k.code == 1 ? kBelgian : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double rho = LambertRho(v, phi);
        // The correction is subtracted after scaling by n, so the inverse has to add it back
        // before dividing by n.
        double theta = v[kN] * (lam - v[kConicLam0]) - corr;
        ConeXY(rec, rho, theta, v[6], &out[i]);
    }
}

void Proj3Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    double corr = k.code == 1 ? kBelgian : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        double rho, theta;
        ConeRhoTheta(rec, in[i], v[6], true, false, &rho, &theta);
        // u is t to the power n, so raising it to 1 / n recovers t, and chi is the conformal
        // latitude: t = 1 gives the equator. On a negative cone a zero radius is the south pole,
        // handled apart because 1 / n is negative there.
        double u = rho / v[5], chi;
        if (v[kNeg] != 0 && u == 0)
            chi = -kHalfPi;
        else
            chi = kHalfPi - 2 * std::atan(std::pow(u, v[4]));
        double phi = chi + SeriesEval(v + 7, chi);
        double lam = v[kConicLam0] + (theta + corr) / v[kN];
        out[i] = FromRad(lam, phi);
    }
}

double Proj3Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    // The parallel's radius FnM shrinks to nothing at the poles, so the latitude stops just short
    // of them to keep the division usable.
    double phi = Lim(point->y, -89.9999, 89.9999) * kD2R;
    double rho = LambertRho(v, phi);
    // Ratio of the projected parallel to the real one. In the 30 degree sphere case above it is
    // 1.732 * 0.5 / 0.866 = 1. On a negative cone rho and n are both negative and the signs
    // cancel.
    return rho * v[kN] / (FnM(EllE2(rec), phi) * EllA(rec));
}

// ---- Albers equal-area conic ----

void Proj9Init(CoordSysRec* rec) {
    ConeParams c = InitCone(rec);
    ProjConstants& k = KW(rec);
    double e = k.value[kE], e2 = EllE2(rec), a = EllA(rec);
    double q0 = FnQ(e, e2, c.phi0), q1 = FnQ(e, e2, c.phi1), q2 = FnQ(e, e2, c.phi2);
    double m1 = FnM(e2, c.phi1), m2 = FnM(e2, c.phi2);
    // Equal parallels would give 0 / 0, so the single-parallel value is used.
    double n = q2 == q1 ? std::sin(c.phi1) : (m1 * m1 - m2 * m2) / (q2 - q1);
    if (n == 0) n = 1;
    double C = m1 * m1 + n * q1;
    bool sphere = e == 0;
    k.value[4] = 1 - e2;
    k.value[5] = sphere ? 1 : 0;
    k.value[6] = sphere ? 0 : 1 / (2 * e);
    k.value[7] = a / n;
    k.value[8] = n * n / (a * a);
    k.value[9] = C;
    k.value[10] = C - n * q0 > 0 ? (a / n) * std::sqrt(C - n * q0) : 0;
    // An origin latitude beyond the range of the cone has no real radius and is placed at the
    // apex. On a sphere with the three latitudes at 30 degrees, n = 0.5, C = 1.25 and q0 = 1,
    // giving 2a * sqrt(0.75) = 1.732 a.
    k.value[11] = sphere ? 2 : 1 - ((1 - e2) / (2 * e)) * std::log((1 - e) / (1 + e));
    AuthalicSeries(e2, k.value + 12);
    k.value[16] = e2;
    k.value[17] = a;
    FinishCone(rec, n);
}

void Proj9Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double n = v[kN], C = v[9];
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double q = FnQ(v[kE], v[16], phi);
        // v7 is a / n, so the radius takes the sign of n, as ConeRhoTheta expects. Latitudes with
        // no real radius collapse to the apex.
        double rho = C - n * q > 0 ? v[7] * std::sqrt(C - n * q) : 0;
        ConeXY(rec, rho, n * (lam - v[kConicLam0]), v[10], &out[i]);
    }
}

void Proj9Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double n = v[kN];
    for (std::uint32_t i = 0; i < count; ++i) {
        double rho, theta;
        // The radius is only used squared here, so its sign is left alone.
        ConeRhoTheta(rec, in[i], v[10], false, false, &rho, &theta);
        double q = (v[9] - rho * rho * v[8]) / n;
        // q over its value at the pole is the sine of the authalic latitude, which the series then
        // turns into a geodetic one.
        double beta = AsinL(q / v[11]);
        out[i] = FromRad(v[kConicLam0] + theta / n, beta + SeriesEval(v + 12, beta));
    }
}

double Proj9Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    double phi = Lim(point->y, -89.9999, 89.9999) * kD2R;
    double w = v[9] - v[kN] * FnQ(v[kE], v[16], phi);
    // Scale along the parallel; zero marks a latitude that has no radius on this cone.
    return w > 0 ? std::sqrt(w) / FnM(v[16], phi) : 0;
}

// ---- equidistant conic ----

void Proj6Init(CoordSysRec* rec) {
    ConeParams c = InitCone(rec);
    ProjConstants& k = KW(rec);
    double e2 = EllE2(rec), a = EllA(rec);
    double* m = k.value + 4;
    MeridianCoeffs(a, e2, m);
    double M0 = MeridianDist(m, c.phi0), M1 = MeridianDist(m, c.phi1), M2 = MeridianDist(m, c.phi2);
    double m1 = FnM(e2, c.phi1), m2 = FnM(e2, c.phi2);
    double n = M2 == M1 ? std::sin(c.phi1) : (m1 - m2) * a / (M2 - M1);
    if (n == 0) n = 1;
    // Chosen so that aG - M1 equals a * m1 / n, the radius that makes phi1 true to scale. On a
    // sphere with both parallels at 30 degrees, 0.866 / 0.5 + 0.5236 gives 2.2556 a.
    double aG = a * (m1 / n + M1 / a);
    k.value[8] = aG;
    k.value[9] = aG - M0;
    FootpointSeries(e2, k.value + 10);
    k.value[14] = e2;
    k.value[15] = a;
    FinishCone(rec, n);
}

void Proj6Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double rho = v[8] - MeridianDist(v + 4, phi);
        ConeXY(rec, rho, v[kN] * (lam - v[kConicLam0]), v[9], &out[i]);
    }
}

void Proj6Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double rho, theta;
        ConeRhoTheta(rec, in[i], v[9], true, true, &rho, &theta);
        // The radius falls linearly with meridian distance, so aG - rho is that distance. The sign
        // of rho matters, which is why the call above asks for it to be flipped on a negative
        // cone.
        double mu = (v[8] - rho) / v[4];
        out[i] = FromRad(v[kConicLam0] + theta / v[kN], mu + SeriesEval(v + 10, mu));
    }
}

double Proj6Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    double phi = Lim(point->y, -89.9999, 89.9999) * kD2R;
    return (v[8] - MeridianDist(v + 4, phi)) * v[kN] / (FnM(v[14], phi) * v[15]);
}

// ---- rectangle pair: samples every quarter turn of the cone ----

void ProjRect3Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    // A parallel becomes an arc whose x and y extremes lie at whole quarter turns from the central
    // meridian. Those meridians are sampled on the top and bottom edges when strictly inside; on
    // the sides the corners already cover them.
    for (int k = -4; k <= 4; ++k) {
        double lam = OriginLon(rec) + k * LonExtent(rec);
        if (in->x1 < lam && lam < in->x2) {
            s.Add(lam, in->y1);
            s.Add(lam, in->y2);
        }
    }
    s.Convert(FwdFn(rec), rec);
    s.Bounds(out);
}

void ProjRect3Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    double cx = CentralX(rec), ry = ReferenceY(rec);
    bool crossX = in->x1 < cx && cx < in->x2;
    bool crossY = in->y1 < ry && ry < in->y2;
    // Latitude and longitude extremes can lie inside an edge instead of at a corner, so the points
    // where edges cross the two reference lines are added too.
    if (crossX) {
        s.Add(cx, in->y1);
        s.Add(cx, in->y2);
    }
    if (crossY) {
        s.Add(in->x1, ry);
        s.Add(in->x2, ry);
    }
    if (crossX && crossY) s.Add(cx, ry);
    s.Convert(InvFn(rec), rec);
    // The widening works on converted samples, so it stands after Convert and before Bounds reads
    // them.
    if (crossX) WidenAcrossPole(&s, 4, rec);
    s.Bounds(out);
}
