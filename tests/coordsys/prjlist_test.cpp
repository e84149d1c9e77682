/*
 * Checks the projection list parser from several sides. Table lines are split into a row, parsed
 * into a type and parameter block, built into a coordinate system record, written back as compact
 * text and parsed again. A small temporary file then covers entry names, codes and the search from
 * a record back to a name, and the last test walks the list that CSysListOpen finds and compares
 * it with PROJ. Errors collect in one shared queue, so a test clears it before provoking an error
 * or counting entries.
 */
#include "coordsys/prjlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "geometry/rect.h"
#include "tests/coordsys/oracle.h"
#include "tests/support/testsupport.h"

namespace {

// One list line with its outcome. On a rejected line only error is read, so type and written are
// just fillers there. The number before the datum carries flags: 3008 is type 8 plus 1000 for
// affine values plus 2000 for bounds.
struct ListCase {
    const char* line;
    MessageId error;      // 0: parses
    std::int16_t type;    // expected type when it parses
    const char* written;  // compact form written back (with bounds)
};

// Parsed from a list line, built into a record, written back as the compact
// numeric list, and parsed again to the same block.
const ListCase kListCases[] = {
    {"\"Longitude / Latitude (WGS 84)\\p4326\", 1, 104", 0, 1, "1,104"},
    {"\"UTM 31N\", 8, 104, 7, 3, 0, 0.9996, 500000, 0", 0, 8, "8,104,7,3,0,0.9996,500000,0"},
    {"\"Feet\", 8, 104, \"ft\", 3, 0, 0.9996, 500000, 0", 0, 8, "8,104,3,3,0,0.9996,500000,0"},
    {"\"Custom three\", 1, 999, 7, -8, 160, 176", 0, 1, "1,62"},
    {"\"Custom seven\", 1, 9999, 10, 1, 2, 3, 0.5, -0.5, 1.25, 4, 2.5", 0, 1,
     "1,9999,10,1,2,3,0.5,-0.5,1.25,4,2.5"},
    {"\"Plane\", 0, 7", 0, 0, "0,7"},
    {"\"Plane in miles\", 0, \"mi\"", 0, 0, "0,0"},
    {"\"Affine\", 1008, 104, 7, 3, 0, 0.9996, 500000, 0, 7, 2, 0, 10, 0, 2, 20", 0, 8,
     "1008,104,7,3,0,0.9996,500000,0,7,2,0,10,0,2,20"},
    {"\"Affine and bounds\", 3008, 104, 7, 3, 0, 0.9996, 500000, 0, 7, 1, 0, 0, 0, 1, 0, 1000, 2000, 0, 0", 0,
     8, "3008,104,7,3,0,0.9996,500000,0,7,1,0,0,0,1,0,0,0,1000,2000"},
    {"\"Bad type\", 1032, 104", 888, 0, nullptr},
    {"\"Not a type\", abc", 888, 0, nullptr},
    {"\"Bad datum\", 1, 153", 889, 0, nullptr},
    {"\"No datum\", 8", 889, 0, nullptr},
    {"\"Bad ellipsoid\", 1, 999, 60, 1, 2, 3", 890, 0, nullptr},
    {"\"Short custom\", 1, 999, 7, 1, 2", 9430, 0, nullptr},
    {"\"Area unit\", 0, 14", 646, 0, nullptr},
    {"\"Unknown unit\", 8, 104, \"furlong\", 3, 0, 1, 0, 0", 646, 0, nullptr},
    {"\"Too few\", 8, 104, 7, 3, 0", 9430, 0, nullptr},
    {"\"Singular\", 1001, 104, 7, 0, 0, 0, 0, 0, 0", 1357, 0, nullptr},
    {"\"Short bounds\", 2008, 104, 7, 3, 0, 1, 0, 0, 1, 2", 9430, 0, nullptr},
};

}  // namespace

