// The drawing tools' two entries. Both keep what they draw as points of the
// target (the editable layer's coordinates, or for a program's tool the map's
// own), so that the rubber band follows the map when the view moves under a
// drag, and remember the pixels each piece of feedback was drawn at, so that
// it is taken away there.
#include "maptools/drawtools.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "coordsys/arcview.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "frame/winwrap.h"
#include "geometry/arcs.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "maptools/drawobj.h"
#include "maptools/feedback.h"
#include "maptools/scripttools.h"
#include "maptools/scrolling.h"
#include "maptools/snap.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "maptools/trace.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"

namespace {

// Event kinds the two entries test for beside the mouse kinds. The abort kind is also the one
// DrawToolsAbort puts into an event of its own, so an outside abort ends an entry through the same
// code as an event does.
constexpr int kDrawEvKey = 10;
constexpr int kDrawEvAbort = 106;
constexpr int kDrawKeyBackspace = 8;

// A point of an entry: the target's coordinates for the drawing tools, the
// map's for a program's tool.
struct EntryPoint {
    // PointAt sets both. PixelOf and the final calls then read `map` for a program's tool and
    // `data` for a drawing tool, so a point must not be judged by the member its entry does not
    // use.
    IntPoint data{};
    DPoint map{};
};

// Draw mode 0 is what TwoPointToolEvent and PolyToolEvent pass; a program's tool must come with a
// nonzero mode, or it would store its shape in the editable layer.
bool ForProgram(const DrawEntryRules& r) {
    return r.drawMode != 0;
}

// The transform between the window's pixels and the entry's points; a map
// without an editable layer refuses the drawing tools (with a message).
bool EntryXform(PwlWindow* window, const DrawEntryRules& rules, const CoordTransform** out) {
    // On failure *out may be left unset, so callers use the transform only after a true result.
    if (!ForProgram(rules)) return ToolTargetXform(window, out) != 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !map->content->cosmeticLayer) return false;
    *out = &map->content->cosmeticLayer->mapTransform;
    return true;
}

// The same without a word to the user: for redrawing what an entry shows.
bool QuietXform(PwlWindow* window, const DrawEntryRules& rules, const CoordTransform** out) {
    if (ForProgram(rules)) return EntryXform(window, rules, out);
    return ToolTargetXformQuiet(window, out) != 0;
}

// A window pixel as an entry point: through the snapped node when the pixel
// is the pointer's own (`exact`), plainly when a constraint moved it.
EntryPoint PointAt(PwlWindow* window, const IntPoint& pixel, bool exact, const CoordTransform* t) {
    // With `exact` false and no map record for the window, `map` stays at 0, 0; `data` is still
    // converted through the transform.
    EntryPoint p;
    if (exact) {
        XformWindowPointToDataSnap(window, &pixel, &p.data, t);
        WindowPointToMapSnap(window, &pixel, &p.map);
    } else {
        XformViewToDataPoints(t, &pixel, &p.data, 1);
        if (MapWinRec* map = MapWinFromWindow(window))
            MapWinPixelToMap(map->content, pixel.x, pixel.y, &p.map);
    }
    return p;
}

// Recomputes the pixel from the kept point at each call, so a press point lands in the right place
// after the view has scrolled. A program's point goes through the map's doubles and is rounded to
// the nearest pixel: 99.6 gives 100.
IntPoint PixelOf(PwlWindow* window, const EntryPoint& p, const CoordTransform* t, bool program) {
    if (program) {
        MapWinRec* map = MapWinFromWindow(window);
        double h = 0, v = 0;
        if (map) MapWinMapToPixel(map->content, &p.map, &h, &v);
        return IntPoint{static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(std::lround(v))};
    }
    IntPoint view{};
    XformDataToViewPoints(t, &p.data, &view, 1);
    return view;
}

bool SamePoint(const IntPoint& a, const IntPoint& b) {
    return a.x == b.x && a.y == b.y;
}

IntPoint EventPixel(const PwlEvent* event) {
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    return IntPoint{h, v};
}

// A range test: it holds only while the mouse kinds are numbered without a gap from down to double
// and no other event lies between them.
bool IsMouse(int kind) {
    return kind >= kMapUiMouseDown && kind <= kMapUiMouseDouble;
}

// ---- two points --------------------------------------------------------------

