// Window export: the picture of a map, browser or layout window drawn off
// screen through the kind's own render entry (MapRender for a map,
// BrowserRenderInto, LayoutRenderInto) at the asked size and resolution, and
// written as a raster or metafile file.
#include "docwins/winexport.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "docwins/browser.h"
#include "docwins/graph.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "docwins/legendwin.h"
#include "docwins/statswin.h"
#include "docwins/view3d.h"
#include "docwins/winpicture.h"
#include "draw/drawsurface.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "maptools/infowin.h"
#include "mapwin/cartleg.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapmeta.h"
#include "mapwin/mapmeta_int.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_emf.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "res/msgids.h"

namespace {

// Both values last from one run of SaveWindowAsCommand to the next. Zero means nothing chosen yet:
// the command then starts from BMP and the screen's resolution. Save Window statements neither
// read nor change them.
int gWexLastKind = 0;
std::int32_t gWexResolution = 0;

// The returned name does double duty: ExportSaveRaster hands it to the image writer, and
// ExportKindIsRaster takes null to mean a kind that is not a raster. A raster kind added here also
// needs a row in ExportKindOfName before a Type clause can name it.
const char* WexFormatName(int kind) {
    switch (kind) {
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

// SaveWindowAsCommand accepts just these kinds, while SaveWindowStatement and WinRenderPicture
// accept the wider set of WexRenderable.
bool WexExportable(int kind) {
    return kind == kWinKindMap || kind == kWinKindBrowser || kind == kWinKindLayout ||
           kind == kWinKindGraph || kind == kWinKind3D || kind == kWinKindCartLegend;
}

// The Info, theme legend and statistics windows: pictures of their content
// (at the size they measure it), which statements and automation ask for;
// the command keeps to the document windows.
bool WexContentKind(int kind) {
    return kind == kWinKindInfo || kind == kWinKindLegend || kind == kWinKindStatistics;
}

bool WexRenderable(int kind) {
    return WexExportable(kind) || WexContentKind(kind);
}

// The content's size in screen pixels, measured for the picture (0 by 0: none).
void WexContentSize(PwlWindow* window, int kind, std::int32_t* width, std::int32_t* height) {
    *width = *height = 0;
    // The begin call comes before the record is read, so that the sizes taken are those measured
    // for this export. If it fails, the size stays 0 by 0.
    if (kind == kWinKindInfo) {
        const InfoWinRec* rec = InfoWinExportBegin(window) ? InfoWinRecord() : nullptr;
        if (!rec) return;
        *width = rec->measuredWidth;
        *height = rec->measuredHeight;
    } else if (kind == kWinKindStatistics) {
        StatsWinExportBegin(window);
        // The record is used only when the window asked about is the statistics window itself;
        // another window keeps 0 by 0.
        if (const StatsWinRecord* rec = window == StatsWinWindow() ? StatsWinRecordOf() : nullptr) {
            *width = rec->scroll.contentWidth;
            *height = rec->scroll.contentHeight;
        }
    } else if (const LegendWinRecord* rec = kind == kWinKindLegend ? LegendWinRecordOf(window) : nullptr) {
        *width = rec->scroll.contentWidth;
        *height = rec->scroll.contentHeight;
    }
}

std::int32_t WexScreenDpi() {
    // Both start at 96 in case the call leaves them unset. The horizontal value alone is returned
    // and serves for both axes throughout the export.
    int x = 96, y = 96;
    LayoutScreenDpi(&x, &y);
    return x;
}

// Callback for the MetafileSink, whose context is the open FILE. With an element size of 1,
// fwrite's result is a byte count, so a short write shows as a number below length.
std::int32_t WexFileWrite(void* context, const void* data, std::int32_t length) {
    return static_cast<std::int32_t>(
        std::fwrite(data, 1, static_cast<std::size_t>(length), static_cast<FILE*>(context)));
}

// A cartographic legend's whole extent at a resolution, in pixels; false for another window.
bool WexLegendSize(PwlWindow* window, std::int32_t resolution, std::int32_t* width, std::int32_t* height) {
    const MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return false;
    // The bounds are in inches, so multiplying by the resolution gives pixels: 2.5 wide at 96
    // gives 240. For an empty legend the outputs are written and the result is still false, so
    // callers must go by the result.
    const DRect& a = legend->content->wholeBounds;
    *width = static_cast<std::int32_t>(std::lround((a.x2 - a.x1) * resolution));
    *height = static_cast<std::int32_t>(std::lround((a.y2 - a.y1) * resolution));
    return *width > 0 && *height > 0;
}

// A cartographic legend drawn over the surface w x h: its whole extent fitted
// onto it, its texts, pens and symbols grown as the legend is from its own
// size (`own`; null: its whole extent at the resolution) to the surface.
bool WexDrawLegend(PwlWindow* source, PwlWindow* surface, std::int32_t w, std::int32_t h,
                   std::int32_t resolution, const IntPoint* own) {
    std::int32_t ownW = 0, ownH = 0;
    // This also guards the divisions below: it fails for a window that is not a legend and for an
    // extent that rounds to no pixels, so ownW and ownH are positive afterwards.
    if (!WexLegendSize(source, resolution, &ownW, &ownH)) return false;
    // The caller's own size replaces the measured one only when both sides are positive, so the
    // two ratios never mix sizes from different sources.
    if (own && own->x > 0 && own->y > 0) {
        ownW = own->x;
        ownH = own->y;
    }
    MapRenderTarget target = MapTargetOfWindow(surface);
    MapRenderSettings settings = MapRenderSettingsFor(kMapOutputExport, MapRenderView{});
    settings.resolution = resolution;
    // The smaller ratio is taken so that texts and symbols do not outgrow the tighter side. An own
    // size of 200 x 100 on a surface of 400 x 300 gives ratios 2 and 3, hence a scale of 2.
    settings.styleScale = std::min(static_cast<double>(w) / ownW, static_cast<double>(h) / ownH);
    const IntRect device{0, 0, w, h};
    return CartLegendRender(CartLegendOfWindow(source), &target, &device, &settings) != 0;
}

// Draws a browser, layout, graph, 3D window or cartographic legend onto a surface w x h at a resolution.
bool WexDrawDocument(PwlWindow* source, int kind, PwlWindow* surface, std::int32_t w, std::int32_t h,
                     std::int32_t resolution, const IntPoint* legendOwn = nullptr) {
    DrawSurfaceInfo device{};
    // The scale set up here has to be undone by ExportScaleRestore on the same surface. The
    // branches below therefore set ok and run on to the end instead of returning early.
    const DrawSurfaceInfo* before = ExportScaleSetup(surface, &device, resolution);
    const IntRect rect{0, 0, w, h};
    // This rectangle holds 16-bit values with the height before the width. The sides are capped at
    // 32767 because a larger value would not survive the narrowing.
    const PwlRect area{0, 0, static_cast<std::int16_t>(std::min<std::int32_t>(h, 32767)),
                       static_cast<std::int16_t>(std::min<std::int32_t>(w, 32767))};
    // Stays 0 for a kind without a branch. A map has none here: WexRecordPicture and
    // WexRenderPixels send it to its own renderer before calling this.
    Flag16 ok = 0;
    if (kind == kWinKindBrowser)
        ok = BrowserRenderInto(source, surface, &rect);
    else if (kind == kWinKindLayout)
        ok = LayoutRenderInto(source, surface, &rect, resolution);
    else if (kind == kWinKindGraph)
        ok = GraphRenderForExport(source, surface, &area);
    else if (kind == kWinKindCartLegend)
        ok = WexDrawLegend(source, surface, w, h, resolution, legendOwn) ? 1 : 0;
    else if (kind == kWinKind3D)
        // A metafile holds the scene as one picture.
        ok = View3DExportImage(source, surface, rect);
    else if (kind == kWinKindInfo)
        ok = InfoWinExportDraw(source, surface);
    else if (kind == kWinKindLegend)
        ok = LegendWinExport(source, surface);
    else if (kind == kWinKindStatistics)
        ok = StatsWinExportDraw(source, surface);
    ExportScaleRestore(surface, before);
    return ok != 0;
}

// The window's picture recorded as a metafile picture (the caller destroys it), or null.
void* WexRecordPicture(PwlWindow* source, int kind, std::int32_t w, std::int32_t h, std::int32_t resolution,
                       const IntPoint* legendOwn = nullptr) {
    if (kind == kWinKindMap) return MapWinRecordPicture(source, w, h, resolution);
    MapRenderTarget target{};
    if (!MapTargetMetafileBegin(&target, w, h)) return nullptr;
    const bool drawn = WexDrawDocument(source, kind, target.draw, w, h, resolution, legendOwn);
    // The recording is ended even when the drawing failed, because the target was begun. A picture
    // from a failed drawing is then destroyed, so the caller gets a complete one or null.
    void* picture = MapTargetMetafileEnd(&target);
    if (picture && !drawn) {
        MapMetaDestroy(picture);
        return nullptr;
    }
    return picture;
}

// The window's pixels, w x h (0x00RRGGBB, rows top-down).
bool WexRenderPixels(PwlWindow* source, int kind, std::int32_t w, std::int32_t h, std::int32_t xres,
                     std::int32_t resolution, std::vector<std::uint32_t>* pixels,
                     const IntPoint* legendOwn = nullptr) {
    // A map gets xres as the caller gave it, which may be 0, while the other kinds draw at the
    // resolution already resolved to a positive number.
    if (kind == kWinKindMap) return MapWinRenderPixelsAt(source, w, h, xres, nullptr, pixels) != 0;
    MapRenderTarget target{};
    if (!MapTargetImageBegin(&target, w, h)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return false;
    }
    const bool drawn = WexDrawDocument(source, kind, target.draw, w, h, resolution, legendOwn);
    // The target is ended on both paths. After a failed drawing null is passed in place of the
    // vector, so no pixels are asked for and the result is false.
    const bool read = MapTargetImageEnd(&target, drawn ? pixels : nullptr) != 0;
    return drawn && read;
}

// A browser's, layout's, graph's, legend's or 3D window's picture as a metafile written to the path.
bool WexDocumentMetafile(PwlWindow* source, int kind, std::int32_t w, std::int32_t h, std::int32_t resolution,
                         const char* path, int fileKind, const IntPoint* legendOwn = nullptr) {
    // Nothing has been written to disk yet, so a failed recording leaves any file already at the
    // path as it was.
    void* picture = WexRecordPicture(source, kind, w, h, resolution, legendOwn);
    if (!picture) return false;
    // EMF goes directly to the path. Anything else takes the WMF route below, so callers must have
    // refused other kinds beforehand, as WinRenderPicture and ExportSaveLegendAs do.
    if (fileKind == kExportEmf) {
        const bool ok = pwl_emf_write_file(static_cast<PwlNobj>(picture), path) == 1;
        MapMetaDestroy(picture);
        return ok;
    }
    // Written beside the file and renamed over it.
    const std::string part = std::string(path) + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        MapMetaDestroy(picture);
        return false;
    }
    MetafileSink sink{WexFileWrite, f};
    MetaSizeRect size{0, 0, w, h};
    bool ok = PlaceableMetafileWrite(&sink, picture, &size, resolution) == 1;
    // fclose stands first in the condition so that the file is closed even after a failed write.
    // Its result counts too, since buffered bytes may fail to reach the disk only at this point.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(part.c_str(), path) == 0;
    // Clears the partial file after a failed write, close or rename; after a successful rename
    // that name no longer exists.
    if (!ok) std::remove(part.c_str());
    return ok;
}

}  // namespace

// Matches whole names without regard to case: "jpeg" is found, while "JPG" and null give -1, which
// SaveWindowStatement reports as an unknown format.
int ExportKindOfName(const char* name) {
    if (!name) return -1;
    static const struct {
        const char* name;
        int kind;
    } kNames[] = {{"BMP", kExportBmp}, {"TIFF", kExportTiff}, {"JPEG", kExportJpeg}, {"PNG", kExportPng},
                  {"WMF", kExportWmf}, {"EMF", kExportEmf},   {"GIF", kExportGif}};
    for (const auto& n : kNames)
        if (strcasecmp(name, n.name) == 0) return n.kind;
    return -1;
}

int ExportKindOfPath(const char* path) {
    return MapExportFormatOfName(path);
}

Flag16 ExportKindIsRaster(int kind) {
    return WexFormatName(kind) ? 1 : 0;
}

void ExportWindowBaseSize(PwlWindow* window, std::int32_t* width, std::int32_t* height) {
    *width = *height = 0;
    // The sources are tried in order: a layout's pixel size, a legend's whole extent at screen
    // resolution, then the client area. A layout without a positive size falls through to the
    // later ones.
    if (LayoutRec* l = LayoutFromWindow(window)) {
        LayoutPixelSize(l, width, height);
        if (*width > 0 && *height > 0) return;
    }
    if (WexLegendSize(window, WexScreenDpi(), width, height)) return;
    int w = 0, h = 0;
    // The fallback counts one pixel more than the client size on each side, so 640 x 480 becomes
    // 641 x 481. WinExportDefaultSize uses the client size unchanged.
    LayoutSysClientSize(window, &w, &h);
    *width = w + 1;
    *height = h + 1;
}

void WinExportDefaultSize(PwlWindow* window, std::int32_t resolution, std::int32_t* width,
                          std::int32_t* height) {
    std::int32_t w = 0, h = 0;
    // Every branch but the legend's leaves a size in screen pixels in w and h for the scaling at
    // the end. The legend's branch writes the outputs itself and returns, as scaling it again
    // would apply the resolution twice.
    if (const int kind = LayoutSysKindOf(window); WexContentKind(kind)) {
        WexContentSize(window, kind, &w, &h);
    } else if (LayoutRec* l = LayoutFromWindow(window)) {
        LayoutPixelSize(l, &w, &h);
    } else if (WexLegendSize(window, resolution > 0 ? resolution : WexScreenDpi(), width, height)) {
        // A legend's own size is its whole extent, at the resolution already.
        return;
    } else {
        int cw = 0, ch = 0;
        LayoutSysClientSize(window, &cw, &ch);
        w = cw;
        h = ch;
    }
    // With a screen of 96 and a resolution of 192, k is 2 and a client area of 800 x 600 becomes
    // 1600 x 1200. A resolution of 0 keeps screen pixels. The cap at 2e9 keeps the conversion
    // within 32 bits; WinRenderPicture refuses such sides later.
    const double k = resolution > 0 ? static_cast<double>(resolution) / WexScreenDpi() : 1.0;
    *width = static_cast<std::int32_t>(std::min(w * k, 2e9));
    *height = static_cast<std::int32_t>(std::min(h * k, 2e9));
}

Flag16 ExportSaveRaster(std::int32_t xres, std::int32_t yres, const std::uint32_t* pixels, std::int32_t width,
                        std::int32_t height, const char* path, int kind) {
    const char* name = WexFormatName(kind);
    // A metafile kind has no format name and ends here with 0. The pixels must hold width times
    // height values, since no length is passed along to check against.
    if (!name || !pixels) return 0;
    return pwl_image_write_dpi(pixels, width, height, path, name, xres, yres) ? 1 : 0;
}

// Files and handed-back pictures share this path: the resolution and size are settled first, then
// the limits and the format are checked, and only then is anything drawn. Several failures return
// 0 without reporting an error, which WinExportRender makes up for. The second window and the
// unnamed int are ignored.
Flag16 WinRenderPicture(PwlWindow* source, PwlWindow*, std::int32_t xres, std::int32_t yres, const char* path,
                        int kind, void** result, int, IntRect* size) {
    // Exactly one of a file and a picture handed back.
    if ((path == nullptr) == (result == nullptr) || !source || !size) return 0;
    const int windowKind = LayoutSysKindOf(source);
    if (!WexRenderable(windowKind)) {
        ReportError(kSevError, kMsgWindowCannotOpenClose);
        return 0;
    }
    // res is usable in calculations, while xres keeps the caller's value, so that a map's pixel
    // and file routes can still see that no resolution was given.
    const std::int32_t res = xres > 0 ? xres : WexScreenDpi();
    std::int32_t w = size->x2 - size->x1, h = size->y2 - size->y1;
    // A side of zero or less means it was left out. With both out, the window's default size is
    // used; with one out, it follows the default proportions.
    if (w <= 0 || h <= 0) {
        std::int32_t dw = 0, dh = 0;
        WinExportDefaultSize(source, xres, &dw, &dh);
        if (w <= 0 && h <= 0) {
            w = dw;
            h = dh;
        } else if (w <= 0) {
            // With a default of 800 x 600 and only a height of 300 asked, the width is 300 * 800 /
            // 600 = 400. A default without height gives no proportion, so the picture becomes
            // square.
            w = dh > 0 ? static_cast<std::int32_t>(std::lround(static_cast<double>(h) * dw / dh)) : h;
        } else {
            h = dw > 0 ? static_cast<std::int32_t>(std::lround(static_cast<double>(w) * dh / dw)) : w;
        }
    }
    *size = IntRect{0, 0, w, h};
    // The check comes after the missing sides are filled in, so it also catches a derived side
    // that is too long and a content window that measured 0 by 0. By then the caller's size
    // already holds the settled values.
    if (w < 1 || h < 1 || w > kExportMaxSide || h > kExportMaxSide) {
        // A picture's sides are from 1 to 20000 pixels.
        ReportError(kSevError, kMsgNumberOutOfRange, "1", "20000");
        return 0;
    }
    const bool raster = ExportKindIsRaster(kind) != 0;
    if (!raster && kind != kExportWmf && kind != kExportEmf) {
        ReportError(kSevError, kMsgMapExportFormat, path ? path : "");
        return 0;
    }
    if (!path) {
        // The picture handed back: a metafile picture, or a bitmap of the pixels.
        if (!raster) {
            *result = WexRecordPicture(source, windowKind, w, h, res);
            return *result ? 1 : 0;
        }
        std::vector<std::uint32_t> pixels;
        if (!WexRenderPixels(source, windowKind, w, h, xres, res, &pixels)) return 0;
        // One block holds the descriptor followed directly by the rows at four bytes a pixel. For
        // 100 x 50 the row length is 400 and 20000 bytes follow the descriptor.
        std::vector<std::uint8_t> image(sizeof(PwlBitmapDesc) + pixels.size() * 4);
        const PwlBitmapDesc desc{0, w, h, w * 4, 1, 32, 0};
        std::memcpy(image.data(), &desc, sizeof desc);
        std::memcpy(image.data() + sizeof desc, pixels.data(), pixels.size() * 4);
        *result = pwl_bitmap_from_memory(image.data(), image.size());
        return *result ? 1 : 0;
    }
    // A map writes its own file: the kept picture of an unchanged map, its drawing calls in a metafile.
    if (windowKind == kWinKindMap) return MapWinExportImageAt(source, path, kind, w, h, xres);
    if (!raster) {
        return WexDocumentMetafile(source, windowKind, w, h, res, path, kind) ? 1 : 0;
    }
    std::vector<std::uint32_t> pixels;
    if (!WexRenderPixels(source, windowKind, w, h, xres, res, &pixels)) return 0;
    // A missing vertical resolution takes the horizontal one, so the file is marked with square
    // pixels.
    return ExportSaveRaster(res, yres > 0 ? yres : res, pixels.data(), w, h, path, kind);
}

Flag16 ExportSetRenderResolution(Flag16 on, std::int32_t xres, std::int32_t yres, Flag16 apply) {
    // The 0 returned here tells WinExportRender that nothing was changed and that there is nothing
    // to put back.
    if (!apply) return 0;
    // The screen's resolution is read on every call because it has two uses: it stands in for an
    // axis given as 0 or less, and it is the value put back when on is 0.
    const auto screenX = static_cast<std::int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    const auto screenY = static_cast<std::int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    pwl_attr_set(nullptr, 10058, on ? 1 : 0);
    // Brushes made for one resolution are not another's.
    pwl_gdi_flush_cache();
    pwl_attr_set(nullptr, 10056, on && xres > 0 ? xres : screenX);
    pwl_attr_set(nullptr, 10057, on && yres > 0 ? yres : screenY);
    return 1;
}

// Default options hold for as long as this object lives. When both windows are the same, the
// second entry is null, so the block is not set and reset twice.
WinExportOptionsScope::WinExportOptionsScope(PwlWindow* source, PwlWindow* picture)
    : windows_{source, picture != source ? picture : nullptr} {
    for (PwlWindow* w : windows_)
        if (w) WinOptionBlockDefault(w, 3);
}

WinExportOptionsScope::~WinExportOptionsScope() {
    // A window may have been closed while the picture was drawn, so its validity is checked before
    // its options are reset.
    for (PwlWindow* w : windows_)
        if (w && LayoutSysIsValid(w)) WinOptionBlockReset(w);
}

// A null size becomes 0 by 0, which WinRenderPicture fills with the window's default. It works on
// the copy s, so the caller's rectangle is not changed by the settled size.
Flag16 WinExportRender(PwlWindow* source, PwlWindow* picture, const IntRect* size, std::int32_t xres,
                       std::int32_t yres, const char* path, int kind, int extra, int option) {
    IntRect s = size ? *size : IntRect{};
    Flag16 ok = 0;
    if (option) {
        // The scope has to exist before the option word is read below, because that word is meant
        // to come from the export defaults. It ends after the resolution is put back.
        const WinExportOptionsScope scope(source, picture);
        // A raster picture's bitmap patterns keep their size on paper (the
        // options' last word asks for it; the export defaults always do).
        const bool raster = ExportKindIsRaster(kind) != 0;
        // For a metafile the call is skipped and applied stays 0, so the restoring call below is
        // skipped as well.
        const Flag16 applied = raster && ExportSetRenderResolution(1, xres, yres > 0 ? yres : xres,
                                                                   WinOptionWord(source, 7) != 0);
        ok = WinRenderPicture(source, picture, xres, yres, path, kind, nullptr, extra, &s);
        if (applied) ExportSetRenderResolution(0, 0, 0, 1);
    } else {
        ok = WinRenderPicture(source, picture, xres, yres, path, kind, nullptr, extra, &s);
    }
    if (!ok) {
        // A file that could not be written whole is not left behind.
        if (path) std::remove(path);
        // The general message is added only if no error is recorded yet, so a more exact one from
        // the rendering is not buried.
        if (!ErrCount()) ReportError(kSevError, kMsgWindowExportFailed);
    }
    return ok;
}

Flag16 ExportSaveLegendAs(PwlWindow* window, const IntRect* size, std::int32_t xres, std::int32_t yres,
                          const char* path, int kind, std::int32_t baseWidth, std::int32_t baseHeight) {
    // Failures up to and including the format check return before the path is touched. Once
    // drawing has begun, a failure removes whatever is at the path.
    if (!CartLegendOfWindow(window) || !size || !path) return 0;
    const std::int32_t w = size->x2 - size->x1, h = size->y2 - size->y1;
    if (w < 1 || h < 1 || w > kExportMaxSide || h > kExportMaxSide) {
        ReportError(kSevError, kMsgNumberOutOfRange, "1", "20000");
        return 0;
    }
    const bool raster = ExportKindIsRaster(kind) != 0;
    if (!raster && kind != kExportWmf && kind != kExportEmf) {
        ReportError(kSevError, kMsgMapExportFormat, path);
        return 0;
    }
    // The legend's own size at the resolution is the base the asked size grows it from.
    const double screen = WexScreenDpi();
    // A base of 300 x 200 screen pixels on a screen of 96 with a resolution of 192 gives an own
    // size of 600 x 400. If 1200 x 800 was asked, WexDrawLegend then scales texts and symbols by
    // 2.
    const double sx = xres > 0 ? xres / screen : 1.0, sy = yres > 0 ? yres / screen : 1.0;
    const IntPoint own{static_cast<std::int32_t>(std::lround(baseWidth * sx)),
                       static_cast<std::int32_t>(std::lround(baseHeight * sy))};
    const std::int32_t res = xres > 0 ? xres : WexScreenDpi();
    bool ok = false;
    if (raster) {
        std::vector<std::uint32_t> pixels;
        // The second call runs only if the pixels were rendered, so a failed drawing never reaches
        // the image writer.
        ok = WexRenderPixels(window, kWinKindCartLegend, w, h, xres, res, &pixels, &own) &&
             ExportSaveRaster(res, yres > 0 ? yres : res, pixels.data(), w, h, path, kind) == 1;
    } else {
        ok = WexDocumentMetafile(window, kWinKindCartLegend, w, h, res, path, kind, &own);
    }
    if (!ok) {
        std::remove(path);
        if (!ErrCount()) ReportError(kSevError, kMsgWindowExportFailed);
    }
    return ok ? 1 : 0;
}

// ---- the options dialog's arithmetic ----

int ExportDlgDecimals(int unit, std::int32_t resolution) {
    if (resolution <= 0) resolution = 96;
    double len = 0;
    // len is the length of one pixel in the unit, and its power of ten gives the decimals needed
    // to tell pixels apart. At 96 an inch unit gives 0.0104, hence 2 decimals; millimetres give
    // 0.265, hence 1. Units smaller than a pixel would go negative and are held at 0.
    UnitsConvert(&len, unit, 1.0 / resolution, kUnitInch);
    // Written as a negation so that a NaN is caught along with zero and negative lengths before
    // the logarithm.
    if (!(len > 0)) return 2;
    return std::max(0, static_cast<int>(std::lround(-std::log10(len))));
}

void ExportDlgSizeFromPixels(ExportOptions* o) {
    // 960 pixels at 96 become 10 inches before conversion to the unit. The result is left
    // unrounded; ExportDlgPixelsFromSize does the rounding on the way back.
    const double r = o->resolution > 0 ? o->resolution : 96;
    UnitsConvert(&o->width, o->unit, o->widthPixels / r, kUnitInch);
    UnitsConvert(&o->height, o->unit, o->heightPixels / r, kUnitInch);
}

void ExportDlgPixelsFromSize(ExportOptions* o) {
    // The width is first rounded to the chosen decimals, then its pixels are truncated: 5.012
    // inches with 2 decimals is 5.01, which at 96 is 480.96 and gives 480.
    const double f = std::pow(10.0, o->decimals);
    const double w = std::round(o->width * f) / f;
    double inches = 0;
    UnitsConvert(&inches, kUnitInch, w, o->unit);
    o->widthPixels = static_cast<std::int32_t>(std::trunc(o->resolution * inches));
    // The height follows the pixel width and the base proportions, not the height field: 480
    // pixels on a base of 400 x 300 give 360. Without a base width the picture is square.
    o->heightPixels = o->baseWidth > 0
                          ? static_cast<std::int32_t>(std::lround(static_cast<double>(o->widthPixels) *
                                                                  o->baseHeight / o->baseWidth))
                          : o->widthPixels;
}

Flag16 ExportDlgFitPixels(ExportOptions* o) {
    auto fits = [&] {
        return o->widthPixels >= 1 && o->widthPixels <= kExportMaxSide && o->heightPixels >= 1 &&
               o->heightPixels <= kExportMaxSide;
    };
    if (fits()) return 1;
    // The size on paper is kept and the resolution gives way in steps of 20, never below 1. A
    // square 30 inches wide at 1000 is 30000 pixels and first fits at 660, with 19800. If nothing
    // fits, the options keep the last values tried.
    while (o->resolution >= 21) {
        o->resolution -= 20;
        ExportDlgPixelsFromSize(o);
        if (fits()) return 1;
    }
    return 0;
}

// ---- the command ----

Flag16 SaveWindowAsCommand(PwlWindow* window) {
    if (!window) window = GetLastDocumentWindow();
    if (!window || !WexExportable(LayoutSysKindOf(window))) {
        ReportError(kSevError, kMsgWindowNotExportable);
        return 0;
    }
    FileKind kind = gWexLastKind ? gWexLastKind : kExportBmp;
    char path[260] = {};
    char folder[260] = {};
    PrefsGetKindFolder(22, folder, sizeof folder);
    std::string proposed = folder[0] ? std::string(folder) + "/" : std::string();
    proposed += LoadResString(kStrExportFileName);
    PathCopyWithKindExt(path, proposed.c_str(), kind);
    const int chosen = FileDlgSaveAs(path, LoadResString(kStrSaveWindowTitle), 1024, &kind, nullptr, nullptr);
    // Only an answer of 2 carries on with the export; any other is passed to the caller unchanged.
    if (chosen != 2) return static_cast<Flag16>(chosen);
    if (gWexResolution <= 0) gWexResolution = WexScreenDpi();
    ExportOptions o;
    o.window = window;
    o.resolution = gWexResolution;
    o.fileKind = kind;
    o.unit = static_cast<std::int16_t>(MapWinPaperUnits());
    o.screen = WexScreenDpi();
    if (!ExportOptionsDialog(&o) || !o.result) return 0;
    // The window may have been closed while the dialogs were up, so it is checked again before it
    // is drawn.
    if (!LayoutSysIsValid(window)) return 0;
    gWexResolution = o.resolution;
    const IntRect size{0, 0, o.widthPixels, o.heightPixels};
    // Only a legend given a size of its own takes the route that grows its texts and symbols from
    // the base size. The rest, including a legend at its standard size, goes through
    // WinExportRender with the export's default options.
    const Flag16 ok =
        o.customSize && CartLegendOfWindow(window)
            ? ExportSaveLegendAs(window, &size, o.resolution, o.resolution, path, kind, o.baseWidth,
                                 o.baseHeight)
            : WinExportRender(window, window, &size, o.resolution, o.resolution, path, kind, 0, 1);
    // The folder and the kind are the next export's.
    std::string dir = path;
    // A path without a slash leaves the stored folder alone. Folder and kind are kept even when
    // the export failed, so a second attempt starts from the same choices.
    const std::size_t slash = dir.rfind('/');
    if (slash != std::string::npos) PrefsSetKindFolder(22, dir.substr(0, slash).c_str());
    gWexLastKind = kind;
    return ok;
}

// ---- the statement ----

namespace {

bool WexAtEnd() {
    return StatementEndsHere() != 0;
}

// The number is read first and then its unit, with inches standing when the clause sets none. The
// result is in inches in every case: 2.54 centimetres gives 1.
bool WexLength(double* inches) {
    if (!ParseDoubleExpr(inches)) return false;
    std::int16_t unit = kUnitInch;
    if (!ParseUnitsClause(0, &unit)) return false;
    double v = 0;
    UnitsConvert(&v, kUnitInch, *inches, unit);
    *inches = v;
    return true;
}

// Save Window w As path [Type t] [Width w [Units u]] [Height h [Units u]] [Resolution r]
Flag16 SaveWindowStatement() {
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindNone)) return 0;
    if (!ExpectKeyword(kKwAs)) return 0;
    MemHandle h = nullptr;
    if (!ParsePathExpr(&h)) return 0;
    // The text is copied and the handle released at once, so the early returns in the clause loop
    // have nothing left to free.
    const std::string path = h ? static_cast<const char*>(h) : "";
    FreeHandle(&h);
    // The path's own format is only a starting value, since a Type clause may replace it. An
    // unknown one is therefore reported after the loop.
    int fileKind = ExportKindOfPath(path.c_str());
    double width = 0, height = 0;
    std::int32_t resolution = 0;
    // The clauses may come in any order, and a repeated one overrides the earlier value. The loop
    // ends at the end of the statement; any other word is a syntax error.
    for (;;) {
        if (TestKeyword(kKwType)) {
            AdvanceToken();
            std::string type;
            if (!ParseStringExprText(&type)) return 0;
            fileKind = ExportKindOfName(type.c_str());
            if (fileKind < 0) {
                ReportError(kSevError, kMsgMapExportFormat, type.c_str());
                return 0;
            }
        } else if (TestKeyword(kKwWidth)) {
            AdvanceToken();
            if (!WexLength(&width)) return 0;
        } else if (TestKeyword(kKwHeight)) {
            AdvanceToken();
            if (!WexLength(&height)) return 0;
        } else if (TestKeyword(kKwResolution)) {
            AdvanceToken();
            if (!ParseIntExpr(&resolution)) return 0;
            // Zero is refused when written out, because inside this function it means that no
            // Resolution clause was given.
            if (resolution < 1 || resolution > 32767) {
                ReportError(kSevError, kMsgNumberOutOfRange, "1", "32767");
                return 0;
            }
        } else if (WexAtEnd()) {
            break;
        } else {
            return ReportSyntaxHere();
        }
    }
    PwlWindow* window = LayoutSysFromId(id);
    if (!window || !WexRenderable(kind)) {
        ReportError(kSevError, kMsgWindowNotExportable);
        return 0;
    }
    if (fileKind < 0) {
        ReportError(kSevError, kMsgMapExportFormat, path.c_str());
        return 0;
    }
    const std::int32_t res = resolution > 0 ? resolution : WexScreenDpi();
    // Inches become pixels here: Width 5 at 96 gives 480. A side left out stays 0 and is filled in
    // later, by the legend code below or by WinRenderPicture.
    IntRect size{0, 0, static_cast<std::int32_t>(std::lround(width * res)),
                 static_cast<std::int32_t>(std::lround(height * res))};
    if (kind == kWinKindCartLegend && (size.x2 > 0 || size.y2 > 0)) {
        // A legend at a size of its own: a side left out keeps the legend's proportions.
        std::int32_t baseW = 0, baseH = 0;
        // With a base of 400 x 300 and only a width of 800 pixels, the height becomes 600. If the
        // base has an empty side, control falls through to the general export.
        ExportWindowBaseSize(window, &baseW, &baseH);
        if (baseW > 0 && baseH > 0) {
            if (size.x2 <= 0)
                size.x2 =
                    static_cast<std::int32_t>(std::lround(static_cast<double>(size.y2) * baseW / baseH));
            if (size.y2 <= 0)
                size.y2 =
                    static_cast<std::int32_t>(std::lround(static_cast<double>(size.x2) * baseH / baseW));
            return ExportSaveLegendAs(window, &size, resolution, resolution, path.c_str(), fileKind, baseW,
                                      baseH);
        }
    }
    return WinExportRender(window, window, &size, resolution, resolution, path.c_str(), fileKind, 0, 1);
}

}  // namespace

void WinExportStart() {
    // Ties the statement to its keyword pair; WinExportStop withdraws it by installing null for
    // the same pair.
    StatementInstall(kKwSave, kKwWindow, &SaveWindowStatement);
}

void WinExportStop() {
    StatementInstall(kKwSave, kKwWindow, nullptr);
}

// Despite the name, a raster kind gives a bitmap instead of a metafile picture. A null size asks
// for the window's default size, and null comes back on failure.
void* WinRenderToMetafile(PwlWindow* window, const IntRect* size, std::int32_t xres, std::int32_t yres,
                          int kind) {
    IntRect s = size ? *size : IntRect{};
    void* picture = nullptr;
    if (!WinRenderPicture(window, nullptr, xres, yres, nullptr, kind, &picture, 0, &s)) return nullptr;
    return picture;
}

// Calls WinRenderPicture directly, so the default options, the removal of a failed file and the
// general error message of WinExportRender do not apply. The size is the window's default at
// screen resolution.
Flag16 WinRenderPictureFile(PwlWindow* window, const char* path, int kind) {
    IntRect size{};
    return WinRenderPicture(window, nullptr, 0, 0, path, kind, nullptr, 0, &size);
}
