// The area select tools. The search shape is built in the map's own
// coordinates (window pixels) or in its layer's, turned into a region, and
// carried into the coordinates of each layer the search walks.
#include "maptools/areasel.h"

#include <cmath>
#include <cstdlib>

#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "core/memory.h"
#include "draw/drawbusy.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "maptools/digitizer.h"
#include "maptools/drawobj.h"
#include "maptools/feedback.h"
#include "maptools/scrolling.h"
#include "maptools/selclick.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/seamlesslayer.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

constexpr int kAreaKeyEvent = 10;  // the window layer's key event
constexpr int kAreaAbortEvent = 106;
constexpr int kAreaKeyBackspace = 8;
constexpr int kAreaStatusRadius = 3;

// The marquee's and the radius tool's drag.
struct AreaDrag {
    PwlWindow* window = nullptr;
    int tool = 0;
    int shift = 0;
    IntPoint press{}, current{};
    DPoint pressMap{};  // the press in map units, for a view that moves
    // Whether the outline is on the screen. The same draw call shows and removes it, so press and
    // current must not change while this is true.
    bool shown = false;
    std::uint8_t statusMode = 0;  // the radius tool's window had this before
};
// There is one drag for the whole program. A set window means that it is running, and events of
// other windows are ignored until it ends.
AreaDrag gAreaDrag;

// The polygon being entered.
struct PolygonEntry {
    // Null when no polygon is being entered; the nodes themselves are held by the drawn object,
    // not here.
    PwlWindow* window = nullptr;
    int shift = 0;
    IntPoint firstPixel{};
    IntPoint pointer{};  // where the rubber segment ends
    bool segment = false;
    bool stale = false;  // the view moved: the entered segments are drawn afresh
    // How near to the first node, in pixels on each axis, a click must be to close the polygon.
    int handle = 3;
};
PolygonEntry gPolygon;

void AreaButtons(PwlEvent* event, int* shift, int* ctrl) {
    int button = 0;
    *shift = *ctrl = 0;
    MapUiEventButtons(event, shift, ctrl, &button);
}

IntPoint AreaEventPixel(PwlEvent* event) {
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    return IntPoint{h, v};
}

// The map point of an event: the tablet's exact position when it came from
// the tablet, else the pixel's.
DPoint AreaEventMapPoint(PwlWindow* window, MapWinRec* map, PwlEvent* event) {
    DPoint pixel{};
    if (!DigitizerPointDouble(window, &pixel, 0)) {
        const IntPoint p = AreaEventPixel(event);
        pixel = DPoint{static_cast<double>(p.x), static_cast<double>(p.y)};
    }
    DPoint out{};
    MapWinPixelToMap(map->content, pixel.x, pixel.y, &out);
    return out;
}

IntPoint AreaMapToPixel(MapWinRec* map, const DPoint& d) {
    double h = 0, v = 0;
    MapWinMapToPixel(map->content, &d, &h, &v);
    return IntPoint{static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(std::lround(v))};
}

void AreaDragDraw() {
    AreaDrag& d = gAreaDrag;
    if (d.tool == kToolIdRadius)
        DrawFeedbackCircle(d.window, &d.press, &d.current);
    else
        DrawFeedbackRect(d.window, &d.press, &d.current);
}

// Must run before an end point changes or the view scrolls, since it removes the outline by
// drawing it again at the same points.
void AreaDragHide() {
    if (!gAreaDrag.shown) return;
    AreaDragDraw();
    gAreaDrag.shown = false;
}

void AreaDragShow() {
    if (gAreaDrag.shown) return;
    AreaDragDraw();
    gAreaDrag.shown = true;
}

// The radius, from the centre to the pointer in the map's distance units,
// goes to the status bar.
void RadiusStatus(MapWinRec* map) {
    const IntPoint& a = gAreaDrag.press;
    const IntPoint& b = gAreaDrag.current;
    std::int16_t kind = 0;
    map->measuredDistance = CSysIntDistance(&a, &b, &map->content->coordSys,
                                            static_cast<std::int16_t>(map->content->distanceUnits.unit),
                                            static_cast<std::int16_t>(map->content->distanceType), &kind, 1);
    MapWinUpdateStatusBar(map);
}

