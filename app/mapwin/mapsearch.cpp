// The search at a point over a map's layers, the cosmetic layer and the
// placed labels; the editable layer as the tools see it; layer names and
// table extents.
#include "mapwin/mapsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/messages.h"
#include "core/strings.h"
#include "draw/drawbusy.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"
#include "mapwin/hooks.h"
#include "mapwin/labellists.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/idfile.h"
#include "tables/rowedit.h"
#include "tables/seamless.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "winkinds/winkind.h"

namespace {

// The kept position and what is open at it.
int gPos = 0;
// What is open at gPos: nothing, a layer's table on the cursor, or a scan of the placed labels.
// Together they carry a walk from one call to the next, and the whole program shares them, so a
// search started during another walk takes that walk's place.
enum OpenKind { kOpenNone, kOpenLayer, kOpenLabels };
OpenKind gOpen = kOpenNone;
// While set, the cosmetic layer is the edit layer, whatever editable layer the map has.
int gCosmeticEdit = 0;

// Layers are numbered from 0; the cosmetic layer and the labels have negative positions outside
// the list.
LayerRec* LayerAtPosition(const MapContent* map, int pos) {
    if (pos == kSearchPosCosmetic) return map->cosmeticLayer;
    return LayerListNth(&map->layers, pos);
}

bool LabelsTakePart(const MapLabelState* labels, int mode) {
    if (mode == 0) return false;
    return MapLabelAnyPlaced(labels, 1) != 0;
}

// Whether the position is searched at all.
bool PositionAllowed(const MapContent* map, const MapLabelState* labels, int pos, LayerRec* onlyLayer,
                     int withCosmetic, int mode) {
    // Both negative positions go, so without the cosmetic layer the labels are not searched
    // either.
    if (pos < 0 && !withCosmetic) return false;
    if (pos == kSearchPosLabels) {
        if (!LabelsTakePart(labels, mode)) return false;
        // A search limited to one layer takes the labels in only with mode 2.
        return !onlyLayer || mode == 2;
    }
    // Mode 2 without a given layer searches the labels alone; mode 0 leaves them out, and mode 1
    // takes them together with the layers.
    if (mode == 2 && !onlyLayer) return false;
    LayerRec* layer = LayerAtPosition(map, pos);
    if (!layer || !layer->table) return false;
    // Other layers over the same base table pass as well, so a hit may name a layer other than the
    // one asked for.
    if (onlyLayer && layer != onlyLayer && !LayerSameBaseTable(onlyLayer, layer)) return false;
    if (!LayerIsSelectableAtZoom(map, layer)) return false;
    // Layers without objects and images have nothing to hand out here; a
    // seamless layer hands out the objects of the sheet a pick chose.
    if (LayerIsImageLike(layer)) return false;
    const BaseTableRec* base = layer->baseTable;
    if (LayerIsSeamless(layer)) {
        const TableRec* sheet = TableLinkedDisplayTable(layer->table);
        // Without a picked sheet there is no base table, and the seamless layer is not searched.
        base = sheet ? BaseTableOf(sheet) : nullptr;
    }
    return base && base->mapPart.storageKind != 0;
}

// The table the search reads for a layer: a seamless layer's picked sheet.
TableRec* SearchedTable(LayerRec* layer) {
    if (LayerIsSeamless(layer))
        if (TableRec* sheet = TableLinkedDisplayTable(layer->table)) return sheet;
    return layer->table;
}

Flag16 OpenLayer(SearchCursor* cursor, const MapContent* map, LayerRec* layer, const IntRect* rect,
                 const CoordSysRec* rectSys) {
    CoordTransform own;
    // The layer's own transform serves when the rectangle is in the map's system and the table is
    // the layer's own; the two cases below build one for this search.
    const CoordTransform* t = &layer->mapTransform;
    TableRec* table = SearchedTable(layer);
    if (rectSys && !CSysSameAs(rectSys, &map->coordSys, 0)) {
        CoordSysRec cs;
        LayerGetCoordSys(layer, &cs);
        MakeTransform(&own, rectSys, &cs);
        t = &own;
    } else if (table != layer->table && BaseTableOf(table)) {
        // A sheet in its own system.
        MakeTransform(&own, &map->coordSys, &BaseTableOf(table)->mapPart.coordsys);
        t = &own;
    }
    IntRect data{};
    XformViewToDataRect(t, rect, &data);
    // A transform that flips an axis swaps the corners, and the search needs them in order.
    RectNormalize(&data);
    if (!SearchCursorOpenRect(cursor, SearchedTable(layer), &data, nullptr, 0, &layer->mapTransform)) {
        SearchCursorClose(cursor);
        return 0;
    }
    return 1;
}

// The placed labels are kept in window pixels, as the rectangle is.
Flag16 OpenLabels(MapLabelState* m, const IntRect* rect) {
    return m && MapLabelBeginScan(m, rect, m->includeCallout) > 0 ? 1 : 0;
}

// Only a layer holds the cursor open; a label scan ends with the flag. The cursor must be the one
// that the walk was opened with.
void CloseOpen(SearchCursor* cursor) {
    if (gOpen == kOpenLayer && cursor) SearchCursorClose(cursor);
    gOpen = kOpenNone;
}

}  // namespace

