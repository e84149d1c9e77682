/*
 * Turns the integer nodes of map objects into areas, perimeters and lengths in a requested unit.
 * An object is first narrowed to something measurable: a collection yields its region or polyline
 * part, a box or ellipse becomes a temporary region for areas and perimeters, and a kind that does
 * not fit measures 0. Areas then go ring by ring, as a shoelace sum on projected coordinates or as
 * a sum of spherical triangles, depending on the coordinate system and mode. Lengths add up
 * node-to-node distances. The optional planar flag stays untouched when nothing is measured, so a
 * caller that reads it should set it beforehand.
 */
#include "coordsys/measure.h"

#include <cmath>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "geometry/collection.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"

namespace {
constexpr double kSphereRadius = 6370997.0;

// Distance type and flat-approximation switch handed to the distance function.
void DistanceArgs(int mode, std::int16_t* type, Flag16* allowFlat) {
    *type = mode == 1 ? 1 : 0;
    *allowFlat = mode == 1;
}

// Type 0 is measured in the plane whatever the mode. Mode 1 keeps the sphere for type 1 alone,
// while other modes use it for every nonzero type.
bool Spherical(const CoordSysRec* cs, int mode) {
    std::int16_t type = CSysGetType(cs);
    return type != 0 && (mode != 1 || type == 1);
}

// Shoelace sum over consecutive nodes. No closing edge is added, so the last node must repeat the
// first. For (0,0), (1,0), (1,1), (0,1), (0,0) the terms are 0, 1, 1, 0, and half of their sum
// gives area 1.
double PlanarRingArea(const IntPoint* p, std::int32_t n, const CoordSysRec* cs, int unit) {
    double sum = 0.0;
    DPoint prev{0, 0};
    for (std::int32_t i = 0; i < n; ++i) {
        DPoint c;
        CSysIntToCoords(&p[i], &c, cs, 1);
        if (i > 0) sum += c.y * prev.x - c.x * prev.y;
        prev = c;
    }
    // The sign of the sum follows the ring's direction and is dropped here, so RegionArea has to
    // tell holes by their place in the section table and not by winding.
    double area = std::fabs(sum) * 0.5;
    double out = area;
    UnitsConvert(&out, unit, area, UnitAreaUnit(CSysGetUnits(cs)));
    return out;
}

double SphericalRingArea(const IntPoint* p, std::int32_t n, const IntRect* bounds, const CoordSysRec* cs,
                         int unit) {
    IntPoint centre;
    RectCenter(bounds, &centre);
    DPoint ref;
    CSysIntToLonLat(&centre, &ref, cs, 1);
    // The centre of the ring's bounds is the shared apex of the triangles, which keeps them close
    // to the ring.
    SphericalRingSum sum(ref);
    for (std::int32_t i = 0; i < n; ++i) {
        DPoint ll;
        CSysIntToLonLat(&p[i], &ll, cs, 1);
        sum.Add(ll);
    }
    const double area = sum.SquareMetres();
    double out = area;
    UnitsConvert(&out, unit, area, kUnitSquareMetre);
    return out;
}

double NodesLength(const IntPoint* p, std::int32_t n, const CoordSysRec* cs, int unit, int mode,
                   std::int16_t* planar) {
    std::int16_t type;
    Flag16 flat;
    DistanceArgs(mode, &type, &flat);
    double sum = 0.0;
    for (std::int32_t i = 1; i < n; ++i) {
        std::int16_t kind = 0;
        sum += CSysIntDistance(&p[i - 1], &p[i], cs, static_cast<std::int16_t>(unit), type, &kind, flat);
        if (planar) *planar = kind != 0;
    }
    return sum;
}

// A temporary region for the box and ellipse kinds, freed by the caller.
MemHandle AsRegion(const MapObject* o) {
    if (o->kind == kObjRect || o->kind == kObjRoundRect || o->kind == kObjEllipse)
        return ObjToPolylineOrRegion(o, 1);
    return nullptr;
}
}  // namespace

SphericalRingSum::SphericalRingSum(const DPoint& centre) {
    LonLatToRadians(&centre, &ref_);
}

// Adds the signed triangle between the reference point, the previous node and this one. The first
// node forms no triangle and just fills prev_ and prevC_, so a ring has to end on its first node
// to be closed.
void SphericalRingSum::Add(const DPoint& lonLat) {
    DPoint rad;
    LonLatToRadians(&lonLat, &rad);
    const double c = GreatCircleAngle(&rad, &ref_);
    if (count_++ > 0) {
        const double a = prevC_;
        const double b = GreatCircleAngle(&prev_, &rad);
        const double s = (a + b + c) / 2.0;
        // L'Huilier's formula: the tangent of a quarter of the spherical excess is the square root
        // of this product. Rounding can push the product of a very flat triangle slightly below
        // zero, hence the absolute value before the root.
        const double prod =
            std::tan(s / 2) * std::tan((s - a) / 2) * std::tan((s - b) / 2) * std::tan((s - c) / 2);
        const double e = std::fabs(4.0 * std::atan(std::sqrt(std::fabs(prod))));
        const double dlon0 = prev_.x - ref_.x, dlat0 = prev_.y - ref_.y;
        const double dlon1 = rad.x - ref_.x, dlat1 = rad.y - ref_.y;
        // A clockwise step around the reference counts as positive and a counter-clockwise one as
        // negative, so the parts of triangles outside the ring cancel. With the previous node due
        // north and the new one due east, 1*1 - 0*0 is positive.
        sum_ += (dlat0 * dlon1 - dlon0 * dlat1 > 0) ? e : -e;
    }
    prev_ = rad;
    prevC_ = c;
}

