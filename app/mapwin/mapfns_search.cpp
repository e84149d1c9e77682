// The map searches (SearchPoint, SearchRect, SearchRadius) and their result
// lists, one per running application and one for the session, read by
// SearchInfo and by automation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "kestrel_lib/fnargs.h"
#include "mapwin/mapfns.h"
#include "mapwin/mapfnsimpl.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Most recent hit first.
std::map<const AppRec*, std::vector<SearchResultItem>>& Lists() {
    // A function-local static, built on the first call and shared by the functions below that
    // store, read or drop results. The AppRec pointer serves only as a key here and is not
    // dereferenced.
    static std::map<const AppRec*, std::vector<SearchResultItem>> lists;
    return lists;
}

// What a walk over an object carries: the point and tolerance in data coordinates, and the answer.
// hit is set but not cleared by the callbacks, so start it false; one Near can then serve several
// walks in a row, as for the parts of a collection.
struct Near {
    DPoint p;
    double tolerance;
    bool hit;
};

// Projects p onto the segment and clamps the parameter to its ends. With a (0,0), b (10,0) and p
// (13,4), t is 1.3, clamped to 1, so the distance is measured to b and is 5. A segment of no
// length gives t 0, the distance to a. The coordinates are widened to double before subtracting,
// so large ones cannot overflow.
double SegmentDistance(const DPoint& p, const IntPoint& a, const IntPoint& b) {
    const double ax = a.x, ay = a.y, dx = b.x - ax, dy = b.y - ay;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy));
}

// The answer is left in n->hit, which the callers read; the return value only tells the walker
// whether a hit is still wanted.
Flag16 NearSegment(const IntPoint* a, const IntPoint* b, void* user) {
    auto* n = static_cast<Near*>(user);
    if (SegmentDistance(n->p, *a, *b) <= n->tolerance) n->hit = true;
    return n->hit ? 0 : 1;
}

Flag16 NearNode(const IntPoint* a, void* user) {
    auto* n = static_cast<Near*>(user);
    if (std::hypot(n->p.x - a->x, n->p.y - a->y) <= n->tolerance) n->hit = true;
    return n->hit ? 0 : 1;
}

// Tests kinds that have no interior, by outline or nodes alone. Any other kind gives false, so
// closed kinds must be handled before coming here, as PointHits does.
bool OpenKindNear(const MapObject* o, Near* n) {
    switch (o->kind) {
        case kObjPoint: {
            IntPoint q{o->u.point.x, o->u.point.y};
            NearNode(&q, n);
            return n->hit;
        }
        case kObjMultipoint:
            ObjForEachNode(o, NearNode, n);
            return n->hit;
        case kObjLine:
        case kObjPolyline:
            ObjForEachSegment(o, NearSegment, n);
            return n->hit;
        // An arc is tested as the chain of straight segments between its computed nodes. Fewer
        // than two nodes leave no segment and no hit. The handle is freed after the loop, once
        // nodes is no longer read, and a hit must not return before that.
        case kObjArc: {
            MemHandle h = nullptr;
            IntPoint* nodes = nullptr;
            std::int32_t count = ObjCurveToNodes(o, ObjGetCurveResolution(), &h, &nodes);
            for (std::int32_t i = 0; i + 1 < count && !n->hit; ++i) NearSegment(&nodes[i], &nodes[i + 1], n);
            if (h) FreeHandle(&h);
            return n->hit;
        }
        default:
            return false;
    }
}

