// Set operations on one or two objects, each through its own topology session.
#include "objects/objops.h"

#include <initializer_list>

#include "coordsys/measure.h"
#include "coordsys/units.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "objects/objmove.h"
#include "toposession/topology.h"

namespace {

// Most procedures here open a Session, add their operands and run one numbered rule, whose result
// comes back as a new handle. The operands of a union share list 0 and role 1, while a cutter goes
// into list 1 with role 2. ObjErase and ObjOverlap lead to ObjAreaOp, but ObjOverlap turns to
// ObjIntersectNodes when neither operand is an area. ObjCombine and ObjCollMerge call each other
// to join collections class by class. An empty object is a real result and differs from the null
// handle, which callers must test for.
enum : std::int32_t {
    kOpUnion = 0,
    kOpErase = 4,
    kOpIntersection = 5,
    kOpOverlayNodes = 6,
    kOpConvexHull = 8,
    kOpNodesCrossing = 10,
    kOpNodesCommon = 11,
    kOpNodesAll = 12,
    kOpCommonBoundary = 21,
};

bool IsArea(const MapObject* o) {
    return o->kind >= kObjRegion && o->kind <= kObjEllipse;
}
bool IsLinear(const MapObject* o) {
    return o->kind >= kObjLine && o->kind <= kObjPolyline;
}
bool IsPointKind(const MapObject* o) {
    return o->kind == kObjPoint || o->kind == kObjMultipoint;
}
// Two operands of one class can be unioned directly. A collection is handled apart, in ObjCombine
// and ObjCollMerge.
bool SameClass(const MapObject* a, const MapObject* b) {
    return (IsArea(a) && IsArea(b)) || (IsLinear(a) && IsLinear(b)) || (IsPointKind(a) && IsPointKind(b));
}

// A session that closes itself.
struct Session {
    MemHandle h = nullptr;
    // Opening can fail and leave h null, so callers test ok() before they add anything. The
    // destructor closes the session on each early return.
    Session(int mixed, int nonArea, const CoordSysRec* cs) { TopoSessionOpen(&h, mixed, nonArea, cs, 2); }
    ~Session() { TopoSessionClose(&h); }
    bool ok() const { return h != nullptr; }
    bool Add(const MapObject* o, int list, std::int32_t role, std::int32_t id) {
        return TopoAddObject(&h, o, list, role, id, 0, 0, nullptr) != 0;
    }
};

MemHandle NewEmpty(ObjectKind kind) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kind, 0)) return nullptr;
    return h;
}

// Frees whatever a failed run left in out, so the caller gets either a result it owns or null,
// with nothing to clean up.
MemHandle RunOne(Session& s, std::int32_t op, int emptyRegion) {
    MemHandle out = nullptr;
    if (!TopoRunToObject(&s.h, op, &out, emptyRegion)) {
        if (out) FreeMapObject(&out);
        return nullptr;
    }
    return out;
}

// Carries the source's centroid over to a result region, since the rule builds a new object.
// Results of other kinds, and sources that yield no centroid, leave the result as it was.
void CentroidFrom(MapObject* result, const MapObject* source) {
    if (result->kind != kObjRegion) return;
    IntPoint c;
    if (ObjGetCentroid(source, &c)) ObjSetCentroid(result, &c, 1);
}

struct NodeCollector {
    MapObject* line;
};

// Callback for TopoRunRules: each point result becomes one more node of the collector's polyline.
// It owns both the ids and the result object, so both are freed whatever the kind of the result.
// Returning 0 reports that the node could not be stored.
Flag16 AppendPointNode(void* data, void* result, TopoIds* ids) {
    auto* c = static_cast<NodeCollector*>(data);
    auto* made = static_cast<MemHandle*>(result);
    TopoFreeIds(&ids);
    auto* o = static_cast<MapObject*>(*made);
    Flag16 ok = 1;
    if (o && o->kind == kObjPoint) {
        IntPoint p{o->u.point.x, o->u.point.y};
        // The first point finds a polyline without sections, so section 0 must exist before a node
        // can go into it.
        if (ObjSectionCount(c->line) == 0) {
            int idx = 0;
            ok = ObjAddSection(c->line, 0, &idx);
        }
        // The node count of section 0 is the insert position, which keeps the points in the order
        // they arrive: with 3 nodes stored, the next goes in at 3.
        std::int32_t at = ObjSectionCount(c->line) > 0 ? ObjSections(c->line)[0].nodeCount : 0;
        if (ok) ok = ObjInsertNodes(c->line, 0, at, &p, 1);
    }
    FreeMapObject(made);
    return ok;
}

}  // namespace

