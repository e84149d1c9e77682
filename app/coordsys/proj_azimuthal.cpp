// Azimuthal projections limited to a cap around their centre: Lambert
// azimuthal equal-area (4, 29) and azimuthal equidistant (5, 28), and the
// azimuthal rectangle pair shared with the stereographic and polyconic types.
#include "coordsys/proj_internal.h"

using namespace projimpl;

namespace {

// Shared: v0 lam0, v1 phi0, v2 sin phi0, v3 cos phi0, v4 phimin, v5 phimax,
// v6 rhomax; code = polar code (1 north, -1 south, 0 oblique).
// Equal-area: v7 2a, v8 sphere flag, v9 m1, v10 q1, v11 qp, v12 beta1, v13 Rq,
// v14 D, v15..v18 authalic series. Equidistant: v7 a.
enum { kLam0, kPhi0, kSin0, kCos0, kPhiMin, kPhiMax, kRhoMax };

// Fills the slots that both projections share, and returns the cap radius in radians, from which
// each caller works out its own rhomax. Calling it first is required, since the callers read the
// centre and the polar code back.
double InitCap(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double lon0 = LimLon(P(rec, 0)), lat0 = LimLat(P(rec, 1));
    double phi0 = lat0 * kD2R;
    double cmax = Lim(P(rec, 2), 1.0, 180.0) * kD2R;
    k.value[kLam0] = lon0 * kD2R;
    k.value[kPhi0] = phi0;
    k.value[kSin0] = std::sin(phi0);
    k.value[kCos0] = std::cos(phi0);
    // The latitude band the cap can reach, cut at the poles. A centre at 60 degrees with a radius
    // of 40 gives 20 to 90, not 100.
    k.value[kPhiMin] = std::fmax(phi0 - cmax, -kHalfPi);
    k.value[kPhiMax] = std::fmin(phi0 + cmax, kHalfPi);
    // Only a centre at exactly 90 or -90 takes the polar formulas; 89.9 goes through the oblique
    // ones.
    k.code = lat0 == 90.0 ? 1 : (lat0 == -90.0 ? -1 : 0);
    SetOrigin(rec, lon0, 5);
    return cmax;
}

// Points beyond the cap land on its rim.
inline void CapLimit(double rhoMax, double* x, double* y) {
    double r = std::sqrt(*x * *x + *y * *y);
    // Both coordinates shrink by the same ratio, which keeps the direction from the centre: with a
    // limit of 5, (6, 8) becomes (3, 4).
    if (r > rhoMax) {
        *x *= rhoMax / r;
        *y *= rhoMax / r;
    }
}

// One turn is enough for a centre longitude within half a turn plus an atan2 result, as the sum
// stays within a full turn.
inline double WrapPi(double lam) {
    if (lam > kPi) return lam - 2 * kPi;
    if (lam < -kPi) return lam + 2 * kPi;
    return lam;
}

}  // namespace

// ---- Lambert azimuthal equal-area ----

void Proj4Init(CoordSysRec* rec) {
    double cmax = InitCap(rec);
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec), e = std::sqrt(e2);
    double phi0 = k.value[kPhi0];
    bool sphere = e2 == 0;
    double qp = FnQ(e, e2, kHalfPi);
    double q1 = FnQ(e, e2, phi0);
    // The ellipsoid is handled through the sphere of equal area: beta1 is the centre's latitude on
    // that sphere and rq its radius.
    double beta1 = AsinL(q1 / qp);
    double rq = a * std::sqrt(qp / 2);
    double m1 = FnM(e2, phi0);
    // Equal-area radii are chords, not arcs: a cap of 180 degrees reaches 2a, and one of 90
    // degrees about 1.414a.
    k.value[kRhoMax] = 2 * a * std::sin(cmax / 2);
    k.value[7] = 2 * a;
    k.value[8] = sphere ? 1 : 0;
    k.value[9] = m1;
    k.value[10] = q1;
    k.value[11] = qp;
    k.value[12] = beta1;
    k.value[13] = rq;
    // D only matters to the oblique aspect; at a pole it would be 0/0.
    k.value[14] = (sphere || k.code != 0) ? 1 : a * m1 / (rq * std::cos(beta1));
    // These coefficients let the inverse turn an authalic latitude into a geodetic one by a sum,
    // without iterating.
    AuthalicSeries(e2, k.value + 15);
}

