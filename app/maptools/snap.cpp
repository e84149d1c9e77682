// Snapping to nodes. The snap mode and threshold live with the window's
// record in the frame; what is snapped and drawn lives here, per window. The
// marks are drawn not-xor, so every mark remembers where it was drawn and is
// erased there, whatever the view did since.
#include "maptools/snap.h"

#include <climits>
#include <map>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/messages.h"
#include "frame/dispatch.h"
#include "frame/winstmts.h"
#include "geometry/hittest.h"
#include "geometry/mapobject.h"
#include "maptools/digitizer.h"
#include "maptools/drawobj.h"
#include "maptools/drawtools.h"
#include "maptools/feedback.h"
#include "maptools/scrolling.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/searchcursor.h"
#include "winkinds/winkind.h"

namespace {

// Finds the node nearest the pointer, among the map's objects and the shape being drawn, and hands
// it out as pixels, longitude and latitude, or coordinates of a given system. SnapUpdate runs the
// search: NearestOf picks one node per object in data coordinates, and SnapTestObject compares
// those picks across layers by their distance in the view. The result stays in the window's
// SnapState, which the point getters read through Snapped, so they fail when nothing is snapped or
// the mode is off. Drawing a mark a second time removes it, so crossDrawn and circleDrawn have to
// agree with the screen.
constexpr int kSnapScrollV = 11, kSnapScrollH = 12;

// Keeps meaning and picture apart: snapped and circleShown say what holds, crossDrawn and
// circleDrawn what is on the screen. geoValid vouches for geo and datum, and has to be cleared
// whenever node or ref changes.
struct SnapState {
    std::int32_t windowId = 0;  // the window's id when the state was made
    bool snapped = false;
    bool circleShown = false;
    bool geoValid = false;
    // What is on the window's picture now (a drawing over it takes the marks
    // off for its time; they come back after it).
    bool crossDrawn = false;
    bool circleDrawn = false;
    IntPoint node{};     // in the internal coordinates of its layer's table
    IntPoint crossAt{};  // the pixel the cross was drawn at
    IntRect circle{};
    ObjRef ref{};
    DPoint geo{};
    DatumRec datum{};
};
std::map<PwlWindow*, SnapState> gSnapStates;
// One flag for all windows. While it is false no new mark is drawn, but marks already drawn can
// still be erased.
bool gSnapFeedbackVisible = true;

// The search of one update.
struct SnapSearch {
    // A squared distance in view units, which spares the square root.
    double best = 0;
    DPoint cursorView{};
    // While layer and table stay the same, dataPoint and dataRect are used again instead of being
    // converted for each object.
    bool haveLast = false;
    ObjRef last{};
    IntPoint dataPoint{};
    IntRect dataRect{};
} gSnapSearch;

bool SnapWindowKind(PwlWindow* window) {
    const int kind = window ? MapUiWindowKind(window) : 0;
    return (kind == kWinKindMap || kind == kWinKindLayout) && MapUiIsValid(window);
}

// The window's state; a window that went and whose place another took
// starts afresh.
SnapState* StateOf(PwlWindow* window) {
    if (!SnapWindowKind(window)) return nullptr;
    const std::int32_t id = MapWinIdOf(window);
    // A new entry starts with id 0. The map keeps its elements in place, so the pointer returned
    // stays good when other windows are added, but not after SnapForgetWindow.
    SnapState& s = gSnapStates[window];
    if (s.windowId != id) s = SnapState{id};
    return &s;
}

// Hands out the state even when the answer is false, and then it may be null; callers test the
// result before they use it.
bool Snapped(PwlWindow* window, SnapState** out = nullptr) {
    SnapState* s = StateOf(window);
    if (out) *out = s;
    return s && s->snapped && WinSnapModeOn(window);
}

const CoordTransform* LayerXform(const LayerRec* layer) {
    // Without a layer the node's coordinates are taken as view coordinates unchanged.
    return layer ? &layer->mapTransform : XformIdentity();
}

// An arm is a quarter of an inch: 24 pixels at 96 per inch, 30 at 120. Drawing and erasing both
// ask here, as the second drawing must cover the first exactly.
void SnapCrossArms(int* halfWidth, int* halfHeight) {
    const ScreenMetrics* m = FrameScreenMetrics();
    *halfWidth = (m && m->ppiX > 0 ? m->ppiX : 96) / 4;
    *halfHeight = (m && m->ppiY > 0 ? m->ppiY : 96) / 4;
}

bool CirclePreferenceOn() {
    // Starts at 0, so a preference that PrefsGet leaves unwritten counts as off.
    std::int16_t on = 0;
    PrefsGet(&on, 4, 1050, 2);
    return on != 0;
}

// The cross at a pixel, remembered so that it is erased there.
void CrossAt(PwlWindow* window, SnapState* s, const IntPoint& at) {
    // While hidden, crossDrawn stays false as well, which lets ToolRestoreFeedback see that the
    // cross is still to be drawn.
    if (!gSnapFeedbackVisible) return;
    int hw = 0, hh = 0;
    SnapCrossArms(&hw, &hh);
    DrawSnapCross(window, &at, hw, hh);
    s->crossAt = at;
    s->crossDrawn = true;
}

void EraseCross(PwlWindow* window, SnapState* s) {
    // Without this test, erasing a cross that is not there would draw one.
    if (!s->crossDrawn) return;
    int hw = 0, hh = 0;
    SnapCrossArms(&hw, &hh);
    DrawSnapCross(window, &s->crossAt, hw, hh);
    s->crossDrawn = false;
}

bool CircleDrawable(const IntRect& r) {
    // A rectangle from 10 to 12 differs by 2 and gets no circle; from 10 to 13 it does.
    return r.y2 - r.y1 >= 3 && r.x2 - r.x1 >= 3 && CirclePreferenceOn();
}

void CircleToggle(PwlWindow* window, SnapState* s) {
    // The erasing branch comes first and asks neither the visible flag nor the preference, so a
    // circle drawn before either was turned off can still be removed.
    if (s->circleDrawn) {
        DrawSnapCircle(window, &s->circle);
        s->circleDrawn = false;
    } else if (gSnapFeedbackVisible && CircleDrawable(s->circle)) {
        DrawSnapCircle(window, &s->circle);
        s->circleDrawn = true;
    }
}

// Also ends circleShown. Code that hides the circle for a while calls CircleToggle instead, so
// that it can come back.
void EraseCircle(PwlWindow* window, SnapState* s) {
    if (s->circleDrawn) CircleToggle(window, s);
    s->circleShown = false;
}

// One candidate node: kept when inside the rectangle and strictly nearer;
// the rectangle then shrinks to where a nearer one could lie.
void SnapCandidate(const IntPoint& candidate, const IntPoint* point, IntRect* rect, std::int32_t* smallest,
                   IntPoint* node, bool* found) {
    if (!RectContainsPoint(rect, &candidate)) return;
    const std::int32_t d = PointDistanceInt(&candidate, point);
    // On equal distances the node met first stays.
    if (d >= *smallest) return;
    *smallest = d;
    *node = candidate;
    *found = true;
    IntRect around{};
    // With d = 5 the rectangle reaches 6 from the point. As d is below *smallest, it is at most
    // INT32_MAX - 1 and d + 1 cannot overflow.
    RectAroundPoint(&around, point, d + 1, d + 1);
    RectIntersect(rect, &around);
}

bool SectionTouches(const IntRect& bounds, const IntRect* rect) {
    // Touching edges count: 0 to 10 and 10 to 20 overlap, so a node lying right on the edge is not
    // lost.
    return bounds.x1 <= rect->x2 && rect->x1 <= bounds.x2 && bounds.y1 <= rect->y2 && rect->y1 <= bounds.y2;
}

// The nearest node of one object that is not a collection.
bool NearestOfSimple(const IntPoint* point, IntRect* rect, const MapObject* o, bool construction,
                     const LayerRec* layer, IntPoint* node, std::int32_t* smallest) {
    bool found = false;
    // Kinds without a case here offer no nodes, and the result is false.
    switch (o->kind) {
        case kObjPoint:
            SnapCandidate(IntPoint{o->u.point.x, o->u.point.y}, point, rect, smallest, node, &found);
            break;
        case kObjLine:
            SnapCandidate(IntPoint{o->u.line.x1, o->u.line.y1}, point, rect, smallest, node, &found);
            SnapCandidate(IntPoint{o->u.line.x2, o->u.line.y2}, point, rect, smallest, node, &found);
            break;
        case kObjRect: {
            IntPoint corners[4];
            // A rectangle keeps no nodes of its own; its four corners come from its bounds.
            RectCorners(&o->bounds, corners);
            for (const IntPoint& c : corners) SnapCandidate(c, point, rect, smallest, node, &found);
            break;
        }
        case kObjPolyline:
        case kObjRegion:
        case kObjMultipoint: {
            const int sections = o->kind == kObjMultipoint ? 1 : ObjSectionCount(o);
            for (int s = 0; s < sections; ++s) {
                std::int32_t n =
                    o->kind == kObjMultipoint ? o->u.multipoint.count : ObjSectionNodeCount(o, nullptr, s);
                const IntPoint* nodes = o->kind == kObjMultipoint
                                            ? static_cast<const IntPoint*>(ObjGetDataPtr(o))
                                            : ObjSectionNodes(o, s);
                if (!nodes || n <= 0) continue;
                if (construction) {
                    // The last two nodes of the shape being drawn are no candidates: of 5 nodes, 0
                    // to 2 are tried, and with 2 or fewer the loop does not run.
                    n -= 2;
                } else if (o->kind != kObjMultipoint) {
                    IntRect bounds{};
                    // The rectangle shrinks as nodes are found, so later sections are skipped more
                    // readily. A section whose bounds cannot be had is searched.
                    if (ObjSectionBounds(o, nullptr, s, &bounds) && !SectionTouches(bounds, rect)) continue;
                }
                for (std::int32_t i = 0; i < n; ++i)
                    SnapCandidate(nodes[i], point, rect, smallest, node, &found);
            }
            // A region of a layer that shows centroids offers its centroid last.
            if (o->kind == kObjRegion && !construction && layer && (layer->flags & kLayerCentroids))
                SnapCandidate(o->u.poly.label, point, rect, smallest, node, &found);
            break;
        }
        default:
            break;
    }
    return found;
}

bool NearestOf(const IntPoint* point, IntRect* rect, const MapObject* o, bool construction,
               const LayerRec* layer, IntPoint* node, std::int32_t* smallest) {
    if (o->kind != kObjCollection)
        return NearestOfSimple(point, rect, o, construction, layer, node, smallest);
    bool found = false;
    for (const MapObject* part :
         {o->u.collection.region, o->u.collection.polyline, o->u.collection.multipoint}) {
        if (!part) continue;
        // Each part searches afresh; a later one wins only when strictly nearer.
        IntRect own = *rect;
        std::int32_t partSmallest = INT32_MAX;
        IntPoint partNode{};
        if (!NearestOf(point, &own, part, construction, layer, &partNode, &partSmallest)) continue;
        // If the region gives 7 and the polyline 7, the region's node stays; a polyline node at 4
        // replaces it and brings its own shrunken rectangle along.
        if (partSmallest < *smallest) {
            *smallest = partSmallest;
            *node = partNode;
            *rect = own;
            found = true;
        }
    }
    return found;
}

void SnapPane(PwlWindow* window, bool on) {
    // The pane tells about the front window, so a change in another window leaves it alone.
    if (window == MapUiFrontWindow()) MapUiStatusPane(4, on ? LoadResString(kStrStatusSnap) : "");
}

}  // namespace

