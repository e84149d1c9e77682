/*
 * Converts lengths and areas by way of a table that gives each unit's size in inches or square
 * inches, and reads and writes unit names from message resources. UnitsConvert does the plain
 * scaling, and the point and rectangle functions are built on it. Degrees are special: with a
 * coordinate system record, values go through its projection in the record's own unit and are
 * scaled before or after that step. Without a record, a degree is scaled as a fixed length.
 * Results are built in local copies before they are stored, so source and destination may be the
 * same object.
 */
#include "coordsys/units.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "coordsys/coordsys.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/rect.h"
#include "res/msgids.h"

namespace {

struct UnitRow {
    double size;  // inches, or square inches for an area unit
    // For a length, the code of its square (mile 0 gives 14); an area row names itself.
    std::int16_t areaUnit;
    std::int16_t linear;
};

// The unit code is the row index, so rows can't be reordered or removed. Each length's area row
// holds the square of its size: 12 inches for the foot, 144 for the square foot.
const UnitRow kUnits[kUnitCount] = {
    {63360.0, 14, 1},
    {39370.07874015748, 15, 1},
    {1.0, 16, 1},
    {12.0, 17, 1},
    {36.0, 18, 1},
    {0.03937007874015748, 19, 1},
    {0.3937007874015748, 20, 1},
    {39.37007874015748, 21, 1},
    {12.000024000048, 22, 1},
    {72913.38582677166, 23, 1},
    {0.0006944444444444445, 24, 1},
    {0.013888888888888888, 25, 1},
    {0.16666666666666666, 26, 1},
    {4377750.956089806, 27, 1},
    {4014489600.0, 14, 0},
    {1550003100.0062, 15, 0},
    {1.0, 16, 0},
    {144.0, 17, 0},
    {1296.0, 18, 0},
    {0.0015500031000062, 19, 0},
    {0.15500031000062, 20, 0},
    {1550.0031000062, 21, 0},
    {144.000576001728, 22, 0},
    {5316361832.723666, 23, 0},
    {4.822530864197531e-07, 24, 0},
    {0.0001929012345679012, 25, 0},
    {0.02777777777777778, 26, 0},
    {19164703433545.21, 27, 0},
    {6272640.0, 28, 0},
    {15500031.000062, 29, 0},
    {7.92, 33, 1},
    {792.0, 34, 1},
    {198.0, 35, 1},
    {62.7264, 33, 0},
    {627264.0, 34, 0},
    {39204.0, 35, 0},
    {39204.0, 36, 0},
    {1568160.0, 37, 0},
};

// Short names are found by adding the unit code to this id, so the message ids must run in the
// same order as the table.
constexpr int kShortNameBase = kMsgUnitShortMi;

}  // namespace

Flag16 UnitIsValid(int unit) {
    return unit >= 0 && unit < kUnitCount;
}

double UnitSize(int unit) {
    return UnitIsValid(unit) ? kUnits[unit].size : 0.0;
}

// Multiplies up to inches and divides down again: 2 miles to feet is 2 * 63360 / 12 = 10560.
void UnitsConvert(double* out, int toUnit, double value, int fromUnit) {
    if (!UnitIsValid(toUnit) || !UnitIsValid(fromUnit) || kUnits[toUnit].linear != kUnits[fromUnit].linear) {
        *out = value;
        return;
    }
    // Returns the value untouched, so no rounding creeps in from a multiply and divide.
    if (toUnit == fromUnit) {
        *out = value;
        return;
    }
    *out = value * kUnits[fromUnit].size / kUnits[toUnit].size;
}

int UnitAreaUnit(int unit) {
    return UnitIsValid(unit) ? kUnits[unit].areaUnit : static_cast<int>(kUnitSquareMile);
}

Flag16 UnitIsLinear(int unit) {
    return UnitIsValid(unit) && kUnits[unit].linear ? 1 : 0;
}

Flag16 UnitShortName(int unit, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    if (!UnitIsValid(unit)) {
        StrCopyBounded(buffer, " ", size);
        return 0;
    }
    StrCopyBounded(buffer, LoadResString(kShortNameBase + unit), size);
    return 1;
}

Flag16 UnitAltName(int unit, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    if (!UnitIsValid(unit)) {
        StrCopyBounded(buffer, " ", size);
        return 0;
    }
    StrCopyBounded(buffer, LoadResString(static_cast<MessageId>(kMsgUnitNameMiles + unit)), size);
    return 1;
}

// The source unit comes before the target here, the reverse of UnitsConvert and PointConvertUnits;
// swapped arguments would still compile.
void PointScaleUnits(DPoint* dst, int fromUnit, const DPoint* src, int toUnit) {
    DPoint p = *src;
    if (fromUnit != toUnit) {
        UnitsConvert(&p.x, toUnit, p.x, fromUnit);
        UnitsConvert(&p.y, toUnit, p.y, fromUnit);
    }
    *dst = p;
}

