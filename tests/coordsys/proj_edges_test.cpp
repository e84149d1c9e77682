// Behaviour of the projection routines at the edges of their domains: the
// clamps, far values, polar branches and degenerate parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coordsys/proj_internal.h"
#include "coordsys/proj_nzmg.h"
#include "core/errors.h"
#include "tests/coordsys/proj_oracle.h"
#include "tests/support/testsupport.h"

namespace {

const double kPi = 3.141592653589793;

// Equatorial radius of a numbered ellipsoid, taken from the same table the projections use, so
// that expected values scale with it.
double EllA(int n) {
    EllipsoidParams e;
    EllipsoidLookup(n, &e);
    return e.a;
}

// False for NaN as well as for both infinities.
bool Finite(const DPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// ---- longitude/latitude, non-earth and shared routines ----

TEST(ProjContract, RoutineTableByType) {
    // The expected function pointers of one type. Types may share routines, and a wrong pointer
    // could still give plausible numbers, so the table is compared pointer by pointer.
    struct Row {
        int type;
        ProjScaleFn scale;
        ProjPointsFn inverse, forward;
        ProjRectFn rectInverse, rectForward;
        ProjInitFn init;
    };
// Builds the regular rows: N picks the point routines and init, Q the rectangle pair. R(5,
// ProjConstScale, 5, 4) stands for Proj5Inverse, Proj5Forward, ProjRect4Inverse, ProjRect4Forward
// and Proj5Init.
#define R(T, S, N, Q) \
    { T, S, Proj##N##Inverse, Proj##N##Forward, ProjRect##Q##Inverse, ProjRect##Q##Forward, Proj##N##Init }
    // Types 0 and 1 are written out because their routine names do not follow the macro's pattern.
    // The -1 and 32 rows pin the fallback: a type outside the table gets the longitude/latitude
    // routines. Type 0 has no init, so that pointer can be null.
    const Row rows[] = {
        {0, ProjConstScale, ProjNonEarthInverse, ProjNonEarthForward, ProjRect0Inverse, ProjRect0Forward,
         nullptr},
        {1, ProjSecLatScale, ProjIdentity, ProjIdentity, ProjRect0Inverse, ProjRect0Forward, ProjLonLatInit},
        {-1, ProjSecLatScale, ProjIdentity, ProjIdentity, ProjRect0Inverse, ProjRect0Forward, ProjLonLatInit},
        {32, ProjSecLatScale, ProjIdentity, ProjIdentity, ProjRect0Inverse, ProjRect0Forward, ProjLonLatInit},
        R(2, Proj2Scale, 2, 0),
        R(3, Proj3Scale, 3, 3),
        R(19, Proj3Scale, 3, 3),
        R(4, Proj4Scale, 4, 4),
        R(29, Proj4Scale, 4, 4),
        R(5, ProjConstScale, 5, 4),
        R(28, ProjConstScale, 5, 4),
        R(6, Proj6Scale, 6, 3),
        R(7, Proj7Scale, 7, 7),
        R(8, Proj8Scale, 8, 8),
        R(21, Proj8Scale, 8, 8),
        R(22, Proj8Scale, 8, 8),
        R(23, Proj8Scale, 8, 8),
        R(24, Proj8Scale, 8, 8),
        R(9, Proj9Scale, 9, 3),
        R(10, Proj10Scale, 10, 0),
        R(26, Proj10Scale, 10, 0),
        R(11, ProjSecLatScale, 11, 0),
        R(12, Proj12Scale, 12, 12),
        R(13, Proj13Scale, 13, 12),
        R(14, Proj14Scale, 14, 12),
        R(15, Proj15Scale, 15, 12),
        R(16, ProjConstScale, 16, 12),
        R(17, Proj17Scale, 17, 0),
        R(18, Proj18Scale, 18, 18),
        R(20, Proj20Scale, 20, 4),
        R(25, Proj25Scale, 25, 25),
        R(27, ProjConstScale, 27, 4),
        R(30, ProjConstScale, 30, 8),
        R(31, Proj31Scale, 31, 4),
    };
#undef R
    for (const Row& r : rows) {
        const ProjRoutines* t = ProjRoutinesForType(static_cast<std::int16_t>(r.type));
        EXPECT_EQ(t->scale, r.scale) << r.type;
        EXPECT_EQ(t->inverse, r.inverse) << r.type;
        EXPECT_EQ(t->forward, r.forward) << r.type;
        EXPECT_EQ(t->rectInverse, r.rectInverse) << r.type;
        EXPECT_EQ(t->rectForward, r.rectForward) << r.type;
        EXPECT_EQ(t->init, r.init) << r.type;
    }
    // Longitude extents written by init.
    struct {
        int type;
        double extent;
    } ext[] = {{2, 0},  {4, 5},  {5, 5},  {28, 5},  {29, 5},  {7, 0},   {8, 0},   {10, 0},
               {12, 0}, {18, 0}, {24, 0}, {20, 90}, {25, 90}, {27, 90}, {30, 90}, {31, 90}};
    // All records share one parameter set, so the differences in extent come from the type alone.
    // The first parameter, 10, must arrive as the origin longitude in each of them.
    for (auto e : ext) {
        CoordSysRec rec = ProjTestRec(static_cast<std::int16_t>(e.type), 28, {10, 40, 30, 1, 0, 0});
        EXPECT_EQ(rec.lonExtent, e.extent) << e.type;
        EXPECT_EQ(rec.originLon, 10) << e.type;
    }
}

// Longitude is clamped and not wrapped: 400 becomes 360, not 40. Values in range pass unchanged,
// and the same array serves as input and output.
TEST(ProjContract, IdentityLimitsLongitudeAndLatitude) {
    CoordSysRec rec = ProjTestRec(1, 28, {0});
    DPoint p[2] = {{400, 95}, {-179, -45}};
    ProjIdentity(p, p, &rec, 2);
    EXPECT_EQ(p[0].x, 360);
    EXPECT_EQ(p[0].y, 90);
    EXPECT_EQ(p[1].x, -179);
    EXPECT_EQ(p[1].y, -45);
}

TEST(ProjContract, SecantLatitudeScale) {
    CoordSysRec rec = ProjTestRec(1, 28, {0});
    DPoint p = {0, 60};
    // 1 / cos 60° = 2.
    EXPECT_NEAR(ProjSecLatScale(&rec, &p), 2.0, 1e-15);
    // 120 is computed for 90, whose cosine in doubles is about 6.1e-17, not 0.
    p.y = 120;
    double s = ProjSecLatScale(&rec, &p);
    // 1 / 6.1e-17 is about 1.6e16, so the result is huge but still finite.
    EXPECT_GT(s, 1e16);
    EXPECT_LT(s, 2e16);
    EXPECT_EQ(ProjConstScale(&rec, &p), 1.0);
}

// One degree is an arc on a sphere of radius 6370997 m: 6370997 × π / 180 = 111194.874. This
// orientation flips the sign of x and leaves y alone, and the inverse has to undo both the flip
// and the scaling.
TEST(ProjContract, NonEarthOrientationAndDegreeLength) {
    ProjParams par;
    CSysParamsClear(&par);
    CSysParamsSetNonEarth(&par, 1, 1, 7, 2);
    CoordSysRec rec;
    CSysInit(&rec, 0, &par);
    DPoint p = ProjFwd(rec, 1, 1);
    EXPECT_NEAR(p.x, -111194.874, 1e-3);
    EXPECT_NEAR(p.y, 111194.874, 1e-3);
    DPoint back = ProjInv(rec, p.x, p.y);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
}

// The input corners are given in reverse, upper right first, and the output must still have its
// smaller values in x1 and y1. With central meridian 0 the longitudes ±30 map to mirrored x
// values.
TEST(ProjContract, TwoCornerRectangleIsNormalised) {
    CoordSysRec rec = ProjTestRec(10, 28, {0});
    DRect in = {30, 50, -30, -50}, out;
    ProjRect0Forward(&in, &out, &rec);
    EXPECT_LT(out.x1, out.x2);
    EXPECT_LT(out.y1, out.y2);
    EXPECT_NEAR(out.x2, -out.x1, 1e-6);
}

// The magnitude is held between 1e-20 and 1e20 and the sign is kept. Zero has no sign to keep and
// becomes +1e-20, so a later division by the result cannot be by zero.
TEST(ProjContract, ClampScaleMagnitude) {
    struct {
        double in, out;
    } cases[] = {{0, 1e-20}, {-0.5e-20, -1e-20}, {3e25, 1e20},  {-3e25, -1e20},
                 {2.5, 2.5}, {-7, -7},           {5e-21, 1e-20}};
    for (auto c : cases) EXPECT_EQ(ClampScaleMagnitude(c.in), c.out) << c.in;
}

// With the same datum on both sides only the corner order may change. The comparison is exact, so
// rounding from a real conversion would show.
TEST(ProjContract, DatumShiftRectBetweenIdenticalDatums) {
    DatumRec d;
    DatumLookup(104, &d);
    EllipsoidParams e;
    EllipsoidLookup(d.ellipsoid, &e);
    DRect in = {10, 50, 5, 40}, out;
    DatumShiftRect(&in, &d, &e, &out, &d, &e);
    EXPECT_EQ(out.x1, 5);
    EXPECT_EQ(out.y1, 40);
    EXPECT_EQ(out.x2, 10);
    EXPECT_EQ(out.y2, 50);
}

TEST(ProjContract, EveryTypeHasRoutinesAndStaysFiniteOutsideItsDomain) {
    // Parameters that make every family well defined; then points far outside.
    for (int type = 0; type <= 40; ++type) {
        if (type >= 21 && type <= 23) continue;  // no grid tables: see the regional test
        // Types 33 to 40 have no row of their own and check that the fallback gives a working
        // record too.
        CoordSysRec rec = ProjTestRec(static_cast<std::int16_t>(type), 28, {10, 45, 30, 60, 1000, 2000});
        const ProjRoutines* r = ProjRoutinesForType(static_cast<std::int16_t>(type));
        ASSERT_NE(r, nullptr);
        // Two points outside the valid ranges, the two poles, and the projection centre itself,
        // where distance from the centre is zero and a direction cannot be computed.
        DPoint pts[] = {{720, 120}, {-500, -100}, {10, 90}, {190, -90}, {10, 45}};
        for (DPoint p : pts) {
            DPoint f = ProjFwd(rec, p.x, p.y);
            EXPECT_TRUE(Finite(f)) << type << " forward " << p.x << ", " << p.y;
        }
        // Plane points far beyond the image of the earth have no true inverse; all that is asked
        // is a finite answer.
        DPoint far[] = {{1e12, 1e12}, {-1e9, 3e9}, {0, 0}};
        for (DPoint p : far) {
            DPoint i = ProjInv(rec, p.x, p.y);
            EXPECT_TRUE(Finite(i)) << type << " inverse " << p.x << ", " << p.y;
        }
    }
}

// A sweep over the whole longitude/latitude range and far plane points, for
// every type and a few parameter sets (polar, oblique, southern, degenerate):
// results are always finite numbers, so nothing NaN reaches stored integers.
TEST(ProjContract, SweepNeverProducesNonFiniteValues) {
    // The sets aim at weak spots: origins at or near a pole, all zeros, and, for conics that read
    // the third and fourth values as standard parallels, equal ones (30, 30) and opposite ones
    // (10, -10), whose cone constant goes to zero.
    const double sets[][6] = {
        {10, 45, 30, 60, 1000, 2000}, {0, 90, 90, 1, 0, 0},    {-170, -90, 180, 0.9, 0, 0},
        {179, -45, -30, -60, 0, 0},   {0, 0, 0, 0, 0, 0},      {45, 30, 30, 30, 0, 0},
        {0, -30, 10, -10, 0, 0},      {360, 89.9, 1, 2, 3, 4},
    };
    for (int type = 0; type <= 32; ++type) {
        if (type >= 21 && type <= 23) continue;
        for (const auto& p : sets) {
            // Ellipsoid 28 is flattened and 12 is the sphere, where formulas that divide by the
            // eccentricity would break down.
            for (int ell : {28, 12}) {
                CoordSysRec rec =
                    ProjTestRec(static_cast<std::int16_t>(type), ell, {p[0], p[1], p[2], p[3], p[4], p[5]});
                // Both steps are exact in binary, so the loops visit the same 22 longitudes and 17
                // latitudes on each run, including values beyond ±360 and ±90.
                for (double lon = -400; lon <= 400; lon += 37.5) {
                    for (double lat = -100; lat <= 100; lat += 12.5) {
                        DPoint f = ProjFwd(rec, lon, lat);
                        ASSERT_TRUE(Finite(f))
                            << type << " fwd " << lon << ", " << lat << " set " << p[0] << "," << p[1];
                        // Feeds the forward result back in, which also sends far values from
                        // singular points through the inverse.
                        DPoint b = ProjInv(rec, f.x, f.y);
                        ASSERT_TRUE(Finite(b)) << type << " inv of " << lon << ", " << lat;
                        DPoint q = {lon, lat};
                        // Only NaN is refused here; an infinite scale would pass.
                        ASSERT_FALSE(std::isnan(rec.scaleFactor(&rec, &q)))
                            << type << " scale " << lon << ", " << lat;
                    }
                }
                // These points do not depend on the forward routine, so they also reach parts of
                // the plane it cannot produce.
                for (double x : {-1e15, -3e7, 0.0, 4e6, 1e15}) {
                    for (double y : {-1e15, -2e7, 0.0, 5e6, 1e15}) {
                        ASSERT_TRUE(Finite(ProjInv(rec, x, y))) << type << " inv " << x << ", " << y;
                    }
                }
                // The whole world in one rectangle, so the edge sampling itself runs over the
                // poles and the antimeridian.
                DRect r = {-180, -90, 180, 90}, out;
                rec.rectForward(&r, &out, &rec);
                EXPECT_TRUE(std::isfinite(out.x1) && std::isfinite(out.y2)) << type;
            }
        }
    }
}

// Callers may pass one array as both input and output. A routine that writes x before it has read
// everything it needs from the point would differ here.
TEST(ProjContract, InPlaceEqualsSeparateArrays) {
    for (int type = 0; type <= 31; ++type) {
        if (type >= 21 && type <= 23) continue;
        CoordSysRec rec = ProjTestRec(static_cast<std::int16_t>(type), 28, {10, 45, 30, 60, 1000, 2000});
        DPoint in[3] = {{12, 47}, {-20, 10}, {100, 70}}, out[3], same[3];
        std::memcpy(same, in, sizeof in);
        rec.forward(in, out, &rec, 3);
        rec.forward(same, same, &rec, 3);
        // Compared byte by byte: the two ways must agree exactly, not just closely.
        EXPECT_EQ(std::memcmp(out, same, sizeof out), 0) << type;
        // in is reused as the output, which is fine because its first contents are no longer
        // needed. Both calls start from identical forward results.
        rec.inverse(out, in, &rec, 3);
        rec.inverse(same, same, &rec, 3);
        EXPECT_EQ(std::memcmp(in, same, sizeof in), 0) << type;
        DRect r = {0, 20, 30, 60}, ro = r;
        rec.rectForward(&r, &ro, &rec);
        rec.rectForward(&r, &r, &rec);
        EXPECT_EQ(std::memcmp(&r, &ro, sizeof r), 0) << type;
        rec.forward(in, out, &rec, 0);  // count 0 does nothing
    }
}

// ---- cylindrical ----

TEST(ProjCylindrical, MercatorPolesGiveTheFarValue) {
    // The Mercator y grows without limit towards the poles, so exactly ±90 gives the fixed far
    // value of 1e9 instead.
    CoordSysRec m = ProjTestRec(10, 28, {0});
    EXPECT_EQ(ProjFwd(m, 0, 90).y, 1e9);
    EXPECT_EQ(ProjFwd(m, 0, -90).y, -1e9);
    // The last argument selects kilometres. The far value is set in metres and then converted: 1e9
    // / 1000 = 1e6.
    CoordSysRec km = ProjTestRec(10, 28, {0}, 1);
    EXPECT_NEAR(ProjFwd(km, 0, 90).y, 1e6, 1e-6);
    // Beyond the far value the inverse must return exactly the pole.
    EXPECT_EQ(ProjInv(m, 0, 1e12).y, 90);
    EXPECT_EQ(ProjInv(m, 0, -1e12).y, -90);
}

TEST(ProjCylindrical, MercatorStandardParallelZeroIsPlainMercator) {
    CoordSysRec a = ProjTestRec(10, 28, {15});
    // Type 26 reads its second value as the standard parallel. At 0 the extra scale factor is
    // exactly 1, so both types must agree to the last bit.
    CoordSysRec b = ProjTestRec(26, 28, {15, 0});
    for (double lat : {-70.0, 0.0, 33.3, 80.0}) {
        DPoint pa = ProjFwd(a, 40, lat), pb = ProjFwd(b, 40, lat);
        EXPECT_EQ(pa.x, pb.x);
        EXPECT_EQ(pa.y, pb.y);
    }
}

TEST(ProjCylindrical, EqualAreaOnTheEquatorIsLambertCylindrical) {
    CoordSysRec rec = ProjTestRec(2, 28, {20, 0});
    // With standard parallel 0 the formulas reduce to x = a·λ and y = a·sin φ. One degree from
    // meridian 20 gives a·π/180, and sin 30° = 1/2 gives a/2. Ellipsoid 28 is flattened, yet the
    // expected values use only its equatorial radius.
    double a = EllA(28);
    DPoint p = ProjFwd(rec, 21, 30);
    EXPECT_NEAR(p.x, a * kPi / 180, 1e-6);
    EXPECT_NEAR(p.y, a / 2, 1e-6);
}

TEST(ProjCylindrical, MillerPoleIsFiniteAndGallScaleAt45IsOne) {
    CoordSysRec miller = ProjTestRec(11, 12, {0});
    DPoint p = ProjFwd(miller, 0, 90);
    // Miller shrinks latitude by 0.8 before the Mercator formula, so the pole takes the tangent at
    // π/4 + 0.4·π/2 = 0.45π, short of π/2, and y stays finite.
    EXPECT_NEAR(p.y, EllA(12) / 0.8 * std::log(std::tan(0.45 * kPi)), 1e-6);
    EXPECT_EQ(ProjInv(miller, 0, 1e12).y, 90);
    CoordSysRec gall = ProjTestRec(17, 12, {0});
    // 45° is the standard parallel of Gall's projection, hence scale 1.
    DPoint q = {0, 45};
    EXPECT_NEAR(gall.scaleFactor(&gall, &q), 1.0, 1e-15);
}

// ---- pseudocylindrical ----

TEST(ProjPseudocylindrical, RobinsonTableRows) {
    CoordSysRec rec = ProjTestRec(12, 12, {0});
    double a = EllA(12);
    // 1.3523 is the factor for y and 0.8487 below the one for x; the last table row, at 90°, is 1.
    EXPECT_NEAR(ProjFwd(rec, 0, 90).y, 1.3523 * a, 1e-6);
    // 47.5 lies halfway between the rows for 45 and 50, so linear interpolation gives the mean of
    // the two. The table covers one hemisphere, and the sign of the latitude is put back on y.
    DPoint p = ProjFwd(rec, 10, -47.5);
    EXPECT_NEAR(p.y, -1.3523 * a * (0.5571 + 0.6176) / 2, 1e-6);
    EXPECT_NEAR(p.x, 10 * kPi / 180 * 0.8487 * a * (0.8962 + 0.8679) / 2, 1e-6);
    DPoint back = ProjInv(rec, 0, 0.5 * 1.3523 * a);
    // 0.5 falls between Robinson's rows 0.4958 at 40° and 0.5571 at 45°: 40 + 5 × 0.0042 / 0.0613
    // = 40.3426.
    EXPECT_NEAR(back.y, 40.3426, 5e-5);
    // -2a is beyond the bottom of the map at -1.3523a, so the latitude stops at the pole.
    DPoint beyond = ProjInv(rec, 0, -2 * a);
    EXPECT_EQ(beyond.y, -90);
    // Round trip anywhere on the table.
    for (double lat = -89; lat <= 89; lat += 7.3) {
        DPoint f = ProjFwd(rec, -123.4, lat);
        DPoint b = ProjInv(rec, f.x, f.y);
        EXPECT_NEAR(b.x, -123.4, 1e-9);
        EXPECT_NEAR(b.y, lat, 1e-9);
    }
}

TEST(ProjPseudocylindrical, EckertSixAboveTheTopAndSinusoidalPole) {
    CoordSysRec eck6 = ProjTestRec(15, 12, {0});
    EXPECT_EQ(ProjInv(eck6, 0, 5e7).y, 90);
    CoordSysRec sinu = ProjTestRec(16, 12, {0});
    double a = EllA(12);
    // At the pole the parallel shrinks to a point and x is divided by a cosine near zero. A
    // nonzero x then runs into the longitude limit, while x = 0 below must stay 0. Only the
    // magnitude is checked.
    DPoint p = ProjInv(sinu, 1000, a * kPi / 2);
    EXPECT_EQ(std::fabs(p.x), 360);
    EXPECT_EQ(p.y, 90);
    EXPECT_EQ(ProjInv(sinu, 0, a * kPi / 2).x, 0);
}

TEST(ProjPseudocylindrical, RectangleSamplesTheEquator) {
    for (int type : {12, 13, 14, 15, 16}) {
        CoordSysRec rec = ProjTestRec(static_cast<std::int16_t>(type), 12, {0});
        // The rectangle straddles the equator, where these maps are widest. Its corners at
        // latitude ±10 lie further in, so a result built from corners alone would be too narrow.
        DRect in = {-170, -10, 170, 10}, out;
        rec.rectForward(&in, &out, &rec);
        DPoint widest = ProjFwd(rec, 170, 0);
        EXPECT_NEAR(out.x2, widest.x, 1e-6) << type;
        EXPECT_GT(out.x2, ProjFwd(rec, 170, 10).x) << type;
    }
}

// ---- conic ----

TEST(ProjConic, TangentConeTakesSineOfTheParallel) {
    // With two equal parallels the usual cone constant is 0/0, so the sine of the parallel has to
    // be used. sin 40° = 0.6428 makes the extent about 140.0, the longitude difference that turns
    // the cone by a quarter.
    CoordSysRec rec = ProjTestRec(3, 28, {0, 30, 40, 40, 0, 0});
    EXPECT_NEAR(rec.lonExtent, 90 / std::sin(40 * kPi / 180), 1e-9);
    // k = 1 on the standard parallel of a tangent cone.
    DPoint p = {5, 40};
    EXPECT_NEAR(rec.scaleFactor(&rec, &p), 1.0, 1e-12);
}

TEST(ProjConic, BelgianCorrectionRotatesAboutTheApex) {
    double p[6] = {4.367486666666666, 90, 49.8333339, 51.16666723333333, 150000.013, 5400088.438};
    CoordSysRec l3 = ProjTestRec(3, 4, {p[0], p[1], p[2], p[3], p[4], p[5]});
    CoordSysRec l19 = ProjTestRec(19, 4, {p[0], p[1], p[2], p[3], p[4], p[5]});
    // centralX and referenceY together give the plane position of the cone's apex, about which
    // type 19 turns the result of type 3.
    double apexX = l3.centralX, apexY = l3.referenceY;
    for (double lon : {3.0, 4.4, 6.0}) {
        DPoint a = ProjFwd(l3, lon, 50.5), b = ProjFwd(l19, lon, 50.5);
        // Equal distances from the apex show that the correction is a pure rotation.
        double ra = std::hypot(a.x - apexX, a.y - apexY), rb = std::hypot(b.x - apexX, b.y - apexY);
        EXPECT_NEAR(ra, rb, 1e-6);
        // Angles are measured from the line running down from the apex, the central meridian,
        // which is why the second argument is apexY - y. The constant is in radians, about 29.3
        // seconds of arc.
        double ta = std::atan2(a.x - apexX, apexY - a.y), tb = std::atan2(b.x - apexX, apexY - b.y);
        EXPECT_NEAR(ta - tb, 0.0001420431363598774, 1e-12);
        DPoint back = ProjInv(l19, b.x, b.y);
        EXPECT_NEAR(back.x, lon, 1e-9);
        EXPECT_NEAR(back.y, 50.5, 1e-9);
    }
}

TEST(ProjConic, AlbersOnASphereRoundTrips) {
    // The ellipsoidal equal-area formulas divide by the eccentricity, which is zero here, so the
    // sphere needs its own path in both directions.
    CoordSysRec rec = ProjTestRec(9, 12, {10, 0, 20, 60, 0, 0});
    for (double lat = -60; lat <= 80; lat += 20) {
        DPoint f = ProjFwd(rec, 50, lat);
        DPoint b = ProjInv(rec, f.x, f.y);
        EXPECT_NEAR(b.x, 50, 1e-9);
        EXPECT_NEAR(b.y, lat, 1e-9);
    }
}

TEST(ProjConic, ForwardRectangleCoversEveryQuarterTurn) {
    CoordSysRec rec = ProjTestRec(3, 28, {0, 40, 30, 50, 0, 0});
    // The lowest point of the image lies on parallel 20 at longitude 0, in the middle of an edge.
    // Corners alone would miss it.
    DRect in = {-100, 20, 100, 60}, out;
    rec.rectForward(&in, &out, &rec);
    // Dense edge sampling never leaves the rectangle.
    for (int i = 0; i <= 400; ++i) {
        // Steps of half a degree along both parallels.
        double lon = -100 + 200.0 * i / 400;
        for (double lat : {20.0, 60.0}) {
            DPoint q = ProjFwd(rec, lon, lat);
            EXPECT_GE(q.x, out.x1 - 1e-6);
            EXPECT_LE(q.x, out.x2 + 1e-6);
            EXPECT_GE(q.y, out.y1 - 1e-6);
            EXPECT_LE(q.y, out.y2 + 1e-6);
        }
    }
}

TEST(ProjConic, InverseRectangleAroundTheApexSpansAllLongitudes) {
    CoordSysRec rec = ProjTestRec(3, 28, {0, 40, 30, 50, 0, 0});
    // The square is centred on the apex, which is the north pole on this cone. All meridians run
    // through it, so no narrower longitude range would do, and the top latitude is 90.
    DRect in = {rec.centralX - 1e6, rec.referenceY - 1e6, rec.centralX + 1e6, rec.referenceY + 1e6}, out;
    rec.rectInverse(&in, &out, &rec);
    EXPECT_EQ(out.x1, -360);
    EXPECT_EQ(out.x2, 360);
    EXPECT_NEAR(out.y2, 90, 1e-9);
}

// ---- azimuthal ----

TEST(ProjAzimuthal, ExactNinetySelectsThePolarBranch) {
    CoordSysRec polar = ProjTestRec(4, 28, {0, 90, 90});
    // A millionth of a degree is about 0.1 m on the ground, far less than the difference of over
    // 1000 m expected below.
    CoordSysRec nearly = ProjTestRec(4, 28, {0, 89.999999, 90});
    ProjOracle oracle("+proj=laea +lat_0=90 +lon_0=0 +ellps=WGS84");
    DPoint a = ProjFwd(polar, 30, 70), want = oracle.Fwd(30, 70);
    EXPECT_NEAR(a.x, want.x, 1e-6);
    EXPECT_NEAR(a.y, want.y, 1e-6);
    // So close to the pole the oblique formulas lose their precision in
    // asin(q/qp) (PROJ's do the same): only the exact value is polar.
    DPoint b = ProjFwd(nearly, 30, 70);
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 1000.0);
}

TEST(ProjAzimuthal, CentreAndCap) {
    CoordSysRec aeqd = ProjTestRec(5, 12, {20, 30, 180});
    // Distance and direction both vanish at the centre, and exact zeros are expected, not small
    // leftovers.
    DPoint c = ProjFwd(aeqd, 20, 30);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    CoordSysRec laea = ProjTestRec(4, 28, {20, 30, 90});
    // All three points lie more than 90° from the centre (20, 30); the first is 140° away. They
    // are drawn in to the 90° cap, whose radius is 2a·sin(90°/2), about 9020 km.
    for (DPoint p : {DPoint{-160, 10}, DPoint{-100, -60}, DPoint{180, -30}}) {
        DPoint q = ProjFwd(laea, p.x, p.y);
        EXPECT_NEAR(std::hypot(q.x, q.y), 2 * EllA(28) * std::sin(kPi / 4), 1e-6) << p.x;
    }
    DPoint b = ProjInv(aeqd, 0, 0);
    EXPECT_NEAR(b.x, 20, 1e-12);
    EXPECT_NEAR(b.y, 30, 1e-12);
    // The equal-area centre comes back through the three-term authalic
    // series: exact to about a millimetre.
    b = ProjInv(laea, 0, 0);
    EXPECT_NEAR(b.x, 20, 1e-12);
    EXPECT_NEAR(b.y, 30, 2e-8);
    DPoint anywhere = {123, -45};
    EXPECT_EQ(laea.scaleFactor(&laea, &anywhere), 0.9003163161571061);
    EXPECT_TRUE(Finite(ProjFwd(laea, -160, -30)));  // the antipode
}

TEST(ProjAzimuthal, CapParameterIsLimited) {
    struct {
        double given, used;
    } cases[] = {{0.5, 1}, {200, 180}};
    // A cap outside 1 to 180 must act exactly like the nearest limit. With 0.5 the test point is
    // far outside the cap, so the clamped radius itself is compared.
    for (auto c : cases) {
        CoordSysRec a = ProjTestRec(5, 12, {0, 0, c.given});
        CoordSysRec b = ProjTestRec(5, 12, {0, 0, c.used});
        DPoint pa = ProjFwd(a, 50, 20), pb = ProjFwd(b, 50, 20);
        EXPECT_EQ(pa.x, pb.x);
        EXPECT_EQ(pa.y, pb.y);
    }
}

// ---- stereographic ----

TEST(ProjStereographic, PolarAspects) {
    CoordSysRec south = ProjTestRec(20, 28, {30, -90, 0.994, 2000000, 2000000});
    // Seen from the south pole, the central meridian runs up the map, so a point north of the pole
    // has a larger y and x stays at the false easting.
    DPoint p = ProjFwd(south, 30, -60);
    EXPECT_NEAR(p.x, 2000000, 1e-6);
    EXPECT_GT(p.y, 2000000);
    CoordSysRec north = ProjTestRec(20, 28, {0, 90, 0.994, 2000000, 2000000});
    // The pole is the projection centre here, so it lands on the false origin.
    DPoint pole = ProjFwd(north, 0, 90);
    EXPECT_NEAR(pole.x, 2000000, 1e-9);
    EXPECT_NEAR(pole.y, 2000000, 1e-9);
    // A scale of 0 is taken as 1; otherwise the whole map would shrink to a point.
    CoordSysRec k0 = ProjTestRec(20, 28, {10, 50, 0, 0, 0});
    CoordSysRec k1 = ProjTestRec(20, 28, {10, 50, 1, 0, 0});
    EXPECT_EQ(ProjFwd(k0, 12, 52).x, ProjFwd(k1, 12, 52).x);
    EXPECT_TRUE(Finite(ProjFwd(k1, -170, -50)));  // the antipode gives the far value
}

TEST(ProjStereographic, DoubleStereographicCentreAndQuarterTurn) {
    CoordSysRec rec = ProjTestRec(31, 10, {5.387638889, 52.156160556, 0.9999079, 155000, 463000});
    // The centre must map to the false easting and northing, and the inverse must return from
    // there.
    DPoint c = ProjFwd(rec, 5.387638889, 52.156160556);
    EXPECT_NEAR(c.x, 155000, 1e-6);
    EXPECT_NEAR(c.y, 463000, 1e-6);
    DPoint back = ProjInv(rec, 155000, 463000);
    EXPECT_NEAR(back.x, 5.387638889, 1e-10);
    EXPECT_NEAR(back.y, 52.156160556, 1e-10);
    // The arcsine keeps inverse longitudes within a quarter turn on the sphere.
    DPoint far = ProjInv(rec, 155000 + 3e7, 463000 - 1e7);
    EXPECT_TRUE(Finite(far));
    // The limit is a quarter turn on the sphere; dividing by derived.value[3] expresses it in
    // longitudes of the ellipsoid.
    EXPECT_LE(std::fabs(far.x - 5.387638889), 90.0 / rec.derived.value[3] + 1e-9);
}

// ---- transverse Mercator family ----

TEST(ProjTransverseMercator, ScaleZeroCentralMeridianAndPole) {
    // As in the stereographic case, a scale of 0 has to behave as 1.
    CoordSysRec k0 = ProjTestRec(8, 28, {-3, 49, 0, 400000, -100000});
    CoordSysRec k1 = ProjTestRec(8, 28, {-3, 49, 1, 400000, -100000});
    EXPECT_EQ(ProjFwd(k0, 1, 55).y, ProjFwd(k1, 1, 55).y);
    // On the central meridian the longitude difference is zero, so x is exactly the false easting.
    EXPECT_EQ(ProjFwd(k1, -3, 55).x, 400000);
    // Meridian distance from the origin latitude to the pole, by PROJ.
    ProjOracle meridian("+proj=tmerc +approx +lat_0=49 +lon_0=-3 +k=1 +x_0=400000 +y_0=-100000 +ellps=WGS84");
    // The tangent of the latitude blows up at the pole, yet y must still be the plain meridian
    // distance.
    DPoint pole = ProjFwd(k1, -3, 90);
    EXPECT_NEAR(pole.x, 400000, 1e-6);
    EXPECT_NEAR(pole.y, meridian.Fwd(-3, 90).y, 1e-3);
    DPoint huge = ProjInv(k1, 400000, 1e15);
    EXPECT_TRUE(Finite(huge));
}

TEST(ProjTransverseMercator, NSeriesIgnoresOriginAndScaleAndRoundTrips) {
    CoordSysRec a = ProjTestRec(24, 28, {15, 0, 1, 500000, 0});
    // b differs from a in origin latitude and scale. Type 24 must ignore both values, so the
    // forward results have to be identical.
    CoordSysRec b = ProjTestRec(24, 28, {15, 30, 0.5, 500000, 0});
    // Runs to 40° on each side of meridian 15, far wider than a 6° zone, where a short series
    // would lose accuracy.
    for (double lon = -25; lon <= 55; lon += 10) {
        for (double lat = -80; lat <= 80; lat += 16) {
            DPoint pa = ProjFwd(a, lon, lat), pb = ProjFwd(b, lon, lat);
            EXPECT_EQ(pa.x, pb.x);
            EXPECT_EQ(pa.y, pb.y);
            DPoint back = ProjInv(a, pa.x, pa.y);
            // Well below a millimetre: 1e-8 degree is about 1 mm.
            EXPECT_NEAR(back.x, lon, 1e-9) << lon << ", " << lat;
            EXPECT_NEAR(back.y, lat, 1e-9) << lon << ", " << lat;
        }
    }
}

TEST(ProjTransverseMercator, RegionalTypesWithoutTablesAreRefused) {
    for (std::int16_t type : {21, 22, 23}) {
        ErrClear();
        // Building the record queues the error but still returns a record whose routines can be
        // called, which the lines below rely on.
        CoordSysRec rec = ProjTestRec(type, 28, {19, 0, 1, 500000, 0});
        EXPECT_TRUE(ErrIsQueued(9410)) << type;
        EXPECT_EQ(ProjTypeIsUsable(type), 0);
        // No plausible-looking coordinates come out, only the far value.
        DPoint f = ProjFwd(rec, 20, 52);
        EXPECT_EQ(f.x, 1e9);
        EXPECT_EQ(f.y, 1e9);
        EXPECT_TRUE(Finite(ProjInv(rec, 500000, 5800000)));
        // Cleared for each type, so the final count sees only the query for type 8.
        ErrClear();
    }
    EXPECT_EQ(ProjTypeIsUsable(8), 1);
    EXPECT_EQ(ErrCount(), 0);
}

TEST(ProjTransverseMercator, RegionalPolynomialTableLayout) {
    // Degree 2: b = 6 coefficients per polynomial, groups of 3, 2, 1 inner
    // powers, outer power 0, 1, 2. First polynomial (y): outer dx, inner dy.
    const double table[] = {2,
                            /* y */ 1, 2, 3, 4,  5,  6,  /* My */ 100,
                            /* x */ 7, 8, 9, 10, 11, 12, /* Mx */ 50};
    double x = 53, y = 98;
    // Coordinates are reduced by the offsets first: dx = 53 - 50 = 3 and dy = 98 - 100 = -2.
    double dx = x - 50, dy = y - 100;
    // A direct expansion to compare with, for degree 2 only.
    auto poly = [](const double* c, double outer, double inner) {
        return (c[0] + c[1] * inner + c[2] * inner * inner) + outer * (c[3] + c[4] * inner) +
               outer * outer * c[5];
    };
    DPoint r = projimpl::ProjRegionalEvaluate(table, x, y);
    // y = (1 - 4 + 12) + 3 × (4 - 10) + 9 × 6 = 45.
    EXPECT_DOUBLE_EQ(r.y, poly(table + 1, dx, dy));
    // The x polynomial swaps the roles, with dy outside and dx inside: (7 + 24 + 81) - 2 × (10 +
    // 33) + 4 × 12 = 74.
    EXPECT_DOUBLE_EQ(r.x, poly(table + 8, dy, dx));
}

TEST(ProjTransverseMercator, ForwardRectangleCoversItsEdges) {
    CoordSysRec rec = ProjTestRec(8, 28, {9, 0, 0.9996, 500000, 0});
    DRect in = {5, -10, 13, 10}, out;
    rec.rectForward(&in, &out, &rec);
    EXPECT_NEAR(out.x2, ProjFwd(rec, 13, 0).x, 1e-6);  // widest on the equator
    for (int i = 0; i <= 100; ++i) {
        double t = i / 100.0;
        // t runs from 0 to 1 along the two parallels and the two meridians that bound the
        // rectangle.
        for (DPoint q : {DPoint{5 + 8 * t, -10}, DPoint{5 + 8 * t, 10}, DPoint{5, -10 + 20 * t},
                         DPoint{13, -10 + 20 * t}}) {
            DPoint f = ProjFwd(rec, q.x, q.y);
            EXPECT_TRUE(f.x >= out.x1 - 1e-6 && f.x <= out.x2 + 1e-6 && f.y >= out.y1 - 1e-6 &&
                        f.y <= out.y2 + 1e-6)
                << q.x << ", " << q.y;
        }
    }
}

// ---- Cassini-Soldner and polyconic ----

TEST(ProjCassiniPolyconic, CentralMeridianAndEquator) {
    CoordSysRec cass = ProjTestRec(30, 28, {10, 45, 1000, 2000});
    ProjOracle oracle("+proj=cass +lat_0=45 +lon_0=10 +x_0=1000 +y_0=2000 +ellps=WGS84");
    DPoint p = ProjFwd(cass, 10, 50);
    // Exact, because the longitude difference is zero on the central meridian.
    EXPECT_EQ(p.x, 1000);
    EXPECT_NEAR(p.y, oracle.Fwd(10, 50).y, 1e-3);
    EXPECT_TRUE(Finite(ProjFwd(cass, 12, 120)));

    CoordSysRec poly = ProjTestRec(27, 7, {-96, 30, 500, 700});
    // The general polyconic formula divides by the tangent of the latitude, which is zero on the
    // equator. There x is simply a·λ, with λ = 6° from meridian -96.
    DPoint e = ProjFwd(poly, -90, 0);
    DPoint o = ProjFwd(poly, -96, 30);
    EXPECT_NEAR(e.x, EllA(7) * 6 * kPi / 180 + 500, 1e-6);
    EXPECT_NEAR(o.y, 700, 1e-6);
    DPoint back = ProjInv(poly, e.x, e.y);
    // Exactly 0 and not merely close, so the inverse has to recognise the equator as a special
    // case as well.
    EXPECT_EQ(back.y, 0);
    EXPECT_NEAR(back.x, -90, 1e-12);
    // 104 is 200° east of meridian -96 and 84 is 180° east. Equal x values show that the
    // difference is clamped at 180; wrapping to -160 would put the point on the west side.
    DPoint east200 = ProjFwd(poly, 104, 20), east180 = ProjFwd(poly, 84, 20);
    EXPECT_EQ(east200.x, east180.x);
}

TEST(ProjCassiniPolyconic, PolyconicRoundTripWithinSixtyDegrees) {
    CoordSysRec poly = ProjTestRec(27, 28, {0, 0, 0, 0});
    for (double lon = -60; lon <= 60; lon += 15) {
        for (double lat = -75; lat <= 75; lat += 15) {
            DPoint f = ProjFwd(poly, lon, lat);
            DPoint b = ProjInv(poly, f.x, f.y);
            // The tolerance is in radians, and 1e-7 is about 0.6 m on the ground.
            EXPECT_NEAR(b.x * kPi / 180, lon * kPi / 180, 1e-7) << lon << ", " << lat;
            EXPECT_NEAR(b.y * kPi / 180, lat * kPi / 180, 1e-7) << lon << ", " << lat;
        }
    }
    EXPECT_TRUE(Finite(ProjInv(poly, 4e7, 1e7)));  // no convergence: nudged, bounded
}

TEST(ProjCassiniPolyconic, PolyconicRectangleSamplesItsSpecialLatitudes) {
    CoordSysRec poly = ProjTestRec(27, 28, {0, 0, 0, 0});
    // At 100° from the central meridian the parallels are strongly curved, so neither the largest
    // x nor the smallest y need lie at a corner.
    DRect in = {-100, -60, 100, 60}, out;
    poly.rectForward(&in, &out, &poly);
    for (double lat : {0.0, 40.0, -40.0}) {
        DPoint q = ProjFwd(poly, 100, lat);
        EXPECT_LE(q.x, out.x2 + 1e-6);
        EXPECT_GE(q.y, out.y1 - 1e-6);
    }
    // The equator gives the largest x, which the corners at latitude ±60 do not reach.
    EXPECT_NEAR(out.x2, ProjFwd(poly, 100, 0).x, 1e-6);
}

// ---- oblique Mercator ----

TEST(ProjObliqueMercator, HotineDefaultsAndRotatedMercator) {
    // A scale of 0 again stands for 1.
    CoordSysRec k0 = ProjTestRec(7, 28, {10, 45, 30, 0, 0, 0});
    CoordSysRec k1 = ProjTestRec(7, 28, {10, 45, 30, 1, 0, 0});
    EXPECT_EQ(ProjFwd(k0, 12, 47).x, ProjFwd(k1, 12, 47).x);
    // With the centre on the equator and azimuth 90 the centre line is the equator itself, a
    // limiting case in which the tangent of the azimuth blows up. Only the round trip is checked.
    CoordSysRec eq = ProjTestRec(7, 28, {0, 0, 90, 1, 0, 0});
    for (double lon = -40; lon <= 40; lon += 20) {
        for (double lat = -60; lat <= 60; lat += 30) {
            DPoint f = ProjFwd(eq, lon, lat);
            DPoint b = ProjInv(eq, f.x, f.y);
            EXPECT_NEAR(b.x, lon, 1e-8) << lon << ", " << lat;
            EXPECT_NEAR(b.y, lat, 1e-8) << lon << ", " << lat;
        }
    }
}

TEST(ProjObliqueMercator, SwissOriginAndObliquePole) {
    CoordSysRec rec = ProjTestRec(25, 10, {7.439583333333333, 46.95240555555556, 600000, 200000});
    DPoint o = ProjFwd(rec, 7.439583333333333, 46.95240555555556);
    EXPECT_NEAR(o.x, 600000, 1e-6);
    EXPECT_NEAR(o.y, 200000, 1e-6);
    DPoint b = ProjInv(rec, 600000, 200000);
    // Compared in radians; 1e-9 is about 6 mm.
    EXPECT_NEAR(b.x * kPi / 180, 7.439583333333333 * kPi / 180, 1e-9);
    EXPECT_NEAR(b.y * kPi / 180, 46.95240555555556 * kPi / 180, 1e-9);
    // With the origin on the equator the oblique sphere's pole is the pole.
    CoordSysRec eq = ProjTestRec(25, 10, {0, 0, 0, 500});
    // The far value is set before the false northing is added, hence 1e9 + 500.
    EXPECT_EQ(ProjFwd(eq, 0, 90).y, 1e9 + 500);
}

// ---- New Zealand map grid ----

TEST(ProjNzmg, OriginClampAndRoundTrip) {
    CoordSysRec rec = ProjTestRec(18, 4, {173, -41, 2510000, 6023150});
    // At the origin both differences are zero, so the result must be exactly the false easting and
    // northing.
    DPoint o = ProjFwd(rec, 173, -41);
    EXPECT_EQ(o.x, 2510000);
    EXPECT_EQ(o.y, 6023150);
    // 193 is 20° east of the origin meridian and 188 is 15°. Equal results show that the
    // difference is limited to 15°, which keeps the polynomial away from far arguments.
    DPoint far = ProjFwd(rec, 193, -41), edge = ProjFwd(rec, 188, -41);
    EXPECT_EQ(far.x, edge.x);
    EXPECT_EQ(far.y, edge.y);
    for (DPoint g : {DPoint{2510000, 6023150}, DPoint{1750000, 5400000}, DPoint{2900000, 6700000}}) {
        // The trip starts in the plane, so the 5e-3 tolerance covers the error of the inverse and
        // the forward series together.
        DPoint ll = ProjInv(rec, g.x, g.y);
        DPoint again = ProjFwd(rec, ll.x, ll.y);
        EXPECT_NEAR(again.x, g.x, 5e-3);
        EXPECT_NEAR(again.y, g.y, 5e-3);
    }
    DPoint k = {173, -41};
    // A loose check that the scale is close to 1 at the origin.
    EXPECT_NEAR(rec.scaleFactor(&rec, &k), 0.9999, 1e-3);
}

TEST(ProjNzmg, ComplexArithmetic) {
    Complex a, b, r;
    ComplexMake(&a, 1, 2);
    ComplexMake(&b, 3, 4);
    // (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i.
    ComplexMul(&r, &a, &b);
    EXPECT_EQ(r.re, -5);
    EXPECT_EQ(r.im, 10);
    Complex zero = {0, 0};
    // Division by zero gives zero rather than NaN or infinity, so callers get a finite value.
    ComplexDiv(&r, &a, &zero);
    EXPECT_EQ(r.re, 0);
    EXPECT_EQ(r.im, 0);
    Complex two_i = {0, 2}, one_one = {1, 1};
    // The divisor has no real part, so a method that divides by the real part would fail here. (1
    // + i) / 2i = 0.5 - 0.5i.
    ComplexDiv(&r, &one_one, &two_i);
    EXPECT_DOUBLE_EQ(r.re, 0.5);
    EXPECT_DOUBLE_EQ(r.im, -0.5);
    ComplexDiv(&r, &b, &a);  // (3+4i)/(1+2i) = 2.2 - 0.4i
    EXPECT_NEAR(r.re, 2.2, 1e-15);
    EXPECT_NEAR(r.im, -0.4, 1e-15);
    EXPECT_EQ(ComplexAbs(&b), 5);
    // ComplexScale returns its result pointer, so r is both an operand and the target of the
    // addition. 2a + b = (2 + 4i) + (3 + 4i) = 5 + 8i.
    ComplexAdd(&r, ComplexScale(&r, &a, 2), &b);
    EXPECT_EQ(r.re, 5);
    EXPECT_EQ(r.im, 8);
}

}  // namespace
