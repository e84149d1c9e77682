// Moving objects: the bounds always, then what each kind keeps beside them.
#include "objects/objmove.h"

#include <cmath>
#include <initializer_list>

#include "coordsys/coordsys.h"
#include "core/utils.h"
#include "geometry/collection.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"

namespace {

// Both axes go through AddLongSat instead of a plain +, as does every other sum of a coordinate
// and a shift in ObjMoveBy and its helpers.
IntPoint Moved(IntPoint p, std::int32_t dx, std::int32_t dy) {
    return IntPoint{AddLongSat(p.x, dx), AddLongSat(p.y, dy)};
}

void MoveRect(IntRect* r, std::int32_t dx, std::int32_t dy) {
    r->x1 = AddLongSat(r->x1, dx);
    r->x2 = AddLongSat(r->x2, dx);
    r->y1 = AddLongSat(r->y1, dy);
    r->y2 = AddLongSat(r->y2, dy);
}

// Does nothing when ObjGetCentroid reports no centroid, so a move never gives an object one it did
// not have.
void MoveCentroid(MapObject* o, std::int32_t dx, std::int32_t dy) {
    IntPoint c;
    if (!ObjGetCentroid(o, &c)) return;
    c = Moved(c, dx, dy);
    ObjSetCentroid(o, &c, 0);
}

}  // namespace

// Shifts the object in place by dx, dy in stored integer units; a null object is ignored. A kind
// without a case below has only its bounds moved.
void ObjMoveBy(MapObject* o, std::int32_t dx, std::int32_t dy) {
    if (!o) return;
    MoveRect(&o->bounds, dx, dy);
    switch (o->kind) {
        case kObjPoint:
            o->u.point.x = AddLongSat(o->u.point.x, dx);
            o->u.point.y = AddLongSat(o->u.point.y, dy);
            break;
        case kObjLine:
            o->u.line.x1 = AddLongSat(o->u.line.x1, dx);
            o->u.line.x2 = AddLongSat(o->u.line.x2, dx);
            o->u.line.y1 = AddLongSat(o->u.line.y1, dy);
            o->u.line.y2 = AddLongSat(o->u.line.y2, dy);
            break;
        // A shift leaves an arc's angles alone, so only its defining rectangle moves, separately
        // from the bounds.
        case kObjArc:
            MoveRect(&o->u.arc.rect, dx, dy);
            break;
        case kObjPolyline:
        case kObjRegion:
            MoveCentroid(o, dx, dy);
            // The data check lets an object with a section count but no node block through, with
            // just its bounds and centroid moved.
            for (int s = 0; o->data && s < o->u.poly.sectionCount; ++s) {
                IntPoint* n = ObjSectionNodes(o, s);
                SectionRec& rec = ObjSections(o)[s];
                for (std::int32_t i = 0; i < rec.nodeCount; ++i) n[i] = Moved(n[i], dx, dy);
                // Each section keeps its own bounds, which must follow its nodes because nothing
                // is recalculated after a move.
                MoveRect(&rec.bounds, dx, dy);
            }
            break;
        case kObjText: {
            ObjTextVariant& t = o->u.text;
            MoveRect(&t.box, dx, dy);
            for (IntPoint& p : t.rotated) p = Moved(p, dx, dy);
            t.lineEnd = Moved(t.lineEnd, dx, dy);
            break;
        }
        case kObjMultipoint: {
            MoveCentroid(o, dx, dy);
            auto* p = static_cast<IntPoint*>(o->data);
            for (std::int32_t i = 0; p && i < o->u.multipoint.count; ++i) p[i] = Moved(p[i], dx, dy);
            break;
        }
        case kObjCollection: {
            // The parts keep bounds of their own; the collection's were moved above.
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
                if (MapObject* part = ObjCollPart(o, k)) ObjMoveBy(part, dx, dy);
            break;
        }
        default:
            break;
    }
}

