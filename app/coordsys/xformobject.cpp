// Transforming map objects in place, kind by kind.
#include "coordsys/xformobject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/utils.h"
#include "geometry/arcs.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "geometry/textobj.h"
#include "res/msgids.h"

namespace {

// Moves the geometry of a map object through a coordinate transform in place. XformObjectBetween
// builds the transform from two coordinate system indices, while the other entry points take one
// ready-made; they lead to XformObjectWith, which hands the object to Transform. That picks the
// steps for the object's kind and calls itself for the parts of a collection. A Routines value
// carries the transform, the paired point and rectangle routines, and the result of the latest
// call, which becomes the return value.
struct Routines {
    const CoordTransform* t;
    XformPointsFn points;
    XformRectFn rect;
    Flag16 last = 1;

    void Points(IntPoint* p, std::uint32_t n) {
        if (n > 0) last = points(p, nullptr, p, nullptr, t, n);
    }
    void Point(std::int32_t* x, std::int32_t* y) {
        IntPoint p{*x, *y};
        Points(&p, 1);
        *x = p.x;
        *y = p.y;
    }
    void Rect(IntRect* r) { last = rect(r, nullptr, r, nullptr, t); }
};

// Gives a positive length even on a mirrored axis: 300 to 100 is 200. The difference is taken in
// 64 bits, and one too long for 32 bits becomes INT32_MAX.
std::int32_t Span(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(b) - a);
    return d > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(d);
}

// Through a linear transform a rectangle maps onto a rectangle; otherwise
// the bounds come from the transformed geometry itself.
void FinishBounds(MapObject* o, Routines& r) {
    if (XformIsLinear(r.t))
        r.Rect(&o->bounds);
    else
        ObjUpdateBounds(o);
}

void LabelPoint(MapObject* o, Routines& r) {
    IntPoint label;
    if (!ObjGetCentroid(o, &label)) return;
    r.Points(&label, 1);
    ObjSetCentroid(o, &label, 0);
}

void PolyNodes(MapObject* o, Routines& r) {
    LabelPoint(o, r);
    if (o->data && o->u.poly.sectionCount > 0) {
        // Remembered before locking, so that sections a caller had already locked stay locked
        // afterwards.
        const bool wasLocked = (o->flags & kObjFlagSectionsLocked) != 0;
        SectionRec* table = ObjLockSections(o, 1);
        const bool linear = XformIsLinear(r.t) != 0;
        for (int s = 0; table && s < o->u.poly.sectionCount; ++s) {
            if (table[s].nodeCount > 0)
                r.Points(SectionNodes(&table[s]), static_cast<std::uint32_t>(table[s].nodeCount));
            if (linear) r.Rect(&table[s].bounds);
        }
        if (table && !wasLocked) ObjUnlockSections(o, table, 1);
    }
    FinishBounds(o, r);
}

void ArcGeometry(MapObject* o, Routines& r) {
    IntRect& e = o->u.arc.rect;
    // The corners also go through as separate points because a rectangle routine may return its
    // edges in ascending order and so hide a mirrored axis. If x 10 and 30 become -10 and -30,
    // c[1].x < c[0].x still shows it.
    IntPoint c[2] = {{e.x1, e.y1}, {e.x2, e.y2}};
    r.Points(c, 2);
    r.Rect(&e);
    RectNormalize(&e);
    // A mirrored axis reverses the sweep; the angles follow so the arc still
    // covers the same part of the ellipse.
    ArcAnglesNormalize(&o->u.arc.start, &o->u.arc.end, c[1].x < c[0].x, c[1].y < c[0].y);
    if (XformIsLinear(r.t))
        r.Rect(&o->bounds);
    else
        o->bounds = ArcObjComputeBounds(o);
}

void TextGeometry(MapObject* o, Routines& r) {
    ObjTextVariant& tx = o->u.text;
    // The height is measured where the text stands, not taken from the box
    // corners: a box of several lines is taller than the text height.
    IntRect h{tx.box.x1, tx.box.y1, tx.box.x2, AddLongSat(tx.box.y1, tx.height)};
    // h spans one text height from y1 of the old box, so it is built before the box changes. A box
    // from 0 to 300 with height 100 gives 0 to 100, and a scale of 2 makes the height 200.
    XformIntRectWithSampling(&h, r.t, &h, r.points, r.rect);
    tx.height = Span(h.y1, h.y2);
    XformIntRectWithSampling(&tx.box, r.t, &tx.box, r.points, r.rect);
    RectNormalize(&tx.box);
    // The rotated corners derive from the box and the angle.
    TextObjRotateBox(o);
    o->bounds = tx.box;
    if (ObjTextHasLabelLine(o)) {
        r.Points(&tx.lineEnd, 1);
        RectExtendByPoint(&o->bounds, &tx.lineEnd);
    } else {
        RectCenter(&tx.box, &tx.lineEnd);
    }
}

