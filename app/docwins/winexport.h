#pragma once
// Window export: a map, browser or layout window rendered off screen at a
// chosen size and resolution into a picture, saved as a raster file (PNG,
// JPEG, BMP, TIFF, GIF) or a metafile (WMF, EMF). Save Window As (command
// 609) drives it through a save dialog and the options dialog; the Save
// Window statement drives it directly.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;

// The file kinds of the export (the numbers of mapwin/mapexport.h).
// The kind of a type name ("PNG", "JPEG", ...; without regard to case), or -1.
int ExportKindOfName(const char* name);
// The kind of a path's extension, or -1.
int ExportKindOfPath(const char* path);
Flag16 ExportKindIsRaster(int kind);

// The options dialog's record.
struct ExportOptions {
    std::int16_t result = 0;
    PwlWindow* window = nullptr;
    std::int16_t customSize = 0;
    std::int32_t baseWidth = 0, baseHeight = 0;  // the window's own size in screen pixels
    std::int32_t widthPixels = 0, heightPixels = 0;
    double width = 0, height = 0;  // in the paper unit
    std::int16_t unit = 2;
    int decimals = 2;
    std::int32_t resolution = 96;
    std::int32_t fileKind = 0;
    std::int32_t screen = 96;  // the screen's resolution
};
// The window's own size: a layout's page, else its client area (+1 each way).
void ExportWindowBaseSize(PwlWindow* window, std::int32_t* width, std::int32_t* height);
// The decimals sizes are shown with: one pixel's length in the paper unit.
int ExportDlgDecimals(int unit, std::int32_t resolution);
void ExportDlgSizeFromPixels(ExportOptions* o);
void ExportDlgPixelsFromSize(ExportOptions* o);
// Lowers the resolution by 20 a step until both sides fit 1 .. 20000; 0 when none does.
Flag16 ExportDlgFitPixels(ExportOptions* o);
Flag16 ExportOptionsDialog(ExportOptions* o);

// The size a window renders at for a resolution (0: the screen's): its own
// size on paper at that resolution.
void WinExportDefaultSize(PwlWindow* window, std::int32_t resolution, std::int32_t* width,
                          std::int32_t* height);
// The window's export options (Set Window ... Export: border, true colour,
// dither, transparency) as the working options of a drawing made for a file
// (of the picture window too, when it is another); the screen's come back
// when the scope ends. Every road to a file takes it: Save Window, the
// command, automation's map export and the picture it draws ahead.
class WinExportOptionsScope {
  public:
    WinExportOptionsScope(PwlWindow* source, PwlWindow* picture);
    ~WinExportOptionsScope();
    WinExportOptionsScope(const WinExportOptionsScope&) = delete;
    WinExportOptionsScope& operator=(const WinExportOptionsScope&) = delete;

  private:
    PwlWindow* windows_[2];
};
// While on, bitmap patterns are drawn stretched from the screen's resolution
// to x by y pixels per inch (not positive: the screen's); off puts the
// screen's back. Does nothing without `apply` (then 0).
Flag16 ExportSetRenderResolution(Flag16 on, std::int32_t xres, std::int32_t yres, Flag16 apply);
// Renders the window at the size rectangle (sides at 0: its own size at the
// resolution) and writes the file of the kind. 1 on success; a file that
// could not be written whole is removed and the failure reported.
Flag16 WinExportRender(PwlWindow* source, PwlWindow* picture, const IntRect* size, std::int32_t xres,
                       std::int32_t yres, const char* path, int kind, int extra, int option);
// The common core: the size in and out; exactly one of path and result.
Flag16 WinRenderPicture(PwlWindow* source, PwlWindow* picture, std::int32_t xres, std::int32_t yres,
                        const char* path, int kind, void** result, int extra, IntRect* size);
// A cartographic legend saved at a size of its own (the size rectangle):
// the legend's whole extent fitted to it, its texts, pens and symbols grown
// from its base size (screen pixels) at the resolution. 1 on success; a
// file that could not be written whole is removed and the failure reported.
Flag16 ExportSaveLegendAs(PwlWindow* window, const IntRect* size, std::int32_t xres, std::int32_t yres,
                          const char* path, int kind, std::int32_t baseWidth, std::int32_t baseHeight);
// Writes pixels (0x00RRGGBB, rows top-down) as a raster file of the kind at a resolution.
Flag16 ExportSaveRaster(std::int32_t xres, std::int32_t yres, const std::uint32_t* pixels, std::int32_t width,
                        std::int32_t height, const char* path, int kind);
// Command 609 on a window (the front one when null).
Flag16 SaveWindowAsCommand(PwlWindow* window);

// The Save Window statement.
void WinExportStart();
void WinExportStop();