Flag16 WinSnapModeOn(PwlWindow* window) {
    return SnapWindowKind(window) && MapLayoutSnapMode(window) ? 1 : 0;
}

Flag16 ToolUsesSnap(int tool) {
    // Tools 9, 19 and 28 do not snap; other numbers do, unknown ones included.
    return tool == 9 || tool == 19 || tool == 28 ? 0 : 1;
}

void WinSetSnapMode(PwlWindow* window, int on) {
    SnapState* s = StateOf(window);
    if (!s) return;
    EraseCircle(window, s);
    if (on) {
        // The mode has to be on before the SnapUpdate below, which returns at once while it is
        // off.
        MapLayoutSetSnapThreshold(window, 1, -2);
        SnapPane(window, true);
        if (window == MapUiFrontWindow()) {
            int h = 0, v = 0;
            MapUiLastMouse(&h, &v);
            IntPoint at{h, v};
            // Searches at the last mouse position, so the marks appear without waiting for a move.
            SnapUpdate(window, MapWinFromWindow(window), nullptr, &at);
        }
    } else {
        SnapPane(window, false);
        EraseCross(window, s);
        MapLayoutSetSnapThreshold(window, 0, -2);
        s->snapped = false;
        s->geoValid = false;
    }
}

// The point goes in as the pointer's pixel and comes out as the node's pixel when the result is 1;
// otherwise it is unchanged. Without a node nearby the cross gives way to the circle.
Flag16 SnapUpdate(PwlWindow* window, MapWinRec* view, const PwlEvent* event, IntPoint* point) {
    if (!point || !WinSnapModeOn(window) || !ToolUsesSnap(ToolGetCurrent())) return 0;
    SnapState* s = StateOf(window);
    if (!s) return 0;
    const bool wasSnapped = s->snapped;
    // Cleared for the length of the search, because the conversions in SnapTestObject return the
    // snapped node instead of the pointer while it is set. Distances would then be measured from
    // the old node.
    s->snapped = false;
    bool found = false;
    const IntPoint plain = *point;
    const int threshold = MapLayoutGetSnapThreshold(window);
    IntRect rect{};
    RectAroundPoint(&rect, &plain, threshold, threshold);
    bool empty = threshold <= 0;
    const int kind = event ? MapUiEventKind(event) : -1;
    if (event && (AutoscrollNeeded(window, event) || kind == kSnapScrollV || kind == kSnapScrollH)) {
        // While the view scrolls nothing is searched, so the code below drops the node held so
        // far.
        empty = true;
    } else {
        int w = 0, h = 0;
        MapUiClientSize(window, &w, &h);
        const IntRect client{0, 0, w, h};
        // Keeps nodes outside the window's visible area from being candidates.
        RectIntersect(&rect, &client);
    }
    if (rect.x1 > rect.x2 || rect.y1 > rect.y2) empty = true;
    IntPoint best{};
    ObjRef bestRef{};
    // A map passed in comes before the window's own.
    MapWinRec* map = view ? view : MapWinFromWindow(window);
    if (!empty && map) {
        SearchCursor cursor{};
        MapObject o;
        InitMapObject(&o, kObjNone);
        MapSearchHit hit{};
        // Two flags are needed: restart drops with the first hit, even one skipped for lack of a
        // layer, while first stays 1 until SnapTestObject has run once and reset gSnapSearch.
        int restart = 1, first = 1;
        while (MapWinSearchAt(&cursor, nullptr, &o, &hit, map, &rect, nullptr, nullptr, 1, 1, restart, 0)) {
            restart = 0;
            if (!hit.layer || !hit.table) continue;
            // The best distance lasts from call to call, so a true result means nearer than
            // everything tested before.
            if (SnapTestObject(&o, hit.layer, hit.table, threshold, &rect, 0, first, &best, &plain, window)) {
                bestRef = ObjRef{hit.layer, hit.table};
                found = true;
            }
            first = 0;
        }
        ObjFreeData(&o);
        SearchCursorClose(&cursor);
        // The shape being drawn offers its own nodes, in the target's coordinates.
        MapObject shape;
        InitMapObject(&shape, kObjNone);
        const ObjRef target = ToolTargetRef(window);
        if (target.layer && DrawObjCopy(window, &shape)) {
            // If the map gave no object to test, first is still 1 here and the shape starts the
            // search.
            if (SnapTestObject(&shape, target.layer, target.table, threshold, &rect, 1, first, &best, &plain,
                               window)) {
                bestRef = target;
                found = true;
            }
            ObjFreeData(&shape);
        }
    }
    // Restored so that the comparison below sees whether a node was held before this call.
    s->snapped = wasSnapped;
    if (found) {
        EraseCircle(window, s);
        // The layer and table count too, since equal coordinates in two layers can mean different
        // places.
        const bool same = s->snapped && s->node.x == best.x && s->node.y == best.y &&
                          ObjRefEquals(s->ref.layer, s->ref.table, bestRef.layer, bestRef.table);
        if (!same) {
            EraseCross(window, s);
            // snapped, node and ref have to be set before SnapPointPixel, which reads all three to
            // find the cross's pixel.
            s->snapped = true;
            s->node = best;
            s->ref = bestRef;
            s->geoValid = false;
            IntPoint at{};
            SnapPointPixel(window, &at);
            CrossAt(window, s, at);
        }
        SnapPointPixel(window, point);
        return 1;
    }
    EraseCross(window, s);
    s->snapped = false;
    s->geoValid = false;
    IntRect circle{};
    RectAroundPoint(&circle, &plain, threshold, threshold);
    // An unmoved pointer leaves the circle as it is and avoids a flicker.
    if (s->circleShown && RectsEqual(circle, s->circle)) return 0;
    EraseCircle(window, s);
    s->circle = circle;
    s->circleShown = true;
    CircleToggle(window, s);
    return 0;
}