// Parsing normalises, so written often differs from the input: "ft" comes back as unit 3, the
// custom datum 999 with 7, -8, 160, 176 comes back as datum 62, and bounds given as 1000, 2000, 0,
// 0 come back sorted as 0, 0, 1000, 2000.
TEST(ProjectionList, LinesParseAndWriteBack) {
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.line);
        ErrClear();
        CSysListRow row;
        CSysListRowFromLine(c.line, &row);
        // No row expects -1, so a parse that reports success without setting the type fails below.
        std::int16_t type = -1;
        ProjParams params;
        DRect bounds{0, 0, 0, 0};
        Flag16 hasBounds = 0;
        int next = 0;
        const Flag16 ok = CSysListParseEntry(&row, &type, &params, &bounds, &hasBounds, &next);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(ErrIsQueued(c.error)) << OrvTestQueuedIds();
            // The expected error must leave the queue here, before the next case runs.
            ErrClear();
            continue;
        }
        ASSERT_TRUE(ok) << OrvTestQueuedIds();
        EXPECT_EQ(type, c.type);
        // next has to equal the field count: a parse that stops early and leaves fields unread is
        // a failure even when the type is right.
        EXPECT_EQ(next, row.count);
        CoordSysRec rec;
        if (hasBounds)
            CSysInitWithBounds(&rec, type, &params, &bounds);
        else
            CSysInit(&rec, type, &params);
        // A line without bounds gets the default rectangle of its type. The expected texts for
        // such rows hold no bounds, so the writer has to recognise the default and leave it out.
        if (!hasBounds) {
            DRect def;
            CSysDefaultBounds(type, &params, &def);
            CSysSetBoundsFromRect(&rec, &def);
        }
        char text[300];
        ASSERT_TRUE(CoordSysToParamList(&rec, text, sizeof text, 1));
        EXPECT_STREQ(text, c.written);
        // And read back: the same type and parameter block.
        std::string line = std::string("\"x\",") + text;
        // The compact text has no name, so a dummy quoted one is put in front to make it a full
        // list line again.
        CSysListRowFromLine(line.c_str(), &row);
        std::int16_t type2;
        ProjParams params2;
        // The three optional outputs are null here, including for the row whose text does carry
        // bounds.
        ASSERT_TRUE(CSysListParseEntry(&row, &type2, &params2, nullptr, nullptr, nullptr));
        EXPECT_EQ(type2, type);
        EXPECT_TRUE(CSysParamsEqual(type, &params, type2, &params2, 0));
        // Covers the whole cycle: neither writing nor the second parse may leave an error behind.
        EXPECT_EQ(ErrCount(), 0);
    }
}

// 1032 is the affine flag 1000 plus type 32. The message must name 32, the type left once the flag
// is taken off, not the number in the line.
TEST(ProjectionList, BadTypeMessageNamesTheType) {
    ErrClear();
    CSysListRow row;
    CSysListRowFromLine("\"x\", 1032, 104", &row);
    std::int16_t type;
    ProjParams p;
    EXPECT_FALSE(CSysListParseEntry(&row, &type, &p, nullptr, nullptr, nullptr));
    // The queue was emptied first, so entry 0 can only come from this parse.
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 888);
    EXPECT_STREQ(e.text1, "32");
    ErrClear();
}

TEST(ProjectionList, CompactFormOverflowIsReported) {
    CoordSysRec rec;
    ProjParams p;
    CSysParamsClear(&p);
    DatumLookup(1011, &p.datum);
    // The tiny change to dX keeps the datum from matching its table entry, which forces the long
    // form starting with 9999 and ellipsoid 10.
    p.datum.dX += 0.123456789;  // custom datum: all nine values written
    p.units = 7;
    CSysInit(&rec, 8, &p);
    // Twenty bytes hold the first few numbers but not the whole list, so the writer has to stop
    // partway.
    char text[20];
    EXPECT_FALSE(CoordSysToParamList(&rec, text, sizeof text, 0));
    // Even on failure the text must end inside the buffer; strlen would otherwise run past it.
    EXPECT_LT(std::strlen(text), sizeof text);
    EXPECT_EQ(std::strncmp(text, "8,9999,10", 9), 0);
    char srs[320];
    EXPECT_TRUE(CoordSysToSrsText(&rec, srs, sizeof srs, 0));
    // The prefix "orvane:coordsys " has 16 characters and "8,9999,10," has 10, hence 26.
    EXPECT_EQ(std::strncmp(srs, "orvane:coordsys 8,9999,10,", 26), 0);
    // An invalid type has no compact form.
    CoordSysRec bad;
    CSysInit(&bad, 40, &p);
    EXPECT_FALSE(CoordSysToParamList(&bad, srs, sizeof srs, 0));
}

