#pragma once
// The events of map windows: the window layer's events routed to painting,
// sizing, the mouse tools, the keyboard and the scroll bars, and the
// program's notifications and commands.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;
struct LayerRec;
struct NotifyEvent;

// The handler of map windows with their tools, keys and notifications
// (record: the window's MapWinRec); what it leaves goes to MapWinEventHandler.
void MapWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// The map window's own creation, painting, sizing and closing.
void MapWinEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// The map kind's handler: MapWindowEventHandler once MapUiStart ran, else
// MapWinEventHandler alone.
void MapKindEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// Reaction to a notification; 1 when it was looked at.
Flag16 MapWinInternalEvent(NotifyEvent* payload, MapWinRec* rec);

// Puts MapWindowEventHandler in front of the map window's own handler
// (which keeps creation, painting, sizing and closing).
void MapUiStart();
void MapUiStop();

// The layer that shows the current selection, or null.
LayerRec* MapWinSelectionLayer(MapWinRec* rec);
Flag16 LayerSameBaseTable(const LayerRec* a, const LayerRec* b);
// 0 when any layer from the top down to `layer` (included) is visible at the zoom.
Flag16 LayerNoVisibleAbove(MapWinRec* rec, const LayerRec* layer);
// The layer in which a changed row may be drawn in place, or null.
LayerRec* MapWinLayerForRowRedraw(MapWinRec* rec, const NotifyEvent* payload);
// Repaint of a geographic rectangle (the payload's area: x1, y1, x2, y2 in
// degrees, and its pixel margins).
void MapWinInvalidateGeoRect(const NotifyEvent* payload, MapWinRec* rec, int raw);
// A found place: a point with the current symbol in the cosmetic layer.
void MapWinAddCosmeticPoint(const NotifyEvent* payload, MapWinRec* rec);
void MapWinShowGeoRect(const NotifyEvent* payload, MapWinRec* rec);
// Tells the menus the front window is a map.
void MapWinFrontChanged(PwlWindow* window);
// The map came to the front: its menu, its legends and the ruler follow it.
void MapWinBecameFront(MapWinRec* rec);
void MapWinNotifyLegends(PwlWindow* window);

// The last mouse position the handler saw (h, v).
void MapUiLastMouse(int* h, int* v);
