// Routine table, longitude/latitude and non-earth systems, and the helpers
// shared by every projection family.
#include <cmath>
#include <utility>

#include "coordsys/proj_internal.h"

using namespace projimpl;

namespace projimpl {

// UnitsConvert takes the target unit second and the source unit last, so this function and
// UnitsToMetres differ only in the order of those two. Metres return early and leave the values
// untouched.
void MetresToUnits(const CoordSysRec* r, double* x, double* y) {
    std::int16_t units = RecProjUnits(r);
    if (units == kUnitMetre) return;
    UnitsConvert(x, units, *x, kUnitMetre);
    UnitsConvert(y, units, *y, kUnitMetre);
}

void UnitsToMetres(const CoordSysRec* r, double* x, double* y) {
    std::int16_t units = RecProjUnits(r);
    if (units == kUnitMetre) return;
    UnitsConvert(x, kUnitMetre, *x, units);
    UnitsConvert(y, kUnitMetre, *y, units);
}

// Radius of the parallel at phi as a fraction of the semi-major axis. On a sphere at 60 degrees it
// is 0.5.
double FnM(double e2, double phi) {
    double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1 - e2 * s * s);
}

// Isometric colatitude function of the conformal formulas: 1 on the equator, 0 at the north pole
// and growing without bound to the south. The south pole would divide by zero, so kFar stands in
// for infinity.
double FnT(double e, double phi) {
    double s = std::sin(phi);
    if (1 + s == 0 || 1 - e * s == 0) return kFar;
    return std::sqrt(std::pow((1 + e * s) / (1 - e * s), e) * (1 - s) / (1 + s));
}

// Authalic function q, which grows with the area between the equator and phi. The sphere needs its
// own branch because 1 / (2e) would divide by zero; the limit is 2 sin(phi).
double FnQ(double e, double e2, double phi) {
    double s = std::sin(phi);
    if (e2 == 0) return 2 * s;
    return (1 - e2) * (s / (1 - e2 * s * s) - (1 / (2 * e)) * std::log((1 - e * s) / (1 + e * s)));
}

// Rewrites a sum of sines of 2x, 4x, 6x and 8x as sin(2x) times a cubic in cos(2x), so one sine
// and one cosine are enough to evaluate it. For example, c = {0, 1, 0, 0} gives out[1] = 2, and 2
// sin(2x) cos(2x) is sin(4x).
void SeriesNest(const double c[4], double out[4]) {
    out[0] = c[0] - c[2];
    out[1] = 2 * c[1] - 4 * c[3];
    out[2] = 4 * c[2];
    out[3] = 8 * c[3];
}

// Correction that is added to a conformal latitude to get the geodetic one, as Proj3Inverse does.
// The terms vanish when e2 is 0.
void ConformalSeries(double e2, double out[4]) {
    double e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2;
    double c[4] = {e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360,
                   7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520, 7 * e6 / 120 + 81 * e8 / 1120,
                   4279 * e8 / 161280};
    SeriesNest(c, out);
}

// Does the same for authalic latitudes. It stops at e2 cubed, so the sin(8x) coefficient is zero.
void AuthalicSeries(double e2, double out[4]) {
    double e4 = e2 * e2, e6 = e4 * e2;
    double c[4] = {e2 / 3 + 31 * e4 / 180 + 517 * e6 / 5040, 23 * e4 / 360 + 251 * e6 / 3780,
                   761 * e6 / 45360, 0};
    SeriesNest(c, out);
}

// Coefficients of phi, sin(2 phi), sin(4 phi) and sin(6 phi) in the meridian distance, in the unit
// of a. Proj27Init derives its derivative from this order, and the inverses divide by m[0], so the
// layout must not change.
void MeridianCoeffs(double a, double e2, double m[4]) {
    double e4 = e2 * e2, e6 = e4 * e2;
    m[0] = a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256);
    m[1] = a * -(3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024);
    m[2] = a * (15 * e4 / 256 + 45 * e6 / 1024);
    m[3] = a * (-35 * e6 / 3072);
}

