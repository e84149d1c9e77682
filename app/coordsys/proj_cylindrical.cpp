// Normal-aspect cylindrical projections: cylindrical equal-area (2),
// Mercator (10, 26), Miller (11) and Gall stereographic (17).
#include "coordsys/proj_internal.h"

using namespace projimpl;

// ---- cylindrical equal-area: v0 lam0, v1 cs, v2 a*cs, v3 a/cs ----

void Proj2Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec);
    // InitOrigin also stores the limited meridian in the record, with an extent of 0, so this call
    // does more than fill v[0].
    k.value[0] = InitOrigin(rec);
    double cs = std::cos(LimLat(P(rec, 1)) * kD2R);
    if (cs == 0) cs = 1;
    k.value[1] = cs;
    // The x and y factors multiply to a*a whatever the standard parallel, which is what keeps
    // areas true. At 60 degrees cs is 0.5, so x is scaled by a/2 and y by 2a.
    k.value[2] = a * cs;
    k.value[3] = a / cs;
}

// Samples::Convert passes one array as both in and out, so each point has to be read completely
// before out[i] is written.
void Proj2Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double x = (lam - v[0]) * v[2];
        double y = std::sin(phi) * v[3];
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj2Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        // A y beyond the map's edge gives a ratio outside -1..1. AsinL limits it, so the result is
        // a pole rather than NaN.
        out[i] = FromRad(x / v[2] + v[0], AsinL(y / v[3]));
    }
}

double Proj2Scale(const CoordSysRec* rec, const DPoint* point) {
    double c = std::cos(LimLat(point->y) * kD2R);
    // Scale along the parallel: 1 at the standard parallel and growing towards the poles. With a
    // standard parallel of 30, a point at 60 gives 0.866 / 0.5 = 1.732.
    return c == 0 ? kFar : K(rec).value[1] / c;
}

// ---- Mercator: v0 lam0, v1 e, v2 a/2, v3..v6 conformal series, v7 k0, v8 a, v9 e2 ----

void Proj10Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), e2 = EllE2(rec);
    k.value[0] = InitOrigin(rec);
    k.value[1] = std::sqrt(e2);
    k.value[2] = a / 2;
    // Fills v[3] to v[6]. The inverse hands v + 3 to SeriesEval, so these four slots must stay
    // together and in order.
    ConformalSeries(e2, k.value + 3);
    double k0 = 1;
    // Type 10 ignores parameter 1 and keeps k0 at 1. Other types using this init read it as a
    // latitude that sets k0, where 0 leaves k0 at 1.
    if (RecType(rec) != 10 && P(rec, 1) != 0) k0 = FnM(e2, LimLat(P(rec, 1)) * kD2R);
    k.value[7] = k0;
    k.value[8] = a;
    k.value[9] = e2;
}

void Proj10Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double e = v[1], k0 = v[7], a = v[8];
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double x = a * k0 * (lam - v[0]);
        double s = std::sin(phi), y;
        // The sine of a latitude limited to 90 degrees rounds to exactly 1 or -1, where the
        // logarithm below has no finite value. A northing of 1e9 metres stands for the pole
        // instead.
        if (1 + s == 0)
            y = -kFar;
        else if (1 - s == 0)
            y = kFar;
        else
            y = v[2] * k0 * std::log(std::pow((1 - e * s) / (1 + e * s), e) * (1 + s) / (1 - s));
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj10Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    double k0 = v[7], a = v[8];
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        double lam = x / (k0 * a) + v[0];
        double u = -(y / k0) / a, chi;
        // u runs against y, so a very negative u is the north pole. Forward's polar value needs no
        // branch: y = 1e9 with a = 6378137 and k0 = 1 gives u near -157, and chi already rounds to
        // a quarter turn.
        if (u < -307)
            chi = kHalfPi;
        else if (u > 308)
            chi = -kHalfPi;
        else
            chi = kHalfPi - 2 * std::atan(std::exp(u));
        // chi is the conformal latitude; the series adds the difference to the geodetic one, so no
        // iteration is needed.
        out[i] = FromRad(lam, chi + SeriesEval(v + 3, chi));
    }
}

double Proj10Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    double phi = LimLat(point->y) * kD2R;
    double c = std::cos(phi), s = std::sin(phi);
    if (c == 0) return kFar;
    return v[7] * std::sqrt(1 - v[9] * s * s) / c;
}

// ---- Miller: v0 lam0, v1 a, v2 a/0.8 ----

void Proj11Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    k.value[0] = InitOrigin(rec);
    k.value[1] = EllA(rec);
    k.value[2] = EllA(rec) / 0.8;
}

void Proj11Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double x = v[1] * (lam - v[0]);
        // This is the spherical Mercator formula at 0.8 of the latitude, stretched by 1/0.8. At 90
        // degrees the tangent is taken at 45 + 36 = 81 degrees, so y stays finite, about 2.303a,
        // and no pole case is needed.
        double y = v[2] * std::log(std::tan(kPi / 4 + 0.4 * phi));
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj11Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        // At y = 0 the arctangent is pi/4 and the constant cancels it to latitude 0. Large u
        // approaches 112.5 degrees, which FromRad cuts to 90.
        double u = y / v[2], phi;
        if (u < -307)
            phi = -kHalfPi;
        else if (u > 308)
            phi = kHalfPi;
        else
            phi = 2.5 * std::atan(std::exp(u)) - 1.9634954084936207;
        out[i] = FromRad(x / v[1] + v[0], phi);
    }
}

// ---- Gall stereographic: v0 lam0, v1 sqrt2, v2 a/sqrt2, v3 a(1 + sqrt2/2) ----

void Proj17Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), r2 = std::sqrt(2.0);
    k.value[0] = InitOrigin(rec);
    k.value[1] = r2;
    k.value[2] = a / r2;
    k.value[3] = a * (1 + r2 / 2);
}

void Proj17Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double x = (lam - v[0]) * v[2];
        // The half angle reaches only 45 degrees at a pole, so y ends at v[3], about 1.707a.
        double y = v[3] * std::tan(phi / 2);
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj17Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        out[i] = FromRad(x / v[2] + v[0], 2 * std::atan(y / v[3]));
    }
}

double Proj17Scale(const CoordSysRec* rec, const DPoint* point) {
    double c = std::cos(LimLat(point->y) * kD2R);
    // True scale lies at 45 degrees, where sqrt2 times the cosine is 1; on the equator the result
    // is 0.707.
    return c == 0 ? kFar : 1 / (K(rec).value[1] * c);
}
