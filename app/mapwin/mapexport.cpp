// Window export: the map drawn off screen at the asked size into a bitmap,
// then written through the image writers.
#include "mapwin/mapexport.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "frame/dispatch.h"
#include "frame/winprint.h"
#include "geometry/drawsvc.h"
#include "kestrel/lexcache.h"
#include "mapwin/hooks.h"
#include "mapwin/mapmeta.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

// The last whole export of a map, kept for an export of the same picture:
// the same size, resolution and frame, the same view, no invalidation of the
// window, no statement that changes more than it reads and no change to the
// open tables since. A caption makes a one-off picture, which is not kept.
struct MapExportKeep {
    std::int32_t width = 0, height = 0, resolution = 0;
    WinOptionBlock options{};
    std::uint32_t changeSerial = 0, statementSerial = 0, tableSerial = 0;
    DRect view{};
    double zoom = 0;
    CoordSysRec sys{};
    std::vector<std::uint32_t> pixels;
};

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
// Pictures above this many pixels are not kept (the copy would cost more memory than a draw costs time).
constexpr std::int64_t kKeepMaxPixels = 4096 * 4096;

// The working options are the export's while the picture is drawn for a
// file: a picture drawn with other options (a border, the raster words) is
// another picture.
struct KeepKey {
    std::int32_t width, height, resolution;
    WinOptionBlock options;
};

bool KeepMatches(const MapWinRec* rec, const MapExportKeep* k, const KeepKey& key) {
    return k && k->width == key.width && k->height == key.height && k->resolution == key.resolution &&
           std::memcmp(&k->options, &key.options, sizeof key.options) == 0 &&
           k->changeSerial == rec->changeSerial && k->statementSerial == StatementChangeSerial() &&
           k->tableSerial == TableLayoutSerial() &&
           std::memcmp(&k->view, &rec->content->view, sizeof k->view) == 0 && k->zoom == rec->content->zoom &&
           CSysSameAs(&k->sys, &rec->content->coordSys, 0);
}

void KeepStore(MapWinRec* rec, const KeepKey& key, const std::vector<std::uint32_t>& pixels) {
    if (static_cast<std::int64_t>(key.width) * key.height > kKeepMaxPixels) {
        MapWinExportKeepFree(rec);
        return;
    }
    if (!rec->exportKeep) rec->exportKeep = new (std::nothrow) MapExportKeep;
    MapExportKeep* k = rec->exportKeep;
    if (!k) return;
    k->width = key.width;
    k->height = key.height;
    k->resolution = key.resolution;
    k->options = key.options;
    k->changeSerial = rec->changeSerial;
    k->statementSerial = StatementChangeSerial();
    k->tableSerial = TableLayoutSerial();
    k->view = rec->content->view;
    k->zoom = rec->content->zoom;
    k->sys = rec->content->coordSys;
    try {
        k->pixels = pixels;
    } catch (const std::bad_alloc&) {
        MapWinExportKeepFree(rec);
    }
}

// A side left at 0 is the window's on paper at the resolution; false when a
// side is out of range.
bool ExportSides(PwlWindow* window, std::int32_t resolution, std::int32_t* width, std::int32_t* height) {
    IntRect client{};
    MapWinClientRect(window, &client);
    const double k = resolution > 0 ? static_cast<double>(resolution) / PenDeviceResolution() : 1.0;
    const double cw = (client.x2 - client.x1) * k, ch = (client.y2 - client.y1) * k;
    if (*width <= 0) *width = cw < kExportMaxSide + 1.0 ? static_cast<std::int32_t>(cw) : kExportMaxSide + 1;
    if (*height <= 0)
        *height = ch < kExportMaxSide + 1.0 ? static_cast<std::int32_t>(ch) : kExportMaxSide + 1;
    return *width >= 1 && *height >= 1 && *width <= kExportMaxSide && *height <= kExportMaxSide;
}

// The picture read back (1 when it was), and in *drawn whether the drawing
// ran to its end (a user break stops it part way).
Flag16 MapWinExportRender(PwlWindow* window, std::int32_t width, std::int32_t height, std::int32_t resolution,
                          const CoordSysRec* viewSys, std::vector<std::uint32_t>* pixels, int exportKind,
                          Flag16* drawn, const MapRenderLegends* legends) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec || !pixels || width <= 0 || height <= 0 || width > kExportMaxSide || height > kExportMaxSide)
        return 0;
    const bool part = exportKind == kMapRenderPart;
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
        MapRenderViewFit(rec->content, &device, &view);
    MapRenderSettings settings = MapRenderSettingsFor(part ? kMapOutputPrint : kMapOutputExport, view);
    settings.resolution = resolution;
    // The frame of a part belongs to the larger picture, which its caller frames.
    settings.framed = !part && WinOptionWord(window, 3) != 0 ? 1 : 0;
    // The legends inside the map belong to its picture; a part of a larger
    // picture draws them only where its caller places them.
    const MapRenderLegends whole{IntRect{0, 0, width, height}, IntPoint{0, 0}, window};
    settings.legends = part ? legends : &whole;
    // The caption of one export is drawn once, then goes.
    settings.caption = rec->captionText;
    MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
    *drawn = MapRender(rec->content, settings, &target, &result);
    MapWinSetCaption(rec, nullptr);
    return MapTargetImageEnd(&target, pixels);
}

