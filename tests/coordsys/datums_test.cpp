/*
 * Checks the datum and ellipsoid tables: lookup by number, the search back from a record to its
 * number, the yes/no tests that recognise particular datums, and the packed byte form of a
 * parameter block. A number is turned into a record first and the other calls work on that record.
 * Unknown numbers do not fail but yield WGS 84 values, so validity has calls of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"

TEST(Datums, LookupAndFindNumberRoundTrip) {
    for (int n : {0, 1, 33, 97, 104, 107, 152, 1000, 1002, 1015, 1016}) {
        DatumRec d;
        DatumLookup(n, &d);
        int found = -1;
        ASSERT_TRUE(DatumFindNumber(&d, &found)) << n;
        // Several short datums share values (e.g. the named all-zero ones);
        // the first match comes back and names an identical record.
        DatumRec again;
        DatumLookup(found, &again);
        EXPECT_TRUE(DatumRecEqual(&d, &again)) << n;
        EXPECT_LE(found, n);
    }
    DatumRec tokyo;
    DatumLookup(97, &tokyo);
    int n = 0;
    EXPECT_TRUE(DatumFindNumber(&tokyo, &n));
    EXPECT_EQ(n, 97);
    DatumLookup(1015, &tokyo);
    EXPECT_TRUE(DatumFindNumber(&tokyo, &n));
    EXPECT_EQ(n, 1015);
}

TEST(Datums, UnknownNumbersGiveWgs84Zero) {
    for (int n : {-1, 153, 999, 1017, 9999, 40000}) {
        DatumRec d;
        DatumLookup(n, &d);
        EXPECT_EQ(d.ellipsoid, 28) << n;
        EXPECT_EQ(d.dX, 0.0);
        EXPECT_EQ(d.primeMeridian, 0.0);
    }
    // 999 and 9999 count as valid although the lookup above gives them the WGS 84 fallback. 153
    // and 1017 lie just past the last numbers of the two ranges.
    EXPECT_TRUE(DatumNumberIsValid(999));
    EXPECT_TRUE(DatumNumberIsValid(9999));
    EXPECT_TRUE(DatumNumberIsValid(152));
    EXPECT_TRUE(DatumNumberIsValid(1016));
    EXPECT_FALSE(DatumNumberIsValid(153));
    EXPECT_FALSE(DatumNumberIsValid(1017));
    EXPECT_FALSE(DatumNumberIsValid(-1));
}

TEST(Datums, EllipsoidLookup) {
    EllipsoidParams e;
    EllipsoidLookup(12, &e);
    EXPECT_EQ(e.a, 6370997.0);
    EXPECT_EQ(e.flattening, 0.0);
    EXPECT_EQ(e.e2, 0.0);
    EllipsoidParams w;
    EllipsoidLookup(28, &w);
    EllipsoidLookup(200, &e);
    EXPECT_EQ(e.a, w.a);
    EXPECT_EQ(e.e2, w.e2);
    EXPECT_NEAR(w.e2, 0.00669437999014, 1e-14);
    EXPECT_TRUE(EllipsoidIsValid(52));
    EXPECT_FALSE(EllipsoidIsValid(53));
    EXPECT_FALSE(EllipsoidIsValid(-1));
}

TEST(Datums, Tests) {
    struct Case {
        int number;
        bool nad27, grs80, wgs84, tokyo, tokyoRegional, ntf;
    } cases[] = {
        {62, true, false, false, false, false, false},    // NAD 27 continental
        {33, false, true, false, false, false, false},    // GRS 80 zero shift
        {104, false, false, true, false, false, false},   // WGS 84
        {97, false, false, false, true, false, false},    // Tokyo
        {1015, false, false, false, false, true, false},  // Tokyo regional values
        {107, false, false, false, false, false, true},   // NTF
        {1002, false, false, false, false, false, true},  // NTF with the Paris meridian
        {1, false, false, false, false, false, false},
    };
    // At most one test may match in a row, so the tests must not overlap on these datums: Tokyo
    // and its regional variant are told apart, while both NTF records, with and without the Paris
    // meridian, pass DatumIsNtf.
    for (const Case& c : cases) {
        DatumRec d;
        DatumLookup(c.number, &d);
        EXPECT_EQ(DatumIsNad27(&d) != 0, c.nad27) << c.number;
        EXPECT_EQ(DatumIsGrs80Zero(&d) != 0, c.grs80) << c.number;
        EXPECT_EQ(DatumIsWgs84Zero(&d) != 0, c.wgs84) << c.number;
        EXPECT_EQ(DatumIsTokyo(&d) != 0, c.tokyo) << c.number;
        EXPECT_EQ(DatumIsTokyoRegional(&d) != 0, c.tokyoRegional) << c.number;
        EXPECT_EQ(DatumIsNtf(&d) != 0, c.ntf) << c.number;
    }
}

TEST(Datums, StoredFormRoundTrip) {
    ProjParams p;
    CSysParamsClear(&p);
    DatumLookup(1011, &p.datum);
    p.units = 7;
    p.axis = 2;
    // The slots get distinct values, -2, -0.5, 1, 2.5, 4 and 5.5, so two swapped slots would show
    // in the final comparison.
    for (int i = 0; i < 6; ++i) p.params[i] = i * 1.5 - 2;
    p.affineFlags = 1;
    p.affine[0] = 2;
    p.affineInv[0] = 0.5;
    p.affineUnits = 3;
    unsigned char bytes[232];
    ProjParamsToBytes(&p, bytes);
    EXPECT_EQ(bytes[0], 10);
    // These offsets pin the stored layout: units at 72, axis at 74, affine flags at 224 and affine
    // units at 228, each with its low byte first.
    EXPECT_EQ(bytes[72], 7);
    EXPECT_EQ(bytes[74], 2);
    EXPECT_EQ(bytes[224], 1);
    EXPECT_EQ(bytes[228], 3);
    ProjParams back;
    ProjParamsFromBytes(bytes, &back);
    // The comparison covers the whole struct, any padding included, so ProjParamsFromBytes must
    // leave no byte of back unset.
    EXPECT_EQ(std::memcmp(&p, &back, sizeof p), 0);
}
