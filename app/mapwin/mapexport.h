#pragma once
// Window export: a map window drawn off screen at a chosen size into an
// image file (PNG, JPEG, BMP, TIFF, GIF) or a metafile (EMF, WMF).
#include <cstdint>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;

// Export formats: the file kind numbers of the exported files.
enum : int {
    kExportBmp = 31,
    kExportWmf = 35,
    kExportGif = 47,
    kExportTiff = 48,
    kExportJpeg = 54,
    kExportPng = 64,
    kExportEmf = 72,
};
// Sides above this many pixels are refused.
constexpr int kExportMaxSide = 20000;

// The format of a file name's extension, or -1.
int MapExportFormatOfName(const char* path);
// Draws the map at width x height pixels (0: the window's size) and writes
// it; a file that could not be written whole is removed. 1 on success.
Flag16 MapWinExportImage(PwlWindow* window, const char* path, int format, std::int32_t width,
                         std::int32_t height);
// Draws the map's view at width x height pixels off screen and gives the
// pixels (0x00RRGGBB, rows top-down); the window keeps its own view.
Flag16 MapWinRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels);
// The window's image as it shows now (its client size).
Flag16 MapWinScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels);
