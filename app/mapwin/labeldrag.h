#pragma once
// Moving a placed label with the mouse: a press on a label selects it and
// starts a drag, the moves show the label's box where it would go, and the
// release gives the label its new label point.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct MapObject;
struct LayerTableRef;

// The placed label under a window pixel (within a few pixels): a copy the
// caller frees (ObjFreeData), with its layer and table; 0 when there is none.
Flag16 MapLabelPickAt(MapWinRec* map, int h, int v, MapObject* copy, LayerTableRef* layerTable);

// A click on the label of `row` (0: on no label) with the select tool: a
// plain click selects it alone (the labels of other maps go too), with add
// it is added or taken away; a click on no label without add deselects
// every label. 0 for a click on no label.
Flag16 LabelClickSelect(const LayerTableRef* ref, std::int32_t row, PwlWindow* window, int add);

// One mouse event of a map window (kind 6 press, 7 release, 8 move; h, v in
// window pixels; shift: a press adds to or takes from the selected labels);
// 1 when the label drag took it.
Flag16 MapLabelMouseEvent(MapWinRec* map, int kind, int h, int v, int shift = 0);
// Whether a label drag is under way in the window.
Flag16 MapLabelDragActive(const PwlWindow* window);
// Ends a drag without moving the label (the window lost the mouse or closes).
void MapLabelDragCancel(PwlWindow* window);
