// Every projection family against PROJ on a grid of points across its valid
// area, forward and inverse. Where this system deliberately differs from
// PROJ the case says so and the tolerance reflects it.
#include "tests/coordsys/proj_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// One row of the table. Entries of p that a row does not list are zero, and all six are passed on.
// Longitudes may leave the usual range so that the grid stays centred on the central meridian: the
// sinusoidal row runs from -260 to 80 around -90.
struct OracleCase {
    const char* name;
    std::int16_t type;
    int ellipsoid;
    double p[6];
    const char* proj;  // without the ellipsoid, which is added from our table
    double lon1, lat1, lon2, lat2;
    double tolFwd;  // metres
    double tolInv;  // degrees
};

// googletest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const OracleCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes axis and flattening from the same table the record uses and writes them into the PROJ
// string. A difference in the results then comes from the projection formulas and not from two
// slightly different ellipsoids.
std::string EllipsoidDef(int number) {
    EllipsoidParams e;
    EllipsoidLookup(number, &e);
    char buf[96];
    // Zero flattening means a sphere. It needs its own form because the reciprocal 1 / flattening
    // would be infinite.
    if (e.flattening == 0)
        std::snprintf(buf, sizeof buf, " +R=%.6f", e.a);
    else
        std::snprintf(buf, sizeof buf, " +a=%.6f +rf=%.12f", e.a, 1 / e.flattening);
    return buf;
}

