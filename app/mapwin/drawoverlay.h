#pragma once
// A map window's overlay layer: drawn over what the window shows, never into
// its off-screen picture, so it can change without a redraw of the layers.
#include "core/types.h"

struct LayerRec;
struct MapRenderCtx;
struct MapWinRec;
struct PwlRect;
struct PwlWindow;

// Draws a map window's overlay layer (if it has one) into its client area.
void MapWinDrawOverlay(MapWinRec* rec);
// Draws the objects of `overlay` that lie in `rect` (pixels of the drawing's
// target), each in its own styles, with the layer's arrow, centroid and node
// flags, in the drawing of rc (an output's render, or the window's own).
Flag16 MapWinDrawOverlayLayer(const MapRenderCtx* rc, LayerRec* overlay, const PwlRect* rect);
// What the frame calls after a picture reached the screen (its
// mapOverlayRedraw hook).
void MapWinOverlayRedraw(PwlWindow* window, const PwlRect* client);