void RectScaleUnits(const DRect* src, DRect* dst, int fromUnit, int toUnit) {
    DRect r = *src;
    if (fromUnit != toUnit) {
        UnitsConvert(&r.x1, toUnit, r.x1, fromUnit);
        UnitsConvert(&r.y1, toUnit, r.y1, fromUnit);
        UnitsConvert(&r.x2, toUnit, r.x2, fromUnit);
        UnitsConvert(&r.y2, toUnit, r.y2, fromUnit);
    }
    *dst = r;
}

std::string UnitShortNameText(int unit) {
    char name[40] = {};
    UnitShortName(unit, name, sizeof name);
    return name;
}

Flag16 UnitParseShortName(const char* text, std::int16_t* unit) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    if (n == 0) return 0;
    // The first match wins, so if two units share a short name the lower code is returned.
    for (int u = 0; u < kUnitCount; ++u) {
        if (!ResStringExists(kShortNameBase + u)) continue;
        const char* name = LoadResString(kShortNameBase + u);
        // The text may have trailing spaces past n, so only n characters are compared. The length
        // test keeps a mere prefix of a name from matching.
        if (std::strlen(name) == n && strncasecmp(name, text, n) == 0) {
            if (unit) *unit = static_cast<std::int16_t>(u);
            return 1;
        }
    }
    return 0;
}

void PointConvertUnits(DPoint* dst, int toUnit, const DPoint* src, int fromUnit, const CoordSysRec* rec) {
    DPoint p = *src;
    if (toUnit == fromUnit) {
        // Degrees to degrees still limits the range; values are clamped, not wrapped, so a
        // longitude of 400 becomes 360.
        if (fromUnit == kUnitDegree) {
            if (p.x < -360.0) p.x = -360.0;
            if (p.x > 360.0) p.x = 360.0;
            if (p.y < -90.0) p.y = -90.0;
            if (p.y > 90.0) p.y = 90.0;
        }
        *dst = p;
        return;
    }
    if (rec != nullptr && fromUnit == kUnitDegree) {
        CSysProjectPoints(&p, &p, rec, 1);
        // Projected coordinates are in the record's own unit, so they still have to be scaled to
        // toUnit.
        int display = CSysGetUnits(rec);
        UnitsConvert(&p.x, toUnit, p.x, display);
        UnitsConvert(&p.y, toUnit, p.y, display);
        *dst = p;
        return;
    }
    if (rec != nullptr && toUnit == kUnitDegree) {
        int display = CSysGetUnits(rec);
        // The inverse projection expects the record's own unit, so the scaling has to come first
        // here.
        UnitsConvert(&p.x, display, p.x, fromUnit);
        UnitsConvert(&p.y, display, p.y, fromUnit);
        CSysUnprojectPoints(&p, &p, rec, 1);
        *dst = p;
        return;
    }
    PointScaleUnits(dst, fromUnit, &p, toUnit);
}

void RectConvertUnits(DRect* dst, int toUnit, const DRect* src, int fromUnit, const CoordSysRec* rec) {
    DPoint a{src->x1, src->y1};
    DPoint b{src->x2, src->y2};
    // Two projected corners need not bound a projected rectangle, so it goes through the rectangle
    // routines whole rather than corner by corner.
    if (rec != nullptr && fromUnit != toUnit && (fromUnit == kUnitDegree || toUnit == kUnitDegree)) {
        DRect r = *src;
        if (fromUnit == kUnitDegree) {
            CSysProjectRect(&r, &r, rec);
            int display = CSysGetUnits(rec);
            a = {r.x1, r.y1};
            b = {r.x2, r.y2};
            // A null record makes this a plain scaling; the projection has already been done.
            PointConvertUnits(&a, toUnit, &a, display, nullptr);
            PointConvertUnits(&b, toUnit, &b, display, nullptr);
        } else {
            int display = CSysGetUnits(rec);
            PointConvertUnits(&a, display, &a, fromUnit, nullptr);
            PointConvertUnits(&b, display, &b, fromUnit, nullptr);
            r = {a.x, a.y, b.x, b.y};
            CSysUnprojectRect(&r, &r, rec);
            *dst = r;
            // Leaves with the corners in the order CSysUnprojectRect gave them; the sorting at the
            // end is not applied.
            return;
        }
    } else if (fromUnit != kUnitDegree && toUnit != kUnitDegree) {
        DRect r{};
        RectScaleUnits(src, &r, fromUnit, toUnit);
        a = {r.x1, r.y1};
        b = {r.x2, r.y2};
    } else {
        // Reached when both units are degrees, where the points are clamped, or when a degree is
        // involved but there is no record, where it scales as a length.
        PointConvertUnits(&a, toUnit, &a, fromUnit, rec);
        PointConvertUnits(&b, toUnit, &b, fromUnit, rec);
    }
    // Puts the corners in ascending order: x values 5 and 2 are stored as x1 = 2 and x2 = 5.
    dst->x1 = a.x < b.x ? a.x : b.x;
    dst->x2 = a.x < b.x ? b.x : a.x;
    dst->y1 = a.y < b.y ? a.y : b.y;
    dst->y2 = a.y < b.y ? b.y : a.y;
}
