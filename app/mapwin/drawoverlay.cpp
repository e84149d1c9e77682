#include "mapwin/drawoverlay.h"

#include <algorithm>

#include "coordsys/xform.h"
#include "geometry/mapobject.h"
#include "mapwin/mapclip.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "tables/searchcursor.h"

Flag16 MapWinDrawOverlayLayer(LayerRec* overlay, const PwlRect* rect, PwlWindow* window) {
    if (!overlay || !rect || !window || !LayerTableStillOpen(overlay)) return 0;
    const CoordTransform* xf = MapLayerXform(overlay);
    IntRect view{rect->left, rect->top, rect->right, rect->bottom}, data{};
    XformViewToDataRect(xf, &view, &data);
    if (data.x1 > data.x2) std::swap(data.x1, data.x2);
    if (data.y1 > data.y2) std::swap(data.y1, data.y2);
    SearchCursor cursor;
    if (!SearchCursorOpenArea(&cursor, overlay->table, &data, nullptr, 0, xf)) {
        SearchCursorClose(&cursor);
        return 1;  // a table without objects draws nothing
    }
    const int arrows = (overlay->flags & kLayerArrows) ? 1 : 0;
    const int centroids = (overlay->flags & kLayerCentroids) ? 1 : 0;
    const int nodes = (overlay->flags & kLayerNodes) ? 1 : 0;
    // Drawn over the picture: clipped by the clip object, with no region of its own.
    MapClipWork clip{};
    MapClipBegin(window, overlay->map, &clip, 0);
    MapObject o;
    InitMapObject(&o, kObjNone);
    while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
        MapRowStyle style = ObjDrawStyleOf(&o);
        MapDrawStyledObject(&o, window, overlay, &clip, xf, &style, arrows, centroids, nodes, 0);
    }
    ObjFreeData(&o);
    MapClipEnd(window, &clip);
    SearchCursorClose(&cursor);
    return 1;
}

void MapWinDrawOverlay(PwlWindow* window) {
    MapWinRec* rec = MapSysIsValid(window) ? MapWinFromWindow(window) : nullptr;
    if (!rec || !rec->overlayLayer) return;
    IntRect c{};
    MapWinClientRect(window, &c);
    PwlRect client{static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x1),
                   static_cast<std::int16_t>(c.y2), static_cast<std::int16_t>(c.x2)};
    MapWinDrawOverlayLayer(rec->overlayLayer, &client, window);
}

void MapWinOverlayRedraw(PwlWindow* window, const PwlRect* client) {
    MapWinRec* rec = MapSysIsValid(window) ? MapWinFromWindow(window) : nullptr;
    if (!rec || !rec->overlayLayer || !client) return;
    MapWinDrawOverlayLayer(rec->overlayLayer, client, window);
}