// After a hit this is the position it came from; after a call without an object, the one the walk
// has moved on to.
int MapWinSearchPosition() {
    return gPos;
}

Flag16 MapWinSearchAt(SearchCursor* cursor, SearchCursor* sheetCursor, MapObject* object, MapSearchHit* out,
                      MapWinRec* map, const IntRect* rect, const CoordSysRec* rectSys, LayerRec* onlyLayer,
                      int withCosmetic, int topDown, int restart, int mode) {
    if (!map) return 0;
    return MapContentSearchAt(cursor, sheetCursor, object, out, map->content,
                              static_cast<MapLabelState*>(map->labelState), rect, rectSys, onlyLayer,
                              withCosmetic, topDown, restart, mode);
}

// Hands out one hit a call and leaves its position open, so that the next call goes on behind that
// hit. The first call of a walk sets restart; the later ones clear it and pass the same cursor,
// map and direction.
Flag16 MapContentSearchAt(SearchCursor* cursor, SearchCursor*, MapObject* object, MapSearchHit* out,
                          const MapContent* map, MapLabelState* labels, const IntRect* rect,
                          const CoordSysRec* rectSys, LayerRec* onlyLayer, int withCosmetic, int topDown,
                          int restart, int mode) {
    if (!map || !rect || !cursor) return 0;
    const int count = LayerListCount(&map->layers);
    const int step = topDown ? 1 : -1;
    if (restart) {
        CloseOpen(cursor);
        // With three layers a walk from the top runs from the labels to position 2, and one from
        // the bottom starts at 2 and ends with the labels.
        gPos = topDown ? kSearchPosLabels : count - 1;
    }
    for (;;) {
        // The position stays past the end, so further calls without a restart give 0 again.
        if (topDown ? gPos >= count : gPos < kSearchPosLabels) {
            CloseOpen(cursor);
            return 0;
        }
        // Skipped while something is open: the call then goes on with the next object there
        // instead of starting the position over.
        if (gOpen == kOpenNone && PositionAllowed(map, labels, gPos, onlyLayer, withCosmetic, mode)) {
            if (gPos == kSearchPosLabels) {
                if (OpenLabels(labels, rect)) gOpen = kOpenLabels;
            } else {
                if (!OpenLayer(cursor, map, LayerAtPosition(map, gPos), rect, rectSys)) return 0;
                gOpen = kOpenLayer;
            }
        }
        if (object && gOpen == kOpenLayer) {
            if (SearchCursorNext(cursor, 1, object, nullptr)) {
                LayerRec* layer = LayerAtPosition(map, gPos);
                if (out) *out = MapSearchHit{layer, SearchedTable(layer)};
                return 1;
            }
        } else if (object && gOpen == kOpenLabels) {
            LayerTableRef lt{};
            if (MapLabelNextHit(labels, object, &lt)) {
                if (out) *out = MapSearchHit{lt.layer, lt.table};
                return 1;
            }
        }
        // Reached when the position is used up, was not allowed or had nothing to open, and also
        // when the caller passed no object.
        CloseOpen(cursor);
        gPos += step;
        // Without an object a call moves on by one position and tells whether any are left,
        // without looking for hits.
        if (!object) return topDown ? gPos < count : gPos >= kSearchPosLabels;
    }
}

