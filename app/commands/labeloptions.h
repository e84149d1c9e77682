#pragma once
// The label options dialog of one layer of the Layer Control's working list.
#include "core/types.h"

struct LayerRec;
struct MapWinRec;

// Edits the working layer's label settings; 1 when confirmed. A layer with a theme has none.
Flag16 LabelOptionsDialogRun(MapWinRec* map, LayerRec* working);