Flag16 SnapTestObject(const MapObject* object, LayerRec* layer, TableRec* table, int threshold, IntRect* rect,
                      int isConstructionShape, int first, IntPoint* best, const IntPoint* windowPoint,
                      PwlWindow* window) {
    if (!object || !rect || !best || !windowPoint) return 0;
    const CoordTransform* xf = LayerXform(layer);
    if (first) {
        // The squared limit makes the reach round. With threshold 10 it is 100: a node 6 and 7
        // pixels away gives 85 and is kept, one 8 and 8 away gives 128 and is refused, though it
        // lies in the square.
        gSnapSearch.best = static_cast<double>(threshold) * threshold;
        WindowPointToDoubleSnap(window, windowPoint, &gSnapSearch.cursorView);
    }
    if (first || !gSnapSearch.haveLast ||
        !ObjRefEquals(gSnapSearch.last.layer, gSnapSearch.last.table, layer, table)) {
        XformWindowPointToDataSnap(window, windowPoint, &gSnapSearch.dataPoint, xf);
        // SnapNearestNode shrinks this data rectangle as it finds nodes, which helps later objects
        // of the same layer. The pixel rectangle stays whole, so the next layer starts from the
        // full area.
        XformViewToDataRect(xf, rect, &gSnapSearch.dataRect);
        // The transform can turn an axis round, and the containment tests need the smaller side
        // first.
        RectNormalize(&gSnapSearch.dataRect);
        gSnapSearch.last = ObjRef{layer, table};
        gSnapSearch.haveLast = true;
    }
    IntPoint node{};
    if (!SnapNearestNode(&gSnapSearch.dataPoint, &gSnapSearch.dataRect, object, isConstructionShape, layer,
                         window, xf, &node))
        return 0;
    DPoint view{};
    XformDataToViewPointsD(xf, &node, &view, 1);
    // Measured in the view, because data units of different layers cannot be compared with each
    // other.
    const double dx = view.x - gSnapSearch.cursorView.x, dy = view.y - gSnapSearch.cursorView.y;
    const double d2 = dx * dx + dy * dy;
    // Written as a negation so that a distance that is not a number is refused too.
    if (!(d2 < gSnapSearch.best)) return 0;
    gSnapSearch.best = d2;
    *best = node;
    return 1;
}