struct TwoPointDrag {
    // Doubles as the running flag: TwoPointEntryEvent refuses all but a mouse press while it is
    // null, and refuses events of other windows while it is set.
    PwlWindow* window = nullptr;  // set while the button is held
    DrawEntryRules rules{};
    int tool = 0;
    EntryPoint press{};
    // Unlike the press, this is kept as a pixel: the pointer stays where it is on the screen when
    // the map moves under it.
    IntPoint pointer{};  // the last pointer pixel (snapped)
    int shift = 0, ctrl = 0;
    // The rubber band on the window and where it was drawn.
    bool shown = false;
    // Differs from `shown`: while set, ShowBand may still erase but draws nothing, so mouse moves
    // during a repaint leave no band behind.
    bool hidden = false;  // taken off while the window is drawn over
    IntPoint drawnStart{}, drawnEnd{};
};
TwoPointDrag gDrag;

// Reads the window and rules from gDrag, so a band must be erased before gDrag is reset;
// afterwards the call that would undo it can no longer be made.
void DrawBand(const IntPoint& start, const IntPoint& end) {
    if (ForProgram(gDrag.rules))
        ScriptToolRubberBand(gDrag.rules.drawMode, &start, &end, gDrag.window);
    else
        ToolRubberBand(gDrag.rules.objectKind, &start, &end, gDrag.window);
}

// Repeats the drawing at the recorded pixels, not at freshly computed ones: not-xor takes a band
// away only where it was drawn. A second call does nothing, because `shown` is cleared.
void EraseBand() {
    if (!gDrag.shown) return;
    DrawBand(gDrag.drawnStart, gDrag.drawnEnd);
    gDrag.shown = false;
}

// An unchanged band is left alone, which spares an erase and a redraw on events that do not move
// it. Otherwise the old band goes first, even when feedback is off or hidden and no new one
// follows.
void ShowBand(const IntPoint& start, const IntPoint& end) {
    if (gDrag.shown && SamePoint(start, gDrag.drawnStart) && SamePoint(end, gDrag.drawnEnd)) return;
    EraseBand();
    if (!ToolFeedbackVisible() || gDrag.hidden) return;
    DrawBand(start, end);
    gDrag.drawnStart = start;
    gDrag.drawnEnd = end;
    gDrag.shown = true;
}

// What the Shift and Ctrl keys do to the drag: a constrained pointer, and a
// drag from the centre.
void DragShape(const IntPoint& pressPixel, IntPoint* current, bool* fromCentre, bool* constrained) {
    // Three cases decide the two flags. Drawing tools and programs with modifiers read the keys;
    // draw mode 30 is always constrained and centred; other programs without modifiers ignore the
    // keys, and only mode 31 is centred. So mode 31 with modifiers grows from the centre until
    // Ctrl is held.
    const DrawEntryRules& r = gDrag.rules;
    bool constrain = false, centre = false;
    if (!ForProgram(r)) {
        constrain = gDrag.shift != 0;
        // An ellipse grows from its centre unless Ctrl is held.
        centre = r.objectKind == kObjEllipse ? !gDrag.ctrl : gDrag.ctrl != 0;
    } else if (r.drawMode == 30) {
        constrain = centre = true;
    } else if (r.modifiers) {
        constrain = gDrag.shift != 0;
        centre = r.drawMode == 31 ? !gDrag.ctrl : gDrag.ctrl != 0;
    } else {
        centre = r.drawMode == 31;
    }
    // `constrained` reports whether the pointer really moved, not whether Shift is down. A pointer
    // already on the diagonal stays unconstrained, so the release can still take the exact snapped
    // node through PointAt.
    IntPoint p = gDrag.pointer;
    if (constrain) p = ToolConstrainPoint(r.objectKind, &pressPixel, &gDrag.pointer);
    *constrained = !SamePoint(p, gDrag.pointer);
    *current = p;
    *fromCentre = centre;
}

// The band's two pixels from the kept press point and pointer.
void BandPixels(const CoordTransform* t, IntPoint* start, IntPoint* end, bool* fromCentre,
                bool* constrained) {
    // When centred, the press is the middle and the start mirrors the end about it: press (100,
    // 100) and end (130, 120) give start (70, 80).
    const IntPoint press = PixelOf(gDrag.window, gDrag.press, t, ForProgram(gDrag.rules));
    DragShape(press, end, fromCentre, constrained);
    *start = *fromCentre ? IntPoint{2 * press.x - end->x, 2 * press.y - end->y} : press;
}