// An object under the point: a closed kind containing it, or any kind whose
// outline comes within the tolerance of it (all in data coordinates).
bool PointHits(const MapObject* o, const DPoint& p, double tolerance) {
    // The covering test takes whole coordinates, so the point is rounded for it; the distance
    // tests keep the unrounded p.
    IntPoint ip{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
    Near n{p, tolerance, false};
    // The covering test answers first, then the polyline and multipoint parts, either of which may
    // be absent, are tried with the tolerance.
    if (o->kind == kObjCollection) {
        if (ObjCoversPoint(&ip, o)) return true;
        const MapObject* line = ObjCollPart(o, kObjPolyline);
        const MapObject* points = ObjCollPart(o, kObjMultipoint);
        return (line && OpenKindNear(line, &n)) || (points && OpenKindNear(points, &n));
    }
    if (o->kind == kObjText) {
        if (ObjCoversPoint(&ip, o)) return true;
        std::int16_t lineKind = 0;
        GetObjectAttribute(o, kAttrTextLabelLine, &lineKind);
        if (lineKind) {  // a label line from the box to its end point
            IntPoint c{};
            RectCenter(&o->u.text.box, &c);
            return SegmentDistance(p, o->u.text.lineEnd, c) <= tolerance;
        }
        return false;
    }
    if (ObjCoversPoint(&ip, o)) return true;
    // The inside was ruled out just above, so this catches a point slightly outside the edge. The
    // range test relies on the closed kinds lying together in the enum from kObjRect to
    // kObjEllipse.
    if (o->kind == kObjRegion || (o->kind >= kObjRect && o->kind <= kObjEllipse)) {
        ObjForEachSegment(o, NearSegment, &n);
        return n.hit;
    }
    return OpenKindNear(o, &n);
}

// The centroid of an object in the map's pixel coordinates inside the area
// (mode 1 the rectangle, 2 the ellipse inside it).
bool CentroidInside(const MapObject* o, const LayerRec* layer, const DRect& area, int mode) {
    // An object whose centroid cannot be found is not a hit. The area must be normalized, since
    // the edge tests expect x1 <= x2 and y1 <= y2; points on an edge count as inside.
    IntPoint c{};
    if (!ObjGetCentroid(o, &c)) return false;
    DPoint v{};
    XformDataToViewPointsD(&layer->mapTransform, &c, &v, 1);
    if (v.x < area.x1 || v.x > area.x2 || v.y < area.y1 || v.y > area.y2) return false;
    if (mode == 1) return true;
    // Offsets from the centre are scaled by the half axes. In an area from (0,0) to (20,10), a
    // centroid at (19,9) gives 0.9 and 0.8, a sum of squares of 1.45, so it is in the rectangle
    // but not the ellipse. A flat area is refused first, as it would divide by zero.
    const double rx = (area.x2 - area.x1) / 2, ry = (area.y2 - area.y1) / 2;
    if (rx <= 0 || ry <= 0) return false;
    const double dx = (v.x - (area.x1 + rx)) / rx, dy = (v.y - (area.y1 + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Data point and tolerance of a point search on one layer: the square spans
// two pixel steps, so half its side is one pixel.
void PointInData(const LayerRec* layer, const DPoint& pixel, const IntRect& square, double tolerancePixels,
                 DPoint* p, double* tol) {
    // The transform may flip an axis, hence the normalizing before the sides are measured. The
    // longer side counts: a square that becomes 600 by 500 data units gives a tolerance of 300 for
    // one pixel.
    XformViewToDataDoubles(&layer->mapTransform, &pixel, p, 1);
    IntRect d{};
    XformViewToDataRect(&layer->mapTransform, &square, &d);
    RectNormalize(&d);
    *tol = std::max(d.x2 - d.x1, d.y2 - d.y1) / 2.0 * tolerancePixels;
}

}  // namespace

Flag16 MapWinSearchPixels(MapWinRec* rec, int mode, double x1, double y1, double x2, double y2,
                          double tolerancePixels, int seamless, std::vector<MapPixelHit>* hits) {
    if (!rec) return 0;
    return MapContentSearchPixels(rec->content, static_cast<MapLabelState*>(rec->labelState), mode, x1, y1,
                                  x2, y2, tolerancePixels, seamless, hits);
}

// Searches in two stages: MapContentSearchAt proposes objects near a whole-pixel rectangle, then
// PointHits or CentroidInside decides. hits is emptied first and filled in the order found.
// Finding nothing still returns 1; 0 means that map or hits was null.
Flag16 MapContentSearchPixels(const MapContent* map, MapLabelState* labels, int mode, double x1, double y1,
                              double x2, double y2, double tolerancePixels, int seamless,
                              std::vector<MapPixelHit>* hits) {
    if (!map || !hits) return 0;
    hits->clear();
    const DPoint point{x1, y1};
    IntRect square{};
    DRect area{};
    if (mode == 0) {
        const std::int32_t px = static_cast<std::int32_t>(std::lround(x1));
        const std::int32_t py = static_cast<std::int32_t>(std::lround(y1));
        square = IntRect{px - 1, py - 1, px + 1, py + 1};
    } else {
        area = DRect{x1, y1, x2, y2};
        DRectNormalize(&area);
        // Rounded outward so that the candidate rectangle covers the whole area: 10.2 to 19.6
        // becomes 10 to 20. The exact test later uses the unrounded area.
        square = IntRect{
            static_cast<std::int32_t>(std::floor(area.x1)), static_cast<std::int32_t>(std::floor(area.y1)),
            static_cast<std::int32_t>(std::ceil(area.x2)), static_cast<std::int32_t>(std::ceil(area.y2))};
    }
    SearchCursor cursor{}, sheet{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    MapSearchHit hit{};
    LayerRec* pointLayer = nullptr;
    DPoint dataPoint{};
    double tolerance = 0;
    // restart is 1 for the first call only. It is cleared in the loop's step, so the continue
    // below clears it too; otherwise the search would begin again.
    for (int restart = 1; MapContentSearchAt(&cursor, seamless ? &sheet : nullptr, &o, &hit, map, labels,
                                             &square, nullptr, nullptr, 1, 1, restart, 0);
         restart = 0) {
        LayerRec* layer = hit.layer;
        if (!layer || !hit.table) continue;
        bool take;
        if (mode == 0) {
            // Each layer has its own transform, so the data point and tolerance are worked out
            // again when the layer changes and reused while it stays the same.
            if (layer != pointLayer) {
                PointInData(layer, point, square, tolerancePixels, &dataPoint, &tolerance);
                pointLayer = layer;
            }
            take = PointHits(&o, dataPoint, tolerance);
        } else {
            take = CentroidInside(&o, layer, area, mode);
        }
        if (take) hits->push_back(MapPixelHit{layer, hit.table, o.rowId});
    }
    // One object is reused for all candidates and freed here, so the loop must not return early.
    ObjFreeData(&o);
    return 1;
}

// points holds two numbers for mode 0 and four for the other modes. If the window is not a map or
// points is null, the application's earlier list stays as it was; otherwise it is replaced, even
// by an empty one.
Flag16 SearchAtPosition(PwlWindow* window, const double* points, int mode, AppRec* app, std::int32_t* count) {
    if (count) *count = 0;
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || !points) {
        ReportError(kSevError, kMsgNotMap, "1");
        return 0;
    }
    std::vector<SearchResultItem>& list = Lists()[app];
    list.clear();
    // Current coordinates to the map's pixel coordinates.
    DPoint pts[2] = {{points[0], points[1]}, {mode ? points[2] : points[0], mode ? points[3] : points[1]}};
    MapFnsCurrentToMap(rec, pts, 2);
    CSysCoordsToInternalD(pts, pts, &rec->content->coordSys, 2);
    std::vector<MapPixelHit> hits;
    MapWinSearchPixels(rec, mode, pts[0].x, pts[0].y, pts[1].x, pts[1].y, 1.0, 0, &hits);
    // Each hit goes in at the front: the last found is the first item.
    for (auto h = hits.rbegin(); h != hits.rend(); ++h) {
        TableRec* table = h->layer->table;
        std::int32_t row = TableFindDerivedRow(table, h->row, nullptr);
        // Hits without a row in the layer's table are dropped, so the count can be smaller than
        // the number of hits.
        if (row <= 0) continue;
        SearchResultItem item{};
        item.rowId = row;
        item.table = table;
        StrCopyBounded(item.tableName, table->alias, sizeof item.tableName);
        list.push_back(item);
    }
    if (count) *count = static_cast<std::int32_t>(list.size());
    return 1;
}

// n counts from 0 here, while SearchInfo counts from 1. find is used because operator[] would add
// an empty list for an application that has none. out may be null to test only whether the item
// exists.
Flag16 SearchResultAt(AppRec* app, int n, SearchResultItem* out) {
    auto it = Lists().find(app);
    if (it == Lists().end() || n < 0 || n >= static_cast<int>(it->second.size())) return 0;
    if (out) *out = it->second[static_cast<std::size_t>(n)];
    return 1;
}

int SearchResultCount(AppRec* app) {
    auto it = Lists().find(app);
    return it == Lists().end() ? 0 : static_cast<int>(it->second.size());
}

// With all set, app is ignored and the session's list goes too.
void SearchResultsFree(AppRec* app, int all) {
    if (all)
        Lists().clear();
    else
        Lists().erase(app);
}

Flag16 BiSearchFns(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    PwlWindow* window = nullptr;
    MapWinRec* rec = nullptr;
    if (!MapFnsMapArg(call, 1, &window, &rec, true)) return 0;
    // Room for four numbers after the window argument: argument k lands in v[k - 2], so the call
    // may have at most five arguments.
    double v[4] = {0, 0, 0, 0};
    for (int k = 2; k <= call.argc; ++k)
        if (!FnArgDouble(call, k, &v[k - 2])) return 0;
    const int mode = call.Id() == 2838 ? 0 : call.Id() == 2839 ? 1 : 2;
    std::int32_t count = 0;
    if (!SearchAtPosition(window, v, mode, RunningApp(), &count)) return 0;
    return FnSetInt(call.Result(), count);
}

Flag16 BiSearchInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t n = 0;
    std::int16_t attribute = 0;
    if (!FnArgInt(call, 1, &n)) return 0;
    if (!FnArgSmallInt(call, 2, &attribute)) return 0;
    AppRec* app = RunningApp();
    const int count = SearchResultCount(app);
    if (count == 0) {
        ReportError(kSevError, kMsgNoSearchResults);
        return 0;
    }
    SearchResultItem item{};
    // Item 1 is the last object found, because the list was filled in reverse. An empty list was
    // reported separately above, whatever n was.
    if (n < 1 || n > count || !SearchResultAt(app, n - 1, &item)) return FnOutOfRange(call, 1);
    switch (attribute) {
        case 1:
            return FnSetText(call.Result(), item.tableName);
        case 2:
            return FnSetInt(call.Result(), item.rowId);
        default:
            return FnOutOfRange(call, 2);
    }
}
