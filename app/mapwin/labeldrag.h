#pragma once
// Moving a placed label with the mouse: a press on a label selects it and
// starts a drag, the moves show the label's box where it would go, and the
// release gives the label its new label point.
#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct MapObject;
struct LayerTableRef;

// The placed label under a window pixel (within a few pixels): a copy the
// caller frees (ObjFreeData), with its layer and table; 0 when there is none.
Flag16 MapLabelPickAt(MapWinRec* map, int h, int v, MapObject* copy, LayerTableRef* layerTable);

// One mouse event of a map window (kind 6 press, 7 release, 8 move; h, v in
// window pixels); 1 when the label drag took it.
Flag16 MapLabelMouseEvent(PwlWindow* window, MapWinRec* map, int kind, int h, int v);
// Whether a label drag is under way in the window.
Flag16 MapLabelDragActive(const PwlWindow* window);
// Ends a drag without moving the label (the window lost the mouse or closes).
void MapLabelDragCancel(PwlWindow* window);
