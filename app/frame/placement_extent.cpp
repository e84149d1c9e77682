// The placement conversion to inches; apart because it works in the
// geometry's window points and rectangles.
#include "frame/placement.h"
#include "frame/wingeom.h"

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
