#pragma once
// A window drawn at its own size into a picture file of an export kind (PNG,
// EMF, ...), for those that hand pictures of windows on: the clipboard and
// the data object of a window. Kept apart from winexport.h, whose options
// record the window layer's callers need not see.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;

// The window drawn into a picture handed back instead of a file: a metafile
// picture for the metafile kinds (WMF, EMF), a bitmap for the raster kinds
// (both window-layer objects the caller deletes); sides of the size at 0
// take the window's own size at the resolution. Null on failure, reported.
void* WinRenderToMetafile(PwlWindow* window, const IntRect* size, std::int32_t xres, std::int32_t yres,
                          int kind);

// 1 when the whole file was written; failures are reported.
Flag16 WinRenderPictureFile(PwlWindow* window, const char* path, int kind);
