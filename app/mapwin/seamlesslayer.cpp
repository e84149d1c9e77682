/*
 * Keeps, for a layer of a seamless table, the list of sheets it draws, and opens, counts and
 * closes those sheets as the view changes. SeamlessOpenVisible searches the sheet boundaries,
 * rebuilds the layer's entries and moves the use counts in the table's SeamlessRec, which other
 * layers may share. The drawing routine refreshes the entries this way, then walks them and draws
 * each sheet through a temporary copy of the layer. Picking takes a separate path: it records a
 * sheet in the SeamlessRec without adding an entry or a use. LayerLinkedInit must have attached
 * the part first; layers without one are passed over.
 */
#include "mapwin/seamlesslayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/path.h"
#include "core/strings.h"
#include "draw/drawbusy.h"
#include "geometry/hittest.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/seamless.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// One sheet a layer draws.
struct SeamlessEntry {
    TableRec* sheet;
    SeamlessSheet* node;
    // Set once the entry has given up its use; the walks skip such an entry until it is erased.
    bool removed;
};

// Owned by the layer through its untyped seamless pointer. The table is remembered here so that
// LiveRec can check it is still registered before reading it.
struct LayerSeamlessPart {
    std::vector<SeamlessEntry> entries;
    std::size_t cursor = 0;
    TableRec* table = nullptr;
};

LayerSeamlessPart* PartOf(const LayerRec* layer) {
    return layer ? static_cast<LayerSeamlessPart*>(layer->seamless) : nullptr;
}

// The record of the layer's table while both are alive.
SeamlessRec* LiveRec(const LayerSeamlessPart* part) {
    if (!part || !part->table || !TableIsRegistered(part->table)) return nullptr;
    return TableSeamless(part->table);
}

// A sheet whose rows are selected (directly or through a query on it).
bool IsSelectionTable(const TableRec* sheet) {
    if (!sheet) return false;
    const SelectionState* s = SelectionGet();
    // The selection's own table counts even when nothing is selected; the match through a shared
    // base table needs a selection that is not empty.
    if (s->table == sheet) return true;
    return !SelectionIsEmpty() && s->base && s->base == BaseTableOf(sheet);
}

// One use of a sheet less; 1 when nothing uses the node any more.
bool DropUse(SeamlessRec* rec, SeamlessEntry* e) {
    // An entry gives up its use once only, so a second call cannot lower the count again.
    if (e->removed) return false;
    e->removed = true;
    if (!rec || rec->closing || !e->node) return false;
    // The node is looked up by address before it is read, since it may already have left the
    // record. After that a count of 2 drops to 1 and gives false, and 1 drops to 0 and gives true.
    if (std::find(rec->sheets.begin(), rec->sheets.end(), e->node) == rec->sheets.end()) return false;
    return --e->node->uses <= 0;
}

// Closes the sheets of nodes nothing uses: closing tells the windows, which
// look at the layers' entries, so those are up to date before.
void CloseUnused(TableRec* table, SeamlessRec* rec, bool always) {
    // Collected first, because dropping a sheet can change rec->sheets while it is being walked.
    // For the same reason each node is looked up again before its drop.
    std::vector<SeamlessSheet*> idle;
    for (SeamlessSheet* node : rec->sheets)
        if (node->uses <= 0 &&
            (always || (node->table != rec->templateSheet && !IsSelectionTable(node->table))))
            idle.push_back(node);
    for (SeamlessSheet* node : idle)
        if (std::find(rec->sheets.begin(), rec->sheets.end(), node) != rec->sheets.end())
            SeamlessSheetDrop(table, node, 1);
}

bool ClosedKind(const MapObject* o) {
    return o->kind == kObjRegion || o->kind == kObjRect || o->kind == kObjRoundRect || o->kind == kObjEllipse;
}

}  // namespace

