#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/jgdgrid.h"
#include "coordsys/xform.h"
#include "geometry/rect.h"
#include "tests/coordsys/oracle.h"

namespace {

constexpr double kMetresPerDegree = 111320.0;

std::string Ellps(int number) {
    EllipsoidParams e;
    EllipsoidLookup(number, &e);
    char buf[128];
    if (e.flattening == 0)
        std::snprintf(buf, sizeof buf, "+a=%.10f +b=%.10f", e.a, e.a);
    else
        std::snprintf(buf, sizeof buf, "+a=%.10f +rf=%.12f", e.a, 1.0 / e.flattening);
    return buf;
}

// The rigorous geocentric form of a shift from datum s to datum t.
std::string Geocentric(const DatumRec& s, const DatumRec& t, const char* convention) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart %s "
                  "+step +proj=helmert +x=%.6f +y=%.6f +z=%.6f +rx=%.8f +ry=%.8f +rz=%.8f +s=%.8f "
                  "+convention=%s +step +inv +proj=cart %s +step +proj=unitconvert +xy_in=rad +xy_out=deg",
                  Ellps(s.ellipsoid).c_str(), s.dX - t.dX, s.dY - t.dY, s.dZ - t.dZ, s.rX - t.rX, s.rY - t.rY,
                  s.rZ - t.rZ, s.scale - t.scale, convention, Ellps(t.ellipsoid).c_str());
    return buf;
}

double ErrorMetres(const DPoint& a, double lon, double lat) {
    const double dx = (a.x - lon) * kMetresPerDegree * std::cos(lat * 3.141592653589793 / 180);
    const double dy = (a.y - lat) * kMetresPerDegree;
    return std::hypot(dx, dy);
}

double ShiftMetres(const DPoint& from, const DPoint& to) {
    return ErrorMetres(from, to.x, to.y);
}

}  // namespace

// The closed-form three-parameter shift is the abridged Molodensky form: it
// divides by the semi-major axis where the rigorous form uses the radii of
// curvature, so it departs from the geocentric translation by up to about 1%
// of the shift (a few metres for a typical datum).
TEST(DatumShift, ThreeParameterAgainstGeocentricTranslation) {
    csystest::GeoOracle oracle;
    const struct { int from, to; } pairs[] = {{62, 104}, {79, 104}, {104, 62}, {42, 79}, {97, 104}, {1, 33}};
    const DPoint points[] = {{-100, 40}, {-1.5, 52.5}, {139.7, 35.7}, {20, -30}, {-70, 70}, {0, 0}};
    for (const auto& pr : pairs) {
        DatumRec s, t;
        DatumLookup(pr.from, &s);
        DatumLookup(pr.to, &t);
        EllipsoidParams es, et;
        EllipsoidLookup(s.ellipsoid, &es);
        EllipsoidLookup(t.ellipsoid, &et);
        ASSERT_TRUE(oracle.Pipeline(Geocentric(s, t, "position_vector")));
        for (const DPoint& p : points) {
            DPoint out;
            DatumShiftGeneral(&p, &s, &es, &out, &t, &et, 1);
            double lon, lat;
            ASSERT_TRUE(oracle.Trans(p.x, p.y, &lon, &lat));
            const double err = ErrorMetres(out, lon, lat);
            const double shift = ShiftMetres(p, DPoint{lon, lat});
            EXPECT_LT(err, 0.012 * shift + 0.5) << pr.from << "->" << pr.to << " at " << p.x << "," << p.y;
        }
    }
}

// The seven-parameter datums carry their rotations in the coordinate-frame
// convention; the linearised closed form agrees with the rigorous Helmert
// transform within the same abridged-form tolerance.
TEST(DatumShift, SevenParameterAgainstHelmert) {
    csystest::GeoOracle oracle;
    const struct {
        int from;
        DPoint at;
    } cases[] = {{1000, {10, 51}}, {1003, {8, 47}}, {1011, {6, 52}}, {1016, {-5, 40}}, {1006, {12, 55}}};
    DatumRec w;
    DatumLookup(104, &w);
    EllipsoidParams ew;
    EllipsoidLookup(28, &ew);
    for (const auto& c : cases) {
        DatumRec s;
        DatumLookup(c.from, &s);
        EllipsoidParams es;
        EllipsoidLookup(s.ellipsoid, &es);
        ASSERT_TRUE(oracle.Pipeline(Geocentric(s, w, "coordinate_frame")));
        DPoint out;
        DatumShiftGeneral(&c.at, &s, &es, &out, &w, &ew, 1);
        double lon, lat;
        ASSERT_TRUE(oracle.Trans(c.at.x, c.at.y, &lon, &lat));
        const double shift = ShiftMetres(c.at, DPoint{lon, lat});
        EXPECT_LT(ErrorMetres(out, lon, lat), 0.012 * shift + 0.5) << c.from;
    }
}

