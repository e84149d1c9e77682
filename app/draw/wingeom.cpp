/*
 * Scales inches to pixels by the screen resolution and shifts window corners and edges by the
 * frame metrics. Both sets of numbers live in one shared record each, handed out by pointer, so a
 * change made through the pointer affects later calls. The two array conversions use the transform
 * passed in, while XformPointToDevice uses the shared one and chains scaling with the frame
 * offset.
 */
#include "draw/wingeom.h"

#include <algorithm>

#include "core/utils.h"

namespace {

ScreenTransform gScreen = {1920, 1080, 96, 96};
FrameMetrics gMetrics = {4, 4, 19, 15, 1};

// Clamping comes before rounding, so the value already fits 16 bits when it is narrowed: 400
// inches at 96 gives 38400, stored as 32767.
std::int16_t ToDevice(double v) {
    return static_cast<std::int16_t>(RoundToInt(std::clamp(v, -32768.0, 32767.0)));
}

// With the starting metrics this is 4 + 19 = 23, or 4 + 15 = 19 for a tool window; one pixel less
// when newShell is 0.
std::int16_t VerticalOffset(int toolStyle) {
    std::int32_t v = gMetrics.cyFrame + (toolStyle ? gMetrics.cySmallCaption : gMetrics.cyCaption);
    if (!gMetrics.newShell) --v;
    return static_cast<std::int16_t>(v);
}

// 32768 does not fit in 16 bits, so negating -32768 gives 32767.
std::int16_t Neg(std::int16_t v) {
    return v == -32768 ? 32767 : static_cast<std::int16_t>(-v);
}

}  // namespace

ScreenTransform* ScreenTransformGet() {
    return &gScreen;
}

void ScreenTransformSetResolution(int x, int y) {
    // One value outside 1 to 32767 puts both axes back to 96, so the pair is never mixed.
    const bool set = x > 0 && y > 0 && x <= 32767 && y <= 32767;
    gScreen.resX = static_cast<std::int16_t>(set ? x : 96);
    gScreen.resY = static_cast<std::int16_t>(set ? y : 96);
}

FrameMetrics* FrameMetricsGet() {
    return &gMetrics;
}

std::int32_t XformToDevicePoints(const ScreenTransform* t, const DPoint* points, PwlPoint* out,
                                 std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        out[i].h = ToDevice(points[i].x * t->resX);
        out[i].v = ToDevice(points[i].y * t->resY);
    }
    return count;
}

void XformFromDevicePoints(const ScreenTransform* t, const PwlPoint* points, DPoint* out,
                           std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        // A zero resolution gives 0 instead of a division by zero.
        out[i].x = t->resX ? static_cast<double>(points[i].h) / t->resX : 0;
        out[i].y = t->resY ? static_cast<double>(points[i].v) / t->resY : 0;
    }
}

void XformPointToDevice(const DPoint* origin, double x, double y, PwlPoint* outOrigin, std::int16_t* outH,
                        std::int16_t* outV, int toolStyle) {
    if (origin && outOrigin) {
        XformToDevicePoints(&gScreen, origin, outOrigin, 1);
        // Only the origin gets the frame offset; the point (x, y) is just scaled.
        WinFrameOffset(outOrigin, toolStyle);
    }
    DPoint p{x, y};
    PwlPoint d;
    XformToDevicePoints(&gScreen, &p, &d, 1);
    if (outH) *outH = d.h;
    if (outV) *outV = d.v;
}

void WinFrameOffset(PwlPoint* p, int toolStyle) {
    p->v = AddShortSat(p->v, VerticalOffset(toolStyle));
    p->h = AddShortSat(p->h, gMetrics.cxFrame);
}

// Right and bottom stay put, so the rectangle grows up and left.
void WinFrameOffsetRect(PwlRect* r, int toolStyle) {
    r->top = AddShortSat(r->top, Neg(VerticalOffset(toolStyle)));
    r->left = AddShortSat(r->left, Neg(gMetrics.cxFrame));
}

void OuterRectToClient(PwlRect* r, int toolStyle) {
    r->left = AddShortSat(r->left, gMetrics.cxFrame);
    r->right = AddShortSat(r->right, Neg(gMetrics.cxFrame));
    r->bottom = AddShortSat(r->bottom, Neg(gMetrics.cyFrame));
    r->top = AddShortSat(r->top, VerticalOffset(toolStyle));
}

void ClientRectToOuter(PwlRect* r, int toolStyle) {
    r->left = AddShortSat(r->left, Neg(gMetrics.cxFrame));
    r->right = AddShortSat(r->right, gMetrics.cxFrame);
    r->bottom = AddShortSat(r->bottom, gMetrics.cyFrame);
    r->top = AddShortSat(r->top, Neg(VerticalOffset(toolStyle)));
}

void WinMoveResizeRect(PwlRect* r, const PwlPoint* origin, std::int16_t width, std::int16_t height) {
    if (origin) {
        // The size is taken before the corner is overwritten, in 32 bits because two 16-bit edges
        // can lie 65535 apart.
        std::int32_t w = r->right - r->left, h = r->bottom - r->top;
        r->left = origin->h;
        r->top = origin->v;
        r->right = static_cast<std::int16_t>(std::clamp<std::int32_t>(r->left + w, -32768, 32767));
        r->bottom = static_cast<std::int16_t>(std::clamp<std::int32_t>(r->top + h, -32768, 32767));
    }
    if (width) {
        r->right = AddShortSat(r->left, width);
        // Left is worked back from the saturated right edge: left 32700 with width 100 gives right
        // 32767, then left 32667.
        r->left = static_cast<std::int16_t>(std::clamp<std::int32_t>(r->right - width, -32768, 32767));
    }
    if (height) {
        r->bottom = AddShortSat(r->top, height);
        r->top = static_cast<std::int16_t>(std::clamp<std::int32_t>(r->bottom - height, -32768, 32767));
    }
}
