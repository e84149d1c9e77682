// What the frame asks of map windows through its hooks: what a close would lose.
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

// Asked for one table: only the layers of that table count.
int SaveNeeds(PwlWindow* map, TableRec* table, int, int, int) {
    MapWinRec* rec = Rec(map);
    if (!rec) return 0;
    for (LayerRec* l = rec->layers.first; l; l = l->next) {
        if (l->theme || (table && LayerGetTable(l) != table)) continue;
        ThemeRec* theme = nullptr;
        int index = 0, labels = 0, cosmetic = 0;
        if (MapLayerSaveNeeds(map, rec, l, &theme, &index, &labels, &cosmetic)) return 1;
    }
    return CosmeticNeedsSave(table, rec) ? 1 : 0;
}

}  // namespace

void MapWinFrameHooksInstall(int on) {
    FrameHooks h = *FrameGetHooks();
    h.mapSaveNeeds = on ? SaveNeeds : nullptr;
    FrameSetHooks(&h);
}
