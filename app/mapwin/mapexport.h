#pragma once
// Window export: a map window drawn off screen at a chosen size into an
// image file (PNG, JPEG, BMP, TIFF, GIF) or a metafile (EMF, WMF).
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;

// Export format codes.
enum : int {
    kExportBmp = 0,
    kExportWmf = 1,
    kExportEmf = 2,
    kExportJpeg = 3,
    kExportPng = 4,
    kExportTiff = 5,
    kExportGif = 6,
};

// The format of a file name's extension, or -1.
int MapExportFormatOfName(const char* path);
// Draws the map at width x height pixels (0: the window's size) and writes
// it; a file that could not be written whole is removed. 1 on success.
Flag16 MapWinExportImage(PwlWindow* window, const char* path, int format, std::int32_t width,
                         std::int32_t height);