// Tolerances: 1 mm / 1e-9 degree (0.1 mm) where both sides evaluate the same
// closed formulas; looser where this system evaluates a truncated series
// (conformal, authalic, meridian distance to e^6) that PROJ evaluates to a
// higher order or iteratively.
const OracleCase kCases[] = {
    {"cyl equal-area", 2, 12, {10, 30}, "+proj=cea +lon_0=10 +lat_ts=30", -160, -85, 175, 85, 1e-6, 1e-9},
    {"Mercator", 10, 28, {-60}, "+proj=merc +lon_0=-60", -170, -84, 100, 84, 1e-6, 1e-9},
    {"Mercator std parallel",
     26,
     28,
     {20, 40},
     "+proj=merc +lon_0=20 +lat_ts=40",
     -100,
     -80,
     150,
     80,
     1e-6,
     1e-9},
    {"Miller", 11, 12, {0}, "+proj=mill", -179, -89, 179, 89, 1e-6, 1e-9},
    {"Gall stereographic", 17, 12, {-30}, "+proj=gall +lon_0=-30", -170, -89, 140, 89, 1e-6, 1e-9},
    // The Newton iterations keep the value before the first step below 1e-7
    // radians, so the forward is good to about a metre; the inverses are
    // closed forms.
    {"Mollweide", 13, 12, {20}, "+proj=moll +lon_0=20", -150, -80, 190, 80, 1.0, 1e-9},
    {"Eckert IV", 14, 28, {0}, "+proj=eck4 +R=6378137", -179, -80, 179, 80, 1.0, 1e-9},
    {"Eckert VI", 15, 12, {0}, "+proj=eck6", -179, -80, 179, 80, 1.0, 1e-9},
    {"sinusoidal", 16, 12, {-90}, "+proj=sinu +lon_0=-90", -260, -85, 80, 85, 1e-6, 1e-9},
    {"Lambert conformal conic",
     3,
     7,
     {-96, 23, 33, 45, 1000000, 500000},
     "+proj=lcc +lon_0=-96 +lat_0=23 +lat_1=33 +lat_2=45 +x_0=1000000 +y_0=500000",
     -130,
     15,
     -60,
     60,
     1e-6,
     1e-9},
    {"Lambert negative cone",
     3,
     28,
     {-60, -10, -20, -40, 0, 0},
     "+proj=lcc +lon_0=-60 +lat_0=-10 +lat_1=-20 +lat_2=-40",
     -100,
     -70,
     -20,
     -5,
     1e-6,
     1e-9},
    {"Albers",
     9,
     0,
     {-96, 23, 29.5, 45.5, 0, 0},
     "+proj=aea +lon_0=-96 +lat_0=23 +lat_1=29.5 +lat_2=45.5",
     -130,
     15,
     -60,
     60,
     1e-6,
     5e-8},
    {"equidistant conic",
     6,
     28,
     {-96, 23, 29.5, 45.5, 0, 0},
     "+proj=eqdc +lon_0=-96 +lat_0=23 +lat_1=29.5 +lat_2=45.5",
     -130,
     15,
     -60,
     60,
     5e-3,
     1e-7},
    {"LAEA oblique", 4, 28, {10, 52, 90}, "+proj=laea +lat_0=52 +lon_0=10", -20, 30, 40, 75, 1e-6, 5e-8},
    {"LAEA north polar",
     29,
     28,
     {0, 90, 90},
     "+proj=laea +lat_0=90 +lon_0=0",
     -179,
     10,
     179,
     89.5,
     1e-6,
     5e-8},
    {"LAEA south polar",
     4,
     28,
     {30, -90, 90},
     "+proj=laea +lat_0=-90 +lon_0=30",
     -179,
     -89.5,
     179,
     -10,
     1e-6,
     5e-8},
    {"LAEA sphere",
     4,
     12,
     {-100, 45, 180},
     "+proj=laea +lat_0=45 +lon_0=-100",
     -170,
     -20,
     -30,
     85,
     1e-6,
     1e-9},
    {"azimuthal equidistant",
     5,
     12,
     {-100, 40, 180},
     "+proj=aeqd +lat_0=40 +lon_0=-100",
     -179,
     -40,
     -20,
     89,
     1e-6,
     1e-9},
    {"azimuthal equidistant polar",
     28,
     12,
     {0, 90, 180},
     "+proj=aeqd +lat_0=90 +lon_0=0",
     -179,
     -60,
     179,
     89.5,
     1e-6,
     1e-9},
    {"stereographic oblique",
     20,
     10,
     {5.387638889, 52.156160556, 0.9999079, 155000, 463000},
     "+proj=stere +lat_0=52.156160556 +lon_0=5.387638889 +k_0=0.9999079 +x_0=155000 +y_0=463000",
     -20,
     30,
     30,
     75,
     1e-6,
     1e-9},
    {"stereographic north polar",
     20,
     28,
     {0, 90, 0.994, 2000000, 2000000},
     "+proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000",
     -179,
     60,
     179,
     89.9,
     1e-6,
     1e-9},
    {"stereographic south polar",
     20,
     28,
     {45, -90, 0.994, 2000000, 2000000},
     "+proj=stere +lat_0=-90 +lon_0=45 +k_0=0.994 +x_0=2000000 +y_0=2000000",
     -179,
     -89.9,
     179,
     -60,
     1e-6,
     1e-9},
    {"double stereographic",
     31,
     10,
     {5.387638889, 52.156160556, 0.9999079, 155000, 463000},
     "+proj=sterea +lat_0=52.156160556 +lon_0=5.387638889 +k=0.9999079 +x_0=155000 +y_0=463000",
     0,
     48,
     11,
     56,
     1e-3,
     1e-8},
    {"double stereographic south polar",
     31,
     28,
     {0, -90, 0.994, 2000000, 2000000},
     "+proj=sterea +lat_0=-90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000",
     -80,
     -89,
     80,
     -70,
     1e-3,
     1e-8},
    // PROJ's +approx transverse Mercator is the same power series; the exact
    // form is compared separately below.
    {"transverse Mercator",
     8,
     28,
     {9, 0, 0.9996, 500000, 0},
     "+proj=tmerc +approx +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0",
     6,
     -80,
     12,
     84,
     1e-3,
     1e-8},
    {"transverse Mercator origin",
     8,
     7,
     {-75, 38, 0.99995, 200000, 100000},
     "+proj=tmerc +approx +lat_0=38 +lon_0=-75 +k=0.99995 +x_0=200000 +y_0=100000",
     -78,
     35,
     -72,
     42,
     1e-3,
     1e-8},
    // (The inverse series is a truncated expansion in D = x/N: beyond the
    // zone's width, at 6 degrees from the central meridian, it drifts by
    // centimetres near the poles.)
    // The n-series has no scale factor in its forward and inverse.
    {"Gauss-Krueger n-series",
     24,
     28,
     {9, 0, 1, 500000, 0},
     "+proj=tmerc +lon_0=9 +k=1 +x_0=500000",
     -21,
     -80,
     39,
     80,
     1e-3,
     1e-8},
    {"Cassini-Soldner",
     30,
     6,
     {-61.33333333333334, 10.44166666666667, 86501.46392052, 65379.0134283},
     "+proj=cass +lat_0=10.44166666666667 +lon_0=-61.33333333333334 +x_0=86501.46392052 +y_0=65379.0134283",
     -63.5,
     9,
     -59,
     12,
     1e-3,
     1e-8},
    {"polyconic", 27, 7, {-96, 0, 0, 0}, "+proj=poly +lon_0=-96 +lat_0=0", -130, -60, -60, 70, 1e-3, 1e-8},
    {"polyconic origin",
     27,
     4,
     {-54, -20, 5000000, 10000000},
     "+proj=poly +lon_0=-54 +lat_0=-20 +x_0=5000000 +y_0=10000000",
     -74,
     -34,
     -34,
     6,
     1e-3,
     1e-8},
    {"Hotine oblique Mercator",
     7,
     35,
     {115, 4, 53.31582047, 0.99984, 0, 0},
     "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.31582047 +k_0=0.99984 +no_uoff",
     109,
     0,
     120,
     8,
     1e-3,
     1e-8},
    {"Swiss oblique Mercator",
     25,
     10,
     {7.439583333333333, 46.95240555555556, 600000, 200000},
     "+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +k_0=1 +x_0=600000 +y_0=200000",
     5.5,
     45.5,
     11,
     48,
     1e-3,
     1e-9},
    // One Newton refinement only (PROJ iterates): good to millimetres.
    {"New Zealand map grid",
     18,
     4,
     {173, -41, 2510000, 6023150},
     "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150",
     166.5,
     -47.5,
     178.5,
     -34.5,
     2e-3,
     1e-7},
};

