// Handle edits: the geometry of a move, a resize and a rotation, and the
// walk that applies one to every selected object and stores it.
#include "maptools/objedit.h"

#include <algorithm>
#include <cstdlib>

#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "core/utils.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/textobj.h"
#include "maptools/handlepick.h"
#include "maptools/sharednodes.h"
#include "maptools/tooltarget.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maprec.h"
#include "objects/objmove.h"
#include "res/msgids.h"
#include "selection/selection.h"

namespace {

// Sharing one coordinate is enough: (0,5) and (10,5) span a width but no height, which leaves a
// linear map without a scale for that axis.
bool ZeroSized(const IntPoint& p, const IntPoint& q) {
    return p.x == q.x || p.y == q.y;
}

// The box starts with zero size on corner 0 and grows over the other three. The old bounds are
// lost, so a caller that needs the label line's end covered must add it afterwards.
void TextBoundsFromCorners(MapObject* o) {
    const IntPoint* c = o->u.text.rotated;
    IntRect r{c[0].x, c[0].y, c[0].x, c[0].y};
    for (int i = 1; i < 4; ++i) RectExtendByPoint(&r, &c[i]);
    o->bounds = r;
}

// The C++ remainder keeps the sign of the angle, so a negative one is lifted by a full turn: 3700
// gives 100 and -100 gives 3500. The result lies in 0 to 3599 and fits a text's 16-bit angle.
int WrapTenths(int angle) {
    angle %= 3600;
    return angle < 0 ? angle + 3600 : angle;
}

}  // namespace

// A coordinate exactly on kCoordLimit still counts as inside, and a null rectangle is reported as
// in range.
Flag16 RectOffsetOutOfRange(const IntRect* r, std::int32_t dx, std::int32_t dy) {
    if (!r) return 0;
    const std::int32_t xs[2] = {AddLongSat(r->x1, dx), AddLongSat(r->x2, dx)};
    const std::int32_t ys[2] = {AddLongSat(r->y1, dy), AddLongSat(r->y2, dy)};
    for (std::int32_t v : {xs[0], xs[1], ys[0], ys[1]})
        if (v < -kCoordLimit || v > kCoordLimit) return 1;
    return 0;
}

// The map is built from the object's current bounds, so these must match its geometry when the
// call is made.
Flag16 ObjFitToRect(MapObject* o, const IntRect* rect) {
    if (!o || !rect) return 0;
    CoordTransform t{};
    XformInitLinear(&t, &o->bounds, rect);
    return XformObject(o, &t);
}

void ObjSetTwoPointGeometry(MapObject* o, const IntPoint* newA, const IntPoint* oldA, const IntPoint* newB) {
    if (!o || !newA || !oldA || !newB) return;
    RectFromPoints(&o->bounds, newA, newB);
    switch (o->kind) {
        case kObjPoint:
            o->u.point.x = newA->x;
            o->u.point.y = newA->y;
            o->bounds = IntRect{newA->x, newA->y, newA->x, newA->y};
            break;
        case kObjLine:
            // Comparing with oldA tells which stored end was dragged. For a line from (0,0) to
            // (10,5) and oldA (10,5) the test fails, so newA becomes the second end and newB the
            // first. An oldA that matches neither end takes the same branch.
            if (o->u.line.x1 == oldA->x && o->u.line.y1 == oldA->y)
                o->u.line = {newA->x, newA->y, newB->x, newB->y};
            else
                o->u.line = {newB->x, newB->y, newA->x, newA->y};
            break;
        case kObjArc:
            o->u.arc.rect = o->bounds;
            break;
        default:
            break;
    }
}

