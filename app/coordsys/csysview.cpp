// View mappings: a view-bound record maps raw units onto device pixels.
#include <cmath>
#include <cstdlib>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

// Screen resolution, horizontal in the low 16 bits and vertical in the high.
std::uint32_t gDeviceResolution = 96u | (96u << 16);

// A signOf of zero, including negative zero, gives a positive result.
double WithSign(double magnitude, double signOf) {
    return signOf < 0 ? -std::fabs(magnitude) : std::fabs(magnitude);
}

// Needs the device and view fields already set. The offsets make viewX land on devX: with devWidth
// 800, viewWidth 400, viewX 100 and devX 0, the scale is 2 and the offset -200, so raw 100 maps to
// 0 and raw 500 to 800.
void SetScaleFromView(CoordSysRec* rec) {
    rec->scaleX = ClampScaleMagnitude(rec->devWidth / rec->viewWidth);
    rec->scaleY = ClampScaleMagnitude(rec->devHeight / rec->viewHeight);
    rec->offsetX = rec->devX - rec->scaleX * rec->viewX;
    rec->offsetY = rec->devY - rec->scaleY * rec->viewY;
}

}  // namespace

void CSysSetDeviceResolution(std::uint32_t resolution) {
    gDeviceResolution = resolution;
}

// The extra factor applies only to type 1 with both affines absent; other records get the plain
// quotient.
double CSysAspectRatio(const CoordSysRec* rec, double numerator, double denominator) {
    double r = numerator / denominator;
    if (rec->type == 1 && !(rec->flags & kCSysRegAffine) && !(rec->params.affineFlags & 1))
        r *= rec->derived.value[0];
    return r;
}

double DeviceAspectRatio(const CoordSysRec* rec) {
    double h = gDeviceResolution & 0xffffu;
    double v = gDeviceResolution >> 16;
    // A zero half of the resolution counts as 1, so the quotient never divides by zero.
    if (h <= 0) h = 1;
    if (v <= 0) v = 1;
    return CSysAspectRatio(rec, h, v);
}

void CSysSetDeviceRect(const IntRect* device, CoordSysRec* rec) {
    const IntRect d = *device;
    rec->devX = d.x1;
    // The vertical origin is y2 and the height runs back to y1. For (0,0)-(800,600) devY is 600
    // and devHeight -600, so increasing y moves up the screen.
    rec->devY = d.y2;
    std::int64_t w = static_cast<std::int64_t>(d.x2) - d.x1;
    std::int64_t h = static_cast<std::int64_t>(d.y1) - d.y2;
    // Empty extents become one pixel, because both sizes are divisors below and in the view code.
    if (w == 0) w = 1;
    if (h == 0) h = -1;
    if (w > 0x7fffffff) w = 0x7fffffff;
    // The symmetric limit excludes the lowest 32-bit value, whose std::abs would overflow.
    if (w < -0x7fffffff) w = -0x7fffffff;
    if (h > 0x7fffffff) h = 0x7fffffff;
    if (h < -0x7fffffff) h = -0x7fffffff;
    rec->devWidth = static_cast<std::int32_t>(w);
    rec->devHeight = static_cast<std::int32_t>(h);
    // Largest whole factor whose product with the size stays within 1073741823; a width of 800
    // gives 1342177.
    rec->devXLimit = 1073741823 / std::abs(rec->devWidth);
    rec->devYLimit = 1073741823 / std::abs(rec->devHeight);
}

void CSysSetViewMapping(CoordSysRec* rec, const IntRect* device, const DRect* view) {
    CSysSetViewMappingAspect(rec, device, view, DeviceAspectRatio(rec));
}

