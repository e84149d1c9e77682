#pragma once
// The hotlink options dialog of one layer of the Layer Control's working list.
#include "core/types.h"

struct LayerRec;

// Edits the layer's hotlink settings; 1 when confirmed and taken.
Flag16 HotlinkDialogRun(LayerRec* layer);
