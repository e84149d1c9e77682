// Window export: the map drawn off screen at the asked size into a bitmap,
// then written through the image writers.
#include "mapwin/mapexport.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/utils.h"
#include "draw/drawbusy.h"
#include "frame/dispatch.h"
#include "frame/winprint.h"
#include "geometry/drawsvc.h"
#include "mapwin/mapmeta.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/symbol.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "res/msgids.h"

namespace {

const char* FormatName(int format) {
    switch (format) {
        case kExportBmp:
            return "BMP";
        case kExportJpeg:
            return "JPEG";
        case kExportPng:
            return "PNG";
        case kExportTiff:
            return "TIFF";
        case kExportGif:
            return "GIF";
        default:
            return nullptr;
    }
}
}  // namespace

int MapExportFormatOfName(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return -1;
    static const struct {
        const char* ext;
        int format;
    } kTable[] = {{".bmp", kExportBmp},  {".wmf", kExportWmf},   {".emf", kExportEmf},
                  {".jpg", kExportJpeg}, {".jpeg", kExportJpeg}, {".png", kExportPng},
                  {".tif", kExportTiff}, {".tiff", kExportTiff}, {".gif", kExportGif}};
    for (const auto& e : kTable)
        if (strcasecmp(dot, e.ext) == 0) return e.format;
    return -1;
}

namespace {

// The resolution drawing assumes outside outputs, while one is active.
int gOutputDepth = 0;
std::int32_t gScreenResolution = 96;

// The frame the print options may ask for: one device pixel inside the rectangle.
void DrawOutputFrame(PwlWindow* window, IntRect* r) {
    if (r->x2 - r->x1 < 3 || r->y2 - r->y1 < 3) return;
    MapSysFill(window, r->x1, r->y1, r->x2, r->y1 + 1, 0);
    MapSysFill(window, r->x1, r->y2 - 1, r->x2, r->y2, 0);
    MapSysFill(window, r->x1, r->y1, r->x1 + 1, r->y2, 0);
    MapSysFill(window, r->x2 - 1, r->y1, r->x2, r->y2, 0);
    r->x1 += 1;
    r->y1 += 1;
    r->x2 -= 1;
    r->y2 -= 1;
}

}  // namespace

std::int32_t MapOutputScreenResolution() {
    return gOutputDepth > 0 ? gScreenResolution : PenDeviceResolution();
}

MapOutputResolution::MapOutputResolution(std::int32_t resolution)
    : savedResolution_(PenDeviceResolution()), savedFactor_(OutputScaleFactor()) {
    if (gOutputDepth++ == 0) gScreenResolution = savedResolution_;
    const std::int32_t screen = gScreenResolution > 0 ? gScreenResolution : 96;
    if (resolution <= 0) resolution = screen;
    SetPenDeviceResolution(resolution);
    // Pixel widths grow by the whole ratio of the device to the screen (as while printing).
    const std::int32_t factor = RoundToInt(static_cast<double>(resolution) / screen);
    SetOutputScaleFactor(resolution == screen ? 0 : std::max(1, factor));
    // Fonts and glyph metrics measured at another resolution are not reused.
    SymbolCachesReset();
}

MapOutputResolution::~MapOutputResolution() {
    SetPenDeviceResolution(savedResolution_);
    SetOutputScaleFactor(savedFactor_);
    --gOutputDepth;
    SymbolCachesReset();
}