// The order matters: the band and the cursor need gDrag's window, rules and tool, so the reset
// comes last. `redraw` is false when a new object was stored; otherwise a drag that scrolled has
// the window drawn again.
void DragEnd(PwlWindow* window, bool redraw) {
    EraseBand();
    ToolSetCursor(window, gDrag.tool, 0, 0);
    MapWinRec* map = MapWinFromWindow(window);
    const Flag16 scrolled = AutoscrollEnd(window, map, 1);
    if (redraw && scrolled) MapUiInvalidate(window);
    gDrag = TwoPointDrag{};
}

// For callers that need only success or failure; the reference to the new row is dropped. The
// object stays the caller's to free.
Flag16 StoreNew(PwlWindow* window, MapObject* object) {
    ObjRef ref{};
    return ToolStoreNewObject(window, object, &ref);
}

// ---- polylines and polygons ---------------------------------------------------

struct PolyEntry {
    // Holds only the band and the state of the entry. The nodes placed so far live in the shape
    // behind DrawObjBegin and its companions, so the two must be started and ended together.
    PwlWindow* window = nullptr;  // set while the entry runs
    DrawEntryRules rules{};
    int tool = 0;
    IntPoint firstPixel{};
    // Read once at the first click; it is how near a later click must come to the first node to
    // close a polygon.
    int handleSize = 0;
    IntPoint pointer{};
    int shift = 0, ctrl = 0;
    // The rubber band: a segment from the last node to the pointer, or the
    // outline of a traced run (in window pixels), and where it was drawn.
    bool shown = false;
    bool hidden = false;
    IntPoint drawnFrom{}, drawnTo{};
    // Owned here. Non-null means the band on the window is a traced outline, and drawnFrom and
    // drawnTo do not describe it.
    MemHandle drawnTrace = nullptr;
};
PolyEntry gPoly;

// Mode 33 is passed whatever the program's own draw mode is, because the band between nodes is a
// line for polylines and polygons alike.
void PolySegment(const IntPoint& a, const IntPoint& b) {
    if (ForProgram(gPoly.rules))
        ScriptToolRubberBand(33, &a, &b, gPoly.window);
    else
        DrawRulerSegment(gPoly.window, &a, &b);
}

void ErasePolyBand() {
    if (!gPoly.shown) return;
    if (gPoly.drawnTrace)
        ToolDrawObjectOutline(gPoly.window, static_cast<MapObject*>(gPoly.drawnTrace),
                              ForProgram(gPoly.rules));
    else
        PolySegment(gPoly.drawnFrom, gPoly.drawnTo);
    // Freed only after the outline has been drawn a second time, since that drawing needs the same
    // nodes.
    if (gPoly.drawnTrace) FreeMapObject(&gPoly.drawnTrace);
    gPoly.shown = false;
}

// A traced run in window pixels, for its outline.
MemHandle TraceInPixels(MemHandle path, const ObjRef& ref) {
    // Works on a clone, so the traced path keeps its own coordinates. The caller owns the result;
    // null makes ShowPolyBand fall back to a straight segment.
    auto* o = static_cast<MapObject*>(path);
    MemHandle h = ObjCloneHandle(o, 0);
    if (!h) return nullptr;
    auto* pixels = static_cast<MapObject*>(h);
    const std::int32_t n = ObjSectionNodeCount(pixels, nullptr, 0);
    // At least one element, so the buffer is never empty even when the section has no nodes.
    std::vector<IntPoint> nodes(static_cast<std::size_t>(n > 0 ? n : 1));
    if (n > 0 && ObjGetNodes(pixels, 0, 0, nodes.data(), n)) {
        XformDataToViewPoints(ref.layer ? &ref.layer->mapTransform : XformIdentity(), nodes.data(),
                              nodes.data(), static_cast<std::uint32_t>(n));
        ObjSetNodes(pixels, 0, 0, nodes.data(), n);
    }
    ObjRecalc(pixels, 0);
    return h;
}

