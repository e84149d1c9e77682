// Add Map and Remove Map: tables put into an existing map window as layers,
// and layers taken out again (the window closes with its last layer).
#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "frame/exitprompt.h"
#include "frame/notify.h"
#include "frame/winwrap.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "mapwin/cartleg.h"
#include "mapwin/labeledit.h"
#include "mapwin/mapcmds.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapupdate.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

bool IsImageLayer(const LayerRec* l) {
    return LayerIsRaster(l) || LayerIsGrid(l) || LayerIsWmsImage(l);
}

// Where Auto puts a layer: images and grids below every object layer,
// object layers on top. Gives the position taken.
int AutoInsert(LayerList* list, LayerRec* layer) {
    // Position 1 is the front of the list, the top of the map, so an object layer goes above
    // everything and its zero-based position is 0.
    if (!IsImageLayer(layer)) {
        LayerListInsert(list, layer, 1);
        return 0;
    }
    int position = 0;
    LayerRec* prev = nullptr;
    // Stops at the first image or grid, leaving prev on the object layer just above it. With
    // objects A and B over image C, prev is B and position is 2, so the new layer lands between B
    // and C. An empty list, or one that starts with an image, leaves prev null.
    for (LayerRec* l = list->first; l && !IsImageLayer(l); prev = l, l = l->next) ++position;
    if (!prev) {
        LayerListInsert(list, layer, 1);
        return 0;
    }
    layer->next = prev->next;
    prev->next = layer;
    // With no image in the list the walk ends on the last layer, so the list's tail must move to
    // the new one.
    if (list->last == prev) list->last = layer;
    return position;
}

// A layer the user may want to keep: edited labels or rows not yet saved.
bool LayerIsMarked(const LayerRec* l) {
    if (LayerLabelEditsUnsaved(l)) return true;
    // The open check comes first, so the base table is looked up only for a layer whose table is
    // still open.
    const BaseTableRec* base = l->table && LayerTableStillOpen(l) ? BaseTableOf(l->table) : nullptr;
    return base && base->edit;
}

}  // namespace

