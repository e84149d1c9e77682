// The shape under construction. Its segments are tool feedback: each one
// remembers the pixels it was drawn at, so that it is taken away there even
// after the view moved; a repaint takes them all away and DrawObjRedraw puts
// them back where the nodes now lie.
#include "maptools/drawobj.h"

#include <algorithm>
#include <vector>

#include "coordsys/xform.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/feedback.h"
#include "maptools/snap.h"
#include "maptools/tools.h"

namespace {

struct DrawnSegment {
    IntPoint a, b;  // window pixels
};

// Handle and object are two ways to the same shape: the handle is what gets freed or handed out,
// the object is what the nodes are put into. Assigning a fresh value resets everything at once.
struct ShapeUnderway {
    PwlWindow* window = nullptr;
    MemHandle handle = nullptr;
    MapObject* object = nullptr;
    // The number of nodes in section 0, and so also the index at which the next ones go in.
    std::int32_t count = 0;
    IntPoint first{}, last{};
    // The segments on the window, in node order; empty while they are off it.
    std::vector<DrawnSegment> drawn;
    bool shown = true;
};
ShapeUnderway gShape;

constexpr int kToolScriptLine = 27;

const CoordTransform* ShapeTransform(const CoordTransform* t) {
    return t ? t : XformIdentity();
}

// Creates section 0 on first use and inserts at the end of the nodes. It leaves count, first and
// last alone; the callers move them on once this has succeeded.
bool AppendToShape(const IntPoint* nodes, std::int32_t n) {
    MapObject* o = gShape.object;
    if (!o || n <= 0) return false;
    if (ObjSectionCount(o) == 0) {
        int section = 0;
        if (!ObjAddSection(o, 0, &section)) return false;
    }
    return ObjInsertNodes(o, 0, gShape.count, nodes, n) != 0;
}

// Serves for drawing and for erasing alike. The current tool picks the routine each time, so a
// segment must be erased under the tool that drew it.
void DrawShapePixels(const IntPoint& a, const IntPoint& b) {
    if (ToolGetCurrent() == kToolScriptLine)
        ScriptToolRubberBand(33, &a, &b, gShape.window);
    else
        DrawRulerSegment(gShape.window, &a, &b);
}

// A new segment between two nodes, drawn and remembered while the shape is shown.
void AddSegment(const IntPoint& a, const CoordTransform* transform, const IntPoint& b) {
    // A segment skipped here is not remembered either, so erasing never draws one that was not on
    // the window.
    if (!gShape.window || !gShape.shown || !ToolFeedbackVisible()) return;
    IntPoint in[2] = {a, b}, view[2] = {};
    XformDataToViewPoints(ShapeTransform(transform), in, view, 2);
    DrawShapePixels(view[0], view[1]);
    gShape.drawn.push_back(DrawnSegment{view[0], view[1]});
}

void EraseAllSegments() {
    for (const DrawnSegment& d : gShape.drawn) DrawShapePixels(d.a, d.b);
    gShape.drawn.clear();
}

// Draws count - 1 segments, three for four nodes, and adds them to the drawn list without clearing
// it. The callers see to it that the list is empty first.
void DrawAllSegments(const CoordTransform* transform) {
    if (!gShape.object || gShape.count < 2) return;
    std::vector<IntPoint> nodes(static_cast<std::size_t>(gShape.count));
    if (!ObjGetNodes(gShape.object, 0, 0, nodes.data(), gShape.count)) return;
    for (std::int32_t i = 0; i + 1 < gShape.count; ++i) AddSegment(nodes[i], transform, nodes[i + 1]);
}

}  // namespace

Flag16 DrawObjBegin(PwlWindow* window, int kind) {
    // A shape still under way is dropped even when the new kind is then refused.
    DrawObjDiscard();
    if (kind != kObjPolyline && kind != kObjRegion) return 0;
    if (!NewMapObject(&gShape.handle, &gShape.object, static_cast<ObjectKind>(kind), 0)) {
        gShape = ShapeUnderway{};
        return 0;
    }
    gShape.window = window;
    return 1;
}

