// Moving objects: the bounds always, then what each kind keeps beside them.
#include "maptools/objmove.h"

#include <initializer_list>

#include "core/utils.h"
#include "geometry/collection.h"
#include "geometry/objderived.h"

namespace {

IntPoint Moved(IntPoint p, std::int32_t dx, std::int32_t dy) {
    return IntPoint{AddLongSat(p.x, dx), AddLongSat(p.y, dy)};
}

void MoveRect(IntRect* r, std::int32_t dx, std::int32_t dy) {
    r->x1 = AddLongSat(r->x1, dx);
    r->x2 = AddLongSat(r->x2, dx);
    r->y1 = AddLongSat(r->y1, dy);
    r->y2 = AddLongSat(r->y2, dy);
}

// An object that reports no centroid is left as it is.
void MoveCentroid(MapObject* o, std::int32_t dx, std::int32_t dy) {
    IntPoint c;
    if (!ObjGetCentroid(o, &c)) return;
    c = Moved(c, dx, dy);
    ObjSetCentroid(o, &c, 0);
}

}  // namespace

// The offset is in whatever units the object holds: the reshape drags use it on copies in window
// pixels. Kinds without a case have only their bounds moved.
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
        case kObjArc:
            // The arc's rectangle is stored apart from the bounds, so moving one does not move the
            // other.
            MoveRect(&o->u.arc.rect, dx, dy);
            break;
        case kObjPolyline:
        case kObjRegion:
            MoveCentroid(o, dx, dy);
            // An object without node data skips the loop. Each section has bounds of its own,
            // which must move with its nodes to keep enclosing them.
            for (int s = 0; o->data && s < o->u.poly.sectionCount; ++s) {
                IntPoint* n = ObjSectionNodes(o, s);
                SectionRec& rec = ObjSections(o)[s];
                for (std::int32_t i = 0; i < rec.nodeCount; ++i) n[i] = Moved(n[i], dx, dy);
                MoveRect(&rec.bounds, dx, dy);
            }
            break;
        case kObjText: {
            ObjTextVariant& t = o->u.text;
            MoveRect(&t.box, dx, dy);
            // The box, its rotated corners and the line's end all shift by the same amount, so the
            // corners need not be computed again from the angle. A caller that wants the line's
            // end to stay must restore it, as ObjApplyHandleEdit does.
            for (IntPoint& p : t.rotated) p = Moved(p, dx, dy);
            t.lineEnd = Moved(t.lineEnd, dx, dy);
            break;
        }
        case kObjMultipoint: {
            MoveCentroid(o, dx, dy);
            // The points lie in one plain array behind the object; without that array only the
            // bounds and the centroid move.
            auto* p = static_cast<IntPoint*>(o->data);
            for (std::int32_t i = 0; p && i < o->u.multipoint.count; ++i) p[i] = Moved(p[i], dx, dy);
            break;
        }
        // Each part present goes through this function again, so its bounds, centroid and nodes
        // move as they would for an object on its own.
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
