// Reshape mode: the mouse side of node dragging and node insertion, with
// their rubber bands, and the edits of the reshaped object that they end in.
#include "maptools/reshape.h"

#include <cmath>

#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "frame/notify.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/feedback.h"
#include "maptools/handlepick.h"
#include "maptools/scrolling.h"
#include "maptools/selclick.h"
#include "maptools/seledits.h"
#include "maptools/sharednodes.h"
#include "maptools/tooldrag.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "objects/objmove.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/rowpass.h"

namespace {

constexpr int kReshapeNotifyMenus = 4;

// The parts of a drag that follow the pointer: the dragged object (in window
// pixels) and the rubber bands, each a fixed end and a moving end.
struct ReshapeFeedback {
    // Owned by this struct and released by FeedbackFree. It stays null when the drag shows rubber
    // bands only.
    MemHandle part = nullptr;
    IntPoint bands[4]{};
    // Counts points, not bands, so it is 0, 2 or 4. Even indexes hold the fixed ends and odd ones
    // the moving ends.
    int bandPoints = 0;
    // True while the figures are on the screen. The bands and the part may change only while this
    // is false, or the next toggle would not match what was drawn.
    bool shown = false;
};

// State of the one node or centroid drag in progress. press and last are window pixels and are
// corrected when the map scrolls; pressData is the press in the layer's coordinates and stays
// fixed. moving is set once the button has been held long enough.
struct NodeDrag {
    PwlWindow* window = nullptr;
    bool pressed = false, moving = false;
    std::uint32_t pressTick = 0;
    ObjRef ref{};
    int code = 0;
    IntPoint press{}, last{};
    IntPoint pressData{};
    ReshapeFeedback fb;
};
NodeDrag gNode;

struct AddNodeDrag {
    PwlWindow* window = nullptr;
    bool pressed = false, moving = false;
    std::uint32_t pressTick = 0;
    // The pressed segment runs from node - 1 to node, and node is also the index handed on for the
    // new node.
    int section = 0;
    std::int32_t node = 0;
    IntPoint press{}, pressData{};
    ReshapeFeedback fb;
};
AddNodeDrag gAdd;

MapObject* PartOf(ReshapeFeedback& fb) {
    return static_cast<MapObject*>(DerefHandle(fb.part));
}

// Showing and hiding make the same drawing call, so a second identical call takes the figures away
// again. The shown flag keeps the calls in pairs; without it, hiding twice would leave the figures
// on the screen.
void FeedbackToggle(PwlWindow* w, ReshapeFeedback& fb, bool show) {
    if (fb.shown == show || !w) return;
    ToolDrawMoveFeedback(fb.bandPoints ? fb.bands : nullptr, PartOf(fb), w, fb.bandPoints);
    fb.shown = show;
}

// The figures must be hidden while the part still exists, because hiding draws it once more. The
// reset afterwards drops the freed handle, so a second call finds nothing to release.
void FeedbackFree(PwlWindow* w, ReshapeFeedback& fb) {
    FeedbackToggle(w, fb, false);
    if (fb.part) FreeMapObject(&fb.part);
    fb = ReshapeFeedback{};
}

// The moving ends and the dragged part follow the pointer by an offset.
void FeedbackShift(ReshapeFeedback& fb, int dx, int dy) {
    // Starting at 1 in steps of 2 touches only the moving ends: with four points, 1 and 3 follow
    // the pointer while 0 and 2 stay on their nodes.
    for (int i = 1; i < fb.bandPoints; i += 2) fb.bands[i] = IntPoint{fb.bands[i].x + dx, fb.bands[i].y + dy};
    if (MapObject* o = PartOf(fb)) ObjMoveBy(o, dx, dy);
}

// Without a layer there is no transform, and the point comes back unchanged; DataOf does the same
// in the other direction.
IntPoint ViewOf(const LayerRec* layer, const IntPoint& p) {
    IntPoint v = p;
    if (layer) XformDataToViewPoints(&layer->mapTransform, &p, &v, 1);
    return v;
}

IntPoint DataOf(const LayerRec* layer, const IntPoint& p) {
    IntPoint d = p;
    if (layer) XformViewToDataPoints(&layer->mapTransform, &p, &d, 1);
    return d;
}

// The caller owns the returned handle, which is null when the object could not be made. The symbol
// is taken over only from another point object.
MemHandle PointAt(const IntPoint& p, const MapObject* styleFrom) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjPoint, 0)) return nullptr;
    o->u.point.x = p.x;
    o->u.point.y = p.y;
    o->bounds = IntRect{p.x, p.y, p.x, p.y};
    if (styleFrom && styleFrom->kind == kObjPoint) o->u.point.symbol = styleFrom->u.point.symbol;
    return h;
}

