// The map window behind the automation map generator.
#include "interchange/automapwin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "interchange/layer.h"
#include "mapwin/mapexport.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"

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
    InterchangeSetHooks(&h);
}
