/*
 * Answers a mouse press of the info tool by collecting what lies under the pixel and handing it to
 * the Info window. Objects and grid cells come from the general hit search. Layers that show a web
 * map are queried one by one, and the text they return is turned into hits through a callback.
 * Both lists go on together, so the window decides in one place how to show them.
 */
#include "maptools/infotool.h"

#include <algorithm>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/strings.h"
#include "frame/winwrap.h"
#include "maptools/infowin.h"
#include "maptools/toolpick.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "raster/rastertable.h"
#include "tables/tablerec.h"

namespace {

struct InfoWmsLines {
    LayerRec* layer;
    std::vector<InfoHit>* out;
};

// Turns a text from the server into a hit of its own. There is no row behind it, so gridCell is
// set: the window then shows the text as it stands and does not evaluate a label.
void InfoWmsLine(const char* text, void* data) {
    auto* d = static_cast<InfoWmsLines*>(data);
    InfoHit hit{};
    hit.layer = d->layer;
    hit.table = d->layer->table;
    if (hit.table) StrCopyBounded(hit.tableName, hit.table->alias, sizeof hit.tableName);
    StrCopyBounded(hit.value, text, sizeof hit.value);
    hit.gridCell = 1;
    d->out->push_back(hit);
}

// The feature information of each web map shown at the click: its server
// asked what lies under the pixel of a picture of the window's view.
void InfoWmsHits(PwlWindow* window, const IntPoint& pixel, std::vector<InfoHit>* out) {
    MapWinRec* map = MapWinFromWindow(window);
    PwlRect client{};
    WinGetClientRect(window, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (!map || width <= 0 || height <= 0) return;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        if (!LayerIsWmsImage(l) || !LayerVisibleAtZoom(l, map->content)) continue;
        RasterPartRec* part = RasterPartOf(l->table);
        if (!part) continue;
        const DPoint corners[2] = {{static_cast<double>(client.left), static_cast<double>(client.top)},
                                   {static_cast<double>(client.right), static_cast<double>(client.bottom)}};
        DPoint inner[2], world[2];
        if (!XformViewToDataDoubles(&l->mapTransform, corners, inner, 2)) continue;
        CSysInternalToCoordsD(inner, world, &part->def.coordSys, 2);
        // The view's top left corner need not be the lowest corner in coordinates, so the box is
        // rebuilt from the smaller and larger values.
        const DRect box{std::min(world[0].x, world[1].x), std::min(world[0].y, world[1].y),
                        std::max(world[0].x, world[1].x), std::max(world[0].y, world[1].y)};
        InfoWmsLines lines{l, out};
        // The pixel is made relative to the client corner, because the box and the picture size
        // cover just the client area.
        RasterWmsFeatureInfo(part, &box, width, height, pixel.x - client.left, pixel.y - client.top,
                             InfoWmsLine, &lines);
    }
}

}  // namespace

void InfoToolEvent(PwlWindow* window, PwlEvent* event) {
    if (MapUiEventKind(event) != kMapUiMouseDown) return;
    CursorBeginWait();
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    std::vector<ToolHit> hits;
    const IntPoint pixel{h, v};
    ToolHitSearch(window, &hits, &pixel, 0, kHitSearchObjects | kHitSearchGrids);
    std::vector<InfoHit> lines;
    InfoWmsHits(window, pixel, &lines);
    InfoWinShowHits(window, hits, &lines);
}