void AreaDragEnd(bool restoreStatus) {
    AreaDrag& d = gAreaDrag;
    if (!d.window) return;
    // The outline has to go while the window and both points are still known; the reset at the end
    // clears them.
    AreaDragHide();
    ToolSetCursor(d.window, d.tool, 0, 0);
    MapWinRec* map = MapWinFromWindow(d.window);
    if (map) {
        AutoscrollEnd(d.window, map, 1);
        if (d.tool == kToolIdRadius && restoreStatus) {
            map->statusMode = d.statusMode;
            MapWinUpdateStatusBar(map);
        }
    }
    d = AreaDrag{};
}

// Down, move, up and abort of the marquee and radius drags; the search
// shape of the release is built by `build`.
void AreaDragEvent(PwlWindow* window, PwlEvent* event, int tool) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !event) return;
    const int kind = MapUiEventKind(event);
    if (kind == kMapUiMouseDown) {
        // A drag or polygon left open in some window is ended first, because the shared state can
        // hold only one of each.
        AreaSelectAbort(nullptr);
        WinUpdateNow(window);
        AreaDrag& d = gAreaDrag;
        d.window = window;
        d.tool = tool;
        int ctrl = 0;
        // Shift is taken from the press, so letting go of the key during the drag does not change
        // whether the selection is extended.
        AreaButtons(event, &d.shift, &ctrl);
        d.press = d.current = AreaEventPixel(event);
        d.pressMap = AreaEventMapPoint(window, map, event);
        ToolSetCursor(window, tool, 0, 1);
        AutoscrollBegin(window, map);
        if (tool == kToolIdRadius) {
            d.statusMode = map->statusMode;
            map->statusMode = kAreaStatusRadius;
            RadiusStatus(map);
        }
        return;
    }
    if (gAreaDrag.window != window) return;
    AreaDrag& d = gAreaDrag;
    if (kind == kAreaAbortEvent) {
        AreaDragEnd(true);
        return;
    }
    if (kind == kMapUiMouseMove) {
        const IntPoint now = AreaEventPixel(event);
        // An unmoved pointer returns early and spares the outline a needless erase and redraw.
        // After a key has hidden the outline, the same position still brings it back.
        if (d.shown && now.x == d.current.x && now.y == d.current.y) return;
        AreaDragHide();
        // A view that scrolls under the drag moves the press with the picture.
        int dh = 0, dv = 0;
        AutoscrollDo(window, map, event, &dh, &dv);
        d.press = AreaMapToPixel(map, d.pressMap);
        d.current = now;
        AreaDragShow();
        if (tool == kToolIdRadius) RadiusStatus(map);
        return;
    }
    if (kind != kMapUiMouseUp) return;
    d.current = AreaEventPixel(event);
    // The view may have scrolled since the last move, so the press pixel is worked out once more
    // from its map point.
    d.press = AreaMapToPixel(map, d.pressMap);
    // Taken by value because AreaDragEnd resets the state that d refers to; the same goes for the
    // shift flag.
    const IntPoint press = d.press, release = d.current;
    const int add = d.shift;
    AreaDragEnd(true);
    CursorBeginWait();
    // Clearing comes before the test for an empty drag, so a plain click with no movement still
    // clears the selection.
    if (!add) SelectionClearAll();
    if (press.x == release.x && press.y == release.y) return;
    MapObject shape;
    InitMapObject(&shape, tool == kToolIdRadius ? kObjEllipse : kObjRect);
    if (tool == kToolIdRadius) {
        CircleRectFromCentre(&shape.bounds, &press, &release);
    } else {
        // The drag may run in any direction: from (50,80) to (20,10) the rectangle becomes (20,10)
        // to (50,80).
        shape.bounds = IntRect{std::min(press.x, release.x), std::min(press.y, release.y),
                               std::max(press.x, release.x), std::max(press.y, release.y)};
    }
    const IntPoint centre{(press.x + release.x) / 2, (press.y + release.y) / 2};
    // Seamless sheets are picked at the middle of the shape, which for the circle is the press
    // itself. SeamlessEndPick must follow once the search is done.
    SeamlessPickSheetsAt(MapWinFromWindow(window), tool == kToolIdRadius ? &press : &centre, 0);
    // The address of the map's own record tells the search that the shape is in window pixels; a
    // copy of the record would not be recognised.
    SelectWithinObject(&shape, window, nullptr, &map->content->coordSys, add);
    SeamlessEndPick(MapWinFromWindow(window));
}

