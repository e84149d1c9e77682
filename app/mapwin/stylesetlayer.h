#pragma once
// Layer legend style lists: the rows a cartographic legend shows for a map
// layer (its global styles, the distinct styles of its objects, or one row
// per value of an indexed expression), cached on the layer and rebuilt when
// its settings change, and the small questions legends ask about a layer.
//
// The layer is read through LegendLayerRec, the part of a layer record these
// routines use; the table facts come from a LegendTableSource, by default
// the table engine's.
#include <cstdint>

#include "core/types.h"
#include "geometry/stylelist.h"
#include "geometry/styles.h"
#include "mapwin/maplayer.h"  // the display modes (kLayerDisplayGlobal)

struct MapObject;
struct TableRec;

enum : std::int16_t { kLegendLayerCosmetic = 0, kLegendLayerVector = 1, kLegendLayerTheme = 2 };
// Kinds of object a table holds (LegendTableSource::objectKinds).
enum : int { kTableHasPoints = 1, kTableHasLines = 2, kTableHasRegions = 4 };

struct LegendLayerRec {
    TableRec* sourceTable;
    std::int16_t displayMode;
    std::int16_t kind;  // kLegendLayer...
    char name[80];
    PenStyle globalLinePen;
    PenStyle globalBorderPen;
    BrushStyle globalBrush;
    FontStyle globalFont;
    SymbolStyle globalSymbol;
    StyleListRec* legendItems;  // owned by the layer
    // Theme layers: the entries' symbols and flag words (bit 3: the symbol is in use).
    std::int32_t themeEntryCount;
    const SymbolStyle* themeSymbols;
    const std::uint32_t* themeEntryFlags;
};

using LegendObjectFn = Flag16 (*)(const MapObject* object, void* ctx);
struct LegendTableSource {
    // Bits kTableHas... of what the table holds; 0 when it cannot be read.
    Flag16 (*objectKinds)(TableRec* table, int* kinds);
    // The distinct styles of the table's objects into the owner's main list.
    Flag16 (*collectStyles)(TableRec* table, StyleListRec* owner);
    // A metadata value of the table; 0 when the key is not there.
    Flag16 (*metadataText)(TableRec* table, const char* key, char* out, int size);
    // The distinct values of the item's expression through an index, in index
    // order, each with the row of its first object made current; 0 when the
    // expression cannot be looked up through an index. Empty: never (0).
    Flag16 (*byIndexedValue)(TableRec* table, const ExprItem* item, LegendObjectFn each, void* ctx);
    // Every object of the table in turn. Empty: none.
    Flag16 (*forEachObject)(TableRec* table, LegendObjectFn each, void* ctx);
    // Whether `table` is `base` or derives from it. Empty: only the same table.
    Flag16 (*derivesFrom)(TableRec* table, TableRec* base);
};
// Puts another source in place (null: the table engine's again).
void LegendSetTableSource(const LegendTableSource* source);

StyleListRec* LayerLegendItemsSync(LegendLayerRec* layer, const ExprItem* item);
void LayerLegendItemsFree(LegendLayerRec* layer);
Flag16 LayerLegendAddGlobalStyle(LegendLayerRec* layer, StyleListRec* owner, std::int32_t type);
Flag16 LayerLegendItemsByClass(LegendLayerRec* layer, StyleListRec* owner);
Flag16 LayerLegendItemsByCursor(LegendLayerRec* layer, StyleListRec* owner);
Flag16 LayerLegendItemsByExpr(LegendLayerRec* layer, StyleListRec* owner);
Flag16 LayerGlobalStylesShown(const LegendLayerRec* layer);
Flag16 LayerHasObjects(const LegendLayerRec* layer);
Flag16 LayerHasShields(const LegendLayerRec* layer);
Flag16 LayerUsesBitmapSymbols(const LegendLayerRec* layer);
// Marks for rebuild the legend lists of the layers whose tables derive from `table`.
Flag16 MapWinMarkLegendsForTable(LegendLayerRec* layers, std::int32_t count, TableRec* table);

// ---------------------------------------------------------------------------
// The same over the map's own layer records: the layer is read into a
// LegendLayerRec (its table, display, globals, name and theme entries) and
// the list it gets stays on the layer (LayerRec::legendItems), freed with it.

struct MapWinRec;
struct PwlWindow;

// The layer as the legend routines read it; themeSymbols and themeEntryFlags
// point into `entries`, which must outlive the record.
struct LegendLayerEntries {
    std::int32_t count;
    SymbolStyle* symbols;
    std::uint32_t* flags;
};
void LegendLayerFromLayer(const LayerRec* layer, LegendLayerRec* out, LegendLayerEntries* entries);
void LegendLayerEntriesFree(LegendLayerEntries* entries);

StyleListRec* LayerRecLegendItemsSync(LayerRec* layer, const ExprItem* item);
void LayerRecLegendItemsFree(LayerRec* layer);
Flag16 LayerRecGlobalStylesShown(const LayerRec* layer);
Flag16 LayerRecHasObjects(const LayerRec* layer);
Flag16 LayerRecHasShields(const LayerRec* layer);
Flag16 LayerRecUsesBitmapSymbols(const LayerRec* layer);
// Only for map windows: marks for rebuild the lists of the map's layers
// whose tables derive from the table (the cosmetic layer's among them).
Flag16 MapWinMarkLegendsForTable(MapWinRec* map, TableRec* table);
