#pragma once
// The status-bar panes of the front map window: the view text, the editable
// layer, the selection's table and the mode indicators.
#include <cstddef>

#include "core/types.h"
// UnitLongName, which the status texts write, lives with the distance texts.
#include "frame/distance.h"

struct PwlWindow;
struct MapWinRec;

// The paper unit in which scales are written (initially the inch).
int MapWinPaperUnits();
void MapWinSetPaperUnits(int unit);
// Whether the scale is written as one number in paper units (the preference).
void MapWinSetScaleAsRatio(int on);

// The pane-0 text of a map by its status mode.
void MapWinStatusViewText(const MapWinRec* map, char* buffer, std::size_t size);
void MapWinUpdateStatusBar(MapWinRec* map);
// The pointer at a client point (h, v) becomes the map's cursor position;
// pane 0 follows while it shows the position. The tool dispatcher calls it
// for every mouse event it takes.
void MapWinStatusPosition(MapWinRec* map, int h, int v);
void MapWinStatusLayerText(MapWinRec* map);
void MapWinStatusSelectionText(MapWinRec* map);
