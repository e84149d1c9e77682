#pragma once
// Table > Raster > Adjust Image Styles: the display settings of a plain
// raster table's picture.
#include "core/types.h"

struct PwlWindow;
struct RasterPartRec;
struct TableRec;

// The image styles window over a raster table's picture: brightness,
// contrast, translucency, grey scale and the transparent colour, shown on the
// maps of `table` while they change. `done` hears with `data` whether it was
// accepted when it closes; a modal one keeps the document windows disabled
// meanwhile, and a second open raises the one there is.
Flag16 RasterStylesWindowOpen(TableRec* table, RasterPartRec* part, const char* title,
                              void (*done)(Flag16 accepted, void* data), void* data, int modal);
// The image styles window while one is open, else null; closing it as its Cancel does.
PwlWindow* RasterStylesWindowGet();
void RasterStylesWindowCancel();
Flag16 RasterCmd414();
