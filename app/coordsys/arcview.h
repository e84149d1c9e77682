#pragma once
// Arcs as a window shows them: which way a transform turns them, the
// quadrant of a dragged arc decided on the screen, and the angles and end
// points the dialog and the window layer's arc drawing take.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct CoordTransform;

// 1 when the transform to the window differs from the usual orientation (x
// to the right, y upward) in exactly one axis, judged on two points.
Flag16 XformFlipsOrientation(const IntPoint points[2], const CoordTransform* transform);
// The ellipse rectangle of a quarter arc dragged from p1 to p2, with its
// quadrant decided on the points' window positions.
void ArcRectFromDragView(IntRect* rect, const IntPoint* p1, const IntPoint* p2,
                         const CoordTransform* transform);
// The angles as the window shows them: mirrored where the transform mirrors
// an axis. ToDevice then brings each into [0, 3600).
void ArcAnglesForDialog(const IntPoint corners[2], std::int16_t* start, std::int16_t* end,
                        const CoordTransform* transform);
void ArcAnglesToDevice(const IntPoint corners[2], std::int16_t* start, std::int16_t* end,
                       const CoordTransform* transform);
// The window points of the arc's ends for the arc drawing, exchanged when the
// transform turns the arc around, so that it is drawn the same way on screen.
void DrawArcMapped(const IntRect* rect, int start, int end, const CoordTransform* transform,
                   IntPoint* startWindow, IntPoint* endWindow);
void ArcWindowEnds(const IntRect* rect, const CoordTransform* transform, IntPoint* startWindow,
                   IntPoint* endWindow);
