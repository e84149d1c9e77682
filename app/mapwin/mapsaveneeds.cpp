// What closing a map window would lose that only a workspace keeps.
#include "mapwin/mapsaveneeds.h"

#include "core/basics.h"
#include "mapwin/labeledit.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// Answers whether closing a map window would lose themes, edited labels or cosmetic objects,
// leaving out what the preferences say not to ask about. MapWinSaveNeeds goes through the layers
// and stops at the first for which MapLayerSaveNeeds finds something, then asks about the cosmetic
// objects by themselves. Whether those are already kept shows in a change stamp:
// MapWinMarkCosmeticSaved stores the present one, and CosmeticNeedsSave compares it later.
bool AskAbout(int offset) {
    std::int16_t v = 0;
    PrefsGet(&v, 4, offset, sizeof v);
    return v != 0;
}

// 0 means that there is no table to read a stamp from; CosmeticNeedsSave likewise takes a stored 0
// as never saved.
std::uint32_t CosmeticStamp(const MapWinRec* rec) {
    TableRec* t = rec && rec->content->cosmeticLayer ? rec->content->cosmeticLayer->table : nullptr;
    const BaseTableRec* base = t && t->baseCount > 0 ? t->bases[0] : nullptr;
    return base ? base->changeStamp : 0;
}

}  // namespace

Flag16 CosmeticNeedsSave(TableRec* table, MapWinRec* rec) {
    if (!rec || !AskAbout(46) || !rec->content->cosmeticLayer || !rec->content->cosmeticLayer->table)
        return 0;
    // One layer of another table is enough to keep the window open, and the cosmetic objects with
    // it.
    if (table)
        for (LayerRec* l = rec->content->layers.first; l; l = l->next)
            if (LayerGetTable(l) != table) return 0;
    if (!TableHasPendingEdit(rec->content->cosmeticLayer->table)) return 0;
    return rec->content->cosmeticSavedStamp != 0 && rec->content->cosmeticSavedStamp == CosmeticStamp(rec)
               ? 0
               : 1;
}

void MapWinMarkCosmeticSaved(MapWinRec* rec) {
    if (rec) rec->content->cosmeticSavedStamp = CosmeticStamp(rec);
}

Flag16 MapLayerSaveNeeds(MapWinRec* rec, LayerRec* layer, ThemeRec** theme, int* themeIndex, int* labels,
                         int* cosmetic) {
    if (theme) *theme = nullptr;
    if (themeIndex) *themeIndex = 0;
    if (labels) *labels = 0;
    if (cosmetic) *cosmetic = 0;
    if (!rec || !layer) return 0;
    bool any = false;
    if (AskAbout(50)) {
        int index = 0;
        for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
            // Layers without a theme count too, so the index is the place in the whole layer list.
            ++index;
            ThemeRec* t = l->theme;
            // A theme of the selection is gone with the selection anyway.
            if (!t || t->s.table != LayerGetTable(layer) || ThemeGetSavedFlag(t) ||
                (t->s.chartFlags & kThmChartSelection))
                continue;
            if (theme) *theme = t;
            if (themeIndex) *themeIndex = index;
            any = true;
            break;
        }
    }
    if (AskAbout(48) && LayerHasEditedLabels(layer) && LayerLabelEditsUnsaved(layer)) {
        if (labels) *labels = 1;
        any = true;
    }
    // Reported for the last layer alone, so that a caller going through the layers meets the
    // cosmetic objects once.
    if (layer == rec->content->layers.last && CosmeticNeedsSave(nullptr, rec)) {
        if (cosmetic) *cosmetic = 1;
        any = true;
    }
    return any ? 1 : 0;
}

// Asked for one table: only the layers of that table count.
int MapWinSaveNeeds(PwlWindow* map, TableRec* table, int, int, int) {
    MapWinRec* rec = map ? MapWinFromWindow(map) : nullptr;
    if (!rec) return 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        // A theme layer is passed over because its theme is found from the layer of the table it
        // is over.
        if (l->theme || (table && LayerGetTable(l) != table)) continue;
        ThemeRec* theme = nullptr;
        int index = 0, labels = 0, cosmetic = 0;
        if (MapLayerSaveNeeds(rec, l, &theme, &index, &labels, &cosmetic)) return 1;
    }
    // Reached also when the map has no layers or its last one was passed over above.
    return CosmeticNeedsSave(table, rec) ? 1 : 0;
}
