#pragma once
// Window export: a map window drawn off screen at a chosen size into an
// image file (PNG, JPEG, BMP, TIFF, GIF) or a metafile (EMF, WMF).
#include <cstdint>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct IntRect;
struct CoordSysRec;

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
// Draws the map at width x height pixels (0: the window's side on paper at
// the resolution) and writes it, at a resolution in pixels per inch (0: the
// screen's): pens in points, symbols and text are drawn at their sizes on
// that device. The picture of an unchanged map drawn with the same options
// is not drawn again. 1 on success. Window export (docwins) calls it with the
// window's export options in force.
Flag16 MapWinExportImageAt(PwlWindow* window, const char* path, int format, std::int32_t width,
                           std::int32_t height, std::int32_t resolution);
// Renders the map's view at width x height pixels into an image of its own
// and gives the pixels (0x00RRGGBB, rows top-down); the window, its view and
// its picture are left as they are.
Flag16 MapWinRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels);
// The same at a device resolution (0: the screen's), and with viewSys the
// map's system with its view mapping for the output instead of the view
// mapped onto the whole output.
// exportKind kMapRenderPart: the output is a part of a larger picture, whose
// frame (when the options ask for one) is the caller's to draw.
enum : int { kMapRenderWhole = 0, kMapRenderPart = 1 };
struct MapRenderLegends;
Flag16 MapWinRenderPixelsAt(PwlWindow* window, std::int32_t width, std::int32_t height,
                            std::int32_t resolution, const CoordSysRec* viewSys,
                            std::vector<std::uint32_t>* pixels, int exportKind = kMapRenderWhole,
                            const MapRenderLegends* legends = nullptr);

// Draws a content that no window needs to show at width x height pixels (its
// view fitted onto them) for a device of the resolution (0: the screen's),
// with a caption at the bottom left when one is given, and writes it in the
// format (an image, or an EMF or WMF metafile). 1 on success.
struct MapContent;
Flag16 MapContentExportFile(const MapContent* content, const char* path, int format, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, const char* caption);

// Frees the map's kept export (with the map record).
void MapWinExportKeepFree(MapWinRec* rec);
// Draws the picture that an export at width x height (0: the window's side)
// would write, and keeps it for that export; 1 when it was drawn.
Flag16 MapWinRenderForExport(MapWinRec* rec, std::int32_t width, std::int32_t height);

// The window's image as it shows now (its client size).
Flag16 MapWinScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels);
