// The placement conversion to inches; apart because it works in the
// geometry's window points and rectangles.
#include <algorithm>

#include "core/utils.h"
#include "draw/wingeom.h"
#include "frame/hooks.h"
#include "frame/placement.h"
#include "frame/smallcap.h"
#include "frame/winprint.h"
#include "frame/winwrap.h"
#include "geometry/drawsvc.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"
#include "winkinds/winkind.h"

// The corner and the size go through one transform call as two points. PwlPoint holds the vertical
// value first, so {height, width} comes back with the width in out[1].x and the height in
// out[1].y. Treating a size as a point relies on the screen transform mapping pixel 0 to 0.
void PlacementToInches(const std::int16_t placement[4], int toolStyle, double origin[2], double* width,
                       double* height) {
    PwlRect r{placement[0], placement[1], 0, 0};
    WinFrameOffsetRect(&r, toolStyle);
    const PwlPoint points[2] = {{r.top, r.left}, {placement[2], placement[3]}};
    DPoint out[2];
    XformFromDevicePoints(ScreenTransformGet(), points, out, 2);
    if (origin) {
        origin[0] = out[0].x;
        origin[1] = out[0].y;
    }
    if (width) *width = out[1].x;
    if (height) *height = out[1].y;
}

void FrameMetricsMeasure() {
    PwlNativeDriver* d = pwl_native_driver();
    if (!d || !d->document_frame) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    d->document_frame(&left, &top, &right, &bottom);
    // Implausible measurements return before anything is written, so the earlier metrics stay.
    // With left 4, top 23 and bottom 4 the frame becomes 4 by 4 and the caption 23 - 4 = 19; top
    // below bottom would make the caption negative.
    if (left < 0 || bottom < 0 || top < bottom || top > 200 || left > 100) return;
    FrameMetrics* m = FrameMetricsGet();
    m->cxFrame = static_cast<std::int16_t>(left);
    m->cyFrame = static_cast<std::int16_t>(bottom);
    m->cyCaption = static_cast<std::int16_t>(top - bottom);
    m->newShell = 1;
}

int WinTitleClientWidth(PwlWindow* window) {
    PwlNativeDriver* d = pwl_native_driver();
    if (!d || !d->document_title_width || !d->document_frame || !pwl_win_is_valid(window)) return 0;
    char title[256] = {};
    pwl_win_get_title(window, title, sizeof title);
    int left = 0, top = 0, right = 0, bottom = 0;
    d->document_frame(&left, &top, &right, &bottom);
    // The driver's title width is taken as an outer width, so both side borders come off: 180 with
    // borders of 4 and 4 gives 172.
    return std::max(0, d->document_title_width(title) - left - right);
}

void WinPositionToClient(std::int16_t corner[2], int toolStyle) {
    PwlPoint p{corner[0], corner[1]};
    WinFrameOffset(&p, toolStyle);
    corner[0] = p.v;
    corner[1] = p.h;
}

void WinPositionRectToClient(std::int16_t rect[4]) {
    // The size must be taken before the corner moves, because WinPositionToClient overwrites
    // rect[0] and rect[1].
    const std::int32_t height = rect[2] - rect[0], width = rect[3] - rect[1];
    WinPositionToClient(rect, 0);
    // The height is clamped before narrowing: top -20000 and bottom 20000 give 40000, which no
    // 16-bit value holds, so 32767 is used. An inverted rectangle gets size 0.
    rect[2] = AddShortSat(rect[0], static_cast<std::int16_t>(std::clamp(height, 0, 32767)));
    rect[3] = AddShortSat(rect[1], static_cast<std::int16_t>(std::clamp(width, 0, 32767)));
}

void WinClientToPosition(std::int16_t corner[2], int toolStyle) {
    // Only the corner matters here; the rectangle is left empty because WinFrameOffsetRect takes
    // one.
    PwlRect r{corner[0], corner[1], 0, 0};
    WinFrameOffsetRect(&r, toolStyle);
    corner[0] = r.top;
    corner[1] = r.left;
}

void WinPositionInches(PwlWindow* window, double perInchX, double perInchY, double position[2]) {
    position[0] = position[1] = 0;
    if (!pwl_win_is_valid(window)) return;
    PwlRect placed{};
    pwl_win_get_placed_client_rect(window, &placed);
    std::int16_t corner[2] = {placed.top, placed.left};
    WinClientToPosition(corner, WinIsToolStyleWindow(window));
    // The corner is {top, left} but the result is {x, y}, hence the crossed indices. A left of 144
    // at 96 pixels an inch gives 1.5; a resolution of 0 or less gives 0 instead of a division by
    // zero.
    position[0] = perInchX > 0 ? corner[1] / perInchX : 0;
    position[1] = perInchY > 0 ? corner[0] / perInchY : 0;
}

// While printing, 72 points are one inch, so their height in pixels is the vertical resolution
// itself. Otherwise a missing output scale hook counts as 1.0; a scale of 2 on a 96 dpi screen
// gives 192.
double ViewZoomFactor() {
    // The print code knows the resolution of a job or a printed layout.
    if (PrintJobActive() || PrintBusy()) return PointsToPixelsY(72);
    const FrameHooks* h = FrameGetHooks();
    double scale = h && h->outputScale ? h->outputScale() : 1.0;
    return scale * PenDeviceResolution();
}

void WinGetPaperSize(PwlWindow* window, int kind, double origin[2], double* extent1, double* extent2) {
    // Results are gathered in locals first, so unlisted kinds fall through to zeros and the null
    // checks are made once at the end.
    double o[2] = {0, 0}, a = 0, b = 0;
    switch (kind) {
        case kWinKindMap:
        case kWinKindBrowser:
        case kWinKindLayout:
        case kWinKindGraph:
        case kWinKindCartLegend:
        case kWinKind3D:
            WinGetFrameExtent(window, o, &a, &b);
            break;
        case kWinKindFrame: {
            std::int16_t outer[4] = {};
            // The outer rectangle stays all zero before the first save, and both extents then come
            // out as 0. Two corners are converted and subtracted, since this placement holds edges
            // and not a size.
            FramePlacementGet(outer, nullptr);
            const PwlPoint points[2] = {{outer[0], outer[1]}, {outer[2], outer[3]}};
            DPoint out[2];
            XformFromDevicePoints(ScreenTransformGet(), points, out, 2);
            o[0] = out[0].x;
            o[1] = out[0].y;
            a = out[1].x - out[0].x;
            b = out[1].y - out[0].y;
            break;
        }
        default:
            // Tool windows are measured as they are now, not from a remembered placement, and the
            // 1 passed below selects the tool-style frame offsets.
            if (WinKindIsToolWindow(kind)) {
                std::int16_t corner[2] = {}, size[2] = {};
                WinGetOriginSize(window, corner, size);
                const std::int16_t p[4] = {corner[0], corner[1], size[0], size[1]};
                PlacementToInches(p, 1, o, &a, &b);
            }
            break;
    }
    if (origin) {
        origin[0] = o[0];
        origin[1] = o[1];
    }
    if (extent1) *extent1 = a;
    if (extent2) *extent2 = b;
}
