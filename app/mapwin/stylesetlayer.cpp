/*
 * Builds and caches the legend rows of a map layer and answers questions about what the layer
 * draws. LayerLegendItemsSync is the entry point: it keeps the cached list while it is unmarked
 * and its item equals the requested one, and otherwise rebuilds it from the layer's global styles,
 * the table's collected styles or the values of an indexed column. Table access goes through the
 * shared `gSource` function table, which can be exchanged for another. A table change only marks
 * the affected lists; the rebuilding waits for the next sync.
 */
#include "mapwin/stylesetlayer.h"

#include <cstring>
#include <new>
#include <string>

#include "core/strings.h"
#include "frame/winwrap.h"
#include "geometry/objstyle.h"
#include "kestrel/expr.h"
#include "mapwin/bmpsymbol.h"
#include "mapwin/styleset.h"
#include "tables/colindex.h"
#include "tables/indexref.h"
#include "tables/metadata.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Translates the cursor's three counters into the kind bits. The cursor starts zeroed and is
// closed even when opening failed, a pattern the other functions here follow.
Flag16 EngineKinds(TableRec* table, int* kinds) {
    *kinds = 0;
    SearchCursor c{};
    if (!SearchCursorOpen(&c, table)) {
        SearchCursorClose(&c);
        return 0;
    }
    if (SearchCursorHasCounterA(&c)) *kinds |= kTableHasPoints;
    if (SearchCursorHasCounterB(&c)) *kinds |= kTableHasLines;
    if (SearchCursorHasCounterC(&c)) *kinds |= kTableHasRegions;
    SearchCursorClose(&c);
    return 1;
}

Flag16 EngineStyles(TableRec* table, StyleListRec* owner) {
    SearchCursor c{};
    Flag16 ok = SearchCursorOpen(&c, table) && SearchCursorCollectStyles(&c, owner);
    SearchCursorClose(&c);
    return ok;
}

// Without a stored value `out` is not written, so callers must not read it after a 0.
Flag16 EngineMetadata(TableRec* table, const char* key, char* out, int size) {
    if (TableMetadataValueSize(table, key) <= 0) return 0;
    return TableMetadataGet(table, key, size, out);
}

// Every object of the table, until `each` says stop.
Flag16 EngineForEach(TableRec* table, LegendObjectFn each, void* ctx) {
    SearchCursor c{};
    if (!SearchCursorOpen(&c, table)) {
        SearchCursorClose(&c);
        return 0;
    }
    // One object is reused for every row and its data freed once after the loop, so a callback
    // must copy what it wants to keep.
    MapObject o;
    InitMapObject(&o, kObjNone);
    while (SearchCursorNext(&c, 1, &o, nullptr))
        if (!each(&o, ctx)) break;
    ObjFreeData(&o);
    SearchCursorClose(&c);
    // Stopping early still counts as success; only a cursor that cannot open gives 0.
    return 1;
}