// The dragged part of a node drag and its rubber bands, in window pixels.
void BuildNodeFeedback(const MapObject* o, const LayerRec* layer, int code, ReshapeFeedback* fb) {
    *fb = ReshapeFeedback{};
    // A centroid has no segments attached, so a lone point is the whole feedback.
    if (code == kPickCentroid) {
        IntPoint c{};
        ObjGetCentroid(o, &c);
        fb->part = PointAt(ViewOf(layer, c), nullptr);
        return;
    }
    // A point object is dragged as a copy of itself, converted to window pixels so that pointer
    // offsets can be added to it directly.
    if (o->kind == kObjPoint) {
        MemHandle h = ObjClone(o);
        if (auto* copy = static_cast<MapObject*>(DerefHandle(h))) {
            if (layer) XformObjectToView(copy, &layer->mapTransform);
            fb->part = h;
        }
        return;
    }
    NodeRange r{};
    // Relies on the press having set the node selection already. Without one the feedback stays
    // empty, but the drag still goes on.
    if (!NodeSelGet(&r)) return;
    const std::int32_t n = ObjSectionNodeCount(o, nullptr, r.section);
    if (n <= 0) return;
    // Only a run of two or more nodes has segments inside it that need drawing. A single node is
    // shown by the bands alone.
    if (r.last > r.first && ObjIsPolyKind(o)) {
        const std::int32_t first = ObjWrapNodeIndex(o, nullptr, r.section, r.first);
        const std::int32_t last = ObjWrapNodeIndex(o, nullptr, r.section, r.last);
        MemHandle run = ObjExtractNodes(o, r.section, first, last, 0);
        if (auto* copy = static_cast<MapObject*>(DerefHandle(run))) {
            if (layer) XformObjectToView(copy, &layer->mapTransform);
            fb->part = run;
        }
    }
    // The segments that join the range to the rest of its section.
    if (r.last - r.first + 1 >= n) return;
    // On a closed object the first and last nodes of a section have neighbours across the join, so
    // bands are wanted there too.
    const bool closed = ObjIsClosedKind(o);
    // Both nodes are read before anything is added, so a failed read leaves no half band. The
    // fixed end goes in first, the order FeedbackShift depends on.
    auto band = [&](std::int32_t fixed, std::int32_t moving) {
        IntPoint a{}, b{};
        if (!ObjGetNodeAt(o, nullptr, r.section, fixed, &a) ||
            !ObjGetNodeAt(o, nullptr, r.section, moving, &b))
            return;
        fb->bands[fb->bandPoints++] = ViewOf(layer, a);
        fb->bands[fb->bandPoints++] = ViewOf(layer, b);
    };
    // For a closed section of 5 nodes and a range that starts at 0, the fixed end is 0 - 1 + 5 =
    // 4, the last node. In an open section a range that starts at 0 has no neighbour before it and
    // gets no band.
    if (r.first > 0 || closed) band(r.first - 1 + (r.first > 0 ? 0 : n), r.first);
    if (r.last < n - 1 || closed) band(r.last + 1, r.last);
}

// The reshaped object: the one selected object of the map.
bool FetchReshaped(PwlWindow* window, MapObject* o, ObjRef* ref) {
    // Only the first object is fetched, and the walk is ended whether or not there was one. The
    // caller frees the object in both cases.
    SelectionWalk walk;
    const bool ok = SelectionFetchNextObject(&walk, window, o, ref, 1, 0, nullptr) != 0;
    SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
    return ok;
}

// Every way out of a node drag passes through here: release, abort, and a new press during an old
// drag. The map is repainted only if it scrolled and the caller asks for it. The state is reset
// last, since the steps before it still need the window and the feedback.
void NodeDragEnd(bool redraw) {
    PwlWindow* w = gNode.window;
    FeedbackFree(w, gNode.fb);
    if (w) {
        ToolSetCursor(w, kToolIdSelect, 0, 0);
        const bool scrolled = AutoscrollEnd(w, MapWinFromWindow(w), 1) != 0;
        if (redraw && scrolled) MapWinInvalidate(MapWinFromWindow(w));
    }
    gNode = NodeDrag{};
}

