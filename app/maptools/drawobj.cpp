// The shape under construction. Its segments are tool feedback: a repaint
// takes them away and DrawObjRedraw puts them back.
#include "maptools/drawobj.h"

#include <vector>

#include "coordsys/xform.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/feedback.h"
#include "maptools/tools.h"

namespace {

struct ShapeUnderway {
    PwlWindow* window = nullptr;
    MemHandle handle = nullptr;
    MapObject* object = nullptr;
    std::int32_t count = 0;
    IntPoint first{}, last{};
};
ShapeUnderway gShape;

constexpr int kToolScriptLine = 27;

const CoordTransform* ShapeTransform(const CoordTransform* t) {
    return t ? t : XformIdentity();
}

bool AppendToShape(const IntPoint* nodes, std::int32_t n) {
    MapObject* o = gShape.object;
    if (!o || n <= 0) return false;
    if (ObjSectionCount(o) == 0) {
        int section = 0;
        if (!ObjAddSection(o, 0, &section)) return false;
    }
    return ObjInsertNodes(o, 0, gShape.count, nodes, n) != 0;
}

}  // namespace

Flag16 DrawObjBegin(PwlWindow* window, int kind) {
    DrawObjDiscard();
    if (kind != kObjPolyline && kind != kObjRegion) return 0;
    if (!NewMapObject(&gShape.handle, &gShape.object, static_cast<ObjectKind>(kind), 0)) {
        gShape = ShapeUnderway{};
        return 0;
    }
    gShape.window = window;
    return 1;
}

void DrawObjSegment(const IntPoint* a, const CoordTransform* transform, const IntPoint* b) {
    if (!gShape.window || !a || !b) return;
    IntPoint in[2] = {*a, *b}, view[2] = {};
    XformDataToViewPoints(ShapeTransform(transform), in, view, 2);
    if (ToolGetCurrent() == kToolScriptLine)
        ScriptToolRubberBand(33, &view[0], &view[1], gShape.window);
    else
        DrawRulerSegment(gShape.window, &view[0], &view[1]);
}

Flag16 DrawObjAddPoint(const IntPoint* point, const CoordTransform* transform) {
    if (!point || !AppendToShape(point, 1)) return 0;
    if (gShape.count > 0)
        DrawObjSegment(&gShape.last, transform, point);
    else
        gShape.first = *point;
    gShape.last = *point;
    ++gShape.count;
    return 1;
}

Flag16 DrawObjAddNodes(const MapObject* source, const CoordTransform* transform) {
    if (!source || !gShape.object || ObjSectionCount(source) < 1) return 0;
    const std::int32_t n = ObjSectionNodeCount(source, nullptr, 0);
    if (n < 2) return 0;
    std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
    if (!ObjGetNodes(source, 0, 0, nodes.data(), n)) return 0;
    if (!AppendToShape(nodes.data() + 1, n - 1)) return 0;
    if (gShape.count == 0) gShape.first = nodes[0];
    for (std::int32_t i = 0; i + 1 < n; ++i) DrawObjSegment(&nodes[i], transform, &nodes[i + 1]);
    gShape.last = nodes[n - 1];
    gShape.count += n - 1;
    return 1;
}

Flag16 DrawObjRemoveLast(const CoordTransform* transform) {
    if (!gShape.object || gShape.count <= 0) return 0;
    const IntPoint removed = gShape.last;
    if (!ObjDeleteNodes(gShape.object, 0, gShape.count - 1, 1, 0)) return 0;
    --gShape.count;
    if (gShape.count > 0) {
        ObjGetNodes(gShape.object, 0, gShape.count - 1, &gShape.last, 1);
        DrawObjSegment(&gShape.last, transform, &removed);
    } else {
        gShape.last = gShape.first;
    }
    return 1;
}

MemHandle DrawObjFinish(const CoordTransform* transform) {
    if (!gShape.object) return nullptr;
    if (gShape.object->kind == kObjRegion && gShape.count > 2)
        DrawObjSegment(&gShape.last, transform, &gShape.first);
    ObjRecalc(gShape.object, 1);
    MemHandle h = gShape.handle;
    gShape = ShapeUnderway{};
    return h;
}

void DrawObjDiscard() {
    if (gShape.handle) FreeMapObject(&gShape.handle);
    gShape = ShapeUnderway{};
}

std::int32_t ToolPointCount() {
    return gShape.count;
}

PwlWindow* DrawObjWindow() {
    return gShape.window;
}

Flag16 DrawObjCopy(PwlWindow* window, MapObject* out) {
    if (!out || !gShape.object || window != gShape.window) return 0;
    return ObjCopy(gShape.object, out);
}

void DrawObjRedraw(PwlWindow* window, const CoordTransform* transform) {
    if (!gShape.object || window != gShape.window || gShape.count < 2) return;
    std::vector<IntPoint> nodes(static_cast<std::size_t>(gShape.count));
    if (!ObjGetNodes(gShape.object, 0, 0, nodes.data(), gShape.count)) return;
    for (std::int32_t i = 0; i + 1 < gShape.count; ++i) DrawObjSegment(&nodes[i], transform, &nodes[i + 1]);
    if (gShape.object->kind == kObjRegion) DrawObjSegment(&gShape.last, transform, &gShape.first);
}