// The distinct values of an indexed column in index order, each with the
// first row holding it made current. Only an index the column already has
// is walked: building one for a legend would change the table's files.
Flag16 EngineByIndexedValue(TableRec* table, const ExprItem* item, LegendObjectFn each, void* ctx) {
    BaseTableRec* base = nullptr;
    int column = -1;
    // Other expressions than a plain column have no index to walk and are refused.
    if (!item || !item->code || !ExprIsColumnRef(item->code, &base, &column)) return 0;
    // From here on every path runs down to ReleaseTable, so an early return must not be added in
    // between.
    if (!AcquireTable(table)) return 0;
    Flag16 ok = 0;
    IndexRef ref;
    IndexKey key{};
    if (IndexRefForColumnIndex(table, base, column, &ref) && IndexRefMakeKey(&ref, &key) &&
        IndexRefOpen(&ref)) {
        SearchCursor c{};
        if (SearchCursorOpen(&c, table)) {
            // Success means that the walk could start, not that a row was visited;
            // LayerLegendItemsByExpr checks the row count itself.
            ok = 1;
            MapObject o;
            InitMapObject(&o, kObjNone);
            // Entries of one value need not come in row order: the value's
            // row is the lowest of its entries.
            auto visit = [&](std::int32_t row) {
                std::int16_t end = 0;
                // Makes the row current before the callback runs, since AddValueRow evaluates the
                // label expression on the current row. A row that cannot be fetched is passed over
                // without ending the walk.
                if (!FetchRow(table, kFetchRow, row, nullptr, nullptr, &end)) return true;
                // The map part holds the rows of the table's object base.
                const std::int32_t objectRow = TableObjectRowOf(table, row);
                if (objectRow <= 0 || !SearchCursorFetch(&c, objectRow, 1, &o, nullptr)) return true;
                return each(&o, ctx) != 0;
            };
            std::string value;
            std::int32_t first = 0;
            bool more = IndexRefSeek(&ref, kSeekRewind, nullptr, nullptr) != 0;
            // Entries are gathered per value and visited when the value changes. With A in rows 7
            // and 3 and B in row 5, `first` goes from 7 to 3, row 3 is visited on reaching B, and
            // row 5 after the loop.
            while (more && IndexRefSeek(&ref, kSeekNext, nullptr, &key)) {
                if (key.row <= 0 || !IndexKeyEncode(&key, nullptr)) continue;
                // The bytes are copied because the next seek refills the key. Equality is judged
                // on the encoded key, not on the displayed text.
                std::string bytes(static_cast<const char*>(key.bytes), key.width);
                if (first && bytes == value) {
                    if (key.row < first) first = key.row;
                    continue;
                }
                if (first) more = visit(first);
                value = bytes;
                first = key.row;
            }
            // The last value has no successor to trigger its visit. It is left out when the
            // callback has asked to stop, as `more` is then false.
            if (more && first) visit(first);
            ObjFreeData(&o);
        }
        SearchCursorClose(&c);
        IndexRefClose(&ref);
    }
    IndexKeyClear(&key);
    ReleaseTable(table);
    return ok;
}

// The last entry is null, so MapWinMarkLegendsForTable falls back to comparing table pointers.
const LegendTableSource kEngineSource = {EngineKinds,          EngineStyles,  EngineMetadata,
                                         EngineByIndexedValue, EngineForEach, nullptr};
const LegendTableSource* gSource = &kEngineSource;

// Gives 0 for a table without objects and also for one that cannot be read, so callers treat both
// as having nothing to show.
int KindsOf(const LegendLayerRec* layer) {
    int kinds = 0;
    if (!layer || !layer->sourceTable || !gSource->objectKinds) return 0;
    if (!gSource->objectKinds(layer->sourceTable, &kinds)) return 0;
    return kinds;
}

// The walk reports only whether it ran, so `failed` records that a row could not be added and
// keeps a partial list from passing as complete.
struct ValueCtx {
    StyleListRec* owner;
    bool failed;
};

// An object that yields no style set is skipped and the walk goes on; a failed add ends it.
Flag16 AddValueRow(const MapObject* object, void* p) {
    auto* c = static_cast<ValueCtx*>(p);
    StyleSet set;
    if (!StyleSetFromObject(object, &set)) return 1;
    ExprItemEvalText(c->owner->item, set.label, sizeof set.label);
    if (!StyleListAdd(c->owner, &set, 1)) {
        c->failed = true;
        return 0;
    }
    return 1;
}

bool UsableBitmap(const SymbolStyle* symbol) {
    if (symbol->kind != kSymbolBitmap || SymbolIsInvisible(symbol)) return false;
    // The test is given a copy, so the caller's symbol stays as it is.
    SymbolStyle s = *symbol;
    return SymbolBitmapNeedsTransparency(&s) != 0;
}

