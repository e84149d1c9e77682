/*
 * Fixes the expected results of the unit functions: factors between length and area units, the
 * short names and their parsing, and the conversion of points between degrees and projected units.
 * The last of these needs an initialised record, because it runs through the projection. Codes
 * that are out of range or do not fit together are covered too.
 */
#include "coordsys/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "core/basics.h"
#include "geometry/rect.h"

TEST(Units, Conversions) {
    // The survey foot is defined by the ratio 1200 / 3937, so 3937 feet give 1200 metres without
    // rounding.
    const struct {
        int from, to;
        double value, expected;
    } cases[] = {
        {kUnitMile, kUnitKilometre, 1, 1.609344},
        {kUnitFoot, kUnitMetre, 1, 0.3048},
        {kUnitSurveyFoot, kUnitMetre, 3937, 1200},
        {kUnitDegree, kUnitMetre, 1, 111194.87428468118},
        {kUnitSquareMile, 28, 1, 640},         // acres
        {29, kUnitSquareMetre, 1, 10000},      // hectare
        {kUnitMetre, kUnitSquareMetre, 5, 5},  // length against area: unchanged
        {40, kUnitMetre, 5, 5},                // invalid code: unchanged
        {kUnitMetre, -1, 5, 5},
    };
    for (const auto& c : cases) {
        double out;
        // The target comes first: result, target unit, value, source unit.
        UnitsConvert(&out, c.to, c.value, c.from);
        EXPECT_NEAR(out, c.expected, 1e-9 * std::fabs(c.expected)) << c.from << "->" << c.to;
    }
    EXPECT_EQ(UnitAreaUnit(kUnitMetre), kUnitSquareMetre);
    EXPECT_EQ(UnitAreaUnit(31), 34);
    // An unknown length code falls back to square miles.
    EXPECT_EQ(UnitAreaUnit(99), kUnitSquareMile);
    EXPECT_TRUE(UnitIsLinear(32));
    EXPECT_FALSE(UnitIsLinear(33));
    EXPECT_FALSE(UnitIsLinear(38));
}

TEST(Units, ShortNames) {
    char buf[16];
    ASSERT_TRUE(UnitShortName(kUnitMetre, buf, sizeof buf));
    EXPECT_STREQ(buf, "m");
    EXPECT_FALSE(UnitShortName(38, buf, sizeof buf));
    // Every code must survive the trip to its name and back, which also proves that no two units
    // share a short name.
    for (int u = 0; u < kUnitCount; ++u) {
        ASSERT_TRUE(UnitShortName(u, buf, sizeof buf));
        std::int16_t back = -1;
        ASSERT_TRUE(UnitParseShortName(buf, &back)) << buf;
        EXPECT_EQ(back, u) << buf;
    }
    std::int16_t u;
    // Parsing ignores case and surrounding blanks.
    EXPECT_TRUE(UnitParseShortName(" KM ", &u));
    EXPECT_EQ(u, kUnitKilometre);
    EXPECT_FALSE(UnitParseShortName("furlong", &u));
    EXPECT_FALSE(UnitParseShortName("", &u));
}

TEST(Units, PointsThroughDegrees) {
    ProjParams p;
    CSysParamsClear(&p);
    DatumLookup(104, &p.datum);
    p.units = kUnitMetre;
    p.params[0] = 3;
    p.params[2] = 0.9996;
    p.params[3] = 500000;
    CoordSysRec rec;
    CSysInit(&rec, 8, &p);
    // On the central meridian at the equator only the false easting remains: 500000 m, or 500 km.
    const DPoint ll{3, 0};
    DPoint km;
    PointConvertUnits(&km, kUnitKilometre, &ll, kUnitDegree, &rec);
    EXPECT_NEAR(km.x, 500, 1e-9);
    EXPECT_NEAR(km.y, 0, 1e-9);
    DPoint back;
    PointConvertUnits(&back, kUnitDegree, &km, kUnitKilometre, &rec);
    EXPECT_NEAR(back.x, 3, 1e-9);
    // Equal units are still not a plain copy: the values are limited to 360 and -90. Input and
    // output may be the same point.
    DPoint same{400, -95};
    PointConvertUnits(&same, kUnitDegree, &same, kUnitDegree, &rec);
    EXPECT_EQ(same.x, 360);
    EXPECT_EQ(same.y, -90);
}
