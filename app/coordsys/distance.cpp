// Distances on the sphere or in the plane, segment stretching and the
// coordinate offsets of a ground distance.
#include <cmath>
#include <initializer_list>

#include "coordsys/coordsys.h"
#include "coordsys/proj_internal.h"
#include "coordsys/units.h"
#include "core/utils.h"
#include "geometry/rect.h"

using projimpl::kPi;

double PointDistance(const DPoint* a, const DPoint* b) {
    const double dx = b->x - a->x, dy = b->y - a->y;
    return std::sqrt(dx * dx + dy * dy);
}

// Takes radians and uses the half-angle form, which stays accurate for close points. A quarter
// turn along the equator gives h = 0.5, asin(0.7071) = pi / 4 and so pi / 2.
double GreatCircleAngle(const DPoint* a, const DPoint* b) {
    const double s1 = std::sin((b->x - a->x) / 2.0);
    const double s2 = std::sin((b->y - a->y) / 2.0);
    const double h = s1 * s1 * std::cos(a->y) * std::cos(b->y) + s2 * s2;
    // Rounding can leave h just outside 0 to 1, as for nearly opposite points; without the limits
    // asin would give NaN.
    return 2.0 * std::asin(std::fmin(std::sqrt(std::fmax(h, 0.0)), 1.0));
}

double GreatCircleDistance(std::int16_t* kind, const DPoint* a, const DPoint* b, std::int16_t distanceType,
                           Flag16 allowFlat) {
    // All longitudes meet at a pole, so (10, 90) and (170, 90) are 0 apart.
    if ((a->x == b->x && a->y == b->y) || (a->y >= 90.0 && b->y >= 90.0) ||
        (a->y <= -90.0 && b->y <= -90.0)) {
        if (kind) *kind = 0;
        return 0.0;
    }
    DPoint ra, rb;
    LonLatToRadians(a, &ra);
    LonLatToRadians(b, &rb);
    double angle;
    // Flat approximation: the longitude difference is narrowed by the cosine of the middle
    // latitude, then Pythagoras applies. At latitude 60, 2 degrees of longitude count as 1.
    if (distanceType && allowFlat) {
        const double dphi = rb.y - ra.y;
        const double dlam = (rb.x - ra.x) * std::cos((ra.y + rb.y) / 2.0);
        angle = std::sqrt(dphi * dphi + dlam * dlam);
        if (kind) *kind = 2;
    } else {
        angle = GreatCircleAngle(&ra, &rb);
        if (kind) *kind = 0;
    }
    return angle * 180.0 / kPi;
}

// kind reports the method used: 0 great circle, 1 plane, 2 flat approximation on the sphere. Type
// 0 is always measured in the plane and type 1 never; other types follow distanceType. Spherical
// results arrive as degrees of arc, which UnitsConvert turns into outUnits.
double CSysDistance(const DPoint* a, const DPoint* b, const CoordSysRec* rec, std::int16_t outUnits,
                    std::int16_t inUnits, std::int16_t distanceType, std::int16_t* kind, Flag16 allowFlat) {
    if (rec->type == 0 || (distanceType == 1 && rec->type != 1)) {
        double d;
        UnitsConvert(&d, outUnits, PointDistance(a, b), inUnits);
        if (kind) *kind = 1;
        return d;
    }
    DPoint ga, gb;
    PointConvertUnits(&ga, kUnitDegree, a, inUnits, rec);
    PointConvertUnits(&gb, kUnitDegree, b, inUnits, rec);
    const double deg = GreatCircleDistance(kind, &ga, &gb, distanceType, allowFlat);
    double d;
    UnitsConvert(&d, outUnits, deg, kUnitDegree);
    return d;
}

double CSysIntDistance(const IntPoint* a, const IntPoint* b, const CoordSysRec* rec, std::int16_t outUnits,
                       std::int16_t distanceType, std::int16_t* kind, Flag16 allowFlat) {
    DPoint ca, cb;
    CSysIntToCoords(a, &ca, rec, 1);
    CSysIntToCoords(b, &cb, rec, 1);
    return CSysDistance(&ca, &cb, rec, outUnits, CSysGetUnits(rec), distanceType, kind, allowFlat);
}

Flag16 DistanceTypeCheck(std::int16_t* distanceType, const CoordSysRec* rec, Flag16* sphericalAllowed,
                         Flag16* cartesianAllowed, Flag16 correct) {
    const bool spherical = rec->type != 0;
    const bool cartesian = rec->type != 1;
    if (sphericalAllowed) *sphericalAllowed = spherical ? 1 : 0;
    if (cartesianAllowed) *cartesianAllowed = cartesian ? 1 : 0;
    // Any value but 1 asks for spherical. A corrected type still returns 0: with rec type 0, an
    // input of 0 becomes 1 and the caller learns that it did not fit.
    const bool ok = (*distanceType == 1) ? cartesian : spherical;
    if (!ok && correct) *distanceType = spherical ? 0 : 1;
    return ok ? 1 : 0;
}