// Sends the corner sizes through as a rectangle anchored at the first corner of the old bounds, so
// the bounds themselves must be transformed last. With x1 1000, cornerX 40 and a scale of 2, the
// new cornerX is 80.
void RoundRectGeometry(MapObject* o, Routines& r) {
    IntRect c{o->bounds.x1, o->bounds.y1, AddLongSat(o->bounds.x1, o->u.roundRect.cornerX),
              AddLongSat(o->bounds.y1, o->u.roundRect.cornerY)};
    r.Rect(&c);
    o->u.roundRect.cornerX = Span(c.x1, c.x2);
    o->u.roundRect.cornerY = Span(c.y1, c.y2);
    r.Rect(&o->bounds);
}

void Transform(MapObject* o, Routines& r) {
    switch (o->kind) {
        case kObjPoint:
            r.Rect(&o->bounds);
            r.Point(&o->u.point.x, &o->u.point.y);
            break;
        case kObjLine: {
            IntPoint p[2] = {{o->u.line.x1, o->u.line.y1}, {o->u.line.x2, o->u.line.y2}};
            r.Points(p, 2);
            o->u.line = {p[0].x, p[0].y, p[1].x, p[1].y};
            RectFromPoints(&o->bounds, &p[0], &p[1]);
            break;
        }
        case kObjArc:
            ArcGeometry(o, r);
            break;
        case kObjPolyline:
        case kObjRegion:
            PolyNodes(o, r);
            break;
        case kObjText:
            TextGeometry(o, r);
            break;
        case kObjRoundRect:
            RoundRectGeometry(o, r);
            break;
        case kObjMultipoint:
            LabelPoint(o, r);
            if (o->data && o->u.multipoint.count > 0)
                r.Points(static_cast<IntPoint*>(o->data), static_cast<std::uint32_t>(o->u.multipoint.count));
            FinishBounds(o, r);
            break;
        case kObjCollection: {
            // Parts are transformed before the collection's own bounds, which may be recomputed
            // from them; a missing part is skipped.
            const ObjectKind kinds[3] = {kObjRegion, kObjPolyline, kObjMultipoint};
            for (ObjectKind k : kinds)
                if (MapObject* part = ObjCollPart(o, k)) Transform(part, r);
            FinishBounds(o, r);
            break;
        }
        default:
            r.Rect(&o->bounds);
            break;
    }
}

}  // namespace

Flag16 XformObjectWith(MapObject* o, const CoordTransform* t, XformPointsFn points, XformRectFn rect) {
    // Having nothing to do counts as success: a null object or transform, or the identity, returns
    // 1 with the object untouched.
    if (!o || !t || XformIsIdentity(t)) return 1;
    Routines r{t, points, rect};
    Transform(o, r);
    return r.last;
}

Flag16 XformObject(MapObject* o, const CoordTransform* t) {
    return XformObjectWith(o, t, t->points[kSlotFirstToSecond], t->rects[kSlotFirstToSecond]);
}

Flag16 XformObjectToView(MapObject* o, const CoordTransform* t) {
    return XformObjectWith(o, t, t->points[kSlotDataToView], t->rects[kSlotDataToView]);
}

namespace {

int SessionIndex(int index) {
    return index == kCoordSysCurrentIndex ? CurrentCoordSysIndex() : index;
}

}  // namespace

Flag16 XformObjectBetween(MapObject* object, int from, int to) {
    if (!object) return 1;
    from = SessionIndex(from);
    to = SessionIndex(to);
    // Compared after the session index is resolved, so the current system and its explicit index
    // count as equal.
    if (from == to) return 1;
    CoordSysRec source, target;
    // The range is checked before the narrowing cast, which would turn -1 into 255. When known is
    // true, both lookups have succeeded.
    const bool known = from >= 0 && from < kCoordSysCurrentIndex && to >= 0 && to < kCoordSysCurrentIndex &&
                       CoordSysTableGet(static_cast<std::uint8_t>(from), &source) &&
                       CoordSysTableGet(static_cast<std::uint8_t>(to), &target);
    // MakeTransform's first-to-second slots run from its first argument to its second.
    CoordTransform t;
    if (known) MakeTransform(&t, &source, &target);
    // When known is false the transform was never built; the || stops before XformObject could
    // read it.
    if (!known || !XformObject(object, &t)) {
        char a[8], b[8];
        std::snprintf(a, sizeof a, "%d", from);
        std::snprintf(b, sizeof b, "%d", to);
        ReportError(kSevError, kMsgCannotConvertCoordSys, a, b);
        return 0;
    }
    return 1;
}