// The run traced from the last node to the node snapped now, if any.
bool TraceNow(PwlWindow* window, MemHandle* path, ObjRef* ref) {
    // Reads gPoly.shift, so the entry must record the key state of the current event before it
    // asks for a trace. A path returned here is the caller's to free.
    return SnapTraceBetween(window, 0, gPoly.shift, path, ref) != 0;
}

void ShowPolyBand(const CoordTransform* t) {
    IntPoint last{};
    // Without a placed point there is nothing to stretch from, and the band is left as it is.
    if (!DrawObjLastPoint(&last)) return;
    IntPoint from{};
    XformDataToViewPoints(t, &last, &from, 1);
    MemHandle path = nullptr;
    ObjRef ref{};
    const bool traced = TraceNow(gPoly.window, &path, &ref);
    // Only a straight band can be recognised as unchanged. A traced one is erased and drawn anew
    // each time, as its nodes are not compared.
    if (!traced && gPoly.shown && !gPoly.drawnTrace && SamePoint(from, gPoly.drawnFrom) &&
        SamePoint(gPoly.pointer, gPoly.drawnTo))
        return;
    ErasePolyBand();
    if (!ToolFeedbackVisible() || gPoly.hidden) {
        if (path) FreeMapObject(&path);
        return;
    }
    if (traced) {
        gPoly.drawnTrace = TraceInPixels(path, ref);
        FreeMapObject(&path);
        if (gPoly.drawnTrace) {
            ToolDrawObjectOutline(gPoly.window, static_cast<MapObject*>(gPoly.drawnTrace),
                                  ForProgram(gPoly.rules));
            gPoly.shown = true;
            return;
        }
    }
    // Reached without a trace, and also when the pixel copy of a trace could not be made.
    PolySegment(from, gPoly.pointer);
    gPoly.drawnFrom = from;
    gPoly.drawnTo = gPoly.pointer;
    gPoly.shown = true;
}

// A traced run into the target's coordinates, appended to the shape.
bool AppendTrace(MemHandle path, const ObjRef& from, const CoordTransform* t) {
    // Rewrites the path's nodes in place, so afterwards the path is fit only to be freed.
    auto* o = static_cast<MapObject*>(path);
    const std::int32_t n = ObjSectionNodeCount(o, nullptr, 0);
    // One node is no run: it would be the last point again. The false result makes the caller
    // place an ordinary point instead.
    if (n < 2) return false;
    std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
    if (!ObjGetNodes(o, 0, 0, nodes.data(), n)) return false;
    CoordSysRec source{};
    LayerGetCoordSys(from.layer, &source);
    // The run comes from the layer it was traced on, which may use another coordinate system than
    // the target; t->second supplies the target's.
    PointsConvertCSys(nodes.data(), nodes.data(), &source, &t->second, n);
    ObjSetNodes(o, 0, 0, nodes.data(), n);
    return DrawObjAddNodes(o, t) != 0;
}

// The end of an entry: the shape is stored (or handed to the program) when
// it has enough nodes and the entry was not aborted.
void PolyFinish(PwlWindow* window, const CoordTransform* t, bool aborted) {
    // The copy keeps tool, rules and keys at hand to the end of the function. Its drawnTrace must
    // not be used: ErasePolyBand on the next line frees that handle.
    const PolyEntry entry = gPoly;
    ErasePolyBand();
    ToolSetCursor(window, entry.tool, 0, 0);
    const int kind = entry.rules.objectKind;
    // A region of two nodes encloses nothing, so it is discarded, while a polyline of two is kept.
    const std::int32_t need = kind == kObjRegion ? 3 : 2;
    bool stored = false;
    if (ToolPointCount() < need) {
        DrawObjDiscard();
    } else {
        // Called for an aborted entry too, so that the segments leave the window; the object is
        // then neither built nor stored. The handle is owned here and freed below, whether or not
        // the shape was accepted.
        MemHandle h = DrawObjFinish(t);
        auto* o = static_cast<MapObject*>(h);
        if (o && !aborted && ToolBuildObject(window, o, kind, nullptr, nullptr, t)) {
            if (ForProgram(entry.rules))
                stored = ScriptToolCallShape(window, o, entry.shift, entry.ctrl) != 0;
            else
                stored = StoreNew(window, o) != 0;
        }
        if (h) FreeMapObject(&h);
    }
    SnapForget();
    gPoly = PolyEntry{};
    const Flag16 scrolled = AutoscrollEnd(window, MapWinFromWindow(window), 1);
    // A stored object needs no further request from here; only a scrolled view without one is
    // drawn again.
    if (scrolled && !stored) MapUiInvalidate(window);
}

}  // namespace