// Builds the new layers on a private list, with the animation layer held apart from it, and moves
// them into the map only once the whole statement has parsed. Until then each error exit has to
// free both holdings, and the map stays as it was.
Flag16 AddMapStatement() {
    AdvanceToken();  // "map"
    std::int32_t id = 0;
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
    if (!MapStmtWindow(&id, &window, &map)) return 0;
    bool autoPlace = false;
    if (TestKeyword(kKwAuto)) {
        AdvanceToken();
        autoPlace = true;
    }
    if (!ExpectKeyword(kKwLayer)) return 0;
    LayerList added{};
    LayerRec* animation = nullptr;
    bool raster = false;
    for (;;) {
        char name[32];
        TableRec* table = ParseOpenTable(name);
        if (!table) {
            LayerListFree(&added);
            if (animation) LayerFree(nullptr, animation);
            return 0;
        }
        int c = table->tableClass;
        if (!BaseTableOf(table) ||
            (c != kClassOrdinary && c != kClassCosmetic && c != kClassRaster && c != kClassSeamless)) {
            ReportError(kSevError, kMsgCannotMap, name);
            LayerListFree(&added);
            if (animation) LayerFree(nullptr, animation);
            return 0;
        }
        MemHandle h = nullptr;
        LayerRec* layer = nullptr;
        if (!LayerAlloc(&h, &layer)) {
            LayerListFree(&added);
            if (animation) LayerFree(nullptr, animation);
            return 0;
        }
        LayerInit(layer, table);
        layer->map = map->content;
        raster = raster || c == kClassRaster;
        if (TestKeyword(kKwAnimate)) {
            AdvanceToken();
            // The last one named stays the animation layer.
            if (animation) LayerFree(nullptr, animation);
            animation = layer;
        } else {
            // Inserting at the front reverses the named order; the move into the map below
            // reverses it back.
            LayerListInsert(&added, layer, 1);
        }
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    // Last point at which the statement can fail; after it the layers belong to the map.
    if (!MapStmtAtEnd()) {
        MapStmtSyntaxError();
        LayerListFree(&added);
        if (animation) LayerFree(nullptr, animation);
        return 0;
    }
    std::vector<LayerRec*> fresh;
    // Takes layers from the front, last named first, and puts each at the top, or at the top of
    // its group under Auto. For "A, B", B goes in first and A above it, so the first named ends
    // uppermost. The next pointer is read before it is cleared, since the insert relinks the
    // layer.
    while (LayerRec* l = added.first) {
        added.first = l->next;
        l->next = nullptr;
        fresh.push_back(l);
        LayerAttachGridTheme(l);
        if (autoPlace)
            AutoInsert(&map->content->layers, l);
        else
            LayerListInsert(&map->content->layers, l, 1);
    }
    added.last = nullptr;
    // The deepest new layer: the window is drawn again from there up.
    int lowest = 0, index = 0;
    // The index only grows, so the last match is the deepest. New layers at 0 and 2 give 2; a
    // statement that adds just an animation layer leaves 0.
    for (LayerRec* l = map->content->layers.first; l; l = l->next, ++index)
        for (LayerRec* f : fresh)
            if (f == l) lowest = index;
    bool full = raster;
    if (animation) {
        // The map holds one animation layer, so an earlier one is freed before its pointer is
        // overwritten, and its replacement calls for a full redraw.
        if (map->content->overlayLayer) {
            MapContentFreeLayer(&map->content->overlayLayer);
            full = true;
        }
        map->content->overlayLayer = animation;
    }
    if (full) map->pendingRedraw = 1;
    MapWinLayersChanged(map, lowest, 0);
    // While redraw is suspended the flag stays raised, leaving the redraw owed.
    if (map->pendingRedraw && !map->redrawSuspended) {
        map->pendingRedraw = 0;
        MapWinRedraw(MapWinFromWindow(window));
    }
    NotifyWindowChanged(window);
    MapWinUpdateMenus(map);
    return 1;
}

// Collects the named layers first and removes them after the whole statement has parsed. The
// collected pointers are borrowed from the map, so the error exits have nothing to free.
Flag16 RemoveMapStatement() {
    AdvanceToken();  // "remove"
    if (!TestKeyword(kKwMap)) {
        char word[64];
        word[0] = '\0';
        // Copied while the word is still current, for use in the error report below.
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        if (TestKeyword(kKwCartographic)) return RemoveCartographicFrameStmt();
        ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(kKwRemove));
        return 0;
    }
    AdvanceToken();
    std::int32_t id = 0;
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
    if (!MapStmtWindow(&id, &window, &map)) return 0;
    if (!ExpectKeyword(kKwLayer)) return 0;
    std::vector<LayerRec*> remove;
    const std::size_t room = static_cast<std::size_t>(map->content->layerCount) + 2;
    bool dropAnimation = false;
    for (;;) {
        if (TestKeyword(kKwAnimate)) {
            AdvanceToken();
            dropAnimation = true;
        } else {
            int index = 0;
            LayerRec* l = MapStmtLayer(id, map, &index, 0);
            if (!l) return 0;
            // A layer named twice is kept once, so the list can't outgrow the map's own layers.
            bool seen = false;
            for (LayerRec* r : remove) seen = seen || r == l;
            if (!seen && remove.size() < room) remove.push_back(l);
        }
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    bool interactive = false;
    if (TestKeyword(kKwInteractive)) {
        AdvanceToken();
        interactive = true;
    }
    if (!MapStmtAtEnd()) {
        MapStmtSyntaxError();
        return 0;
    }
    bool animationDropped = false;
    if (dropAnimation && map->content->overlayLayer) {
        MapContentFreeLayer(&map->content->overlayLayer);
        animationDropped = true;
    }
    if (interactive) {
        bool marked = false;
        for (LayerRec* l : remove) marked = marked || LayerIsMarked(l);
        // Asked once; a cancel keeps every layer and the statement succeeds.
        if (marked && !MapWinClosePrompt(window)) remove.clear();
    }
    int removed = 0;
    bool themed = false;
    for (LayerRec* l : remove) {
        // Looked up afresh for each layer because every removal shifts the positions below it. The
        // test for a missing layer must come before anything reads through l, which may already be
        // gone.
        int index = MapWinLayerIndex(map->content, l);
        if (index < 0) continue;  // went with a theme layer's base
        // References to the layer are cleared before it is removed, so the content isn't left
        // pointing at it. Mode 1 is ended first, while the layer is still the editable one.
        if (l == map->content->editableLayer) {
            if (map->editMode == 1) MapWinSetReshape(0, map);
            map->content->editableLayer = nullptr;
        }
        if (l == map->content->imageLayer) map->content->imageLayer = nullptr;
        // Read before the removal, after which l must not be used.
        themed = themed || l->theme;
        MapWinRemoveLayer(&map->content->layers, index, window, 0, 1);
        ++removed;
    }
    if (themed && map->content->layers.first) MapWinNotifyLegends(window);
    // Needs at least one actual removal, so dropping just the animation layer from a map with no
    // other layers doesn't close the window. Returns at once, skipping the updates meant for a
    // window that stays open.
    if (removed && !map->content->layers.first) {
        CloseDocumentWindow(window);
        return 1;
    }
    // Also taken when nothing at all was removed, as after a cancelled prompt. The other branch
    // serves the case where only the animation layer went: the ordinary layers are unchanged, so
    // the tables are registered again and a full redraw is settled without the layer-change and
    // menu updates.
    if (removed || !animationDropped) {
        MapWinLayersChanged(map, 0, 1);
        map->pendingRedraw = 1;
        MapRedrawOwed owed{true, -1, false};
        MapRedrawSettle(map, &owed);
        if (removed) NotifyWindowChanged(window);
        MapWinUpdateMenus(map);
    } else {
        MapWinRegisterTables(map);
        MapRedrawOwed owed{true, -1, false};
        MapRedrawSettle(map, &owed);
    }
    return 1;
}