MemHandle ObjCombine(const MapObject* a, const MapObject* b, const CoordSysRec* cs) {
    if (!a || !b) return nullptr;
    // Operands of one class are dissolved by the union rule. Different classes have no common
    // union and must become, or join, a collection below.
    if (SameClass(a, b)) {
        Session s(0, 0, cs);
        if (!s.ok() || !s.Add(a, 0, 1, 1) || !s.Add(b, 0, 1, 2)) return nullptr;
        return RunOne(s, kOpUnion, 1);
    }
    if (ObjIsCollectable(a) && ObjIsCollectable(b) && a->kind != kObjCollection &&
        b->kind != kObjCollection) {
        MemHandle h = NewEmpty(kObjCollection);
        auto* c = static_cast<MapObject*>(h);
        if (!h || !ObjCollAddObject(c, a, 0) || !ObjCollAddObject(c, b, 0)) {
            FreeMapObject(&h);
            return nullptr;
        }
        ObjRecalc(c, 1);
        return h;
    }
    // At least one operand has to be a collection from here on. When both are, a is the one cloned
    // and b is merged into it.
    const MapObject* coll = a->kind == kObjCollection ? a : b->kind == kObjCollection ? b : nullptr;
    if (!coll) return nullptr;
    const MapObject* other = coll == a ? b : a;
    MemHandle h = ObjClone(coll);
    if (!h) return nullptr;
    auto* c = static_cast<MapObject*>(h);
    if (!ObjCollMerge(c, other, cs)) {
        FreeMapObject(&h);
        return nullptr;
    }
    // The clone carries b's style when b was the collection, so a's style is copied over it. The
    // first operand thus sets the style in either order.
    if (coll == b) ObjCopyStyle(c, a);
    ObjRecalc(c, 1);
    return h;
}

Flag16 ObjCollMerge(MapObject* c, const MapObject* x, const CoordSysRec* cs) {
    // A collection is merged part by part, each part coming back through this procedure as a plain
    // object. A failure can leave c partly merged, which is why ObjCombine works on a clone and
    // drops it.
    if (x->kind == kObjCollection) {
        for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
            const MapObject* part = ObjCollPart(x, k);
            if (part && !ObjCollMerge(c, part, cs)) return 0;
        }
        return 1;
    }
    if (!ObjIsCollectable(x)) return 0;
    ObjectKind slot = IsArea(x) ? kObjRegion : IsLinear(x) ? kObjPolyline : kObjMultipoint;
    const MapObject* part = ObjCollPart(c, slot);
    if (!part) return ObjCollAddObject(c, x, 0);
    // The stored part and x are of the same class here, so ObjCombine takes its union branch and
    // does not come back to this procedure.
    MemHandle combined = ObjCombine(part, x, cs);
    if (!combined) return 0;
    Flag16 ok = ObjCollAddObject(c, static_cast<MapObject*>(combined), 1);
    FreeMapObject(&combined);
    return ok;
}

MemHandle ObjAreaOp(const MapObject* t, const MapObject* c, std::int32_t op, const CoordSysRec* cs,
                    int emptyRegion) {
    if (!t || !c || !IsArea(c)) return nullptr;
    Session s(1, 0, cs);
    if (!s.ok()) return nullptr;
    s.Add(c, 1, 2, 1);
    s.Add(t, 0, 1, 1);
    // The rule runs when both counts are above zero. Otherwise the answer is worked out below from
    // emptiness and containment alone.
    if (TopoPrimaryCount(&s.h) > 0 && TopoSecondaryCount(&s.h) > 0) {
        MemHandle r = RunOne(s, op, emptyRegion);
        if (!r) return nullptr;
        auto* o = static_cast<MapObject*>(r);
        std::int16_t smooth = 0;
        // The result is a new object, so the target's smoothing and centroid are put back on it.
        // Nothing is taken from the cutter.
        if (GetObjectAttribute(t, kAttrPolySmooth, &smooth)) SetObjectAttribute(o, kAttrPolySmooth, &smooth);
        CentroidFrom(o, t);
        return r;
    }
    if (ObjIsEmpty(t)) return NewEmpty(kObjRegion);
    // A target wholly inside the cutter is all of its intersection and none of its erase.
    if (op == kOpIntersection) {
        if (ObjIsEmpty(c)) return NewEmpty(kObjRegion);
        return ObjEntirelyWithin(t, c) ? ObjClone(t) : NewEmpty(kObjRegion);
    }
    // An empty cutter removes nothing, so an erase returns a copy of the target. With a real
    // cutter, a target wholly inside it leaves an empty region and any other target is kept whole.
    if (ObjIsEmpty(c)) return ObjClone(t);
    return ObjEntirelyWithin(t, c) ? NewEmpty(kObjRegion) : ObjClone(t);
}