int DrawToolObjectKind(int tool) {
    switch (tool) {
        case kToolIdPolyline:
            return kObjPolyline;
        case kToolIdPolygon:
            return kObjRegion;
        case kToolIdLine:
            return kObjLine;
        case kToolIdEllipse:
            return kObjEllipse;
        case kToolIdRectangle:
            return kObjRect;
        case kToolIdArc:
            return kObjArc;
        case kToolIdRoundRect:
            return kObjRoundRect;
        case kToolIdFrame:
            return kObjFrame;
        case kToolIdSymbol:
            return kObjPoint;
        default:
            return 0;
    }
}

Flag16 ToolBuildObject(PwlWindow*, MapObject* object, int kind, const IntPoint* p1, const IntPoint* p2,
                       const CoordTransform* transform) {
    if (!object) return 0;
    // Null points are allowed for these kinds, and PolyFinish passes them. The object must already
    // be of the kind, as its nodes are kept and only the style is set.
    if (ObjKindIsPolyOrRegion(kind)) {
        if (object->kind != kind) return 0;
        return ObjApplyCurrentStyle(object);
    }
    if (!p1 || !p2) return 0;
    // A layout frame needs a layout, which no window offers yet.
    if (kind == kObjFrame) return 0;
    // Releases what the object held before, so the caller must pass an initialised object, if only
    // one of kind kObjNone.
    ObjFreeData(object);
    InitMapObject(object, static_cast<ObjectKind>(kind));
    IntRect box{};
    RectFromPoints(&box, p1, p2);
    // Lets a drag run in any direction: (50, 80) to (10, 20) gives the box (10, 20) to (50, 80).
    RectNormalize(&box);
    switch (kind) {
        case kObjPoint:
            // Only the second point counts; callers pass the same point twice.
            object->u.point.x = p2->x;
            object->u.point.y = p2->y;
            object->bounds = IntRect{p2->x, p2->y, p2->x, p2->y};
            break;
        case kObjLine:
            // The line keeps its drawn direction from p1 to p2, while its bounds take the
            // normalised box.
            object->u.line = {p1->x, p1->y, p2->x, p2->y};
            object->bounds = box;
            break;
        case kObjArc: {
            ArcRectFromDragView(&object->u.arc.rect, p1, p2, transform ? transform : XformIdentity());
            // The quarter of the ellipse between the two points, whichever way round.
            ArcObjSetFromPoints(object, p1, p2);
            // A sweep above 1800 is the long way round the ellipse: 2700 is built again reversed,
            // while 900 stays.
            if (object->u.arc.end - object->u.arc.start > 1800) ArcObjSetFromPointsReversed(object, p1, p2);
            break;
        }
        case kObjRect:
        case kObjEllipse:
            object->bounds = box;
            break;
        case kObjRoundRect: {
            object->bounds = box;
            double rx = 0, ry = 0;
            RoundRectCornerSize(transform, &rx, &ry);
            object->u.roundRect.cornerX = static_cast<std::int32_t>(std::lround(rx));
            object->u.roundRect.cornerY = static_cast<std::int32_t>(std::lround(ry));
            break;
        }
        default:
            return 0;
    }
    return ObjApplyCurrentStyle(object);
}

Flag16 TwoPointToolEvent(PwlWindow* window, PwlEvent* event, int objectKind) {
    // With draw mode 0 the third value is not consulted: Shift and Ctrl always shape a drawing
    // tool's entry.
    return TwoPointEntryEvent(window, event, DrawEntryRules{objectKind, 0, 0});
}

Flag16 PolyToolEvent(PwlWindow* window, PwlEvent* event, int objectKind) {
    return PolyEntryEvent(window, event, DrawEntryRules{objectKind, 0, 0});
}