TEST(DatumShift, MolodenskyAgainstProj) {
    csystest::GeoOracle oracle;
    DatumRec s, t;
    DatumLookup(107, &s);  // NTF on Clarke 1880 (IGN)
    DatumLookup(74, &t);   // GRS 80, no shift
    EllipsoidParams es, et;
    EllipsoidLookup(s.ellipsoid, &es);
    EllipsoidLookup(t.ellipsoid, &et);
    char buf[400];
    std::snprintf(
        buf, sizeof buf,
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=molodensky %s "
        "+da=%.6f +df=%.15e +dx=%.3f +dy=%.3f +dz=%.3f +step +proj=unitconvert +xy_in=rad +xy_out=deg",
        Ellps(s.ellipsoid).c_str(), et.a - es.a, et.flattening - es.flattening, s.dX - t.dX, s.dY - t.dY,
        s.dZ - t.dZ);
    ASSERT_TRUE(oracle.Pipeline(buf));
    for (DPoint p : {DPoint{2.35, 48.85}, DPoint{-4.5, 43}, DPoint{7.7, 51}}) {
        DPoint out;
        DatumShiftMolodensky(&p, &s, &es, &out, &t, &et, 1);
        double lon, lat;
        ASSERT_TRUE(oracle.Trans(p.x, p.y, &lon, &lat));
        EXPECT_LT(ErrorMetres(out, lon, lat), 0.01);
    }
}

TEST(DatumShift, PolesAndLimits) {
    DatumRec s, t;
    DatumLookup(62, &s);
    DatumLookup(104, &t);
    EllipsoidParams es, et;
    EllipsoidLookup(s.ellipsoid, &es);
    EllipsoidLookup(t.ellipsoid, &et);
    DPoint pole{10, 90}, out;
    DatumShiftGeneral(&pole, &s, &es, &out, &t, &et, 1);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 90);
    DPoint far{400, 10};
    DatumShiftGeneral(&far, &s, &es, &out, &t, &et, 1);
    EXPECT_EQ(out.x, 360);
    EXPECT_EQ(out.y, 10);
    // Near the pole the latitude used is limited to 89.9.
    DPoint a{10, 89.95}, b{10, 89.9}, oa, ob;
    DatumShiftGeneral(&a, &s, &es, &oa, &t, &et, 1);
    DatumShiftGeneral(&b, &s, &es, &ob, &t, &et, 1);
    EXPECT_DOUBLE_EQ(oa.x, ob.x);
    EXPECT_DOUBLE_EQ(oa.y, ob.y);
}

TEST(DatumShift, TinyRotationUsesSevenParameterForm) {
    DatumRec s, t;
    DatumLookup(104, &s);
    t = s;
    t.rZ = 1e-9;
    EllipsoidParams e;
    EllipsoidLookup(28, &e);
    DPoint p{10, 45}, out;
    DatumShiftGeneral(&p, &s, &e, &out, &t, &e, 1);
    // A rotation about Z moves longitude only, by exactly the angle.
    EXPECT_NEAR(out.x - 10, 1e-9 / 3600, 1e-14);
    EXPECT_NEAR(out.y, 45, 1e-12);
    EXPECT_NE(out.x, 10);
}

TEST(DatumShift, PrimeMeridianIsAddedAndRemoved) {
    DatumRec paris, ntf;
    DatumLookup(1002, &paris);
    DatumLookup(107, &ntf);
    EllipsoidParams e;
    EllipsoidLookup(30, &e);
    // The same datum apart from the meridian: only the meridian moves.
    DPoint p{0, 46}, out;
    DatumShiftGeneral(&p, &paris, &e, &out, &ntf, &e, 1);
    EXPECT_NEAR(out.x, 2.337229166667, 1e-12);
    EXPECT_NEAR(out.y, 46, 1e-12);
}

