#pragma once
// Theme layers of a map window: made on a base layer by the Shade statement,
// built (charts and graduated symbols), inserted above their base layer and
// dropped again; and the Shade and Set Legend statements that drive them.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct LayerList;
struct ThemeRec;
struct ThmZoomInfo;

// The theme layer of a Shade (a new one on the base layer at *index) or a
// Set Shade (the theme layer at *index); null after a report.
LayerRec* ThmCreateForShade(MapWinRec* map, int* index, int set, int selection);
Flag16 ThmAddToMap(MapWinRec* map, LayerRec* themeLayer, int index, int set);
int ThmInsertLayer(int index, LayerRec* themeLayer, LayerList* list);
// Frees the layer's theme; unless keepLayer the layer leaves the map and is freed.
void ThmLayerDrop(MapWinRec* map, LayerRec* layer, int keepLayer);
int MapWinSelectionLayerIndex(MapWinRec* map);
int LayerListFindByName(const LayerList* list, const char* name, int n);
void MapWinGetZoomInfo(const MapWinRec* map, ThmZoomInfo* zoom);
// The chart or graduated-symbol objects of every row (rowLimit -1: all rows,
// under the progress dialog).
Flag16 ThmBuildForLayer(MapWinRec* map, LayerRec* themeLayer, ThemeRec* theme, LayerRec* baseLayer,
                        int rowLimit);
// The layer a Shade or Set Legend names: from syntax version 300 a layer
// reference; with forLegend a base layer that carries themes gives the theme
// just above it.
Flag16 ParseShadeLayerRef(std::int32_t window, MapWinRec* map, int forLegend, int* index);

Flag16 ShadeStmt(int modify);
Flag16 SetLegendStmt();
void ThemeStatementsInstall(int on);