// Correction from rectifying to geodetic latitude. It expands in e1 rather than e2; a sphere has
// e1 = 0 and needs no correction.
void FootpointSeries(double e2, double out[4]) {
    double r = std::sqrt(1 - e2);
    double e1 = (1 - r) / (1 + r);
    double e12 = e1 * e1, e13 = e12 * e1, e14 = e13 * e1;
    double c[4] = {3 * e1 / 2 - 27 * e13 / 32, 21 * e12 / 16 - 55 * e14 / 32, 151 * e13 / 96,
                   1097 * e14 / 512};
    SeriesNest(c, out);
}

}  // namespace projimpl

// Keeps the sign and holds the magnitude between 1e-20 and 1e20, so the result can be used as a
// divisor. Zero becomes +1e-20, and a NaN fails each comparison and comes back unchanged.
double ClampScaleMagnitude(double v) {
    if (v >= 0) {
        if (v < 1e-20) return 1e-20;
        if (v > 1e20) return 1e20;
        return v;
    }
    if (v < -1e20) return -1e20;
    if (v > -1e-20) return -1e-20;
    return v;
}

// ---- longitude/latitude (type 1 and invalid types) ----

void ProjLonLatInit(CoordSysRec* rec) {
    // Limiting the latitude to 80 degrees keeps the cosine at or above about 0.1736, well clear of
    // zero.
    KW(rec).value[0] = std::cos(Lim(P(rec, 0), -80.0, 80.0) * kD2R);
    SetOrigin(rec, 0, 0);
}

void ProjIdentity(const DPoint* in, DPoint* out, const CoordSysRec*, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = LimLon(in[i].x), y = LimLat(in[i].y);
        out[i].x = x;
        out[i].y = y;
    }
}

// Stretch along a parallel when degrees are plotted as a plain grid: 2 at 60 degrees, since a
// degree of longitude is half as long there.
double ProjSecLatScale(const CoordSysRec*, const DPoint* point) {
    double c = std::cos(LimLat(point->y) * kD2R);
    return c == 0 ? kFar : 1 / c;
}

double ProjConstScale(const CoordSysRec*, const DPoint*) {
    return 1.0;
}

// ---- non-earth planes (type 0) ----

namespace {

void NonEarthSigns(const CoordSysRec* rec, double* sx, double* sy, std::int16_t* units) {
    const unsigned char* b = ParamBytes(rec);
    std::int16_t u;
    // The unit is a 16-bit value inside a byte block, so it is copied out rather than read through
    // a cast pointer. Byte 6 then picks the signs: 1 gives (+, +), 2 gives (-, +), 4 gives (+, -)
    // and other values give (-, -).
    std::memcpy(&u, b + 4, 2);
    unsigned char o = b[6];
    *sx = (o == 1 || o == 4) ? 1.0 : -1.0;
    *sy = (o == 1 || o == 2) ? 1.0 : -1.0;
    *units = u;
}

}  // namespace

// The signs are 1 or -1, so multiplying by them again in ProjNonEarthInverse undoes the flip.
void ProjNonEarthForward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    double sx, sy;
    std::int16_t units;
    NonEarthSigns(rec, &sx, &sy, &units);
    for (std::uint32_t i = 0; i < count; ++i) {
        double x, y;
        UnitsConvert(&x, units, sx * in[i].x, kUnitDegree);
        UnitsConvert(&y, units, sy * in[i].y, kUnitDegree);
        out[i].x = x;
        out[i].y = y;
    }
}

void ProjNonEarthInverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    double sx, sy;
    std::int16_t units;
    NonEarthSigns(rec, &sx, &sy, &units);
    for (std::uint32_t i = 0; i < count; ++i) {
        double x, y;
        UnitsConvert(&x, kUnitDegree, sx * in[i].x, units);
        UnitsConvert(&y, kUnitDegree, sy * in[i].y, units);
        out[i].x = x;
        out[i].y = y;
    }
}

// ---- two-corner rectangle pair ----

namespace {

// Projects two opposite corners only, so the bounds are exact only where x and y extremes fall on
// corners. The point routine is called in place and must allow in and out to be the same array.
void Rect0(const DRect* in, DRect* out, const CoordSysRec* rec, ProjPointsFn fn) {
    DPoint p[2] = {Pt(in->x1, in->y1), Pt(in->x2, in->y2)};
    fn(p, p, rec, 2);
    out->x1 = p[0].x;
    out->y1 = p[0].y;
    out->x2 = p[1].x;
    out->y2 = p[1].y;
    // A mirrored axis reverses the corners: x from 1 to 2 becomes -1 to -2 and is swapped to -2 to
    // -1.
    if (out->x2 < out->x1) std::swap(out->x1, out->x2);
    if (out->y2 < out->y1) std::swap(out->y1, out->y2);
}

}  // namespace