class ProjOracleTest : public ::testing::TestWithParam<OracleCase> {};

// Walks a grid of 13 by 13 points, edges included, and checks both directions at each one. The
// forward result is compared as a distance in the plane, the inverse as an angle on the ground.
// Failures inside the grid are mostly EXPECTs, so one run shows every point that is out of
// tolerance, while a broken setup or a result that is not finite ends the case at once.
TEST_P(ProjOracleTest, ForwardAndInverseMatchProj) {
    const OracleCase& c = GetParam();
    CoordSysRec rec = ProjTestRec(c.type, c.ellipsoid, {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]});
    // The row's string has no ellipsoid of its own, so it is appended here. The Eckert IV row
    // already names a radius, and the appended definition follows it.
    std::string def = std::string(c.proj) + EllipsoidDef(c.ellipsoid);
    ProjOracle oracle(def.c_str());
    // A string PROJ rejects gives a null handle. The whole string is printed, because the part at
    // fault may be the appended ellipsoid.
    ASSERT_TRUE(oracle.ok()) << def;
    const int n = 12;
    double worstFwd = 0, worstInv = 0;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            // Multiplying before dividing by n makes the last step hit the far edge. The oblique
            // LAEA row, from -20 to 40 and from 30 to 75, is sampled every 5 degrees of longitude
            // and every 3.75 degrees of latitude.
            double lon = c.lon1 + (c.lon2 - c.lon1) * i / n;
            double lat = c.lat1 + (c.lat2 - c.lat1) * j / n;
            DPoint want = oracle.Fwd(lon, lat);
            DPoint got = ProjFwd(rec, lon, lat);
            // Checked before the maximum is updated, because fmax returns its other operand when
            // one is NaN, and the bad point would leave no trace in the recorded worst value.
            ASSERT_TRUE(std::isfinite(got.x) && std::isfinite(got.y)) << c.name << " " << lon << " " << lat;
            // The straight distance combines both axes, so tolFwd limits the total displacement
            // and not each coordinate by itself.
            double df = std::hypot(got.x - want.x, got.y - want.y);
            worstFwd = std::fmax(worstFwd, df);
            EXPECT_LE(df, c.tolFwd) << c.name << " forward at " << lon << ", " << lat;
            // The inverse starts from PROJ's plane coordinates and not from our own forward
            // result. Otherwise an error made the same way in both directions would cancel and the
            // round trip would look right.
            DPoint back = ProjInv(rec, want.x, want.y);
            // Longitudes that differ by a whole turn are the same meridian. If the grid asks for
            // -260 and the inverse answers 100, the difference of 360 becomes 0 here.
            double dlon = std::remainder(back.x - lon, 360.0);
            // A longitude error covers less ground towards the poles, so it is scaled by the
            // cosine of the latitude before it is compared with the latitude error. At 60 degrees
            // an error of 2e-9 in longitude counts as 1e-9. Without this, rows that reach 89.9
            // degrees would be judged far too strictly in longitude.
            double di = std::fmax(std::fabs(dlon) * std::cos(lat * M_PI / 180), std::fabs(back.y - lat));
            worstInv = std::fmax(worstInv, di);
            EXPECT_LE(di, c.tolInv) << c.name << " inverse at " << lon << ", " << lat;
        }
    }
    // The worst values go into the test report as properties, which shows how much of the
    // tolerance a case uses even when it passes.
    RecordProperty("worstForwardMetres", std::to_string(worstFwd));
    RecordProperty("worstInverseDegrees", std::to_string(worstInv));
}

