#pragma once
// Printing a map window: the picture is laid out on whole pages (tiles of
// the page size, the picture centred on them), and each page draws its part
// of the map at the printer's own resolution.
#include <cstdint>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapWinRec;
struct PrintSettings;
struct WinPrintKindOps;

// The page callbacks of map windows, or (legend set) of cartographic legends:
// their kind tables' print entries.
const WinPrintKindOps* MapPrintKindOps(int legend);

// One print of one map window, from its first page to the end of the print.
struct MapPrintJob {
    PwlWindow* window;  // the printed map window
    std::int16_t resolution;
    IntRect page;  // where a tile goes on the paper, in device pixels
    std::int32_t pictureWidth, pictureHeight;
    IntRect pageCopy;
    IntRect tile;  // the current tile in picture pixels; its left and top are its origin
    std::int16_t distUnit;
    double zoomFactor;  // distance units per paper unit
    std::int16_t paperUnit;
    CoordSysRec sys;  // the whole picture
    // The map's system and view when the print began, which the picture shows.
    CoordSysRec savedSys;
    DRect savedView, savedSavedView;
    int marginH, marginV;
    int pages;
};

// The tiled print's picture {0, 0, width, height} and the map's view on the
// first page (page coordinates), from the first tile to the last page.
const IntRect* MapPrintWholePicture();
const IntRect* MapPrintViewOnPage();

// Makes the job of a print from its settings (the picture size, the page,
// the resolution, the scale); the map's system and view are copied into it.
Flag16 MapPrintJobInit(MapPrintJob* job, PwlWindow* window, const PrintSettings* settings);
// Moves to the first or the next tile; 0 when no page follows. The map's own
// view is never touched: each tile is rendered with a view of its own.
Flag16 MapWinPrintBand(void* unused, MapPrintJob* job, int firstPage);
// The part of the page the picture covers (device pixels of the page), and
// with a frame asked for, the frame drawn; 0 when the page shows nothing.
Flag16 PrintPageFrame(MapPrintJob* job, IntRect* outRect, const CoordSysRec* coordSys);
// Draws the current tile into the print window.
Flag16 MapWinPrintPage(DrawSurface* page, MapWinRec* rec, MapPrintJob* job);
// The end of a print (the map keeps its view throughout).
void MapPrintJobEnd(MapPrintJob* job);
// Command 112: prints the map window through the print loop.
Flag16 MapWinPrint(MapWinRec* rec);