Flag16 HotlinkSearchAt(MapWinRec* map, LayerRec* layer, const IntPoint* point, int scope, int restart,
                       MapObject* object, MapSearchHit* out) {
    // Static because a walk goes on over several calls, and the open search lives in the cursor
    // between them.
    static SearchCursor cursor;
    if (!map || !point) return 0;
    IntRect r{};
    RectAroundPoint(&r, point, 3, 3);
    if (!object)
        return MapWinSearchAt(&cursor, nullptr, nullptr, nullptr, map, &r, nullptr, layer, 1, 1, restart,
                              scope);
    if (!LayerHasHotlinkAtZoom(layer, map)) return 0;
    // A walk restarts on its first call and goes on from there afterwards.
    int first = restart ? 1 : 0;
    MapSearchHit hit{};
    while (MapWinSearchAt(&cursor, nullptr, object, &hit, map, &r, nullptr, layer, 1, 1, first, scope)) {
        first = 0;
        // The search also hands out hits from other layers over the same base table.
        if (hit.layer != layer) continue;
        // An area must hold the point itself; other kinds are hit within the 3 pixels.
        const ObjectKind k = object->kind;
        if (k == kObjRegion || k == kObjRect || k == kObjRoundRect || k == kObjEllipse) {
            IntPoint data{};
            // The object is in data coordinates, so the pixel point is converted before the two
            // are compared.
            XformViewToDataPoints(&layer->mapTransform, point, &data, 1);
            if (!ObjCoversPoint(&data, object)) continue;
        }
        if (LayerHasHotlinkTarget(layer, hit.table, object->rowId)) {
            if (out) *out = hit;
            return 1;
        }
    }
    return 0;
}

// An editable layer counts as selectable even when its selectable flag is off.
Flag16 LayerIsSelectableAtZoom(const MapContent* map, const LayerRec* layer) {
    if (!layer || !LayerVisibleAtZoom(layer, map)) return 0;
    return (layer->flags & (kLayerEditable | kLayerSelectable)) ? 1 : 0;
}

LayerRec* MapWinTopSelectableLayer(MapWinRec* map) {
    if (!map) return nullptr;
    // The cosmetic layer comes before the list. Unlike LayerIsSelectableAtZoom, this looks neither
    // at the zoom nor at the editable flag.
    if (map->content->cosmeticLayer && (map->content->cosmeticLayer->flags & kLayerSelectable))
        return map->content->cosmeticLayer;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (l->flags & kLayerSelectable) return l;
    return nullptr;
}

void CosmeticEditSet(int flag) {
    gCosmeticEdit = flag ? 1 : 0;
}

Flag16 CosmeticEditIsSet() {
    return gCosmeticEdit;
}

void MapWinEditLayerInfo(const MapEditLayerArgs* a) {
    if (!a || !a->layer) return;
    *a->layer = nullptr;
    // The results are cleared before the window is checked, so that a window of another kind
    // leaves the caller with no layer and no ids.
    if (a->ids) *a->ids = nullptr;
    if (a->isCosmetic) *a->isCosmetic = 0;
    if (MapUiWindowKind(a->window) != kWinKindMap) return;
    MapWinRec* map = MapWinFromWindow(a->window);
    if (!map) return;
    LayerRec* layer = nullptr;
    if (gCosmeticEdit) {
        layer = map->content->cosmeticLayer;
        if (a->isCosmetic) *a->isCosmetic = 1;
    } else if (map->content->editableLayer) {
        layer = map->content->editableLayer;
        if (a->isCosmetic) *a->isCosmetic = layer == map->content->cosmeticLayer ? 1 : 0;
    }
    *a->layer = layer;
    // The selection's ids are given only when it lies in the edit layer; otherwise rows of another
    // layer would be taken for this one's.
    if (a->ids && layer && MapWinSelectionLayer(map) == layer) *a->ids = const_cast<IdSet*>(SelectionIds());
}