// The new part has no entries; they come with the first SeamlessOpenVisible. A layer that already
// has a part keeps it and gets 0.
Flag16 LayerLinkedInit(LayerRec* layer) {
    if (!layer || layer->seamless || !TableSeamless(layer->table)) return 0;
    auto* part = new LayerSeamlessPart;
    part->table = layer->table;
    layer->seamless = part;
    return 1;
}

void LayerLinkedFree(LayerRec* layer) {
    LayerSeamlessPart* part = PartOf(layer);
    if (!part) return;
    // Detached before any sheet closes, so that windows told of the closing no longer find this
    // part through the layer.
    layer->seamless = nullptr;
    SeamlessRec* rec = LiveRec(part);
    std::vector<SeamlessSheet*> unused;
    for (SeamlessEntry& e : part->entries)
        if (DropUse(rec, &e)) unused.push_back(e.node);
    // Copied out because the part is deleted before the sheets are dropped.
    TableRec* table = part->table;
    delete part;
    // Freeing the layer closes what it alone kept, the template and the
    // selection's sheet included.
    if (!rec) return;
    for (SeamlessSheet* node : unused)
        if (std::find(rec->sheets.begin(), rec->sheets.end(), node) != rec->sheets.end() && node->uses <= 0)
            SeamlessSheetDrop(table, node, 1);
}

