/*
 * Checks coordinate conversions by running points through a chain and back, or down two routes
 * that must agree, within a tolerance or exactly. FullRecord builds the UTM record that several
 * tests share, with either affine switched on by its arguments. Each of those tests first takes
 * the datum out of the record with CSysDatumOf when a conversion needs one, so its longitudes and
 * latitudes are in the record's own datum. The remaining cases build their records directly to
 * reach non-earth output, clamping limits and datum shifts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "csys_test_util.h"
#include "geometry/rect.h"

namespace {

// UTM zone 31 north on WGS 84, with a clause affine (shift and km -> m) and a
// registration affine (a rotation), so every step of the chains does work.
CoordSysRec FullRecord(bool clauseAffine, bool regAffine) {
    ProjParams p = csystest::UtmParams(31);
    if (clauseAffine) {
        // Moves the zone's centre to the origin: easting 500,000 m gives 0.001 * 500000 - 500 = 0,
        // and northing 5,000,000 m gives 0 as well.
        const double a[6] = {0.001, 0, -500, 0, 0.001, -5000};  // metres to km around the zone
        p.affineFlags = 1;
        p.affineUnits = kUnitKilometre;
        std::memcpy(p.affine, a, sizeof a);
        AffineInvert(p.affine, p.affineInv);
    }
    CoordSysRec rec;
    // The bounds are in the units that come out of the clause affine, so they are kilometres when
    // it is on and metres otherwise.
    DRect bounds = clauseAffine ? DRect{-3000, -10000, 3000, 10000} : DRect{-1e6, -1e7, 2e6, 1e7};
    CSysInitWithBounds(&rec, 8, &p, &bounds);
    if (regAffine) {
        // Raw units of one metre, rotated onto the coordinates.
        const double k = clauseAffine ? 0.001 : 1.0;
        const double c = k * std::cos(0.3), s = k * std::sin(0.3);
        // The first six numbers are the forward affine and the last six its inverse, which
        // AffineInvert must fill before the record receives the array.
        double reg[12] = {c, -s, 10, s, c, -20, 0, 0, 0, 0, 0, 0};
        AffineInvert(reg, reg + 6);
        CSysSetRegAffine(&rec, reg, 0);
    }
    return rec;
}

}  // namespace

TEST(CoordConvert, RoundTripsThroughTheFiveKinds) {
    for (int variant = 0; variant < 4; ++variant) {
        // Bit 0 switches the clause affine and bit 1 the registration affine, so 0 has neither, 1
        // and 2 have one each, and 3 has both.
        const CoordSysRec rec = FullRecord(variant & 1, variant & 2);
        DatumRec datum;
        CSysDatumOf(&rec, &datum);
        // The southern point has a northing near -3,650 km, or about -8,650 after the clause
        // affine, which still lies inside the -10,000 bound.
        const DPoint geo[3] = {{2.35, 48.85}, {0.5, 10.0}, {5.9, -33.0}};
        for (const DPoint& g : geo) {
            SCOPED_TRACE(variant);
            // longitude/latitude -> internal doubles -> longitude/latitude
            DPoint d, back;
            CSysGeoToInternalD(&g, &datum, &d, &rec, 1);
            CSysInternalDToGeo(&d, &back, nullptr, &rec, 1);
            EXPECT_NEAR(back.x, g.x, 1e-7);
            EXPECT_NEAR(back.y, g.y, 1e-7);
            // internal doubles -> coordinates -> internal doubles
            DPoint c, d2;
            CSysInternalToCoordsD(&d, &c, &rec, 1);
            CSysCoordsToInternalD(&c, &d2, &rec, 1);
            EXPECT_NEAR(d2.x, d.x, 1e-6);
            EXPECT_NEAR(d2.y, d.y, 1e-6);
            // coordinates -> longitude/latitude agrees with the direct chain
            DPoint viaCoords;
            CSysCoordsToGeo(&c, &viaCoords, nullptr, &rec, 1);
            EXPECT_NEAR(viaCoords.x, g.x, 1e-7);
            // raw units -> internal -> raw units
            DPoint raw, r2;
            CSysGeoToRawUnits(&g, &datum, &raw, &rec, 1);
            CSysRawUnitsToInternal(&raw, &r2, &rec, 1);
            CSysInternalToRawUnits(&r2, &r2, &rec, 1);
            // The tolerance grows with the size of the raw value; the small constant keeps it
            // above zero when raw.x is near 0.
            EXPECT_NEAR(r2.x, raw.x, 1e-6 * std::fabs(raw.x) + 1e-9);
            // internal integers: one unit of rounding at most
            IntPoint ip;
            CSysGeoToInt(&g, &datum, &ip, &rec, 1);
            // Half a unit holds only for rounding to nearest; truncation could be off by almost a
            // whole one.
            EXPECT_LE(std::fabs(ip.x - d.x), 0.5);
            EXPECT_LE(std::fabs(ip.y - d.y), 0.5);
            DPoint ll;
            CSysIntToLonLat(&ip, &ll, &rec, 1);
            EXPECT_NEAR(ll.x, g.x, 1e-4);
            EXPECT_NEAR(ll.y, g.y, 1e-4);
        }
    }
}

TEST(CoordConvert, InPlaceChains) {
    const CoordSysRec rec = FullRecord(true, true);
    DatumRec datum;
    CSysDatumOf(&rec, &datum);
    DPoint pts[2] = {{2, 45}, {4, 46}};
    DPoint copy[2];
    CSysGeoToCoords(pts, &datum, copy, &rec, 2);
    // This call overwrites its own input, so the run into the separate array has to come first.
    CSysGeoToCoords(pts, &datum, pts, &rec, 2);
    EXPECT_EQ(std::memcmp(pts, copy, sizeof pts), 0);
}

TEST(CoordConvert, ShiftDatumFromNoDatumCopies) {
    const CoordSysRec rec = FullRecord(false, false);
    DatumRec none;
    DatumRecordClear(&none);
    none.ellipsoid = 29;
    none.dX = 300;  // ignored: ellipsoid 29 means no datum
    DPoint p{2, 45}, out;
    CSysShiftDatum(&p, &out, &rec, 1, &none);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 45);
    DatumRec nad27;
    DatumLookup(62, &nad27);
    CSysShiftDatum(&p, &out, &rec, 1, &nad27);
    EXPECT_NE(out.x, 2);
}

TEST(CoordConvert, NonEarthGeoOutput) {
    ProjParams p;
    CSysParamsClear(&p);
    CSysParamsSetNonEarth(&p, 1, 1, kUnitMetre, 2);
    CoordSysRec rec;
    CSysInitScaled(&rec, 0, &p, 1, 1, 0, 0);
    DatumRec d;
    // Filled with a non-zero pattern so that the zeros checked below must have been written by the
    // conversion.
    std::memset(&d, 0x55, sizeof d);
    // The orientation flips x both in the integer mapping and in the plane.
    IntPoint ip{111195, 111195};
    DPoint out;
    CSysIntToGeo(&ip, &out, &d, &rec, 1);
    EXPECT_EQ(d.ellipsoid, 29);
    EXPECT_EQ(d.dX, 0.0);
    EXPECT_EQ(d.primeMeridian, 0.0);
    // One degree is 111,194.87 m on the 6,370,997 m sphere.
    EXPECT_NEAR(out.x, 1.0, 1e-5);
    // 111195 / 111194.87 is about 1.0000012, well inside the tolerance.
    EXPECT_NEAR(out.y, 1.0, 1e-5);
}

TEST(CoordConvert, GeoToGridUnitsIsOnTheIntegerGrid) {
    const CoordSysRec rec = FullRecord(true, false);
    DatumRec datum;
    CSysDatumOf(&rec, &datum);
    DPoint g{2.123456789, 47.987654321}, c;
    CSysGeoToGridUnits(&g, &datum, &c, &rec, 1);
    IntPoint ip;
    CSysCoordsToInt(&c, &ip, &rec, 1);
    DPoint again;
    CSysIntToCoords(&ip, &again, &rec, 1);
    // Exact equality is right here: c already sits on the integer grid, so going through integers
    // must give back the same doubles.
    EXPECT_EQ(again.x, c.x);
    EXPECT_EQ(again.y, c.y);
}

TEST(CoordConvert, Clamps) {
    struct {
        double in, out;
    } cases[] = {{5e-51, 0}, {-5e-51, 0}, {-2e60, -1e50}, {2e60, 1e50}, {1e-49, 1e-49}, {-7, -7}};
    for (const auto& c : cases) {
        DPoint p{c.in, c.in};
        ClampCoordMagnitude(&p);
        EXPECT_EQ(p.x, c.out) << c.in;
        EXPECT_EQ(p.y, c.out) << c.in;
    }
    CoordSysRec rec;
    ProjParams p;
    CSysParamsClear(&p);
    DatumLookup(104, &p.datum);
    p.params[2] = 1;
    CSysInit(&rec, 8, &p);
    DPoint q{10, 89};
    CSysClampLonLatPoint(&q, &rec);
    EXPECT_EQ(q.y, 89);
    // Uses the same q, which the record made with 8 left at 89; the one made with 10 pulls it down
    // to 85.
    CSysInit(&rec, 10, &p);
    CSysClampLonLatPoint(&q, &rec);
    EXPECT_EQ(q.y, 85);
    // Integers clamp to the billion range.
    CoordSysRec big;
    CSysInitScaled(&big, 8, &p, 1e6, 1e6, 0, 0);
    DPoint far{1e7, -1e7};
    IntPoint ip;
    // At a scale of 1e6 these values would land at 1e13 and -1e13, far past the limit on either
    // side.
    CSysRawUnitsToInt(&far, &ip, &big, 1);
    EXPECT_EQ(ip.x, 1000000000);
    EXPECT_EQ(ip.y, -1000000000);
}

TEST(CoordConvert, RectangleChainsNormalise) {
    const CoordSysRec rec = FullRecord(false, false);
    DatumRec datum;
    CSysDatumOf(&rec, &datum);
    DRect g{4, 50, 2, 45};  // corners given the wrong way round
    IntRect ir;
    CSysGeoRectToIntRect(&g, &datum, &ir, &rec);
    EXPECT_LT(ir.x1, ir.x2);
    EXPECT_LT(ir.y1, ir.y2);
    DRect back;
    CSysIntRectToGeoRect(&ir, &back, nullptr, &rec);
    // The returned rectangle may be larger than the original but must cover it, hence the
    // one-sided checks.
    EXPECT_LE(back.x1, 2.0 + 1e-6);
    EXPECT_GE(back.x2, 4.0 - 1e-6);
    EXPECT_LE(back.y1, 45.0 + 1e-6);
    EXPECT_GE(back.y2, 50.0 - 1e-6);
}
