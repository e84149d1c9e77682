#pragma once
// The sheets a map layer of a seamless table draws: refreshed to those whose
// boundaries meet the view, shared with other layers by the sheets' use
// counts; a sheet that no layer uses any more closes, except the template
// sheet and the selection's table.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct LayerRec;
struct TableRec;
struct MapContent;
struct MapViewport;
struct MapWinRec;
struct MapDrawCtx;
struct CoordTransform;

// Makes the layer's part when its table is seamless (1), else nothing (0).
Flag16 LayerLinkedInit(LayerRec* layer);
// Releases every sheet of the layer and frees its part.
void LayerLinkedFree(LayerRec* layer);
// The sheets whose boundaries meet `area` (pixels of the view the layer's
// data reaches through xf) become the layer's; with stopAtFirst the first one alone.
Flag16 SeamlessOpenVisible(LayerRec* layer, const CoordTransform* xf, const IntRect* area, int stopAtFirst);
// Every seamless layer visible at the zoom opens the sheets its viewport shows.
void MapWinOpenSeamless(MapContent* map, const MapViewport& viewport);
// The layer's sheets one by one; null at the end.
TableRec* LayerFirstComponentTable(LayerRec* layer);
TableRec* LayerNextComponentTable(LayerRec* layer);
// Whether one of the layer's sheets is the table, or the table was made from
// a sheet's object base.
Flag16 SeamlessHasTable(const LayerRec* layer, const TableRec* table);
// A sheet being closed leaves the layers of the map (codes 2 and 3).
void MapWinSeamlessNotify(MapWinRec* map, TableRec* table);
void SeamlessForgetTable(LayerRec* layer, TableRec* table);
// Picks, for each selectable seamless layer of a map window, the sheet
// under the window pixel (with reuse, the last pick when there is one).
void SeamlessPickSheetsAt(MapWinRec* map, const IntPoint* pixel, int reuse);
// The picks end: each is kept as the last pick.
void SeamlessEndPick(MapWinRec* map);
// Draws the layer's sheets in its place (drawing of one layer).
Flag16 MapWinDrawSeamlessLayer(MapDrawCtx* ctx, LayerRec* layer, int partial);