Flag16 SnapNearestNode(const IntPoint* point, IntRect* rect, const MapObject* object, int isConstructionShape,
                       LayerRec* layer, PwlWindow*, const CoordTransform*, IntPoint* node) {
    if (!point || !rect || !object || !node) return 0;
    // Starting at the largest value leaves the rectangle as the one limit here; SnapTestObject
    // applies the threshold afterwards.
    std::int32_t smallest = INT32_MAX;
    return NearestOf(point, rect, object, isConstructionShape != 0, layer, node, &smallest) ? 1 : 0;
}

Flag16 SnapPointInt(PwlWindow* window, IntPoint* view) {
    SnapState* s = nullptr;
    if (!Snapped(window, &s) || !view) return 0;
    // Converted from the node on each call and not stored, so the result follows the view when it
    // scrolls or zooms.
    return XformDataToViewPoints(LayerXform(s->ref.layer), &s->node, view, 1);
}

Flag16 SnapPointDouble(PwlWindow* window, DPoint* view) {
    SnapState* s = nullptr;
    if (!Snapped(window, &s) || !view) return 0;
    return XformDataToViewPointsD(LayerXform(s->ref.layer), &s->node, view, 1);
}

Flag16 SnapPointPixel(PwlWindow* window, IntPoint* pixel) {
    IntPoint v{};
    if (!pixel || !SnapPointInt(window, &v)) return 0;
    // Held to the 16-bit range: 40000 becomes 32767. On failure the caller's pixel is untouched,
    // which WinMousePosition relies on.
    pixel->x = v.x < -32768 ? -32768 : v.x > 32767 ? 32767 : v.x;
    pixel->y = v.y < -32768 ? -32768 : v.y > 32767 ? 32767 : v.y;
    return 1;
}