MemHandle ObjErase(const MapObject* a, const MapObject* b, const CoordSysRec* cs) {
    if (!a || !b || !IsArea(b)) return nullptr;
    return ObjAreaOp(a, b, kOpErase, cs, 1);
}

MemHandle ObjOverlap(const MapObject* a, const MapObject* b, const CoordSysRec* cs) {
    if (!a || !b) return nullptr;
    const MapObject *target = a, *cutter = b;
    // An area has to be the cutter. For a region and a line the operands are swapped, so the line
    // is cut whichever came first; for two areas, a stays the target and lends its centroid.
    if (IsArea(a) && !IsArea(b)) {
        target = b;
        cutter = a;
    }
    if (IsArea(cutter)) {
        // Objects whose bounds do not meet share nothing, so an empty region is returned without
        // opening a session.
        if (!ObjBoundsOverlap(target, cutter)) return NewEmpty(kObjRegion);
        return ObjAreaOp(target, cutter, kOpIntersection, cs, 1);
    }
    return ObjIntersectNodes(a, b, 7, cs);
}

MemHandle ObjConvexHull(const MapObject* a, const CoordSysRec* cs) {
    if (!a) return nullptr;
    Session s(1, 0, cs);
    if (!s.ok() || !s.Add(a, 0, 1, 1)) return nullptr;
    MemHandle r = RunOne(s, kOpConvexHull, 1);
    if (r && a->kind == kObjRegion) CentroidFrom(static_cast<MapObject*>(r), a);
    return r;
}

MemHandle ObjIntersectNodes(const MapObject* a, const MapObject* b, int mode, const CoordSysRec* cs) {
    if (!a || !b) return nullptr;
    // Asking for crossings and common points together means all nodes, so 3 becomes 7. Modes 2 and
    // 6 both select common points, while 0, 4 and 5 match no case and give null.
    if ((mode & 1) && (mode & 2)) mode = 7;
    std::int32_t op;
    switch (mode) {
        case 1:
            op = kOpNodesCrossing;
            break;
        case 2:
        case 6:
            op = kOpNodesCommon;
            break;
        case 7:
            op = kOpNodesAll;
            break;
        default:
            return nullptr;
    }
    Session s(1, 1, cs);
    if (!s.ok() || !s.Add(a, 0, 1, 1) || !s.Add(b, 1, 2, 2)) return nullptr;
    MemHandle line = NewEmpty(kObjPolyline);
    if (!line) return nullptr;
    // The collector only borrows the polyline; the handle in line stays the owner. If no point
    // arrives, the caller still gets the new polyline rather than null.
    NodeCollector c{static_cast<MapObject*>(line)};
    if (!TopoRunRules(&s.h, op, AppendPointNode, &c, 1, nullptr)) {
        FreeMapObject(&line);
        return nullptr;
    }
    ObjRecalc(c.line, 0);
    return line;
}

MemHandle ObjOverlayNodes(const MapObject* a, const MapObject* b, const CoordSysRec* cs) {
    if (!a || !b) return nullptr;
    Session s(0, 1, cs);
    if (!s.ok() || !s.Add(a, 0, 1, 1) || !s.Add(b, 1, 2, 2)) return nullptr;
    MemHandle r = RunOne(s, kOpOverlayNodes, 1);
    if (r) ObjCopyStyle(static_cast<MapObject*>(r), a);
    return r;
}

MemHandle ObjCommonBoundary(const MapObject* a, const MapObject* b, const CoordSysRec* cs) {
    if (!a || !b) return nullptr;
    Session s(0, 0, cs);
    if (!s.ok() || !s.Add(a, 0, 1, 1) || !s.Add(b, 0, 1, 2)) return nullptr;
    return RunOne(s, kOpCommonBoundary, 0);
}

