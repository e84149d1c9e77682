// Conformal azimuthal projections: the ellipsoidal stereographic (20, polar
// and oblique aspects) and the double stereographic (31).
#include "coordsys/proj_internal.h"

using namespace projimpl;

namespace {

// Type 20: v0 lam0, v1 phi0 (both negated for a south pole centre), v2 e,
// v3 k0, v4 m1, v5 A0, v6 chi1, v7 sin chi1, v8 cos chi1, v9 polar constant,
// v10..v13 conformal series; code bit 0 polar, bit 1 south.
enum { kPolar = 1, kSouth = 2 };

// Maps geodetic latitude to the conformal latitude chi, both in radians. The power term carries
// the whole effect of the ellipsoid: with e = 0 it is 1 and chi equals phi. Proj20Inverse undoes
// the mapping with the series at v[10].
inline double ConformalLat(double e, double phi) {
    double s = std::sin(phi);
    return 2 * std::atan(std::tan(kPi / 4 + phi / 2) * std::pow((1 - e * s) / (1 + e * s), e / 2)) - kHalfPi;
}

// Distance from a north pole centre: 0 at phi = +90 degrees and v[9] on the equator. For a south
// pole centre the caller must negate phi first.
inline double PolarRho(const double* v, double phi) {
    double e = v[2], s = std::sin(phi);
    return v[9] * std::tan(kPi / 4 - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
}

// Oblique factor A of the forward; the far value at the antipode.
inline double ObliqueA(const double* v, double chi, double dl) {
    // At the centre the bracket is 2; opposite the centre it falls to 0. v[5] is 0 in a polar
    // record, so this factor serves the oblique aspect only.
    double r = v[8] * (1 + v[7] * std::sin(chi) + v[8] * std::cos(chi) * std::cos(dl));
    return r == 0 ? kFar : v[5] / r;
}

}  // namespace

void Proj20Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec), e = std::sqrt(e2);
    double lon0 = LimLon(P(rec, 0)), lat0 = LimLat(P(rec, 1));
    double lam0 = lon0 * kD2R, phi0 = lat0 * kD2R;
    // Rounding leaves cos(90 * kD2R) near 6e-17 instead of 0, so the comparison in degrees is what
    // catches an ordinary pole.
    bool polar = std::cos(phi0) == 0 || std::fabs(P(rec, 1)) == 90.0;
    bool south = polar && P(rec, 1) < 0;
    // A south pole centre is mirrored to the north so that one set of polar formulas is enough.
    // The other type 20 routines must apply the same sign change whenever kSouth is set.
    if (south) {
        lam0 = -lam0;
        phi0 = -phi0;
    }
    // A zero scale parameter counts as 1. With 0, v[9] would vanish and the polar inverse would
    // divide by it.
    double k0 = P(rec, 2) == 0 ? 1 : P(rec, 2);
    double m1 = polar ? 0 : FnM(e2, phi0);
    double chi1 = ConformalLat(e, phi0);
    k.value[0] = lam0;
    k.value[1] = phi0;
    k.value[2] = e;
    k.value[3] = k0;
    k.value[4] = m1;
    k.value[5] = 2 * a * k0 * m1;
    k.value[6] = chi1;
    k.value[7] = std::sin(chi1);
    k.value[8] = std::cos(chi1);
    k.value[9] = 2 * a * k0 / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
    ConformalSeries(e2, k.value + 10);
    k.code = static_cast<std::int16_t>((polar ? kPolar : 0) | (south ? kSouth : 0));
    SetOrigin(rec, lon0, 90);
}

void Proj20Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    bool polar = (k.code & kPolar) != 0, south = (k.code & kSouth) != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        if (south) {
            lam = -lam;
            phi = -phi;
        }
        double dl = lam - v[0], x, y;
        if (polar) {
            double rho = PolarRho(v, phi);
            x = rho * std::sin(dl);
            y = -rho * std::cos(dl);
            // The mirroring also reversed dl. A point 90 degrees east of the centre meridian has
            // dl = -90 degrees and x = -rho, which this flip turns back into +rho.
            if (south) {
                x = -x;
                y = -y;
            }
        } else {
            double chi = ConformalLat(v[2], phi);
            double A = ObliqueA(v, chi, dl);
            x = A * std::cos(chi) * std::sin(dl);
            y = A * (v[8] * std::sin(chi) - v[7] * std::cos(chi) * std::cos(dl));
        }
        // The false origin is in projection units, so it is added after the conversion; the
        // inverse takes it off first.
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x + P(rec, 3), y + P(rec, 4));
    }
}