// Returning 0 ends the walk at the first hit, as one usable bitmap settles the answer.
Flag16 FindBitmapPoint(const MapObject* object, void* found) {
    SymbolStyle s{};
    if ((object->kind == kObjPoint || object->kind == kObjMultipoint) && ObjGetSymbol(object, &s) &&
        UsableBitmap(&s)) {
        *static_cast<bool*>(found) = true;
        return 0;
    }
    return 1;
}

}  // namespace

// The pointer is kept, not the contents, so `source` has to stay alive while it is set. Null
// brings back the engine's own functions.
void LegendSetTableSource(const LegendTableSource* source) {
    gSource = source ? source : &kEngineSource;
}

void LayerLegendItemsFree(LegendLayerRec* layer) {
    if (!layer || !layer->legendItems) return;
    ExprItemFreeAll(layer->legendItems);
    delete layer->legendItems;
    layer->legendItems = nullptr;
}

// The returned list belongs to the layer, and a later sync may free it, so callers should not hold
// on to it. Null means that no list could be built; the next call tries again.
StyleListRec* LayerLegendItemsSync(LegendLayerRec* layer, const ExprItem* item) {
    if (!layer) return nullptr;
    if (layer->legendItems &&
        (RecGetWord1(layer->legendItems) || !ExprItemEqual(layer->legendItems->item, item)))
        LayerLegendItemsFree(layer);
    if (!layer->legendItems) {
        auto* owner = new (std::nothrow) StyleListRec;
        if (!owner) return nullptr;
        if (!StyleOwnerInit(owner, item, layer->name)) {
            ExprItemFreeAll(owner);
            delete owner;
            return nullptr;
        }
        // Stored before it is filled, so a failed build can be undone through
        // LayerLegendItemsFree.
        layer->legendItems = owner;
        Flag16 ok = 0;
        // Global display goes first: its rows come from the layer's own styles whatever the item's
        // kind. Without an item the kind is 0, and then no other builder applies.
        if (layer->displayMode == kLayerDisplayGlobal)
            ok = LayerLegendItemsByClass(layer, owner);
        else if (StyleListOwnerKind(owner) == 1)
            ok = LayerLegendItemsByCursor(layer, owner);
        else if (StyleListOwnerKind(owner) == 2)
            ok = LayerLegendItemsByExpr(layer, owner);
        if (!ok) LayerLegendItemsFree(layer);
    }
    return layer->legendItems;
}

// Returns 0 only when the list cannot take the row. An invisible style or another type adds
// nothing and still gives 1, so the remaining kinds are handled.
Flag16 LayerLegendAddGlobalStyle(LegendLayerRec* layer, StyleListRec* owner, std::int32_t type) {
    StyleSet set;
    StyleSetInit(&set, type);
    const char* key = nullptr;
    switch (type) {
        case kStyleSetArea:
            set.brush = layer->globalBrush;
            set.borderPen = layer->globalBorderPen;
            key = "\\Legend\\AllRegions";
            break;
        case kStyleSetLine:
            set.linePen = layer->globalLinePen;
            key = "\\Legend\\AllLines";
            break;
        case kStyleSetSymbol:
            set.symbol = layer->globalSymbol;
            key = "\\Legend\\AllPoints";
            break;
        default:
            return 1;
    }
    if (StyleSetIsInvisible(&set)) return 1;
    if (layer->sourceTable && gSource->metadataText)
        if (!gSource->metadataText(layer->sourceTable, key, set.label, sizeof set.label)) set.label[0] = 0;
    return StyleListAdd(owner, &set, set.count);
}

// Rows come in the order points, lines, regions. If all the styles are invisible the list stays
// empty and the result is 0, so the sync discards it.
Flag16 LayerLegendItemsByClass(LegendLayerRec* layer, StyleListRec* owner) {
    const int kinds = KindsOf(layer);
    if ((kinds & kTableHasPoints) && !LayerLegendAddGlobalStyle(layer, owner, kStyleSetSymbol)) return 0;
    if ((kinds & kTableHasLines) && !LayerLegendAddGlobalStyle(layer, owner, kStyleSetLine)) return 0;
    if ((kinds & kTableHasRegions) && !LayerLegendAddGlobalStyle(layer, owner, kStyleSetArea)) return 0;
    return StyleListCount(owner) > 0 ? 1 : 0;
}

