#pragma once
// The distance texts live in the frame, below the map window, so that the
// frame's dialogs write sizes and scales as maps do.
#include "frame/distance.h"
