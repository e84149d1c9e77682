// The map window behind the automation map generator.
#include "interchange/automapwin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "coordsys/xform.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "interchange/layer.h"
#include "mapwin/mapexport.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

MapWinRec* Map(std::int32_t id, PwlWindow** window) {
    *window = MapWinFromId(id);
    return MapWinFromWindow(*window);
}

std::int32_t FrontWindow() {
    return MapWinIdOf(MapWinLastWindow());
}

int WindowKind(std::int32_t id) {
    PwlWindow* w = MapWinFromId(id);
    int kind = 0;
    if (w) MapSysKindData(w, &kind);
    return kind;
}

Flag16 Resize(std::int32_t id, std::int32_t* width, std::int32_t* height) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    // The window keeps its size; exports are drawn at the size asked for.
    int cw = 0, ch = 0;
    MapSysClientSize(w, &cw, &ch);
    if (*width <= 0) *width = cw;
    if (*height <= 0) *height = ch;
    return 1;
}

Flag16 GetView(std::int32_t id, double* x, double* y, double* zoom, std::int32_t* width,
               std::int32_t* height) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    *x = (rec->view.x1 + rec->view.x2) / 2;
    *y = (rec->view.y1 + rec->view.y2) / 2;
    *zoom = rec->zoom;
    int cw = 0, ch = 0;
    MapSysClientSize(w, &cw, &ch);
    *width = cw;
    *height = ch;
    return 1;
}

Flag16 CenterAt(std::int32_t id, double x, double y) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    DPoint c{x, y};
    return MapWinSetViewByCenter(w, rec, &c, rec->zoom, 0, 1);
}

Flag16 SetZoom(std::int32_t id, double zoom) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    return MapWinSetZoom(w, rec, zoom, rec->distanceUnits.unit, nullptr, 0);
}

Flag16 Redraw(std::int32_t id) {
    PwlWindow* w = nullptr;
    if (!Map(id, &w)) return 0;
    MapWinRedraw(w);
    return 1;
}

Flag16 PixelToCoords(std::int32_t id, std::int32_t px, std::int32_t py, double* x, double* y) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    DPoint p{};
    MapWinPixelToMap(rec, px, py, &p);
    *x = p.x;
    *y = p.y;
    return 1;
}

Flag16 Convert(std::int32_t id, int project, double* x, double* y) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    DPoint p{*x, *y};
    if (project) {
        DatumRec datum{};
        CSysDatumOf(&rec->coordSys, &datum);
        CSysGeoToRawUnits(&p, &datum, &p, &rec->coordSys, 1);
    } else {
        CSysRawUnitsToLonLat(&p, &p, &rec->coordSys, 1);
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    *x = p.x;
    *y = p.y;
    return 1;
}

Flag16 Export(std::int32_t id, const char* path, int format, std::int32_t width, std::int32_t height,
              const char* copyright) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    if (copyright && *copyright) MapWinSetCaption(rec, copyright);
    return MapWinExportImage(w, path, format, width, height);
}

// The nearest distance from a point to an object's nodes and segments, in
// the object's integer coordinates.
struct NearWalk {
    DPoint p;
    double best;
};

Flag16 NearNode(const IntPoint* a, void* user) {
    auto* w = static_cast<NearWalk*>(user);
    w->best = std::min(w->best, std::hypot(a->x - w->p.x, a->y - w->p.y));
    return 1;
}

