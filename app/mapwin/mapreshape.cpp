// Reshape mode: the node handles of the reshaped object and the switch.
#include "mapwin/mapreshape.h"

#include <algorithm>
#include <cmath>

#include "coordsys/xform.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "draw/draw.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "mapwin/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "res/msgids.h"
#include "selection/selection.h"

namespace {

// Draws the node handles of a map object and carries out the edits of reshape mode. Handles have a
// fixed size in pixels: a node goes through the coordinate transform to a window rectangle, which
// is then drawn. The edits work in data coordinates, check the object's kind first and hand back
// the area they touched, which the caller has to repaint. Moving and deleting change the caller's
// object, while adding a node leaves it alone and returns a new one.
constexpr std::uint32_t kHandleColour = 0x000000;

// The square grown (or shrunk, grow < 0) by `grow` pixels on each side.
void HandleSquare(PwlWindow* w, const PwlRect& r, int grow) {
    // The sum is done in int and clamped before it is narrowed to 16 bits: 32767 + 1 would
    // otherwise wrap to -32768 and turn the square inside out.
    auto c = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    PwlRect p{c(r.top - grow), c(r.left - grow), c(r.bottom + grow), c(r.right + grow)};
    DrawRectangle(w, &p);
}

// Both ends of the range count, and a null range selects no node.
bool InRange(const NodeRange* range, int section, std::int32_t node) {
    return range && range->section == section && node >= range->first && node <= range->last;
}

}  // namespace

// A test by the order of the kinds: a new kind placed between kObjPoint and kObjRegion passes it
// and reaches the node code below.
Flag16 ObjIsSimpleKind(const MapObject* o) {
    return o && o->kind >= kObjPoint && o->kind <= kObjRegion ? 1 : 0;
}

Flag16 ObjIsLinearOrRegion(const MapObject* o) {
    return o && (o->kind == kObjLine || o->kind == kObjPolyline || o->kind == kObjRegion) ? 1 : 0;
}

Flag16 ObjIsSmoothed(const MapObject* o) {
    return o && o->kind == kObjPolyline && (o->u.poly.flags & kPolySmooth) ? 1 : 0;
}

// Five points at the screen's vertical resolution, with 96 pixels per inch when no metrics are
// known. At 96 that is 6.67, rounded to 7; at 72 or less the lower bound of 5 pixels holds.
int HandleSizePixels() {
    const ScreenMetrics* m = FrameScreenMetrics();
    int ppi = m && m->ppiY > 0 ? m->ppiY : 96;
    int size = static_cast<int>(std::lround(5.0 * ppi / 72.0));
    return std::max(size, 5);
}

// Without a transform the point is taken to be in pixels already. The far sides are reckoned from
// the near ones so that an odd size keeps its full length: size 7 at 100 gives 97 to 104.
void HandleRectAtMapPoint(const IntPoint* point, const CoordTransform* t, IntRect* rect, int size) {
    IntPoint v = *point;
    if (t) XformDataToViewPoints(t, point, &v, 1);
    rect->x1 = v.x - size / 2;
    rect->y1 = v.y - size / 2;
    rect->x2 = rect->x1 + size;
    rect->y2 = v.y + size - size / 2;
}

void HandleRectAtPoint(const IntPoint* point, const CoordTransform* t, PwlRect* windowRect, int size) {
    IntRect r{};
    HandleRectAtMapPoint(point, t, &r, size);
    RectToWindowRect(&r, windowRect, kWinRangeScreen);
}

Flag16 NodeRangeRect(IntRect* rect, const MapObject* o, const NodeRange* range, int extra) {
    RectSetEmpty(rect);
    if (!o || !range) return 0;
    std::int32_t n = ObjSectionNodeCount(o, nullptr, range->section);
    if (n <= 0) return 0;
    // The widened range is cut to the nodes of the section: with 10 nodes, 8..9 and an extra of 2
    // reads 6..9.
    std::int32_t first = std::max<std::int32_t>(0, range->first - extra);
    std::int32_t last = std::min<std::int32_t>(n - 1, range->last + extra);
    bool any = false;
    for (std::int32_t i = first; i <= last; ++i) {
        IntPoint p{};
        if (!ObjGetNodeAt(o, nullptr, range->section, i, &p)) continue;
        // The first node read sets the rectangle, with no width or height, and the later ones
        // extend it. A flag tells them apart because a single node's rectangle has no size to go
        // by.
        if (any) {
            RectExtendByPoint(rect, &p);
        } else {
            RectSet(rect, p.x, p.y, p.x, p.y);
            any = true;
        }
    }
    return any ? 1 : 0;
}

