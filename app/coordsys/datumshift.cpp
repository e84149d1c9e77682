// Datum shifts: grid shifts where a grid applies, else the abridged
// three-parameter or the seven-parameter closed form.
#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "coordsys/frgrid.h"
#include "coordsys/jgdgrid.h"
#include "coordsys/proj_internal.h"
#include "geometry/rect.h"

namespace {

using projimpl::kD2R;
using projimpl::kPi;
using projimpl::kR2D;
using projimpl::Lim;

// Out-of-range input passes through limited and unshifted.
bool PassThrough(const DPoint& p, DPoint* out) {
    // True means out already holds the result and the caller must skip the point. The limits
    // themselves count as out of range, so latitude 90 comes back unchanged.
    if (p.x <= -360.0 || p.x >= 360.0 || p.y <= -90.0 || p.y >= 90.0) {
        out->x = Lim(p.x, -360.0, 360.0);
        out->y = Lim(p.y, -90.0, 90.0);
        return true;
    }
    return false;
}

// The GML library's start turns the fixed Tokyo record on (docs/gmlbridge.md).
bool gTokyoFixedRecord = false;

bool IsZeroShift(const DatumRec* d) {
    return DatumIsGrs80Zero(d) || DatumIsWgs84Zero(d);
}

bool IsTokyo(const DatumRec* d) {
    return DatumIsTokyo(d) || DatumIsTokyoRegional(d);
}

}  // namespace

void DatumShiftSetTokyoFixed(Flag16 on) {
    gTokyoFixedRecord = on != 0;
}

Flag16 DatumShiftFixedTokyo(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                            const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count) {
    // One end must be Tokyo and the other a zero shift; for other pairs the 0 leaves out
    // untouched, so the caller can try its next method.
    const bool toTokyo = IsZeroShift(src) && IsTokyo(dst);
    const bool fromTokyo = IsTokyo(src) && IsZeroShift(dst);
    if (!toTokyo && !fromTokyo) return 0;
    // Only the Tokyo side's record is replaced; both ellipsoids stay those the caller passed.
    DatumRec fixed;
    DatumLookup(kDatumTokyoFixed, &fixed);
    if (toTokyo)
        DatumShiftGeneral(in, src, srcEll, out, &fixed, dstEll, count);
    else
        DatumShiftGeneral(in, &fixed, srcEll, out, dst, dstEll, count);
    return 1;
}

void DatumShiftGeneral(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                       const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count) {
    // Each term is source minus target, so parameters the two datums share cancel. Rotations go
    // from arc seconds to radians: a difference of 3600 becomes 1 degree, about 0.01745. Scale is
    // in parts per million.
    const double dX = src->dX - dst->dX;
    const double dY = src->dY - dst->dY;
    const double dZ = src->dZ - dst->dZ;
    const double rx = (src->rX - dst->rX) / 3600.0 * kPi / 180.0;
    const double ry = (src->rY - dst->rY) / 3600.0 * kPi / 180.0;
    const double rz = (src->rZ - dst->rZ) / 3600.0 * kPi / 180.0;
    const double ds = (src->scale - dst->scale) * 1e-6;
    const bool three = rx == 0.0 && ry == 0.0 && rz == 0.0 && ds == 0.0;
    const double a = srcEll->a;
    const double e2 = srcEll->e2;
    // Gathers the change of axis and of flattening into one factor for the latitude; 0 when the
    // ellipsoids are equal.
    const double k = e2 * (dstEll->a - a) / a + 2.0 * (dstEll->flattening - srcEll->flattening);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The copy allows in and out to be the same array.
        const DPoint p = in[i];
        if (PassThrough(p, &out[i])) continue;
        // Keeps cp, a divisor below, away from zero near the poles. A latitude of 89.95 is worked
        // as 89.9.
        const double phi = Lim(p.y, -89.9, 89.9) * kD2R;
        // The source prime meridian is added here and the target's taken off at the end: longitude
        // 1 with a source meridian of 2.5 is worked at 3.5.
        const double lam = (p.x + src->primeMeridian) * kD2R;
        const double sp = std::sin(phi), cp = std::cos(phi);
        const double sl = std::sin(lam), cl = std::cos(lam);
        double lon, lat;
        if (three) {
            lon = (lam + (dY * cl - dX * sl) / (a * cp)) * kR2D - dst->primeMeridian;
            lat = (phi + k * sp * cp + (dZ * cp - sp * (dY * sl + dX * cl)) / a) * kR2D;
        } else {
            // Rotations are angles, so they are multiplied by a to join the translations before
            // the common division. Scale drops out of the longitude and enters the latitude only
            // through e2.
            lon = (lam + (dY * cl + a * (sp * (ry * sl + rx * cl) - rz * cp) - dX * sl) / (a * cp)) * kR2D -
                  dst->primeMeridian;
            lat = (phi + k * sp * cp +
                   (dZ * cp + a * (ry * cl - rx * sl - e2 * ds * sp * cp) - sp * (dY * sl + dX * cl)) / a) *
                  kR2D;
        }
        out[i].x = Lim(lon, -360.0, 360.0);
        out[i].y = Lim(lat, -90.0, 90.0);
    }
}