void ProjRect0Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Rect0(in, out, rec, FwdFn(rec));
}
void ProjRect0Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Rect0(in, out, rec, InvFn(rec));
}

// ---- the routine table ----

namespace {

// The init entry is null because nothing is precomputed; NonEarthSigns reads the parameter bytes
// on each call.
const ProjRoutines kNonEarth = {ProjConstScale,   ProjNonEarthInverse, ProjNonEarthForward,
                                ProjRect0Inverse, ProjRect0Forward,    nullptr};
const ProjRoutines kLonLat = {ProjSecLatScale,  ProjIdentity,     ProjIdentity,
                              ProjRect0Inverse, ProjRect0Forward, ProjLonLatInit};

// The inverse routine comes before the forward one in both pairs. Their signatures match, so
// swapping them would still compile.
#define ROW(S, N, R) \
    { S, Proj##N##Inverse, Proj##N##Forward, ProjRect##R##Inverse, ProjRect##R##Forward, Proj##N##Init }

// Indexed by projection type, so row order is significant. Several types share routines: 19 uses
// the rows of 3, 21 to 24 those of 8, 26 of 10, 28 of 5 and 29 of 4.
const ProjRoutines kTypes[32] = {
    kNonEarth,
    kLonLat,
    ROW(Proj2Scale, 2, 0),
    ROW(Proj3Scale, 3, 3),
    ROW(Proj4Scale, 4, 4),
    ROW(ProjConstScale, 5, 4),
    ROW(Proj6Scale, 6, 3),
    ROW(Proj7Scale, 7, 7),
    ROW(Proj8Scale, 8, 8),
    ROW(Proj9Scale, 9, 3),
    ROW(Proj10Scale, 10, 0),
    ROW(ProjSecLatScale, 11, 0),
    ROW(Proj12Scale, 12, 12),
    ROW(Proj13Scale, 13, 12),
    ROW(Proj14Scale, 14, 12),
    ROW(Proj15Scale, 15, 12),
    ROW(ProjConstScale, 16, 12),
    ROW(Proj17Scale, 17, 0),
    ROW(Proj18Scale, 18, 18),
    ROW(Proj3Scale, 3, 3),
    ROW(Proj20Scale, 20, 4),
    ROW(Proj8Scale, 8, 8),
    ROW(Proj8Scale, 8, 8),
    ROW(Proj8Scale, 8, 8),
    ROW(Proj8Scale, 8, 8),
    ROW(Proj25Scale, 25, 25),
    ROW(Proj10Scale, 10, 0),
    ROW(ProjConstScale, 27, 4),
    ROW(ProjConstScale, 5, 4),
    ROW(Proj4Scale, 4, 4),
    ROW(ProjConstScale, 30, 8),
    ROW(Proj31Scale, 31, 4),
};
#undef ROW

}  // namespace

// Types outside 0..31 fall back to longitude/latitude, so the result is never null.
const ProjRoutines* ProjRoutinesForType(std::int16_t type) {
    if (type < 0 || type > 31) return &kLonLat;
    return &kTypes[type];
}

void DatumShiftRect(const DRect* rect, const DatumRec* datumA, const EllipsoidParams* ellipsoidA, DRect* out,
                    const DatumRec* datumB, const EllipsoidParams* ellipsoidB) {
    // The shift can move each corner differently, so all four are converted and the box is rebuilt
    // around them. Corners and result are held locally, which lets out be the same rectangle as
    // rect.
    DPoint p[4] = {Pt(rect->x1, rect->y1), Pt(rect->x1, rect->y2), Pt(rect->x2, rect->y2),
                   Pt(rect->x2, rect->y1)};
    DatumShift(p, datumA, ellipsoidA, p, datumB, ellipsoidB, 4);
    DRect r;
    RectEmpty(&r);
    for (const DPoint& q : p) RectExtend(&r, q);
    *out = r;
}
