// Object values stored into a table move into the table's coordinate system.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "core/path.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

// The session's default longitude/latitude system as the current one.
struct DefaultCoordSys {
    // Member initialisers run before the constructor body, so this holds the index that was
    // current before the switch below.
    std::uint8_t saved = CurrentCoordSysIndex();
    DefaultCoordSys() {
        CoordSysRec lonLat;
        CSysDefaultLonLat(&lonLat);
        std::uint8_t index = 0;
        // The record has to be in the session table first, because the current system is chosen by
        // its table index.
        EXPECT_TRUE(CoordSysTableIntern(&lonLat, &index));
        EXPECT_TRUE(SetCurrentCoordSysIndex(index));
    }
    // Runs on an early return from a failed ASSERT too, so later tests get their own current
    // system back.
    ~DefaultCoordSys() { SetCurrentCoordSysIndex(saved); }
};

}  // namespace

// Creates a table with a UTM map, inserts a point and a line given in degrees, then reads both
// rows back and converts their stored integers into metres.
TEST(XformInsert, ObjectsLandAtTheirProjectedCoordinates) {
    QueuedErrors q;
    // The coordinates in the program below are read in the current system, so this must be in
    // place before it runs.
    DefaultCoordSys current;
    const std::string dir = OrvTestTempDir() + "/xform_insert";
    FolderCreateTree(dir.c_str());
    // Clears what an earlier run left behind, so the table is created from nothing.
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((dir + "/harbours" + ext).c_str());
    ASSERT_EQ(RunText("Create Table Harbours (Name Char(10)) File \"" + dir + "/harbours\""), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(
        RunText("Create Map For Harbours CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0"),
        1)
        << OrvTestQueuedIds();
    // Covers two routes into the table: row 1 stores an object held in a variable, row 2 one built
    // inside the Values list.
    const char* program =
        "Dim o As Object\n"
        "Create Point Into Variable o (2.5, 50.25)\n"
        "Insert Into Harbours (Obj) Values (o)\n"
        "Insert Into Harbours (Name, Obj) Values (\"Wharf\", CreateLine(2.5, 50.25, -0.33, 53.74))\n";
    ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();

    TableRec* table = nullptr;
    ASSERT_TRUE(FindTableByNameEx("Harbours", nullptr, &table, 1));
    const CoordSysRec& cs = table->bases[0]->mapPart.coordsys;
    // Stored coordinates are integers on the table's own grid; this turns them back into the
    // table's units for comparison.
    auto coords = [&](std::int32_t x, std::int32_t y) {
        const IntPoint p{x, y};
        DPoint d;
        CSysIntToCoords(&p, &d, &cs, 1);
        return d;
    };
    // UTM 31 North on WGS 84, as PROJ gives it.
    const DPoint kPier{464352.7051, 5566547.0353}, kHull{280399.2298, 5959742.7378};
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table));
    MapObject o;
    InitMapObject(&o, kObjNone);
    ASSERT_TRUE(SearchCursorFetch(&c, 1, 0, &o, nullptr)) << OrvTestQueuedIds();
    ASSERT_EQ(o.kind, kObjPoint);
    DPoint p = coords(o.u.point.x, o.u.point.y);
    EXPECT_NEAR(p.x, kPier.x, 0.1);
    EXPECT_NEAR(p.y, kPier.y, 0.1);
    // The bounds must have moved with the point; left in degrees they would not contain it.
    const IntPoint at{o.u.point.x, o.u.point.y};
    EXPECT_TRUE(RectContainsPoint(&o.bounds, &at));
    // Releases row 1's data before the same object is initialised again for row 2.
    ObjFreeData(&o);
    InitMapObject(&o, kObjNone);
    ASSERT_TRUE(SearchCursorFetch(&c, 2, 0, &o, nullptr)) << OrvTestQueuedIds();
    ASSERT_EQ(o.kind, kObjLine);
    p = coords(o.u.line.x1, o.u.line.y1);
    EXPECT_NEAR(p.x, kPier.x, 0.1);
    EXPECT_NEAR(p.y, kPier.y, 0.1);
    p = coords(o.u.line.x2, o.u.line.y2);
    EXPECT_NEAR(p.x, kHull.x, 0.1);
    EXPECT_NEAR(p.y, kHull.y, 0.1);
    ObjFreeData(&o);
    SearchCursorClose(&c);
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    // Drops the inserted rows before the table is closed.
    RunText("Rollback Table Harbours");
    RunText("Close Table Harbours");
    RunText("Undim o");  // later programs of this process declare their own
}

TEST(XformInsert, AnUnknownCoordinateSystemIsReported) {
    QueuedErrors q;
    MapObject o;
    InitMapObject(&o, kObjPoint);
    o.u.point.x = 5;
    o.u.point.y = 7;
    // Takes the last slot of the table as the unknown system, which relies on the session table
    // not being full at this point.
    EXPECT_EQ(XformObjectBetween(&o, 0, kCoordSysTableMax - 1), 0);
    EXPECT_TRUE(ErrIsQueued(9432)) << OrvTestQueuedIds();
    // A failed move must leave the coordinates as they were.
    EXPECT_EQ(o.u.point.x, 5);
    EXPECT_EQ(o.u.point.y, 7);
    // The same system on both sides, directly or as "the current one", is no move.
    ErrClear();
    EXPECT_EQ(XformObjectBetween(&o, CurrentCoordSysIndex(), kCoordSysCurrentIndex), 1);
    EXPECT_EQ(ErrCount(), 0);
}
