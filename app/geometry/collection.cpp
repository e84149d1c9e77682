/*
 * Manages the three part slots of a collection, each held as a handle and as a record pointer to
 * the same object. ObjCollAddObject turns an object into the part type that suits it and fills the
 * slot found by SlotOf; the query and copy functions go through ObjCollPart, which treats an empty
 * part as absent. The collection's bounds are updated after a slot changes.
 */
#include "geometry/collection.h"

#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"

namespace {
struct Slot {
    MemHandle* handle;
    MapObject** record;
};

// Handle and record must change together. Other kinds give null pointers, which ObjCollAddObject
// would dereference, so it passes only the three part kinds.
Slot SlotOf(MapObject* c, ObjectKind kind) {
    switch (kind) {
        case kObjRegion:
            return {&c->regionPart, &c->u.collection.region};
        case kObjPolyline:
            return {&c->polylinePart, &c->u.collection.polyline};
        case kObjMultipoint:
            return {&c->multipointPart, &c->u.collection.multipoint};
        default:
            return {nullptr, nullptr};
    }
}
}  // namespace

MapObject* ObjCollPart(const MapObject* c, ObjectKind kind) {
    if (c->kind != kObjCollection) return nullptr;
    const MapObject* p = kind == kObjRegion       ? c->u.collection.region
                         : kind == kObjPolyline   ? c->u.collection.polyline
                         : kind == kObjMultipoint ? c->u.collection.multipoint
                                                  : nullptr;
    if (!p || ObjIsEmpty(p)) return nullptr;
    return const_cast<MapObject*>(p);
}

bool ObjCollHasRegion(const MapObject* o) {
    return ObjCollPart(o, kObjRegion) != nullptr;
}
bool ObjCollHasPolyline(const MapObject* o) {
    return ObjCollPart(o, kObjPolyline) != nullptr;
}
bool ObjCollHasMultipoint(const MapObject* o) {
    return ObjCollPart(o, kObjMultipoint) != nullptr;
}

// The result tells whether o is a collection, not whether it has parts: a collection without any
// gives 1 with mask 0. A region and a multipoint give 1 | 4 = 5.
Flag16 ObjCollPartMask(const MapObject* o, int* mask) {
    int m = 0;
    if (o->kind != kObjCollection) {
        if (mask) *mask = 0;
        return 0;
    }
    if (ObjCollHasRegion(o)) m |= kCollRegion;
    if (ObjCollHasPolyline(o)) m |= kCollPolyline;
    if (ObjCollHasMultipoint(o)) m |= kCollMultipoint;
    if (mask) *mask = m;
    return 1;
}

bool ObjIsCollectable(const MapObject* o) {
    return ObjIsPointKind(o) || ObjIsLinearKind(o) ||
           (o->kind >= kObjRegion && o->kind <= kObjEllipse && o->kind != kObjText);
}

Flag16 ObjCollAddObject(MapObject* coll, const MapObject* o, int replace) {
    if (!coll || !o || coll->kind != kObjCollection) return 0;
    // Text counts as success though nothing is stored, so a result of 1 does not prove that a part
    // was added.
    if (o->kind == kObjText) return 1;
    if (!ObjIsCollectable(o)) return 0;
    ObjectKind target = o->kind == kObjPoint || o->kind == kObjMultipoint ? kObjMultipoint
                        : ObjIsLinearKind(o)                              ? kObjPolyline
                                                                          : kObjRegion;
    Slot slot = SlotOf(coll, target);
    // This looks at the slot itself, not through ObjCollPart, so a part that is present but empty
    // still blocks the addition unless replace is set.
    if (*slot.handle && *slot.record) {
        if (!replace) return 0;
    }
    // The new part is built in full before the old one is freed; made stays null when building
    // fails, and that is tested below.
    MemHandle made = nullptr;
    if (o->kind == kObjPoint) {
        MapObject* m = nullptr;
        IntPoint p{o->u.point.x, o->u.point.y};
        if (!NewMapObject(&made, &m, kObjMultipoint, 0) || !ObjMultipointAppend(m, 1, &p)) {
            FreeMapObject(&made);
        } else {
            ObjCopyStyle(m, o);
            ObjRecalc(m, 0);
        }
    } else if (o->kind == kObjMultipoint) {
        made = ObjCloneIf(o);
    } else {
        made = ObjToPolylineOrRegion(o, target == kObjRegion);
    }
    // The old part goes either way: a failed build leaves the slot empty.
    FreeMapObject(slot.handle);
    *slot.record = nullptr;
    if (!made) {
        ObjUpdateBounds(coll);
        return 0;
    }
    *slot.handle = made;
    *slot.record = static_cast<MapObject*>(made);
    ObjUpdateBounds(coll);
    return 1;
}

Flag16 ObjCollExtractPart(const MapObject* coll, MapObject* dst, ObjectKind kind) {
    if (kind != kObjRegion && kind != kObjPolyline && kind != kObjMultipoint) return 0;
    // dst is initialised before the part is looked up, so it is changed even when the part is
    // absent and the result is 0; a kind that is no part kind leaves it alone.
    InitObjectKind(dst, kind);
    MapObject* part = ObjCollPart(coll, kind);
    if (!part) return 0;
    ObjFreeData(dst);
    return ObjCopy(part, dst);
}

MemHandle ObjCollNewPart(const MapObject* coll, ObjectKind kind) {
    MapObject* part = ObjCollPart(coll, kind);
    if (!part) return nullptr;
    return ObjCloneHandle(part, 0);
}
