// Raster and grid layers in the map's drawing.
#include "mapwin/rasterlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/strings.h"
#include "frame/winprint.h"
#include "geometry/rect.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprender.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_draw.h"
#include "raster/rasterbind.h"
#include "raster/rasterdisplay.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

bool RecordsPicture(PwlWindow* window) {
    if (pwl_attr_get(nullptr, kPwlAttrPictureKind) != 3) return false;
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    int w = 0, h = 0;
    return dc && !pwl_gdi_drv()->surface_size(dc, &w, &h);
}

// The corners of a rectangle through one direction of the transform, boxed.
bool BoxThrough(const CoordTransform* xf, bool toData, double x1, double y1, double x2, double y2,
                DRect* out) {
    DPoint in[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, o[4];
    const Flag16 ok = toData ? XformViewToDataDoubles(xf, in, o, 4) : XformDataToViewDoubles(xf, in, o, 4);
    if (!ok) return false;
    DRect r{o[0].x, o[0].y, o[0].x, o[0].y};
    for (const DPoint& p : o) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        r.x1 = std::min(r.x1, p.x), r.y1 = std::min(r.y1, p.y);
        r.x2 = std::max(r.x2, p.x), r.y2 = std::max(r.y2, p.y);
    }
    *out = r;
    return true;
}

// The off-screen copy over the device area, into the picture being recorded.
bool RecordOffscreen(PwlWindow* window, PwlNdc off, const IntRect& device) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc record = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    if (!d || !record || record == off) return false;
    const int w = device.x2 - device.x1, h = device.y2 - device.y1;
    return d->stretch_blt(record, device.x1, device.y1, w, h, off, device.x1, device.y1, w, h, 0x00CC0020) !=
           0;
}

}  // namespace

bool RasterNeedsOffscreen(PwlWindow* window, const RasterDisplayRec* display) {
    if (!display || !RecordsPicture(window)) return false;
    // A recorded bitmap is opaque (a metafile record here has no raster
    // operation that leaves a colour out), so a see-through colour takes the
    // copy whatever raster transparency the options name.
    return display->alpha < 255 || display->transparent;
}

Flag16 RasterDrawImage(RasterImageRec* rec, const OvPixelRect* source, PwlWindow* window, PwlNdc dc,
                       const OvIntRect* destination, int extra, std::uint32_t colour, int grey, int contrast,
                       int brightness, int alpha) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    OvRasterEngine* e = GetRasterEngine();
    if (!e) {
        ReportSimpleError(kMsgRasterEngineMissing);
        return 0;
    }
    OvDrawTarget target{};
    if (!(dc ? RasterTargetOfDc(dc, &target) : RasterTargetOfWindow(window, &target))) return 0;
    const int ok =
        e->Draw(rec->image, source, window, &target, nullptr, destination, rec->transparency,
                rec->transparency ? extra : 0, colour, RasterBreakCallback, WinOptionWord(window, 0),
                WinOptionWord(window, 5), WinOptionWord(window, 1), grey, contrast, brightness, alpha);
    if (!ok) RasterReportEngineError(rec->image);
    return ok ? 1 : 0;
}