// Does for gAdd what NodeDragEnd does for gNode, with the cursor of the add-node tool.
void AddDragEnd(bool redraw) {
    PwlWindow* w = gAdd.window;
    FeedbackFree(w, gAdd.fb);
    if (w) {
        ToolSetCursor(w, kToolIdAddNode, 0, 0);
        const bool scrolled = AutoscrollEnd(w, MapWinFromWindow(w), 1) != 0;
        if (redraw && scrolled) MapWinInvalidate(MapWinFromWindow(w));
    }
    gAdd = AddNodeDrag{};
}

// A press on nothing clears the selection unless shift is held, and a press on an object changes
// the selection. Only a press on a node or the centroid goes on to start a drag. Each path frees
// the picked object.
void NodePress(PwlWindow* window, const ToolMouseFacts& f) {
    if (gNode.pressed) NodeDragEnd(true);
    WinUpdateNow(window);
    ObjRef ref{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    ToolPickResult pick{};
    if (!ToolSearchPick(window, &f.at, f.shift, f.ctrl, f.kind, &ref, &o, &pick)) {
        if (!f.shift) SelectionClearAll();
        ObjFreeData(&o);
        return;
    }
    if (pick.code == kPickObject || pick.code == kPickSelected) {
        // A double click would open the object's information, which has no dialog here.
        if (f.kind != kMapUiMouseDouble) {
            SelectionToggleObject(window, &ref, &o, f.shift);
            NodeSelClear(window);
            MapWinInvalidate(MapWinFromWindow(window));
        }
        ObjFreeData(&o);
        return;
    }
    if (pick.code == kPickNode) {
        SelectionClickNode(window, &ref, &o, pick.section, pick.node, f.shift, f.ctrl);
        MapWinInvalidate(MapWinFromWindow(window));
        // The click has selected the node by now; the drag follows only for objects that
        // ObjIsSimpleKind accepts.
        if (!ObjIsSimpleKind(&o)) {
            ObjFreeData(&o);
            return;
        }
    } else if (pick.code == kPickCentroid) {
        NodeSelClear(window);
        MapWinInvalidate(MapWinFromWindow(window));
    } else {
        ObjFreeData(&o);
        return;
    }
    // Pending repaints are carried out before any feedback appears. A repaint under figures
    // already drawn would wipe them, and the next toggle would then leave marks.
    WinUpdateNow(window);
    gNode = NodeDrag{};
    gNode.window = window;
    gNode.pressed = true;
    gNode.pressTick = ToolEventTick();
    gNode.ref = ref;
    gNode.code = pick.code;
    gNode.press = gNode.last = f.at;
    // The press is converted now because scrolling during the drag changes the transform. The
    // release subtracts this from its own converted point: from (100,200) to (130,190) gives an
    // offset of 30 and -10.
    gNode.pressData = DataOf(ref.layer, f.at);
    ToolSetCursor(window, kToolIdSelect, 0, 1);
    AutoscrollBegin(window, MapWinFromWindow(window));
    // The feedback is built from copies, so the picked object can be freed right after it.
    BuildNodeFeedback(&o, ref.layer, pick.code, &gNode.fb);
    ObjFreeData(&o);
}

// The order matters: hide the figures at their old place, correct for scrolling, follow the
// pointer, then show them again.
void NodeMove(PwlWindow* window, PwlEvent* event, const ToolMouseFacts& f) {
    if (!gNode.pressed || window != gNode.window) return;
    // Decided by how long the button has been held, not by distance, and never taken back during
    // the drag.
    if (!gNode.moving && ToolHeldPastThreshold(gNode.pressTick)) gNode.moving = true;
    FeedbackToggle(window, gNode.fb, false);
    if (gNode.moving && AutoscrollNeeded(window, event)) {
        int dh = 0, dv = 0;
        if (AutoscrollDo(window, MapWinFromWindow(window), event, &dh, &dv)) {
            // After a scroll all stored pixels shift with the map, the fixed band ends included.
            // If the map moves by -20, last goes from 310 to 290, and a pointer still at 310 then
            // shifts the part by 20, back under the pointer.
            gNode.press = IntPoint{gNode.press.x + dh, gNode.press.y + dv};
            gNode.last = IntPoint{gNode.last.x + dh, gNode.last.y + dv};
            for (int i = 0; i < gNode.fb.bandPoints; ++i)
                gNode.fb.bands[i] = IntPoint{gNode.fb.bands[i].x + dh, gNode.fb.bands[i].y + dv};
            if (MapObject* o = PartOf(gNode.fb)) ObjMoveBy(o, dh, dv);
        }
    }
    // The offset is applied even before the drag counts as moving, so the figures are at the
    // pointer when they first appear.
    FeedbackShift(gNode.fb, f.at.x - gNode.last.x, f.at.y - gNode.last.y);
    gNode.last = f.at;
    if (gNode.moving) FeedbackToggle(window, gNode.fb, true);
}

void NodeRelease(PwlWindow* window, const ToolMouseFacts& f) {
    if (!gNode.pressed || window != gNode.window) return;
    FeedbackToggle(window, gNode.fb, false);
    Flag16 done = 0;
    // A short click, or a release on the pressed pixel, only selects. The press was shifted along
    // with any scrolling, so it is compared at its present place in the window.
    if (gNode.moving && (f.at.x != gNode.press.x || f.at.y != gNode.press.y)) {
        CursorBeginWait();
        const IntPoint to = DataOf(gNode.ref.layer, f.at);
        if (gNode.code == kPickCentroid)
            done = ToolReshapeMoveCentroid(window, &to);
        else
            done = ToolReshapeMoveNodes(window, to.x - gNode.pressData.x, to.y - gNode.pressData.y);
    }
    // A stored edit has repainted the object itself, so the extra repaint after scrolling is asked
    // for only when nothing was stored.
    NodeDragEnd(!done);
}

// Shift is passed as 0 throughout, so a press on an object never extends the selection. Only a
// press on a segment of the reshaped object starts a drag.
void AddPress(PwlWindow* window, const ToolMouseFacts& f) {
    if (gAdd.pressed) AddDragEnd(true);
    WinUpdateNow(window);
    ObjRef ref{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    ToolPickResult pick{};
    const Flag16 found = ToolSearchPick(window, &f.at, 0, f.ctrl, f.kind, &ref, &o, &pick);
    if (!found) {
        SelectionClearAll();
    } else if (pick.code == kPickObject || pick.code == kPickSelected) {
        SelectionToggleObject(window, &ref, &o, 0);
    } else if (pick.code == kPickSegment) {
        gAdd = AddNodeDrag{};
        gAdd.window = window;
        gAdd.pressed = true;
        gAdd.pressTick = ToolEventTick();
        gAdd.section = pick.section;
        gAdd.node = pick.node;
        gAdd.press = f.at;
        // The picked position is kept for a press released in place, so the new node lands on the
        // segment itself and not on the converted pixel.
        gAdd.pressData = pick.data;
        ToolSetCursor(window, kToolIdAddNode, 0, 1);
        AutoscrollBegin(window, MapWinFromWindow(window));
        IntPoint a{}, b{};
        ObjGetNodeAt(&o, nullptr, pick.section, pick.node - 1, &a);
        ObjGetNodeAt(&o, nullptr, pick.section, pick.node, &b);
        // The two bands run from the segment's ends to the pointer and show the two segments that
        // the new node would create.
        gAdd.fb.bands[0] = ViewOf(ref.layer, a);
        gAdd.fb.bands[1] = f.at;
        gAdd.fb.bands[2] = ViewOf(ref.layer, b);
        gAdd.fb.bands[3] = f.at;
        gAdd.fb.bandPoints = 4;
    }
    ObjFreeData(&o);
}

void AddMove(PwlWindow* window, PwlEvent* event, const ToolMouseFacts& f) {
    if (!gAdd.pressed || window != gAdd.window) return;
    if (!gAdd.moving && ToolHeldPastThreshold(gAdd.pressTick)) gAdd.moving = true;
    FeedbackToggle(window, gAdd.fb, false);
    if (gAdd.moving && AutoscrollNeeded(window, event)) {
        int dh = 0, dv = 0;
        if (AutoscrollDo(window, MapWinFromWindow(window), event, &dh, &dv)) {
            gAdd.press = IntPoint{gAdd.press.x + dh, gAdd.press.y + dv};
            // All four points are shifted, but the two moving ends are set to the pointer just
            // below, so the shift matters only for the fixed ends.
            for (IntPoint& p : gAdd.fb.bands) p = IntPoint{p.x + dh, p.y + dv};
        }
    }
    gAdd.fb.bands[1] = gAdd.fb.bands[3] = f.at;
    if (gAdd.moving) FeedbackToggle(window, gAdd.fb, true);
}

// Unlike a node drag, a release without movement still makes an edit: it adds the node where the
// segment was pressed.
void AddRelease(PwlWindow* window, const ToolMouseFacts& f) {
    if (!gAdd.pressed || window != gAdd.window) return;
    FeedbackToggle(window, gAdd.fb, false);
    ToolSetCursor(window, kToolIdAddNode, 0, 0);
    CursorBeginWait();
    MapWinRec* map = MapWinFromWindow(window);
    // The drag state holds no layer, so it is taken from the map's selection; with none, DataOf
    // returns the pixel unchanged.
    LayerRec* layer = map ? MapWinSelectionLayer(map) : nullptr;
    // A press released in place puts the node exactly where the segment was picked.
    const bool moved = gAdd.moving;
    const IntPoint at = moved ? DataOf(layer, f.at) : gAdd.pressData;
    const Flag16 done = ToolReshapeAddNode(window, gAdd.section, gAdd.node, &at, moved ? 0 : 1);
    AddDragEnd(!done);
}

}  // namespace

// rect is the object's bounds from before the edit. The menus are notified only after a successful
// store, while the immediate repaint follows updateNow whatever the result.
Flag16 ReshapeStoreObject(MapObject* object, PwlWindow* window, LayerRec* layer, TableRec* table,
                          const IntRect* rect, int code, int updateNow) {
    // The stored object's old and new places are repainted, its highlight with them.
    const Flag16 ok = ToolStoreObject(window, object, layer, table, rect, code);
    if (ok) WinSendNotify(window, kReshapeNotifyMenus);
    if (updateNow) WinUpdateNow(window);
    return ok;
}

Flag16 MapWinIsReshaping(const MapWinRec* map) {
    return map && map->editMode == 1 ? 1 : 0;
}

void ReshapeToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return;
    const ToolMouseFacts f = ToolMouseOf(event);
    switch (f.kind) {
        // A double click goes the same way as a press; NodePress looks at the kind to keep it from
        // toggling the selection.
        case kMapUiMouseDown:
        case kMapUiMouseDouble:
            NodePress(window, f);
            return;
        case kMapUiMouseMove:
            NodeMove(window, event, f);
            return;
        case kMapUiMouseUp:
            NodeRelease(window, f);
            return;
        default:
            return;
    }
}

void AddNodeToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return;
    const ToolMouseFacts f = ToolMouseOf(event);
    switch (f.kind) {
        case kMapUiMouseDown:
            AddPress(window, f);
            return;
        case kMapUiMouseMove:
            AddMove(window, event, f);
            return;
        case kMapUiMouseUp:
            AddRelease(window, f);
            return;
        default:
            return;
    }
}

// A null window ends the drags of whichever window has them. Nothing is stored, so the object
// keeps its shape.
void ReshapeToolsAbort(PwlWindow* window) {
    if (gNode.pressed && (!window || window == gNode.window)) NodeDragEnd(true);
    if (gAdd.pressed && (!window || window == gAdd.window)) AddDragEnd(true);
}

// The offset is in the layer's coordinates, not in pixels. Returns 1 only if the object itself was
// stored; the result for shared nodes of other objects is not reported.
Flag16 ToolReshapeMoveNodes(PwlWindow* window, std::int32_t dx, std::int32_t dy) {
    NodeRange range{};
    if (!NodeSelGet(&range)) return 0;
    MapObject o, before;
    InitMapObject(&o, kObjNone);
    InitMapObject(&before, kObjNone);
    ObjRef ref{};
    Flag16 stored = 0;
    // The copy is needed because shared nodes are searched for by their old places, which the
    // edited object no longer has.
    if (FetchReshaped(window, &o, &ref) && ObjCopy(&o, &before)) {
        const IntRect previous = o.bounds;
        IntRect area{};
        if (ReshapeMoveNodes(&o, &range, dx, dy, &area)) {
            ReshapeRecalcRect(nullptr, &o, window);
            stored = ReshapeStoreObject(&o, window, ref.layer, ref.table, &previous, kEditCodeNodesMoved, 0);
            if (stored) {
                // The same nodes stay selected on the moved object.
                if (!NodeSelGet(nullptr)) NodeSelUpdate(window, &o, &range);
                // Runs only after the object's own store succeeded; otherwise the neighbours would
                // move away from an object that had stayed put.
                ReshapeEditSharedNodes(window, &before, ref.layer, ref.table, &range, 1, 0, dx, dy);
            }
        }
    }
    ObjFreeData(&before);
    ObjFreeData(&o);
    WinUpdateNow(window);
    return stored;
}

