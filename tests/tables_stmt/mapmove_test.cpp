// Objects moved by statements leave the spatial index where they were and
// join it where they went: a search of the old window no longer finds them,
// one of the new window does, and the objects that stayed are all still
// found; in the same run after the commit and once the table is opened again.
// Rows updated through the selection take their own objects, also when the
// selection does not start at the table's first row.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

// A grid of `side` x `side` points 100 m apart, from (50, 50); enough of them
// that the index has more than one level of nodes above its leaves.
std::string GridOfPoints(int side) {
    std::string s =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (20000, 20000)\n"
        "Create Table Pts (Name Char(8)) File \"pts.tab\"\n"
        "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (20000, 20000)\n";
    for (int i = 0; i < side * side; ++i)
        s += "Insert Into Pts (Name, Obj) Values (\"p" + std::to_string(i + 1) + "\", CreatePoint(" +
             std::to_string(i % side * 100 + 50) + ", " + std::to_string(i / side * 100 + 50) + "))\n";
    return s + "Commit Table Pts\n";
}

// The counts in the old window, the new window and the whole grid.
std::string Counts(const char* label) {
    return std::string("Print \"") + label +
           " \" + SearchRect(FrontWindow(), 0, 0, 4000, 1000) + \" \" + SearchRect(FrontWindow(), 10000, 0, "
           "14000, 1000) + \" \" + SearchRect(FrontWindow(), 0, 0, 4000, 4000)\n";
}

TEST(MapMoves, MovedObjectsAreFoundInTheirNewWindowOnly) {
    // 40 x 40 points; the first ten rows of the grid (400 points, y below
    // 1000) move 10 km east, in two steps of half each.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + GridOfPoints(40) + "Map From Pts\n" + Counts("before") +
                      "Select * From Pts Where RowID <= 200\n"
                      "Update Selection Set Obj = CreatePoint(CentroidX(Obj) + 10000, CentroidY(Obj))\n"
                      "Select * From Pts Where RowID > 200 And RowID <= 400\n"
                      "Update Selection Set Obj = CreatePoint(CentroidX(Obj) + 10000, CentroidY(Obj))\n" +
                      Counts("pending") + "Commit Table Pts\n" + Counts("committed") +
                      "Close All\nOpen Table \"pts.tab\"\nMap From Pts\n" + Counts("reopened") +
                      // A row of the second step has its own object, moved; one past it
                      // keeps its place.
                      "Fetch Rec 300 From Pts\nPrint \"row300 \" + CentroidX(Pts.Obj) + \" \" + "
                      "CentroidY(Pts.Obj)\nFetch Rec 401 From Pts\nPrint \"row401 \" + CentroidX(Pts.Obj) + "
                      "\" \" + CentroidY(Pts.Obj)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("before 400 0 1600"), std::string::npos) << r.out;
    for (const char* label : {"pending", "committed", "reopened"})
        EXPECT_NE(r.out.find(std::string(label) + " 0 400 1200"), std::string::npos) << label << "\n"
                                                                                     << r.out;
    EXPECT_NE(r.out.find("row300 11950 750\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("row401 50 1050\n"), std::string::npos) << r.out;
}

}  // namespace