void MapWinExportRender(int exportKind, PwlWindow* window, PwlWindow* target, const IntRect* targetRect,
                        const CoordSysRec* viewCoordSys) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || !targetRect) return;
    if (!target) target = window;
    UserBreakPending(1);
    const CoordSysRec savedSys = rec->coordSys;
    const DRect savedView = rec->view, savedSaved = rec->savedView;
    IntRect r = *targetRect;
    if (viewCoordSys) {
        rec->coordSys = *viewCoordSys;
    } else {
        DRect view = rec->view;
        CSysSetViewMapping(&rec->coordSys, &r, &view);
    }
    MapWinSyncViewRect(window, rec);
    MapWinRebuildTransforms(window, rec);
    // The frame the options ask for is drawn over the map's edge, after the
    // drawing (which clears the whole output first).
    const bool framed = exportKind != kMapRenderPart && WinOptionWord(target, 3) != 0;
    IntRect inner = r;
    if (framed) {
        inner.x1 += 1;
        inner.y1 += 1;
        inner.x2 -= 1;
        inner.y2 -= 1;
    }
    // Drawing for output: the wider device range, the smaller fills, no user break.
    const int savedOutput = gWinOutputActive;
    gWinOutputActive = 1;
    const std::int16_t area[4] = {static_cast<std::int16_t>(inner.y1), static_cast<std::int16_t>(inner.x1),
                                  static_cast<std::int16_t>(inner.y2), static_cast<std::int16_t>(inner.x2)};
    MapWinDrawContent(window, rec, nullptr, area, 1, 1);
    if (framed) DrawOutputFrame(window, &r);
    gWinOutputActive = savedOutput;
    rec->coordSys = savedSys;
    rec->view = savedView;
    rec->savedView = savedSaved;
    MapWinRebuildTransforms(window, rec);
}

Flag16 MapWinRenderPixelsAt(PwlWindow* window, std::int32_t width, std::int32_t height,
                            std::int32_t resolution, const CoordSysRec* viewSys,
                            std::vector<std::uint32_t>* pixels, int exportKind) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || !pixels || width <= 0 || height <= 0 || width > kExportMaxSide || height > kExportMaxSide)
        return 0;
    MapSysOutput* output = MapSysOutputBegin(window, width, height);
    if (!output) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    MapWinSetOutputSize(window, width, height);
    {
        MapOutputResolution device(resolution);
        const IntRect target{0, 0, width, height};
        MapWinExportRender(exportKind, window, window, &target, viewSys);
    }
    Flag16 read = MapSysOutputEnd(output, pixels);
    MapWinSetOutputSize(window, 0, 0);
    MapWinRebuildTransforms(window, rec);
    return read;
}

Flag16 MapWinRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels) {
    return MapWinRenderPixelsAt(window, width, height, 0, nullptr, pixels);
}

Flag16 MapWinExportImage(PwlWindow* window, const char* path, int format, std::int32_t width,
                         std::int32_t height) {
    return MapWinExportImageAt(window, path, format, width, height, 0);
}

Flag16 MapWinExportImageAt(PwlWindow* window, const char* path, int format, std::int32_t width,
                           std::int32_t height, std::int32_t resolution) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return 0;
    }
    if (!path || !*path) {
        ReportError(kSevError, kMsgMapExportFailed, "");
        return 0;
    }
    const bool metafile = format == kExportWmf || format == kExportEmf;
    const char* name = FormatName(format);
    if (!name && !metafile) {
        ReportError(kSevError, kMsgMapExportFormat, path);
        return 0;
    }
    IntRect client{};
    MapWinClientRect(window, &client);
    // A side left at 0 is the window's on paper at the resolution.
    const double k = resolution > 0 ? static_cast<double>(resolution) / MapOutputScreenResolution() : 1.0;
    const double cw = (client.x2 - client.x1) * k, ch = (client.y2 - client.y1) * k;
    if (width <= 0) width = cw < kExportMaxSide + 1.0 ? static_cast<std::int32_t>(cw) : kExportMaxSide + 1;
    if (height <= 0) height = ch < kExportMaxSide + 1.0 ? static_cast<std::int32_t>(ch) : kExportMaxSide + 1;
    if (width < 1 || height < 1 || width > kExportMaxSide || height > kExportMaxSide) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    const ScreenMetrics* m = FrameScreenMetrics();
    const int dpi = resolution > 0 ? resolution : m && m->ppiX > 0 ? m->ppiX : 96;
    // Metafiles keep the map's drawing calls.
    if (metafile) return MapWinExportMetafile(window, path, format, width, height, resolution, dpi);
    std::vector<std::uint32_t> pixels;
    Flag16 read = MapWinRenderPixelsAt(window, width, height, resolution, nullptr, &pixels);
    bool written = false;
    if (read) written = pwl_image_write(pixels.data(), width, height, path, name);
    if (!written) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    return 1;
}

Flag16 MapWinScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels) {
    return MapSysScreenPixels(window, width, height, pixels);
}
