// What the frame asks of map windows for events and the status bar: the
// status bar's panes and layer list, the wheel and middle-button moves of the
// view, and where a program's tool click lies.
#include "mapwin/mapkindevents.h"

#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapview.h"

namespace {

MapWinRec* KindRec(PwlWindow* map) {
    return map ? MapWinFromWindow(map) : nullptr;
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

// One wheel notch: half the view width in, twice the width out, about the
// pointer: the place under it stays under it (a notch from over the frame,
// off the map, zooms about the view's centre).
void MapKindWheel(PwlWindow* map, void*, std::int32_t notch, int h, int v) {
    MapWinRec* rec = KindRec(map);
    if (!rec || !(rec->content->zoom > 0)) return;
    MapContent* content = rec->content;
    const double oldZoom = content->zoom;
    DPoint centre{(content->view.x1 + content->view.x2) / 2, (content->view.y1 + content->view.y2) / 2};
    IntRect client{};
    MapWinClientRect(map, &client);
    const bool atPointer = h >= client.x1 && h < client.x2 && v >= client.y1 && v < client.y2;
    DPoint under{};
    if (atPointer) {
        MapWinPixelToMap(content, h, v, &under);
        const double k = notch > 0 ? 0.5 : 2;
        centre = DPoint{under.x + (centre.x - under.x) * k, under.y + (centre.y - under.y) * k};
    }
    const double width = notch > 0 ? oldZoom / 2 : oldZoom * 2;
    if (!atPointer || !MapWinSetZoom(rec, width, content->distanceUnits.unit, &centre, 0)) {
        MapWinSetZoom(rec, width, content->distanceUnits.unit, &centre, 1);
        return;
    }
    // The zoom may have been held to its limits, and a longitude/latitude
    // map's scale follows the centre's latitude: the view moves so that the
    // place is under the pointer again.
    DPoint now{};
    MapWinPixelToMap(content, h, v, &now);
    centre = DPoint{centre.x + under.x - now.x, centre.y + under.y - now.y};
    MapWinSetViewByCenter(rec, &centre, content->zoom, 1, 0);
}

Flag16 MapKindToolPointFacts(PwlWindow*, void* record, int h, int v, double* a, double* b) {
    if (!record) return 0;
    DPoint at{};
    MapWinPixelToMap(static_cast<const MapWinRec*>(record)->content, h, v, &at);
    *a = at.x;
    *b = at.y;
    return 1;
}