Flag16 ToolReshapeMoveCentroid(PwlWindow* window, const IntPoint* point) {
    if (!point) return 0;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    Flag16 stored = 0;
    // Only regions are accepted here. Moving the centroid changes no node, so objects with shared
    // nodes need no edit.
    if (FetchReshaped(window, &o, &ref) && o.kind == kObjRegion) {
        const IntRect previous = o.bounds;
        IntRect area{};
        if (ReshapeMoveCentroid(&o, point, &area))
            stored = ReshapeStoreObject(&o, window, ref.layer, ref.table, &previous, kEditCodeNodesMoved, 1);
    }
    ObjFreeData(&o);
    WinUpdateNow(window);
    return stored;
}

Flag16 ToolReshapeAddNode(PwlWindow* window, int section, std::int32_t index, const IntPoint* point, int) {
    if (!point) return 0;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    Flag16 stored = 0;
    if (FetchReshaped(window, &o, &ref)) {
        const IntRect previous = o.bounds;
        MemHandle added = nullptr;
        IntRect area{};
        // The object with the extra node is a new one behind its own handle, while o remains the
        // old shape. The new one is stored and then freed here, and o is freed at the end as
        // usual.
        if (ReshapeAddNode(&o, section, index, point, 0, &added, &area)) {
            auto* next = static_cast<MapObject*>(DerefHandle(added));
            ReshapeRecalcRect(nullptr, next, window);
            stored = ReshapeStoreObject(next, window, ref.layer, ref.table, &previous, kEditCodeNodeAdded, 1);
            FreeMapObject(&added);
        }
    }
    ObjFreeData(&o);
    WinUpdateNow(window);
    return stored;
}