Flag16 TwoPointEntryEvent(PwlWindow* window, PwlEvent* event, const DrawEntryRules& rules) {
    if (!window || !event) return 0;
    const int kind = MapUiEventKind(event);
    // An event outside a drag is left to others (0), an abort included; only a press can start
    // one.
    if (!gDrag.window && kind != kMapUiMouseDown) return 0;
    if (gDrag.window && gDrag.window != window) return 0;
    const CoordTransform* t = nullptr;
    if (!EntryXform(window, rules, &t)) {
        // The target can vanish in mid-drag, for instance when no layer is editable any more. The
        // drag then ends without an object and the event counts as not handled.
        if (gDrag.window) DragEnd(window, true);
        return 0;
    }
    MapWinRec* map = MapWinFromWindow(window);
    if (kind == kDrawEvAbort) {
        DragEnd(window, true);
        return 1;
    }
    // Two forms of the pointer are kept apart: `raw` goes to PointAt, which finds the snapped node
    // itself, and gDrag.pointer is the snapped pixel for the band. An event that is not a mouse
    // event reuses the last pointer and keys.
    IntPoint raw = gDrag.pointer;
    if (IsMouse(kind)) {
        raw = EventPixel(event);
        int button = 0;
        MapUiEventButtons(event, &gDrag.shift, &gDrag.ctrl, &button);
        WindowPointToIntSnap(window, &raw, &gDrag.pointer);
    }
    if (kind == kMapUiMouseDown) {
        gDrag.rules = rules;
        const EntryPoint at = PointAt(window, raw, true, t);
        if (rules.objectKind == kObjPoint) {
            // A symbol is made at once, without a drag.
            const int shift = gDrag.shift, ctrl = gDrag.ctrl;
            gDrag = TwoPointDrag{};
            if (ForProgram(rules)) return ScriptToolCallPoints(window, 1, &at.map, nullptr, shift, ctrl);
            MapObject o;
            InitMapObject(&o, kObjPoint);
            // `o` is freed below whether the store succeeded or not, so the result is kept in `ok`
            // first.
            Flag16 ok = ToolBuildObject(window, &o, kObjPoint, &at.data, &at.data, t) && StoreNew(window, &o);
            ObjFreeData(&o);
            return ok;
        }
        // Lets pending painting finish before the first band: a repaint arriving later would cover
        // the band, and erasing it would then draw it instead.
        WinUpdateNow(window);
        // Taken out before the reset, which clears every field, so that nothing of an earlier drag
        // is carried into this one.
        const IntPoint pointer = gDrag.pointer;
        const int shift = gDrag.shift, ctrl = gDrag.ctrl;
        gDrag = TwoPointDrag{};
        gDrag.window = window;
        gDrag.rules = rules;
        gDrag.tool = ForProgram(rules) ? kToolIdScript : ToolGetCurrent();
        gDrag.press = at;
        gDrag.pointer = pointer;
        gDrag.shift = shift;
        gDrag.ctrl = ctrl;
        ToolSetCursor(window, gDrag.tool, 0, 1);
        AutoscrollBegin(window, map);
        return 1;
    }
    // Scrolling comes before BandPixels, because the press point's pixel has to be worked out for
    // the view as it stands after the scroll.
    if (kind == kMapUiMouseMove && AutoscrollNeeded(window, event)) {
        int dh = 0, dv = 0;
        AutoscrollDo(window, map, event, &dh, &dv);
    }
    IntPoint start{}, end{};
    bool fromCentre = false, constrained = false;
    BandPixels(t, &start, &end, &fromCentre, &constrained);
    if (kind == kMapUiMouseUp) {
        // A pixel moved by a constraint is converted plainly; snapping it again could pull it off
        // the square or the line. The mirrored start of a centred drag is treated alike, since no
        // pointer was ever there.
        const EntryPoint current = PointAt(window, constrained ? end : raw, !constrained, t);
        const EntryPoint first = fromCentre ? PointAt(window, start, false, t) : gDrag.press;
        const EntryPoint pressed = gDrag.press;
        const DrawEntryRules r = gDrag.rules;
        const int shift = gDrag.shift, ctrl = gDrag.ctrl;
        EraseBand();
        bool stored = false;
        if (ForProgram(r)) {
            // gDrag is cleared before the program is called, so the program runs with no drag in
            // progress. It is called even when the release is on the press point; the test for an
            // empty drag below serves only the drawing tools.
            DragEnd(window, true);
            return ScriptToolCallPoints(window, 2, &first.map, &current.map, shift, ctrl);
        }
        // Compares with the press, not with `first`: a plain click leaves both equal and makes no
        // object, centred or not.
        if (!SamePoint(current.data, pressed.data)) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            stored = ToolBuildObject(window, &o, r.objectKind, &first.data, &current.data, t) &&
                     StoreNew(window, &o);
            ObjFreeData(&o);
        }
        DragEnd(window, !stored);
        return stored ? 1 : 0;
    }
    // Moves and whatever other events reach this point refresh the band and count as handled.
    ShowBand(start, end);
    return 1;
}