void Proj4Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    double a = EllA(rec), e2 = EllE2(rec), e = std::sqrt(e2);
    double qp = v[11], sb1 = std::sin(v[12]), cb1 = std::cos(v[12]), D = v[14];
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double dl = lam - v[kLam0];
        double q = FnQ(e, e2, phi), x, y;
        if (k.code == 1) {
            // The polar radius follows from the area between the pole and the parallel, so it is 0
            // at the pole. Rounding can make the difference slightly negative there, and fmax
            // keeps the root real.
            double rho = a * std::sqrt(std::fmax(qp - q, 0.0));
            x = rho * std::sin(dl);
            y = -rho * std::cos(dl);
        } else if (k.code == -1) {
            double rho = a * std::sqrt(std::fmax(qp + q, 0.0));
            x = rho * std::sin(dl);
            y = rho * std::cos(dl);
        } else {
            double beta = AsinL(q / qp);
            // This is 1 plus the cosine of the angular distance from the centre on the authalic
            // sphere; it falls to 0 at the antipode, where the division below has no result.
            double den = 1 + sb1 * std::sin(beta) + cb1 * std::cos(beta) * std::cos(dl);
            if (den > 0) {
                double B = v[13] * std::sqrt(2 / den);
                // D multiplies x and divides y, so it corrects the shape near the centre while
                // leaving areas as they are.
                x = B * D * std::cos(beta) * std::sin(dl);
                y = (B / D) * (cb1 * std::sin(beta) - sb1 * std::cos(beta) * std::cos(dl));
            } else {
                // The antipode of the centre is the whole rim; take its lowest point.
                x = 0;
                y = -v[kRhoMax];
            }
        }
        // The limit comes before the unit change because rhomax is on the same scale as a.
        CapLimit(v[kRhoMax], &x, &y);
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj4Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    double a = EllA(rec);
    double sp0 = v[kSin0], cp0 = v[kCos0];
    double sb1 = std::sin(v[12]), cb1 = std::cos(v[12]), D = v[14];
    int h = k.code;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        double lam, phi;
        // On a sphere the latitude comes straight from the angle c, so neither D nor the series is
        // needed.
        if (v[8] != 0) {
            double rho = std::sqrt(x * x + y * y);
            if (rho == 0) {
                lam = v[kLam0];
                phi = v[kPhi0];
            } else {
                // Inverts the chord rho = 2a sin(c/2): a radius equal to a gives 60 degrees. The
                // polar branch then needs only the sign h to pick the direction of the y axis.
                double c = 2 * AsinL(rho / (2 * a));
                if (h != 0) {
                    lam = v[kLam0] + std::atan2(x, -h * y);
                    phi = AsinL(std::cos(c) * sp0);
                } else {
                    lam = v[kLam0] +
                          std::atan2(x * std::sin(c), rho * cp0 * std::cos(c) - y * sp0 * std::sin(c));
                    phi = AsinL(std::cos(c) * sp0 + y * std::sin(c) * cp0 / rho);
                }
            }
        } else {
            // Takes the D stretch back out, so that rho is a true radius on the authalic sphere.
            double rho = std::sqrt((x / D) * (x / D) + (D * y) * (D * y));
            double ce = 2 * AsinL(rho / (2 * v[13]));
            double beta;
            if (rho == 0) {
                lam = v[kLam0];
                beta = v[12];
            } else if (h == 1) {
                // The forward step gave rho squared = a squared times (qp - q), so this expression
                // is q / qp, the sine of the authalic latitude.
                beta = AsinL(1 - (x * x + y * y) / (a * a * v[11]));
                lam = v[kLam0] + std::atan2(x, -y);
            } else if (h == -1) {
                beta = -AsinL(1 - (x * x + y * y) / (a * a * v[11]));
                lam = v[kLam0] + std::atan2(x, y);
            } else {
                beta = AsinL(std::cos(ce) * sb1 + D * y * std::sin(ce) * cb1 / rho);
                lam = v[kLam0] + std::atan2(x * std::sin(ce),
                                            D * rho * cb1 * std::cos(ce) - D * D * y * sb1 * std::sin(ce));
            }
            phi = beta + SeriesEval(v + 15, beta);
        }
        // A point outside the projected cap still yields a latitude within the cap's band.
        phi = Lim(phi, v[kPhiMin], v[kPhiMax]);
        out[i] = FromRad(WrapPi(lam), phi);
    }
}

double Proj4Scale(const CoordSysRec*, const DPoint*) {
    return 0.9003163161571061;
}

// ---- azimuthal equidistant (sphere of radius a) ----

void Proj5Init(CoordSysRec* rec) {
    double cmax = InitCap(rec);
    ProjConstants& k = KW(rec);
    // Radii are arc lengths here, so the rim lies at a times the cap angle.
    k.value[kRhoMax] = EllA(rec) * cmax;
    k.value[7] = EllA(rec);
}

