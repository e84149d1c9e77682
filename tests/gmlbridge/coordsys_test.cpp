// The GML library's coordinate-system objects: the class of each projection
// type, the numeric parameter list and its errors, srsName texts (the forms
// servers send and hostile ones), units, and the base operations' edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

#include "coordsys/projection.h"
#include "gmlbridge/base/proptree.h"
#include "gmlbridge/coordsys/projections.h"
#include "tests/gmlbridge/coordsystest.h"

namespace {

using CsObjectsTest = GmlCoordSysTest;

struct ClassCase {
    int type;
    const char* list;
    const std::type_info& cls;
};

// Families share a class: types 3 and 19 are both Lambert conic, 8 and 24 both transverse
// Mercator, 5 and 28 both azimuthal equidistant. The class alone does not identify the type, so
// the number is checked as well.
TEST_F(CsObjectsTest, EachTypeHasTheClassOfItsFamilyOverTheProgramsRoutines) {
    const ClassCase cases[] = {
        {0, "0,7", typeid(NonEarthCoordSys)},
        {1, "1,104", typeid(LonLatCoordSys)},
        {2, "2,104,7,0,30", typeid(CylEqualAreaCoordSys)},
        {3, "3,104,7,0,40,30,50,0,0", typeid(LambertConicCoordSys)},
        {4, "4,104,7,0,45,90", typeid(LambertAzimuthalCoordSys)},
        {5, "5,104,7,0,45,90", typeid(AzimuthalEquidistantCoordSys)},
        {6, "6,104,7,0,40,30,50,0,0", typeid(EquidistantConicCoordSys)},
        {7, "7,104,7,10,45,30,0.9996,0,0", typeid(HotineObliqueCoordSys)},
        {8, "8,104,7,9,0,0.9996,500000,0", typeid(TransverseMercatorCoordSys)},
        {9, "9,104,7,0,40,30,50,0,0", typeid(AlbersCoordSys)},
        {10, "10,104,7,0", typeid(MercatorCoordSys)},
        {11, "11,104,7,0", typeid(MillerCoordSys)},
        {12, "12,104,7,0", typeid(RobinsonCoordSys)},
        {13, "13,104,7,0", typeid(MollweideCoordSys)},
        {14, "14,104,7,0", typeid(EckertIVCoordSys)},
        {15, "15,104,7,0", typeid(EckertVICoordSys)},
        {16, "16,104,7,0", typeid(SinusoidalCoordSys)},
        {17, "17,104,7,0", typeid(GallCoordSys)},
        {18, "18,31,7,173,-41,2510000,6023150", typeid(NZMapGridCoordSys)},
        {19, "19,110,7,4.3569397222,90,49.8333333333,51.1666666667,150000.01256,5400088.4378",
         typeid(LambertConicCoordSys)},
        {20, "20,104,7,5,52,0.9999,155000,463000", typeid(StereographicCoordSys)},
        {24, "24,104,7,21,0,1,1500000,0", typeid(TransverseMercatorCoordSys)},
        {25, "25,1003,7,7.4395833333,46.9524055555,0,0", typeid(SwissObliqueCoordSys)},
        {26, "26,104,7,0,30", typeid(MercatorCoordSys)},
        {27, "27,104,7,0,0,0,0", typeid(PolyconicCoordSys)},
        {28, "28,104,7,0,90,90", typeid(AzimuthalEquidistantCoordSys)},
        {29, "29,74,7,-100,45,180", typeid(LambertAzimuthalCoordSys)},
        {30, "30,104,7,-61,10,0,0", typeid(CassiniCoordSys)},
        {31, "31,104,7,5,52,0.9999,155000,463000", typeid(DoubleStereographicCoordSys)},
    };
    for (const ClassCase& c : cases) {
        CoordSysPtr cs = CsList(c.list);
        // This has to stop the test and not merely record a failure, because all the following
        // lines use the object.
        ASSERT_NE(cs, nullptr) << c.list;
        EXPECT_EQ(cs->GetType(), c.type);
        EXPECT_TRUE(typeid(*cs) == c.cls) << c.list;
        // The class computes the routines the program's table names for the type.
        const ProjRoutines* r = ProjRoutinesForType(static_cast<std::int16_t>(c.type));
        EXPECT_EQ(cs->Record().forward, r->forward) << c.list;
        EXPECT_EQ(cs->Record().inverse, r->inverse) << c.list;
        // One degree from the projection's own origin longitude keeps the point close to where
        // each system is meant to be used, whatever meridian its list names.
        const DPoint p{cs->GetOriginLongitude() + 1, 10};
        DPoint viaClass, viaRoutine;
        // Both paths must end in the same routine with the same record, so the results are
        // compared exactly and without a tolerance.
        cs->Forward(&p, &viaClass, 1);
        r->forward(&p, &viaRoutine, &cs->Record(), 1);
        EXPECT_EQ(viaClass.x, viaRoutine.x) << c.list;
        EXPECT_EQ(viaClass.y, viaRoutine.y) << c.list;
        // A clone is the same system.
        CoordSysPtr clone(cs->Clone());
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(cs->Equals(clone.get())) << c.list;
        EXPECT_TRUE(typeid(*clone) == c.cls);
    }
    // The regional grids need polynomial tables that neither deliverable holds.
    for (const char* regional :
         {"21,28,7,9,0,0.9996,500000,0", "22,28,7,12,0,0.9996,500000,0", "23,28,7,15,0,0.9996,500000,0"})
        EXPECT_EQ(CsList(regional), nullptr) << regional;
    // The refused regional lists must fail silently too, since the count covers them together with
    // the accepted ones.
    EXPECT_EQ(UtilErrorListCount(), 0);
}

TEST_F(CsObjectsTest, ListsParseAsTheGrammarSays) {
    // The order is type, datum, units, then the projection's parameters. Type 3 uses six of these,
    // which makes nine values, so the tenth is left alone and consumed says 9.
    const double nine[] = {3, 74, 8, -90, 42, 42.7333333333, 44.0666666667, 1968500, 0, 77};
    std::int32_t type = -1;
    CoordSysParamBlock block;
    DRect bounds{9, 9, 9, 9};
    // Preset to true so that the call is seen to clear it. The rectangle, in contrast, keeps its
    // old values when the list has no bounds.
    bool hasBounds = true;
    int consumed = 0;
    ASSERT_TRUE(CoordSysParseNumericList(nine, 10, &type, &block, &bounds, &hasBounds, &consumed));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(consumed, 9);
    EXPECT_FALSE(hasBounds);
    EXPECT_EQ(bounds.x1, 9);
    EXPECT_EQ(block.units, 8);
    EXPECT_EQ(block.params[5], 0);
    DatumRec nad83;
    DatumLookup(74, &nad83);
    EXPECT_TRUE(DatumRecEqual(&block.datum, &nad83));

    const double lonLat[] = {1, 104};
    ASSERT_TRUE(CoordSysParseNumericList(lonLat, 2, &type, &block, nullptr, &hasBounds, &consumed));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(block.axis, 2);

    // Adding 1000 to the type announces an affine: its unit, then six coefficients. Here x' = 2x +
    // 100 and y' = 4y - 50, so the inverse is x = 0.5x' - 50 and y = 0.25y' + 12.5, stored in the
    // same order as the forward form.
    const double affine[] = {1001, 104, 7, 2, 0, 100, 0, 4, -50};
    ASSERT_TRUE(CoordSysParseNumericList(affine, 9, &type, &block, nullptr, nullptr, nullptr));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(block.affineFlags & 1, 1);
    EXPECT_EQ(block.affineUnits, 7);
    EXPECT_DOUBLE_EQ(block.affineInv[0], 0.5);
    EXPECT_DOUBLE_EQ(block.affineInv[2], -50);
    EXPECT_DOUBLE_EQ(block.affineInv[4], 0.25);
    EXPECT_DOUBLE_EQ(block.affineInv[5], 12.5);

    // Adding 2000 announces four bounds at the end. They may come in any order of corners:
    // 10,20,0,5 is stored as 0,5 to 10,20.
    const double bounded[] = {2001, 104, 10, 20, 0, 5};
    ASSERT_TRUE(CoordSysParseNumericList(bounded, 6, &type, &block, &bounds, &hasBounds, &consumed));
    EXPECT_TRUE(hasBounds);
    EXPECT_EQ(consumed, 6);
    EXPECT_EQ(bounds.x1, 0);
    EXPECT_EQ(bounds.y1, 5);
    EXPECT_EQ(bounds.x2, 10);
    EXPECT_EQ(bounds.y2, 20);

    // The affine comes before the bounds.
    const double both[] = {3001, 104, 7, 1, 0, 0, 0, 1, 0, -1, -2, 3, 4};
    ASSERT_TRUE(CoordSysParseNumericList(both, 13, &type, &block, &bounds, &hasBounds, &consumed));
    EXPECT_EQ(consumed, 13);
    // The 13 values are the type and datum, seven for the affine and four for the bounds. Reading
    // the bounds first would take the unit 7 for a coordinate.
    EXPECT_EQ(block.affineUnits, 7);
    EXPECT_EQ(bounds.x1, -1);
    EXPECT_EQ(bounds.y2, 4);

    // The type is cut to a whole number and not rounded, so 3.7 is type 3 and not 4.
    const double fraction[] = {3.7, 104, 7, 0, 40, 30, 50, 0, 0};
    ASSERT_TRUE(CoordSysParseNumericList(fraction, 9, &type, &block, nullptr, nullptr, nullptr));
    EXPECT_EQ(type, 3);

    // Both markers of a custom datum read the same nine values.
    const double m999[] = {1, 999, 28, 1, 2, 3, 4, 5, 6, 7, 8};
    const double m9999[] = {1, 9999, 28, 1, 2, 3, 4, 5, 6, 7, 8};
    CoordSysParamBlock b999, b9999;
    ASSERT_TRUE(CoordSysParseNumericList(m999, 11, &type, &b999, nullptr, nullptr, &consumed));
    // Eleven values are the type, the marker, the ellipsoid and eight numbers. The last of them is
    // the prime meridian.
    EXPECT_EQ(consumed, 11);
    ASSERT_TRUE(CoordSysParseNumericList(m9999, 11, &type, &b9999, nullptr, nullptr, nullptr));
    EXPECT_TRUE(DatumRecEqual(&b999.datum, &b9999.datum));
    EXPECT_EQ(b999.datum.ellipsoid, 28);
    EXPECT_EQ(b999.datum.primeMeridian, 8);
    // Built-in datum numbers are not one unbroken range: 152 is accepted and 153, in the next
    // test, is not, while 1000 and 1016 are valid again.
    for (int datum : {152, 1000, 1016}) {
        const double v[] = {1, static_cast<double>(datum)};
        EXPECT_TRUE(CoordSysParseNumericList(v, 2, &type, &block, nullptr, nullptr, nullptr)) << datum;
    }
    EXPECT_EQ(UtilErrorListCount(), 0);

    // A list that ends early fails without an error.
    const double early[] = {3, 74, 8, -90};
    EXPECT_FALSE(CoordSysParseNumericList(early, 4, &type, &block, nullptr, nullptr, nullptr));
    EXPECT_EQ(UtilErrorListCount(), 0);
}

// The reported number is the one looked up, not the one typed: 1999 is 999 with an affine
// announced, so the message says 999. In the last row the affine has determinant 1 * 4 - 2 * 2 =
// 0, so it has no inverse and no single number to report.
TEST_F(CsObjectsTest, BadListsReportTheirCodeAndNumber) {
    struct BadList {
        std::vector<double> values;
        int code;
        const char* insert;
    };
    const BadList cases[] = {
        {{32, 104}, 302, "32"},
        {{999, 104}, 302, "999"},
        {{1999, 104}, 302, "999"},
        {{-1, 104}, 302, "-1"},
        {{1, 9999, 53, 0, 0, 0, 0, 0, 0, 0, 0}, 301, "53"},
        {{1, 153}, 303, "153"},
        {{1001, 104, 7, 1, 2, 0, 2, 4, 0}, 304, ""},
    };
    for (const BadList& c : cases) {
        // Cleared for each row, so that entry 0 is the error of that row and the count of one
        // holds.
        UtilErrorListClear();
        // The odd start values of type, hasBounds and consumed show whether a failed call wrote to
        // them.
        std::int32_t type = 77;
        CoordSysParamBlock block;
        bool hasBounds = true;
        int consumed = 55;
        EXPECT_FALSE(CoordSysParseNumericList(c.values.data(), static_cast<int>(c.values.size()), &type,
                                              &block, nullptr, &hasBounds, &consumed));
        const auto errors = GmlListedErrors();
        ASSERT_EQ(errors.size(), 1u) << c.code;
        EXPECT_EQ(errors[0].code, c.code);
        EXPECT_EQ(errors[0].insert, c.insert);
        EXPECT_EQ(UtilErrorListSeverity(0), 4);
        // The outputs the caller keeps are untouched.
        EXPECT_TRUE(hasBounds);
        EXPECT_EQ(consumed, 55);
        // Only an unknown type is sure to leave this output alone. The other failures come after
        // the type has been recognised, so no promise is checked for them.
        if (c.code == 302) {
            EXPECT_EQ(type, 77);
        }
    }
    // The texts are the library's own.
    EXPECT_NE(std::string(UtilErrorListFormatEntry(0)).find("cannot be inverted"), std::string::npos);
}

TEST_F(CsObjectsTest, ListTextsReadTheirFirstThirtyNumbersOnly) {
    // A blank after a comma and empty items are skipped.
    CoordSysPtr a = CsList("8, 1001,,7,15,0,1,3500000,0");
    CoordSysPtr b = CsList("8,1001,7,15,0,1,3500000,0");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Equals(b.get()));
    // This makes 42 items. Type 1 needs only two of them, and the surplus is ignored.
    std::string many = "1,104";
    for (int i = 0; i < 40; ++i) many += ",5";
    EXPECT_NE(CsList(many.c_str()), nullptr);
    // The 31st item is not read, so it may be anything.
    std::string thirty = "1,104";
    // The first two items and these 28 fill the thirty that are read, so the x added below is the
    // 31st.
    for (int i = 0; i < 28; ++i) thirty += ",0";
    EXPECT_NE(CsList((thirty + ",x").c_str()), nullptr);
    // Within the first thirty, an item that is not one number fails the list.
    for (const char* bad : {"1,104x", "1,1 04", "1,nan", "1,inf", "x", "", ",,,", "1,0x68"})
        EXPECT_EQ(CsList(bad), nullptr) << bad;
    // The clause form.
    CoordSysPtr clause(CoordSysFromClauseText(" CoordSys\t1,104", false));
    ASSERT_NE(clause, nullptr);
    EXPECT_EQ(CsText(clause.get()), "1,104");
    for (const char* bad : {"coordsys", "coordsys ", "coordsys  \t", "coordsysx 1,104", "1,104", ""})
        EXPECT_EQ(CoordSysPtr(CoordSysFromClauseText(bad, false)), nullptr) << bad;
}