// The polygon's rubber segment from its last node to the pointer.
void PolygonSegmentToggle() {
    // The start of the segment is read from the drawn object and carried through the present view
    // each time. A shown segment must therefore be hidden before a node is added or removed, or
    // the second drawing would not cover the first.
    PolygonEntry& p = gPolygon;
    MapWinRec* map = MapWinFromWindow(p.window);
    if (!map || !map->content->cosmeticLayer) return;
    MapObject shape;
    InitMapObject(&shape, kObjNone);
    if (!DrawObjCopy(p.window, &shape)) return;
    const std::int32_t n = ObjSectionNodeCount(&shape, nullptr, 0);
    IntPoint last{}, view{};
    if (n > 0 && ObjGetNodes(&shape, 0, n - 1, &last, 1) &&
        XformDataToViewPoints(&map->content->cosmeticLayer->mapTransform, &last, &view, 1))
        DrawRulerSegment(p.window, &view, &p.pointer);
    ObjFreeData(&shape);
}

void PolygonHideSegment() {
    if (!gPolygon.segment) return;
    PolygonSegmentToggle();
    gPolygon.segment = false;
}

void PolygonShowSegment() {
    if (gPolygon.segment) return;
    PolygonSegmentToggle();
    gPolygon.segment = true;
}

// The first node in window pixels, wherever the view stands now.
IntPoint AreaFirstNodePixel(MapWinRec* map) {
    MapObject shape;
    InitMapObject(&shape, kObjNone);
    // The stored pixel is the answer when the object cannot be copied or its first node cannot be
    // read.
    IntPoint first{}, view = gPolygon.firstPixel;
    if (DrawObjCopy(gPolygon.window, &shape) && ObjGetNodes(&shape, 0, 0, &first, 1))
        XformDataToViewPoints(&map->content->cosmeticLayer->mapTransform, &first, &view, 1);
    ObjFreeData(&shape);
    return view;
}

// The entry ends: with `select` and more than two nodes the region selects.
void PolygonFinish(bool select) {
    // Works on a copy, since the shared state is reset before the region is finished and searched.
    PolygonEntry p = gPolygon;
    if (!p.window) return;
    // The segment is removed before the reset, because the toggle reads the window and pointer
    // from the shared state.
    PolygonHideSegment();
    gPolygon = PolygonEntry{};
    ToolSetCursor(p.window, kToolIdPolygonSelect, 0, 0);
    MapWinRec* map = MapWinFromWindow(p.window);
    const CoordTransform* t =
        map && map->content->cosmeticLayer ? &map->content->cosmeticLayer->mapTransform : nullptr;
    // The count is read before the drawn object is finished and discarded.
    const std::int32_t nodes = ToolPointCount();
    MemHandle h = DrawObjWindow() == p.window ? DrawObjFinish(t) : nullptr;
    DrawObjDiscard();
    CosmeticEditSet(0);
    if (map) AutoscrollEnd(p.window, map, 1);
    // The rubber segments go with a repaint.
    MapUiInvalidate(p.window);
    // With two nodes or fewer nothing is searched, and the present selection is left alone even
    // without shift.
    if (select && h && nodes > 2 && map && map->content->cosmeticLayer) {
        CursorBeginWait();
        if (!p.shift) SelectionClearAll();
        CoordSysRec sys;
        LayerGetCoordSys(map->content->cosmeticLayer, &sys);
        SeamlessPickSheetsAt(MapWinFromWindow(p.window), &p.firstPixel, 0);
        // The region is in the cosmetic layer's coordinates. As sys is a local record, its address
        // differs from the map's, so the search does not take the nodes for pixels.
        SelectWithinObject(static_cast<MapObject*>(h), p.window, nullptr, &sys, p.shift);
        SeamlessEndPick(MapWinFromWindow(p.window));
    }
    if (h) FreeMapObject(&h);
}

