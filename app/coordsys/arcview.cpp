/*
 * Carries arcs from data coordinates to the window, where y grows downward and a transform may
 * mirror either axis. Two data points are taken through the transform and their window positions
 * compared; that comparison decides the mirroring of angles and the exchange of end points. A
 * dragged arc is likewise judged in the window, but its rectangle is computed from the data
 * points.
 */
#include "coordsys/arcview.h"

#include <algorithm>
#include <cstdlib>

#include "coordsys/xform.h"
#include "geometry/arcs.h"

namespace {

void ToWindow(const CoordTransform* t, const IntPoint* in, IntPoint* out, int n) {
    XformDataToViewPoints(t, in, out, static_cast<std::uint32_t>(n));
}

// The two window positions' mirror flags: x mirrored when the second lies
// left of the first, y when it lies below it on the screen.
void Mirrors(const IntPoint corners[2], const CoordTransform* t, int* mirrorX, int* mirrorY) {
    IntPoint w[2];
    ToWindow(t, corners, w, 2);
    *mirrorX = w[1].x < w[0].x ? 1 : 0;
    *mirrorY = w[0].y < w[1].y ? 1 : 0;
}

}  // namespace

Flag16 XformFlipsOrientation(const IntPoint points[2], const CoordTransform* t) {
    IntPoint w[2];
    ToWindow(t, points, w, 2);
    const bool vDown = w[0].y < w[1].y, hBack = w[1].x < w[0].x;
    // One mirrored axis reverses the sense of rotation, while two together amount to a half turn
    // and keep it. Window points (50,100) and (0,20) run back in x only and give 1; (0,100) and
    // (50,20) give 0.
    return vDown != hBack ? 1 : 0;
}

void ArcRectFromDragView(IntRect* rect, const IntPoint* p1, const IntPoint* p2, const CoordTransform* t) {
    IntPoint data[2] = {*p1, *p2}, w[2];
    ToWindow(t, data, w, 2);
    IntRect v{};
    ArcRectFromDrag(&v, &w[0], &w[1]);
    // On each axis p1 lies either on an edge of the ellipse or at its centre, and the window
    // rectangle tells which. For p1.x 10 and p2.x 30, an edge gives 10 to 50 and a centre gives 2
    // * 10 - 30 = -10 to 30. The sums are done in 64 bits because doubling can leave the 32-bit
    // range.
    const std::int64_t x1 =
        w[0].x == v.x1 || w[0].x == v.x2 ? p1->x : 2 * static_cast<std::int64_t>(p1->x) - p2->x;
    const std::int64_t y1 =
        w[0].y == v.y1 || w[0].y == v.y2 ? p1->y : 2 * static_cast<std::int64_t>(p1->y) - p2->y;
    auto clamp = [](std::int64_t x) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, -2147483647LL - 1, 2147483647LL));
    };
    rect->x1 = clamp(x1);
    rect->y1 = clamp(y1);
    rect->x2 = clamp(x1 + 2 * (static_cast<std::int64_t>(p2->x) - p1->x));
    rect->y2 = clamp(y1 + 2 * (static_cast<std::int64_t>(p2->y) - p1->y));
    RectNormalize(rect);
}

void ArcAnglesForDialog(const IntPoint corners[2], std::int16_t* start, std::int16_t* end,
                        const CoordTransform* t) {
    int mx = 0, my = 0;
    Mirrors(corners, t, &mx, &my);
    ArcAnglesNormalize(start, end, mx, my);
}

void ArcAnglesToDevice(const IntPoint corners[2], std::int16_t* start, std::int16_t* end,
                       const CoordTransform* t) {
    ArcAnglesForDialog(corners, start, end, t);
    // A full turn of 3600 becomes 0 and 3700 becomes 100; smaller values pass unchanged.
    if (*start >= 3600) *start = static_cast<std::int16_t>(*start % 3600);
    if (*end >= 3600) *end = static_cast<std::int16_t>(*end % 3600);
}

// Both points must already be in window coordinates. The rectangle should have its corners in
// ascending order, since a reversed x or y would itself read as a mirrored axis.
void ArcWindowEnds(const IntRect* rect, const CoordTransform* t, IntPoint* startWindow, IntPoint* endWindow) {
    IntPoint corners[2] = {{rect->x1, rect->y1}, {rect->x2, rect->y2}};
    if (XformFlipsOrientation(corners, t)) std::swap(*startWindow, *endWindow);
}

void DrawArcMapped(const IntRect* rect, int start, int end, const CoordTransform* t, IntPoint* startWindow,
                   IntPoint* endWindow) {
    IntPoint ends[2];
    ArcGeometry(rect, start, end, &ends[0], &ends[1]);
    IntPoint w[2];
    ToWindow(t, ends, w, 2);
    *startWindow = w[0];
    *endWindow = w[1];
    ArcWindowEnds(rect, t, startWindow, endWindow);
}
