#pragma once
// What the drawing layer sets up when the desktop program starts and lets go
// of at its end (kept apart from the drawing headers, which the window
// layer's own headers cannot sit beside).
#include "core/types.h"

// The dialog font (and with it the dialog units), the window class of the
// popup-menu control and the scratch contexts of bitmap drawing; 0 when the
// contexts cannot be made.
Flag16 FrameDrawingStart();
// The scratch contexts and the cached dither brush.
void FrameDrawingStop();
