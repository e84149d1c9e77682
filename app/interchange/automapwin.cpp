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
#include "docwins/winexport.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "interchange/services.h"
#include "kestrel/menustmt.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapfns.h"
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

// Automation's RunMenuCommand takes the road of the language's Run Menu Command.
void PostCommand(int id) {
    PostMenuCommand(id);
}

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
    *x = (rec->content->view.x1 + rec->content->view.x2) / 2;
    *y = (rec->content->view.y1 + rec->content->view.y2) / 2;
    *zoom = rec->content->zoom;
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
    return MapWinSetViewByCenter(rec, &c, rec->content->zoom, 0, 1);
}

Flag16 SetZoom(std::int32_t id, double zoom) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    return MapWinSetZoom(rec, zoom, rec->content->distanceUnits.unit, nullptr, 0);
}

Flag16 Redraw(std::int32_t id, std::int32_t width, std::int32_t height) {
    PwlWindow* w = nullptr;
    if (!Map(id, &w)) return 0;
    // The window's own picture is owed (a shown window paints it); the
    // picture drawn now is the one the next export at the image's size
    // writes, which then takes it as it is.
    MapWinRedraw(w);
    const WinExportOptionsScope options(w, w);
    return MapWinRenderForExport(w, width, height);
}

Flag16 PixelToCoords(std::int32_t id, std::int32_t px, std::int32_t py, double* x, double* y) {
    PwlWindow* w = nullptr;
    MapWinRec* rec = Map(id, &w);
    if (!rec) return 0;
    DPoint p{};
    MapWinPixelToMap(rec->content, px, py, &p);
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
        CSysDatumOf(&rec->content->coordSys, &datum);
        CSysGeoToRawUnits(&p, &datum, &p, &rec->content->coordSys, 1);
    } else {
        CSysRawUnitsToLonLat(&p, &p, &rec->content->coordSys, 1);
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
    // The road of Save Window: the window's export options hold for the file.
    const IntRect size{0, 0, std::max(width, 0), std::max(height, 0)};
    return WinExportRender(w, w, &size, 0, 0, path, format, 0, 1);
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
    MapWinMapToPixel(rec->content, &a, &pixels.x1, &pixels.y1);
    MapWinMapToPixel(rec->content, &b, &pixels.x2, &pixels.y2);
    // A point hit comes within 1.5 pixels; seamless tables are searched sheet by sheet.
    std::vector<MapPixelHit> found;
    if (!MapWinSearchPixels(rec, mode, pixels.x1, pixels.y1, pixels.x2, pixels.y2, 1.5, 1, &found)) return 0;
    if (!found.empty()) {
        *hits = new (std::nothrow) AutoSearchHit[found.size()];
        if (!*hits) return 0;
    }
    // The most recent hit comes first.
    std::size_t n = 0;
    for (auto f = found.rbegin(); f != found.rend(); ++f, ++n) {
        AutoSearchHit& h = (*hits)[n];
        h = AutoSearchHit{};
        h.table = f->table;
        h.tableSerial = f->table->openSerial;
        h.rowId = TableFindDerivedRow(f->table, f->row, nullptr);
        if (h.rowId <= 0) h.rowId = f->row;
        StrCopyBounded(h.alias, f->table->alias, sizeof h.alias);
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
    CSysAdjustLineLength(&a, &b, &rec->content->coordSys, length,
                         static_cast<std::int16_t>(rec->content->distanceUnits.unit),
                         CSysGetUnits(&rec->content->coordSys),
                         static_cast<std::int16_t>(rec->content->distanceType), &kind, 0, axis == 0 ? 1 : 0);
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
    TableRec* table = rec->content->cosmeticLayer ? rec->content->cosmeticLayer->table : nullptr;
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (base && base->edit) {
        TableRollback(base);
        MapWinRedraw(w);
    }
    return 1;
}

}  // namespace

const InterchangeServices& InterchangeProgramServices() {
    static const InterchangeServices services{
        PostCommand, FrontWindow,   WindowKind, Resize, GetView, CenterAt,     SetZoom,
        Redraw,      PixelToCoords, Convert,    Export, Search,  AdjustLength, ClearCosmetic,
    };
    return services;
}