Flag16 WinMousePosition(PwlWindow* window, IntPoint* point) {
    if (!window || !point) return 0;
    const PwlNativeDriver* d = pwl_native_driver();
    int x = 0, y = 0, ox = 0, oy = 0;
    d->cursor_pos(&x, &y);
    if (window->native) d->client_origin(window->native, &ox, &oy);
    // Screen position less the client area's origin: 500 with an origin of 120 gives 380. Without
    // a native window the origin stays 0.
    IntPoint at{x - ox, y - oy};
    // A snapped node comes before the digitizer, which is asked when there is none.
    if (!SnapPointPixel(window, &at)) DigitizerPointPixel(window, &at, 0);
    *point = at;
    return 1;
}

Flag16 SnapPointGeo(PwlWindow* window, DPoint* lonLat, DatumRec* datum) {
    SnapState* s = nullptr;
    if (!Snapped(window, &s)) return 0;
    // Converted once for each snapped node; SnapUpdate clears geoValid when it takes another.
    if (!s->geoValid) {
        CoordSysRec cs{};
        LayerGetCoordSys(s->ref.layer, &cs);
        CSysIntToGeo(&s->node, &s->geo, &s->datum, &cs, 1);
        s->geoValid = true;
    }
    if (lonLat) *lonLat = s->geo;
    if (datum) *datum = s->datum;
    return 1;
}