Flag16 LayerLegendItemsByCursor(LegendLayerRec* layer, StyleListRec* owner) {
    if (!layer->sourceTable || !gSource->collectStyles) return 0;
    return gSource->collectStyles(layer->sourceTable, owner);
}

Flag16 LayerLegendItemsByExpr(LegendLayerRec* layer, StyleListRec* owner) {
    if (!layer->sourceTable || !owner->item || !gSource->byIndexedValue) return 0;
    CursorBeginWait();
    ValueCtx ctx{owner, false};
    Flag16 ok = gSource->byIndexedValue(layer->sourceTable, owner->item, AddValueRow, &ctx);
    return ok && !ctx.failed && StyleListCount(owner) > 0 ? 1 : 0;
}

// A global style counts only if the table holds objects of its kind: a visible line pen on a table
// of points alone does not make this true.
Flag16 LayerGlobalStylesShown(const LegendLayerRec* layer) {
    if (!layer || layer->displayMode != kLayerDisplayGlobal) return 0;
    const int kinds = KindsOf(layer);
    if ((kinds & kTableHasLines) && !PenIsInvisible(&layer->globalLinePen)) return 1;
    if ((kinds & kTableHasPoints) && !SymbolIsInvisible(&layer->globalSymbol)) return 1;
    if ((kinds & kTableHasRegions) &&
        (!BrushIsInvisible(&layer->globalBrush) || !PenIsInvisible(&layer->globalBorderPen)))
        return 1;
    return 0;
}

Flag16 LayerHasObjects(const LegendLayerRec* layer) {
    return KindsOf(layer) != 0 ? 1 : 0;
}

Flag16 LayerHasShields(const LegendLayerRec* layer) {
    if (!layer || !layer->sourceTable || !gSource->metadataText) return 0;
    // Only the presence of a value matters, so two bytes are enough and the text is dropped.
    char value[2] = {};
    return gSource->metadataText(layer->sourceTable, "\\Shields", value, sizeof value);
}

Flag16 LayerUsesBitmapSymbols(const LegendLayerRec* layer) {
    if (!layer) return 0;
    if (layer->displayMode == kLayerDisplayGlobal)
        return (KindsOf(layer) & kTableHasPoints) && UsableBitmap(&layer->globalSymbol) ? 1 : 0;
    if (layer->kind == kLegendLayerTheme) {
        // The first entry that has bit 0x08 and a bitmap symbol decides. With flags 0x00, 0x08,
        // 0x08 and kinds bitmap, vector, bitmap, entries 0 and 1 are passed over and entry 2 gives
        // the answer.
        for (std::int32_t i = 0; i < layer->themeEntryCount; ++i) {
            if (!(layer->themeEntryFlags[i] & 0x08) || layer->themeSymbols[i].kind != kSymbolBitmap) continue;
            return UsableBitmap(&layer->themeSymbols[i]) ? 1 : 0;
        }
        return 0;
    }
    if (layer->kind == kLegendLayerCosmetic && layer->sourceTable && gSource->forEachObject) {
        bool found = false;
        gSource->forEachObject(layer->sourceTable, FindBitmapPoint, &found);
        return found ? 1 : 0;
    }
    return 0;
}

// Layers without a list are skipped, since their next sync builds one anyway. The result is 1 even
// when no list was marked.
Flag16 MapWinMarkLegendsForTable(LegendLayerRec* layers, std::int32_t count, TableRec* table) {
    if (!layers || !table) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        LegendLayerRec& l = layers[i];
        if (!l.legendItems || !l.sourceTable) continue;
        const bool derives =
            gSource->derivesFrom ? gSource->derivesFrom(l.sourceTable, table) != 0 : l.sourceTable == table;
        if (derives) RecSetWord1(l.legendItems, 1);
    }
    return 1;
}
