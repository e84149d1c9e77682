// Projections built on the meridian distance: Cassini-Soldner (30) and the
// American polyconic (27).
#include "coordsys/proj_internal.h"

using namespace projimpl;

// ---- Cassini-Soldner: v0 lam0, v1..v4 meridian coefficients, v5 M(phi0),
// v6..v9 footpoint series, v10 e2, v11 a ----

void Proj30Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec);
    double lon0 = LimLon(P(rec, 0));
    k.value[0] = lon0 * kD2R;
    // MeridianDist on the next line reads v1..v4, so the coefficients have to be in place before
    // M(phi0) is worked out.
    MeridianCoeffs(a, e2, k.value + 1);
    k.value[5] = MeridianDist(k.value + 1, LimLat(P(rec, 1)) * kD2R);
    FootpointSeries(e2, k.value + 6);
    k.value[10] = e2;
    k.value[11] = a;
    SetOrigin(rec, lon0, 90);
}

// Expands x and y as short series in A, the longitude difference shrunk by cos(phi), so accuracy
// falls as points move away from the central meridian. Both coordinates of in[i] are read before
// out[i] is written, so converting in place works.
void Proj30Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double e2 = v[10], a = v[11];
    for (std::uint32_t i = 0; i < count; ++i) {
        double dl = LimLon(in[i].x - OriginLon(rec)) * kD2R;
        // Latitudes beyond the pole pass through, up to 180 degrees. At 100 degrees cos(phi) is
        // negative, so A and x change sign and the point lands on the far side of the pole.
        double phi = Lim(in[i].y, -180.0, 180.0) * kD2R;
        double cphi = std::cos(phi), x, y;
        // The cosine of a rounded half pi is tiny but not zero, so the poles are also recognised
        // by angle. Longitude has no effect there and the sine terms of the meridian series
        // vanish, leaving v1 * phi.
        if (cphi == 0 || phi == kHalfPi || phi == -kHalfPi) {
            x = 0;
            y = v[1] * phi - v[5];
        } else {
            double sphi = std::sin(phi), tphi = sphi / cphi;
            double A = dl * cphi, T = tphi * tphi, C = e2 * cphi * cphi / (1 - e2);
            double N = a / std::sqrt(1 - e2 * sphi * sphi);
            double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A;
            x = N * (A - T * A3 / 6 - (8 - T + 8 * C) * T * A5 / 120);
            y = MeridianDist(v + 1, phi) - v[5] + N * tphi * (A2 / 2 + (5 - T + 6 * C) * A4 / 24);
        }
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x + P(rec, 2), y + P(rec, 3));
    }
}

void Proj30Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double e2 = v[10], a = v[11];
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x - P(rec, 2), y = in[i].y - P(rec, 3);
        UnitsToMetres(rec, &x, &y);
        // Dividing the meridian distance by its linear coefficient gives the rectifying latitude.
        // The footpoint series then turns it into phi1, the latitude on the central meridian at
        // this y, and the x terms below correct from there.
        double mu = (v[5] + y) / v[1];
        double phi1 = Lim(mu + SeriesEval(v + 6, mu), -kHalfPi, kHalfPi);
        double lam, phi;
        // The tangent and 1 / cos(phi1) are unusable at a pole, and longitude is undefined there,
        // so the central meridian is returned.
        if (phi1 == kHalfPi || phi1 == -kHalfPi) {
            lam = v[0];
            phi = phi1;
        } else {
            double s1 = std::sin(phi1), c1 = std::cos(phi1), t1 = s1 / c1;
            double T1 = t1 * t1, w = 1 - e2 * s1 * s1;
            double N1 = a / std::sqrt(w), R1 = a * (1 - e2) / (w * std::sqrt(w));
            double D = x / N1, D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D;
            phi = phi1 - (N1 * t1 / R1) * (D2 / 2 - (1 + 3 * T1) * D4 / 24);
            lam = v[0] + (D - T1 * D3 / 3 + (1 + 3 * T1) * T1 * D5 / 15) / c1;
        }
        out[i] = FromRad(lam, phi);
    }
}

// ---- polyconic: v0 lam0, v1 e, v2..v5 meridian coefficients, v6 M(phi0),
// v7..v10 M'/a in nested cosine form, v11 e2, v12 a ----

namespace {

// A pass that does not converge moves x 100 m towards the central meridian;
// this bounds the number of passes for points that never converge.
constexpr int kMaxPolyPasses = 50;

inline double PolyDerivative(const double* v, double phi) {
    double c = std::cos(2 * phi);
    return v[7] + c * (v[8] + c * (v[9] + c * v[10]));
}

}  // namespace