// The second argument of CsList asks for bounds. A list that carries none then gets those of its
// type, 0 to 10 for the plane.
TEST_F(CsObjectsTest, BoundsComeFromTheListOrTheTypesDefault) {
    CoordSysPtr plane = CsList("0,7", true);
    ASSERT_NE(plane, nullptr);
    DRect b;
    plane->GetBounds(&b, 7);
    EXPECT_NEAR(b.x1, 0, 1e-7);
    EXPECT_NEAR(b.y1, 0, 1e-7);
    EXPECT_NEAR(b.x2, 10, 1e-7);
    EXPECT_NEAR(b.y2, 10, 1e-7);
    CoordSysPtr own = CsList("2001,104,-10,-20,30,40", true);
    // Bounds pass through the integer scaling, so they come back close to the given numbers but
    // not exactly equal, hence the tolerance.
    own->GetBounds(&b, 13);
    EXPECT_NEAR(b.x1, -10, 1e-6);
    EXPECT_NEAR(b.y2, 40, 1e-6);
    // The list's bounds are written back (2000 added); the default ones are not.
    EXPECT_EQ(CsText(own.get(), true), "2001,104,-10,-20,30,40");
    EXPECT_EQ(CsText(CsList("1,104", true).get(), true), "1,104");
    DRect def;
    CoordSysParamBlock block;
    CoordSysParamBlockDefault(&block);
    // Default bounds can be asked for by type number without creating a system. Type 21 therefore
    // has them although no object of that type can be built.
    CoordSysDefaultBoundsForType(0, &block, &def);
    EXPECT_EQ(def.x2, 10);
    CoordSysDefaultBoundsForType(21, &block, &def);
    EXPECT_EQ(def.x1, 0);
    EXPECT_EQ(def.y2, 10);
}