// The search region in the coordinates of a hit's table: a layer's own
// table through the layer's transform, a seamless layer's sheet through its own.
bool AreaRegionForHit(const MapObject* region, const CoordSysRec* sys, MapWinRec* map,
                      const MapSearchHit& hit, MapObject* out) {
    // The output object is reused from table to table, so the previous region is released before
    // the new copy is made.
    ObjFreeData(out);
    InitMapObject(out, kObjNone);
    if (!ObjCopy(region, out)) return false;
    const CoordTransform& view = hit.layer->mapTransform;
    // This shortcut needs both a region in window pixels and the layer's own table, since only
    // then does the layer's ready view-to-data transform apply.
    if (sys == &map->content->coordSys && hit.table == hit.layer->table)
        return XformObjectWith(out, &view, view.points[kSlotViewToData], view.rects[kSlotViewToData]) != 0;
    // Other cases get a transform made for the table itself; without a base table the layer's data
    // coordinates stand in.
    const BaseTableRec* base = BaseTableOf(hit.table);
    CoordTransform t;
    MakeTransform(&t, sys, base ? &base->mapPart.coordsys : &view.second);
    return XformObject(out, &t) != 0;
}

// The bounds of the search region in window pixels.
IntRect AreaPixelBounds(const MapObject* region, const CoordSysRec* sys, MapWinRec* map) {
    IntRect r = region->bounds;
    RectNormalize(&r);
    // The record's address is compared, not its contents: the map's own record means that the
    // bounds are pixels already.
    if (sys == &map->content->coordSys) return r;
    CoordTransform t;
    // The map's system takes the view side and the region's the data side, so data-to-view gives
    // window pixels.
    MakeTransform(&t, &map->content->coordSys, sys);
    IntRect pixels{};
    XformDataToViewRect(&t, &r, &pixels);
    RectNormalize(&pixels);
    return pixels;
}

}  // namespace

PwlWindow* AreaSelectWindow() {
    return gAreaDrag.window ? gAreaDrag.window : gPolygon.window;
}

// The pixel bounds of the region narrow the search, then each hit is tested by its centroid
// against the region in the hit table's coordinates. Accepted rows are gathered into one id set
// and go to the selection in a single update. Returns 1 only when that update reports 1; an empty
// result gives 0.
Flag16 SelectWithinObject(const MapObject* search, PwlWindow* window, const AreaExclude* excluded,
                          const CoordSysRec* sys, int add) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!search || !map || !sys) return 0;
    CursorBeginWait();
    IdSet ids = nullptr;
    // From here on the set is owned by this function and every way out has to free it.
    if (!IdSetCreate(&ids)) return 0;
    if (map->editMode) MapWinSetReshape(0, map);
    // Anything but a region is searched as the region it outlines.
    MemHandle converted = nullptr;
    const MapObject* region = search;
    if (search->kind != kObjRegion) {
        // The converted region is a separate object, freed at the end; a search object that is a
        // region already stays the caller's.
        converted = ObjToPolylineOrRegion(search, 1);
        if (!converted) {
            FreeHandle(&ids);
            return 0;
        }
        region = static_cast<MapObject*>(converted);
    }
    const IntRect rect = AreaPixelBounds(region, sys, map);
    // When adding, the search is held to the layer of the present selection, if there is one, so
    // that the new rows can join it.
    LayerRec* only = add ? MapWinSelectionLayer(map) : nullptr;
    SearchCursor cursor{};
    MapObject o, inLayer;
    InitMapObject(&o, kObjNone);
    InitMapObject(&inLayer, kObjNone);
    MapSearchHit hit{};
    LayerRec* collectedLayer = nullptr;
    TableRec* collectedTable = nullptr;
    TableRec* regionTable = nullptr;
    bool regionReady = false, interrupted = false;
    // The first call starts the search and later ones go on from the cursor. The restart flag
    // drops in the loop's step, so a continue in the body does not begin again.
    for (int restart = 1;
         MapWinSearchAt(&cursor, nullptr, &o, &hit, map, &rect, nullptr, only, 1, 1, restart, 0);
         restart = 0) {
        if (!hit.layer || !hit.table) continue;
        if (excluded && excluded->layer == hit.layer && excluded->table == hit.table &&
            excluded->row == o.rowId)
            continue;
        // The selection comes from one table: the first that has anything inside.
        if (collectedTable && hit.table != collectedTable) break;
        // The transformed region is kept while hits come from the same table, so it is not
        // converted anew for each object.
        if (hit.table != regionTable) {
            regionTable = hit.table;
            regionReady = AreaRegionForHit(region, sys, map, hit, &inLayer);
        }
        // The centroid decides, not full enclosure: an object reaching out of the region counts if
        // its centre is inside. Rows already selected are left out of the set.
        if (regionReady && ObjCentroidWithin(&o, &inLayer) &&
            !SelectionHasTargetRow(window, hit.layer, hit.table, o.rowId)) {
            IdSetAdd(&ids, o.rowId);
            collectedLayer = hit.layer;
            collectedTable = hit.table;
        }
        // A break stops the search but not the selection: rows gathered so far are still selected
        // after the notice.
        if (UserBreakCheck()) {
            interrupted = true;
            break;
        }
    }
    SearchCursorClose(&cursor);
    ObjFreeData(&o);
    ObjFreeData(&inLayer);
    if (interrupted) ReportError(kSevNotice, kMsgQueryInterrupted);
    Flag16 selected = 0;
    if (collectedTable && IdSetCount(&ids) > 0) {
        TableRec* table = nullptr;
        int editable = 0;
        // The rows may have to be selected through another table than the one searched, so the
        // tool's target is asked for. The window goes along only when that target is editable.
        if (WinToolTarget(window, collectedLayer, collectedTable, &table, &editable))
            selected = SelectionUpdate(table, editable ? window : nullptr, 0, &ids, 1, 0) == 1 ? 1 : 0;
    }
    FreeHandle(&ids);
    if (converted) FreeMapObject(&converted);
    return selected;
}