// Uses the radii of curvature at each latitude, where DatumShiftGeneral divides by a throughout.
// Rotations and scale in the records are not read.
void DatumShiftMolodensky(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                          const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count) {
    const double dX = src->dX - dst->dX;
    const double dY = src->dY - dst->dY;
    const double dZ = src->dZ - dst->dZ;
    const double a = srcEll->a, e2 = srcEll->e2, f = srcEll->flattening;
    // Target minus source, the opposite order to dX, dY and dZ; the signs in the latitude formula
    // depend on it.
    const double da = dstEll->a - a;
    const double df = dstEll->flattening - f;
    const double b = a * (1.0 - f);
    for (std::uint32_t i = 0; i < count; ++i) {
        const DPoint p = in[i];
        if (PassThrough(p, &out[i])) continue;
        const double phi = Lim(p.y, -89.9, 89.9) * kD2R;
        const double lam = (p.x + src->primeMeridian) * kD2R;
        const double s = std::sin(phi), c = std::cos(phi);
        const double sl = std::sin(lam), cl = std::cos(lam);
        const double w = 1.0 - e2 * s * s;
        // n is the radius across the meridian and m the one along it: at the equator w is 1, which
        // gives a and a * (1 - e2).
        const double n = a / std::sqrt(w);
        const double m = a * (1.0 - e2) / (w * std::sqrt(w));
        const double lon = (lam + (dY * cl - dX * sl) / (n * c)) * kR2D - dst->primeMeridian;
        const double lat = (phi + (c * (s * (a * m / b + n * b / a) * df + dZ) - s * (dY * sl + dX * cl) +
                                   e2 * s * n * c * da / a) /
                                      m) *
                           kR2D;
        out[i].x = Lim(lon, -360.0, 360.0);
        out[i].y = Lim(lat, -90.0, 90.0);
    }
}

// The first method that accepts the datum pair handles all the points, so the order matters: an
// active Japanese grid claims Tokyo pairs before the fixed record is considered.
void DatumShift(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count) {
    // Grid branches: a point the grid cannot shift falls back to the closed form.
    if (NadconSet* nadcon = NadconActiveSet()) {
        const bool toNad83 = DatumIsNad27(src) && DatumIsGrs80Zero(dst);
        const bool toNad27 = DatumIsGrs80Zero(src) && DatumIsNad27(dst);
        if (toNad83 || toNad27) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const DPoint p = in[i];
                const Flag16 ok =
                    toNad83 ? NadconToNad83(nadcon, &p, &out[i]) : NadconToNad27(nadcon, &p, &out[i]);
                if (!ok) DatumShiftGeneral(&p, src, srcEll, &out[i], dst, dstEll, 1);
            }
            return;
        }
    }
    if (DatumShiftJapaneseGrid(in, src, srcEll, out, dst, dstEll, count)) return;
    if (DatumShiftFrenchGrid(in, src, srcEll, out, dst, dstEll, count)) return;
    if (gTokyoFixedRecord && DatumShiftFixedTokyo(in, src, srcEll, out, dst, dstEll, count)) return;
    DatumShiftGeneral(in, src, srcEll, out, dst, dstEll, count);
}
