#pragma once
// A map window's overlay layer: drawn over what the window shows, never into
// its off-screen picture, so it can change without a redraw of the layers.
#include "core/types.h"

struct LayerRec;
struct PwlRect;
struct PwlWindow;

// Draws a map window's overlay layer (if it has one) into its client area.
void MapWinDrawOverlay(PwlWindow* window);
// Draws the objects of `overlay` that lie in `rect` (window pixels), each in
// its own styles, with the layer's arrow, centroid and node flags.
Flag16 MapWinDrawOverlayLayer(LayerRec* overlay, const PwlRect* rect, PwlWindow* window);
// What the frame calls after a picture reached the screen (its
// mapOverlayRedraw hook).
void MapWinOverlayRedraw(PwlWindow* window, const PwlRect* client);
