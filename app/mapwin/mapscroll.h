#pragma once
// The map window's scroll bars: where the view lies within the whole extent
// of its layers.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapWinRec;
struct ViewRec;

// Ranges 0..range (0: the view covers the whole extent on that axis, the bar
// is disabled) and positions, horizontal first.
struct MapScrollBars {
    int range[2];
    int position[2];
};
// The bars of a view within a whole extent (one system, y as the bar runs
// down); the extent and view as the bars measure them in *out when given.
void ScrollBarsOfView(const DRect& whole, const DRect& view, ViewRec* out, MapScrollBars* bars);
// The step of a bar's arrow (codes 1, 2: a tenth of the size) or trough
// (3, 4: nine tenths), down or right positive; 0 for any other code.
int ScrollBarStep(int code, int size);
// Also keeps the whole extent as the scroll state of the record.
void MapWinScrollBarsFor(MapWinRec* rec, MapScrollBars* out);
// Sets the bars of a map window made with them; others are left alone.
void MapWinUpdateScrollBars(MapWinRec* rec);

// The window side: whether the window has its own bars, and one bar set.
Flag16 MapSysHasScrollBars(PwlWindow* window);
void MapSysSetScrollBar(PwlWindow* window, int bar, int range, int position);
