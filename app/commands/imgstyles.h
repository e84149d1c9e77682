#pragma once
// Table > Raster > Adjust Image Styles: the display settings of a plain
// raster table's picture.
#include "core/types.h"

struct RasterPartRec;

// The image styles window over a raster table's picture: brightness,
// contrast, translucency, grey scale and the transparent colour, shown on the
// maps while they change. `done` hears whether it was accepted when it closes
// (data: the table); a modal one keeps the document windows disabled
// meanwhile, and a second open raises the one there is.
Flag16 RasterStylesWindowOpen(RasterPartRec* part, const char* title,
                              void (*done)(Flag16 accepted, void* data), void* data, int modal);
Flag16 RasterCmd414();
