#pragma once
// Cutting segments, lines and polygons at an integer rectangle before they
// reach the window layer, so that coordinates far outside a window never
// reach a graphics call. Rectangles are closed: {left, top, right, bottom} as
// IntRect {x1, y1, x2, y2}; smaller y is above.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

// Outcode bits of a point against the rectangle.
enum : int { kClipLeft = 1, kClipRight = 2, kClipAbove = 4, kClipBelow = 8 };
int ClipOutcode(std::int64_t x, std::int64_t y, const IntRect* rect);

// Cohen-Sutherland: cuts the segment to the rectangle in place; 0 when
// nothing of it lies inside.
Flag16 ClipSegmentToRect(IntPoint* p1, IntPoint* p2, const IntRect* rect);

// Sutherland-Hodgman in four stages (left, right, top, bottom). `count` holds
// the input count on entry and the output count on return. Input points are
// 32-bit {x, y} (input16 0) or window points {v, h} (input16 1); output points
// likewise by output16. A polygon whose first and last points are equal comes
// out closed. Consecutive equal points are written once. At most maxOut points
// are written: past that only the count grows and the answer is 0, so the
// caller can size a buffer of the count and run again. `out` must not overlap
// `points`.
Flag16 ClipPolyline(const void* points, void* out, const IntRect* rect, std::int32_t* count,
                    std::int32_t maxOut, int input16, int output16);
