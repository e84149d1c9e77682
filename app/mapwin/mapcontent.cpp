// The map's content as a value of its own: made, held and freed with its
// layers, whether a window shows it or not.
#include "mapwin/mapcontent.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "mapwin/mapclip.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// Every content made and not yet freed (a handful: one a map window or legend).
std::vector<MapContent*>& LiveContents() {
    static std::vector<MapContent*> live;
    return live;
}

}  // namespace

MapContent* MapContentCreate() {
    auto* c = new (std::nothrow) MapContent;
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
    CSysInitPlain(&c->coordSys);
    c->zoom = 1.0;
    c->holders = 1;
    try {
        LiveContents().push_back(c);
    } catch (const std::bad_alloc&) {
        delete c;
        return nullptr;
    }
    return c;
}

MapContent* MapContentHold(MapContent* content) {
    if (content) ++content->holders;
    return content;
}

Flag16 MapContentFreeLayer(LayerRec** layer) {
    if (!layer || !*layer) return 0;
    LayerRec* l = *layer;
    // The cosmetic table belongs to the layer; the tables of other layers to their users.
    // A session's Close All may have closed it first.
    if ((l->flags & kLayerCosmetic) && LayerTableStillOpen(l) && l->table->tableClass == kClassCosmetic)
        CloseTable(l->table);
    // The theme of a theme layer belongs to the layer in the map.
    if (l->theme) ThmFreeHandle(&l->theme);
    LayerFree(nullptr, l);
    *layer = nullptr;
    return 1;
}

void MapContentReleaseLayers(MapContent* c) {
    if (!c) return;
    if (c->cosmeticLayer) MapContentFreeLayer(&c->cosmeticLayer);
    // The animation layer is kept apart from the list and goes with the content.
    if (c->overlayLayer) MapContentFreeLayer(&c->overlayLayer);
    while (c->layers.first) {
        LayerRec* l = c->layers.first;
        c->layers.first = l->next;
        MapContentFreeLayer(&l);
    }
    c->layers.last = nullptr;
    c->layerCount = 0;
    c->editableLayer = c->imageLayer = nullptr;
    if (c->clip) MapWinClipFree(&c->clip);
}

void MapContentFree(MapContent** content) {
    if (!content || !*content) return;
    MapContent* c = *content;
    *content = nullptr;
    if (--c->holders > 0) return;
    auto& live = LiveContents();
    live.erase(std::remove(live.begin(), live.end(), c), live.end());
    MapContentReleaseLayers(c);
    delete c;
}

Flag16 MapContentIsLive(const MapContent* content) {
    const auto& live = LiveContents();
    return content && std::find(live.begin(), live.end(), content) != live.end() ? 1 : 0;
}

int MapContentLiveCount() {
    return static_cast<int>(LiveContents().size());
}

MapContent* MapContentLiveAt(int index) {
    const auto& live = LiveContents();
    return index >= 0 && index < static_cast<int>(live.size()) ? live[static_cast<std::size_t>(index)]
                                                               : nullptr;
}

Flag16 MapContentDropTable(MapContent* content, const TableRec* table) {
    if (!content || !table) return 0;
    bool removed = false;
    for (LayerRec* l = content->layers.first; l;) {
        LayerRec* next = l->next;
        if (l->table && (l->table == table || !LayerTableStillOpen(l))) {
            LayerListRemove(&content->layers, l);
            --content->layerCount;
            if (l == content->editableLayer) content->editableLayer = nullptr;
            if (l == content->imageLayer) content->imageLayer = nullptr;
            if (!LayerTableStillOpen(l)) {
                l->table = nullptr;
                l->baseTable = nullptr;
            }
            MapContentFreeLayer(&l);
            removed = true;
        }
        l = next;
    }
    if (content->overlayLayer && content->overlayLayer->table == table)
        MapContentFreeLayer(&content->overlayLayer);
    return removed ? 1 : 0;
}

double MapContentStyleScale(const MapContent* content) {
    return content && content->styleScale != 0 ? content->styleScale : 1.0;
}

void MapContentSetStyleScale(MapContent* content, double scale) {
    if (content) content->styleScale = scale == 1.0 ? 0 : scale;
}

MapViewport MapViewportOfSize(std::int32_t width, std::int32_t height) {
    return MapViewport{IntRect{0, 0, std::max<std::int32_t>(width, 1), std::max<std::int32_t>(height, 1)}};
}