// Makes one separately named test for each row of the table, so a single projection can be run
// with a filter.
INSTANTIATE_TEST_SUITE_P(Families, ProjOracleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OracleCase>& info) {
                             // googletest accepts only letters, digits and underscores in a
                             // parameter name and needs the names to be unique. "Eckert IV"
                             // becomes Eckert_IV, so two rows must not differ in punctuation or
                             // spaces alone. The cast to unsigned char is needed because isalnum
                             // is undefined for negative values.
                             std::string s;
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

// The power series against PROJ's exact transverse Mercator: within the
// width of a UTM zone the series is good to well below a millimetre.
TEST(ProjOracle, TransverseMercatorSeriesAgainstExactForm) {
    CoordSysRec rec = ProjTestRec(8, 28, {9, 0, 0.9996, 500000, 0});
    // Without +approx PROJ uses its exact algorithm, unlike the transverse Mercator rows in the
    // table, which ask for the series.
    ProjOracle exact(("+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000" + EllipsoidDef(28)).c_str());
    // Three degrees to each side of the central meridian at 9. The steps 0.5 and 4 are exact in
    // binary, so the loops do reach 12 and 84.
    for (double lon = 6; lon <= 12; lon += 0.5) {
        for (double lat = -80; lat <= 84; lat += 4) {
            DPoint want = exact.Fwd(lon, lat), got = ProjFwd(rec, lon, lat);
            EXPECT_LE(std::hypot(got.x - want.x, got.y - want.y), 1e-3) << lon << ", " << lat;
        }
    }
}

// A Lambert grid in US survey feet: the unit step runs after
// the formulas and before the false origin, which is in the projection units.
TEST(ProjOracle, ProjectionUnitsAreAppliedAroundTheFormulas) {
    // Length of one US survey foot in metres, about 0.3048006.
    const double ft = 1200.0 / 3937.0;
    // The record expects its false origin in projection units, so the easting given in metres is
    // divided by the foot: 2500000.0001424 / 0.3048006 is about 8202083.33 feet. If the unit step
    // also touched the false origin, x would be off by millions of feet.
    CoordSysRec rec =
        ProjTestRec(3, 7, {-120.5, 41.6666666667, 43, 44.3333333333, 2500000.0001424 / ft, 0}, 8);
    // PROJ always reads +x_0 in metres, even when +units makes it return feet. That is why the
    // same easting appears here undivided.
    ProjOracle oracle(("+proj=lcc +lat_1=43 +lat_2=44.3333333333 +lat_0=41.6666666667 +lon_0=-120.5 "
                       "+x_0=2500000.0001424 +y_0=0 +units=us-ft" +
                       EllipsoidDef(7))
                          .c_str());
    for (double lon = -124; lon <= -117; lon += 1) {
        for (double lat = 42; lat <= 46; lat += 1) {
            DPoint want = oracle.Fwd(lon, lat), got = ProjFwd(rec, lon, lat);
            // The coordinates are in feet, so the tolerance of one millimetre is converted as well
            // and becomes about 0.0033.
            EXPECT_NEAR(got.x, want.x, 1e-3 / ft) << lon << ", " << lat;
            EXPECT_NEAR(got.y, want.y, 1e-3 / ft) << lon << ", " << lat;
            // Going back, the false origin has to be removed before the unit step; the other order
            // would miss the starting point by far more than 1e-9 degree.
            DPoint back = ProjInv(rec, want.x, want.y);
            EXPECT_NEAR(back.x, lon, 1e-9);
            EXPECT_NEAR(back.y, lat, 1e-9);
        }
    }
}

}  // namespace