void Proj5Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    double a = v[7], sp0 = v[kSin0], cp0 = v[kCos0];
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double dl = lam - v[kLam0], x, y;
        if (k.code == 1) {
            double rho = a * (kHalfPi - phi);
            x = rho * std::sin(dl);
            y = -rho * std::cos(dl);
        } else if (k.code == -1) {
            double rho = a * (kHalfPi + phi);
            x = rho * std::sin(dl);
            y = rho * std::cos(dl);
        } else {
            double cphi = std::cos(phi), sphi = std::sin(phi);
            // Rounding can push the cosine just past 1 near the centre, where acos would return
            // NaN.
            double c = std::acos(Lim(sp0 * sphi + cp0 * cphi * std::cos(dl), -1.0, 1.0));
            double sc = std::sin(c);
            // At the centre c / sin c would be 0/0, so its limit of 1 is used.
            double kk = sc == 0 ? 1 : c / sc;
            x = a * kk * cphi * std::sin(dl);
            y = a * kk * (cp0 * sphi - sp0 * cphi * std::cos(dl));
        }
        CapLimit(v[kRhoMax], &x, &y);
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj5Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const ProjConstants& k = K(rec);
    const double* v = k.value;
    double a = v[7], sp0 = v[kSin0], cp0 = v[kCos0];
    int h = k.code;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        x = LimFar(x);
        y = LimFar(y);
        double rho = std::sqrt(x * x + y * y), lam, phi;
        if (rho == 0) {
            lam = v[kLam0];
            phi = v[kPhi0];
        } else {
            // Distance from the centre is true to scale, so dividing by the radius gives the angle
            // directly.
            double c = rho / a;
            if (h != 0) {
                lam = v[kLam0] + std::atan2(x, -h * y);
                phi = AsinL(std::cos(c) * sp0);
            } else {
                lam = v[kLam0] + std::atan2(x * std::sin(c), rho * cp0 * std::cos(c) - y * sp0 * std::sin(c));
                phi = AsinL(std::cos(c) * sp0 + y * std::sin(c) * cp0 / rho);
            }
        }
        phi = Lim(phi, v[kPhiMin], v[kPhiMax]);
        out[i] = FromRad(WrapPi(lam), phi);
    }
}

// ---- azimuthal rectangle pair (types 4, 5, 20, 27, 28, 29, 31) ----

void ProjRect4Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    std::int16_t type = RecType(rec);
    double p1 = P(rec, 1);
    double special[3];
    int ns = 0;
    if (type == 20 || type == 31) {
        special[ns++] = -p1;
    } else if (type == 27) {
        special[ns++] = 0;
        special[ns++] = 40;
        special[ns++] = -40;
    } else {
        // The antipode lies at latitude -p1 and has no single image, so it is bracketed: a centre
        // at 40 gives samples at -40.1 and -39.9.
        special[ns++] = -p1 - 0.1;
        special[ns++] = 0.1 - p1;
    }
    Samples s;
    s.Corners(*in);
    double step = LonExtent(rec), o = OriginLon(rec);
    if (step > 0) {
        // Visits meridians a step apart over one turn either side of the origin; a step of 90
        // gives nine. The limit of 1000 bounds the work when the step is tiny.
        for (int i = 0; i < 1000 && o - 360 + i * step <= o + 360; ++i) {
            double lam = o - 360 + i * step;
            if (in->x1 < lam && lam < in->x2) {
                s.Add(lam, in->y1);
                s.Add(lam, in->y2);
                for (int j = 0; j < ns; ++j)
                    if (in->y1 <= special[j] && special[j] <= in->y2) s.Add(lam, special[j]);
            }
        }
    }
    for (int j = 0; j < ns; ++j) {
        if (in->y1 <= special[j] && special[j] <= in->y2) {
            s.Add(in->x1, special[j]);
            s.Add(in->x2, special[j]);
        }
    }
    s.Convert(FwdFn(rec), rec);
    s.Bounds(out);
}

void ProjRect4Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    // Longitude and latitude can turn where an edge crosses the central x or the reference y, so
    // those crossings are sampled too.
    double cx = CentralX(rec), ry = ReferenceY(rec);
    bool crossX = in->x1 < cx && cx < in->x2;
    if (crossX) {
        s.Add(cx, in->y1);
        s.Add(cx, in->y2);
    }
    if (in->y1 < ry && ry < in->y2) {
        s.Add(in->x1, ry);
        s.Add(in->x2, ry);
    }
    // The poles, where they are inside the projected rectangle.
    DPoint poles[2] = {Pt(0, 90), Pt(0, -90)};
    // Projects in place, so the forward function must read each point before writing it, as those
    // above do.
    FwdFn(rec)(poles, poles, rec, 2);
    for (const DPoint& p : poles)
        if (RectHas(*in, p)) s.Add(p.x, p.y);
    s.Convert(InvFn(rec), rec);
    // Runs on converted samples. The index 4 relies on the two central-line points being added
    // straight after the corners, so that block must stay ahead of the others.
    if (crossX) WidenAcrossPole(&s, 4, rec);
    s.Bounds(out);
}