void Proj27Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec);
    double lon0 = LimLon(P(rec, 0));
    k.value[0] = lon0 * kD2R;
    k.value[1] = std::sqrt(e2);
    double* m = k.value + 2;
    MeridianCoeffs(a, e2, m);
    k.value[6] = MeridianDist(m, LimLat(P(rec, 1)) * kD2R);
    double m0 = m[0] / a, m1 = m[1] / a, m2 = m[2] / a, m3 = m[3] / a;
    // Differentiating the sine series gives cosines of 2, 4 and 6 phi. With c = cos(2 phi), cos(4
    // phi) = 2c^2 - 1 and cos(6 phi) = 4c^3 - 3c, which yields the four nested coefficients used
    // by PolyDerivative.
    k.value[7] = m0 - 4 * m2;
    k.value[8] = 2 * m1 - 18 * m3;
    k.value[9] = 8 * m2;
    k.value[10] = 24 * m3;
    k.value[11] = e2;
    k.value[12] = a;
    SetOrigin(rec, lon0, 90);
}

void Proj27Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double e2 = v[11], a = v[12];
    for (std::uint32_t i = 0; i < count; ++i) {
        double dl = Lim(in[i].x - OriginLon(rec), -180.0, 180.0) * kD2R;
        double phi = LimLat(in[i].y) * kD2R, x, y;
        // The cotangent is infinite on the equator, so the limit of the general formula is used: a
        // straight line of true length.
        if (phi == 0) {
            x = a * dl;
            y = -v[6];
        } else {
            double s = std::sin(phi), E = dl * s;
            double N = a / std::sqrt(1 - e2 * s * s), cot = std::cos(phi) / s;
            x = N * cot * std::sin(E);
            y = MeridianDist(v + 2, phi) - v[6] + N * cot * (1 - std::cos(E));
        }
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x + P(rec, 2), y + P(rec, 3));
    }
}

void Proj27Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double e2 = v[11], a = v[12];
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x - P(rec, 2), y = in[i].y - P(rec, 3);
        UnitsToMetres(rec, &x, &y);
        // The equator maps to exactly this y, and the iteration would divide by zero there. With
        // M(phi0) = 0, a = 6378137 and x = 1000000, the longitude is 0.15679 radians, about 8.98
        // degrees, from the central meridian.
        if (y == -v[6]) {
            out[i] = FromRad(x / a + v[0], 0);
            continue;
        }
        double A = (v[6] + y) / a;
        double phi = A, C = 0;
        for (int pass = 0; pass < kMaxPolyPasses; ++pass) {
            double B = x * x / (a * a) + A * A;
            // Newton restarts from A on each pass, because the previous pass may have wandered far
            // from the root.
            phi = A;
            bool converged = false;
            for (int step = 0; step < 100; ++step) {
                double s = std::sin(phi), s2 = std::sin(2 * phi);
                double Ma = MeridianDist(v + 2, phi) / a, Mpa = PolyDerivative(v, phi);
                C = std::sqrt(1 - e2 * s * s) * std::tan(phi);
                double num = A * (C * Ma + 1) - Ma - 0.5 * (Ma * Ma + B) * C;
                double den =
                    e2 * s2 * (Ma * Ma + B - 2 * A * Ma) / (4 * C) + (A - Ma) * (C * Mpa - 2 / s2) - Mpa;
                double next = phi - num / den;
                // Leaving before the assignment keeps the last finite phi; the pass counts as not
                // converged.
                if (!std::isfinite(next)) break;
                double d = next - phi;
                phi = next;
                if (std::fabs(d) < 1e-7) {
                    converged = true;
                    break;
                }
            }
            if (converged) break;
            // The moved x also feeds the longitude formula after the loop, so the result belongs
            // to the moved point.
            x = x < 0 ? x + 100 : x - 100;
        }
        if (!std::isfinite(phi)) phi = Lim(A, -kHalfPi, kHalfPi);
        double s = std::sin(phi);
        // C from the loop belongs to the latitude before the last step, so it is recomputed for
        // the final phi.
        C = std::sqrt(1 - e2 * s * s) * std::tan(phi);
        double lam = s == 0 ? x / a + v[0] : AsinL(x * C / a) / s + v[0];
        out[i] = FromRad(lam, phi);
    }
}