namespace {

// Point scale factors against PROJ's parallel scale (the scale along the
// parallel, which is the scale of a conformal projection in every direction).
struct ScaleCase {
    const char* name;
    std::int16_t type;
    int ellipsoid;
    double p[6];
    const char* proj;
    double lon1, lat1, lon2, lat2;
};

// Some of these projections are not conformal, such as Albers, Miller and Mollweide. Their scale
// depends on the direction, and the value expected from the record is the one along the parallel.
// The areas stay away from the poles, where that scale grows without limit in several of them.
const ScaleCase kScaleCases[] = {
    {"cyl equal-area", 2, 12, {10, 30}, "+proj=cea +lon_0=10 +lat_ts=30", -100, -70, 100, 70},
    {"Mercator", 10, 28, {0}, "+proj=merc", -100, -80, 100, 80},
    {"Mercator std parallel", 26, 28, {0, 40}, "+proj=merc +lat_ts=40", -100, -80, 100, 80},
    {"Miller", 11, 12, {0}, "+proj=mill", -100, -80, 100, 80},
    {"Gall", 17, 12, {0}, "+proj=gall", -100, -80, 100, 80},
    {"Mollweide", 13, 12, {0}, "+proj=moll", -100, -75, 100, 75},
    {"Eckert IV", 14, 12, {0}, "+proj=eck4", -100, -75, 100, 75},
    {"Eckert VI", 15, 12, {0}, "+proj=eck6", -100, -75, 100, 75},
    {"Lambert conformal conic",
     3,
     7,
     {-96, 23, 33, 45, 0, 0},
     "+proj=lcc +lon_0=-96 +lat_0=23 +lat_1=33 +lat_2=45",
     -130,
     15,
     -60,
     60},
    {"Albers",
     9,
     0,
     {-96, 23, 29.5, 45.5, 0, 0},
     "+proj=aea +lon_0=-96 +lat_0=23 +lat_1=29.5 +lat_2=45.5",
     -130,
     15,
     -60,
     60},
    {"equidistant conic",
     6,
     28,
     {-96, 23, 29.5, 45.5, 0, 0},
     "+proj=eqdc +lon_0=-96 +lat_0=23 +lat_1=29.5 +lat_2=45.5",
     -130,
     15,
     -60,
     60},
    {"transverse Mercator",
     8,
     28,
     {9, 0, 0.9996, 500000, 0},
     "+proj=tmerc +lon_0=9 +k=0.9996",
     6,
     -80,
     12,
     80},
    {"stereographic oblique",
     20,
     10,
     {5, 52, 0.9999, 0, 0},
     "+proj=stere +lat_0=52 +lon_0=5 +k_0=0.9999",
     -10,
     35,
     20,
     70},
    {"stereographic polar",
     20,
     28,
     {0, 90, 0.994, 0, 0},
     "+proj=stere +lat_0=90 +k_0=0.994",
     -179,
     60,
     179,
     89},
    {"double stereographic",
     31,
     10,
     {5, 52, 0.9999, 0, 0},
     "+proj=sterea +lat_0=52 +lon_0=5 +k=0.9999",
     0,
     48,
     11,
     56},
    {"Hotine",
     7,
     35,
     {115, 4, 53.31582047, 0.99984, 0, 0},
     "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.31582047 +k_0=0.99984 +no_uoff",
     109,
     0,
     120,
     8},
    {"Swiss",
     25,
     10,
     {7.439583333333333, 46.95240555555556, 0, 0},
     "+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +k_0=1",
     5.5,
     45.5,
     11,
     48},
};

class ProjScaleTest : public ::testing::TestWithParam<ScaleCase> {};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

// Compares the record's point scale with PROJ's on a grid of 7 by 7 points for each row. The scale
// routine is given degrees, like the forward one.
TEST_P(ProjScaleTest, ScaleFactorMatchesProjParallelScale) {
    const ScaleCase& c = GetParam();
    CoordSysRec rec = ProjTestRec(c.type, c.ellipsoid, {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]});
    std::string def = std::string(c.proj) + EllipsoidDef(c.ellipsoid);
    // proj_factors needs the bare handle, which ProjOracle keeps private, so this test creates and
    // destroys its own.
    PJ* pj = proj_create(PJ_DEFAULT_CTX, def.c_str());
    ASSERT_NE(pj, nullptr);
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 6; ++j) {
            double lon = c.lon1 + (c.lon2 - c.lon1) * i / 6, lat = c.lat1 + (c.lat2 - c.lat1) * j / 6;
            PJ_FACTORS f = proj_factors(pj, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
            DPoint q = {lon, lat};
            // The tolerance is relative because the factor varies a lot over the grid. For
            // Mercator it is near 1 at the equator and about 5.7 at 80 degrees, where the allowed
            // difference grows to about 1.1e-5.
            EXPECT_NEAR(rec.scaleFactor(&rec, &q), f.parallel_scale, 2e-6 * f.parallel_scale)
                << c.name << " at " << lon << ", " << lat;
        }
    }
    // Always reached once the handle exists, since the loop uses only EXPECT, which does not leave
    // the function.
    proj_destroy(pj);
}

