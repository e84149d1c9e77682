#pragma once
// The display options dialog of one layer of the Layer Control's working list.
#include "core/types.h"

struct LayerRec;
struct MapWinRec;

// Edits a copy of the working layer; OK (1) gives its settings to the working layer.
Flag16 LayerDisplayDialogRun(MapWinRec* map, LayerRec* working);
// The end of the image styles window the dialog opened over a raster layer's
// picture (data: the dialog's run): accepted, the picture's settings as the
// window left them become the edited copy's; in every case the picture gets
// its own settings back.
void LayerDisplayRasterCallback(Flag16 accepted, void* data);