void Proj20Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    bool polar = (k.code & kPolar) != 0, south = (k.code & kSouth) != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x - P(rec, 3), y = in[i].y - P(rec, 4);
        UnitsToMetres(rec, &x, &y);
        if (south) {
            x = -x;
            y = -y;
        }
        double rho = std::sqrt(x * x + y * y), lam, chi;
        // The centre has no direction, and the oblique branch divides by rho.
        if (rho == 0) {
            lam = v[0];
            chi = v[6];
        } else if (polar) {
            // Solves PolarRho for the conformal latitude: rho = v[9] gives an arctangent of 45
            // degrees and so chi = 0, the equator.
            chi = kHalfPi - 2 * std::atan(rho / v[9]);
            lam = v[0] + std::atan2(x, -y);
        } else {
            // ce is the angular distance from the centre on the conformal sphere.
            double ce = 2 * std::atan2(rho * v[8], v[5]);
            chi = AsinL(std::cos(ce) * v[7] + y * std::sin(ce) * v[8] / rho);
            double nx = x * std::sin(ce), ny = rho * v[8] * std::cos(ce) - y * v[7] * std::sin(ce);
            // Both arguments vanish at a pole, where longitude has no meaning; the centre's
            // longitude stands in.
            lam = (nx == 0 && ny == 0) ? v[0] : v[0] + std::atan2(nx, ny);
        }
        double phi = chi + SeriesEval(v + 10, chi);
        if (south) {
            lam = -lam;
            phi = -phi;
        }
        out[i] = FromRad(lam, phi);
    }
}

double Proj20Scale(const CoordSysRec* rec, const DPoint* point) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    // am shrinks to 0 at the poles and is the divisor below. Stopping 0.0001 degree short keeps
    // the quotient finite, even for a polar centre.
    double phi = Lim(point->y, -89.9999, 89.9999) * kD2R;
    if (k.code & kSouth) phi = -phi;
    double am = EllA(rec) * FnM(EllE2(rec), phi);
    if (k.code & kPolar) return PolarRho(v, phi) / am;
    double dl = LimLon(point->x) * kD2R - v[0];
    double chi = ConformalLat(v[2], phi);
    return ObliqueA(v, chi, dl) * std::cos(chi) / am;
}

// ---- double stereographic ----
// v0 lam0, v1 phi0, v2 e, v3 n, v4 chi0, v5 c, v6 n lam0, v7 R, v8 k0,
// v9 sin chi0, v10 cos chi0, v11 e2.

namespace {

// Position on the conformal sphere in radians. lam is n times the full geodetic longitude, not an
// offset from the centre, so it has to be compared with v[6], which is n lam0.
struct Sphere {
    double lam, chi;
};

Sphere DoubleStereoToSphere(const double* v, double lam, double phi) {
    double e = v[2], s = std::sin(phi);
    double g = std::pow((1 - e * s) / (1 + e * s), e / 2);
    Sphere r;
    r.lam = v[3] * lam;
    r.chi = 2 * std::atan(v[5] * std::pow(std::tan(phi / 2 + kPi / 4) * g, v[3])) - kHalfPi;
    return r;
}

// One Newton step towards the phi that DoubleStereoToSphere would map to chi. fd applies the
// product rule to g and T. A zero slope returns phi unchanged, which the calling loop takes as
// convergence.
double DoubleStereoNewtonStep(double phi, double chi, double n, double c, double e) {
    double s = std::sin(phi);
    double T = std::tan(phi / 2 + kPi / 4);
    double g = std::pow((1 - e * s) / (1 + e * s), e / 2);
    double b = g * T;
    double f = c * std::pow(b, n) - std::tan(chi / 2 + kPi / 4);
    double sec = 1 / std::cos(phi / 2 + kPi / 4);
    double fd =
        c * n * std::pow(b, n - 1) * g * (0.5 * sec * sec - e * e * T * std::cos(phi) / (1 - e * e * s * s));
    return fd == 0 ? phi : phi - f / fd;
}

void DoubleStereoFromSphere(const double* v, const Sphere& in, double* lam, double* phi) {
    // chi is a close first guess for phi when the flattening is small. The loop ends once a step
    // is within 1e-12 radian, about 6 micrometres on the earth, or keeps the last value after 30
    // steps.
    double p = in.chi;
    for (int i = 0; i < 30; ++i) {
        double next = DoubleStereoNewtonStep(p, in.chi, v[3], v[5], v[2]);
        bool done = std::fabs(next - p) <= 1e-12;
        p = next;
        if (done) break;
    }
    *phi = p;
    *lam = in.lam / v[3];
}

}  // namespace

