#pragma once
// What the drawing primitives keep between and during their calls, one record
// per window or surface drawn on, so that two drawings (a window's repaint and
// an export's picture, or two threads) never share a pen, a buffer or a limit.
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/draw.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "geometry/rect.h"

struct PenPatternWalker;
struct PenPatternWalkerFree {
    void operator()(PenPatternWalker* walker) const;
};

// Point buffers of a window for the map drawing above the primitives (a
// map object's points in view coordinates, in window points, one region's
// rings joined for a fill), grown as needed and kept with the window.
struct DrawPointScratch {
    std::vector<IntPoint> view;
    std::vector<PwlPoint> device;
    std::vector<PwlPoint> group;
};

// Element 0 and the largest shape a primitive builds (an oval's 65 points).
constexpr std::int32_t kDrawShapePoints = 1 + 65;

struct DrawState {
    // The shapes built here; element 0 is the pen position DrawMoveTo left.
    PwlPoint shape[kDrawShapePoints] = {};
    // The clipped outline of a subdivided fill, grown on its first use.
    std::vector<PwlPoint> fill;
    // The primitive in progress: the window's pen and brush as it found them,
    // the pen it draws with, and the device of the window.
    DrawDevPen savedPen{};
    DrawDevBrush savedBrush{};
    DrawDevPen realised{};
    DrawSurfaceInfo device = DrawScreenSurface();
    // The fill limit on the screen, lifted while a path is traced.
    std::int32_t screenFillLimit = kDrawFillLimitScreen;
    std::int32_t savedScreenLimit = kDrawFillLimitScreen;
    bool stateSaved = false;
    std::int32_t layerAttr105 = 0;
    // The one sub-line of an interleaved pen pattern drawn (-1: all of them).
    std::int32_t patternPhase = -1;
    // The pattern walk of the last patterned line drawn here, made at the first.
    std::unique_ptr<PenPatternWalker, PenPatternWalkerFree> walker;
    DrawPointScratch points;
};

// The record of w, made at its first drawing and freed with the window. A
// drawing with no window (a recording device's) uses its thread's own.
DrawState& DrawStateOf(PwlWindow* w);
// The point buffers of w (see DrawStateOf).
inline DrawPointScratch& DrawPointScratchOf(PwlWindow* w) {
    return DrawStateOf(w).points;
}
