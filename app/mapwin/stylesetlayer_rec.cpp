// Layer legend style lists over the map's own layer records.
#include <cstdlib>
#include <cstring>

#include "frame/notify.h"
#include "frame/tablefacts.h"
#include "frame/winreg.h"
#include "geometry/mapobject.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/styleset.h"
#include "mapwin/stylesetlayer.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// The cosmetic flag is tested first, so a cosmetic layer stays cosmetic even if it has a theme;
// otherwise a non-null theme pointer decides between theme and vector.
std::int16_t LegendKindOf(const LayerRec* layer) {
    if (layer->flags & kLayerCosmetic) return kLegendLayerCosmetic;
    return layer->theme ? kLegendLayerTheme : kLegendLayerVector;
}

// Reads a layer, runs one legend routine on it, and keeps the list it leaves.
template <typename F>
auto WithLegendLayer(const LayerRec* layer, F f) {
    LegendLayerRec l{};
    LegendLayerEntries e{};
    LegendLayerFromLayer(layer, &l, &e);
    // With a null layer the routine still runs, on an all-zero record. Its result must not point
    // into the record or the entries, as both are gone when this returns.
    auto result = f(&l);
    // The routine may build, replace or free the list on the temporary record, so the pointer is
    // copied back even for a const layer; otherwise the layer would keep a stale one.
    if (layer) const_cast<LayerRec*>(layer)->legendItems = l.legendItems;
    LegendLayerEntriesFree(&e);
    return result;
}

}  // namespace

// The output is cleared first, so a null layer leaves an empty record. The legend list is shared
// by pointer, not copied. Passing null for entries leaves the theme fields at zero.
void LegendLayerFromLayer(const LayerRec* layer, LegendLayerRec* out, LegendLayerEntries* entries) {
    *out = LegendLayerRec{};
    if (entries) *entries = LegendLayerEntries{};
    if (!layer) return;
    out->sourceTable = LayerGetSourceTable(layer);
    out->displayMode = layer->displayMode;
    out->kind = LegendKindOf(layer);
    LayerGetName(layer, out->name, sizeof out->name);
    // Keeps the name terminated even when it fills the whole array.
    out->name[sizeof out->name - 1] = 0;
    out->globalLinePen = layer->globalLinePen;
    out->globalBorderPen = layer->globalBorderPen;
    out->globalBrush = layer->globalBrush;
    out->globalFont = layer->globalFont;
    out->globalSymbol = layer->globalSymbol;
    out->legendItems = static_cast<StyleListRec*>(layer->legendItems);
    const ThemeRec* theme = layer->theme;
    if (entries && theme && theme->s.entries && theme->s.n >= 0) {
        // The theme's n is the index of its last entry, not a count: n = 3 copies entries 0 to 3,
        // four in all, and n = 0 still copies one.
        const auto n = static_cast<std::size_t>(theme->s.n + 1);
        entries->symbols = static_cast<SymbolStyle*>(std::calloc(n, sizeof(SymbolStyle)));
        entries->flags = static_cast<std::uint32_t*>(std::calloc(n, sizeof(std::uint32_t)));
        // If either allocation fails both are released, and the record goes on with a theme entry
        // count of 0 and its other fields filled.
        if (!entries->symbols || !entries->flags) {
            LegendLayerEntriesFree(entries);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            entries->symbols[i] = theme->s.entries[i].styles.symbol;
            entries->flags[i] = theme->s.entries[i].flags;
        }
        entries->count = static_cast<std::int32_t>(n);
        out->themeEntryCount = entries->count;
        out->themeSymbols = entries->symbols;
        out->themeEntryFlags = entries->flags;
    }
}

// Clearing the struct after the frees lets it be passed here again, since freeing null does
// nothing.
void LegendLayerEntriesFree(LegendLayerEntries* entries) {
    if (!entries) return;
    std::free(entries->symbols);
    std::free(entries->flags);
    *entries = LegendLayerEntries{};
}

StyleListRec* LayerRecLegendItemsSync(LayerRec* layer, const ExprItem* item) {
    // A null layer ends here, unlike the yes/no questions below, which are put to an empty record.
    if (!layer) return nullptr;
    return WithLegendLayer(layer, [item](LegendLayerRec* l) { return LayerLegendItemsSync(l, item); });
}

void LayerRecLegendItemsFree(LayerRec* layer) {
    if (!layer || !layer->legendItems) return;
    // Only the list is touched: the layer's table may be closed already.
    LegendLayerRec l{};
    l.legendItems = static_cast<StyleListRec*>(layer->legendItems);
    LayerLegendItemsFree(&l);
    // The free worked on a temporary record, so the layer's own pointer has to be cleared
    // separately.
    layer->legendItems = nullptr;
}

Flag16 LayerRecGlobalStylesShown(const LayerRec* layer) {
    return WithLegendLayer(layer, [](LegendLayerRec* l) { return LayerGlobalStylesShown(l); });
}

Flag16 LayerRecHasObjects(const LayerRec* layer) {
    return WithLegendLayer(layer, [](LegendLayerRec* l) { return LayerHasObjects(l); });
}

Flag16 LayerRecHasShields(const LayerRec* layer) {
    return WithLegendLayer(layer, [](LegendLayerRec* l) { return LayerHasShields(l); });
}

Flag16 LayerRecUsesBitmapSymbols(const LayerRec* layer) {
    return WithLegendLayer(layer, [](LegendLayerRec* l) { return LayerUsesBitmapSymbols(l); });
}

Flag16 MapWinMarkLegendsForTable(MapWinRec* map, TableRec* table) {
    PwlWindow* window = map ? map->window : nullptr;
    int kind = 0;
    // MapSysKindData fills in the kind before the comma's right side compares it. A map without a
    // window passes this test.
    if (!map || !table || (window && (MapSysKindData(window, &kind), kind != kWinKindMap))) return 0;
    const BaseTableRec* base = BaseTableOf(table);
    // A table the close prompt is settling goes: its legends are not built again.
    if (TableIsCurrentTarget(base)) return 1;
    auto mark = [&](LayerRec* layer) {
        if (!layer || !layer->legendItems) return;
        TableRec* source = LayerGetSourceTable(layer);
        if (!source) return;
        // The direct comparison still finds the table's own layers when it has no base table.
        const bool derives = source == table || (base && TableDerivesFrom(source, base));
        if (derives) RecSetWord1(static_cast<StyleListRec*>(layer->legendItems), 1);
    };
    for (LayerRec* l = map->content->layers.first; l; l = l->next) mark(l);
    // The cosmetic layer is not reached through the linked chain, so it is marked separately; the
    // lambda ignores a null one.
    mark(map->content->cosmeticLayer);
    return 1;
}