// Scales the segment by repeated measuring, since on the sphere length does not grow in proportion
// to the coordinates. It stops within one part in a million, at the bounds or after 10 rounds; the
// sign of target is ignored.
void CSysAdjustLineLength(DPoint* a, DPoint* b, const CoordSysRec* rec, double target, std::int16_t outUnits,
                          std::int16_t inUnits, std::int16_t distanceType, std::int16_t* kind,
                          Flag16 moveBoth, Flag16 axis) {
    DRect bounds;
    CSysGetBounds(rec, &bounds, inUnits);
    const double want = std::fabs(target);
    for (int round = 0; round < 10; ++round) {
        const double d = CSysDistance(a, b, rec, outUnits, inUnits, distanceType, kind, 1);
        if (d != 0.0) {
            const double g = want / d - 1.0;
            if (std::fabs(g) < 1e-6) return;
            // Both moves are taken from the old ends before either changes. With want 10 and d 8,
            // g is 0.25: b moves by a quarter of the segment, or each end by an eighth.
            double mx = g * (b->x - a->x), my = g * (b->y - a->y);
            if (moveBoth) {
                mx /= 2.0;
                my /= 2.0;
                a->x -= mx;
                a->y -= my;
            }
            b->x += mx;
            b->y += my;
            bool outside = false;
            for (DPoint* p : {a, b}) {
                if (!DRectContainsPoint(&bounds, p)) {
                    DPointClampToRect(p, &bounds);
                    outside = true;
                }
            }
            // A clamped end cannot reach the length, so the segment stays as cut at the bounds.
            if (outside) return;
        } else {
            // Coincident points and nothing to stretch to: already done.
            if (want == 0.0) return;
            // A zero length has no direction to stretch, so b is first set off along the chosen
            // axis by a hundredth of the coordinate, or by 1 when that is 0. From 50 it goes to
            // 49.5, and the next round scales the gap.
            double& ca = axis ? a->x : a->y;
            double& cb = axis ? b->x : b->y;
            const double s = ca == 0.0 ? 1.0 : ca / 100.0;
            if (moveBoth) ca += s;
            cb -= s;
        }
    }
}

Flag16 CSysDistanceToDeltas(const IntPoint* point, double distance, double* dx, double* dy,
                            const CoordSysRec* rec, std::int16_t units, std::int16_t distanceType) {
    DPoint c;
    CSysIntToCoords(point, &c, rec, 1);
    return CSysDistanceToDeltasAt(&c, distance, dx, dy, rec, units, distanceType);
}

Flag16 CSysDistanceToDeltasAt(const DPoint* coords, double distance, double* dx, double* dy,
                              const CoordSysRec* rec, std::int16_t units, std::int16_t distanceType) {
    const DPoint c = *coords;
    const std::int16_t display = CSysGetUnits(rec);
    // The first step off the point can go either way, so only the sizes of the differences are
    // used and the sign comes from distance.
    const double sign = distance < 0 ? -1.0 : 1.0;
    DPoint a = c, b = c;
    CSysAdjustLineLength(&a, &b, rec, distance, units, display, distanceType, nullptr, 0, 0);
    if (dy) *dy = sign * std::fabs(b.y - a.y);
    a = c;
    b = c;
    CSysAdjustLineLength(&a, &b, rec, distance, units, display, distanceType, nullptr, 0, 1);
    if (dx) *dx = sign * std::fabs(b.x - a.x);
    return distance >= 0 ? 1 : 0;
}

void CSysOffsetByAngle(IntPoint* delta, const IntPoint* point, double angle, double distance,
                       std::int16_t units, std::int16_t distanceType, const CoordSysRec* rec) {
    const double theta = angle * kPi / 180.0;
    const double xc = distance * std::cos(theta);
    const double yc = distance * std::sin(theta);
    double dx = 0, dy = 0, unused;
    CSysDistanceToDeltas(point, xc, &dx, &unused, rec, units, distanceType);
    CSysDistanceToDeltas(point, yc, &unused, &dy, rec, units, distanceType);
    DPoint start;
    CSysIntToCoords(point, &start, rec, 1);
    DPoint end{start.x + dx, start.y + dy};
    // The two offsets were found on separate axes, so the combined line need not have the right
    // length; only its end is moved.
    CSysAdjustLineLength(&start, &end, rec, distance, units, CSysGetUnits(rec), distanceType, nullptr, 0, 0);
    IntPoint e;
    CSysCoordsToInt(&end, &e, rec, 1);
    // Subtracting in 64 bits avoids overflow between coordinates that lie far apart.
    delta->x = static_cast<std::int32_t>(static_cast<std::int64_t>(e.x) - point->x);
    delta->y = static_cast<std::int32_t>(static_cast<std::int64_t>(e.y) - point->y);
}