Flag16 PolyEntryEvent(PwlWindow* window, PwlEvent* event, const DrawEntryRules& rules) {
    if (!window || !event) return 0;
    const int kind = MapUiEventKind(event);
    if (!gPoly.window && kind != kMapUiMouseDown) return 0;
    if (gPoly.window && gPoly.window != window) return 0;
    const CoordTransform* t = nullptr;
    if (!EntryXform(window, rules, &t)) {
        // Without a target transform the identity stands in, which is enough because an aborted
        // entry stores nothing.
        if (gPoly.window) PolyFinish(window, XformIdentity(), true);
        return 0;
    }
    if (kind == kDrawEvAbort) {
        PolyFinish(window, t, true);
        return 1;
    }
    if (kind == kDrawEvKey) {
        // Backspace takes the last node back, down to the first one.
        if (MapUiEventKey(event) != kDrawKeyBackspace || ToolPointCount() < 2) return 0;
        ErasePolyBand();
        DrawObjRemoveLast(t);
        // The snapped node remembered for tracing belonged to the point just removed, so it is
        // dropped before the band is worked out again.
        SnapForget();
        ShowPolyBand(t);
        return 1;
    }
    if (!IsMouse(kind)) return 0;
    const IntPoint raw = EventPixel(event);
    int button = 0, shift = 0, ctrl = 0;
    MapUiEventButtons(event, &shift, &ctrl, &button);
    IntPoint pointer{};
    WindowPointToIntSnap(window, &raw, &pointer);
    bool constrained = false;
    // The constraint is measured from the last node, so it needs a running entry. Snap mode
    // switches it off, as Shift is then handed to the tracing through gPoly.shift.
    if (gPoly.window && shift && !WinSnapModeOn(window) && (!ForProgram(rules) || rules.modifiers)) {
        IntPoint last{}, lastPixel{};
        if (DrawObjLastPoint(&last)) {
            XformDataToViewPoints(t, &last, &lastPixel, 1);
            const IntPoint c = ToolConstrainPoint(rules.objectKind, &lastPixel, &pointer);
            constrained = !SamePoint(c, pointer);
            pointer = c;
        }
    }
    if (kind == kMapUiMouseDown && !gPoly.window) {
        WinUpdateNow(window);
        // Nothing in gPoly has been touched yet, so a refusal here leaves no entry running.
        if (!DrawObjBegin(window, rules.objectKind)) return 0;
        gPoly = PolyEntry{};
        gPoly.window = window;
        gPoly.rules = rules;
        gPoly.tool = ForProgram(rules) ? kToolIdScript : ToolGetCurrent();
        gPoly.firstPixel = pointer;
        gPoly.handleSize = HandleSizePixels();
        gPoly.pointer = pointer;
        gPoly.shift = shift;
        gPoly.ctrl = ctrl;
        const EntryPoint at = PointAt(window, raw, true, t);
        DrawObjAddPoint(&at.data, t);
        ToolSetCursor(window, gPoly.tool, 0, 1);
        // Marks the snapped node of this click as the place a trace may start from at the next
        // one.
        SnapRemember(window);
        AutoscrollBegin(window, MapWinFromWindow(window));
        return 1;
    }
    // Set before any trace or band below, since TraceNow and ShowPolyBand read the pointer and
    // keys from here.
    gPoly.pointer = pointer;
    gPoly.shift = shift;
    gPoly.ctrl = ctrl;
    if (kind == kMapUiMouseDouble) {
        // The double click adds no node itself; the shape ends with the nodes already placed.
        PolyFinish(window, t, false);
        return 1;
    }
    if (kind == kMapUiMouseDown) {
        ErasePolyBand();
        MemHandle path = nullptr;
        ObjRef from{};
        bool added = false;
        // A click on a node that can be traced to adds the whole run; if there is none, or it
        // cannot be appended, the click adds a single point.
        if (TraceNow(window, &path, &from)) added = AppendTrace(path, from, t);
        if (path) FreeMapObject(&path);
        if (!added) {
            const EntryPoint at = PointAt(window, constrained ? pointer : raw, !constrained, t);
            DrawObjAddPoint(&at.data, t);
        }
        // A click on the first node closes a polygon of more than three nodes.
        const bool closing = rules.objectKind == kObjRegion && ToolPointCount() > 3 &&
                             std::abs(pointer.x - gPoly.firstPixel.x) < gPoly.handleSize &&
                             std::abs(pointer.y - gPoly.firstPixel.y) < gPoly.handleSize;
        // The closing click has already been added and counts: three corners and the click make 4,
        // which passes the test for more than 3. With a handle size of 6, a click 5 pixels off in
        // x and y closes, one 6 pixels off does not.
        if (closing) {
            PolyFinish(window, t, false);
            return 1;
        }
        // Done before the band is shown, so that a trace starts from the node just placed.
        SnapRemember(window);
        ShowPolyBand(t);
        return 1;
    }
    if (kind == kMapUiMouseMove && AutoscrollNeeded(window, event)) {
        int dh = 0, dv = 0;
        AutoscrollDo(window, MapWinFromWindow(window), event, &dh, &dv);
    }
    // A button release also ends here: nodes are placed on the press, so it only refreshes the
    // band.
    ShowPolyBand(t);
    return 1;
}