// The picture of a whole export: the kept one when it still shows the map,
// else drawn (and kept when it has no caption).
Flag16 RenderKept(PwlWindow* window, MapWinRec* rec, std::int32_t width, std::int32_t height,
                  std::int32_t resolution, std::vector<std::uint32_t>* pixels) {
    KeepKey key{width, height, resolution, {}};
    WinOptionBlockGet(window, 0, &key.options);
    // Legends inside the map move without the map changing: such a picture is not kept.
    const bool keep =
        !rec->captionText && !(MapWinGetHooks()->legendsRender &&
                               MapWinGetHooks()->legendsRender(nullptr, window, nullptr, nullptr));
    if (keep && KeepMatches(rec, rec->exportKeep, key)) {
        try {
            *pixels = rec->exportKeep->pixels;
        } catch (const std::bad_alloc&) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        return 1;
    }
    Flag16 drawn = 0;
    const Flag16 read = MapWinExportRender(window, width, height, resolution, nullptr, pixels,
                                           kMapRenderWhole, &drawn, nullptr);
    // A drawing broken off part way is not kept; a captioned one leaves the
    // kept picture of the map as it is.
    if (keep && read && drawn)
        KeepStore(rec, key, *pixels);
    else if (keep)
        MapWinExportKeepFree(rec);
    return read;
}

// The file asked of an export: a path and a format known (else reported);
// the format's name, null for a metafile.
bool ExportFileChecked(const char* path, int format, bool* metafile, const char** name) {
    if (!path || !*path) {
        ReportError(kSevError, kMsgMapExportFailed, "");
        return false;
    }
    *metafile = format == kExportWmf || format == kExportEmf;
    *name = FormatName(format);
    if (!*name && !*metafile) {
        ReportError(kSevError, kMsgMapExportFormat, path);
        return false;
    }
    return true;
}

// The resolution a file records: the export's, else the screen's.
int ExportDpi(std::int32_t resolution) {
    const ScreenMetrics* m = FrameScreenMetrics();
    return resolution > 0 ? resolution : m && m->ppiX > 0 ? m->ppiX : 96;
}

// The picture written as the format's file (nothing when it was not read); a failure reported.
Flag16 ExportPixelsWrite(bool read, const std::vector<std::uint32_t>& pixels, std::int32_t width,
                         std::int32_t height, const char* path, const char* name, int dpi) {
    if (read && pwl_image_write_dpi(pixels.data(), width, height, path, name, dpi, dpi)) return 1;
    ReportError(kSevError, kMsgMapExportFailed, path);
    return 0;
}

}  // namespace

void MapWinExportKeepFree(MapWinRec* rec) {
    if (!rec) return;
    delete rec->exportKeep;
    rec->exportKeep = nullptr;
}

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
                            std::vector<std::uint32_t>* pixels, int exportKind,
                            const MapRenderLegends* legends) {
    Flag16 drawn = 0;
    return MapWinExportRender(window, width, height, resolution, viewSys, pixels, exportKind, &drawn,
                              legends);
}

Flag16 MapWinRenderPixels(PwlWindow* window, std::int32_t width, std::int32_t height,
                          std::vector<std::uint32_t>* pixels) {
    return MapWinRenderPixelsAt(window, width, height, 0, nullptr, pixels);
}

Flag16 MapWinExportImageAt(PwlWindow* window, const char* path, int format, std::int32_t width,
                           std::int32_t height, std::int32_t resolution) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return 0;
    }
    bool metafile = false;
    const char* name = nullptr;
    if (!ExportFileChecked(path, format, &metafile, &name)) return 0;
    if (!ExportSides(window, resolution, &width, &height)) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    const int dpi = ExportDpi(resolution);
    // Metafiles keep the map's drawing calls.
    if (metafile) return MapWinExportMetafile(window, path, format, width, height, resolution, dpi);
    std::vector<std::uint32_t> pixels;
    const bool read = RenderKept(window, rec, width, height, resolution, &pixels);
    return ExportPixelsWrite(read, pixels, width, height, path, name, dpi);
}

Flag16 MapContentExportFile(const MapContent* content, const char* path, int format, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, const char* caption) {
    if (!content) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return 0;
    }
    bool metafile = false;
    const char* name = nullptr;
    if (!ExportFileChecked(path, format, &metafile, &name)) return 0;
    if (width < 1 || height < 1 || width > kExportMaxSide || height > kExportMaxSide) {
        ReportError(kSevError, kMsgMapExportFailed, path);
        return 0;
    }
    const int dpi = ExportDpi(resolution);
    // The content's view fitted onto the picture, as a window's export fits the window's.
    const IntRect device{0, 0, width, height};
    MapRenderView view{};
    MapRenderViewFit(content, &device, &view);
    MapRenderSettings settings = MapRenderSettingsFor(kMapOutputExport, view);
    settings.resolution = resolution;
    settings.caption = caption;
    MapRenderTarget target{};
    if (metafile) {
        if (!MapTargetMetafileBegin(&target, width, height)) {
            ReportError(kSevError, kMsgMapExportFailed, path);
            return 0;
        }
        MapRender(content, settings, &target, nullptr);
        return MapMetaWriteFile(MapTargetMetafileEnd(&target), path, format, width, height, dpi);
    }
    if (!MapTargetImageBegin(&target, width, height)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    MapRender(content, settings, &target, nullptr);
    std::vector<std::uint32_t> pixels;
    const bool read = MapTargetImageEnd(&target, &pixels);
    return ExportPixelsWrite(read, pixels, width, height, path, name, dpi);
}

Flag16 MapWinRenderForExport(MapWinRec* rec, std::int32_t width, std::int32_t height) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec) return 0;
    if (!ExportSides(window, 0, &width, &height)) return 0;
    std::vector<std::uint32_t> pixels;
    return RenderKept(window, rec, width, height, 0, &pixels);
}

Flag16 MapWinScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels) {
    return MapSysScreenPixels(window, width, height, pixels);
}