void MarqueeToolEvent(PwlWindow* window, PwlEvent* event) {
    AreaDragEvent(window, event, kToolIdMarquee);
}

void RadiusToolEvent(PwlWindow* window, PwlEvent* event) {
    AreaDragEvent(window, event, kToolIdRadius);
}

void BoundaryToolEvent(PwlWindow* window, PwlEvent* event) {
    MapWinRec* map = MapWinFromWindow(window);
    // The tool acts on the press alone; there is no drag to follow, so other events are ignored.
    if (!map || !event || MapUiEventKind(event) != kMapUiMouseDown) return;
    int shift = 0, ctrl = 0;
    AreaButtons(event, &shift, &ctrl);
    const IntPoint pixel = AreaEventPixel(event);
    CursorBeginWait();
    // The selection is cleared before the pick, so a press that finds no boundary still empties
    // it.
    if (!shift) SelectionClearAll();
    SeamlessPickSheetsAt(MapWinFromWindow(window), &pixel, 0);
    ObjRef ref{};
    MapObject picked;
    InitMapObject(&picked, kObjNone);
    // Only an object that encloses an area can serve as the boundary, and text is ruled out
    // separately.
    if (ToolPickAt(window, &pixel, 0, ctrl, kMapUiMouseDown, &ref, &picked) && ref.layer &&
        ObjIsClosedKind(&picked) && picked.kind != kObjText) {
        // The boundary could pass its own centroid test, so its row is named here and the search
        // skips it.
        const AreaExclude self{ref.layer, ref.table, picked.rowId};
        // The picked object is in its layer's data coordinates, so those are passed and not the
        // map's.
        SelectWithinObject(&picked, window, &self, &ref.layer->mapTransform.second, shift);
    }
    ObjFreeData(&picked);
    SeamlessEndPick(MapWinFromWindow(window));
}