// Either the object is stored without the nodes, or its whole row is deleted when the edit calls
// for that. Any other outcome changes nothing and returns 0.
Flag16 ToolReshapeDeleteNodes(PwlWindow* window) {
    NodeRange range{};
    if (!NodeSelGet(&range)) return 0;
    MapObject o, before;
    InitMapObject(&o, kObjNone);
    InitMapObject(&before, kObjNone);
    ObjRef ref{};
    Flag16 done = 0;
    if (FetchReshaped(window, &o, &ref) && ObjCopy(&o, &before)) {
        const IntRect previous = o.bounds;
        IntRect area{};
        switch (ReshapeDeleteNodes(&o, &range, &area)) {
            case kReshapeNodesDeleted:
                done =
                    ReshapeStoreObject(&o, window, ref.layer, ref.table, &previous, kEditCodeNodesDeleted, 0);
                break;
            case kReshapeDeleteRow:
                done = TableDeleteSelectedRows(0);
                if (done) MapWinInvalidate(MapWinFromWindow(window));
                break;
            default:
                break;
        }
        if (done) {
            // The range points at nodes that are gone, so the selection is dropped. The local copy
            // of the range and the old shape still serve to find the same nodes in other objects.
            NodeSelClear(window);
            ReshapeEditSharedNodes(window, &before, ref.layer, ref.table, &range, 0, 0, 0, 0);
        }
    }
    ObjFreeData(&before);
    ObjFreeData(&o);
    WinUpdateNow(window);
    return done;
}

// Selected nodes come before selected objects: in reshape mode with a node selection only the
// nodes are deleted. An empty selection counts as done and returns 1.
Flag16 MapToolsClearCommand(PwlWindow* window) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !WinIsMap(window)) return 0;
    if (MapWinIsReshaping(map) && NodeSelGet(nullptr)) return ToolReshapeDeleteNodes(window);
    if (SelectionIsEmpty()) return 1;
    LayerRec* layer = MapWinSelectionLayer(map);
    // The layer must be marked editable and its table must accept edits. If either fails, the
    // error is reported and no row is deleted.
    if (!layer || !(layer->flags & kLayerEditable) || !layer->table || !TblIsEditable(layer->table)) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    const Flag16 deleted = TableDeleteSelectedRows(0);
    MapWinInvalidate(MapWinFromWindow(window));
    return deleted;
}