double SphericalRingSum::SquareMetres() const {
    // On a sphere an area is its excess in radians times the squared radius.
    return std::fabs(sum_ * kSphereRadius * kSphereRadius);
}

void MeasureCoordSysInit(CoordSysRec* rec) {
    CSysInitPlain(rec);
}

double RingArea(const SectionRec* s, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    if (s->nodeCount < 2) return 0.0;
    if (Spherical(cs, mode)) {
        if (planar) *planar = 0;
        return SphericalRingArea(SectionNodes(s), s->nodeCount, &s->bounds, cs, unit);
    }
    if (planar) *planar = 1;
    return PlanarRingArea(SectionNodes(s), s->nodeCount, cs, unit);
}

double SectionLength(const SectionRec* s, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    return NodesLength(SectionNodes(s), s->nodeCount, cs, unit, mode, planar);
}

double RegionArea(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    if (o->kind != kObjRegion || !o->data) return 0.0;
    MapObject* m = const_cast<MapObject*>(o);
    // A lock already held by the caller must survive this call, so only a lock taken here is
    // released at the end.
    bool wasLocked = (m->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* t = ObjLockSections(m, 1);
    double total = 0.0;
    int n = o->u.poly.sectionCount;
    // An outer ring is followed by its holes. With holeCount 2 at index 0, rings 1 and 2 are
    // subtracted and the next outer ring is 3. The test against n stops a hole count that runs
    // past the table.
    for (int h = 0; h < n;) {
        total += RingArea(&t[h], cs, unit, mode, planar);
        int holes = t[h].holeCount;
        for (int k = 1; k <= holes && h + k < n; ++k) total -= RingArea(&t[h + k], cs, unit, mode, planar);
        h += 1 + holes;
    }
    if (!wasLocked) ObjUnlockSections(m, t, 1);
    return total;
}

// Holes lengthen the total just as outer rings do, since their edges are part of the boundary.
// Polylines are accepted as well as regions.
double RingsLength(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    if (!ObjIsPolyKind(o) || !o->data) return 0.0;
    double total = 0.0;
    for (int s = 0; s < o->u.poly.sectionCount; ++s) {
        std::int32_t n = ObjSections(o)[s].nodeCount;
        if (n >= 2) total += NodesLength(ObjSectionNodes(o, s), n, cs, unit, mode, planar);
    }
    return total;
}

double ObjArea(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    if (o->kind == kObjRegion) return RegionArea(o, cs, unit, mode, planar);
    if (o->kind == kObjCollection) {
        const MapObject* r = ObjCollPart(o, kObjRegion);
        return r ? RegionArea(r, cs, unit, mode, planar) : 0.0;
    }
    MemHandle h = AsRegion(o);
    if (!h) return 0.0;
    double a = RegionArea(static_cast<MapObject*>(h), cs, unit, mode, planar);
    FreeMapObject(&h);
    return a;
}

double ObjPerimeter(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    if (o->kind == kObjRegion) return RingsLength(o, cs, unit, mode, planar);
    if (o->kind == kObjCollection) {
        const MapObject* r = ObjCollPart(o, kObjRegion);
        return r ? RingsLength(r, cs, unit, mode, planar) : 0.0;
    }
    MemHandle h = AsRegion(o);
    if (!h) return 0.0;
    double a = RingsLength(static_cast<MapObject*>(h), cs, unit, mode, planar);
    FreeMapObject(&h);
    return a;
}

namespace {
// Carries the settings and the running total through the user pointer, because the segment
// callback receives nothing else but two end points.
struct LengthWalk {
    const CoordSysRec* cs;
    int unit;
    std::int16_t type;
    Flag16 flat;
    std::int16_t* planar;
    double sum;
};
Flag16 AddSegment(const IntPoint* a, const IntPoint* b, void* user) {
    auto* w = static_cast<LengthWalk*>(user);
    std::int16_t kind = 0;
    w->sum += CSysIntDistance(a, b, w->cs, static_cast<std::int16_t>(w->unit), w->type, &kind, w->flat);
    if (w->planar) *w->planar = kind != 0;
    return 1;
}
}  // namespace

double ObjLineLength(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar) {
    if (o->kind == kObjCollection) {
        const MapObject* p = ObjCollPart(o, kObjPolyline);
        return p ? ObjLineLength(p, cs, unit, mode, planar) : 0.0;
    }
    if (o->kind != kObjLine && o->kind != kObjPolyline) return 0.0;
    LengthWalk w{cs, unit, 0, 0, planar, 0.0};
    DistanceArgs(mode, &w.type, &w.flat);
    ObjForEachSegment(o, AddSegment, &w);
    return w.sum;
}
