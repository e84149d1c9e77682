#pragma once
// Map windows in a run without the frame (statement files, automation, tests):
// the window layer is begun on first use, drawing off screen.
#include "core/types.h"

// 1 when the window layer runs (begun here when it was not).
Flag16 MapWinHostEnsure();
// Ends what MapWinHostEnsure began (nothing when the frame owns the layer).
void MapWinHostEnd();