struct SrsCase {
    const char* text;
    const char* list;  // nullptr: no system
};

// Each accepted name is compared through the list written back from the system, so different
// spellings of one system must end in the same text. In the URN form the version may be empty or
// digits, a dot and digits, but its colon is required: with a single colon 4326 would stand in the
// version's place. The web form has to match to the letter, so the https spelling gives none.
TEST_F(CsObjectsTest, SrsNamesInTheFormsServersSend) {
    const SrsCase cases[] = {
        {"orvane:coordsys 1,104", "1,104"},
        {"ORVANE:COORDSYS 1,104", "1,104"},
        {"orvane:coordsys\n8,104,7,-177,0,0.9996,500000,0", "8,104,7,-177,0,0.9996,500000,0"},
        {"EPSG:4326", "1,104"},
        {"epsg:27700", "8,79,7,-2,49,0.9996012717,400000,-100000"},
        {" EPSG:4326 ", "1,104"},
        {"::EPSG:4326", "1,104"},
        {"urn:ogc:def:crs:EPSG::4326", "1,104"},
        {"URN:OGC:DEF:CRS:EPSG:6.6:27700", "8,79,7,-2,49,0.9996012717,400000,-100000"},
        {"http://www.opengis.net/gml/srs/epsg.xml#4326", "1,104"},
        {"SRID:8307", "1,104"},
        {"SRID:524288", "1,33"},
        // Codes below 1, words, signs, trailing text and other forms give none.
        {"EPSG:0", nullptr},
        {"EPSG:-4326", nullptr},
        {"EPSG:+4326", nullptr},
        {"EPSG:word", nullptr},
        {"EPSG:4326abc", nullptr},
        {"EPSG:43 26", nullptr},
        {"EPSG:", nullptr},
        {"EPSG", nullptr},
        {"EPSG:99999999999999999999", nullptr},
        {"EPSG:4208", nullptr},
        {"SRID:41008", nullptr},
        {"urn:ogc:def:crs:EPSG::", nullptr},
        {"urn:ogc:def:crs:OGC:1.3:CRS84", nullptr},
        {"urn:ogc:def:crs:EPSG:x:4326", nullptr},
        {"urn:ogc:def:crs:EPSG:6.:4326", nullptr},
        {"urn:ogc:def:crs:EPSG:.6:4326", nullptr},
        {"urn:ogc:def:crs:EPSG:6..6:4326", nullptr},
        {"urn:ogc:def:crs:EPSG:4326", nullptr},
        {"http://www.opengis.net/gml/srs/epsg.xml#", nullptr},
        {"https://www.opengis.net/gml/srs/epsg.xml#4326", nullptr},
        {"orvane:coordsys ", nullptr},
        {"orvane:coordsys", nullptr},
        {"orvane:", nullptr},
        {"orvane:coordsys 32,104", nullptr},
        {"CRS:84", nullptr},
        {"4326", nullptr},
        {"", nullptr},
        {":", nullptr},
        {":::", nullptr},
    };
    for (const SrsCase& c : cases) {
        CoordSysPtr cs(ParseSrsName(c.text, false));
        // A refused name must give no system at all and not a default one, so that the caller can
        // tell it was not understood.
        if (!c.list) {
            EXPECT_EQ(cs, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(cs, nullptr) << c.text;
        EXPECT_EQ(CsText(cs.get()), c.list) << c.text;
    }
    EXPECT_EQ(ParseSrsName(nullptr, false), nullptr);
    // With the bounds flag a code's system has its type's default bounds
    // (-1000 .. 1000 degrees for longitude/latitude: a millionth of a degree).
    CoordSysPtr bounded(ParseSrsName("EPSG:4326", true));
    ASSERT_NE(bounded, nullptr);
    double sx = 0, sy = 0;
    // The range from -1000 to 1000 degrees times 1e6 gives -1e9 to 1e9, which fits a 32-bit
    // integer.
    bounded->GetStorageParams(nullptr, nullptr, &sx, &sy, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(sx, 1e6);
    EXPECT_DOUBLE_EQ(sy, 1e6);
}

// Collects texts that are very long, full of separators or out of range. Each one has to end in
// null, whether by a failed number, an unknown code or a list that cannot be used.
TEST_F(CsObjectsTest, HostileSrsNamesGiveNone) {
    std::string digits(100000, '7');
    std::string commas = "orvane:coordsys " + std::string(100000, ',');
    std::string numbers = "orvane:coordsys 3";
    for (int i = 0; i < 20000; ++i) numbers += ",1e308";
    std::string longItem = "orvane:coordsys 1," + std::string(5000, '1');
    std::string binary;
    // Starts at 1 because a zero byte would end the C string and hide the rest.
    for (int c = 1; c < 256; ++c) binary += static_cast<char>(c);
    const std::string texts[] = {"EPSG:" + digits,
                                 "urn:ogc:def:crs:EPSG:" + std::string(50000, '.') + ":4326",
                                 commas,
                                 numbers,
                                 longItem,
                                 binary,
                                 "EPSG:" + binary,
                                 "orvane:coordsys 1,9999,99,1,2,3,4,5,6,7,8",
                                 "orvane:coordsys 1001,104,7,0,0,0,0,0,0"};
    for (const std::string& t : texts) {
        // The result is wrapped so that a system created by mistake is freed. The message shows
        // only the first 40 characters, as some of these texts are 100000 long.
        EXPECT_EQ(CoordSysPtr(ParseSrsName(t.c_str(), true)), nullptr) << t.substr(0, 40);
        EXPECT_EQ(CoordSysPtr(ParseSrsName(t.c_str(), false)), nullptr) << t.substr(0, 40);
    }
}

TEST_F(CsObjectsTest, CodesNeedTheSharedRegistry) {
    // The reference given up here is taken back in the last line, so that other tests find the
    // registry in place. The checks in between are EXPECTs, which do not leave the function, so a
    // failure cannot skip that step.
    EpsgRegistryRelease();
    EXPECT_EQ(CoordSysPtr(ParseSrsName("EPSG:4326", false)), nullptr);
    EXPECT_EQ(CoordSysPtr(CoordSysFromSrid(8307, false)), nullptr);
    EXPECT_EQ(EpsgCodeForCoordSys(CsList("1,104").get()), 0);
    // The clause form needs none.
    EXPECT_NE(CoordSysPtr(ParseSrsName("orvane:coordsys 1,104", false)), nullptr);
    ASSERT_TRUE(EpsgRegistryAddRef());
}

// The arguments are the result, the target unit, the value and the source unit. The value is
// multiplied by the source's size and divided by the target's, so 1 of unit 0 becomes 63360 /
// 39370.07874 = 1.609344 of unit 1.
TEST_F(CsObjectsTest, UnitsConvertWithinTheirKind) {
    double v = 0;
    CoordUnitConvert(&v, 1, 1, 0);
    EXPECT_DOUBLE_EQ(v, 63360 / 39370.07874015748);
    EXPECT_NEAR(v, 1.609344, 1e-12);
    CoordUnitConvert(&v, 29, 1, 28);
    EXPECT_DOUBLE_EQ(v, 6272640 / 15500031.000062);
    // A length and an area do not convert.
    CoordUnitConvert(&v, 21, 5, 7);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(CoordUnitKind(7), 1);
    EXPECT_EQ(CoordUnitKind(21), 0);
    EXPECT_EQ(CoordUnitCode(7), 21);
    EXPECT_EQ(CoordUnitCode(30), 33);
    EXPECT_EQ(CoordUnitCode(36), 36);
}

TEST_F(CsObjectsTest, DatumShiftsOfTheBase) {
    CoordSysPtr wgs = CsList("1,104");
    const DPoint p{139.7, 35.7};
    DPoint out;
    // Equal datums and a datum without one leave points as they are.
    DatumRec same;
    DatumLookup(104, &same);
    // The exact comparison matters: a shift there and back would leave rounding in the last
    // digits, so equal datums have to be recognised and skipped.
    wgs->ShiftDatumFrom(&p, &out, 1, &same);
    EXPECT_EQ(out.x, p.x);
    EXPECT_EQ(out.y, p.y);
    DatumRec none;
    DatumRecordClear(&none);
    none.ellipsoid = 29;
    wgs->ShiftDatumFrom(&p, &out, 1, &none);
    EXPECT_EQ(out.x, p.x);
    // From the exact Tokyo datum the fixed Tokyo record is used, not the given one.
    DatumRec tokyo;
    // These three shifts together with ellipsoid 10 are what is recognised. The record used in its
    // place has -146.414, 507.337 and 680.507.
    DatumRecordClear(&tokyo);
    tokyo.ellipsoid = 10;
    tokyo.dX = -128;
    tokyo.dY = 481;
    tokyo.dZ = 664;
    wgs->ShiftDatumFrom(&p, &out, 1, &tokyo);
    DatumRec fixed;
    DatumLookup(1015, &fixed);
    EllipsoidParams bessel, wgsEll;
    EllipsoidLookup(10, &bessel);
    EllipsoidLookup(28, &wgsEll);
    DPoint want;
    // The expected point is worked out directly from the fixed record, so it can be compared with
    // the class's result to the last bit.
    DatumShiftGeneral(&p, &fixed, &bessel, &want, &same, &wgsEll, 1);
    EXPECT_EQ(out.x, want.x);
    EXPECT_EQ(out.y, want.y);
    DPoint given;
    DatumShiftGeneral(&p, &tokyo, &bessel, &given, &same, &wgsEll, 1);
    // Proves that the two records lead to different points. Without this gap the equality above
    // could not tell which of them had been used.
    EXPECT_GT(std::hypot(given.x - want.x, given.y - want.y), 1e-5);
    EXPECT_EQ(fixed.dX, -146.414);
    EXPECT_EQ(fixed.dY, 507.337);
    EXPECT_EQ(fixed.dZ, 680.507);
}

TEST_F(CsObjectsTest, IntegerStoreAndBoundsAreLimited) {
    CoordSysPtr plane = CsList("0,7");
    const double one = 1, zero = 0;
    // With scale 1 and offset 0 the integers are the raw values themselves, so the limit of plus
    // or minus 1e9 shows directly. It keeps huge inputs from overflowing the 32-bit store.
    plane->SetScaleOffset(one, one, zero, zero);
    const DPoint raw[] = {{1e60, -1e60}, {1e-60, -1e-60}};
    IntPoint ints[2];
    plane->RawToInt(raw, ints, 2);
    EXPECT_EQ(ints[0].x, 1000000000);
    EXPECT_EQ(ints[0].y, -1000000000);
    EXPECT_EQ(ints[1].x, 0);
    EXPECT_EQ(ints[1].y, 0);
    // An empty rectangle takes the extent 1e-20: no division by zero.
    const DRect empty{5, 5, 5, 5};
    plane->SetBoundsFromRect(&empty);
    std::int16_t type;
    double sx, sy, ox, oy;
    plane->GetStorageParams(&type, nullptr, &sx, &sy, &ox, &oy);
    EXPECT_TRUE(std::isfinite(sx) && std::isfinite(ox));
    EXPECT_EQ(sx, 1e20);
    // The magnitude is kept between 1e-20 and 1e20 and the sign is preserved. Zero has no sign to
    // keep and becomes the small positive value.
    EXPECT_EQ(ClampMagnitude(0), 1e-20);
    EXPECT_EQ(ClampMagnitude(-1e30), -1e20);
    EXPECT_EQ(ClampMagnitude(-1e-30), -1e-20);
}

TEST_F(CsObjectsTest, TextFormsOfTheBase) {
    char text[200];
    char scale[100];
    CoordSysPtr wgs = CsList("1,104", true);
    ASSERT_TRUE(wgs->WriteNumericList(text, sizeof text, scale, sizeof scale));
    EXPECT_STREQ(text, "1,104");
    // Default bounds (-1000..1000 degrees) of a longitude/latitude system give scale 1e6.
    EXPECT_STREQ(scale, "1000000,1000000,0,0");
    ASSERT_TRUE(wgs->WriteSrsText(text, sizeof text, true));
    EXPECT_STREQ(text, "orvane:coordsys 1,104");
    // Too small a text fails.
    EXPECT_FALSE(wgs->WriteSrsText(text, 16, false));
    EXPECT_FALSE(wgs->WriteParamText(text, 5, false));
    // A datum not in the tables is written as 9999, the ellipsoid and eight values.
    CoordSysPtr custom = CsList("1,9999,28,1,2,3,0,0,0,0.5,0");
    EXPECT_EQ(CsText(custom.get()), "1,9999,28,1,2,3,0,0,0,0.5,0");
    // Bounds that span the whole world are left out of the text even when bounds are asked for, so
    // the 2000 is dropped from the type as well.
    CoordSysPtr world = CsList("2001,104,-360,-90,360,90", true);
    EXPECT_EQ(CsText(world.get(), true), "1,104");
    // A view-bound system has no numeric list.
    const IntRect device{0, 0, 640, 480};
    const DRect area{-10, -10, 10, 10};
    // This changes the shared wgs object, so it has to come after all checks that write its list.
    wgs->SetViewMapping(&device, &area, 1, 1);
    EXPECT_FALSE(wgs->WriteNumericList(text, sizeof text, nullptr, 0));
    // The property tree carries the list and the scale.
    PropertyNode* tree = nullptr;
    CoordSysPtr tm = CsList("8,104,7,-177,0,0.9996,500000,0", true);
    ASSERT_TRUE(tm->WritePropertyTree(&tree));
    ASSERT_NE(tree->GetTextAt("\\Parms"), nullptr);
    EXPECT_STREQ(tree->GetTextAt("\\Parms"), "8,104,7,-177,0,0.9996,500000,0");
    EXPECT_NE(tree->GetTextAt("\\Multiplier"), nullptr);
    // The tree was created for the caller, who has to release it, and only after the texts taken
    // from it have been read.
    tree->Release();
    EXPECT_FALSE(tm->WritePropertyTree(nullptr));
}

TEST_F(CsObjectsTest, DistancesAndMeasures) {
    CoordSysPtr wgs = CsList("1,104");
    // At latitude 90 all longitudes are the same place, so the two pole points have distance 0
    // although their x values differ by 120.
    const DPoint p{10, 20}, poleA{0, 90}, poleB{120, 90};
    EXPECT_EQ(wgs->Distance(&p, &p, 7, 13, false, 0, nullptr), 0);
    EXPECT_EQ(wgs->Distance(&poleA, &poleB, 7, 13, false, 0, nullptr), 0);
    CoordSysPtr plane = CsList("0,7");
    std::int16_t distanceType = 0;
    // Both flags start with the wrong answer for a plane. The call reports false because the
    // request did not fit, and corrects all three outputs to a flat measure.
    bool spherical = true, cartesian = false;
    EXPECT_FALSE(plane->CheckDistanceType(&distanceType, &spherical, &cartesian, true));
    EXPECT_EQ(distanceType, 1);
    EXPECT_FALSE(spherical);
    EXPECT_TRUE(cartesian);
    // Deltas of 1 km on a transverse Mercator in metres are about 1000 each.
    CoordSysPtr tm = CsList("8,104,7,9,0,0.9996,500000,0", true);
    const DPoint at{500000, 5000000};
    double dx = 0, dy = 0;
    EXPECT_TRUE(tm->DistanceToDeltas(&at, 1, &dx, &dy, 1, 1));
    EXPECT_NEAR(dx, 1000, 1e-3);
    EXPECT_NEAR(dy, 1000, 1e-3);
    IntPoint ip;
    tm->CoordsToInt(&at, &ip, 1);
    std::int32_t ix = 0, iy = 0;
    // A negative distance gives a negative delta. The return value is false here, yet the deltas
    // are written and used below.
    EXPECT_FALSE(tm->DistanceToDeltasInt(&ip, -1, &ix, &iy, 1, 1));
    DPoint c;
    // The reference point is read back from the stored integers, not taken from the original
    // coordinates, so the rounding of the first conversion does not enter the comparison. The
    // tolerance of 2 covers what is left.
    tm->IntToCoords(&ip, &c, 1);
    const DPoint moved[] = {{c.x - 1000, c.y}};
    IntPoint m;
    tm->CoordsToInt(moved, &m, 1);
    EXPECT_LT(ix, 0);
    EXPECT_NEAR(-ix, ip.x - m.x, 2);
    CoordFormat coord{7, 50, 0}, dist{1, 50, 0};
    // Besides returning the number of digits, the call changes the format in the structure passed
    // to it.
    EXPECT_EQ(tm->PrecisionForUnits(&ip, &coord, &dist, nullptr, 0), 4);
    EXPECT_EQ(coord.format, 10);
}

// Points beyond the valid range are pulled to its edge, 400 to 360 and 100 to 90, and not wrapped
// round.
TEST_F(CsObjectsTest, LongitudeLatitudeClassOperations) {
    CoordSysPtr wgs = CsList("1,104");
    const DPoint far{400, 100};
    DPoint out;
    wgs->Forward(&far, &out, 1);
    EXPECT_EQ(out.x, 360);
    EXPECT_EQ(out.y, 90);
    CoordSysParamBlock block;
    wgs->GetParams(&block);
    // The first parameter is the latitude at which the aspect is taken: 2 * cos(60) = 1. It is
    // limited to 80 degrees, so 85 gives cos(80) and the ratio cannot shrink towards zero near a
    // pole.
    block.params[0] = 60;
    CoordSysPtr at60(CoordSysCreate(1, &block));
    EXPECT_NEAR(at60->AspectRatio(2, 1), 1, 1e-12);
    block.params[0] = 85;
    CoordSysPtr at85(CoordSysCreate(1, &block));
    EXPECT_NEAR(at85->AspectRatio(1, 1), std::cos(80 * M_PI / 180), 1e-12);
    // The block is reused, so the latitude goes back to 60. The affine is the identity, which
    // shows that its mere presence turns the cosine correction off: the ratio stays 2 instead of
    // becoming 1.
    block.params[0] = 60;
    block.affineFlags = 1;
    block.affineUnits = 13;
    block.affine[0] = block.affine[4] = 1;
    block.affineInv[0] = block.affineInv[4] = 1;
    CoordSysPtr withAffine(CoordSysCreate(1, &block));
    EXPECT_EQ(withAffine->AspectRatio(2, 1), 2);
    // The other classes take the ratio as it is.
    EXPECT_EQ(CsList("8,104,7,9,0,0.9996,500000,0")->AspectRatio(2, 1), 2);
}

// If the factor were applied, the northing at this latitude would differ by more than two
// kilometres, so exact equality shows that it is not used for type 24.
TEST_F(CsObjectsTest, KruegerSeriesIgnoresTheScaleFactor) {
    CoordSysPtr a = CsList("24,104,7,21,0,0.9996,1500000,0");
    CoordSysPtr b = CsList("24,104,7,21,0,1,1500000,0");
    const DPoint p{24.5, 62.25};
    DPoint pa, pb;
    a->LonLatToCoords(&p, &pa, 1);
    b->LonLatToCoords(&p, &pb, 1);
    EXPECT_EQ(pa.x, pb.x);
    EXPECT_EQ(pa.y, pb.y);
}

// The comparisons differ in strictness. Equals includes the integer scaling and so the bounds,
// while SameParams and SameAs look past it. A caller who mixes stored integers of two systems
// needs the strict one.
TEST_F(CsObjectsTest, ComparisonsOfTheBase) {
    CoordSysPtr a = CsList("8,104,7,9,0,0.9996,500000,0", true);
    CoordSysPtr b = CsList("8,104,7,9,0,0.9996,500000,0");
    // The same definition in other bounds: same parameters, not identical.
    EXPECT_TRUE(a->SameParams(b.get(), false));
    EXPECT_TRUE(a->SameAs(b.get(), false));
    EXPECT_FALSE(a->Equals(b.get()));
    EXPECT_TRUE(a->Differs(b.get()));
    EXPECT_FALSE(a->Equals(nullptr));
    // Other datums: the same only when the datum is ignored.
    CoordSysPtr c = CsList("8,28,7,9,0,0.9996,500000,0");
    EXPECT_FALSE(b->SameParams(c.get(), false));
    EXPECT_TRUE(b->SameParams(c.get(), true));
    // A non-earth system in other units is not the same system.
    EXPECT_FALSE(CsList("0,7")->SameParams(CsList("0,2").get(), false));
    EXPECT_FALSE(CsList("0,7")->SameParams(CsList("0,2").get(), true));
    // Registration affines.
    double rotated[12] = {0.8, -0.6, 0, 0.6, 0.8, 0, 0.8, 0.6, 0, -0.6, 0.8, 0};
    // The affine is set on a copy, so b stays unrotated for the comparisons that follow.
    CoordSysPtr r(b->Clone());
    r->SetRegAffine(rotated, false);
    EXPECT_FALSE(r->RegAffineIsUnrotated());
    EXPECT_FALSE(b->SameAs(r.get(), false));
    EXPECT_FALSE(b->SameAsUnrotated(r.get(), false, false));
    EXPECT_TRUE(b->SameAsUnrotated(r.get(), false, true));
    EXPECT_TRUE(b->SameParams(r.get(), false));
    // Affines of the clause: equal only ignoring them.
    CoordSysPtr d = CsList("1008,104,7,9,0,0.9996,500000,0,7,2,0,0,0,2,0");
    EXPECT_FALSE(b->SameParams(d.get(), false));
    EXPECT_TRUE(b->SameParamsIgnoringAffine(d.get(), false));
}

}  // namespace