Flag16 ObjAreaOverlap(const MapObject* a, const MapObject* b, double* out, const CoordSysRec* cs,
                      int areaUnit, int asProportion, int legacyMeasure) {
    if (!a || !b || !out || !IsArea(a) || !IsArea(b)) return 0;
    // The numerator is the area of the actual overlap object, which is measured and then freed.
    // The division further down uses a's area, so swapping a and b can change a proportion: an
    // overlap of 25 with a of 100 gives 0.25, with a of 50 it gives 0.5.
    MemHandle r = ObjOverlap(a, b, cs);
    if (!r) return 0;
    CoordSysRec lonlat;
    const CoordSysRec* measureCs = cs;
    int unit = areaUnit;
    // Both areas must be measured in the same system and unit for the ratio to hold, so measureCs
    // and unit are replaced together. lonlat is filled in this branch alone and is not read
    // otherwise.
    if (asProportion && legacyMeasure) {
        ProjParams p;
        CSysParamsDefault(&p);
        CSysInit(&lonlat, 1, &p);
        CSysSetScaleOffset(&lonlat, 1.0, 1.0, 0.0, 0.0);
        measureCs = &lonlat;
        unit = kUnitSquareMile;
    }
    double overlap = ObjArea(static_cast<MapObject*>(r), measureCs, unit, 0, nullptr);
    FreeMapObject(&r);
    if (!asProportion) {
        *out = overlap;
        return 1;
    }
    double whole = ObjArea(a, measureCs, unit, 0, nullptr);
    // A tiny divisor stands in for a zero area, so that an overlap of 0 yields 0 instead of an
    // undefined quotient.
    if (whole == 0) whole = 2.220446049250313e-16;
    *out = overlap / whole;
    return 1;
}

Flag16 ObjProportionOverlap(const MapObject* a, const MapObject* b, double* out, const CoordSysRec* cs,
                            int legacyMeasure) {
    return ObjAreaOverlap(a, b, out, cs, kUnitSquareMile, 1, legacyMeasure);
}

MemHandle ObjOffset(const MapObject* a, double angle, double distance, std::int16_t unit, std::int16_t type,
                    const CoordSysRec* cs) {
    MemHandle h = a ? ObjClone(a) : nullptr;
    if (!h) return nullptr;
    IntPoint centre, delta{0, 0};
    RectCenter(&a->bounds, &centre);
    // The displacement is worked out once, at the centre of the bounds, and applied to the whole
    // object. The object therefore keeps its shape in internal units, wherever its nodes lie.
    CSysOffsetByAngle(&delta, &centre, angle, distance, unit, type, cs);
    ObjMoveBy(static_cast<MapObject*>(h), delta.x, delta.y);
    return h;
}

MemHandle ObjResizeBy(const MapObject* o, double distance, std::int32_t resolution, int cartesian,
                      std::int16_t unit, const CoordSysRec* cs, ProgressTask* progress) {
    if (!o) return nullptr;
    // A distance of 0 needs no session. Polylines and regions are already in the wanted form, and
    // a text is represented by the rectangle of its bounds.
    if (distance == 0) {
        if (o->kind == kObjPolyline || o->kind == kObjRegion) return ObjClone(o);
        if (o->kind == kObjText) {
            MapObject box;
            InitMapObject(&box, kObjRect);
            box.bounds = o->bounds;
            return ObjToPolylineOrRegion(&box, 1);
        }
        // Points have no outline to convert: their buffer of width 0 is a region without area.
        if (o->kind == kObjPoint || o->kind == kObjMultipoint) return NewEmpty(kObjRegion);
        // Lines and arcs pass 0 and the remaining kinds pass 1, which separates open shapes from
        // those that become regions.
        return ObjToPolylineOrRegion(o, !(o->kind == kObjLine || o->kind == kObjArc));
    }
    // The handle is managed by hand here, so the code below must reach TopoSessionClose after both
    // a good and a failed run.
    MemHandle session = nullptr;
    if (!TopoSessionOpen(&session, 1, 0, cs, 2)) return nullptr;
    if (progress) TopoSetCallback(&session, progress, 1, 1);
    // A spherical distance becomes x and y deltas at the object's centre.
    TopoSetTolerances(&session, distance, unit, static_cast<std::int16_t>(cartesian ? 1 : 0), resolution,
                      static_cast<std::int16_t>(cartesian ? 0 : 1), 0);
    MemHandle out = nullptr;
    if (!TopoAddObject(&session, o, 0, 1, 1, 0, 0, nullptr) || !TopoRunToObject(&session, 2, &out, 0)) {
        if (out) FreeMapObject(&out);
        out = nullptr;
    }
    TopoSessionClose(&session);
    if (out && o->kind == kObjRegion) CentroidFrom(static_cast<MapObject*>(out), o);
    return out;
}

// Each output pointer may be null when the caller does not need that value. Both limits are
// allowed: 3 and 100 pass, 2 and 101 do not.
Flag16 BufferResolutionRange(std::int32_t value, std::int32_t* minimum, std::int32_t* maximum,
                             std::int32_t* byDefault) {
    if (minimum) *minimum = 3;
    if (maximum) *maximum = 100;
    if (byDefault) *byDefault = 12;
    return value >= 3 && value <= 100;
}