void DrawHandleBox(PwlWindow* window, const IntPoint* point, const CoordTransform* t, int selected) {
    PwlRect r{};
    HandleRectAtPoint(point, t, &r, HandleSizePixels());
    // Drawn inverting: the two squares of a selected node leave a frame.
    DrawSetHollowPen(window);
    BrushStyle solid{2, kHandleColour, 0xFFFFFF, 0};
    DrawSetBrush(window, &solid);
    // With handles of 7 pixels the squares are 9 and 5 pixels wide; the second inverts the middle
    // back and leaves a frame two pixels thick.
    if (selected) {
        HandleSquare(window, r, 1);
        HandleSquare(window, r, -1);
    } else {
        HandleSquare(window, r, 0);
    }
}

void ObjDrawNodeMarkers(PwlWindow* window, const MapObject* o, const CoordTransform* t,
                        const NodeRange* range) {
    if (!ObjIsSimpleKind(o)) return;
    // Only poly kinds carry a section count; the other simple kinds are walked as one section,
    // number 0.
    int sections = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    for (int s = 0; s < sections; ++s) {
        std::int32_t n = ObjSectionNodeCount(o, nullptr, s);
        for (std::int32_t i = 0; i < n; ++i) {
            IntPoint p{};
            if (ObjGetNodeAt(o, nullptr, s, i, &p))
                DrawHandleBox(window, &p, t, InRange(range, s, i) ? 1 : 0);
        }
    }
}

Flag16 MapWinSetReshape(int on, MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!map) return 0;
    // Only switching on needs an editable selection, so the mode can be left whatever has become
    // of the selection.
    if (on && !SelectionIsEditable()) {
        ShowWarningBox(LoadResString(kMsgReshapeNeedsEditable));
        return 0;
    }
    const std::uint8_t want = on ? 1 : 0;
    if (map->editMode == want) return 1;
    // Stored before the redraw and the menu notice, so that what they set off reads the new mode.
    map->editMode = want;
    // The object's highlight changes between the plain and the node look:
    // the picture is drawn again.
    MapWinInvalidate(map);
    if (window && window == MapUiFrontWindow())
        WinSendNotify(window, kNotifyMenusRebuilt);
    else
        MenuCheckCommand(1601, want);
    return 1;
}

Flag16 ReshapeMoveNodes(MapObject* o, const NodeRange* range, std::int32_t dx, std::int32_t dy,
                        IntRect* area) {
    if (area) RectSetEmpty(area);
    if (!ObjIsSimpleKind(o) || !range || range->first > range->last) return 0;
    std::int32_t n = ObjSectionNodeCount(o, nullptr, range->section);
    // A range of a ring may run on past its last node to node 0.
    const std::int32_t end = ObjIsClosedKind(o) ? range->first + n : n;
    // For a closed kind the limit lets the range go round once at most: with 5 nodes and first 3,
    // the last index allowed is 7, so no node is moved twice.
    if (range->first < 0 || range->last >= end) return 0;
    if (area && o->kind != kObjPoint && o->kind != kObjArc) {
        IntRect wide{}, own{};
        // Measured before the move, as the old lines have to be repainted too. The segments to the
        // neighbours move with a node; a smoothed curve also bends beyond them, hence two nodes on
        // each side.
        NodeRangeRect(&wide, o, range, ObjIsSmoothed(o) ? 2 : 1);
        NodeRangeRect(&own, o, range, 0);
        // The moved nodes' own rectangle, shifted by the same distance, stands for their new
        // places.
        RectOffset(&own, dx, dy);
        *area = wide;
        RectUnion(area, &own);
    }
    for (std::int32_t i = range->first; i <= range->last; ++i) {
        IntPoint p{};
        if (!ObjGetNodeAt(o, nullptr, range->section, i, &p)) return 0;
        p.x += dx;
        p.y += dy;
        if (!ObjSetNodeAt(o, nullptr, &p, range->section, i)) return 0;
    }
    // Only the bounds follow a move here; ReshapeRecalcRect recomputes the derived data.
    ObjUpdateBounds(o);
    return 1;
}

