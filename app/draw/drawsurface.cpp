/*
 * Describes the device a drawing is made for and converts lengths to its pixels. A window carries
 * only a pointer to its DrawSurfaceInfo; DrawSurfaceOf copies what it points to, or builds the
 * screen's when none is attached. Exports attach a device through ExportScaleSetup and must hand
 * the pointer it returns to ExportScaleRestore.
 */
#include "draw/drawsurface.h"

#include <algorithm>
#include <cmath>

#include "core/utils.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

// A user setting, as the screen's resolution is: read when a device is made,
// never changed by a drawing.
std::int16_t gThinNodesSetting = 0;

}  // namespace

void DrawSetThinNodes(int on) {
    gThinNodesSetting = on ? 1 : 0;
}

std::int16_t DrawThinNodesSetting() {
    return gThinNodesSetting;
}

DrawSurfaceInfo DrawScreenSurface() {
    return DrawSurfaceInfo{PenDeviceResolution(), 0, 0, 1.0, 1};
}

DrawSurfaceInfo DrawOutputSurface(std::int32_t resolution) {
    // At least 1, as it divides below.
    const std::int32_t screen = std::max(1, PenDeviceResolution());
    if (resolution <= 0) resolution = screen;
    const std::int32_t factor = RoundToInt(static_cast<double>(resolution) / screen);
    // With a screen of 96, 300 gives 3.125, so factor 3; 40 gives 0.42, which rounds to 0 and is
    // raised to 1, because 0 means no scaling.
    return DrawSurfaceInfo{resolution, resolution == screen ? 0 : std::max(1, factor), 1, 1.0, 1};
}

DrawSurfaceInfo DrawSurfaceOf(PwlWindow* w) {
    const void* data = w ? pwl_win_draw_data(w) : nullptr;
    return data ? *static_cast<const DrawSurfaceInfo*>(data) : DrawScreenSurface();
}

const DrawSurfaceInfo* DrawSurfaceAttach(PwlWindow* w, const DrawSurfaceInfo* info) {
    const void* before = w ? pwl_win_draw_data(w) : nullptr;
    if (w) {
        pwl_win_set_draw_data(w, info);
        // Smoothing follows the device now attached, so null turns it off and putting an earlier
        // one back applies its own setting.
        pwl_dctx_set_smooth(w, info && info->smooth);
    }
    return static_cast<const DrawSurfaceInfo*>(before);
}

std::int32_t DrawPointsToPixels(const DrawSurfaceInfo& s, double points) {
    // At 96 pixels per inch, 12 points make 16 pixels.
    return RoundToInt(points * s.resolution / 72.0);
}

std::int32_t PrintScaleValue(PwlWindow* w, std::int32_t length) {
    const DrawSurfaceInfo s = DrawSurfaceOf(w);
    const std::int32_t screen = PenDeviceResolution();
    if (!s.output || s.resolution <= 0 || screen <= 0 || s.resolution == screen) return length;
    // A length of 2 on a 300 output with a 96 screen is 6.25, giving 6.
    return MulDivRound(length, s.resolution, screen);
}

const DrawSurfaceInfo* ExportScaleSetup(PwlWindow* surface, DrawSurfaceInfo* device,
                                        std::int32_t resolution) {
    *device = DrawOutputSurface(resolution);
    return DrawSurfaceAttach(surface, device);
}

void ExportScaleRestore(PwlWindow* surface, const DrawSurfaceInfo* before) {
    DrawSurfaceAttach(surface, before);
}

PwlWindow* DrawImageSurfaceCreate(std::int32_t width, std::int32_t height) {
    return pwl_surface_create(width, height);
}

Flag16 DrawImageSurfacePixels(PwlWindow* surface, std::uint32_t* out, std::int32_t count) {
    return pwl_surface_pixels(surface, out, count) ? 1 : 0;
}

void DrawImageSurfaceDestroy(PwlWindow* surface) {
    pwl_surface_destroy(surface);
}