PwlWindow* TwoPointDrawWindow() {
    return gDrag.window;
}

Flag16 DrawToolsInProgressOn(PwlWindow* window) {
    if (!window) return 0;
    return gDrag.window == window || gPoly.window == window ? 1 : 0;
}

void DrawToolsAbort(PwlWindow* window) {
    // Raw storage, because the event type is used here only through pointers; the alignment lets
    // it be addressed as an event.
    alignas(8) unsigned char bytes[kMapUiEventBytes];
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeEvent(e, kDrawEvAbort);
    if (gDrag.window && (!window || gDrag.window == window)) {
        PwlWindow* w = gDrag.window;
        // Passes the entry's own rules, so that it looks for the transform it was started with.
        // The reset after it covers a drag that the event did not end.
        TwoPointEntryEvent(w, e, gDrag.rules);
        if (gDrag.window == w) gDrag = TwoPointDrag{};
    }
    if (gPoly.window && (!window || gPoly.window == window)) {
        PwlWindow* w = gPoly.window;
        PolyEntryEvent(w, e, gPoly.rules);
        if (gPoly.window == w) {
            // The same backstop for a polygon or polyline: the shape is kept apart from gPoly and
            // has to be discarded as well.
            DrawObjDiscard();
            SnapForget();
            gPoly = PolyEntry{};
        }
    }
}

void DrawToolsFeedbackHide(PwlWindow* window) {
    if (gDrag.window == window && window) {
        // Erased first, then flagged, so the recorded pixels are used while the old picture is
        // still on the window.
        EraseBand();
        gDrag.hidden = true;
    }
    if (gPoly.window == window && window) {
        ErasePolyBand();
        gPoly.hidden = true;
        // Taking segments off needs no transform; DrawToolsFeedbackShow passes one to put them
        // where the nodes now lie.
        DrawObjShow(window, nullptr, 0);
    }
}

void DrawToolsFeedbackShow(PwlWindow* window) {
    if (!window) return;
    if (gDrag.window == window && gDrag.hidden) {
        // Cleared first, because ShowBand draws nothing while it is set. Without a preceding hide
        // the flag is false and this function does nothing for the drag.
        gDrag.hidden = false;
        const CoordTransform* t = nullptr;
        if (QuietXform(window, gDrag.rules, &t)) {
            IntPoint start{}, end{};
            bool fromCentre = false, constrained = false;
            BandPixels(t, &start, &end, &fromCentre, &constrained);
            ShowBand(start, end);
        }
    }
    if (gPoly.window == window && gPoly.hidden) {
        gPoly.hidden = false;
        const CoordTransform* t = nullptr;
        if (QuietXform(window, gPoly.rules, &t)) {
            // The placed segments return before the band that continues from the last of them.
            DrawObjShow(window, t, 1);
            ShowPolyBand(t);
        }
    }
}
