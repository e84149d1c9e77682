// Oblique Mercator projections: Hotine (7, centre and azimuth, coordinates
// from the natural origin) and the Swiss oblique Mercator (25).
#include "coordsys/proj_internal.h"

using namespace projimpl;

// ---- Hotine: v0 lam0 (natural origin), v1 e, v2 sin alpha, v3 cos alpha,
// v4 B, v5 A, v6 E, v7 gamma0, v8 sin gamma0, v9 cos gamma0, v10..v13
// conformal series, v14 e2, v15 a ----

void Proj7Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec), e = std::sqrt(e2);
    double lonc = LimLon(P(rec, 0));
    double phic = LimLat(P(rec, 1)) * kD2R;
    double alpha = LimLon(P(rec, 2)) * kD2R;
    // A scale factor of 0 counts as not given and becomes 1.
    double k0 = P(rec, 3) == 0 ? 1 : P(rec, 3);
    double s = std::sin(phic), c = std::cos(phic);
    // On a sphere e2 is 0, so B is 1 and A is simply a * k0.
    double B = std::sqrt(1 + e2 * c * c * c * c / (1 - e2));
    double A = a * B * k0 * std::sqrt(1 - e2) / (1 - e2 * s * s);
    double t0 = FnT(e, phic);
    double den = c * std::sqrt(1 - e2 * s * s);
    double D = den == 0 ? kFar : B * std::sqrt(1 - e2) / den;
    // For a centre on the equator D is 1 in theory, and rounding can put its square just below 1.
    // The limit keeps the square roots on the next line real.
    double D2 = D * D < 1 ? 1 : D * D;
    // The sign follows the hemisphere of the centre. On a sphere a centre at 60 degrees has D = 2
    // and F = 3.732; at -60 it takes the reciprocal, 0.268.
    double F = phic > 0 ? D + std::sqrt(D2 - 1) : D - std::sqrt(D2 - 1);
    double E = F * std::pow(t0, B);
    double G = F == 0 ? -kFar : (F - 1 / F) / 2;
    double sg = Lim(std::sin(alpha) / D, -1.0, 1.0);
    double gamma0 = std::asin(sg);
    // Moves from the centre's longitude back along the central line to the natural origin, from
    // which later longitudes are measured. AsinL limits the product to the range of the arcsine.
    k.value[0] = lonc * kD2R - AsinL(G * std::tan(gamma0)) / B;
    k.value[1] = e;
    k.value[2] = std::sin(alpha);
    k.value[3] = std::cos(alpha);
    k.value[4] = B;
    k.value[5] = A;
    k.value[6] = E;
    k.value[7] = gamma0;
    k.value[8] = sg;
    k.value[9] = std::cos(gamma0);
    ConformalSeries(e2, k.value + 10);
    k.value[14] = e2;
    k.value[15] = a;
    // The record receives the centre's longitude, not the natural origin's longitude held in v[0].
    SetOrigin(rec, lonc, 0);
}

namespace {

// u and v of the Hotine forward for one point in radians.
void HotineUV(const double* v, double lam, double phi, double* u, double* vv) {
    double B = v[4], A = v[5], E = v[6], g0 = v[7], sg = v[8], cg = v[9];
    double s = std::sin(phi), dlt = B * (lam - v[0]);
    // At a pole the general formula breaks down, so a closed form in gamma0 is used, with the sign
    // of gamma0 depending on the pole. The longitude plays no part.
    if (s == 1 || s == -1) {
        double t = std::tan(kPi / 4 + (s == 1 ? -g0 : g0) / 2);
        *vv = t > 0 ? (A / B) * std::log(t) : -kFar;
        *u = A * phi / B;
        return;
    }
    double Q = E / std::pow(FnT(v[1], phi), B), S, T;
    if (Q == 0) {
        S = -kFar;
        T = kFar;
    } else {
        // S and T are the hyperbolic sine and cosine of ln Q. T is therefore at least 1 and can be
        // divided by; Q = 2 gives 0.75 and 1.25.
        S = (Q - 1 / Q) / 2;
        T = (Q + 1 / Q) / 2;
    }
    double V = std::sin(dlt);
    double U = (S * sg - V * cg) / T;
    // U of 1 or -1 would put a zero inside the logarithm or below its fraction, so the far limit
    // is used with the matching sign.
    if (U == 1)
        *vv = -kFar;
    else if (U == -1)
        *vv = kFar;
    else
        *vv = A * std::log((1 - U) / (1 + U)) / (2 * B);
    // atan2 keeps the quadrant when dlt passes 90 degrees and cd turns negative; a plain
    // arctangent would fold those points back.
    double cd = std::cos(dlt);
    *u = cd == 0 ? A * dlt : A * std::atan2(S * cg + V * sg, cd) / B;
}

}  // namespace