void CSysSetViewMappingAspect(CoordSysRec* rec, const IntRect* device, const DRect* view, double aspect) {
    DRect v = *view;
    ClampCoordRect(&v);
    double w = ClampScaleMagnitude(v.x2 - v.x1);
    double h = ClampScaleMagnitude(v.y2 - v.y1);
    const int o = CSysGetOrientation(rec);
    // Swapping the corners and negating the extent go together, so v.x1 + w still reaches v.x2.
    if (o == 2 || o == 3) {
        std::swap(v.x1, v.x2);
        w = -w;
    }
    if (o == 3 || o == 4) {
        std::swap(v.y1, v.y2);
        h = -h;
    }
    rec->flags |= kCSysViewBound;
    CSysSetDeviceRect(device, rec);
    const bool keepAspect = rec->type != 0 || CSysParamsNonEarthAspect(&rec->params) != 0;
    if (keepAspect) {
        const double r = aspect;
        // Compares units per pixel on both axes without dividing by device sizes. With device 800
        // by 600, ratio 1 and view 400 by 200, e is 240000 and f 160000 in magnitude: the width is
        // kept and the height grows to 240000 / 800 = 300.
        const double e = rec->devHeight * w;
        const double f = rec->devWidth * h / r;
        double vw, vh;
        if (std::fabs(e) > std::fabs(f)) {
            vw = w;
            vh = WithSign(ClampScaleMagnitude(std::fabs(e * r / rec->devWidth)), h);
        } else {
            vh = h;
            vw = WithSign(ClampScaleMagnitude(std::fabs(f / rec->devHeight)), w);
        }
        rec->viewWidth = vw;
        rec->viewHeight = vh;
        // Half of the growth goes to each side, so the requested view stays centred.
        rec->viewX = v.x1 - (vw - w) / 2.0;
        rec->viewY = v.y1 - (vh - h) / 2.0;
    } else {
        rec->viewWidth = w;
        rec->viewHeight = h;
        rec->viewX = v.x1;
        rec->viewY = v.y1;
    }
    SetScaleFromView(rec);
}

void CSysSetViewByCenter(CoordSysRec* rec, const IntRect* device, const DPoint* centre, double zoomWidth,
                         std::int16_t units) {
    CSysSetViewByCenterAspect(rec, device, centre, zoomWidth, units, DeviceAspectRatio(rec));
}

void CSysSetViewByCenterAspect(CoordSysRec* rec, const IntRect* device, const DPoint* centre,
                               double zoomWidth, std::int16_t units, double aspect) {
    DPoint c = *centre;
    ClampCoordMagnitude(&c);
    const int o = CSysGetOrientation(rec);
    // The same orientation rule as in CSysSetViewMappingAspect, expressed as signs.
    const double xs = (o == 1 || o == 4) ? 1.0 : -1.0;
    const double ys = (o == 1 || o == 2) ? 1.0 : -1.0;
    rec->flags |= kCSysViewBound;
    CSysSetDeviceRect(device, rec);
    double width;
    UnitsConvert(&width, CSysGetUnits(rec), std::fabs(zoomWidth), units);
    width *= CSysScaleFactorAtRaw(rec, &c);
    const double vw = ClampScaleMagnitude(width * xs);
    // The height follows from the width: 400 units across 800 by 600 pixels at aspect 1 gives 300.
    const double vh = ClampScaleMagnitude(std::fabs(aspect * rec->devHeight * vw / rec->devWidth) * ys);
    rec->viewWidth = vw;
    rec->viewHeight = vh;
    rec->viewX = c.x - vw / 2.0;
    rec->viewY = c.y - vh / 2.0;
    SetScaleFromView(rec);
}

void CSysShiftViewOrigin(CoordSysRec* rec, double dx, double dy) {
    if (rec->flags & kCSysViewBound) {
        // A bound view moves by whole pixels, and its offsets are derived again from the rounded
        // origin: devX 10 with dx 2.6 becomes 13. An unbound record takes the fractional shift
        // directly.
        rec->devX = RoundToInt(rec->devX + dx);
        rec->devY = RoundToInt(rec->devY + dy);
        rec->offsetX = rec->devX - rec->scaleX * rec->viewX;
        rec->offsetY = rec->devY - rec->scaleY * rec->viewY;
    } else {
        rec->offsetX += dx;
        rec->offsetY += dy;
    }
}
