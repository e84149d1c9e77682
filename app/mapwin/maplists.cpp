// Layer lists of map windows: copies, look-ups by index and table, removal
// with theme layers, map-wide tests and walks over theme layers.
#include "mapwin/maplists.h"

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/strings.h"
#include "frame/notify.h"
#include "geometry/idset.h"
#include "mapwin/hooks.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapview.h"
#include "mapwin/seamlesslayer.h"
#include "mapwin/stylesetlayer.h"
#include "res/msgids.h"
#include "tables/idfile.h"
#include "tables/mappart.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// The notification that a theme layer's legend frame went away.
constexpr std::int32_t kNotifyFrameLayerGone = 36;

// Goes by LayerIsNumbered and not by the theme pointer, because a grid layer can hold a theme as
// well.
bool IsThemeLayer(const LayerRec* l) {
    return LayerIsNumbered(l) != 0;
}

// The theme's own table decides; the layer's table stands in when there is no theme or the theme
// gives no table.
bool ThemeHolds(const LayerRec* layer, const TableRec* table) {
    const TableRec* themed = layer->theme ? ThmGetTable(layer->theme) : nullptr;
    if (!themed) themed = layer->table;
    return themed == table;
}

}  // namespace

void LayerListFree(LayerList* list) {
    if (!list) return;
    while (list->first) {
        LayerRec* l = list->first;
        // The head moves on before the record is freed, so the list never points at a freed layer.
        list->first = l->next;
        l->next = nullptr;
        LayerFree(nullptr, l);
    }
    list->last = nullptr;
}

// Copies one layer, not a list. The label and hotlink parts are allocated only if the source has
// them; with a null source both are allocated and the new layer is returned without anything
// copied into it.
Flag16 LayerListCopy(const LayerCopyArgs* a) {
    if (!a || !a->handle || !a->copy) return 0;
    const LayerRec* s = a->source;
    int withLabel = !s || s->labelState ? 1 : 0;
    int withHotlink = !s || s->hotlink ? 1 : 0;
    if (!LayerAllocEx(a->handle, a->copy, withLabel, withHotlink)) return 0;
    if (!s) return 1;
    LayerCopyInto(s, *a->copy, 1);
    // A source link already present after the copy is kept; otherwise the copy points back at the
    // layer it was made from, without owning it.
    if (!(*a->copy)->sourceLayer) (*a->copy)->sourceLayer = const_cast<LayerRec*>(s);
    return 1;
}

LayerRec* MapWinGetLayer(const MapContent* map, int n) {
    if (!map || n < 0) return nullptr;
    return LayerListNth(&map->layers, n);
}

void MapWinLayerName(const MapContent* map, int n, char* buffer, int size) {
    // Emptied first, so the caller gets a terminated string even if no name is written.
    if (buffer && size > 0) buffer[0] = 0;
    LayerGetName(MapWinGetLayer(map, n), buffer, size);
}

ThemeRec* MapWinLayerTheme(const MapContent* map, int n) {
    LayerRec* l = MapWinGetLayer(map, n);
    return l ? l->theme : nullptr;
}

int MapWinLayerIndex(const MapContent* map, const LayerRec* layer) {
    if (!map || !layer) return -1;
    int i = 0;
    for (LayerRec* l = map->layers.first; l; l = l->next, ++i)
        if (l == layer) return i;
    return -1;
}

int MapWinLayerCount(const MapContent* map) {
    // Reads the stored count; LayerListCount works from the list itself.
    return map ? map->layerCount : 0;
}

TableRec* MapWinCosmeticTable(const MapWinRec* map) {
    // The cosmetic layer has its own field in the content, which must be non-null whenever the
    // window record is.
    return map && map->content->cosmeticLayer ? map->content->cosmeticLayer->table : nullptr;
}

// The flags only narrow the match, so kMatchNoTheme together with kMatchThemed matches nothing.
// The map is read only for kMatchVisible.
Flag16 LayerMatchesTable(const MapWinRec* map, const LayerRec* layer, const TableRec* table, int flags) {
    if (!layer) return 0;
    if ((flags & kMatchVisible) && !LayerVisibleAtZoom(layer, map->content)) return 0;
    if ((flags & kMatchNoTheme) && layer->theme) return 0;
    if ((flags & kMatchThemed) && !layer->theme) return 0;
    if ((flags & kMatchSeamlessOwn) && LayerIsSeamless(layer) && table != layer->table) return 0;
    if (layer->theme) {
        // A grid layer is matched by its own table, whatever table its theme refers to.
        if (LayerIsGrid(layer)) return table == layer->table ? 1 : 0;
        return ThemeHolds(layer, table) ? 1 : 0;
    }
    // A seamless layer shows the sheets it draws too.
    return table == layer->table || SeamlessHasTable(layer, table) ? 1 : 0;
}

