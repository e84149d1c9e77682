/*
 * Finds the overlay layer's objects that touch a pixel rectangle and draws them straight onto the
 * target. MapWinDrawOverlay works out the client area and passes it to MapWinOverlayRedraw, which
 * sets up the window's own view and calls MapWinDrawOverlayLayer, where the search and the drawing
 * happen. An output's render can call that last one with its own context.
 */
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

Flag16 MapWinDrawOverlayLayer(const MapRenderCtx* rc, LayerRec* overlay, const PwlRect* rect) {
    PwlWindow* window = rc ? rc->draw : nullptr;
    // 0 means that an argument or the target is missing or the layer's table is closed; a search
    // that finds nothing still gives 1.
    if (!overlay || !rect || !window || !LayerTableStillOpen(overlay)) return 0;
    const CoordTransform* xf = MapLayerXform(rc, overlay);
    IntRect view{rect->left, rect->top, rect->right, rect->bottom}, data{};
    XformViewToDataRect(xf, &view, &data);
    // The transform can turn an axis round, so the corners are put in ascending order before the
    // search.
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
    MapClipBegin(rc, &clip, 0);
    MapObject o;
    // One object is reused for every row, so it is set up once before the loop and its data freed
    // once after it.
    InitMapObject(&o, kObjNone);
    while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
        MapRowStyle style = ObjDrawStyleOf(&o);
        MapDrawStyledObject(&o, window, overlay, &clip, xf, &style, arrows, centroids, nodes, 0);
    }
    ObjFreeData(&o);
    MapClipEnd(&clip);
    SearchCursorClose(&cursor);
    return 1;
}

void MapWinDrawOverlay(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec || !MapSysIsValid(window) || !rec->content->overlayLayer) return;
    IntRect c{};
    MapWinClientRect(window, &c);
    // Here y goes before x, unlike in IntRect, and the values are narrowed to 16 bits.
    PwlRect client{static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x1),
                   static_cast<std::int16_t>(c.y2), static_cast<std::int16_t>(c.x2)};
    MapWinOverlayRedraw(window, &client);
}

void MapWinOverlayRedraw(PwlWindow* window, const PwlRect* client) {
    // Checked again because the frame also calls this directly; the window must be valid before
    // its record is fetched.
    MapWinRec* rec = MapSysIsValid(window) ? MapWinFromWindow(window) : nullptr;
    if (!rec || !rec->content->overlayLayer || !client) return;
    // Over the window's own picture: its own view and transforms.
    const MapRenderCtx own = MapRenderCtxOwnScreen(rec->content, MapWinViewport(rec), window, nullptr);
    MapWinDrawOverlayLayer(&own, rec->content->overlayLayer, client);
}