void Proj7Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi, u, vv;
        ToRad(in[i], &lam, &phi);
        HotineUV(v, lam, phi, &u, &vv);
        // Turns the skew axes, u along the central line and vv across it, into east and north.
        // With azimuth 0, x is vv and y is u; with 90, x is u and y is -vv.
        double x = vv * v[3] + u * v[2];
        double y = u * v[3] - vv * v[2];
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x + P(rec, 4), y + P(rec, 5));
    }
}

void Proj7Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double B = v[4], A = v[5], E = v[6], sg = v[8], cg = v[9];
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x - P(rec, 4), y = in[i].y - P(rec, 5);
        UnitsToMetres(rec, &x, &y);
        // Keeps infinite or huge input out of the sines and the exponential below.
        x = LimFar(x);
        y = LimFar(y);
        // The reverse of the rotation in Proj7Forward, so the signs of the sine terms are swapped.
        double vv = x * v[3] - y * v[2];
        double u = y * v[3] + x * v[2];
        double w = -B * vv / A;
        // This Q comes from the distance across the central line, whereas the Q in HotineUV comes
        // from latitude. The replacements 1e-9 and 1e9 keep both Q and 1 / Q finite.
        double Q = w < -307 ? 1e-9 : (w > 308 ? 1e9 : std::exp(w));
        double S = (Q - 1 / Q) / 2, T = (Q + 1 / Q) / 2;
        double V = std::sin(B * u / A);
        double U = (V * cg + S * sg) / T;
        double lam, phi;
        // The point is a pole, where longitude is undefined, so that of the natural origin is
        // returned.
        if (std::fabs(U) >= 1) {
            lam = v[0];
            phi = U > 0 ? kHalfPi : -kHalfPi;
        } else {
            // Undoes the power of B applied in HotineUV to recover the value FnT gave. From it
            // follow the conformal latitude chi and, by the series, the geodetic one.
            double t = std::pow(E / std::sqrt((1 + U) / (1 - U)), 1 / B);
            double chi = kHalfPi - 2 * std::atan(t);
            phi = chi + SeriesEval(v + 10, chi);
            double ny = S * cg - V * sg, nx = std::cos(B * u / A);
            lam = (ny == 0 && nx == 0) ? v[0] : v[0] - std::atan2(ny, nx) / B;
        }
        out[i] = FromRad(lam, phi);
    }
}

double Proj7Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    double lam = LimLon(point->x) * kD2R, phi = LimLat(point->y) * kD2R;
    double u, vv;
    // Only u enters the scale; vv is computed because HotineUV delivers both.
    HotineUV(v, lam, phi, &u, &vv);
    double s = std::sin(phi);
    double den = v[15] * std::cos(phi) * std::cos(v[4] * (lam - v[0]));
    if (den == 0) return kFar;
    return v[5] * std::cos(v[4] * u / v[5]) * std::sqrt(1 - v[14] * s * s) / den;
}

void ProjRect7Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    s.Convert(FwdFn(rec), rec);
    s.Bounds(out);
}

void ProjRect7Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    s.Convert(InvFn(rec), rec);
    s.Bounds(out);
}