Flag16 SnapPointCoordSys(PwlWindow* window, IntPoint* point, const CoordSysRec* system) {
    SnapState* s = nullptr;
    if (!Snapped(window, &s) || !point || !system) return 0;
    CoordSysRec cs{};
    LayerGetCoordSys(s->ref.layer, &cs);
    // In the same system the node is copied as it is. The way over longitude and latitude could
    // round it, and the new point would no longer match the node exactly.
    if (CSysSameAs(system, &cs, 0)) {
        *point = s->node;
        return 1;
    }
    DPoint geo{};
    DatumRec datum{};
    if (!SnapPointGeo(window, &geo, &datum)) return 0;
    CSysGeoToInt(&geo, &datum, point, system, 1);
    return 1;
}

Flag16 SnapPointRef(PwlWindow* window, ObjRef* ref) {
    SnapState* s = nullptr;
    if (!Snapped(window, &s)) return 0;
    // A null ref is allowed, which makes the call a plain test for a snapped node.
    if (ref) *ref = s->ref;
    return 1;
}

Flag16 SnapPointNode(PwlWindow* window, IntPoint* node) {
    SnapState* s = nullptr;
    if (!Snapped(window, &s)) return 0;
    if (node) *node = s->node;
    return 1;
}

Flag16 WindowPointToIntSnap(PwlWindow* window, const IntPoint* point, IntPoint* out) {
    if (!out) return 0;
    // A snapped node wins over the point given, so the point may be null then.
    if (SnapPointInt(window, out)) return 1;
    if (!point) return 0;
    *out = *point;
    return 1;
}

