#pragma once
// The display options dialog of one layer of the Layer Control's working list.
#include "core/types.h"

struct LayerRec;
struct MapWinRec;

// Edits a copy of the working layer; OK (1) gives its settings to the working layer.
Flag16 LayerDisplayDialogRun(MapWinRec* map, LayerRec* working);
