// Window export: the map drawn off screen at the asked size into a bitmap,
// then written through the image writers.
#include "mapwin/mapexport.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "frame/dispatch.h"
#include "frame/winprint.h"
#include "geometry/drawsvc.h"
#include "mapwin/mapmeta.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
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

Flag16 MapWinRenderPixelsAt(PwlWindow* window, std::int32_t width, std::int32_t height,
                            std::int32_t resolution, const CoordSysRec* viewSys,
                            std::vector<std::uint32_t>* pixels, int exportKind) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || !pixels || width <= 0 || height <= 0 || width > kExportMaxSide || height > kExportMaxSide)
        return 0;
    MapRenderTarget target{};
    if (!MapTargetImageBegin(&target, width, height)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    const IntRect device{0, 0, width, height};
    MapRenderView view{};
    if (viewSys)
        MapRenderViewOfSystem(viewSys, &device, &view);
    else
        MapRenderViewFit(rec, &device, &view);
    const bool part = exportKind == kMapRenderPart;
    MapRenderOptions options = MapRenderOptionsFor(part ? kMapOutputPrint : kMapOutputExport);
    options.resolution = resolution;
    // The frame of a part belongs to the larger picture, which its caller frames.
    options.framed = !part && WinOptionWord(window, 3) != 0 ? 1 : 0;
    MapRender(rec, &view, &target, &options);
    return MapTargetImageEnd(&target, pixels);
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
    const double k = resolution > 0 ? static_cast<double>(resolution) / PenDeviceResolution() : 1.0;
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
