#pragma once
// Window positions and sizes in inches (as workspaces and scripts give them)
// and in pixels, and the offsets between a window's outer corner and its
// client area. Every 16-bit result saturates at -32768 and 32767; nothing wraps.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

// The screen: size in pixels and pixels per inch.
struct ScreenTransform {
    std::int16_t width, height;
    std::int16_t resX, resY;
};
// The process's screen transform (filled at start-up; 96 per inch until then).
ScreenTransform* ScreenTransformGet();
// The pixels per inch of the transform; 0 for either gives back the built-in 96.
void ScreenTransformSetResolution(int x, int y);

// The frame metrics the offsets are made of.
struct FrameMetrics {
    std::int16_t cxFrame, cyFrame, cyCaption, cySmallCaption;
    std::int16_t newShell;  // the new-shell platform flag
};
FrameMetrics* FrameMetricsGet();

// Points in inches (x, y doubles) to device points and back; the count.
std::int32_t XformToDevicePoints(const ScreenTransform* t, const DPoint* points, PwlPoint* out,
                                 std::int32_t count);
void XformFromDevicePoints(const ScreenTransform* t, const PwlPoint* points, DPoint* out, std::int32_t count);
// Converts an optional origin (adding the frame offsets) and a point (x, y).
void XformPointToDevice(const DPoint* origin, double x, double y, PwlPoint* outOrigin, std::int16_t* outH,
                        std::int16_t* outV, int toolStyle);

// Outer top-left corner to client top-left corner, and the reverse on a rectangle.
void WinFrameOffset(PwlPoint* point, int toolStyle);
void WinFrameOffsetRect(PwlRect* rect, int toolStyle);
void OuterRectToClient(PwlRect* rect, int toolStyle);
void ClientRectToOuter(PwlRect* rect, int toolStyle);
// The rectangle a move to `origin` (when given) with the new width and height
// (0 keeps one) gives: the size is exact, and the rectangle moves left or up
// rather than pass 32767.
void WinMoveResizeRect(PwlRect* rect, const PwlPoint* origin, std::int16_t width, std::int16_t height);