namespace {

struct Rotation {
    const CoordSysRec* cs;
    DPoint centre;
    double c, s;
    // Turns a point in coordinate units, then converts it back to integers. With centre (10, 10),
    // c = 0 and s = 1, the point (13, 10) has x = 3, y = 0 and lands on (10, 13).
    IntPoint Apply(const IntPoint& p) const {
        DPoint d;
        CSysIntToCoords(&p, &d, cs, 1);
        double x = d.x - centre.x, y = d.y - centre.y;
        DPoint r{centre.x + x * c - y * s, centre.y + x * s + y * c};
        IntPoint out;
        CSysCoordsToInt(&r, &out, cs, 1);
        return out;
    }
};

// Turns the kinds that are made of points and leaves others untouched, so ObjRotate must convert
// arcs, rectangles and ellipses beforehand.
void RotateNodes(MapObject* o, const Rotation& r) {
    switch (o->kind) {
        case kObjPoint: {
            IntPoint p = r.Apply(IntPoint{o->u.point.x, o->u.point.y});
            o->u.point.x = p.x;
            o->u.point.y = p.y;
            o->bounds = IntRect{p.x, p.y, p.x, p.y};
            break;
        }
        case kObjLine: {
            IntPoint a = r.Apply(IntPoint{o->u.line.x1, o->u.line.y1});
            IntPoint b = r.Apply(IntPoint{o->u.line.x2, o->u.line.y2});
            o->u.line = {a.x, a.y, b.x, b.y};
            RectFromPoints(&o->bounds, &a, &b);
            break;
        }
        case kObjPolyline:
        case kObjRegion: {
            IntPoint c;
            // The centroid is read before the nodes turn and ObjRecalc runs, so that the old point
            // is what gets rotated and put back afterwards.
            bool hasCentroid = ObjGetCentroid(o, &c);
            for (int s = 0; o->data && s < o->u.poly.sectionCount; ++s) {
                IntPoint* n = ObjSectionNodes(o, s);
                for (std::int32_t i = 0; i < ObjSections(o)[s].nodeCount; ++i) n[i] = r.Apply(n[i]);
            }
            ObjRecalc(o, 0);
            if (hasCentroid) {
                c = r.Apply(c);
                ObjSetCentroid(o, &c, o->kind == kObjRegion);
            }
            break;
        }
        case kObjMultipoint: {
            auto* p = static_cast<IntPoint*>(o->data);
            // The bounds are not updated here; ObjRotate calls ObjRecalc afterwards, on the
            // multipoint itself or on the collection that holds it.
            for (std::int32_t i = 0; p && i < o->u.multipoint.count; ++i) p[i] = r.Apply(p[i]);
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Rotates in place about centre, given in stored integers of cs. Returns 0 for a null argument or
// when a shape cannot be converted or copied.
Flag16 ObjRotate(MapObject* o, const CoordSysRec* cs, const IntPoint* centre, std::int32_t tenths) {
    if (!o || !cs || !centre) return 0;
    if (o->kind == kObjText) {
        ObjRecalc(o, 0);
        return 1;
    }
    // The angle comes in tenths of a degree: 900 gives 90.0, then a theta of pi/2. Orientation 4
    // flips the sign, making it -90.
    double angle = tenths / 10.0;
    if (CSysGetOrientation(cs) == 4) angle = -angle;
    double theta = angle * 3.14159265358979323846 / 180.0;
    Rotation r{cs, {}, std::cos(theta), std::sin(theta)};
    // Must run before any Apply, since the centre starts empty and is needed in the same
    // coordinate units as the points.
    CSysIntToCoords(centre, &r.centre, cs, 1);
    if (o->kind == kObjCollection) {
        // All parts turn about the one shared centre, which keeps their positions relative to each
        // other.
        for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
            if (MapObject* part = ObjCollPart(o, k)) RotateNodes(part, r);
        ObjRecalc(o, 0);
        return 1;
    }
    // These shapes are held by an upright rectangle, which cannot express a tilt, so the object
    // permanently becomes one made of nodes and RotateNodes then handles its new kind.
    if (o->kind == kObjArc || o->kind == kObjRect || o->kind == kObjRoundRect || o->kind == kObjEllipse) {
        MemHandle converted = ObjToPolylineOrRegion(o, o->kind != kObjArc);
        if (!converted) return 0;
        // ObjCopy overwrites the object, so its row id is saved here and restored after the copy.
        std::int32_t row = o->rowId;
        Flag16 ok = ObjCopy(static_cast<MapObject*>(converted), o);
        // Freed before the result is tested, so a failed copy does not leak the converted object.
        FreeMapObject(&converted);
        if (!ok) return 0;
        o->rowId = row;
    }
    RotateNodes(o, r);
    if (o->kind == kObjMultipoint) ObjRecalc(o, 0);
    return 1;
}