namespace {

// A web map's layer: the service's picture of exactly the view, at the size
// of the area drawn, fetched into the layer's own temporary file (unless it
// holds that picture already) and drawn as a picture of the moment.
Flag16 WmsLayerDraw(PwlWindow* window, const IntRect& device, const CoordTransform* xf, LayerRec* layer,
                    RasterPartRec* part, const RasterDisplayRec& display) {
    // The layer's data side is the table's internal coordinates; the service
    // is asked in the coordinates of its system.
    const CoordSysRec* cs = &part->def.coordSys;
    DRect area{}, bounds{};
    if (!BoxThrough(xf, true, device.x1, device.y1, device.x2, device.y2, &area)) return 1;
    if (!RasterWmsBounds(part, &bounds)) return 1;
    auto convert = [cs](const DRect& r, bool toInternal) {
        const DPoint in[2] = {{r.x1, r.y1}, {r.x2, r.y2}};
        DPoint o[2];
        if (toInternal)
            CSysCoordsToInternalD(in, o, cs, 2);
        else
            CSysInternalToCoordsD(in, o, cs, 2);
        return DRect{std::min(o[0].x, o[1].x), std::min(o[0].y, o[1].y), std::max(o[0].x, o[1].x),
                     std::max(o[0].y, o[1].y)};
    };
    // A view that meets none of the layers asks for nothing.
    const DRect inner = convert(bounds, true);
    if (!(std::min(area.x2, inner.x2) > std::max(area.x1, inner.x1)) ||
        !(std::min(area.y2, inner.y2) > std::max(area.y1, inner.y1)))
        return 1;
    const DRect box = convert(area, false);
    const OvIntRect dest{device.x1, device.y1, device.x2, device.y2};
    int width = dest.right - dest.left, height = dest.bottom - dest.top;
    if (width <= 0 || height <= 0) return 1;
    // No service draws a picture larger than the screen: a larger one (a
    // print page) is asked at a fraction and laid over the whole area.
    for (int k = 2; width > 4096 || height > 4096; ++k) {
        width = (dest.right - dest.left) / k;
        height = (dest.bottom - dest.top) / k;
    }
    char file[kPathSize];
    if (!RasterWmsImageFile(part, layer, file, sizeof file)) return 0;
    if (!RasterWmsRequestImage(part, layer, &box, width, height)) return 0;
    // The picture is the part's only for this drawing.
    MemHandle previous = part->image;
    part->image = nullptr;
    char definition[kPathSize];
    StrCopyBounded(definition, part->path, sizeof definition);
    Flag16 ok = RasterTableOpen(file, part);
    // The part's file stays the map definition's.
    StrCopyBounded(part->path, definition, sizeof part->path);
    RasterImageRec* rec = ImageOf(part);
    if (ok && rec) {
        const OvPixelRect source{0, 0, static_cast<double>(rec->width), static_cast<double>(rec->height)};
        RasterSetTransparency(rec, display.transparent, display.transparentColour);
        ok =
            RasterDrawImage(rec, &source, window, nullptr, &dest, 0, ColourRgbSwap(display.transparentColour),
                            display.greyScale, display.contrast, display.brightness, display.alpha);
        if (ok)
            if (PwlNdc off = pwl_pict_get_offscreen_dc(window))
                ok = RasterDrawImage(rec, &source, window, off, &dest, 0,
                                     ColourRgbSwap(display.transparentColour), display.greyScale,
                                     display.contrast, display.brightness, display.alpha);
    }
    if (part->image) RasterTableClose(part);
    part->image = previous;
    return ok ? 1 : 0;
}

}  // namespace

namespace {

// Rows of colour the engine hands a buffer of the picture's own pixels.
struct OwnPixels {
    std::vector<std::uint32_t> px;
    int width = 0, height = 0;
};
int OwnPixelsBlend(void* context, int x, int y, int width, int height, const std::uint32_t* pixels,
                   int stride) {
    auto* own = static_cast<OwnPixels*>(context);
    if (!own || !pixels) return 0;
    for (int j = 0; j < height; ++j) {
        const int row = y + j;
        if (row < 0 || row >= own->height) continue;
        for (int i = 0; i < width; ++i) {
            const int col = x + i;
            if (col >= 0 && col < own->width)
                own->px[static_cast<std::size_t>(row) * own->width + col] =
                    pixels[static_cast<std::size_t>(j) * stride + i];
        }
    }
    return 1;
}

// On a print page the picture goes as one image of its own pixels under the
// area drawn, which the page scales, so that a PDF keeps it at its own
// resolution. False where the window draws no page, or where the picture is
// finer than the page (it is then drawn at the page's pixels).
bool PlaceOwnPixels(RasterImageRec* rec, PwlWindow* window, const CoordTransform* xf, const DRect& pixels,
                    const RasterDisplayRec& display, bool* ok) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    if (!dc || !d || !d->place_argb || !d->place_argb(dc, 0, 0, 0, 0, nullptr, 0, 0, 0)) return false;
    const double sx1 = std::floor(pixels.x1), sy1 = std::floor(pixels.y1);
    const double sx2 = std::ceil(pixels.x2), sy2 = std::ceil(pixels.y2);
    DRect shown{};
    if (!BoxThrough(xf, false, sx1, sy1, sx2, sy2, &shown)) return false;
    const long x = std::lround(shown.x1), y = std::lround(shown.y1);
    const long w = std::lround(shown.x2) - x, h = std::lround(shown.y2) - y;
    OwnPixels own;
    own.width = static_cast<int>(sx2 - sx1);
    own.height = static_cast<int>(sy2 - sy1);
    if (w <= 0 || h <= 0 || own.width <= 0 || own.height <= 0) return false;
    if (static_cast<double>(own.width) * own.height > static_cast<double>(w) * h) return false;
    OvRasterEngine* e = GetRasterEngine();
    if (!e) return false;
    own.px.assign(static_cast<std::size_t>(own.width) * own.height, 0);
    OvDrawTarget target{&own, OwnPixelsBlend, 0, 0, own.width, own.height};
    const OvPixelRect source{sx1, sy1, sx2, sy2};
    const OvIntRect dest{0, 0, own.width, own.height};
    *ok = e->Draw(rec->image, &source, window, &target, nullptr, &dest, rec->transparency, 0,
                  ColourRgbSwap(display.transparentColour), RasterBreakCallback, WinOptionWord(window, 0),
                  WinOptionWord(window, 5), WinOptionWord(window, 1), display.greyScale, display.contrast,
                  display.brightness, display.alpha) != 0;
    if (!*ok) {
        RasterReportEngineError(rec->image);
        return true;
    }
    *ok = d->place_argb(dc, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                        static_cast<int>(h), own.px.data(), own.width, own.height, own.width) != 0;
    return true;
}

}  // namespace