// Changes the object in memory only; storing it is left to the caller. An unknown kind or a
// missing point returns 0 before the geometry is touched.
Flag16 ObjApplyHandleEdit(PwlWindow*, MapObject* o, LayerRec* layer, TableRec*, int kind, const IntPoint* a,
                          const IntPoint* a2, const IntPoint* b, const IntPoint* b2,
                          const CoordTransform* linear, int angle) {
    if (!o) return 0;
    const bool labelLine = o->kind == kObjText && ObjTextHasLabelLine(o);
    // ObjMoveBy shifts the label line's end together with the text, so the end is saved before the
    // edit and put back after it.
    IntPoint lineEnd = labelLine ? o->u.text.lineEnd : IntPoint{};
    Flag16 ok = 1;
    switch (kind) {
        case kPickLabelLine:
            if (a2) lineEnd = *a2;
            break;
        case kPickSelected:
            if (!a || !a2) return 0;
            ObjMoveBy(o, a2->x - a->x, a2->y - a->y);
            break;
        case kPickRotate:
            if (o->kind == kObjText) {
                // The angle replaces the text's own instead of adding to it. The bounds are taken
                // last because they are read from the rotated corners.
                o->u.text.angle = static_cast<std::int16_t>(WrapTenths(angle));
                TextObjRotateBox(o);
                TextBoundsFromCorners(o);
            } else {
                if (!b2) return 0;
                CoordSysRec cs{};
                LayerGetCoordSys(layer, &cs);
                ok = ObjRotate(o, &cs, b2, angle);
            }
            break;
        case 0:
        case 1:
        case 2:
        case 3:
            if (!a || !a2 || !b || !b2) return 0;
            // Poly kinds take the linear map whenever there is one. Other kinds need width and
            // height in both the old and the new rectangle; a level line from (0,5) to (10,5) has
            // no height, so it is rebuilt from its two points instead.
            if (linear && (ObjIsPolyKind(o) || (!ZeroSized(*a, *b) && !ZeroSized(*a2, *b2)))) {
                ok = XformObject(o, linear);
                // Dragging a corner past the opposite one can swap the edges of a rectangle, so
                // kinds that are not recalculated get their bounds put back in order. An arc needs
                // this twice, as it keeps a second rectangle.
                if (ObjIsPolyKind(o) || o->kind == kObjMultipoint || o->kind == kObjCollection)
                    ObjRecalc(o, 0);
                else
                    RectNormalize(&o->bounds);
                if (o->kind == kObjArc) RectNormalize(&o->u.arc.rect);
            } else {
                ObjSetTwoPointGeometry(o, a2, a, b2);
            }
            break;
        default:
            return 0;
    }
    if (labelLine) {
        // Only the label-line handle moves the line's end.
        o->u.text.lineEnd = lineEnd;
        // Taking the bounds from the corners drops the line's end, so the end is added only after
        // that.
        IntRect box{};
        TextBoundsFromCorners(o);
        box = o->bounds;
        RectExtendByPoint(&box, &lineEnd);
        o->bounds = box;
    }
    return ok;
}

// Each object is fetched, edited and stored in turn, and the first failure stops the walk with 0.
// Objects stored before the failure keep their change.
Flag16 SelectionEditByHandle(PwlWindow* window, int kind, const IntPoint* a, const IntPoint* a2,
                             const IntPoint* b, const IntPoint* b2, int angle) {
    const int count = SelectionCount();
    // Without selected rows the handle was a label's, which the map's label drag moves.
    if (count == 0) return 0;
    int code = 0;
    CoordTransform linear{};
    bool haveLinear = false;
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3: {
            if (!a || !a2 || !b || !b2) return 0;
            code = kEditCodeResize;
            const IntRect from{a->x, a->y, b->x, b->y}, to{a2->x, a2->y, b2->x, b2->y};
            XformInitLinear(&linear, &from, &to);
            haveLinear = true;
            break;
        }
        case kPickSelected:
        case kPickLabelLine:
            code = kEditCodeMove;
            break;
        case kPickRotate:
            code = kEditCodeRotate;
            break;
        default:
            return 0;
    }
    SelectionWalk walk;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    // A move that would carry an object out of the range of coordinates is
    // refused before anything is stored.
    if (kind == kPickSelected && a && a2) {
        for (int first = 1; SelectionFetchNextObject(&walk, window, &o, &ref, first, 0, nullptr); first = 0) {
            if (!RectOffsetOutOfRange(&o.bounds, a2->x - a->x, a2->y - a->y)) continue;
            // A fetch with null object and reference ends the walk, which has to happen on this
            // early way out too.
            SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
            ObjFreeData(&o);
            ShowWarningBox(LoadResString(kMsgMoveOutOfRange));
            return 0;
        }
    }
    Flag16 result = 1;
    int stored = 0;
    for (int first = 1; SelectionFetchNextObject(&walk, window, &o, &ref, first, 0, nullptr); first = 0) {
        // The corner of a single line or rectangle may be shared with other objects.
        MapObject before;
        InitMapObject(&before, kObjNone);
        // The old shape is kept because the shared corner is looked for after the object itself
        // has changed. With several objects selected, or for a plain move, other objects are left
        // alone.
        const bool keep = count == 1 && kind != kPickSelected && (o.kind == kObjLine || o.kind == kObjRect);
        if (keep) ObjCopy(&o, &before);
        const IntRect previous = o.bounds;
        // A single text receives the angle as its new one. Among several, a text at 3500 turned by
        // 200 gets 3700, wrapped to 100.
        int turn = angle;
        // A text among several objects turns by the angle from its own.
        if (kind == kPickRotate && o.kind == kObjText && count > 1) turn = WrapTenths(o.u.text.angle + angle);
        Flag16 ok = ObjApplyHandleEdit(window, &o, ref.layer, ref.table, kind, a, a2, b, b2,
                                       haveLinear ? &linear : nullptr, turn);
        if (ok) ok = ToolStoreObject(window, &o, ref.layer, ref.table, &previous, stored == 0 ? code : 0);
        if (ok) {
            ++stored;
            if (keep && a && a2) ReshapeMoveSharedNodeAt(window, &before, ref.layer, ref.table, 1, 0, a, a2);
        }
        ObjFreeData(&before);
        if (!ok) {
            result = 0;
            break;
        }
    }
    SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
    ObjFreeData(&o);
    // The result starts as 1, so a walk that yielded no object has to be turned into 0 here.
    return stored > 0 ? result : 0;
}
