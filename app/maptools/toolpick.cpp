#include "maptools/toolpick.h"

#include <cmath>
#include <cstdlib>

#include "coordsys/xform.h"
#include "geometry/hittest.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "tables/searchcursor.h"

namespace {

constexpr int kTolerance = 3;

// The last pick, for cycling through overlapping objects.
struct LastPick {
    PwlWindow* window = nullptr;
    ToolHit hit{};
} gLast;

bool SameHit(const ToolHit& a, const ToolHit& b) {
    return a.row == b.row && a.layer == b.layer && a.table == b.table && a.kind == b.kind;
}

// Half the side of a point's symbol in pixels (its size is in points).
int SymbolHalf(const MapObject* o) {
    int size = o->u.point.symbol.size > 0 ? o->u.point.symbol.size : 0;
    return size * 96 / 72 / 2;
}

}  // namespace

Flag16 ObjHitTestDetailed(const CoordTransform* toView, const IntPoint* pixel, const MapObject* object,
                          int tolerance) {
    if (!toView || !pixel || !object) return 0;
    if (object->kind == kObjPoint) {
        // The symbol's box, grown to at least the tolerance, holds the pixel.
        IntPoint at{object->u.point.x, object->u.point.y}, view{};
        if (!XformDataToViewPoints(toView, &at, &view, 1)) return 0;
        int half = SymbolHalf(object);
        if (half < tolerance) half = tolerance;
        return std::abs(view.x - pixel->x) <= half && std::abs(view.y - pixel->y) <= half ? 1 : 0;
    }
    IntPoint data{};
    if (!XformViewToDataPoints(toView, pixel, &data, 1)) return 0;
    if (ObjContainsPoint(&data, object)) return 1;
    if (object->kind == kObjCollection && ObjCoversPoint(&data, object)) return 1;
    // Any other outline: within the tolerance, measured in the table's units.
    IntPoint aside{pixel->x + tolerance, pixel->y}, far{};
    if (!XformViewToDataPoints(toView, &aside, &far, 1)) return 0;
    const double reach = std::hypot(static_cast<double>(far.x) - data.x, static_cast<double>(far.y) - data.y);
    IntPoint nearest[2]{};
    const std::int32_t d = ObjHitDistance(object, &data, nearest);
    return d != kHitDistanceNone && d <= reach ? 1 : 0;
}

Flag16 SearchObjectsAt(SearchCursor* state, PwlWindow* window, MapObject* object, const IntRect* rect,
                       const CoordSysRec* rectSys, int selectionLayerOnly, int withCosmetic, int topDown,
                       int first, ObjRef* ref) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !state || !rect) return 0;
    LayerRec* only = selectionLayerOnly ? MapWinSelectionLayer(map) : nullptr;
    MapSearchHit where{};
    if (!MapWinSearchAt(state, nullptr, object, &where, map, rect, rectSys, only, withCosmetic, topDown,
                        first, 0))
        return 0;
    if (ref) *ref = ObjRef{where.layer, where.table};
    return 1;
}

int ToolHitSearch(PwlWindow* window, std::vector<ToolHit>* hits, const IntPoint* pixel, int shift) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !hits || !pixel) return 0;
    hits->clear();
    // Points are found by their symbols, which reach beyond the tolerance.
    IntRect r{};
    RectAroundPoint(&r, pixel, 24, 24);
    SearchCursor cursor{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef where{};
    for (int first = 1; SearchObjectsAt(&cursor, window, &o, &r, nullptr, shift, 1, 1, first, &where);
         first = 0) {
        // Labels are picked by the label tools.
        if (!where.layer || !where.table) continue;
        if (!ObjHitTestDetailed(&where.layer->mapTransform, pixel, &o, kTolerance)) continue;
        hits->push_back(ToolHit{o.rowId, where.layer, where.table, 3});
    }
    ObjFreeData(&o);
    SearchCursorClose(&cursor);
    return static_cast<int>(hits->size());
}

Flag16 ToolPickAt(PwlWindow* window, const IntPoint* pixel, int shift, int cycle, int eventKind, ObjRef* ref,
                  MapObject* object) {
    std::vector<ToolHit> hits;
    if (ToolHitSearch(window, &hits, pixel, shift) == 0) return 0;
    std::size_t chosen = 0;
    if (cycle && window == gLast.window) {
        for (std::size_t i = 0; i < hits.size(); ++i)
            if (SameHit(hits[i], gLast.hit)) {
                chosen = eventKind == 9 ? i : (i + 1) % hits.size();
                break;
            }
    }
    const ToolHit& h = hits[chosen];
    if (object) {
        SearchCursor c{};
        MapObject found;
        InitMapObject(&found, kObjNone);
        bool ok = SearchCursorOpen(&c, h.table) && SearchCursorFetch(&c, h.row, 1, &found, nullptr);
        SearchCursorClose(&c);
        if (!ok) {
            ObjFreeData(&found);
            return 0;
        }
        found.rowId = h.row;
        ObjFreeData(object);
        *object = found;
    }
    gLast.window = window;
    gLast.hit = h;
    if (ref) *ref = ObjRef{h.layer, h.table};
    return 1;
}

Flag16 ObjContainsPoint(const IntPoint* p, const MapObject* o) {
    if (!p || !o) return 0;
    switch (o->kind) {
        case kObjRegion:
            return RectContainsPoint(&o->bounds, p) ? ObjRegionContainsPoint(p, o) : 0;
        case kObjEllipse:
            return RectContainsPoint(&o->bounds, p) ? EllipseContainsPoint(p, o) : 0;
        case kObjRect:
        case kObjRoundRect:
        case kObjFrame:
            return RectContainsPoint(&o->bounds, p);
        case kObjText: {
            // Turned back about the box's lower left corner, the text's own turn.
            const IntRect& b = o->u.text.box;
            const double a = o->u.text.angle * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
            const double dx = double(p->x) - b.x1, dy = double(p->y) - b.y1;
            const double x = dx * ca + dy * sa, y = -dx * sa + dy * ca;
            return x >= 0 && y >= 0 && x <= double(b.x2) - b.x1 && y <= double(b.y2) - b.y1 ? 1 : 0;
        }
        default:
            return 0;
    }
}

Flag16 ObjKindIsPolyOrRegion(int kind) {
    return kind == kObjPolyline || kind == kObjRegion ? 1 : 0;
}

void ToolPickForget(PwlWindow* window) {
    if (!window || gLast.window == window) gLast = LastPick{};
}
