// Window export: the map drawn off screen at the asked size into a bitmap,
// then written through the image writers.
#include "mapwin/mapexport.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "frame/dispatch.h"
#include "mapwin/mapmeta.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "pwlwin/src/pwl_metafile.h"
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

Flag16 MapWinRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || width <= 0 || height <= 0 || width > kExportMaxSide || height > kExportMaxSide) return 0;
    MapSysOutput* output = MapSysOutputBegin(window, width, height);
    if (!output) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // Draw the same view at the output size, then give the window its own back.
    const CoordSysRec savedSys = rec->coordSys;
    const DRect savedView = rec->view, savedSaved = rec->savedView;
    MapWinSetOutputSize(window, width, height);
    IntRect device{0, 0, width, height};
    DRect view = rec->view;
    CSysSetViewMapping(&rec->coordSys, &device, &view);
    MapWinSyncViewRect(window, rec);
    MapWinRebuildTransforms(window, rec);
    // Drawing for output: the wider device range, the smaller fills, no user break.
    const int savedOutput = gWinOutputActive;
    gWinOutputActive = 1;
    MapWinDrawContent(window, rec, nullptr, nullptr, 1, 1);
    gWinOutputActive = savedOutput;
    Flag16 read = MapSysOutputEnd(output, pixels);
    MapWinSetOutputSize(window, 0, 0);
    rec->coordSys = savedSys;
    rec->view = savedView;
    rec->savedView = savedSaved;
    MapWinRebuildTransforms(window, rec);
    return read;
}

Flag16 MapWinExportImage(PwlWindow* window, const char* path, int format, std::int32_t width,
                         std::int32_t height) {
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
    if (width <= 0) width = client.x2 - client.x1;
    if (height <= 0) height = client.y2 - client.y1;
    if (width > kExportMaxSide || height > kExportMaxSide) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    const ScreenMetrics* m = FrameScreenMetrics();
    const int dpi = m && m->ppiX > 0 ? m->ppiX : 96;
    // Metafiles keep the map's drawing calls.
    if (metafile) return MapWinExportMetafile(window, path, format, width, height, dpi);
    std::vector<std::uint32_t> pixels;
    Flag16 read = MapWinRenderPixels(window, width, height, &pixels);
    bool written = false;
    if (read) {
        if (format == kExportEmf)
            written = pwl_metafile_write_emf(pixels.data(), width, height, dpi, path);
        else if (format == kExportWmf)
            written = pwl_metafile_write_wmf(pixels.data(), width, height, dpi, path);
        else
            written = pwl_image_write(pixels.data(), width, height, path, name);
    }
    if (!written) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    return 1;
}

Flag16 MapWinScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels) {
    return MapSysScreenPixels(window, width, height, pixels);
}