Flag16 MapWinFindTableLayer(const MapWinRec* map, TableRec* table, LayerTableRef* out, int flags) {
    if (out) *out = LayerTableRef{nullptr, nullptr};
    if (!map) return 0;
    // The cosmetic layer is tried first and the match flags are not applied to it. In a map
    // without one, a null table counts as found, with a null layer in the result.
    if (map->content->cosmeticLayer ? table == map->content->cosmeticLayer->table : table == nullptr) {
        if (out) *out = LayerTableRef{map->content->cosmeticLayer, table};
        return 1;
    }
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        if (LayerMatchesTable(map, l, table, flags)) {
            if (out) *out = LayerTableRef{l, table};
            return 1;
        }
    }
    return 0;
}

// Resumes below the layer in the iterator, or at the top when that is null. With layers A, B, C
// where A and C show the table, successive calls give A, then C, then 0; the failing call leaves
// the iterator on C.
Flag16 MapWinFindNextLayerFor(const MapWinRec* map, TableRec* table, LayerTableRef* it, int flags) {
    if (!map || !it) return 0;
    LayerRec* l = it->layer ? it->layer->next : map->content->layers.first;
    for (; l; l = l->next) {
        if (LayerMatchesTable(map, l, table, flags)) {
            *it = LayerTableRef{l, table};
            return 1;
        }
    }
    return 0;
}

// The search runs downwards and includes the starting layer, since theme layers lie above the
// layer they were made on. Null when the end of the list comes first.
LayerRec* LayerFindThemeBase(LayerRec* layer) {
    for (LayerRec* l = layer; l; l = l->next) {
        int kind = LayerKindCode(l);
        if (LayerIsGrid(l) || kind == kLayerKindGraphic || kind == kLayerKindVector) return l;
    }
    return nullptr;
}

Flag16 MapWinRemoveLayer(LayerList* list, int n, PwlWindow* owner, int, int freeIt) {
    if (!list) return 0;
    LayerRec* layer = LayerListNth(list, n);
    if (!layer) return 0;
    // Read now because the record may be freed before the answer is needed.
    const bool theme = IsThemeLayer(layer);
    LayerListRemove(list, layer);
    // The theme goes before the layer, as the pointer to it lives in the layer's record. With
    // freeIt 0 the layers are only unlinked and stay allocated.
    if (freeIt && layer->theme) ThmFreeHandle(&layer->theme);
    if (freeIt) LayerFree(nullptr, layer);
    if (theme) return 1;
    // The theme layers made on it sit directly above.
    for (int i = n - 1; i >= 0; --i) {
        // Counting down stays correct while removing, because taking out layer i does not renumber
        // those above it. With a plain layer at 0, themes at 1 and 2 and n = 3, this removes 2 and
        // 1 and stops at 0.
        LayerRec* above = LayerListNth(list, i);
        if (!above || !IsThemeLayer(above)) break;
        LayerListRemove(list, above);
        // Sent after unlinking but before freeing, so receivers find the layer out of the list
        // while its pointer is still valid.
        if (owner) WinBroadcastNotify(owner, above, kNotifyFrameLayerGone);
        if (freeIt && above->theme) ThmFreeHandle(&above->theme);
        if (freeIt) LayerFree(nullptr, above);
    }
    return 1;
}

int MapWinCountImageLayers(const MapWinRec* map, LayerRec** last) {
    if (last) *last = nullptr;
    if (!map) return 0;
    int n = 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        if (!LayerVisibleAtZoom(l, map->content)) continue;
        if (LayerIsRaster(l) || LayerIsWmsImage(l) || LayerIsGrid(l)) {
            ++n;
            // The walk goes from the top down, so this ends as the lowest visible image or grid
            // layer.
            if (last) *last = l;
        }
    }
    return n;
}

int MapWinCountVisibleWms(const MapContent* map) {
    if (!map) return 0;
    int n = 0;
    for (LayerRec* l = map->layers.first; l; l = l->next)
        if (LayerVisibleAtZoom(l, map) && LayerIsWmsImage(l)) ++n;
    return n;
}

int MapWinCountLegendLayers(const MapWinRec* map) {
    if (!map) return 0;
    int n = 0, i = 0;
    // Stops at the stored count or at the end of the list, whichever comes first.
    for (LayerRec* l = map->content->layers.first; l && i < map->content->layerCount; l = l->next, ++i)
        if (LayerIsNumbered(l) || LayerKindCode(l) == kLayerKindGridContinuous) ++n;
    return n;
}

Flag16 MapWinHasPlainUnlinkedLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (LayerIsPlainUnlinked(l)) return 1;
    return 0;
}

Flag16 MapWinHasEditableThemableLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        if (!l->table) continue;
        const BaseTableRec* b = l->baseTable;
        // Either the layer's table or an edit on its base table is enough.
        bool editable = TblIsEditable(l->table) || (b && b->edit);
        if (editable && LayerIsPlainVector(l)) return 1;
    }
    return 0;
}

// Wider than MapWinCountLegendLayers: it also accepts a layer whose table is a continuous grid and
// ignores the stored count, so it can be true where that count is 0.
Flag16 MapWinHasLegendLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (LayerIsNumbered(l) || LayerKindCode(l) == kLayerKindGridContinuous ||
            LayerTableIsContinuousGrid(l))
            return 1;
    return 0;
}

Flag16 MapWinHasContinuousGrid(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (LayerKindCode(l) == kLayerKindGridContinuous) return 1;
    return 0;
}

Flag16 MapWinHasTranslucentLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (LayerImageIsTranslucent(l)) return 1;
    return 0;
}

// Tests the display mode alone, so a layer switched on but outside its zoom range still counts.
Flag16 MapWinHasVisibleTranslucentLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (l->displayMode != kLayerDisplayOff && LayerImageIsTranslucent(l)) return 1;
    return 0;
}

Flag16 MapWinHasVisibleSeeThroughLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (l->displayMode != kLayerDisplayOff && (LayerImageIsTransparent(l) || LayerImageIsTranslucent(l)))
            return 1;
    return 0;
}

Flag16 MapWinUsesBitmapSymbols(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (l->displayMode != kLayerDisplayOff && LayerRecUsesBitmapSymbols(l)) return 1;
    // The cosmetic layer is checked whatever its display mode.
    return map->content->cosmeticLayer && LayerRecUsesBitmapSymbols(map->content->cosmeticLayer) ? 1 : 0;
}

Flag16 MapWinHasHotlinkLayer(const MapWinRec* map) {
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (LayerHasHotlinkAtZoom(l, map)) return 1;
    return 0;
}

// The index advances for skipped layers too, so the set holds positions in the whole list. With no
// match the result is 1 and an empty set; after a failed add the set remains in the caller's
// handle.
Flag16 MapWinVisibleValueThemeSet(const MapContent* map, MemHandle* set) {
    if (!map || !set) return 0;
    if (!IdSetCreate(set)) return 0;
    int i = 0;
    for (LayerRec* l = map->layers.first; l; l = l->next, ++i)
        if (LayerVisibleAtZoom(l, map) && LayerKindCode(l) == kLayerKindRanges)
            if (!IdSetAdd(set, i)) return 0;
    return 1;
}

// Index 0 is the fallback and is not tested, so the result may be a theme layer. With n = 3 and
// themes at 1 and 2 the answer is 0.
int LayerListPrevPlainIndex(const LayerList* list, int n) {
    for (int i = n - 1; i >= 1; --i) {
        const LayerRec* l = LayerListNth(list, i);
        if (l && !LayerIsNumbered(l)) return i;
    }
    return 0;
}

// The last index is returned untested when nothing plain lies between. For theme, plain, theme,
// plain, n = -1 gives 1 and n = 1 gives 3. An empty list gives -1.
int MapWinNextPlainLayerIndex(const LayerList* list, int n) {
    int last = LayerListCount(list) - 1;
    for (int i = n + 1; i < last; ++i) {
        const LayerRec* l = LayerListNth(list, i);
        if (l && !LayerIsNumbered(l)) return i;
    }
    return last;
}

// Takes count steps from just above the top layer. For theme, plain, theme, plain, a count of 1
// gives 1, 2 gives 3, and 3 fails with the index untouched. A count of 0 succeeds with index -1.
Flag16 LayerListIndexOfNth(const LayerList* list, int count, int* index) {
    int last = LayerListCount(list) - 1;
    int i = -1;
    for (int step = 0; step < count; ++step) {
        if (i >= last) return 0;
        i = MapWinNextPlainLayerIndex(list, i);
    }
    if (index) *index = i;
    return i >= 0 || count == 0 ? 1 : 0;
}

Flag16 TableSetMapBoundsFromView(const MapViewport& viewport, LayerRec* layer) {
    BaseTableRec* base = layer ? layer->baseTable : nullptr;
    if (!base || !LayerTableIsWritable(layer)) {
        ReportError(kSevError, kMsgCannotChange, layer && layer->table ? layer->table->alias : "");
        return 0;
    }
    IntRect view = viewport.device, data{};
    // Converted before the map file is opened, so a failure here leaves nothing to close; it
    // returns 0 without a report.
    if (!XformViewToDataRect(&layer->mapTransform, &view, &data)) return 0;
    MapPartRec* part = &base->mapPart;
    if (!MapPartOpen(part, kFileAccessUpdate)) return 0;
    MapPartSetBounds(part, &data);
    // The result of closing is passed on, so a failed close counts as failure of the whole
    // operation.
    return MapPartClose(part);
}
