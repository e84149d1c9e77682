#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/errors.h"
#include "geometry/rect.h"
#include "tests/support/testsupport.h"

namespace {

std::string Clause(const CoordSysRec& rec, bool withBounds) {
    char text[400];
    EXPECT_TRUE(CoordSysToClause(&rec, text, sizeof text, withBounds ? 1 : 0));
    return text;
}

}  // namespace

// Clause texts read into a record and written back.
TEST(CoordSysClause, ReadAndWriteBack) {
    const struct {
        const char* in;
        const char* out;  // written without bounds
    } cases[] = {
        {"CoordSys Earth Projection 1, 104", "CoordSys Earth Projection 1, 104"},
        {"Earth Projection 1, 104", "CoordSys Earth Projection 1, 104"},
        {"coordsys earth projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0",
         "CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0"},
        {"CoordSys Earth Projection 3, 74, \"survey ft\", -120.5, 41.6666666667, 43, 44.3333333333, "
         "8202083.333, 0",
         // GRS 80 without shift is written with its first datum number; twelve
         // decimals show the double as it is stored.
         "CoordSys Earth Projection 3, 33, \"survey ft\", -120.5, 41.6666666667, 43, 44.3333333333, "
         "8202083.332999999635, 0"},
        {"CoordSys Earth Projection 1, 9999, 10, 1, 2, 3, 0.5, -0.5, 1.25, 4, 2.5",
         "CoordSys Earth Projection 1, 9999, 10, 1, 2, 3, 0.5, -0.5, 1.25, 4, 2.5"},
        {"CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0 Affine Units \"km\", 0.001, 0, 0, "
         "0, "
         "0.001, 0",
         "CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0 Affine Units \"km\", 0.001, 0, 0, "
         "0, "
         "0.001, 0"},
        {"CoordSys NonEarth Units \"ft\" Bounds (0, 0) (100, 100)", "CoordSys NonEarth Units \"ft\""},
        {"CoordSys Layout Units \"in\"", "CoordSys Layout Units \"in\""},
        {"CoordSys Earth", "CoordSys Earth Projection 1, 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CoordSysRec rec;
        ASSERT_TRUE(ClauseToCoordSys(&rec, c.in, 1));
        EXPECT_EQ(Clause(rec, false), c.out);
        // What is written reads back to the same system.
        CoordSysRec again;
        ASSERT_TRUE(ClauseToCoordSys(&again, Clause(rec, true).c_str(), 1));
        EXPECT_EQ(again.type, rec.type);
        EXPECT_TRUE(CSysParamsEqual(rec.type, &rec.params, again.type, &again.params, 0));
        DRect b1, b2;
        CSysGetBounds(&rec, &b1, CSysGetUnits(&rec));
        CSysGetBounds(&again, &b2, CSysGetUnits(&again));
        EXPECT_NEAR(b1.x1, b2.x1, 1e-6 * (1 + std::fabs(b1.x1)));
        EXPECT_NEAR(b1.y2, b2.y2, 1e-6 * (1 + std::fabs(b1.y2)));
    }
}

TEST(CoordSysClause, BadClausesFailQuietly) {
    const char* bad[] = {
        "CoordSys Earth Projection 1, 104, 5",         // more values than the projection uses
        "CoordSys Earth Projection 8, 104, \"m\", 3",  // fewer
        "CoordSys Earth Projection 40, 104",
        "CoordSys NonEarth Units \"m\"",  // bounds are needed
        "CoordSys NonEarth Units \"sq m\" Bounds (0, 0) (1, 1)",
        "CoordSys Earth Projection 1, 104 Affine Units \"m\", 0, 0, 0, 0, 0, 0",
        "CoordSys Window 3",
        "CoordSys Earth Projection 1, 104 Bounds (0, 0)",
        "CoordSys Earth Projection 1, 104 extra",
        "",
        "CoordSys NonEarth Units \"m",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        CoordSysRec rec;
        CSysInitPlain(&rec);
        const CoordSysRec before = rec;
        EXPECT_FALSE(ClauseToCoordSys(&rec, text, 1));
        EXPECT_TRUE(CSysIsIdentical(&rec, &before));  // nothing half-built
        EXPECT_EQ(ErrCount(), 0);                     // never shown
    }
    CoordSysRec rec;
    EXPECT_FALSE(ClauseToCoordSys(&rec, nullptr, 0));
    // Without bounds wanted, a non-earth clause needs none.
    EXPECT_TRUE(ClauseToCoordSys(&rec, "CoordSys NonEarth Units \"m\"", 0));
}

TEST(CoordSysClause, ParserResults) {
    CoordSysRec rec;
    DRect b;
    ASSERT_TRUE(ClauseToCoordSys(&rec, "CoordSys NonEarth Units \"m\" Bounds (10, 10) (0, 0)", 1));
    EXPECT_EQ(rec.type, 0);
    CSysGetBounds(&rec, &b, kUnitMetre);
    EXPECT_NEAR(b.x1, 0, 1e-9);
    EXPECT_NEAR(b.y1, 0, 1e-9);
    EXPECT_NEAR(b.x2, 10, 1e-9);
    EXPECT_NEAR(b.y2, 10, 1e-9);
    EXPECT_EQ(CSysParamsNonEarthUnits(&rec.params), kUnitMetre);
    ASSERT_TRUE(ClauseToCoordSys(&rec, "CoordSys Earth Projection 1, 104", 1));
    CSysGetBounds(&rec, &b, kUnitDegree);
    // The default bounds of type 1 reach 1000 degrees; read back in degrees
    // they are limited to the world, so no bounds are written for them.
    EXPECT_EQ(b.x1, -360);
    EXPECT_EQ(b.y2, 90);
    EXPECT_EQ(Clause(rec, true), "CoordSys Earth Projection 1, 104");
    ASSERT_TRUE(ClauseToCoordSys(&rec, "CoordSys Layout Units \"in\"", 1));
    EXPECT_EQ(CSysParamsNonEarthOrientation(&rec.params), 4);
    // Bounds carried by the projection values themselves; values may be expressions.
    ASSERT_TRUE(ClauseToCoordSys(&rec, "Earth Projection 2001, 104, -10, -20, 3 * 10, 40", 1));
    EXPECT_EQ(rec.type, 1);
    CSysGetBounds(&rec, &b, kUnitDegree);
    EXPECT_NEAR(b.x2, 30, 1e-9);
    EXPECT_NEAR(b.y2, 40, 1e-9);
    ErrClear();
}

TEST(CoordSysClause, BoundsPart) {
    ProjParams p;
    CSysParamsDefault(&p);
    DatumLookup(104, &p.datum);
    CoordSysRec rec;
    DRect world{-360, -90, 360, 90};
    CSysInitWithBounds(&rec, 1, &p, &world);
    DRect got;
    CSysGetBounds(&rec, &got, kUnitDegree);
    const std::string text = Clause(rec, true);
    char compact[300];
    ASSERT_TRUE(CoordSysToParamList(&rec, compact, sizeof compact, 1));
    // The integer range maps back onto the whole world exactly, which is the
    // default of a longitude/latitude system: no bounds in either form.
    EXPECT_EQ(got.x1, -360);
    EXPECT_EQ(got.y2, 90);
    EXPECT_EQ(text, "CoordSys Earth Projection 1, 104");
    EXPECT_STREQ(compact, "1,104");
    DRect part{-10, 40, 10, 60};
    CSysInitWithBounds(&rec, 1, &p, &part);
    EXPECT_EQ(Clause(rec, true), "CoordSys Earth Projection 1, 104 Bounds (-10, 40) (10, 60)");
    ASSERT_TRUE(CoordSysToParamList(&rec, compact, sizeof compact, 1));
    EXPECT_STREQ(compact, "2001,104,-10,40,10,60");
    // A plane always writes its bounds; a layout never does.
    ProjParams n;
    CSysParamsClear(&n);
    CSysParamsSetNonEarth(&n, 1, 1, kUnitFoot, 1);
    DRect nb{0, 0, 100, 50};
    CSysInitWithBounds(&rec, 0, &n, &nb);
    EXPECT_EQ(Clause(rec, true), "CoordSys NonEarth Units \"ft\" Bounds (0, 0) (100, 50)");
    CSysParamsSetNonEarth(&n, 1, 4, kUnitInch, 4);
    CSysInitWithBounds(&rec, 0, &n, &nb);
    EXPECT_EQ(Clause(rec, true), "CoordSys Layout Units \"in\"");
}

TEST(CoordSysClause, CutAtTheSize) {
    ProjParams p;
    CSysParamsClear(&p);
    DatumLookup(104, &p.datum);
    p.units = 7;
    p.params[0] = 3;
    p.params[2] = 0.9996;
    CoordSysRec rec;
    CSysInit(&rec, 8, &p);
    char small[12];
    ASSERT_TRUE(CoordSysToClause(&rec, small, sizeof small, 0));
    EXPECT_STREQ(small, "CoordSys Ea");
    EXPECT_FALSE(CoordSysToClause(&rec, small, 0, 0));
}

// The default coordinate system kept in the preferences is read as clause text.
TEST(CoordSysClause, PreferencesClauseOrDefault) {
    char clause[300] = {};
    std::strcpy(clause, "CoordSys Earth Projection 1, 104 Bounds (-10, 40) (10, 60)");
    ASSERT_TRUE(PrefsSet(clause, 4, 450, sizeof clause));
    CoordSysRec rec;
    ASSERT_TRUE(CSysFromPreferences(&rec));
    EXPECT_EQ(rec.type, 1);
    EXPECT_EQ(rec.params.datum.ellipsoid, 28);
    std::strcpy(clause, "CoordSys Nonsense");
    ASSERT_TRUE(PrefsSet(clause, 4, 450, sizeof clause));
    EXPECT_FALSE(CSysFromPreferences(&rec));
    CoordSysRec def;
    CSysDefaultLonLat(&def);
    EXPECT_TRUE(CSysIsIdentical(&rec, &def));
    EXPECT_EQ(std::fabs(rec.scaleX), 1e6);
    PrefsReset();
}
