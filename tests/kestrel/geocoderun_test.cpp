// The Geocode run over a table: points for the rows that match, result codes
// in the result column, rows with objects skipped, failed rows skipped again.
#include "kestrel/geocoderun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"
#include "kestrel/addrmatch.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

// Sets up one street segment and three addresses: one that matches, one on an unknown street, and
// one that would match but already carries the failure code -3.
class GeocodeRunTest : public ::testing::Test {
  protected:
    QueuedErrors errors;
    void SetUp() override {
        std::string dir = OrvTestFolder("geocoderun");
        for (const char* name : {"gstreets", "gaddr"})
            for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
                std::remove((dir + "/" + name + ext).c_str());
        // One clause serves both the session and the street map, so the line's coordinates and the
        // points read back are in the same metres.
        const std::string cs = "CoordSys NonEarth Units \"m\" Bounds (-2000, -2000) (2000, 2000)";
        const std::string program = "Set " + cs + "\n" +
                                    "Create Table GStreets (Name Char(30), FromLeft Integer, ToLeft Integer, "
                                    "FromRight Integer, ToRight "
                                    "Integer) File \"" +
                                    dir + "/gstreets\"\n" + "Create Map For GStreets " + cs + "\n" +
                                    "Insert Into GStreets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) "
                                    "Values (\"MAIN ST\", 100, 198, "
                                    "101, 199, CreateLine(0, 0, 1000, 0))\n"
                                    "Commit Table GStreets\nCreate Index On GStreets (Name)\n"
                                    "Create Table GAddr (Address Char(40), Result Integer) File \"" +
                                    dir + "/gaddr\"\n" +
                                    "Insert Into GAddr (Address, Result) Values (\"150 MAIN ST\", 0)\n"
                                    "Insert Into GAddr (Address, Result) Values (\"12 ELM RD\", 0)\n"
                                    "Insert Into GAddr (Address, Result) Values (\"190 MAIN ST\", -3)\n"
                                    "Commit Table GAddr\n";
        ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        for (TableRec* t = TableUserListFirst(); t;) {
            TableRec* next = t->next;
            CloseTableRec(t, 1);
            t = next;
        }
        OrvTestQueuedIds();
    }
    // Looks the tables up by name on each call, so it must run after SetUp has created them.
    // Column numbers count from zero: Address is 0 and Result is 1.
    GeocodeOptions Options(int skipFailed) {
        GeocodeOptions o;
        o.mode = 1;
        o.searchTable = FindTableByName("GStreets");
        o.searchColumn = 0;
        o.geocodeTable = FindTableByName("GAddr");
        o.addressColumn = 0;
        o.resultColumn = 1;
        o.skipFailed = static_cast<std::int16_t>(skipFailed);
        o.symbol.shape = 34;
        o.symbol.size = 12;
        return o;
    }
    // Each row's result code and its point ("-" without one), as "code point;".
    std::string Rows() {
        std::string out;
        TableRec* t = FindTableByName("GAddr");
        // The table stays acquired for as long as the cursor is open; the cursor is closed before
        // the release at the end.
        AcquireTable(t);
        SearchCursor c{};
        SearchCursorOpen(&c, t);
        // Row numbers start at 1, so the last row equals the count.
        for (std::int32_t row = 1; row <= TableRowCount(t); ++row) {
            char text[64] = "";
            // Makes this the current row, which the column read on the next line depends on.
            FetchRow(t, kFetchRow, row, nullptr, nullptr, nullptr);
            QueryColumnText(&TableColumns(t)[1], text, sizeof text);
            out += text;
            MapObject o;
            // Initialised for every row, so that ObjFreeData below has a valid object even when
            // the fetch finds none.
            InitMapObject(&o, kObjNone);
            if (SearchCursorFetch(&c, row, 1, &o, nullptr) && o.kind == kObjPoint) {
                const IntPoint pt{o.u.point.x, o.u.point.y};
                DPoint p;
                DatumRec d;
                const CoordSysRec* cs = &BaseTableOf(t)->mapPart.coordsys;
                DPoint xy;
                // The stored point is in the map's integer units. It is turned into geographic
                // coordinates and then into the table's own system, and rounding to whole metres
                // hides the small loss from integer storage.
                CSysIntToGeo(&pt, &p, &d, cs, 1);
                CSysGeoToCoords(&p, &d, &xy, cs, 1);
                std::snprintf(text, sizeof text, " %.0f,%.0f", xy.x, xy.y);
                out += text;
            } else {
                out += " -";
            }
            ObjFreeData(&o);
            out += ";";
        }
        SearchCursorClose(&c);
        ReleaseTable(t);
        return out;
    }
};

TEST_F(GeocodeRunTest, RowsGetPointsAndResultCodes) {
    EXPECT_EQ(Rows(), "0 -;0 -;-3 -;");
    GeocodeOptions o = Options(1);
    ASSERT_TRUE(GeocodeRunAutomatic(&o)) << OrvTestQueuedIds();
    EXPECT_EQ(o.matched, 1);
    // The row that already had -3 is not tried when skipFailed is 1, yet it counts as not matched;
    // skipped stays 0 because it counts rows that already have an object.
    EXPECT_EQ(o.notMatched, 2);  // an unknown street, and a row that failed before
    EXPECT_EQ(o.skipped, 0);
    // The even side, 100 to 198, holds 50 numbers, so each gets 20 of the line's 1000 metres and
    // the point goes to the middle of its share. Number 150 has 25 before it: 25.5 times 20 is
    // 510.
    EXPECT_EQ(Rows(), "1 510,0;-3 -;-3 -;");
    // A second run leaves the row that has its point alone.
    GeocodeOptions again = Options(0);
    ASSERT_TRUE(GeocodeRunAutomatic(&again)) << OrvTestQueuedIds();
    EXPECT_EQ(again.skipped, 1);
    EXPECT_EQ(again.matched, 1);
    // With skipFailed 0 both failed rows are tried again. The unknown street keeps -3, while 190
    // has 45 numbers before it and lands at 45.5 times 20, which is 910.
    EXPECT_EQ(Rows(), "1 510,0;-3 -;1 910,0;");
}

}  // namespace
