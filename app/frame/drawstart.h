#pragma once
// What the drawing layer sets up when the desktop program starts and lets go
// of at its end (kept apart from the drawing headers, which the window
// layer's own headers cannot sit beside).

// The dialog font (and with it the dialog units) and the window class of
// the popup-menu control.
void FrameDrawingStart();
// The cached dither brush.
void FrameDrawingStop();
