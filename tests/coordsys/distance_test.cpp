/*
 * Checks ground distances on longitude/latitude, on a UTM projection and on a non-earth plane. A
 * caller asks for a spherical (0) or Cartesian (1) distance, and the kind pointer reports what was
 * really computed: 0 spherical, 1 Cartesian, 2 flat. The same two ground points are measured in
 * more than one system so that the results check each other. Later tests go the other way, from a
 * wanted length to moved end points or coordinate offsets.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "csys_test_util.h"
#include "geometry/rect.h"
#include "tests/coordsys/oracle.h"

namespace {

using csystest::LonLatRec;

// The upper x limit of 2,000,000 m is more than a range for storage: the line-stretching test
// expects its line to stop there.
CoordSysRec UtmRec() {
    ProjParams p = csystest::UtmParams(31);
    CoordSysRec rec;
    DRect b{-1e6, -1e7, 2e6, 1e7};
    CSysInitWithBounds(&rec, 8, &p, &b);
    return rec;
}

CoordSysRec PlaneRec() {
    ProjParams p;
    CSysParamsClear(&p);
    CSysParamsSetNonEarth(&p, 1, 1, kUnitMetre, 1);
    CoordSysRec rec;
    DRect b{0, 0, 1000, 1000};
    CSysInitWithBounds(&rec, 0, &p, &b);
    return rec;
}

// Works out at about 111,195 m, which is also the 111.195 km taken as one degree in the offset
// test.
constexpr double kSphereMetresPerDegree = 6370997.0 * 3.141592653589793 / 180.0;

}  // namespace

TEST(Distance, GreatCircleOnTheSphere) {
    // The spherical distance agrees with PROJ's geodesic on a sphere of the
    // same radius (unit 13 is one degree of arc on the 6,370,997 m sphere).
    csystest::GeoOracle oracle;
    PJ* geod = proj_create(oracle.Context(), "+proj=longlat +R=6370997");
    ASSERT_NE(geod, nullptr);
    const DPoint pairs[][2] = {{{0, 0}, {90, 0}}, {{-74, 40.7}, {2.35, 48.85}}, {{170, -40}, {-170, -45}}};
    for (const auto& pr : pairs) {
        std::int16_t kind = -1;
        const double deg = GreatCircleDistance(&kind, &pr[0], &pr[1], 0, 1);
        EXPECT_EQ(kind, 0);
        PJ_COORD a = proj_coord(proj_torad(pr[0].x), proj_torad(pr[0].y), 0, 0);
        PJ_COORD b = proj_coord(proj_torad(pr[1].x), proj_torad(pr[1].y), 0, 0);
        const double metres = proj_lp_dist(geod, a, b);
        EXPECT_NEAR(deg * kSphereMetresPerDegree, metres, 1e-6 * metres);
    }
    proj_destroy(geod);
}

TEST(Distance, KindsAndTypes) {
    const CoordSysRec ll = LonLatRec();
    const CoordSysRec utm = UtmRec();
    const CoordSysRec plane = PlaneRec();
    const DPoint a{2, 45}, b{3, 46};
    std::int16_t kind = -1;
    // Longitude/latitude: Cartesian asked with allow-flat is the flat form.
    const double flat = CSysDistance(&a, &b, &ll, kUnitKilometre, kUnitDegree, 1, &kind, 1);
    EXPECT_EQ(kind, 2);
    const double sph = CSysDistance(&a, &b, &ll, kUnitKilometre, kUnitDegree, 1, &kind, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_NEAR(flat, sph, 0.01 * sph);
    // A plane is always Cartesian.
    const DPoint p{0, 0}, q{300, 400};
    // A spherical distance is asked for here (0), yet the plane answers with the Cartesian one,
    // the 3-4-5 triangle with sides 300, 400 and 500.
    EXPECT_DOUBLE_EQ(CSysDistance(&p, &q, &plane, kUnitMetre, kUnitMetre, 0, &kind, 1), 500);
    EXPECT_EQ(kind, 1);
    // A projection: Cartesian in the plane, spherical through longitude/latitude.
    DPoint ua, ub;
    // Projecting the same a and b lets the spherical result on the projection be held to the
    // longitude/latitude one within 1e-6 km, a millimetre.
    CSysProjectPoints(&a, &ua, &utm, 1);
    CSysProjectPoints(&b, &ub, &utm, 1);
    const double cart = CSysDistance(&ua, &ub, &utm, kUnitMetre, kUnitMetre, 1, &kind, 1);
    EXPECT_EQ(kind, 1);
    EXPECT_DOUBLE_EQ(cart, PointDistance(&ua, &ub));
    const double sphUtm = CSysDistance(&ua, &ub, &utm, kUnitKilometre, kUnitMetre, 0, &kind, 1);
    EXPECT_EQ(kind, 0);
    EXPECT_NEAR(sphUtm, sph, 1e-6);
    // Poles.
    const DPoint n1{10, 90}, n2{-100, 90};
    EXPECT_EQ(GreatCircleDistance(&kind, &n1, &n2, 0, 1), 0.0);
}

TEST(Distance, TypeCheck) {
    const CoordSysRec ll = LonLatRec();
    const CoordSysRec plane = PlaneRec();
    const CoordSysRec utm = UtmRec();
    std::int16_t t = 1;
    Flag16 s, c;
    // The return value tells whether the asked type is possible, and s and c tell whether
    // spherical and Cartesian are. With 1 as the last argument a refused type is replaced, here 1
    // by 0; the plane call below passes 0 and its refused type stays as it was.
    EXPECT_FALSE(DistanceTypeCheck(&t, &ll, &s, &c, 1));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(s);
    EXPECT_FALSE(c);
    t = 0;
    EXPECT_FALSE(DistanceTypeCheck(&t, &plane, &s, &c, 0));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(DistanceTypeCheck(&t, &utm, &s, &c, 1));
    EXPECT_TRUE(s && c);
}

TEST(Distance, AdjustLineLength) {
    const CoordSysRec utm = UtmRec();
    DPoint a{500000, 5000000}, b{501000, 5000000};
    CSysAdjustLineLength(&a, &b, &utm, 2500, kUnitMetre, kUnitMetre, 1, nullptr, 0, 0);
    EXPECT_NEAR(b.x, 502500, 1e-2);
    EXPECT_EQ(a.x, 500000);
    // With 1 in the ninth place the line is resized about its middle: (500,000 + 502,500) / 2 =
    // 501,250 stays put and both ends move.
    CSysAdjustLineLength(&a, &b, &utm, 1000, kUnitMetre, kUnitMetre, 1, nullptr, 1, 0);
    EXPECT_NEAR(b.x - a.x, 1000, 1e-2);
    EXPECT_NEAR((a.x + b.x) / 2, 501250, 1e-2);
    // Stretching beyond the bounds stops at the bounds.
    DPoint c{1900000, 0}, d{1950000, 0};
    CSysAdjustLineLength(&c, &d, &utm, 1e6, kUnitMetre, kUnitMetre, 1, nullptr, 0, 0);
    EXPECT_LE(d.x, 2e6);
    EXPECT_NEAR(d.x, 2e6, 1e-3);
    // Coincident points are pulled apart first.
    DPoint e{500000, 5000000}, f = e;
    CSysAdjustLineLength(&e, &f, &utm, 100, kUnitMetre, kUnitMetre, 1, nullptr, 0, 0);
    EXPECT_NEAR(PointDistance(&e, &f), 100, 1e-3);
}

TEST(Distance, OffsetsFromGroundDistances) {
    const CoordSysRec ll = LonLatRec();
    const IntPoint start{-2000000, 45000000};  // 2 E, 45 N (axis code 2)
    IntPoint delta;
    CSysOffsetByAngle(&delta, &start, 0, 0, kUnitKilometre, 0, &ll);
    EXPECT_EQ(delta.x, 0);
    EXPECT_EQ(delta.y, 0);
    // Angle 90 points north. One degree is 1,000,000 units at this scale, and the 2000 allowed
    // either way is 0.002 degrees.
    CSysOffsetByAngle(&delta, &start, 90, 111.195, kUnitKilometre, 0, &ll);
    EXPECT_NEAR(delta.y, 1000000, 2000);  // one degree north
    EXPECT_NEAR(delta.x, 0, 2000);
    double dx, dy;
    EXPECT_TRUE(CSysDistanceToDeltas(&start, 10, &dx, &dy, &ll, kUnitKilometre, 0));
    EXPECT_GT(dx, dy);  // a degree of longitude is shorter at 45 degrees
    // A negative distance is reported through the false return, but the deltas are still filled
    // in, with a negative sign.
    EXPECT_FALSE(CSysDistanceToDeltas(&start, -10, &dx, &dy, &ll, kUnitKilometre, 0));
    EXPECT_LT(dx, 0);
    EXPECT_LT(dy, 0);
}
