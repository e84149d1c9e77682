#pragma once
// The map window's scroll bars: where the view lies within the whole extent
// of its layers.
#include "core/types.h"

struct PwlWindow;
struct MapWinRec;

// Ranges 0..range (0: the view covers the whole extent on that axis, the bar
// is disabled) and positions, horizontal first.
struct MapScrollBars {
    int range[2];
    int position[2];
};
// Also keeps the whole extent as the scroll state of the record.
void MapWinScrollBarsFor(MapWinRec* rec, MapScrollBars* out);
// Sets the bars of a map window made with them; others are left alone.
void MapWinUpdateScrollBars(PwlWindow* window, MapWinRec* rec);

// The window side: whether the window has its own bars, and one bar set.
Flag16 MapSysHasScrollBars(PwlWindow* window);
void MapSysSetScrollBar(PwlWindow* window, int bar, int range, int position);
