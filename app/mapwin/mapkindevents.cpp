// What the frame asks of map windows for events and the status bar: the
// status bar's panes and layer list, the wheel and middle-button moves of the
// view, and where a program's tool click lies.
#include "mapwin/mapkindevents.h"

#include "mapwin/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapview.h"
#include "mapwin/ruler.h"

namespace {

// The tools whose entered points make a wheel zoom in at the pointer.
enum : int {
    kWheelToolPolyline = 2,
    kWheelToolPolygon = 3,
    kWheelToolRuler = 16,
    kWheelToolPolygonSelect = 26,
    kWheelToolScript = 27,
};

MapWinRec* KindRec(PwlWindow* map) {
    return map ? MapWinFromWindow(map) : nullptr;
}

// A tool half-way through entering points keeps its place: the zoom in
// centres on the pointer.
bool WheelAtPointer() {
    const MapWinHooks* h = MapWinGetHooks();
    int tool = h->toolCurrent ? h->toolCurrent() : 0;
    switch (tool) {
        case kWheelToolPolyline:
        case kWheelToolPolygon:
        case kWheelToolPolygonSelect:
        case kWheelToolScript:
            return h->toolPointCount && h->toolPointCount() > 0;
        case kWheelToolRuler:
            return RulerSegmentCount() > 0;
        default:
            return false;
    }
}

}  // namespace

std::int16_t MapKindLayerEditable(PwlWindow* map, std::int32_t index) {
    MapWinRec* rec = KindRec(map);
    LayerRec* layer = rec ? LayerListNth(&rec->content->layers, index) : nullptr;
    return layer && LayerIsEditable(layer) ? 1 : 0;
}

std::int32_t MapKindEditableLayer(PwlWindow* map) {
    MapWinRec* rec = KindRec(map);
    if (!rec || !rec->content->editableLayer) return -1;
    if (rec->content->editableLayer == rec->content->cosmeticLayer) return 0;
    for (int i = 0; i < rec->content->layerCount; ++i)
        if (LayerListNth(&rec->content->layers, i) == rec->content->editableLayer) return i + 1;
    return -1;
}

std::int32_t MapKindDisplayMode(PwlWindow* map) {
    MapWinRec* rec = KindRec(map);
    return rec ? rec->statusMode : 1;
}

void MapKindStatusPanes(PwlWindow* map) {
    if (MapWinRec* rec = KindRec(map)) MapWinStatusLayerText(rec);
}

double MapKindViewWidth(PwlWindow* map, void*) {
    MapWinRec* rec = KindRec(map);
    return rec ? rec->content->zoom : 0;
}

void MapKindPanBy(PwlWindow* map, void*, double vertical, double horizontal) {
    if (MapWinRec* rec = KindRec(map))
        MapWinPanBy(rec, vertical, horizontal, rec->content->distanceUnits.unit, 0);
}

// One wheel notch: half the view width in (centred on the pointer while a
// tool enters points), twice the width out at the view's centre.
void MapKindWheel(PwlWindow* map, void*, std::int32_t notch, int h, int v) {
    const bool in = notch > 0, atPoint = in && WheelAtPointer();
    MapWinRec* rec = KindRec(map);
    if (!rec || !(rec->content->zoom > 0)) return;
    DPoint centre{(rec->content->view.x1 + rec->content->view.x2) / 2,
                  (rec->content->view.y1 + rec->content->view.y2) / 2};
    if (atPoint) MapWinPixelToMap(rec->content, h, v, &centre);
    double width = in ? rec->content->zoom / 2 : rec->content->zoom * 2;
    MapWinSetZoom(rec, width, rec->content->distanceUnits.unit, &centre, 1);
}

Flag16 MapKindToolPointFacts(PwlWindow*, void* record, int h, int v, double* a, double* b) {
    if (!record) return 0;
    DPoint at{};
    MapWinPixelToMap(static_cast<const MapWinRec*>(record)->content, h, v, &at);
    *a = at.x;
    *b = at.y;
    return 1;
}