// Writes a six-line list file for the tests that need entries at known positions.
class ProjectionListFile : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = OrvTestTempDir() + "/test.prj";
        // The stream is local, so its destructor flushes and closes the file before the test body
        // opens it.
        std::ofstream f(path_);
        // Entries count from 0: 0 and 1 are headings, 2 is too short to parse, 3 and 4 have the
        // same numbers under different names, and 5 has no code. Entry 3 also ends in a carriage
        // return, which must not disturb it.
        f << "\"--- Headings ---\"\n"
             "\"--- UTM heading\", 8, 104, 7, 3, 0, 0.9996, 500000, 0\n"
             "\"Broken line\", 8, 104\n"
             "\"UTM Zone 31 North\\p32631\", 8, 104, 7, 3, 0, 0.9996, 500000, 0\r\n"
             "\"Second name\\p1\", 8, 104, 7, 3, 0, 0.9996, 500000, 0\n"
             "\"Lon/Lat\", 1, 104\n";
    }
    std::string path_;
};

TEST_F(ProjectionListFile, NamesCodesAndLookups) {
    CSysList* list = nullptr;
    ASSERT_TRUE(CSysListOpenFile(path_.c_str(), &list));
    // Headings and the broken line count too, so an index is a position in the file and not among
    // the usable systems.
    EXPECT_EQ(CSysListCount(list), 6);
    char name[100];
    ASSERT_TRUE(CSysListEntryName(list, 3, name, sizeof name));
    EXPECT_STREQ(name, "UTM Zone 31 North");
    std::int32_t code = 0;
    ASSERT_TRUE(CSysListEntryCode(list, 3, &code));
    EXPECT_EQ(code, 32631);
    EXPECT_FALSE(CSysListEntryCode(list, 5, &code));
    // Index 6 is one past the end. The call must also empty the buffer, which still holds the name
    // of entry 3.
    EXPECT_FALSE(CSysListEntryName(list, 6, name, sizeof name));
    EXPECT_STREQ(name, "");

    std::int16_t type;
    ProjParams p;
    DRect b;
    Flag16 hb;
    ASSERT_TRUE(CSysListReadEntry(list, 3, &type, &p, &b, &hb));
    CoordSysRec rec;
    CSysInit(&rec, type, &p);
    // The heading with the same numbers and the broken line are passed over.
    ErrClear();
    // Entry 4 would match as well; the first usable match wins. Trying the broken entry on the way
    // must not leave its error in the queue.
    ASSERT_TRUE(CSysListFindNameIn(list, &rec, name, sizeof name));
    EXPECT_STREQ(name, "UTM Zone 31 North");
    EXPECT_EQ(ErrCount(), 0);
    // Longitude/latitude ignores the axis byte and the aspect latitude.
    ProjParams ll;
    CSysParamsDefault(&ll);
    DatumLookup(104, &ll.datum);
    ll.axis = 1;
    ll.params[0] = 33;
    CSysInit(&rec, 1, &ll);
    ASSERT_TRUE(CSysListFindNameIn(list, &rec, name, sizeof name));
    EXPECT_STREQ(name, "Lon/Lat");
    // Nothing for a system that is not listed.
    DatumLookup(62, &ll.datum);
    // Only the datum differs from the search that succeeded above, and that is enough to lose the
    // match.
    CSysInit(&rec, 1, &ll);
    EXPECT_FALSE(CSysListFindNameIn(list, &rec, name, sizeof name));
    CSysListClose(list);
    // list still holds the closed pointer here, so the null check below shows that a failed open
    // overwrites it.
    EXPECT_FALSE(CSysListOpenFile((path_ + ".missing").c_str(), &list));
    EXPECT_EQ(list, nullptr);
}

