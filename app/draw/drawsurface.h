#pragma once
// The device a drawing is made for. Every window or surface that is drawn
// on stands for one: the screen, unless the code that draws on it attached
// another for the time of its drawing (an export at its resolution, a print
// page). Sizes in points, pixel widths, marker sizes, coordinate ranges and
// the size of fill calls follow the device of the window drawn on, so two
// drawings for different devices never share a setting.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/drawsvc.h"

// The "ThinNodes" setting that new devices take (read at start-up).
void DrawSetThinNodes(int on);
std::int16_t DrawThinNodesSetting();

struct DrawSurfaceInfo {
    std::int32_t resolution;   // pixels per inch
    std::int32_t scaleFactor;  // pixel widths and marker sizes are multiplied by it (0: they are not)
    std::int16_t output;       // an output (export, print): the wider coordinate range, small fill calls
    double styleScale;         // factor of pens, symbols and fonts given in points (1: their own sizes)
    std::int16_t smooth;       // lines, shapes and text drawn with anti-aliasing
    // Segments of a line shorter than twice its pen are merged (the "ThinNodes" setting).
    std::int16_t thinNodes = DrawThinNodesSetting();
};

// The screen: its resolution, no factor, not an output, smooth, the setting's thin nodes.
DrawSurfaceInfo DrawScreenSurface();
// A device of `resolution` pixels per inch (0: the screen's): pixel widths
// grow by the whole ratio to the screen's, as on paper; smooth.
DrawSurfaceInfo DrawOutputSurface(std::int32_t resolution);
// The device of w: the one attached to it, else the screen.
DrawSurfaceInfo DrawSurfaceOf(DrawSurface* w);
// Attaches a device to w until it is detached (null), for the drawings made
// on w meanwhile; the caller keeps `info` alive as long. The window draws
// smoothly while a smooth device is attached. Returns the one attached
// before, for the caller to put back.
const DrawSurfaceInfo* DrawSurfaceAttach(DrawSurface* w, const DrawSurfaceInfo* info);
// The screen's device attached to a window for a scope: a window's own
// painting (a legend, a browser) draws smoothly, as a map does.
class DrawScreenScope {
  public:
    explicit DrawScreenScope(DrawSurface* w) : window_(w), screen_(DrawScreenSurface()) {
        before_ = DrawSurfaceAttach(w, &screen_);
    }
    ~DrawScreenScope() { DrawSurfaceAttach(window_, before_); }
    DrawScreenScope(const DrawScreenScope&) = delete;
    DrawScreenScope& operator=(const DrawScreenScope&) = delete;

  private:
    DrawSurface* window_;
    DrawSurfaceInfo screen_;
    const DrawSurfaceInfo* before_ = nullptr;
};
// The pen widths of a device.
inline PenDevice PenDeviceOf(const DrawSurfaceInfo& s) {
    return PenDevice{s.resolution, s.scaleFactor};
}
// Points (1/72 inch) in pixels of the device, rounded.
std::int32_t DrawPointsToPixels(const DrawSurfaceInfo& s, double points);
// A length given in screen pixels (a grid line, a halo, a gap) on w's
// device: on an output (an export, a print page) grown by the ratio of its
// resolution to the screen's, rounded, so that it keeps its size on paper;
// on the screen as it is.
std::int32_t PrintScaleValue(DrawSurface* w, std::int32_t length);

// Export scaling: the device of an export at `resolution` pixels per inch
// (0: the screen's) made in `device` and attached to the surface drawn on,
// so that the drawing calls made meanwhile measure pens, symbols, fonts and
// lengths for it. Gives the device attached before, which
// ExportScaleRestore puts back when the drawing ends.
const DrawSurfaceInfo* ExportScaleSetup(DrawSurface* surface, DrawSurfaceInfo* device,
                                        std::int32_t resolution);
void ExportScaleRestore(DrawSurface* surface, const DrawSurfaceInfo* before);

// A drawing surface of its own: a white image of width x height that the
// drawing calls take as a window (null when it cannot be made), its pixels
// (0x00RRGGBB, rows top-down) and its end.
DrawSurface* DrawImageSurfaceCreate(std::int32_t width, std::int32_t height);
Flag16 DrawImageSurfacePixels(DrawSurface* surface, std::uint32_t* out, std::int32_t count);
void DrawImageSurfaceDestroy(DrawSurface* surface);
