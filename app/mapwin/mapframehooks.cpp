// What the frame asks of map windows: the status bar's panes and layer list, the wheel
// and middle-button moves of the view, and what a close would lose.
#include "frame/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsaveneeds.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "mapwin/ruler.h"
#include "tables/rowfetch.h"

namespace {

MapWinRec* Rec(PwlWindow* map) {
    return map ? MapWinFromWindow(map) : nullptr;
}

std::int32_t LayerCount(PwlWindow* map) {
    MapWinRec* rec = Rec(map);
    return rec ? rec->layerCount : 0;
}

const char* LayerName(PwlWindow* map, std::int32_t index) {
    // The status popup copies each name before asking for the next.
    static char name[64];
    MapWinRec* rec = Rec(map);
    LayerRec* layer = rec ? LayerListNth(&rec->layers, index) : nullptr;
    if (!layer) return nullptr;
    LayerGetName(layer, name, sizeof name);
    return name;
}

std::int16_t LayerEditable(PwlWindow* map, std::int32_t index) {
    MapWinRec* rec = Rec(map);
    LayerRec* layer = rec ? LayerListNth(&rec->layers, index) : nullptr;
    return layer && LayerIsEditable(layer) ? 1 : 0;
}

std::int32_t EditableLayer(PwlWindow* map) {
    MapWinRec* rec = Rec(map);
    if (!rec || !rec->editableLayer) return -1;
    if (rec->editableLayer == rec->cosmeticLayer) return 0;
    for (int i = 0; i < rec->layerCount; ++i)
        if (LayerListNth(&rec->layers, i) == rec->editableLayer) return i + 1;
    return -1;
}

std::int32_t DisplayMode(PwlWindow* map) {
    MapWinRec* rec = Rec(map);
    return rec ? rec->statusMode : 1;
}

void StatusPanes(PwlWindow* map) {
    if (MapWinRec* rec = Rec(map)) MapWinStatusLayerText(map, rec);
}

double ViewWidth(PwlWindow* map, void*) {
    MapWinRec* rec = Rec(map);
    return rec ? rec->zoom : 0;
}

void PanBy(PwlWindow* map, void*, double vertical, double horizontal) {
    if (MapWinRec* rec = Rec(map)) MapWinPanBy(map, rec, vertical, horizontal, rec->distanceUnits.unit, 0);
}

// One wheel notch: half the view width in (centred on the point when asked),
// twice the width out at the view's centre.
void ZoomStep(PwlWindow* window, int direction, int atPoint, int h, int v) {
    MapWinRec* rec = Rec(window);
    if (!rec || !(rec->zoom > 0)) return;
    DPoint centre{(rec->view.x1 + rec->view.x2) / 2, (rec->view.y1 + rec->view.y2) / 2};
    if (direction > 0 && atPoint) MapWinPixelToMap(rec, h, v, &centre);
    double width = direction > 0 ? rec->zoom / 2 : rec->zoom * 2;
    MapWinSetZoom(window, rec, width, rec->distanceUnits.unit, &centre, 1);
}

}  // namespace

void MapWinFrameHooksInstall(int on) {
    FrameHooks h = *FrameGetHooks();
    h.mapLayerCount = on ? LayerCount : nullptr;
    h.mapLayerName = on ? LayerName : nullptr;
    h.mapLayerEditable = on ? LayerEditable : nullptr;
    h.mapEditableLayer = on ? EditableLayer : nullptr;
    h.mapDisplayMode = on ? DisplayMode : nullptr;
    h.mapStatusPanes = on ? StatusPanes : nullptr;
    h.mapViewWidth = on ? ViewWidth : nullptr;
    h.mapPanBy = on ? PanBy : nullptr;
    h.zoomStep = on ? ZoomStep : nullptr;
    // A repaint from the off-screen buffer loses the ruler's marks: they go back on top.
    h.redrawExtras = on ? RulerWindowRedraw : nullptr;
    // The ruler's measured segments decide whether the wheel pans while it is the tool.
    h.rulerSegmentCount = on ? RulerSegmentCount : nullptr;
    FrameSetHooks(&h);
}
