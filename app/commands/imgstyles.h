#pragma once
// Table > Raster > Adjust Image Styles: the display settings of a plain
// raster table's picture.
#include "core/types.h"

struct RasterPartRec;
struct TableRec;

// The image styles window over a raster table's picture: brightness,
// contrast, translucency, grey scale and the transparent colour, shown on the
// maps of `table` while they change. `done` hears with `data` whether it was
// accepted when it closes; a modal one keeps the document windows disabled
// meanwhile, and a second open raises the one there is.
Flag16 RasterStylesWindowOpen(TableRec* table, RasterPartRec* part, const char* title,
                              void (*done)(Flag16 accepted, void* data), void* data, int modal);
// Closes the image styles window as its Cancel does, when one is open.
void RasterStylesWindowCancel();
Flag16 RasterCmd414();