// ---- Swiss oblique Mercator: v0 lam0, v1 e, v2 e/2, v3 R, v4 R/2, v5 1/R,
// v6 alpha, v7 alpha/2, v8 1/alpha, v9 sin b0, v10 cos b0, v11 K, v12 phi0 ----

namespace {

// The latitude iteration has no natural bound; stop here for bad input.
constexpr int kMaxSwissIter = 100;

double SwissSphereLat(const double* v, double phi) {
    double s = std::sin(phi), e = v[1];
    // The poles keep their latitude on the sphere. They must leave here because the first
    // logarithm is infinite for them.
    if (s == 1 || s == -1) return phi;
    double w = v[7] * (std::log((1 + s) / (1 - s)) - e * std::log((1 + e * s) / (1 - e * s))) + v[11];
    return 2 * (std::atan(std::exp(w)) - kPi / 4);
}

// Moves a point to the conformal sphere and turns that sphere so the projection centre lies on the
// new equator. The result is the sine of the turned latitude, with the longitude in lbar if it is
// wanted. The centre itself gives 0 for both.
double SwissSinBBar(const double* v, double lam, double phi, double* lbar) {
    double b = SwissSphereLat(v, phi);
    double l = v[6] * (lam - v[0]);
    double sb = std::sin(b), cb = std::cos(b);
    // Rounding could push the sine past 1, which would make the callers' logarithm or square root
    // NaN.
    double sbb = Lim(v[10] * sb - v[9] * cb * std::cos(l), -1.0, 1.0);
    if (lbar) {
        double ny = cb * std::sin(l), nx = v[9] * sb + v[10] * cb * std::cos(l);
        *lbar = (ny == 0 && nx == 0) ? 0 : std::atan2(ny, nx);
    }
    return sbb;
}

}  // namespace

void Proj25Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec), e = std::sqrt(e2);
    double lon0 = LimLon(P(rec, 0));
    double phi0 = LimLat(P(rec, 1)) * kD2R;
    double s0 = std::sin(phi0), c0 = std::cos(phi0);
    // The geometric mean of the ellipsoid's two radii of curvature at the centre, used as the
    // radius of the sphere.
    double R = a * std::sqrt(1 - e2) / (1 - e2 * s0 * s0);
    double alpha = std::sqrt(1 + e2 * c0 * c0 * c0 * c0 / (1 - e2));
    double sb0 = Lim(s0 / alpha, -1.0, 1.0);
    double K0 = 0;
    // K0 is chosen so that SwissSphereLat takes phi0 to the latitude with sine sb0. At a pole the
    // logarithms are infinite, so it stays 0.
    if (!(s0 == 1 || s0 == -1 || sb0 == 1 || sb0 == -1))
        K0 = 0.5 * (alpha * e * std::log((1 + e * s0) / (1 - e * s0)) + std::log((1 + sb0) / (1 - sb0)) -
                    alpha * std::log((1 + s0) / (1 - s0)));
    k.value[0] = lon0 * kD2R;
    k.value[1] = e;
    k.value[2] = e / 2;
    k.value[3] = R;
    k.value[4] = R / 2;
    k.value[5] = 1 / R;
    k.value[6] = alpha;
    k.value[7] = alpha / 2;
    k.value[8] = 1 / alpha;
    k.value[9] = sb0;
    k.value[10] = std::sqrt(1 - sb0 * sb0);
    k.value[11] = K0;
    k.value[12] = phi0;
    // ProjRect25Forward uses the extent of 90 as the spacing of the meridians it samples.
    SetOrigin(rec, lon0, 90);
}

void Proj25Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi, lbar;
        ToRad(in[i], &lam, &phi);
        double sbb = SwissSinBBar(v, lam, phi, &lbar);
        // Ordinary spherical Mercator on the turned sphere: a sine of 0.5 gives y = R/2 * ln 3,
        // about 0.549R.
        double y = sbb == 1 ? kFar : (sbb == -1 ? -kFar : v[4] * std::log((1 + sbb) / (1 - sbb)));
        double x = v[3] * lbar;
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x + P(rec, 2), y + P(rec, 3));
    }
}