// On success the caller owns the handle in *result; on failure it is null and the copy has been
// freed.
Flag16 ReshapeAddNode(const MapObject* o, int section, std::int32_t index, const IntPoint* point,
                      int nearSmoothed, MemHandle* result, IntRect* area) {
    if (result) *result = nullptr;
    if (area) RectSetEmpty(area);
    if (!ObjIsSimpleKind(o) || !point || !result) return 0;
    if (area) {
        RectSet(area, point->x, point->y, point->x, point->y);
        // An object that is not smoothed, called with nearSmoothed set, reports the new point
        // alone as its area.
        if (!nearSmoothed || ObjIsSmoothed(o)) {
            // The new node goes between these two: inserting before 4 takes in nodes 3 and 4, or 2
            // to 5 when the polyline is smoothed.
            NodeRange around{section, index - 1, index};
            IntRect r{};
            if (NodeRangeRect(&r, o, &around, ObjIsSmoothed(o) ? 1 : 0)) RectUnion(area, &r);
        }
    }
    // A line has just its two ends and no room for a third node, so it is converted instead of
    // cloned.
    MemHandle h = o->kind == kObjLine ? ObjToPolylineOrRegion(o, 0) : ObjClone(o);
    auto* copy = static_cast<MapObject*>(DerefHandle(h));
    if (!copy) return 0;
    copy->rowId = o->rowId;
    if (!ObjInsertNodes(copy, section, index, point, 1)) {
        FreeMapObject(&h);
        return 0;
    }
    ObjRecalc(copy, 0);
    *result = h;
    return 1;
}

int ReshapeDeleteNodes(MapObject* o, const NodeRange* range, IntRect* area) {
    if (area) RectSetEmpty(area);
    if (!o || !range || range->first > range->last) return kReshapeDeleteFailed;
    if (!ObjIsSimpleKind(o)) {
        ShowWarningBox(LoadResString(kMsgReshapeKindRefused));
        return kReshapeDeleteFailed;
    }
    // Measured first, since the nodes cannot be read once they are deleted.
    if (area) NodeRangeRect(area, o, range, ObjIsSmoothed(o) ? 2 : 1);
    // A point is its single node, so the row goes without a question.
    if (o->kind == kObjPoint) return kReshapeDeleteRow;
    std::int32_t first = ObjWrapNodeIndex(o, nullptr, range->section, range->first);
    std::int32_t count = range->last - range->first + 1;
    // The deletion is tried on a copy, so that a failure or a cancelled question leaves the
    // caller's object untouched.
    MapObject work;
    InitMapObject(&work, kObjNone);
    // Lines and arcs stop at the poly test, so deleting from them leads to the question below, as
    // does a deletion that fails or leaves nothing.
    bool ok = ObjCopy(o, &work) && ObjIsPolyKind(&work) &&
              ObjDeleteNodes(&work, range->section, first, count, 1) && !ObjIsEmpty(&work);
    if (!ok) {
        ObjFreeData(&work);
        int answer = AskUser(LoadResString(kStrDelete), LoadResString(kStrCancel), nullptr,
                             LoadResString(kMsgReshapeDeleteAll));
        return answer == 0 ? kReshapeDeleteRow : kReshapeCancelled;
    }
    ObjRecalc(&work, 0);
    // The copy's data passes to the object by plain assignment, so the old data is freed first and
    // `work` must not be freed afterwards.
    ObjFreeData(o);
    *o = work;
    return kReshapeNodesDeleted;
}

Flag16 RegionCentroidShown(PwlWindow* window, const MapObject* o) {
    if (!o || o->kind != kObjRegion) return 0;
    LayerRec* layer = nullptr;
    MapEditLayerArgs args{window, &layer, nullptr, nullptr};
    // This gives no layer when the editable one is not visible at the current zoom, so its
    // centroids then count as not shown.
    MapWinGetEditLayer(&args);
    return layer && (layer->flags & kLayerCentroids) ? 1 : 0;
}

Flag16 ReshapeMoveCentroid(MapObject* o, const IntPoint* point, IntRect* area) {
    if (area) RectSetEmpty(area);
    if (!o || o->kind != kObjRegion || !point) return 0;
    // Read before the change, because the repaint area needs the old place as well as the new one.
    IntPoint old{};
    ObjGetCentroid(o, &old);
    if (!ObjSetCentroid(o, point, 1)) {
        ShowWarningBox(LoadResString(kMsgCentroidOutside));
        return 0;
    }
    if (area) {
        RectSet(area, old.x, old.y, old.x, old.y);
        IntRect moved{point->x, point->y, point->x, point->y};
        RectUnion(area, &moved);
    }
    return 1;
}

Flag16 ReshapeRecalcRect(IntRect* rect, MapObject* o, PwlWindow* window) {
    if (!o) return 0;
    // Settled before the recalculation: the old centroid is needed only when the window shows it
    // and the caller wants the area.
    const bool shown = rect && RegionCentroidShown(window, o);
    IntPoint before{};
    if (shown) ObjGetCentroid(o, &before);
    const Flag16 result = ObjRecalc(o, 0);
    if (shown) {
        IntPoint after{};
        ObjGetCentroid(o, &after);
        if (after.x != before.x || after.y != before.y) {
            IntRect a{before.x, before.y, before.x, before.y}, b{after.x, after.y, after.x, after.y};
            RectUnion(rect, &a);
            RectUnion(rect, &b);
        }
    }
    return result;
}
