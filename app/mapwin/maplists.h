#pragma once
// Operations on the layer list of a map: whole-list copies and frees, layers
// by index or by table, removal of a layer with its theme layers, map-wide
// counts and tests, and walks that step over theme layers.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct PwlWindow;
struct MapContent;
struct MapViewport;
struct MapWinRec;
struct LayerRec;
struct LayerList;
struct TableRec;
struct ThemeRec;

// Match flags of LayerMatchesTable.
enum : int {
    kMatchVisible = 1,     // visible at the map's zoom
    kMatchNoTheme = 2,     // without a theme
    kMatchThemed = 4,      // with a theme
    kMatchSeamlessOwn = 8  // a seamless layer matches its own table only
};

struct LayerTableRef {
    LayerRec* layer;
    TableRec* table;
};

void LayerListFree(LayerList* list);
struct LayerCopyArgs {
    const LayerRec* source;
    MemHandle* handle;
    LayerRec** copy;
};
Flag16 LayerListCopy(const LayerCopyArgs* args);

// The layers of a content (null: none), by their 0-based index.
LayerRec* MapWinGetLayer(const MapContent* map, int n);
void MapWinLayerName(const MapContent* map, int n, char* buffer, int size);
ThemeRec* MapWinLayerTheme(const MapContent* map, int n);
// -1 when the layer is not in the map.
int MapWinLayerIndex(const MapContent* map, const LayerRec* layer);
int MapWinLayerCount(const MapContent* map);
TableRec* MapWinCosmeticTable(const MapWinRec* map);

Flag16 LayerMatchesTable(const MapWinRec* map, const LayerRec* layer, const TableRec* table, int matchFlags);
Flag16 MapWinFindTableLayer(const MapWinRec* map, TableRec* table, LayerTableRef* out, int matchFlags);
Flag16 MapWinFindNextLayerFor(const MapWinRec* map, TableRec* table, LayerTableRef* iterator, int matchFlags);
LayerRec* LayerFindThemeBase(LayerRec* layer);

// Removes the n-th layer and, unless it is a theme layer itself, the theme
// layers directly above it. owner: the map window (told of each theme layer
// that goes) or null.
Flag16 MapWinRemoveLayer(LayerList* list, int n, PwlWindow* owner, int selectNext, int freeIt);

int MapWinCountImageLayers(const MapWinRec* map, LayerRec** last);
int MapWinCountVisibleWms(const MapContent* map);
// Layers among the first layerCount that have a legend (theme layers and continuous grids).
int MapWinCountLegendLayers(const MapWinRec* map);
Flag16 MapWinHasPlainUnlinkedLayer(const MapWinRec* map);
Flag16 MapWinHasEditableThemableLayer(const MapWinRec* map);
Flag16 MapWinHasLegendLayer(const MapWinRec* map);
Flag16 MapWinHasContinuousGrid(const MapWinRec* map);
Flag16 MapWinHasHotlinkLayer(const MapWinRec* map);
// Whether export and print must render what lies below image layers.
Flag16 MapWinHasTranslucentLayer(const MapWinRec* map);
Flag16 MapWinHasVisibleTranslucentLayer(const MapWinRec* map);
Flag16 MapWinHasVisibleSeeThroughLayer(const MapWinRec* map);
// Some shown layer, or else the cosmetic layer, draws bitmap symbols.
Flag16 MapWinUsesBitmapSymbols(const MapWinRec* map);
// The indexes of the visible layers of kind code 6 (into a new set).
Flag16 MapWinVisibleValueThemeSet(const MapContent* map, MemHandle* set);

int LayerListPrevPlainIndex(const LayerList* list, int n);
int MapWinNextPlainLayerIndex(const LayerList* list, int n);
Flag16 LayerListIndexOfNth(const LayerList* list, int count, int* index);

// The window's visible area becomes the map bounds of the layer's table (its
// default view), written to the table's map file; 0 after a report (891 for a
// table that cannot be changed).
Flag16 TableSetMapBoundsFromView(const MapViewport& viewport, LayerRec* layer);