INSTANTIATE_TEST_SUITE_P(Families, ProjScaleTest, ::testing::ValuesIn(kScaleCases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             std::string s;
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

}  // namespace

namespace {

// Robinson: PROJ interpolates the same published table with cubic splines,
// this system linearly; on the 5-degree rows both give the table's values
// (PROJ's spline coefficients carry the table to within a few decimetres).
TEST(ProjOracle, RobinsonAgreesWithProjOnTheTableRows) {
    CoordSysRec rec = ProjTestRec(12, 12, {0});
    ProjOracle oracle(("+proj=robin" + EllipsoidDef(12)).c_str());
    // A step of 5 keeps every sample on a row of the table. Between rows the linear and the spline
    // interpolation drift apart, and this tolerance would not hold.
    for (int lat = -90; lat <= 90; lat += 5) {
        // Both -180 and 180 are included: they are the left and right edge of the map and must not
        // be folded onto one another.
        for (double lon : {-180.0, -75.0, 0.0, 33.0, 180.0}) {
            DPoint want = oracle.Fwd(lon, lat), got = ProjFwd(rec, lon, lat);
            EXPECT_NEAR(got.x, want.x, 0.5) << lon << ", " << lat;
            EXPECT_NEAR(got.y, want.y, 0.5) << lon << ", " << lat;
        }
    }
}

}  // namespace