// The first press starts an entry and further presses add nodes, while moves drag the rubber
// segment. A press near the first node or a double click ends the entry with a selection; an abort
// ends it without one.
void PolygonSelectToolEvent(PwlWindow* window, PwlEvent* event) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !event || !map->content->cosmeticLayer) return;
    const int kind = MapUiEventKind(event);
    const CoordTransform* t = &map->content->cosmeticLayer->mapTransform;
    if (kind == kAreaAbortEvent) {
        if (gPolygon.window == window) PolygonFinish(false);
        return;
    }
    if (kind == kMapUiMouseDown && gPolygon.window != window) {
        AreaSelectAbort(nullptr);
        WinUpdateNow(window);
        // If the object cannot be started, the shared state is still empty and the next press can
        // try again.
        if (!DrawObjBegin(window, kObjRegion)) return;
        PolygonEntry& p = gPolygon;
        p.window = window;
        int ctrl = 0;
        AreaButtons(event, &p.shift, &ctrl);
        p.firstPixel = p.pointer = AreaEventPixel(event);
        p.handle = HandleSizePixels();
        CosmeticEditSet(1);
        IntPoint data{};
        XformViewToDataPoints(t, &p.firstPixel, &data, 1);
        DrawObjAddPoint(&data, t);
        ToolSetCursor(window, kToolIdPolygonSelect, 0, 1);
        AutoscrollBegin(window, map);
        return;
    }
    if (gPolygon.window != window) return;
    PolygonEntry& p = gPolygon;
    if (kind == kMapUiMouseDown) {
        const IntPoint at = AreaEventPixel(event);
        // The segment hangs on the last node, so it goes before this press can add another; the
        // next move shows it from the new node.
        PolygonHideSegment();
        // A click on the first node closes a polygon of more than three nodes.
        if (ToolPointCount() >= 3 && DigitizerWindow() != window &&
            std::abs(at.x - p.firstPixel.x) < p.handle && std::abs(at.y - p.firstPixel.y) < p.handle) {
            // With a handle of 3, a click up to 2 pixels away on both axes closes the polygon and
            // adds no node itself. While the digitizer works in this window, closeness does not
            // close it.
            PolygonFinish(true);
            return;
        }
        IntPoint data{};
        XformViewToDataPoints(t, &at, &data, 1);
        DrawObjAddPoint(&data, t);
        p.pointer = at;
        return;
    }
    if (kind == kMapUiMouseMove) {
        const IntPoint now = AreaEventPixel(event);
        if (p.segment && now.x == p.pointer.x && now.y == p.pointer.y) return;
        PolygonHideSegment();
        int dh = 0, dv = 0;
        // Stays set until the redraw below, which also serves a key that marked the view as moved.
        if (AutoscrollNeeded(window, event) && AutoscrollDo(window, map, event, &dh, &dv)) p.stale = true;
        if (p.stale) {
            // The repaint of the moved view took the entered segments away.
            WinUpdateNow(window);
            // The nodes' segments are drawn after the pending repaint, which would otherwise wipe
            // them out again.
            DrawObjRedraw(window, t);
            p.stale = false;
        }
        // Scrolling moves the first node on the screen, and the closing test of the next press
        // compares against this pixel.
        p.firstPixel = AreaFirstNodePixel(map);
        p.pointer = now;
        PolygonShowSegment();
        return;
    }
    if (kind == kMapUiMouseDouble) PolygonFinish(true);
}

// Returns 1 only for a Backspace during polygon entry, which is used up here even when no node can
// be removed. Other keys get 0.
Flag16 AreaSelectKey(PwlWindow* window, int key) {
    if (!window) return 0;
    if (gAreaDrag.window == window) {
        // The drag itself goes on: only the outline is taken away, and the next move draws it at
        // the right place.
        AreaDragHide();
        return 0;
    }
    if (gPolygon.window != window) return 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !map->content->cosmeticLayer) return 0;
    if (key == kAreaKeyBackspace) {
        // The first node cannot be removed this way; giving up the whole polygon takes an abort.
        if (ToolPointCount() >= 2) {
            PolygonHideSegment();
            // Removal falls between hide and show, so the old segment is erased from the old last
            // node and the new one starts at the node before it.
            DrawObjRemoveLast(&map->content->cosmeticLayer->mapTransform);
            PolygonShowSegment();
        }
        return 1;
    }
    PolygonHideSegment();
    // The key may move the view, so the next move repaints and draws the entered segments afresh.
    gPolygon.stale = true;
    return 0;
}

// Null ends the work in whichever window has it; otherwise only that window's own is ended. A
// polygon dropped here selects nothing.
void AreaSelectAbort(PwlWindow* window) {
    if (gAreaDrag.window && (!window || gAreaDrag.window == window)) AreaDragEnd(true);
    if (gPolygon.window && (!window || gPolygon.window == window)) PolygonFinish(false);
}
