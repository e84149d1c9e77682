#pragma once
// The tools that select every object inside an area: a dragged rectangle
// (marquee), a dragged circle (radius), a clicked region (boundary) and a
// polygon entered node by node. An object counts when its centroid lies
// inside; the selection comes from one table, the first in search order
// that has an object inside. Without Shift the old selection goes first.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;
struct MapObject;
struct LayerRec;
struct TableRec;
struct CoordSysRec;

enum : int { kToolIdRadius = 17, kToolIdBoundary = 18, kToolIdMarquee = 22, kToolIdPolygonSelect = 26 };

void MarqueeToolEvent(PwlWindow* window, PwlEvent* event);
void RadiusToolEvent(PwlWindow* window, PwlEvent* event);
void BoundaryToolEvent(PwlWindow* window, PwlEvent* event);
void PolygonSelectToolEvent(PwlWindow* window, PwlEvent* event);
// The window of the running marquee, radius or polygon-select entry, or null.
PwlWindow* AreaSelectWindow();

// The object to exclude from a search (the clicked boundary itself).
struct AreaExclude {
    LayerRec* layer;
    TableRec* table;
    std::int32_t row;
};
// Adds to the selection every object of the map window whose centroid lies
// inside the search object, given in the coordinates of `sys`. With `add`
// only the layer that holds the selection is searched. 1 when anything was
// selected.
Flag16 SelectWithinObject(const MapObject* search, PwlWindow* window, const AreaExclude* excluded,
                          const CoordSysRec* sys, int add);

// A key while an entry runs: Backspace takes the polygon's last node
// away (1: taken); other keys that move the view hide the rubber band
// until the next move.
Flag16 AreaSelectKey(PwlWindow* window, int key);
// Ends the entry or drag in the window (null: any) without selecting.
void AreaSelectAbort(PwlWindow* window);