// The shipped list: every line parses, the 120 UTM zones are there, and each
// entry with an EPSG code agrees with PROJ's register on the ellipsoid and on
// the projection at the centre of the system's area of use.
TEST(ShippedProjectionList, MatchesTheEpsgRegister) {
    CSysList* list = nullptr;
    ASSERT_TRUE(CSysListOpen(&list));
    const int count = CSysListCount(list);
    EXPECT_GT(count, 150);
    csystest::GeoOracle oracle;
    // Only the context is borrowed from the oracle. The PROJ objects made in the loop belong to
    // this test and are destroyed by hand, while the oracle frees the context at the end.
    PJ_CONTEXT* ctx = oracle.Context();
    int utmNorth = 0, utmSouth = 0, checked = 0;
    for (int n = 0; n < count; ++n) {
        char name[256];
        ASSERT_TRUE(CSysListEntryName(list, n, name, sizeof name));
        // A leading dash marks a heading, which need not parse.
        if (name[0] == '-') continue;
        SCOPED_TRACE(name);
        std::int16_t type;
        ProjParams p;
        DRect b;
        Flag16 hb;
        ASSERT_TRUE(CSysListReadEntry(list, n, &type, &p, &b, &hb)) << OrvTestQueuedIds();
        std::int32_t code;
        // Entries without a code have still been parsed above; they only skip the comparison with
        // PROJ.
        if (!CSysListEntryCode(list, n, &code)) continue;
        // EPSG numbers the WGS 84 UTM zones as 32600 plus the zone in the north and 32700 plus the
        // zone in the south, so zone 31 north is 32631.
        if (code > 32600 && code <= 32660) ++utmNorth;
        if (code > 32700 && code <= 32760) ++utmSouth;
        const std::string epsg = "EPSG:" + std::to_string(code);
        PJ* crs = proj_create(ctx, epsg.c_str());
        ASSERT_NE(crs, nullptr) << epsg;
        PJ* ell = proj_get_ellipsoid(ctx, crs);
        ASSERT_NE(ell, nullptr);
        double a, bAxis, invFlat;
        int computed;
        proj_ellipsoid_get_parameters(ctx, ell, &a, &bAxis, &computed, &invFlat);
        EllipsoidParams ours;
        EllipsoidLookup(p.datum.ellipsoid, &ours);
        EXPECT_NEAR(ours.a, a, 1e-3) << epsg;
        // A sphere has flattening 0 and is compared as 0, which avoids the division.
        EXPECT_NEAR(ours.flattening == 0 ? 0 : 1 / ours.flattening, invFlat, 1e-6) << epsg;
        if (type != 1) {
            double w, s, e, nth;
            ASSERT_TRUE(proj_get_area_of_use(ctx, crs, &w, &s, &e, &nth, nullptr));
            // An area that crosses the antimeridian has its west edge above its east edge: 170 to
            // -170 gives (170 - 170 + 360) / 2 = 180, where the plain mean would give 0, on the
            // far side of the earth.
            const double lon = (w <= e) ? (w + e) / 2 : (w + e + 360) / 2;
            const double lat = (s + nth) / 2;
            // Starting from the system's own geodetic base keeps datum shifts out, so only the
            // projection formulas are compared.
            PJ* base = proj_crs_get_geodetic_crs(ctx, crs);
            PJ* op = proj_create_crs_to_crs_from_pj(ctx, base, crs, nullptr, nullptr);
            ASSERT_NE(op, nullptr);
            // EPSG may define latitude or northing first; normalising gives longitude first and
            // easting first, as our points have it.
            PJ* norm = proj_normalize_for_visualization(ctx, op);
            PJ_COORD r = proj_trans(norm, PJ_FWD, proj_coord(lon, lat, 0, 0));
            CoordSysRec rec;
            CSysInit(&rec, type, &p);
            DPoint ll{lon, lat}, xy;
            CSysProjectPoints(&ll, &xy, &rec, 1);
            EXPECT_NEAR(xy.x, r.xy.x, 0.05) << epsg << " at " << lon << ", " << lat;
            EXPECT_NEAR(xy.y, r.xy.y, 0.05) << epsg << " at " << lon << ", " << lat;
            proj_destroy(norm);
            proj_destroy(op);
            proj_destroy(base);
        }
        proj_destroy(ell);
        proj_destroy(crs);
        ++checked;
    }
    // These totals guard the skips above: a list with unreadable codes would otherwise pass
    // without comparing anything.
    EXPECT_EQ(utmNorth, 60);
    EXPECT_EQ(utmSouth, 60);
    EXPECT_GT(checked, 150);
    CSysListClose(list);
}