// Nothing is remembered here: to take the segment away, the caller repeats the call with points
// that give the same pixels.
void DrawObjSegment(const IntPoint* a, const CoordTransform* transform, const IntPoint* b) {
    if (!gShape.window || !a || !b) return;
    IntPoint in[2] = {*a, *b}, view[2] = {};
    XformDataToViewPoints(ShapeTransform(transform), in, view, 2);
    DrawShapePixels(view[0], view[1]);
}

Flag16 DrawObjAddPoint(const IntPoint* point, const CoordTransform* transform) {
    if (!point || !AppendToShape(point, 1)) return 0;
    // The segment is drawn before last is replaced, since it starts from the old last point.
    if (gShape.count > 0)
        AddSegment(gShape.last, transform, *point);
    else
        gShape.first = *point;
    gShape.last = *point;
    ++gShape.count;
    return 1;
}

// With 3 nodes in the shape and 5 in the source, 4 nodes are appended and 4 segments drawn, and
// the count becomes 7.
Flag16 DrawObjAddNodes(const MapObject* source, const CoordTransform* transform) {
    if (!source || !gShape.object || ObjSectionCount(source) < 1) return 0;
    const std::int32_t n = ObjSectionNodeCount(source, nullptr, 0);
    if (n < 2) return 0;
    std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
    if (!ObjGetNodes(source, 0, 0, nodes.data(), n)) return 0;
    if (!AppendToShape(nodes.data() + 1, n - 1)) return 0;
    if (gShape.count == 0) gShape.first = nodes[0];
    for (std::int32_t i = 0; i + 1 < n; ++i) AddSegment(nodes[i], transform, nodes[i + 1]);
    gShape.last = nodes[n - 1];
    gShape.count += n - 1;
    return 1;
}

Flag16 DrawObjRemoveLast(const CoordTransform*) {
    if (!gShape.object || gShape.count <= 0) return 0;
    if (!ObjDeleteNodes(gShape.object, 0, gShape.count - 1, 1, 0)) return 0;
    --gShape.count;
    // The last segment goes from where it was drawn.
    if (static_cast<std::int32_t>(gShape.drawn.size()) > std::max(gShape.count - 1, 0)) {
        // Reached only when more segments are on the window than the remaining nodes need: going
        // from 4 nodes to 3 leaves 3 segments where 2 are due. While the segments are hidden the
        // list is empty, and nothing is drawn.
        const DrawnSegment d = gShape.drawn.back();
        gShape.drawn.pop_back();
        DrawShapePixels(d.a, d.b);
    }
    if (gShape.count > 0)
        ObjGetNodes(gShape.object, 0, gShape.count - 1, &gShape.last, 1);
    else
        gShape.last = gShape.first;
    return 1;
}

MemHandle DrawObjFinish(const CoordTransform*) {
    if (!gShape.object) return nullptr;
    EraseAllSegments();
    ObjRecalc(gShape.object, 1);
    MemHandle h = gShape.handle;
    // Forgetting the handle without freeing it passes the object to the caller; a later
    // DrawObjDiscard finds nothing to free.
    gShape = ShapeUnderway{};
    return h;
}

// May be called with no shape under way, as DrawObjBegin does: there is then no segment to erase
// and no handle to free.
void DrawObjDiscard() {
    EraseAllSegments();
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
    if (!gShape.object || window != gShape.window) return;
    if (!gShape.drawn.empty())
        EraseAllSegments();
    else
        DrawAllSegments(transform);
}

void DrawObjShow(PwlWindow* window, const CoordTransform* transform, int show) {
    if (!gShape.object || window != gShape.window) return;
    // Done for showing too: a second show without it would draw each segment twice, and in not-xor
    // the second drawing removes the first.
    EraseAllSegments();
    gShape.shown = show != 0;
    if (gShape.shown) DrawAllSegments(transform);
}

Flag16 DrawObjLastPoint(IntPoint* out) {
    if (!gShape.object || gShape.count <= 0) return 0;
    if (out) *out = gShape.last;
    return 1;
}