// Returns 1 even when no sheet meets the area, which leaves the layer without entries. A return of
// 0 leaves the earlier entries as they were.
Flag16 SeamlessOpenVisible(LayerRec* layer, const CoordTransform* xf, const IntRect* area, int stopAtFirst) {
    LayerSeamlessPart* part = PartOf(layer);
    SeamlessRec* rec = LiveRec(part);
    if (!rec || rec->closing || !xf || !area) return 0;
    TableRec* t = part->table;
    if (!AcquireTable(t)) return 0;
    // The search is of the sheets' boundaries, the index's own objects.
    SeamlessIndexModeScope indexed(t, 1);
    IntRect data{};
    XformViewToDataRect(xf, area, &data);
    RectNormalize(&data);
    std::vector<SeamlessSheet*> fresh;
    SearchCursor cursor{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    if (SearchCursorOpenRect(&cursor, t, &data, nullptr, 0, nullptr)) {
        while (SearchCursorNext(&cursor, 0, &o, nullptr)) {
            char name[260];
            if (!SeamlessRowSheetName(t, o.rowId, name, sizeof name)) continue;
            SeamlessSheet* node = SeamlessSheetOpen(name, t);
            // Two boundary rows can name the same sheet; it is listed once, so the layer holds one
            // use of it. A sheet that fails to open is left out.
            if (node && std::find(fresh.begin(), fresh.end(), node) == fresh.end()) fresh.push_back(node);
            if (stopAtFirst && !fresh.empty()) break;
        }
    }
    SearchCursorClose(&cursor);
    ObjFreeData(&o);
    // Entries that stay keep their use; those that left the view give theirs
    // up; the new ones take one.
    std::vector<SeamlessEntry> kept;
    for (SeamlessEntry& e : part->entries) {
        if (e.removed) continue;
        auto it = std::find(fresh.begin(), fresh.end(), e.node);
        if (it != fresh.end()) {
            // Taken out of fresh, so that what remains there is new to the layer. With entries A
            // and B and a search that finds B and C, B keeps its use, A loses one and C gains one.
            fresh.erase(it);
            kept.push_back(e);
        } else {
            DropUse(rec, &e);
        }
    }
    for (SeamlessSheet* node : fresh) {
        ++node->uses;
        kept.push_back(SeamlessEntry{node->table, node, false});
    }
    // The new list is in place before CloseUnused runs, because closing a sheet makes windows look
    // at these entries.
    part->entries.swap(kept);
    part->cursor = 0;
    // Sheets no layer draws any more close once they are neither the template
    // nor the selection's (a pick opens sheets without drawing them, and the
    // selection may have moved on since).
    CloseUnused(t, rec, false);
    ReleaseTable(t);
    return 1;
}

void MapWinOpenSeamless(MapContent* map, const MapViewport& viewport) {
    if (!map) return;
    for (LayerRec* l = map->layers.first; l; l = l->next)
        if (PartOf(l) && LayerVisibleAtZoom(l, map))
            SeamlessOpenVisible(l, &l->mapTransform, &viewport.device, LayerIsImageLike(l));
}

// The position is stored in the layer's part, so a layer supports one walk at a time, and
// refreshing the entries restarts it.
TableRec* LayerFirstComponentTable(LayerRec* layer) {
    LayerSeamlessPart* part = PartOf(layer);
    if (!part) return nullptr;
    part->cursor = 0;
    return LayerNextComponentTable(layer);
}

TableRec* LayerNextComponentTable(LayerRec* layer) {
    LayerSeamlessPart* part = PartOf(layer);
    if (!part) return nullptr;
    while (part->cursor < part->entries.size()) {
        SeamlessEntry& e = part->entries[part->cursor++];
        if (!e.removed && TableIsRegistered(e.sheet)) return e.sheet;
    }
    return nullptr;
}

Flag16 SeamlessHasTable(const LayerRec* layer, const TableRec* table) {
    const LayerSeamlessPart* part = PartOf(layer);
    if (!part || !table) return 0;
    // Comparing base tables lets a query on a sheet match that sheet. A table no longer registered
    // is compared by address alone.
    const BaseTableRec* base = TableIsRegistered(table) ? BaseTableOf(table) : nullptr;
    for (const SeamlessEntry& e : part->entries) {
        if (e.removed) continue;
        if (e.sheet == table) return 1;
        if (base && TableIsRegistered(e.sheet) && BaseTableOf(e.sheet) == base) return 1;
    }
    return 0;
}

void SeamlessForgetTable(LayerRec* layer, TableRec* table) {
    LayerSeamlessPart* part = PartOf(layer);
    if (!part || !table) return;
    SeamlessRec* rec = LiveRec(part);
    for (SeamlessEntry& e : part->entries) {
        if (e.removed || e.sheet != table) continue;
        // Marked before the node is dropped, so that code running during the drop already sees the
        // entry as gone. Erasing waits until after the loop, which it would otherwise invalidate.
        e.removed = true;
        if (!rec || rec->closing || !e.node) continue;
        if (std::find(rec->sheets.begin(), rec->sheets.end(), e.node) == rec->sheets.end()) continue;
        // The sheet closes by itself: its node goes without closing it again.
        if (--e.node->uses <= 0 && table != rec->templateSheet && !IsSelectionTable(table))
            SeamlessSheetDrop(part->table, e.node, 0);
    }
    part->entries.erase(std::remove_if(part->entries.begin(), part->entries.end(),
                                       [](const SeamlessEntry& e) { return e.removed; }),
                        part->entries.end());
    part->cursor = 0;
}

void MapWinSeamlessNotify(MapWinRec* map, TableRec* table) {
    if (!map) return;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) SeamlessForgetTable(l, table);
}