Flag16 WindowPointToDoubleSnap(PwlWindow* window, const IntPoint* point, DPoint* out) {
    if (!out) return 0;
    if (SnapPointDouble(window, out)) return 1;
    if (!point) return 0;
    *out = DPoint{static_cast<double>(point->x), static_cast<double>(point->y)};
    return 1;
}

Flag16 XformWindowPointToDataSnap(PwlWindow* window, const IntPoint* point, IntPoint* out,
                                  const CoordTransform* transform) {
    if (!out || !transform) return 0;
    // The transform's second system is the one the data is in. A snapped node is converted
    // straight into it, without passing through window pixels.
    if (SnapPointCoordSys(window, out, &transform->second)) return 1;
    if (!point) return 0;
    return XformViewToDataPoints(transform, point, out, 1);
}

Flag16 WindowPointToMapSnap(PwlWindow* window, const IntPoint* point, DPoint* out) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !out) return 0;
    DPoint view{};
    if (!WindowPointToDoubleSnap(window, point, &view)) return 0;
    // Works on the fractional view position, so a snapped node is not rounded to a pixel first.
    MapWinPixelToMap(map->content, view.x, view.y, out);
    return 1;
}

// Draws without noting it in the window's state; the caller has to draw again at the same point to
// remove the cross.
void SnapCrossDraw(const IntPoint* point, PwlWindow* window) {
    if (!point || !window || !gSnapFeedbackVisible) return;
    int hw = 0, hh = 0;
    SnapCrossArms(&hw, &hh);
    DrawSnapCross(window, point, hw, hh);
}

void SnapCrossRedraw(PwlWindow* window) {
    SnapState* s = StateOf(window);
    if (!s) return;
    // Drawn once it goes, drawn again it comes back where the node now is.
    if (s->crossDrawn) {
        EraseCross(window, s);
    } else if (s->snapped) {
        IntPoint at{};
        if (SnapPointPixel(window, &at)) CrossAt(window, s, at);
    }
}

Flag16 SnapCircleRect(PwlWindow* window, IntRect* rect) {
    SnapState* s = StateOf(window);
    // Answers by circleShown and not by circleDrawn, so the rectangle is given even while the
    // marks are hidden.
    if (!s || !CirclePreferenceOn() || !WinSnapModeOn(window) || !s->circleShown) return 0;
    if (rect) *rect = s->circle;
    return 1;
}

void SnapCircleDraw(PwlWindow* window, const IntRect* rect) {
    if (!window || !rect || !gSnapFeedbackVisible || !CircleDrawable(*rect)) return;
    DrawSnapCircle(window, rect);
}

