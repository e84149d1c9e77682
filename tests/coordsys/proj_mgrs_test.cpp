// Military grid references: zones, letters, digits, parsing and the round
// trip through both grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coordsys/mgrs.h"
#include "tests/coordsys/proj_oracle.h"

namespace {

const double kD2R = 3.141592653589793 / 180;

CoordSysRec Wgs84LonLat() {
    ProjParams p;
    CSysParamsDefault(&p);
    p.datum.ellipsoid = 28;
    CoordSysRec rec;
    CSysInit(&rec, 1, &p);
    return rec;
}

std::string Format(double lon, double lat, int precision = 5) {
    CoordSysRec geo = Wgs84LonLat();
    char buf[kMgrsBufferSize];
    FormatGridReference(lon, lat, &geo, 13, precision, buf);
    return buf;
}

TEST(Mgrs, ZonesIncludingNorwayAndSvalbard) {
    struct {
        double lon, lat;
        long zone;
    } cases[] = {{3.5, 60, 32}, {10, 75, 33},   {2, 60, 31},     {-77, 38.9, 18}, {179.9, 0, 60},
                 {-180, 10, 1}, {0.5, -30, 31}, {-0.5, -30, 30}, {40, 73, 37},    {25, 80, 35}};
    for (auto c : cases) {
        long zone;
        char hemi;
        double fn, cm;
        UtmZoneForPoint(c.lat * kD2R, c.lon * kD2R, &zone, &hemi, &fn, &cm, 0);
        EXPECT_EQ(zone, c.zone) << c.lon << ", " << c.lat;
        EXPECT_EQ(hemi, c.lat < 0 ? 'S' : 'N');
        EXPECT_EQ(fn, c.lat < 0 ? 10000000.0 : 0.0);
    }
}

TEST(Mgrs, KnownReferences) {
    // Washington Monument: UTM 18N 323487 E, 4306479 N.
    ProjOracle utm18("+proj=utm +zone=18 +ellps=WGS84");
    DPoint ll = utm18.Inv(323487.2, 4306479.3);
    EXPECT_EQ(Format(ll.x, ll.y), "18SUJ2348706479");
    EXPECT_EQ(Format(ll.x, ll.y, 2), "18SUJ2306");
    EXPECT_EQ(Format(ll.x, ll.y, 0), "18SUJ");
    // The poles of the polar grids.
    EXPECT_EQ(Format(0, 90), "ZAH0000000000");
    EXPECT_EQ(Format(0, -90), "BAN0000000000");
}

TEST(Mgrs, DigitsRoundOnlyExactHalvesToEven) {
    char buf[kMgrsBufferSize];
    // Exact half: 1.5 rounds up (odd), 2.5 stays (even).
    UtmFormatMgrs(18, 40, 415000, 4525000, 1, buf);
    EXPECT_EQ(std::string(buf).substr(5), "22");
    UtmFormatMgrs(18, 40, 415000.00001, 4524999.99999, 1, buf);
    EXPECT_EQ(std::string(buf).substr(5), "22");
    UtmFormatMgrs(18, 40, 425000.00001, 4514999.99999, 1, buf);
    EXPECT_EQ(std::string(buf).substr(5), "31");
    // Precision 0: no digits below half the square, digit 1 above.
    UtmFormatMgrs(18, 40, 420000, 4520000, 0, buf);
    EXPECT_EQ(std::string(buf).size(), 5u);
    UtmFormatMgrs(18, 40, 460000, 4560000, 0, buf);
    EXPECT_EQ(std::string(buf).substr(5), "11");
    UtmFormatMgrs(18, 40, 412345.6, 4567890.4, 5, buf);
    EXPECT_EQ(std::string(buf).substr(5), "1234667890");
    UtmFormatMgrs(18, 40, 499999.7, 4599999.7, 5, buf);
    EXPECT_EQ(std::string(buf).substr(5), "0000000000");
    // A value that would round into the next square keeps the field width.
    UtmFormatMgrs(18, 40, 496000, 4500000, 1, buf);
    EXPECT_EQ(std::string(buf).substr(5), "90");
    // A northing of exactly 10,000,000 is lettered as 9,999,999.
    char a[kMgrsBufferSize], b[kMgrsBufferSize];
    UtmFormatMgrs(33, -0.0001, 500000, 10000000, 5, a);
    UtmFormatMgrs(33, -0.0001, 500000, 9999999, 5, b);
    EXPECT_EQ(std::string(a).substr(0, 5), std::string(b).substr(0, 5));
}

TEST(Mgrs, LongitudeJustBeyondTheAntimeridianIsRounded) {
    EXPECT_EQ(Format(180.000005, 10).substr(0, 2), "01");
    EXPECT_EQ(Format(180.000005, 10), Format(180, 10));
    EXPECT_EQ(Format(-180.000005, 10), Format(-180, 10));
}

TEST(Mgrs, ParseErrors) {
    CoordSysRec geo = Wgs84LonLat();
    const char* bad[] = {
        "123UJ2348706479",    // three zone digits
        "61SUJ2348706479",    // zone beyond 60
        "18SU2348706479",     // two letters
        "18SUJK2348706479",   // four letters
        "18SUJ234870647",     // odd digit count
        "18SUJ234870647912",  // more than ten digits
        "18SIJ2348706479",    // I
        "18SUO2348706479",    // O
        "32XAA0000000000",    // no band X in zone 32
        "18SAJ2348706479",    // column outside the zone's set
        "18SUW2348706479",    // row above V
        "18AUJ2348706479",    // a polar letter as UTM band
        "18SUL0000000000",    // lies north of band S
        "ADN0000000000",      // UPS column D
        "AJZ0000000000",      // UPS south-west row beyond Z is fine ... see below
        "YJQ0000000000",      // UPS north row above P
        "CJN0000000000",      // C is no polar letter
    };
    for (const char* t : bad) {
        DPoint p = {0, 0};
        int r = ParseGridReference(t, &geo, 13, &p);
        if (std::string(t) == "AJZ0000000000") {
            EXPECT_EQ(r, 0) << t;
            continue;
        }
        EXPECT_NE(r, 0) << t;
    }
}

TEST(Mgrs, PolarAndZonedTextsDecodeThroughTheirGrids) {
    CoordSysRec ups = ProjTestRec(20, 28, {0, -90, 0.994, 2000000, 2000000});
    DPoint p;
    // South-east polar zone, column P: the ninth square east of the pole.
    ASSERT_EQ(ParseGridReference("BPN0000000000", &ups, 7, &p), 0);
    EXPECT_NEAR(p.x, 2900000, 1e-3);
    EXPECT_NEAR(p.y, 2000000, 1e-3);
    char buf[kMgrsBufferSize];
    UpsFormatMgrs(2, 2900000, 2000000, 5, buf);
    EXPECT_STREQ(buf, "BPN0000000000");
    CoordSysRec utm = ProjTestRec(8, 28, {-75, 0, 0.9996, 500000, 0});
    ASSERT_EQ(ParseGridReference("  18suj2348706479 trailing", &utm, 7, &p), 0);
    EXPECT_NEAR(p.x, 323487, 1e-3);
    EXPECT_NEAR(p.y, 4306479, 1e-3);
}

TEST(Mgrs, FormatThenParseRoundTripsAcrossTheGlobe) {
    CoordSysRec geo = Wgs84LonLat();
    int checked = 0;
    for (double lat = -89.5; lat <= 89.5; lat += 6.1) {
        for (double lon = -179.5; lon <= 179.5; lon += 13.7) {
            char buf[kMgrsBufferSize];
            FormatGridReference(lon, lat, &geo, 13, 5, buf);
            DPoint p;
            ASSERT_EQ(ParseGridReference(buf, &geo, 13, &p), 0) << buf << " " << lon << ", " << lat;
            // Five digits truncate to the metre: the parsed corner is within
            // about 1.5 m of the point.
            double dy = (p.y - lat) * 111000;
            double dx = std::remainder(p.x - lon, 360.0) * 111000 * std::cos(lat * kD2R);
            EXPECT_LT(std::hypot(dx, dy), 1.5) << buf << " " << lon << ", " << lat;
            ++checked;
        }
    }
    EXPECT_GT(checked, 700);
}

TEST(Mgrs, ParseReturnsPointsOnTheTargetDatum) {
    // NAD 27 longitude/latitude: formatting shifts to WGS 84, parsing shifts back.
    ProjParams par;
    CSysParamsDefault(&par);
    DatumLookup(62, &par.datum);
    CoordSysRec nad27;
    CSysInit(&nad27, 1, &par);
    char buf[kMgrsBufferSize];
    FormatGridReference(-100.25, 40.5, &nad27, 13, 5, buf);
    EXPECT_NE(std::string(buf), Format(-100.25, 40.5));  // the datums differ by tens of metres
    DPoint p;
    ASSERT_EQ(ParseGridReference(buf, &nad27, 13, &p), 0);
    EXPECT_NEAR(p.x, -100.25, 2e-5);
    EXPECT_NEAR(p.y, 40.5, 2e-5);
}

}  // namespace