// As MapWinEditLayerInfo, but a layer not visible at the current zoom counts as none, and all the
// results are cleared together.
void MapWinGetEditLayer(const MapEditLayerArgs* a) {
    MapWinEditLayerInfo(a);
    if (!a || !a->layer || !*a->layer) return;
    // Not checked for null: a layer was found, and that happens only with a map window's record.
    MapWinRec* map = MapWinFromWindow(a->window);
    if (LayerVisibleAtZoom(*a->layer, map->content)) return;
    *a->layer = nullptr;
    if (a->ids) *a->ids = nullptr;
    if (a->isCosmetic) *a->isCosmetic = 0;
}

void LayerGetName(const LayerRec* layer, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    if (!layer) return;
    if (layer->flags & kLayerCosmetic) {
        StrCopyBounded(buffer, LoadResString(kStrCosmeticLayerName), static_cast<std::size_t>(size));
        return;
    }
    const TableRec* table = layer->table;
    if (!layer->themeNumber || LayerIsGrid(layer)) {
        StrCopyBounded(buffer, table ? table->alias : "", static_cast<std::size_t>(size));
        return;
    }
    // The name comes from the theme's table, or from the layer's own when the theme gives none.
    const TableRec* themed = layer->theme ? ThmGetTable(layer->theme) : nullptr;
    if (!themed) themed = table;
    char number[16];
    std::snprintf(number, sizeof number, "(%d)", layer->themeNumber);
    // The number is kept whole and the alias gives way: a size of 10 with "(12)" leaves room for
    // 5, so "Customers" becomes "Custo(12)".
    int room = size - 1 - static_cast<int>(std::strlen(number));
    if (room < 0) room = 0;
    char alias[40];
    StrCopyBounded(alias, themed ? themed->alias : "", sizeof alias);
    if (static_cast<int>(std::strlen(alias)) > room) alias[room] = 0;
    std::string text = std::string(alias) + number;
    StrCopyBounded(buffer, text.c_str(), static_cast<std::size_t>(size));
}

Flag16 TableGetExtent(TableRec* table, IntRect* rect) {
    if (!rect) return 0;
    RectSetEmpty(rect);
    if (!table) return 0;
    bool any = false;
    // A query's extent is gathered from its objects one by one; other tables have theirs stored.
    if (table->kind == kTableQuery) {
        SearchCursor cursor;
        if (SearchCursorOpen(&cursor, table)) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            int n = 0;
            while (SearchCursorNext(&cursor, 0, &o, nullptr)) {
                if (any)
                    RectUnion(rect, &o.bounds);
                else
                    *rect = o.bounds;
                any = true;
                ObjFreeData(&o);
                // Freed and set up anew, so that the next row's object does not land on data
                // already released.
                InitMapObject(&o, kObjNone);
                // The user can break off after each 64 objects; the extent gathered so far is then
                // returned as the result.
                if ((++n & 63) == 0 && UserBreakCheck()) break;
            }
            ObjFreeData(&o);
        }
        SearchCursorClose(&cursor);
        return any ? 1 : 0;
    }
    BaseTableRec* base = TableObjectBase(table);
    if (!base) return 0;
    const MapPartRec& part = base->mapPart;
    // Storage kind 3 is taken even when its size hint is 0.
    if (part.storageKind != 0 && (MapPartSizeHint(&part) > 0 || part.storageKind == 3)) {
        *rect = part.extent;
        any = true;
    }
    // Edits not yet saved have a map part of their own, and their objects may lie outside the
    // stored extent, so the two are joined.
    const MapPartRec* edit = base->edit ? base->edit->mapPart : nullptr;
    if (edit && MapPartSizeHint(edit) > 0) {
        if (any)
            RectUnion(rect, &edit->extent);
        else
            *rect = edit->extent;
        any = true;
    }
    return any ? 1 : 0;
}
