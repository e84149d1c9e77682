// Display precision from the ground size of one internal unit, and the point
// scale factor of a projection at a coordinate.
#include <cmath>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

// Turns the size x of one internal unit into a count of decimals, -log10(x) taken away from zero.
// A size of 0.00025 gives 3.602 and so 4 decimals; a size of 250 gives -2.398 and so -3.
void SetDecimals(CoordFormat* f, double x, std::int16_t code) {
    // Zero has no logarithm, so it takes the upper limit of 50 directly, with its own format code.
    if (x == 0.0) {
        f->decimals = 50;
        f->format = 3;
        return;
    }
    int d = RoundAwayNearInt(-std::log10(x));
    if (f->unit == kUnitDegree && d < -1) d = -1;
    if (d > 50) d = 50;
    if (d < -50) d = -50;
    f->decimals = static_cast<std::int16_t>(d);
    f->format = code;
}

void Precision(const CoordSysRec* rec, const IntPoint* point, CoordFormat* coord, CoordFormat* dist,
               CoordFormat* area, std::int16_t distanceType, std::int16_t code) {
    // One unit below the point and one above it, so the span measured is two units and is halved
    // below.
    const IntPoint p[2] = {{point->x, AddLongSat(point->y, -1)}, {point->x, AddLongSat(point->y, 1)}};
    const double h = CSysIntDistance(&p[0], &p[1], rec, kUnitMile, distanceType, nullptr, 0) / 2.0;
    if (coord) {
        DPoint c[2];
        CSysIntToCoords(p, c, rec, 2);
        const int display = CSysGetUnits(rec);
        PointConvertUnits(&c[0], coord->unit, &c[0], display, rec);
        PointConvertUnits(&c[1], coord->unit, &c[1], display, rec);
        SetDecimals(coord, PointDistance(&c[0], &c[1]) / 2.0, 10);
    }
    if (dist) {
        double v;
        UnitsConvert(&v, dist->unit, h, kUnitMile);
        SetDecimals(dist, v, code);
    }
    if (area) {
        double v;
        // The square of the unit length in miles is the ground area of a one-unit cell.
        UnitsConvert(&v, area->unit, h * h, kUnitSquareMile);
        SetDecimals(area, v, code);
    }
}

}  // namespace

void UnitsPrecisionInit(CoordFormat* format, const std::int16_t* source) {
    format->unit = source[0];
    format->decimals = 50;
    format->format = 4;
}

// Adding 0.999 before the cast moves 2.3 to 3, yet a value less than 0.001 past an integer stays
// there, so 2.0004 gives 2 and noise in the logarithm costs no extra decimal.
int RoundAwayNearInt(double x) {
    return static_cast<int>(x > 0 ? x + 0.999 : x - 0.999);
}

void CSysPrecisionForUnits(const CoordSysRec* rec, const IntPoint* point, CoordFormat* coord,
                           CoordFormat* dist, CoordFormat* area) {
    Precision(rec, point, coord, dist, area, 0, 4);
}

void CSysPrecisionForKind(const CoordSysRec* rec, const IntPoint* point, CoordFormat* coord,
                          CoordFormat* dist, CoordFormat* area, std::int16_t distanceType) {
    Precision(rec, point, coord, dist, area, distanceType, distanceType == 1 ? 8 : 4);
}

double CSysScaleFactorAt(const CoordSysRec* rec, const DPoint* coordPoint) {
    DPoint ll;
    CSysUnprojectPoints(coordPoint, &ll, rec, 1);
    double k = rec->scaleFactor(rec, &ll);
    // The negated test also catches NaN, which would pass through k < 0.0001.
    if (!(k >= 0.0001)) k = 0.0001;
    if (k > 10000.0) k = 10000.0;
    if (!(rec->params.affineFlags & 1)) return k;
    const double* c = rec->params.affine;
    // Length of the image of a unit step in x, by which the affine stretches the projection's own
    // scale.
    const double d = std::sqrt(c[0] * c[0] + c[3] * c[3]);
    double r;
    UnitsConvert(&r, CSysGetProjUnits(rec), k * d, CSysGetUnits(rec));
    return r;
}

double CSysScaleFactorAtRaw(const CoordSysRec* rec, const DPoint* rawPoint) {
    DPoint c;
    CSysApplyRegAffine(rawPoint, &c, rec, 1);
    double k = CSysScaleFactorAt(rec, &c);
    if (rec->flags & kCSysRegAffine) {
        // The same measure on the inverse matrix, since the point went through the forward one
        // above.
        const double* inv = rec->regAffineInv;
        k *= std::sqrt(inv[0] * inv[0] + inv[3] * inv[3]);
    }
    return k;
}