void SnapCircleRedraw(PwlWindow* window) {
    if (SnapState* s = StateOf(window)) CircleToggle(window, s);
}

// Forgets the snapped node along with its marks, unlike ToolFeedbackSuspend, which keeps it. The
// crosshair is handled outside the state test, so it goes in windows without a snap state too.
void SnapFeedbackErase(PwlWindow* window) {
    SnapState* s = StateOf(window);
    if (s) {
        EraseCircle(window, s);
        if (s->snapped || s->crossDrawn) {
            EraseCross(window, s);
            s->snapped = false;
            s->geoValid = false;
        }
    }
    if (window && WinCrosshairShown(window)) {
        CrosshairErase(window);
        WinSetCrosshairShown(window, 0);
    }
}

void ToolRestoreFeedback(PwlWindow* window) {
    SnapState* s = StateOf(window);
    if (!s || !gSnapFeedbackVisible) return;
    // The drawn flags are tested because drawing a mark that is already there would remove it.
    if (s->snapped && !s->crossDrawn && WinSnapModeOn(window)) {
        IntPoint at{};
        if (SnapPointPixel(window, &at)) CrossAt(window, s, at);
    }
    if (s->circleShown && !s->circleDrawn) CircleToggle(window, s);
    // The crosshair lines come back with the next move of the mouse.
}

// Hiding and showing are not counted: one call with show ends any number of hides, and the flag
// holds for all windows, not just this one.
void ToolFeedbackSuspend(int show, PwlWindow* window) {
    if (!window) return;
    if (!show) {
        // The marks leave the picture but stay what they mean: the node stays snapped.
        if (SnapState* s = StateOf(window)) {
            EraseCross(window, s);
            if (s->circleDrawn) CircleToggle(window, s);
        }
        if (WinCrosshairShown(window)) {
            CrosshairErase(window);
            WinSetCrosshairShown(window, 0);
        }
        DrawToolsFeedbackHide(window);
        DigitizerCursorSuspend(window, 0);
        gSnapFeedbackVisible = false;
    } else {
        // Has to be set before ToolRestoreFeedback, which returns at once while it is false.
        gSnapFeedbackVisible = true;
        ToolRestoreFeedback(window);
        DrawToolsFeedbackShow(window);
        DigitizerCursorSuspend(window, 1);
    }
}

Flag16 ToolFeedbackVisible() {
    return gSnapFeedbackVisible ? 1 : 0;
}

void SnapSetSnapped(PwlWindow* window, int snapped) {
    // Changes the meaning alone: node, ref and a drawn cross stay, so setting it again brings the
    // former node back into use.
    if (SnapState* s = StateOf(window)) s->snapped = snapped != 0;
}

Flag16 SnapCircleShown(PwlWindow* window) {
    SnapState* s = StateOf(window);
    return s && s->circleShown ? 1 : 0;
}

void SnapSetCircleShown(PwlWindow* window, int shown) {
    // Draws and erases nothing; SnapUpdate takes a set flag with an equal rectangle as a reason to
    // leave the circle alone.
    if (SnapState* s = StateOf(window)) s->circleShown = shown != 0;
}

void SnapSetGeoValid(PwlWindow* window, int valid) {
    // Zero makes SnapPointGeo convert again; nonzero makes it return the stored values as they
    // are.
    if (SnapState* s = StateOf(window)) s->geoValid = valid != 0;
}

// Drops the state without erasing marks; null drops the states of all windows.
void SnapForgetWindow(PwlWindow* window) {
    if (window)
        gSnapStates.erase(window);
    else
        gSnapStates.clear();
    // The search remembers a layer and a table, so it is emptied as well, to keep a later search
    // from matching old ones.
    gSnapSearch = SnapSearch{};
    gSnapFeedbackVisible = true;
}