void Proj31Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec), e = std::sqrt(e2);
    double lon0 = LimLon(P(rec, 0));
    double lam0 = lon0 * kD2R, phi0 = LimLat(P(rec, 1)) * kD2R;
    double s0 = std::sin(phi0), c0 = std::cos(phi0);
    // n runs from 1 at a pole to sqrt(1 / (1 - e2)) on the equator, so later divisions by it
    // cannot hit 0.
    double n = std::sqrt(1 + e2 * c0 * c0 * c0 * c0 / (1 - e2));
    double chi0 = AsinL(s0 / n);
    double g0 = std::pow((1 - e * s0) / (1 + e * s0), e / 2);
    // c is solved so that phi0 lands exactly on chi0. On a sphere n = 1, chi0 = phi0 and g0 = 1,
    // which gives c = 1.
    double c = std::tan(chi0 / 2 + kPi / 4) / std::pow(std::tan(phi0 / 2 + kPi / 4) * g0, n);
    // At the south pole both tangents are 0; the ratio tends to 1 there.
    if (!std::isfinite(c)) c = 1 / g0;
    k.value[0] = lam0;
    k.value[1] = phi0;
    k.value[2] = e;
    k.value[3] = n;
    k.value[4] = chi0;
    k.value[5] = c;
    k.value[6] = n * lam0;
    // Geometric mean of the two principal radii of curvature at phi0.
    k.value[7] = a * std::sqrt(1 - e2) / (1 - e2 * s0 * s0);
    // Kept as given, zero included, unlike type 20; the inverse tests for zero itself.
    k.value[8] = P(rec, 2);
    k.value[9] = std::sin(chi0);
    k.value[10] = std::cos(chi0);
    k.value[11] = e2;
    SetOrigin(rec, lon0, 90);
}

void Proj31Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double twoRk = 2 * v[7] * v[8];
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        Sphere s = DoubleStereoToSphere(v, lam, phi);
        double dl = s.lam - v[6];
        double B = 1 + std::sin(s.chi) * v[9] + std::cos(s.chi) * v[10] * std::cos(dl);
        // B reaches 0 opposite the centre; 1 keeps the quotients finite.
        if (B == 0) B = 1;
        double x = twoRk * std::cos(s.chi) * std::sin(dl) / B;
        double y = twoRk * (std::sin(s.chi) * v[10] - std::cos(s.chi) * v[9] * std::cos(dl)) / B;
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x + P(rec, 3), y + P(rec, 4));
    }
}

void Proj31Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double k0 = v[8];
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x - P(rec, 3), y = in[i].y - P(rec, 4);
        UnitsToMetres(rec, &x, &y);
        // A zero scale factor maps everything onto the centre; keep it finite.
        double xs = k0 == 0 ? 0 : x / k0, ys = k0 == 0 ? 0 : y / k0;
        double rho = std::sqrt(xs * xs + ys * ys);
        double c = 2 * std::atan(rho / (2 * v[7]));
        // At the centre sin(c) is 0, so the substitute direction has no effect and only avoids 0 /
        // 0.
        double sy = rho == 0 ? 0 : ys / rho, sx = rho == 0 ? 1 : xs / rho;
        Sphere s;
        s.chi = AsinL(std::cos(c) * v[9] + sy * std::sin(c) * v[10]);
        double cc = std::cos(s.chi);
        // On a pole of the sphere the longitude is undefined, so the centre's is used.
        s.lam = cc == 0 ? v[6] : v[6] + AsinL(sx * std::sin(c) / cc);
        double lam, phi;
        DoubleStereoFromSphere(v, s, &lam, &phi);
        out[i] = FromRad(lam, phi);
    }
}

double Proj31Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    double lam, phi;
    ToRad(*point, &lam, &phi);
    Sphere s = DoubleStereoToSphere(v, lam, phi);
    double dl = s.lam - v[6];
    double b = std::cos(phi) * (1 + std::sin(s.chi) * v[9] + std::cos(s.chi) * v[10] * std::cos(dl));
    // The divisor vanishes at the poles and opposite the centre; such points report a neutral
    // scale of 1.
    if (b == 0) return 1;
    double sp = std::sin(phi);
    return 2 * v[7] * v[8] * v[3] * std::cos(s.chi) / (b * EllA(rec) / std::sqrt(1 - v[11] * sp * sp));
}
