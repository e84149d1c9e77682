/*
 * Checks how a coordinate-system record is built, stored and compared. A ProjParams block is
 * filled first, and an init call turns it into a CoordSysRec with the scale and offset for integer
 * storage. The tests then read the record through its accessors, convert points or bounds with it,
 * or hand two blocks or records to the equality calls. Those calls differ in strictness, so
 * several tests change a single ingredient and ask which calls notice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "csys_test_util.h"
#include "geometry/rect.h"

namespace {

using csystest::EarthParams;
using csystest::UtmParams;

}  // namespace

TEST(CoordSysRecord, DefaultLonLatNegatesLongitude) {
    CoordSysRec rec;
    CSysDefaultLonLat(&rec);
    EXPECT_EQ(CSysGetType(&rec), 1);
    EXPECT_EQ(CSysGetAxisCode(&rec), 2);
    EXPECT_EQ(CSysGetUnits(&rec), kUnitDegree);
    EXPECT_TRUE(rec.flags & kCSysNoDatum);  // datum 0 has ellipsoid 29: no datum
    DPoint geo{120, 45};
    IntPoint ip;
    DatumRec d;
    CSysDatumOf(&rec, &d);
    // Axis code 2 flips x and the scale is a million units per degree, so longitude 120 is stored
    // as -120 * 1,000,000 = -120,000,000, while latitude 45 keeps its sign.
    CSysGeoToInt(&geo, &d, &ip, &rec, 1);
    EXPECT_EQ(ip.x, -120000000);
    EXPECT_EQ(ip.y, 45000000);
    double sx, sy, ox, oy;
    CSysGetStorageParams(&rec, nullptr, nullptr, &sx, &sy, &ox, &oy);
    EXPECT_EQ(sx, 1000000.0);
    EXPECT_EQ(sy, 1000000.0);
}

TEST(CoordSysRecord, ParamsEqualNormalisations) {
    ProjParams a, b;
    CSysParamsDefault(&a);
    b = a;
    b.axis = 1;
    b.params[0] = 45;
    EXPECT_TRUE(CSysParamsEqual(1, &a, 1, &b, 0));
    EXPECT_FALSE(CSysParamsEqual(1, &a, 2, &b, 0));
    // The same difference matters for a projection.
    EXPECT_FALSE(CSysParamsEqual(8, &a, 8, &b, 0));

    // Non-earth: aspect and axis are not compared; units and orientation are,
    // even with ignore-datum.
    ProjParams n1, n2;
    CSysParamsClear(&n1);
    CSysParamsSetNonEarth(&n1, 1, 1, 7, 1);
    n2 = n1;
    CSysParamsSetNonEarth(&n2, 0, 3, 7, 1);
    EXPECT_TRUE(CSysParamsEqual(0, &n1, 0, &n2, 1));
    CSysParamsSetNonEarth(&n2, 1, 1, 3, 1);
    EXPECT_FALSE(CSysParamsEqual(0, &n1, 0, &n2, 1));
    CSysParamsSetNonEarth(&n2, 1, 1, 7, 2);
    EXPECT_FALSE(CSysParamsEqual(0, &n1, 0, &n2, 1));

    // Ignore-datum takes the whole datum from B for earth types.
    ProjParams u1 = UtmParams(31, 104), u2 = UtmParams(31, 79);
    EXPECT_FALSE(CSysParamsEqual(8, &u1, 8, &u2, 0));
    EXPECT_TRUE(CSysParamsEqual(8, &u1, 8, &u2, 1));
}

TEST(CoordSysRecord, ZeroWidthBoundsStayFinite) {
    ProjParams p = UtmParams(31);
    CoordSysRec rec;
    DRect b{5, 0, 5, 10};
    CSysInitWithBounds(&rec, 8, &p, &b);
    // Dividing the 2e9 integer units by a width of 0 would give infinity, so the scale is held at
    // 1e20 and the offset stays usable. The height is 10, which gives the ordinary 2e9 / 10 = 2e8.
    EXPECT_EQ(rec.scaleX, 1e20);
    EXPECT_TRUE(std::isfinite(rec.offsetX));
    EXPECT_DOUBLE_EQ(rec.scaleY, 2e8);
}

TEST(CoordSysRecord, BoundsFillTheIntegerRange) {
    ProjParams p = UtmParams(31);
    CoordSysRec rec;
    DRect b{100000, 0, 900000, 10000000};
    CSysInitWithBounds(&rec, 8, &p, &b);
    const DPoint corners[2] = {{b.x1, b.y1}, {b.x2, b.y2}};
    IntPoint ip[2];
    // The bounds map onto -1e9 to 1e9 on both axes. Across x that is 2e9 / 800,000 = 2500 units
    // per metre with the centre 500,000 at zero; up y it is 2e9 / 10,000,000 = 200 units per
    // metre.
    CSysCoordsToInt(corners, ip, &rec, 2);
    EXPECT_EQ(ip[0].x, -1000000000);
    EXPECT_EQ(ip[0].y, -1000000000);
    EXPECT_EQ(ip[1].x, 1000000000);
    EXPECT_EQ(ip[1].y, 1000000000);
    DRect back;
    CSysGetBounds(&rec, &back, 7);
    EXPECT_NEAR(back.x1, b.x1, 1e-6);
    EXPECT_NEAR(back.y2, b.y2, 1e-6);
    // The same bounds in kilometres.
    CSysGetBounds(&rec, &back, kUnitKilometre);
    EXPECT_NEAR(back.x2, 900.0, 1e-9);
}

TEST(CoordSysRecord, NoDatumFlag) {
    ProjParams p = EarthParams(0);  // ellipsoid 29
    p.params[2] = 90;
    CoordSysRec rec;
    CSysInit(&rec, 5, &p);
    EXPECT_TRUE(rec.flags & kCSysNoDatum);
    ProjParams w = EarthParams(104);
    // The same record is initialised again, so init has to clear the flag as well as set it: a bit
    // left over from datum 0 would fail here.
    CSysInit(&rec, 5, &w);
    EXPECT_FALSE(rec.flags & kCSysNoDatum);
    EXPECT_EQ(rec.ellipsoid.a, 6378137.0);
    CSysInitPlain(&rec);
    EXPECT_TRUE(rec.flags & kCSysNoDatum);
    EXPECT_EQ(CSysGetOrientation(&rec), 1);
    EXPECT_EQ(CSysGetAxisCode(&rec), 1);
}

TEST(CoordSysRecord, ParamCounts) {
    const struct {
        int type, count;
    } cases[] = {{0, 0},  {1, 0},  {2, 2},  {3, 6},  {4, 3},  {5, 3},  {6, 6},  {7, 6},  {8, 5},
                 {9, 6},  {10, 1}, {17, 1}, {18, 4}, {19, 6}, {20, 5}, {24, 5}, {25, 4}, {26, 2},
                 {27, 4}, {28, 3}, {29, 3}, {30, 4}, {31, 5}, {32, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ProjParamCount(c.type), c.count) << c.type;
    EXPECT_TRUE(ProjTypeIsValid(31));
    EXPECT_FALSE(ProjTypeIsValid(32));
}

TEST(CoordSysRecord, InvalidTypeServedAsLonLat) {
    ProjParams p = EarthParams(104);
    CoordSysRec rec;
    CSysInit(&rec, 40, &p);
    DPoint in{400, 95}, out;
    // Type 40 is no known projection, so the point is treated as longitude/latitude and limited to
    // that range: 400 becomes 360 and 95 becomes 90.
    CSysProjectForward(&in, &out, &rec, 1);
    EXPECT_EQ(out.x, 360);
    EXPECT_EQ(out.y, 90);
}

TEST(CoordSysRecord, ComparisonsForTransforms) {
    ProjParams p = UtmParams(31);
    CoordSysRec a, b;
    CSysInitScaled(&a, 8, &p, 100, 100, 0, 0);
    CSysInitScaled(&b, 8, &p, 10, 10, 5, 5);
    // The two records differ in scale and offset alone. CSysIsIdentical counts storage as part of
    // the system, CSysSameAs does not.
    EXPECT_FALSE(CSysIsIdentical(&a, &b));
    EXPECT_TRUE(CSysSameAs(&a, &b, 0));
    CoordSysRec c = a;
    EXPECT_TRUE(CSysIsIdentical(&a, &c));

    // A clause affine is ignored only by CSysSameProjection.
    ProjParams q = p;
    q.affineFlags = 1;
    q.affineUnits = 7;
    const double aff[6] = {1, 0, 100, 0, 1, 200};
    std::memcpy(q.affine, aff, sizeof aff);
    AffineInvert(q.affine, q.affineInv);
    CSysInitScaled(&b, 8, &q, 100, 100, 0, 0);
    EXPECT_TRUE(CSysSameProjection(&a, &b, 0));
    EXPECT_FALSE(CSysSameDatumAs(&a, &b, 0));

    // Registration affines: both absent, one present, both equal.
    double reg[12] = {2, 0, 0, 0, 2, 0, 0.5, 0, 0, 0, 0.5, 0};
    CSysInitScaled(&b, 8, &p, 100, 100, 0, 0);
    // The twelve values hold a scale by 2 and then its inverse, a scale by 0.5. This affine does
    // not turn the axes, so the pair stays eligible for the linear path although the systems no
    // longer count as the same.
    CSysSetRegAffine(&b, reg, 0);
    EXPECT_FALSE(CSysSameAs(&a, &b, 0));
    EXPECT_TRUE(XformLinearEligible(&a, &b, 0, 0));
    CSysSetRegAffine(&a, reg, 0);
    EXPECT_TRUE(CSysSameAs(&a, &b, 0));
    reg[1] = 0.5;  // rotated
    CSysSetRegAffine(&b, reg, 0);
    // The off-diagonal term mixes the axes; this pair is accepted for the linear path when the
    // last argument is 1 and refused when it is 0.
    EXPECT_FALSE(XformLinearEligible(&a, &b, 0, 0));
    EXPECT_TRUE(XformLinearEligible(&a, &b, 0, 1));
}

TEST(CoordSysRecord, DefaultBounds) {
    DRect b;
    ProjParams n;
    CSysParamsClear(&n);
    CSysParamsSetNonEarth(&n, 1, 1, 7, 1);
    CSysDefaultBounds(0, &n, &b);
    EXPECT_EQ(b.x2, 10.0);
    ProjParams ll;
    CSysParamsDefault(&ll);
    CSysDefaultBounds(1, &ll, &b);
    EXPECT_EQ(b.x1, -1000.0);
    EXPECT_EQ(b.y2, 1000.0);
    // Transverse Mercator: 60 degrees either side of the central meridian.
    ProjParams u = UtmParams(31);
    CSysDefaultBounds(8, &u, &b);
    EXPECT_LT(b.x1, 500000 - 1e6);
    EXPECT_GT(b.x2, 500000 + 1e6);
    // Stereographic: a 100,000 km square around the false origin.
    ProjParams s = EarthParams(104);
    s.params[1] = 90;
    s.params[2] = 0.994;
    s.params[3] = 2000000;
    s.params[4] = 2000000;
    CSysDefaultBounds(20, &s, &b);
    EXPECT_EQ(b.x1, 2000000 - 1e8);
    EXPECT_EQ(b.y2, 2000000 + 1e8);
}

TEST(CoordSysRecord, CopyForViewTakesCentreLatitude) {
    ProjParams p;
    CSysParamsDefault(&p);
    DatumLookup(104, &p.datum);
    CoordSysRec src;
    CSysInitScaled(&src, 1, &p, 1, 1, 0, 0);
    DRect r{-10, 50, 10, 70};  // raw units; axis code 2 negates x
    CoordSysRec view;
    // With scale 1 the raw units are degrees. The view takes the middle latitude, (50 + 70) / 2 =
    // 60, as its first parameter, and the derived value is its cosine, 0.5. With a null rectangle,
    // below, the parameter is 0.
    CSysCopyForView(&view, &src, &r);
    EXPECT_DOUBLE_EQ(view.params.params[0], 60.0);
    EXPECT_NEAR(view.derived.value[0], 0.5, 1e-12);
    CSysCopyForView(&view, &src, nullptr);
    EXPECT_EQ(view.params.params[0], 0.0);
}