Flag16 NearSegment(const IntPoint* a, const IntPoint* b, void* user) {
    auto* w = static_cast<NearWalk*>(user);
    double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
    double len = dx * dx + dy * dy;
    double t = len > 0 ? ((w->p.x - a->x) * dx + (w->p.y - a->y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    w->best = std::min(w->best, std::hypot(a->x + t * dx - w->p.x, a->y + t * dy - w->p.y));
    return 1;
}

bool IsClosedKind(int kind) {
    return kind == kObjRegion || kind == kObjRect || kind == kObjRoundRect || kind == kObjEllipse ||
           kind == kObjCollection;
}

// A point search hit: a closed object holding the point, or one whose line
// work comes within the tolerance (both in the layer's integer coordinates).
bool HitsPoint(const MapObject& o, const DPoint& p, double tolerance) {
    IntPoint ip{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
    if (IsClosedKind(o.kind) && ObjCoversPoint(&ip, &o)) return true;
    if (o.kind == kObjText) {
        IntRect b = o.bounds;
        RectNormalize(&b);
        if (ip.x >= b.x1 && ip.x <= b.x2 && ip.y >= b.y1 && ip.y <= b.y2) return true;
    }
    NearWalk w{p, HUGE_VAL};
    ObjForEachNode(&o, NearNode, &w);
    ObjForEachSegment(&o, NearSegment, &w);
    return w.best <= tolerance;
}

// An area search hit: the object's centroid inside the rectangle, or for
// mode 2 inside the ellipse inscribed in it (both in window pixels).
bool HitsArea(const MapObject& o, const CoordTransform* t, const DRect& pixels, int mode) {
    IntPoint c{};
    if (!ObjGetCentroid(&o, &c)) return false;
    DPoint in{static_cast<double>(c.x), static_cast<double>(c.y)}, at = in;
    XformDataToViewDoubles(t, &in, &at, 1);
    if (at.x < pixels.x1 || at.x > pixels.x2 || at.y < pixels.y1 || at.y > pixels.y2) return false;
    if (mode != 2) return true;
    double rx = (pixels.x2 - pixels.x1) / 2, ry = (pixels.y2 - pixels.y1) / 2;
    if (rx <= 0 || ry <= 0) return false;
    double nx = (at.x - (pixels.x1 + rx)) / rx, ny = (at.y - (pixels.y1 + ry)) / ry;
    return nx * nx + ny * ny <= 1.0;
}

Flag16 Search(std::int32_t id, int mode, double x1, double y1, double x2, double y2, AutoSearchHit** hits,
              std::int32_t* count) {
    if (hits) *hits = nullptr;
    if (count) *count = 0;
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec || !hits || !count) return 0;
    DPoint a{x1, y1}, b{x2, y2};
    DRect pixels{};
    MapWinMapToPixel(rec, &a, &pixels.x1, &pixels.y1);
    MapWinMapToPixel(rec, &b, &pixels.x2, &pixels.y2);
    DRectNormalize(&pixels);
    IntRect square{};
    if (mode == 0) {
        // A point: the 3 by 3 pixels round it.
        IntPoint c{static_cast<std::int32_t>(std::lround(pixels.x1)),
                   static_cast<std::int32_t>(std::lround(pixels.y1))};
        square = IntRect{c.x - 1, c.y - 1, c.x + 1, c.y + 1};
    } else {
        square = IntRect{static_cast<std::int32_t>(std::floor(pixels.x1)),
                         static_cast<std::int32_t>(std::floor(pixels.y1)),
                         static_cast<std::int32_t>(std::ceil(pixels.x2)),
                         static_cast<std::int32_t>(std::ceil(pixels.y2))};
    }
    std::vector<AutoSearchHit> found;
    SearchCursor cursor{}, sheet{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    MapSearchHit hit{};
    for (int restart = 1;
         MapWinSearchAt(&cursor, &sheet, &o, &hit, rec, &square, nullptr, nullptr, 1, 1, restart, 0);
         restart = 0) {
        if (!hit.layer || !hit.table) continue;
        const CoordTransform* t = &hit.layer->mapTransform;
        bool take = false;
        if (mode == 0) {
            DPoint at{pixels.x1, pixels.y1}, data = at;
            XformViewToDataDoubles(t, &at, &data, 1);
            IntRect near{};
            XformViewToDataRect(t, &square, &near);
            RectNormalize(&near);
            // Half the side of the three pixels, the square spanning two pixel steps.
            double tolerance =
                std::max(static_cast<double>(near.x2) - near.x1, static_cast<double>(near.y2) - near.y1) *
                0.75;
            take = HitsPoint(o, data, tolerance);
        } else {
            take = HitsArea(o, t, pixels, mode);
        }
        if (!take) continue;
        AutoSearchHit h{};
        h.table = hit.table;
        h.rowId = TableFindDerivedRow(hit.table, o.rowId, nullptr);
        if (h.rowId <= 0) h.rowId = o.rowId;
        StrCopyBounded(h.alias, hit.table->alias, sizeof h.alias);
        found.push_back(h);
    }
    ObjFreeData(&o);
    // The most recent hit comes first.
    std::reverse(found.begin(), found.end());
    if (!found.empty()) {
        *hits = new (std::nothrow) AutoSearchHit[found.size()];
        if (!*hits) return 0;
        std::copy(found.begin(), found.end(), *hits);
    }
    *count = static_cast<std::int32_t>(found.size());
    return 1;
}

// From (x, y) along one axis until the segment is `length` long in the
// window's distance unit.
Flag16 AdjustLength(std::int32_t id, int axis, double x, double y, double length, double* endX,
                    double* endY) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec || !endX || !endY || !std::isfinite(length)) return 0;
    DPoint a{x, y}, b{x, y};
    std::int16_t kind = 0;
    CSysAdjustLineLength(&a, &b, &rec->coordSys, length, static_cast<std::int16_t>(rec->distanceUnits.unit),
                         CSysGetUnits(&rec->coordSys), static_cast<std::int16_t>(rec->distanceType), &kind, 0,
                         axis == 0 ? 1 : 0);
    if (!std::isfinite(b.x) || !std::isfinite(b.y)) return 0;
    *endX = b.x;
    *endY = b.y;
    return 1;
}

// Discarding the cosmetic table's pending edits empties the layer.
Flag16 ClearCosmetic(std::int32_t id) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    TableRec* table = rec->cosmeticLayer ? rec->cosmeticLayer->table : nullptr;
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (base && base->edit) {
        TableRollback(base);
        MapWinRedraw(w);
    }
    return 1;
}

}  // namespace

void InterchangeMapHooksInstall() {
    InterchangeHooks h = InterchangeGetHooks();
    if (!h.frontWindow) h.frontWindow = &FrontWindow;
    if (!h.windowKind) h.windowKind = &WindowKind;
    h.mapResize = &Resize;
    h.mapGetView = &GetView;
    h.mapCenterAt = &CenterAt;
    h.mapSetZoom = &SetZoom;
    h.mapRedraw = &Redraw;
    h.mapPixelToCoords = &PixelToCoords;
    h.mapConvert = &Convert;
    h.mapExport = &Export;
    h.mapSearch = &Search;
    h.mapAdjustLength = &AdjustLength;
    h.mapClearCosmetic = &ClearCosmetic;
    InterchangeSetHooks(&h);
}

void InterchangeMapHooksRemove() {
    InterchangeHooks h = InterchangeGetHooks();
    if (h.frontWindow == &FrontWindow) h.frontWindow = nullptr;
    if (h.windowKind == &WindowKind) h.windowKind = nullptr;
    h.mapResize = nullptr;
    h.mapGetView = nullptr;
    h.mapCenterAt = nullptr;
    h.mapSetZoom = nullptr;
    h.mapRedraw = nullptr;
    h.mapPixelToCoords = nullptr;
    h.mapConvert = nullptr;
    h.mapExport = nullptr;
    h.mapSearch = nullptr;
    h.mapAdjustLength = nullptr;
    h.mapClearCosmetic = nullptr;
    InterchangeSetHooks(&h);
}
