/*
 * Puts a text object's rectangle in order and computes its turned corners from the box and the
 * angle in tenths of a degree.
 */
#include "geometry/textobj.h"

#include <cmath>
#include <cstring>

#include "geometry/mapobject.h"

void TextObjScaleForCoordSys(IntRect* rect, std::int16_t angle, const CoordSysRec* coordSys) {
    (void)angle;
    (void)coordSys;
    RectNormalize(rect);
}

// Corners of the text box turned by the angle about its lower left corner.
void TextObjRotateBox(MapObject* o) {
    ObjTextVariant& t = o->u.text;
    IntPoint c[4];
    RectCorners(&t.box, c);
    if (t.angle != 0) {
        const double a = t.angle * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
        // The pivot is taken from the box, since the loop overwrites the corners. At angle 0 they
        // are copied without any rounding.
        const double ox = t.box.x1, oy = t.box.y1;
        for (IntPoint& p : c) {
            const double dx = p.x - ox, dy = p.y - oy;
            p = IntPoint{ClampToCoord(ox + dx * ca - dy * sa), ClampToCoord(oy + dx * sa + dy * ca)};
        }
    }
    std::memcpy(t.rotated, c, sizeof c);
}