Flag16 RasterLayerDraw(const MapDrawCtx* ctx, LayerRec* layer) {
    if (!ctx || !layer) return 1;
    PwlWindow* window = ctx ? ctx->window : nullptr;
    const CoordTransform* xf = MapLayerXform(ctx->render, layer);
    if (!xf) return 1;
    RasterPartRec* part = RasterPartOf(layer->table);
    if (part && part->kind == kRasterKindWms) {
        if (part->drawFailed) return 1;
        const RasterDisplayRec display = layer->rasterDisplay ? *layer->rasterDisplay : part->display;
        IntRect device{};
        MapRenderDeviceRect(ctx->render, window, &device);
        // A picture the service did not give is reported (its errors are
        // queued) and the layers above it still draw; the next drawing asks again.
        WmsLayerDraw(window, device, xf, layer, part, display);
        return 1;
    }
    RasterImageRec* rec = ImageOf(part);
    if (!part || !rec || part->drawFailed) return 1;
    const RasterDisplayRec display = layer->rasterDisplay ? *layer->rasterDisplay : part->display;
    IntRect device{};
    MapRenderDeviceRect(ctx->render, window, &device);
    // The picture's pixels under the area drawn, held to the picture.
    DRect pixels{};
    if (!BoxThrough(xf, true, device.x1, device.y1, device.x2, device.y2, &pixels)) return 1;
    pixels.x1 = std::max(pixels.x1, 0.0), pixels.y1 = std::max(pixels.y1, 0.0);
    pixels.x2 = std::min(pixels.x2, static_cast<double>(part->width));
    pixels.y2 = std::min(pixels.y2, static_cast<double>(part->height));
    if (!(pixels.x2 > pixels.x1) || !(pixels.y2 > pixels.y1)) return 1;
    // Whole window pixels over them, and exactly the picture part that lies under those.
    DRect shown{};
    if (!BoxThrough(xf, false, pixels.x1, pixels.y1, pixels.x2, pixels.y2, &shown)) return 1;
    OvIntRect dest{static_cast<std::int32_t>(std::floor(std::max<double>(shown.x1, device.x1))),
                   static_cast<std::int32_t>(std::floor(std::max<double>(shown.y1, device.y1))),
                   static_cast<std::int32_t>(std::ceil(std::min<double>(shown.x2, device.x2))),
                   static_cast<std::int32_t>(std::ceil(std::min<double>(shown.y2, device.y2)))};
    if (dest.right <= dest.left || dest.bottom <= dest.top) return 1;
    DRect under{};
    if (!BoxThrough(xf, true, dest.left, dest.top, dest.right, dest.bottom, &under)) return 1;
    const OvPixelRect source{under.x1, under.y1, under.x2, under.y2};
    RasterSetTransparency(rec, display.transparent, display.transparentColour);
    bool placed = true;
    if (PlaceOwnPixels(rec, window, xf, pixels, display, &placed)) {
        if (!placed) part->drawFailed = 1;
        return 1;
    }
    auto draw = [&](PwlNdc dc) {
        return RasterDrawImage(rec, &source, window, dc, &dest, 0, ColourRgbSwap(display.transparentColour),
                               display.greyScale, display.contrast, display.brightness, display.alpha);
    };
    // A metafile takes a translucent or transparent picture as a bitmap of
    // what lies under it with the picture laid over it, recorded over that
    // area; the window's off-screen copy is drawn as well.
    if (RasterNeedsOffscreen(window, &display)) {
        // A copy made for a picture before holds only what was drawn up to then.
        PwlNdc before = pwl_pict_get_offscreen_dc(window);
        if (before && !pwl_pict_flatten_emf(window, before)) before = nullptr;
        if (PwlNdc off = before ? before : pwl_pict_make_offscreen(window, 1)) {
            if (!draw(off) || !RecordOffscreen(window, off, device)) part->drawFailed = 1;
            return 1;
        }
    }
    Flag16 ok = draw(nullptr);
    if (ok)
        if (PwlNdc off = pwl_pict_get_offscreen_dc(window)) ok = draw(off);
    // A picture that failed (reported) is not drawn again, so the repaint
    // does not report it again; the layers above it still draw.
    if (!ok) part->drawFailed = 1;
    return 1;
}
