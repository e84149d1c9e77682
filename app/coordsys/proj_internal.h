#pragma once
// Private helpers of the projection families: record access, unit steps,
// shared series and rectangle sampling. Not for use outside app/coordsys.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/projection.h"
#include "coordsys/units.h"
#include "geometry/rect.h"

namespace projimpl {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2;
constexpr double kD2R = kPi / 180.0;
constexpr double kR2D = 180.0 / kPi;
constexpr double kFar = 1e9;

// ---- record access (one place to adapt to the record's field names) ----
inline std::int16_t RecType(const CoordSysRec* r) {
    return r->type;
}
inline double P(const CoordSysRec* r, int i) {
    return r->params.params[i];
}
inline double EllA(const CoordSysRec* r) {
    return r->ellipsoid.a;
}
inline double EllE2(const CoordSysRec* r) {
    return r->ellipsoid.e2;
}
inline double EllF(const CoordSysRec* r) {
    return r->ellipsoid.flattening;
}
inline std::int16_t RecProjUnits(const CoordSysRec* r) {
    return r->params.units;
}
inline const ProjConstants& K(const CoordSysRec* r) {
    return r->derived;
}
inline ProjConstants& KW(CoordSysRec* r) {
    return r->derived;
}
inline double OriginLon(const CoordSysRec* r) {
    return r->originLon;
}
inline double LonExtent(const CoordSysRec* r) {
    return r->lonExtent;
}
inline double CentralX(const CoordSysRec* r) {
    return r->centralX;
}
inline double ReferenceY(const CoordSysRec* r) {
    return r->referenceY;
}
inline void SetOrigin(CoordSysRec* r, double originLon, double lonExtent) {
    r->originLon = originLon;
    r->lonExtent = lonExtent;
}
inline ProjPointsFn FwdFn(const CoordSysRec* r) {
    return r->forward;
}
inline ProjPointsFn InvFn(const CoordSysRec* r) {
    return r->inverse;
}
inline ProjRectFn RectFwdFn(const CoordSysRec* r) {
    return r->rectForward;
}
inline const unsigned char* ParamBytes(const CoordSysRec* r) {
    return reinterpret_cast<const unsigned char*>(&r->params);
}

// ---- small numeric helpers ----
inline double Lim(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline double LimLon(double v) {
    return Lim(v, -360.0, 360.0);
}
// Sets the origin from parameter 0 (the central meridian); gives it in radians.
inline double InitOrigin(CoordSysRec* rec) {
    double lon0 = LimLon(P(rec, 0));
    SetOrigin(rec, lon0, 0);
    return lon0 * kD2R;
}
inline double LimLat(double v) {
    return Lim(v, -90.0, 90.0);
}
inline double LimFar(double v) {
    return Lim(v, -kFar, kFar);
}
inline double AsinL(double v) {
    return std::asin(Lim(v, -1.0, 1.0));
}

// Degrees in, radians out, with the usual limits.
inline void ToRad(const DPoint& in, double* lam, double* phi) {
    *lam = LimLon(in.x) * kD2R;
    *phi = LimLat(in.y) * kD2R;
}
inline DPoint FromRad(double lam, double phi) {
    DPoint p;
    p.x = LimLon(lam * kR2D);
    p.y = LimLat(phi * kR2D);
    return p;
}

// Metres <-> projection units (equal codes copy, so metre systems are exact).
void MetresToUnits(const CoordSysRec* r, double* x, double* y);
void UnitsToMetres(const CoordSysRec* r, double* x, double* y);

// ---- shared functions and series ----
double FnM(double e2, double phi);
double FnT(double e, double phi);
double FnQ(double e, double e2, double phi);
// Nested cosine form of a four-term sine series: stores A, B, C, D.
void SeriesNest(const double c[4], double out[4]);
inline double SeriesEval(const double* k, double theta) {
    double c = std::cos(2 * theta);
    return std::sin(2 * theta) * (k[0] + c * (k[1] + c * (k[2] + c * k[3])));
}
void ConformalSeries(double e2, double out[4]);
void AuthalicSeries(double e2, double out[4]);
// Meridian distance coefficients with a folded in: M(phi) = m[0]*phi + sum m[k] sin 2k phi.
void MeridianCoeffs(double a, double e2, double m[4]);
inline double MeridianDist(const double* m, double phi) {
    return m[0] * phi + m[1] * std::sin(2 * phi) + m[2] * std::sin(4 * phi) + m[3] * std::sin(6 * phi);
}
// Footpoint series coefficients, nested form.
void FootpointSeries(double e2, double out[4]);

// ---- rectangles ----
inline void RectEmpty(DRect* r) {
    r->x1 = r->y1 = 1.7976931348623157e308;
    r->x2 = r->y2 = -1.7976931348623157e308;
}
inline void RectExtend(DRect* r, const DPoint& p) {
    if (p.x < r->x1) r->x1 = p.x;
    if (p.x > r->x2) r->x2 = p.x;
    if (p.y < r->y1) r->y1 = p.y;
    if (p.y > r->y2) r->y2 = p.y;
}
inline bool RectHas(const DRect& r, const DPoint& p) {
    return r.x1 <= p.x && p.x <= r.x2 && r.y1 <= p.y && p.y <= r.y2;
}
inline DPoint Pt(double x, double y) {
    DPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// A fixed sample list for the rectangle routines.
struct Samples {
    static constexpr int kMax = 1200;
    DPoint pts[kMax];
    std::uint32_t n = 0;
    void Add(double x, double y) {
        if (n < kMax) pts[n++] = Pt(x, y);
    }
    void Corners(const DRect& r) {
        Add(r.x1, r.y1);
        Add(r.x1, r.y2);
        Add(r.x2, r.y2);
        Add(r.x2, r.y1);
    }
    void Convert(ProjPointsFn fn, const CoordSysRec* rec) {
        if (n) fn(pts, pts, rec, n);
    }
    void Bounds(DRect* out) const {
        RectEmpty(out);
        for (std::uint32_t i = 0; i < n; ++i) RectExtend(out, pts[i]);
    }
};

// Samples of the inverse rectangle routines that cross the central line: the
// points on the far side of the pole widen the longitudes to the full turn.
inline void WidenAcrossPole(Samples* s, std::uint32_t first, const CoordSysRec* rec) {
    for (std::uint32_t i = first; i < first + 2; ++i) {
        if (std::fabs(s->pts[i].x - OriginLon(rec)) > 90) {
            s->pts[i].x = -360;
            s->Add(360, s->pts[i].y);
        }
    }
}

// Regional grid table (degree, first polynomial, My, second polynomial, Mx):
// the first polynomial gives y, the second x.
DPoint ProjRegionalEvaluate(const double* table, double x, double y);

// Marks the record of a regional type whose grid tables are missing.
constexpr std::int16_t kCodeNoGridTable = 0x7ff1;

}  // namespace projimpl