TEST(DatumShift, RectangleShiftOfIdenticalDatums) {
    DatumRec d;
    DatumLookup(62, &d);
    EllipsoidParams e;
    EllipsoidLookup(7, &e);
    DRect r{-90, 45, -100, 30}, out;
    DatumShiftRect(&r, &d, &e, &out, &d, &e);
    EXPECT_DOUBLE_EQ(out.x1, -100);
    EXPECT_DOUBLE_EQ(out.x2, -90);
    EXPECT_DOUBLE_EQ(out.y1, 30);
    EXPECT_DOUBLE_EQ(out.y2, 45);
}

// End to end through a transform: UTM 31 north on WGS 84 to the British
// National Grid on OSGB 36, against the same chain in PROJ with the rigorous
// geocentric translation (the abridged shift accounts for the tolerance).
TEST(DatumShift, TransformUtmToBritishNationalGrid) {
    ProjParams utm, bng;
    CSysParamsClear(&utm);
    DatumLookup(104, &utm.datum);
    utm.units = 7;
    utm.params[0] = 3;
    utm.params[2] = 0.9996;
    utm.params[3] = 500000;
    CSysParamsClear(&bng);
    DatumLookup(79, &bng.datum);
    bng.units = 7;
    const double b[5] = {-2, 49, 0.9996012717, 400000, -100000};
    for (int i = 0; i < 5; ++i) bng.params[i] = b[i];
    CoordSysRec a, c;
    CSysInitScaled(&a, 8, &utm, 1, 1, 0, 0);
    CSysInitScaled(&c, 8, &bng, 1, 1, 0, 0);
    CoordTransform t;
    MakeTransform(&t, &a, &c);
    csystest::GeoOracle oracle;
    ASSERT_TRUE(oracle.Pipeline(
        "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=WGS84 +step +proj=cart +ellps=WGS84 "
        "+step +proj=helmert +x=-375 +y=111 +z=-431 +step +inv +proj=cart +ellps=airy "
        "+step +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy"));
    const DPoint pts[3] = {{300000, 5700000}, {400000, 5650000}, {250000, 5800000}};
    DPoint out[3];
    XformDoubles(&t, pts, out, 3);
    for (int i = 0; i < 3; ++i) {
        double x, y;
        ASSERT_TRUE(oracle.Trans(pts[i].x, pts[i].y, &x, &y));
        EXPECT_LT(std::hypot(out[i].x - x, out[i].y - y), 2.5) << i;
    }
}

namespace {

// Every mesh shifts by 10" of latitude and -12" of longitude.
Flag16 ConstantMesh(void*, std::int32_t, double* lat, double* lon) {
    *lat = 10;
    *lon = -12;
    return 1;
}

}  // namespace

// DatumShift routes Tokyo <-> JGD2000 through the Japanese grid; outside the
// grid the Tokyo side is the fixed regional record, whatever its own values.
TEST(DatumShift, JapaneseGridBranch) {
    JgdMeshSource src = {nullptr, ConstantMesh, nullptr};
    JgdGridState* state = nullptr;
    ASSERT_TRUE(JgdGridOpenWithSource(&src, &state));
    DatumRec tokyo, wgs, regional;
    DatumLookup(97, &tokyo);
    DatumLookup(104, &wgs);
    DatumLookup(1015, &regional);
    EllipsoidParams te, we;
    EllipsoidLookup(10, &te);
    EllipsoidLookup(28, &we);
    const DPoint pts[2] = {{139.7, 35.7}, {110, 35}};  // Tokyo; west of the grid
    DPoint out[2];
    DatumShift(pts, &tokyo, &te, out, &wgs, &we, 2);
    EXPECT_NEAR(out[0].x, 139.7 - 12.0 / 3600, 1e-12);
    EXPECT_NEAR(out[0].y, 35.7 + 10.0 / 3600, 1e-12);
    DPoint want;
    DatumShiftGeneral(&pts[1], &regional, &te, &want, &wgs, &we, 1);
    EXPECT_EQ(out[1].x, want.x);
    EXPECT_EQ(out[1].y, want.y);
    // And back.
    DPoint back;
    DatumShift(&out[0], &wgs, &we, &back, &tokyo, &te, 1);
    EXPECT_NEAR(back.x, 139.7, 1e-9);
    EXPECT_NEAR(back.y, 35.7, 1e-9);
    JgdGridClose(state);
    EXPECT_EQ(JgdGridActive(), nullptr);
    // Without the grid the datum's own three parameters apply.
    DatumShift(pts, &tokyo, &te, out, &wgs, &we, 1);
    DatumShiftGeneral(pts, &tokyo, &te, &want, &wgs, &we, 1);
    EXPECT_EQ(out[0].x, want.x);
}
