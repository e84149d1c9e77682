// Create Points over a table: factors before the conversion, rows that are no
// numbers left without a point (and without an error), objects kept or replaced.
#include "kestrel/createpoints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "geometry/mapobject.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

// Builds a three-row table for each test, lets the test run CreatePointsRun with the result of
// Settings, and reads the objects back through Points. Row a has numbers and no object, row b
// already has a point at (5, 5), and row c has a negative x, so one table covers creating, keeping
// and replacing.
class CreatePointsTest : public ::testing::Test {
  protected:
    QueuedErrors errors;
    void SetUp() override {
        std::string dir = OrvTestFolder("createpoints");
        for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
            std::remove((dir + "/cpts" + ext).c_str());
        // The session and the table's map share this system, so the point given for row b reads
        // back as 5,5. No row fills Note, which leaves a column without numbers for the last test.
        const std::string cs = "CoordSys NonEarth Units \"m\" Bounds (-5000, -5000) (5000, 5000)";
        const std::string program =
            "Set " + cs + "\nCreate Table CPts (Name Char(10), X Float, Y Float, Note Char(8)) File \"" +
            dir + "/cpts\"\nCreate Map For CPts " + cs + "\n" +
            "Insert Into CPts (Name, X, Y) Values (\"a\", 1000, 2000)\n"
            "Insert Into CPts (Name, X, Y, Obj) Values (\"b\", 3000, 1000, CreatePoint(5, 5))\n"
            "Insert Into CPts (Name, X, Y) Values (\"c\", -500, 40)\n"
            "Commit Table CPts\n";
        ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        for (TableRec* t = TableUserListFirst(); t;) {
            // The link is read before the close, because the record may not be used afterwards.
            TableRec* next = t->next;
            CloseTableRec(t, 1);
            t = next;
        }
        OrvTestQueuedIds();
    }
    // Each row's point, as "x,y;" ("-" without one).
    std::string Points() {
        TableRec* t = FindTableByName("CPts");
        AcquireTable(t);
        std::string out;
        SearchCursor c{};
        SearchCursorOpen(&c, t);
        // Taken from the table itself, so the stored integers are decoded with the system they
        // were written in.
        const CoordSysRec* cs = &BaseTableOf(t)->mapPart.coordsys;
        for (std::int32_t row = 1; row <= TableRowCount(t); ++row) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            if (SearchCursorFetch(&c, row, 1, &o, nullptr) && o.kind == kObjPoint) {
                const IntPoint pt{o.u.point.x, o.u.point.y};
                DPoint geo, xy;
                DatumRec d;
                // Stored coordinates go back in two steps, integers to geographic and then to map
                // units, with the datum from the first step handed to the second.
                CSysIntToGeo(&pt, &geo, &d, cs, 1);
                CSysGeoToCoords(&geo, &d, &xy, cs, 1);
                char text[64];
                std::snprintf(text, sizeof text, "%.0f,%.0f;", xy.x, xy.y);
                out += text;
            } else {
                out += "-;";
            }
            ObjFreeData(&o);
        }
        SearchCursorClose(&c);
        ReleaseTable(t);
        return out;
    }
    // Columns count from 0: Name is 0, X is 1, Y is 2 and Note is 3.
    CreatePointsSettings Settings(double factor, int replace, int yColumn = 2) {
        CreatePointsSettings p;
        p.table = FindTableByName("CPts");
        p.xColumn = 1;
        p.yColumn = yColumn;
        p.xFactor = factor;
        p.yFactor = factor;
        p.replaceObjects = static_cast<std::uint16_t>(replace);
        p.coordSys = BaseTableOf(p.table)->mapPart.coordsys;
        p.symbol.shape = 34;
        p.symbol.size = 10;
        return p;
    }
};

TEST_F(CreatePointsTest, FactorsSkipsAndReplacements) {
    CreatePointsSettings keep = Settings(0.5, 0);
    ASSERT_TRUE(CreatePointsRun(&keep)) << OrvTestQueuedIds();
    EXPECT_EQ(keep.created, 2);
    EXPECT_EQ(keep.skipped, 1);
    // Row a is halved from 1000, 2000 and row c from -500, 40; row b is the skipped one and keeps
    // its old point.
    EXPECT_EQ(Points(), "500,1000;5,5;-250,20;");
    CreatePointsSettings replace = Settings(1.0, 1);
    ASSERT_TRUE(CreatePointsRun(&replace)) << OrvTestQueuedIds();
    EXPECT_EQ(replace.created, 3);
    EXPECT_EQ(replace.skipped, 0);
    // The second run starts from the column values again, not from the halved points, and replaces
    // those points as well as row b's.
    EXPECT_EQ(Points(), "1000,2000;3000,1000;-500,40;");
}

TEST_F(CreatePointsTest, AColumnOfNoNumbersGivesNoPointsAndNoError) {
    CreatePointsSettings p = Settings(1.0, 0, 3);  // y from the empty Note column
    ASSERT_TRUE(CreatePointsRun(&p)) << OrvTestQueuedIds();
    EXPECT_EQ(p.created, 0);
    // Rows a and c stay without an object, and row b shows the point it had before the run.
    EXPECT_EQ(Points(), "-;5,5;-;");
    EXPECT_EQ(ErrCount(), 0);
}

}  // namespace
