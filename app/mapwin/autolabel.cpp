// Autolabel: label texts turned into text objects of the cosmetic layer.
#include "mapwin/autolabel.h"

#include "coordsys/xform.h"
#include "core/errors.h"
#include "draw/drawbusy.h"
#include "geometry/mapobject.h"
#include "mapwin/labelstate.h"
#include "mapwin/labeltext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// These bits are not reset by a run, so they stay in force until AutolabelSetOptions is called
// again.
std::uint32_t gOptions = 0;

// The label text of the table's current row, cut at a character boundary.
bool RowText(LayerRec* layer, TableRec* table, char* text, std::size_t size) {
    // The handle is not used further: fetching it only tests that the layer has a label expression
    // for this table. The text itself comes from the layer's label state, so both branches of
    // AutolabelRun pick only layers whose labelState is set.
    MemHandle code = nullptr;
    if (!LayerGetLabelExpr(layer, table, &code)) return false;
    return LabelStateEvalText(layer->labelState, table, text, size) != 0;
}

// Whether some row of the layer's table is selected.
bool LayerHoldsSelection(LayerRec* layer) {
    TableRec* table = LayerGetSourceTable(layer);
    if (!table) return false;
    SearchCursor c;
    bool found = false;
    if (SearchCursorOpen(&c, table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        // One object is reused for every row and its data freed once after the loop; the search
        // ends at the first selected row.
        while (!found && SearchCursorNext(&c, 0, &o, nullptr))
            found = TableSelectionHasRow(table, o.rowId) != 0;
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return found;
}

}  // namespace

void AutolabelSetOptions(std::uint32_t options) {
    gOptions = options;
}
std::uint32_t AutolabelOptions() {
    return gOptions;
}

// Returns 0 when the map has no window or cosmetic layer, when nothing is selected in selection
// mode, or when a text could not be stored. In selection mode the argument `only` is not
// consulted.
Flag16 AutolabelRun(MapWinRec* map, LayerRec* only, int selectionOnly) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!window || !map || !map->content->cosmeticLayer) return 0;
    bool allowOverlap = (gOptions & kAutolabelOverlap) != 0;
    bool allowDuplicates = (gOptions & kAutolabelDuplicates) != 0;
    IntRect client{};
    MapWinClientRect(window, &client);
    LabelTextList list{};
    LabelTextListInit(allowDuplicates, allowOverlap, &list, map, &client);
    std::int32_t mode = 10;
    Flag16 stored = 1;
    bool stop = false;
    char text[kLabelTextMax + 1];
    auto label = [&](LayerRec* layer, TableRec* table, const MapObject& o) {
        // The row has to be fetched first, because RowText evaluates the label for the table's
        // current row.
        if (!FetchRowByBaseRow(table, o.rowId)) return;
        // A row whose label cannot be evaluated is passed over.
        if (!RowText(layer, table, text, sizeof text)) return;
        // A text that cannot be stored ends the whole run, not just this layer; texts stored
        // before it are not taken back here.
        if (!LabelToCosmeticText(&list, text, layer, &o, &client, &mode, map)) {
            stored = 0;
            stop = true;
        }
    };
    if (selectionOnly) {
        LayerRec* layer = nullptr;
        // Only the first layer in list order that has a label state and a selected row is
        // labelled; selections in later layers are left alone.
        for (LayerRec* l = map->content->layers.first; l && !layer; l = l->next)
            if (l->labelState && LayerHoldsSelection(l)) layer = l;
        if (!layer) {
            // The list was initialised above, so this early return has to free it as well.
            LabelTextListFree(&list);
            ReportError(kSevNotice, kMsgNoSelection);
            return 0;
        }
        TableRec* table = LayerGetSourceTable(layer);
        if (AcquireTable(table)) {
            SearchCursor c;
            if (SearchCursorOpen(&c, table)) {
                MapObject o;
                InitMapObject(&o, kObjNone);
                while (!stop && SearchCursorNext(&c, 1, &o, nullptr)) {
                    // A user break leaves `stored` at 1, so a cancelled run returns 1 without a
                    // message and keeps the texts made so far.
                    if (UserBreakCheck()) break;
                    if (TableSelectionHasRow(table, o.rowId)) label(layer, table, o);
                }
                ObjFreeData(&o);
            }
            SearchCursorClose(&c);
            ReleaseTable(table);
        }
    } else {
        // Bottom layer first: with overlap refused the lower layers win the space.
        for (int i = map->content->layerCount - 1; i >= 0 && !stop; --i) {
            LayerRec* layer = LayerListNth(&map->content->layers, i);
            if (!layer || (only && layer != only) || !layer->labelState) continue;
            TableRec* table = LayerGetSourceTable(layer);
            MemHandle code = nullptr;
            // AcquireTable stands last so that a layer skipped by the earlier tests holds no table
            // that would need a release.
            if (!table || !LayerGetLabelExpr(layer, table, &code) || !AcquireTable(table)) continue;
            IntRect data;
            XformViewToDataRect(&layer->mapTransform, &client, &data);
            // The transform can swap the corners, as when an axis is flipped, so the rectangle is
            // put in order before the search uses it.
            RectNormalize(&data);
            SearchCursor c;
            if (SearchCursorOpenRect(&c, table, &data)) {
                MapObject o;
                InitMapObject(&o, kObjNone);
                while (!stop && SearchCursorNext(&c, 1, &o, nullptr)) {
                    if (UserBreakCheck()) {
                        // The break leaves only the cursor loop; the flag also ends the loop over
                        // the layers.
                        stop = true;
                        break;
                    }
                    if (o.kind != kObjText) label(layer, table, o);
                }
                ObjFreeData(&o);
            }
            SearchCursorClose(&c);
            ReleaseTable(table);
        }
    }
    LabelTextListFree(&list);
    if (!stored) ReportError(kSevNotice, kMsgAutolabelStoreFailed);
    return stored;
}
