/*
 * Checks how a record ties a view rectangle in projection units to a device rectangle in pixels,
 * and what follows from that mapping. The first tests cover fitting, shifting and centring the
 * view; the later ones cover the number of decimals worth showing and the point scale factor.
 * Device y grows downward while view y grows upward, which explains the negative y scales and
 * heights.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "csys_test_util.h"
#include "geometry/rect.h"

namespace {

ProjParams Utm() {
    return csystest::UtmParams(31);
}

}  // namespace

TEST(ViewMapping, EarthKeepsTheDeviceAspect) {
    const ProjParams p = Utm();
    CoordSysRec rec;
    IntRect device{0, 0, 400, 400};
    DRect view{0, 0, 2000, 1000};  // twice as wide as high
    CSysInitForView(&rec, 8, &p, &device, &view);
    EXPECT_TRUE(rec.flags & kCSysViewBound);
    EXPECT_EQ(CSysGetAxisCode(&rec), 4);
    // The device is square, so the height grows from 1000 to 2000 to match the width. Half of the
    // extra 1000 goes below the requested rectangle, which moves its lower edge from 0 to -500.
    EXPECT_DOUBLE_EQ(rec.viewWidth, 2000);
    EXPECT_DOUBLE_EQ(rec.viewHeight, 2000);
    EXPECT_DOUBLE_EQ(rec.viewY, -500);  // still centred on the requested rectangle
    // Corners of the view land on the device corners (y grows downward).
    DPoint corner{rec.viewX, rec.viewY}, px;
    CSysRawUnitsToInternal(&corner, &px, &rec, 1);
    EXPECT_NEAR(px.x, 0, 1e-9);
    EXPECT_NEAR(px.y, 400, 1e-9);
}

TEST(ViewMapping, PlaneWithoutAspectIsStretched) {
    ProjParams p;
    CSysParamsClear(&p);
    CSysParamsSetNonEarth(&p, 0, 1, kUnitMetre, 1);
    CoordSysRec rec;
    IntRect device{0, 0, 400, 400};
    DRect view{0, 0, 2000, 1000};
    CSysInitForView(&rec, 0, &p, &device, &view);
    EXPECT_DOUBLE_EQ(rec.viewWidth, 2000);
    EXPECT_DOUBLE_EQ(rec.viewHeight, 1000);
    // 400 pixels over 2000 units give 0.2, and 400 over 1000 give 0.4, negative because y is
    // flipped. Without a fixed aspect the two axes are free to differ.
    EXPECT_DOUBLE_EQ(rec.scaleX, 0.2);
    EXPECT_DOUBLE_EQ(rec.scaleY, -0.4);
}

TEST(ViewMapping, DegenerateDeviceRectangle) {
    CoordSysRec rec;
    CSysInitPlain(&rec);
    IntRect device{10, 10, 10, 10};
    CSysSetDeviceRect(&device, &rec);
    // An empty rectangle gets a size of one pixel, still with y flipped, so the size can be used
    // as a divisor. The limits then become 2^30 - 1.
    EXPECT_EQ(rec.devWidth, 1);
    EXPECT_EQ(rec.devHeight, -1);
    EXPECT_EQ(rec.devXLimit, 1073741823);
    EXPECT_EQ(rec.devYLimit, 1073741823);
}

TEST(ViewMapping, ShiftOrigin) {
    CoordSysRec rec;
    CSysInitPlain(&rec);
    CSysShiftViewOrigin(&rec, 5, -3);
    // In a record without a view the shift goes into the offsets and the device origin stays put.
    // In a view-bound record, below, the device origin moves.
    EXPECT_EQ(rec.offsetX, 5);
    EXPECT_EQ(rec.offsetY, -3);
    EXPECT_EQ(rec.devX, 0);
    const ProjParams p = Utm();
    IntRect device{0, 0, 400, 400};
    DRect view{0, 0, 1000, 1000};
    CSysInitForView(&rec, 8, &p, &device, &view);
    CSysShiftViewOrigin(&rec, 10, 20);
    EXPECT_EQ(rec.devX, 10);
    DPoint origin{rec.viewX, rec.viewY}, px;
    CSysRawUnitsToInternal(&origin, &px, &rec, 1);
    EXPECT_NEAR(px.x, 10, 1e-9);
    // The lower left corner of the view was at pixel (0, 400), so the shift by (10, 20) takes it
    // to (10, 420).
    EXPECT_NEAR(px.y, 420, 1e-9);
}

TEST(ViewMapping, ByCentre) {
    const ProjParams p = Utm();
    CoordSysRec rec;
    IntRect device{0, 0, 800, 600};
    DPoint centre{500000, 5000000};
    CSysInitByCenter(&rec, 8, &p, &device, &centre, 10, kUnitKilometre);
    // Ten kilometres on the ground, times the point scale factor there.
    const double k = CSysScaleFactorAtRaw(&rec, &centre);
    EXPECT_NEAR(k, 0.9996, 1e-4);
    EXPECT_NEAR(rec.viewWidth, 10000 * k, 1e-6);
    // The height follows from the device: 10000 * 600 / 800 = 7500, with the same scale factor.
    EXPECT_NEAR(rec.viewHeight, 7500 * k, 1e-6);
    DPoint px;
    CSysRawUnitsToInternal(&centre, &px, &rec, 1);
    EXPECT_NEAR(px.x, 400, 1e-6);
    EXPECT_NEAR(px.y, 300, 1e-6);
}

TEST(Precision, DecimalsFromTheGroundSizeOfOneUnit) {
    // One internal unit is 0.01 m.
    const ProjParams p = Utm();
    CoordSysRec rec;
    CSysInitScaled(&rec, 8, &p, 100, 100, 0, 0);
    // 500000 m east and 5000000 m north, in units of 0.01 m.
    const IntPoint at{50000000, 500000000};
    CoordFormat coord{kUnitMetre, 0, 0}, dist{kUnitMetre, 0, 0}, area{kUnitSquareMetre, 0, 0};
    CSysPrecisionForUnits(&rec, &at, &coord, &dist, &area);
    // A step of 0.01 m is worth two decimals. For areas the step is 0.01 * 0.01 = 0.0001 square
    // metres, hence four.
    EXPECT_EQ(dist.decimals, 2);
    EXPECT_EQ(dist.format, 4);
    EXPECT_EQ(coord.decimals, 2);
    EXPECT_EQ(coord.format, 10);
    EXPECT_EQ(area.decimals, 4);
    // Degrees never get fewer than -1 decimals.
    CoordSysRec coarse;
    CSysInitScaled(&coarse, 8, &p, 1e-6, 1e-6, 0, 0);
    CoordFormat deg{kUnitDegree, 0, 0};
    const IntPoint c{1, 5};
    // One unit is now 1000 km, far more than a degree. Outputs that are not wanted may be null.
    CSysPrecisionForUnits(&coarse, &c, &deg, nullptr, nullptr);
    EXPECT_EQ(deg.decimals, -1);
    CSysPrecisionForKind(&rec, &at, nullptr, &dist, nullptr, 1);
    EXPECT_EQ(dist.format, 8);
    // Whole numbers stay as they are; anything else goes to the next integer away from zero.
    EXPECT_EQ(RoundAwayNearInt(2.0), 2);
    EXPECT_EQ(RoundAwayNearInt(2.01), 3);
    EXPECT_EQ(RoundAwayNearInt(-0.5), -1);
}

TEST(Precision, ScaleFactorLimits) {
    // A plane's scale routine is constant; with a clause affine the factor
    // follows the affine's scale, in the projection units.
    ProjParams p = Utm();
    CoordSysRec rec;
    CSysInit(&rec, 8, &p);
    DPoint atOrigin{500000, 0};
    EXPECT_NEAR(CSysScaleFactorAt(&rec, &atOrigin), 0.9996, 1e-9);
    p.affineFlags = 1;
    p.affineUnits = kUnitKilometre;
    const double a[6] = {0.002, 0, 0, 0, 0.002, 0};
    for (int i = 0; i < 6; ++i) p.affine[i] = a[i];
    // The inverse is filled in by the caller before CSysInit, so it has to be recomputed whenever
    // the affine changes.
    AffineInvert(p.affine, p.affineInv);
    CSysInit(&rec, 8, &p);
    DPoint km{1000, 0};  // 500 km east of the origin, times 2
    // The affine turns 1000 m into 2 of its units, which are kilometres, so the result is 0.9996 *
    // 0.002 * 1000 = 1.9992.
    EXPECT_NEAR(CSysScaleFactorAt(&rec, &km), 0.9996 * 0.002 * 1000, 1e-9);
}
