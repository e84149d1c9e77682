/*
 * Finds what lies under a window pixel in stages: a coarse rectangle search over the layers, a
 * finer test of each object it yields, and a merge into one list ordered from the top layer down.
 * Grid cells join that list straight from their raster, without the object search. ToolPickAt
 * takes one hit from the list, reads its row again for the caller and remembers it, so that the
 * next cycling pick can step onward. A window without a map gives no hits, though SearchObjectsAt
 * can still step through a layout.
 */
#include "maptools/toolpick.h"

#include <cmath>
#include <cstdlib>

#include "coordsys/xform.h"
#include "geometry/hittest.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"
#include "maptools/hooks.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "tables/searchcursor.h"

namespace {

constexpr int kTolerance = 3;

// The last pick, for cycling through overlapping objects.
struct LastPick {
    // One record serves all windows, so a pick in another window ends the cycle begun in the
    // first.
    PwlWindow* window = nullptr;
    ToolHit hit{};
} gLast;

// Layer and table are compared by address only, so a remembered hit is never dereferenced and may
// outlive what it points to.
bool SameHit(const ToolHit& a, const ToolHit& b) {
    return a.row == b.row && a.layer == b.layer && a.table == b.table && a.kind == b.kind;
}

// A layer's place from the top of the map (the cosmetic layer above all).
int LayerPlaceFromTop(const MapWinRec* map, const LayerRec* layer) {
    if (layer == map->content->cosmeticLayer) return -1;
    int n = 0;
    for (const LayerRec* l = map->content->layers.first; l; l = l->next, ++n)
        if (l == layer) return n;
    // A layer not in the list counts as lying below the last one.
    return n;
}

// Half the side of a point's symbol in pixels (its size is in points).
int SymbolHalf(const MapObject* o) {
    int size = o->u.point.symbol.size > 0 ? o->u.point.symbol.size : 0;
    // Multiplying first keeps the integer division exact for longer: 18 points give 1728 / 72 / 2
    // = 12 pixels, where 96 / 72 taken first would leave 9.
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
    // The tolerance is turned into table units by converting a second pixel beside the first. Both
    // axes count because the transform may turn: a shift of 30 in x and 40 in y makes a reach of
    // 50.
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
    if (!state || !rect) return 0;
    if (!map) {
        // A layout: the rows of its table over the rectangle (of its pixels).
        const auto step = MapToolsGetHooks()->layoutSearchStep;
        TableRec* table = nullptr;
        // A layout takes its rectangle in pixels only, so one given in a coordinate system ends
        // the search at once, as does a missing hook.
        if (rectSys || !step || !step(state, window, object, rect, first, &table)) return 0;
        if (ref) *ref = ObjRef{nullptr, table};
        return 1;
    }
    LayerRec* only = selectionLayerOnly ? MapWinSelectionLayer(map) : nullptr;
    MapSearchHit where{};
    if (!MapWinSearchAt(state, nullptr, object, &where, map, rect, rectSys, only, withCosmetic, topDown,
                        first, 0))
        return 0;
    if (ref) *ref = ObjRef{where.layer, where.table};
    return 1;
}

Flag16 GridValueAtPick(PwlWindow* window, const ObjRef* ref, const IntPoint* pixel, double* value) {
    if (!MapWinFromWindow(window) || !ref || !ref->layer || !pixel || !LayerIsGrid(ref->layer)) return 0;
    RasterPartRec* part = RasterPartOf(ref->layer->table);
    RasterImageRec* image = ImageOf(part);
    if (!part || !image || part->width <= 0 || part->height <= 0) return 0;
    // The layer's data are the picture's pixels; the middle of the window
    // pixel tells which cell it shows.
    const DPoint at{pixel->x + 0.5, pixel->y + 0.5};
    DPoint cell{};
    if (!XformViewToDataDoubles(&ref->layer->mapTransform, &at, &cell, 1)) return 0;
    // Checked before the casts below, since converting NaN or an out-of-range double to an integer
    // is undefined. In a grid 100 wide, 99.9 falls in cell 99 and 100.0 is outside.
    if (!std::isfinite(cell.x) || !std::isfinite(cell.y) || cell.x < 0 || cell.y < 0 ||
        cell.x >= part->width || cell.y >= part->height)
        return 0;
    return GridCellValue(image, static_cast<std::int32_t>(std::floor(cell.x)),
                         static_cast<std::int32_t>(std::floor(cell.y)), value);
}

int ToolHitSearch(PwlWindow* window, std::vector<ToolHit>* hits, const IntPoint* pixel, int shift,
                  int flags) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !hits || !pixel) return 0;
    hits->clear();
    if (flags & kHitSearchGrids) {
        // Each grid goes before the hits of the layers under it.
        for (LayerRec* l = map->content->layers.first; l; l = l->next) {
            if (!LayerIsGrid(l) || !LayerVisibleAtZoom(l, map->content)) continue;
            const ObjRef ref{l, l->table};
            double v = 0;
            if (!GridValueAtPick(window, &ref, pixel, &v)) continue;
            ToolHit cell{0, l, l->table, kToolHitGridCell, v};
            const int place = LayerPlaceFromTop(map, l);
            auto at = hits->begin();
            while (at != hits->end() && LayerPlaceFromTop(map, at->layer) <= place) ++at;
            hits->insert(at, cell);
        }
        // Only a search for grids alone stops here; flags without the grid bit always reach the
        // object search.
        if (!(flags & kHitSearchObjects)) return static_cast<int>(hits->size());
    }
    // Points are found by their symbols, which reach beyond the tolerance.
    IntRect r{};
    RectAroundPoint(&r, pixel, 24, 24);
    SearchCursor cursor{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef where{};
    // A skipped object still passes through first = 0, so the search moves on instead of starting
    // over. The one object is reused for every step and its data freed once after the loop.
    for (int first = 1; SearchObjectsAt(&cursor, window, &o, &r, nullptr, shift, 1, 1, first, &where);
         first = 0) {
        // Labels are picked by the label tools.
        if (!where.layer || !where.table) continue;
        // The rectangle is only a coarse filter; this test decides whether the pixel really
        // touches the object.
        if (!ObjHitTestDetailed(&where.layer->mapTransform, pixel, &o, kTolerance)) continue;
        const ToolHit hit{o.rowId, where.layer, where.table, kToolHitObject, 0};
        // The object search runs from the top layer down, grids were put in first.
        const int place = LayerPlaceFromTop(map, where.layer);
        // Passing equal places keeps the search order within a layer and puts its objects after
        // its own grid cell. With grid cells at places 0 and 2, an object at place 1 lands between
        // them, and a cosmetic one (-1) goes to the front.
        auto at = hits->begin();
        while (at != hits->end() && LayerPlaceFromTop(map, at->layer) <= place) ++at;
        hits->insert(at, hit);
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
                // The last hit is looked up by identity, as the list may have changed since. Of
                // three hits, index 2 wraps round to 0, and a single hit is simply picked again.
                // If the last hit is gone, the top one is chosen.
                chosen = eventKind == 9 ? i : (i + 1) % hits.size();
                break;
            }
    }
    const ToolHit& h = hits[chosen];
    if (object) {
        SearchCursor c{};
        MapObject found;
        InitMapObject(&found, kObjNone);
        // The hit list keeps only row, layer and table, so the object's data must be read anew. A
        // failed read returns before the caller's object, the reference or the remembered pick is
        // changed.
        bool ok = SearchCursorOpen(&c, h.table) && SearchCursorFetch(&c, h.row, 1, &found, nullptr);
        SearchCursorClose(&c);
        if (!ok) {
            ObjFreeData(&found);
            return 0;
        }
        found.rowId = h.row;
        // The caller's old data is released first, so the object must come in initialised. The
        // fetched data then passes to the caller, which is why it is not freed here.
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
            // The angle is in tenths of a degree, so 1800 is half a turn. The point is turned back
            // instead of the box: at 900, an offset of (0, 5) becomes (5, 0), which lies along the
            // box's width.
            const double a = o->u.text.angle * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
            const double dx = double(p->x) - b.x1, dy = double(p->y) - b.y1;
            const double x = dx * ca + dy * sa, y = -dx * sa + dy * ca;
            return x >= 0 && y >= 0 && x <= double(b.x2) - b.x1 && y <= double(b.y2) - b.y1 ? 1 : 0;
        }
        default:
            // Open kinds such as polylines hold no point; ObjHitTestDetailed goes on to measure
            // their distance instead.
            return 0;
    }
}

Flag16 ObjKindIsPolyOrRegion(int kind) {
    return kind == kObjPolyline || kind == kObjRegion ? 1 : 0;
}

void ToolPickForget(PwlWindow* window) {
    // A null window clears the record whatever it holds. Clearing on close matters because a later
    // window at the same address would otherwise match the old pick.
    if (!window || gLast.window == window) gLast = LastPick{};
}
