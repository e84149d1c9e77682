#pragma once
// What map windows answer the frame for events and the status bar, through
// the map kind's table (winkinds/winkind.h, filled in mapkind.cpp).
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// The status bar: the map writes its panes; the first pane's display mode;
// whether a layer (0-based from the top) may be made editable, and the
// editable one.
void MapKindStatusPanes(PwlWindow* map);
std::int32_t MapKindDisplayMode(PwlWindow* map);
std::int16_t MapKindLayerEditable(PwlWindow* map, std::int32_t index);
std::int32_t MapKindEditableLayer(PwlWindow* map);
// The middle-button pan: the view's width and a move by distances.
double MapKindViewWidth(PwlWindow* map, void* record);
void MapKindPanBy(PwlWindow* map, void* record, double vertical, double horizontal);
// One wheel notch: a zoom step in or out.
void MapKindWheel(PwlWindow* map, void* record, std::int32_t notch, int h, int v);
// Where a program's tool click lies in the map's coordinates.
Flag16 MapKindToolPointFacts(PwlWindow* map, void* record, int h, int v, double* a, double* b);
