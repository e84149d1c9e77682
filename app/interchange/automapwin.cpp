// The map behind the automation map generator: the content a workspace's map
// window showed, held by the generator; through the window while it shows
// it, on the generator's own viewport (its image) once no window does.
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
#include "mapwin/labellists.h"
#include "mapwin/mapcontent.h"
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
#include "winkinds/winkind.h"

namespace {

// Automation's RunMenuCommand takes the road of the language's Run Menu Command.
void PostCommand(int id) {
    PostMenuCommand(id);
}

std::int32_t FrontWindow() {
    return MapWinIdOf(MapWinLastWindow());
}

int KindOfWindow(std::int32_t id) {
    PwlWindow* w = MapWinFromId(id);
    int kind = 0;
    if (w) MapSysKindData(w, &kind);
    return kind;
}

MapContent* HoldMapContent(std::int32_t id) {
    PwlWindow* w = MapWinFromId(id);
    int kind = 0;
    if (w) MapSysKindData(w, &kind);
    MapWinRec* rec = kind == kWinKindMap ? MapWinFromWindow(w) : nullptr;
    return rec ? MapContentHold(rec->content) : nullptr;
}

void LetMapContentGo(MapContent* content) {
    // Only a content this program holds (a test's stand-in is not one).
    if (MapContentIsLive(content)) MapContentFree(&content);
}

// The map window that still shows the held content, or null.
MapWinRec* ShowingWindow(const AutoMapRef& m, PwlWindow** window = nullptr) {
    PwlWindow* w = m.window ? MapWinFromId(m.window) : nullptr;
    MapWinRec* rec = w ? MapWinFromWindow(w) : nullptr;
    if (!rec || rec->content != m.content) return nullptr;
    if (window) *window = w;
    return rec;
}

// The generator's own viewport: its image.
MapViewport ImageViewport(const AutoMapRef& m) {
    return MapViewportOfSize(m.width, m.height);
}

Flag16 Resize(const AutoMapRef& m, std::int32_t* width, std::int32_t* height) {
    if (!m.content) return 0;
    PwlWindow* w = nullptr;
    int cw = m.width, ch = m.height;
    // The window keeps its size; exports are drawn at the size asked for.
    if (ShowingWindow(m, &w)) MapSysClientSize(w, &cw, &ch);
    if (*width <= 0) *width = cw;
    if (*height <= 0) *height = ch;
    return 1;
}

Flag16 GetView(const AutoMapRef& m, double* x, double* y, double* zoom, std::int32_t* width,
               std::int32_t* height) {
    const MapContent* c = m.content;
    if (!c) return 0;
    *x = (c->view.x1 + c->view.x2) / 2;
    *y = (c->view.y1 + c->view.y2) / 2;
    *zoom = c->zoom;
    PwlWindow* w = nullptr;
    int cw = m.width, ch = m.height;
    if (ShowingWindow(m, &w)) MapSysClientSize(w, &cw, &ch);
    *width = cw;
    *height = ch;
    return 1;
}

Flag16 CenterAt(const AutoMapRef& m, double x, double y) {
    if (!m.content) return 0;
    DPoint c{x, y};
    if (MapWinRec* rec = ShowingWindow(m)) return MapWinSetViewByCenter(rec, &c, m.content->zoom, 0, 1);
    return MapViewSetByCenter(m.content, ImageViewport(m), &c, m.content->zoom, 1);
}

Flag16 SetZoom(const AutoMapRef& m, double zoom) {
    if (!m.content) return 0;
    if (MapWinRec* rec = ShowingWindow(m))
        return MapWinSetZoom(rec, zoom, m.content->distanceUnits.unit, nullptr, 0);
    return MapViewSetZoom(m.content, ImageViewport(m), zoom, m.content->distanceUnits.unit, nullptr);
}

Flag16 Redraw(const AutoMapRef& m, std::int32_t width, std::int32_t height) {
    if (!m.content) return 0;
    PwlWindow* w = nullptr;
    // A content no window shows keeps no picture: its export draws it.
    if (!ShowingWindow(m, &w)) return 1;
    // The window's own picture is owed (a shown window paints it); the
    // picture drawn now is the one the next export at the image's size
    // writes, which then takes it as it is.
    MapWinRedraw(MapWinFromWindow(w));
    const WinExportOptionsScope options(w, w);
    return MapWinRenderForExport(MapWinFromWindow(w), width, height);
}

Flag16 PixelToCoords(const AutoMapRef& m, std::int32_t px, std::int32_t py, double* x, double* y) {
    if (!m.content) return 0;
    DPoint p{};
    MapWinPixelToMap(m.content, px, py, &p);
    *x = p.x;
    *y = p.y;
    return 1;
}

Flag16 Convert(const AutoMapRef& m, int project, double* x, double* y) {
    const MapContent* c = m.content;
    if (!c) return 0;
    DPoint p{*x, *y};
    if (project) {
        DatumRec datum{};
        CSysDatumOf(&c->coordSys, &datum);
        CSysGeoToRawUnits(&p, &datum, &p, &c->coordSys, 1);
    } else {
        CSysRawUnitsToLonLat(&p, &p, &c->coordSys, 1);
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    *x = p.x;
    *y = p.y;
    return 1;
}

Flag16 Export(const AutoMapRef& m, const char* path, int format, std::int32_t width, std::int32_t height,
              const char* copyright) {
    if (!m.content) return 0;
    PwlWindow* w = nullptr;
    if (MapWinRec* rec = ShowingWindow(m, &w)) {
        if (copyright && *copyright) MapWinSetCaption(rec, copyright);
        // The road of Save Window: the window's export options hold for the file.
        const IntRect size{0, 0, std::max(width, 0), std::max(height, 0)};
        return WinExportRender(w, w, &size, 0, 0, path, format, 0, 1);
    }
    // The content on its own, at the image's size.
    return MapContentExportFile(m.content, path, format, width > 0 ? width : m.width,
                                height > 0 ? height : m.height, 0, copyright);
}

Flag16 Search(const AutoMapRef& m, int mode, double x1, double y1, double x2, double y2, AutoSearchHit** hits,
              std::int32_t* count) {
    if (hits) *hits = nullptr;
    if (count) *count = 0;
    if (!m.content || !hits || !count) return 0;
    MapWinRec* rec = ShowingWindow(m);
    DPoint a{x1, y1}, b{x2, y2};
    DRect pixels{};
    MapWinMapToPixel(m.content, &a, &pixels.x1, &pixels.y1);
    MapWinMapToPixel(m.content, &b, &pixels.x2, &pixels.y2);
    // A point hit comes within 1.5 pixels; seamless tables are searched sheet
    // by sheet. A shown map's placed labels take part.
    std::vector<MapPixelHit> found;
    MapLabelState* labels = rec ? static_cast<MapLabelState*>(rec->labelState) : nullptr;
    if (!MapContentSearchPixels(m.content, labels, mode, pixels.x1, pixels.y1, pixels.x2, pixels.y2, 1.5, 1,
                                &found))
        return 0;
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
// map's distance unit.
Flag16 AdjustLength(const AutoMapRef& m, int axis, double x, double y, double length, double* endX,
                    double* endY) {
    const MapContent* c = m.content;
    if (!c || !endX || !endY || !std::isfinite(length)) return 0;
    DPoint a{x, y}, b{x, y};
    std::int16_t kind = 0;
    CSysAdjustLineLength(&a, &b, &c->coordSys, length, static_cast<std::int16_t>(c->distanceUnits.unit),
                         CSysGetUnits(&c->coordSys), static_cast<std::int16_t>(c->distanceType), &kind, 0,
                         axis == 0 ? 1 : 0);
    if (!std::isfinite(b.x) || !std::isfinite(b.y)) return 0;
    *endX = b.x;
    *endY = b.y;
    return 1;
}

// Discarding the cosmetic table's pending edits empties the layer.
Flag16 ClearCosmetic(const AutoMapRef& m) {
    const MapContent* c = m.content;
    if (!c) return 0;
    TableRec* table = c->cosmeticLayer ? c->cosmeticLayer->table : nullptr;
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (base && base->edit) {
        TableRollback(base);
        PwlWindow* w = nullptr;
        if (ShowingWindow(m, &w)) MapWinRedraw(MapWinFromWindow(w));
    }
    return 1;
}

}  // namespace

const InterchangeServices& InterchangeProgramServices() {
    static const InterchangeServices services{
        PostCommand, FrontWindow, KindOfWindow, HoldMapContent, LetMapContentGo, Resize,
        GetView,     CenterAt,    SetZoom,      Redraw,         PixelToCoords,   Convert,
        Export,      Search,      AdjustLength, ClearCosmetic,
    };
    return services;
}