void SeamlessPickSheetsAt(MapWinRec* map, const IntPoint* pixel, int reuse) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!map || !pixel || MapUiWindowKind(window) != kWinKindMap) return;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        LayerSeamlessPart* part = PartOf(l);
        SeamlessRec* rec = LiveRec(part);
        if (!rec || rec->closing || !LayerIsSelectableAtZoom(map->content, l)) continue;
        // A last pick whose table has since closed is not reused; the search below runs instead.
        if (reuse && rec->previous && TableIsRegistered(rec->previous)) {
            rec->picked = rec->previous;
            continue;
        }
        rec->picked = nullptr;
        // The boundaries within 3 pixels; an area must hold the point.
        IntRect around{};
        RectAroundPoint(&around, pixel, 3, 3);
        IntRect data{};
        XformViewToDataRect(&l->mapTransform, &around, &data);
        RectNormalize(&data);
        IntPoint point{};
        XformViewToDataPoints(&l->mapTransform, pixel, &point, 1);
        // Half the longer side of the search rectangle, which is 3 pixels in data units: at 10
        // units a pixel the rectangle spans about 60 and the tolerance is 30.
        const double tolerance = std::max(data.x2 - data.x1, data.y2 - data.y1) / 2.0;
        if (!AcquireTable(part->table)) continue;
        SeamlessIndexModeScope indexed(part->table, 1);
        SearchCursor cursor{};
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (SearchCursorOpenRect(&cursor, part->table, &data, nullptr, 0, nullptr)) {
            while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
                bool counts;
                if (ClosedKind(&o)) {
                    // The rectangle search also returns areas that merely come near the point,
                    // hence this exact test.
                    counts = ObjCoversPoint(&point, &o) != 0;
                } else {
                    IntPoint nearest[2]{};
                    const std::int32_t d = ObjHitDistance(&o, &point, nearest);
                    counts = d != kHitDistanceNone && d <= tolerance;
                }
                if (!counts) continue;
                char name[260];
                if (!SeamlessRowSheetName(part->table, o.rowId, name, sizeof name)) continue;
                // The first boundary that counts and whose sheet opens wins; if opening fails, the
                // search goes on to the next row.
                if (SeamlessSheet* node = SeamlessSheetOpen(name, part->table)) {
                    rec->picked = node->table;
                    break;
                }
            }
        }
        SearchCursorClose(&cursor);
        ObjFreeData(&o);
        ReleaseTable(part->table);
    }
}

void SeamlessEndPick(MapWinRec* map) {
    if (!map) return;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        SeamlessRec* rec = LiveRec(PartOf(l));
        if (!rec) continue;
        // A layer where nothing was picked keeps its older last pick.
        if (rec->picked) rec->previous = rec->picked;
        rec->picked = nullptr;
    }
}

Flag16 MapWinDrawSeamlessLayer(MapDrawCtx* ctx, LayerRec* layer, int partial) {
    if (!ctx || !layer || !PartOf(layer)) return 1;
    IntRect device{};
    MapRenderDeviceRect(ctx->render, ctx->window, &device);
    SeamlessOpenVisible(layer, MapLayerXform(ctx->render, layer), &device, LayerIsImageLike(layer));
    Flag16 result = 1;
    // Each sheet is drawn in the layer's place as a layer of its own, through
    // a transform of its own; the seamless layer is left as it is.
    const CoordTransform whole = *MapLayerXform(ctx->render, layer);
    // Listed before drawing starts, so that the loop does not depend on the layer's shared cursor
    // or on entries that change meanwhile.
    std::vector<TableRec*> sheets;
    for (TableRec* s = LayerFirstComponentTable(layer); s; s = LayerNextComponentTable(layer))
        sheets.push_back(s);
    for (TableRec* sheet : sheets) {
        if (!result || UserBreakPending(0)) break;
        BaseTableRec* sheetBase = BaseTableOf(sheet);
        if (!sheetBase || sheetBase->mapPart.storageKind == 0) continue;
        LayerRec& part = ctx->sheetLayers.emplace_back(*layer);
        part.next = nullptr;
        part.table = sheet;
        part.baseTable = sheetBase;
        // Without this the copy would share the layer's part and count as seamless itself.
        part.seamless = nullptr;
        // Sheets may differ in coordinate system, so each transform is built from the layer's
        // first system to the sheet's own. The output range setting is then carried over by hand,
        // as the transform is new.
        MakeTransform(&part.mapTransform, &whole.first, &sheetBase->mapPart.coordsys);
        XformSetOutputRange(&part.mapTransform, (whole.flags & kXformOutputRange) ? 1 : 0);
        result = MapWinDrawLayer(ctx, &part, 0, partial);
    }
    return result;
}