void Proj25Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double e = v[1];
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x - P(rec, 2), y = in[i].y - P(rec, 3);
        UnitsToMetres(rec, &x, &y);
        double bb = 2 * (std::atan(std::exp(y / v[3])) - kPi / 4);
        double lb = x / v[3];
        // Turns the sphere back. The formula is that of SwissSinBBar with the sign of the v[9]
        // term changed.
        double sb = Lim(v[10] * std::sin(bb) + v[9] * std::cos(bb) * std::cos(lb), -1.0, 1.0);
        double ny = std::cos(bb) * std::sin(lb);
        double nx = v[10] * std::cos(bb) * std::cos(lb) - v[9] * std::sin(bb);
        double l = (ny == 0 && nx == 0) ? 0 : std::atan2(ny, nx);
        double lam = v[0] + l / v[6], phi;
        if (sb == 1 || sb == -1) {
            phi = std::asin(sb);
        } else {
            // iso is known, but the eccentricity term depends on the latitude being sought. The
            // loop therefore feeds each estimate back in, starting at the centre's latitude.
            double iso = (0.5 * std::log((1 + sb) / (1 - sb)) - v[11]) / v[6];
            phi = v[12];
            for (int it = 0; it < kMaxSwissIter; ++it) {
                double s = std::sin(phi);
                double next =
                    2 * (std::atan(std::exp(v[2] * std::log((1 + e * s) / (1 - e * s)) + iso)) - kPi / 4);
                // Written as a negated comparison so that NaN also ends the loop. The limit of
                // 1e-9 radians is about 6 mm on the ground, and the last estimate is kept.
                bool done = !(std::fabs(next - phi) > 1e-9);
                phi = next;
                if (done) break;
            }
        }
        out[i] = FromRad(lam, phi);
    }
}

double Proj25Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    double lam = LimLon(point->x) * kD2R, phi = LimLat(point->y) * kD2R;
    double sbb = SwissSinBBar(v, lam, phi, nullptr);
    // The cosine of the turned latitude; a sine of 0.8 gives 0.6 and a scale of 1.667.
    double c = std::sqrt(1 - sbb * sbb);
    return c == 0 ? kFar : 1 / c;
}

void ProjRect25Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    // Samples the meridians 90 degrees apart that cross the rectangle. With an origin at 7 these
    // are -173, -83, 7, 97 and 187.
    for (int k = -2; k <= 2; ++k) {
        double lam = OriginLon(rec) + k * LonExtent(rec);
        if (in->x1 < lam && lam < in->x2) {
            s.Add(lam, in->y1);
            s.Add(lam, in->y2);
        }
    }
    // On the sphere the poles of the turned system lie at this latitude north and south, for
    // example 43 for a centre at 47, so the edges are sampled there too.
    double g = 90 - std::fabs(P(rec, 1));
    if (in->y1 < g && g < in->y2) {
        s.Add(in->x1, g);
        s.Add(in->x2, g);
    }
    if (in->y1 < -g && -g < in->y2) {
        s.Add(in->x1, -g);
        s.Add(in->x2, -g);
    }
    s.Convert(FwdFn(rec), rec);
    s.Bounds(out);
}

void ProjRect25Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    double cx = CentralX(rec), o = OriginLon(rec);
    if (in->x1 < cx && cx < in->x2) {
        s.Add(cx, in->y1);
        s.Add(cx, in->y2);
    }
    // Each pole is projected from two longitudes. For a northern centre the south pole lies on the
    // map's cut, so the pair lands on opposite sides, near x = -pi R and pi R before the false
    // origin.
    DPoint poles[4] = {Pt(o - 90, 90), Pt(o + 90, 90), Pt(o - 90, -90), Pt(o + 90, -90)};
    FwdFn(rec)(poles, poles, rec, 4);
    for (const DPoint& p : poles)
        if (RectHas(*in, p)) s.Add(p.x, p.y);
    s.Convert(InvFn(rec), rec);
    s.Bounds(out);
}
