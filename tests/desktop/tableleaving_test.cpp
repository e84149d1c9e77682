// What the windows and the added columns of other tables do when a table, or
// only its objects, go away: Drop Map takes the table's layers out of the maps
// that show it or a query made from it (a map left without layers closes),
// while its browser stays and the columns drawing on it keep their values;
// closing a table leaves the columns drawn from it their last values; a table
// switched to seamless is let go by the windows that showed its rows.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Zones: two squares side by side; Wells: two points in the west one and one
// in the east; Zones.N counts the wells in each zone and follows them.
const char* kZonesAndWells =
    "Create Table Zones (Name Char(8)) File \"zones\"\n"
    "Create Map For Zones CoordSys Earth Projection 1, 104\n"
    "Create Table Wells (Yield Float) File \"wells\"\n"
    "Create Map For Wells CoordSys Earth Projection 1, 104\n"
    "Dim o As Object\n"
    "Create Rect Into Variable o (0, 0) (2, 2)\n"
    "Insert Into Zones (Name, Obj) Values (\"west\", o)\n"
    "Create Rect Into Variable o (2, 0) (4, 2)\n"
    "Insert Into Zones (Name, Obj) Values (\"east\", o)\n"
    "Insert Into Wells (Yield, Obj) Values (10, CreatePoint(0.5, 0.5))\n"
    "Insert Into Wells (Yield, Obj) Values (20, CreatePoint(1.5, 1.5))\n"
    "Insert Into Wells (Yield, Obj) Values (5, CreatePoint(3, 1))\n"
    "Commit Table Zones\nCommit Table Wells\n"
    "Add Column Zones (N) From Wells Set To Count(*) Where Contains Dynamic\n";

const char* kPrintCounts =
    "Fetch First From Zones\nPrint \"counts \" & Zones.N\nFetch Next From Zones\nPrint \" \" & Zones.N\n";

RunResult RunWithCounts(const std::string& body) {
    return RunStatements(std::string(kWorkspaceHeader) + kZonesAndWells + body);
}

TEST(TableLeaving, DropMapTakesTheLayersOfTheTableAndOfItsQueriesAndKeepsTheDrawnColumns) {
    RunResult r = RunWithCounts(
        "Map From Wells, Zones\nDim both As Integer\nboth = FrontWindow()\n"
        "Select * From Wells Where Yield > 6 Into Rich\nMap From Rich\n"
        "Browse * From Wells\n"
        "Print \"before \" & NumWindows() & \" \" & MapperInfo(both, 9)\n"
        "Drop Map Wells\n"
        "Print \"after \" & NumWindows() & \" \" & MapperInfo(both, 9) & \" \" & LayerInfo(both, 1, 1)\n" +
        std::string(kPrintCounts) +
        // Rows added to the wells no longer change the counts.
        "Insert Into Wells (Yield) Values (3)\nCommit Table Wells\n" + kPrintCounts);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The map of both tables keeps the zones; the map of the query closes;
    // the browser of the wells stays.
    EXPECT_TRUE(TextHas(r.out, "before 3 2\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "after 2 1 Zones\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "counts 2\n 1\ncounts 2\n 1\n")) << r.Describe();
}

TEST(TableLeaving, DropMapOfATableNoMapShowsChangesNothingElse) {
    RunResult r = RunWithCounts("Browse * From Zones\nDrop Map Wells\nPrint \"windows \" & NumWindows()\n" +
                                std::string(kPrintCounts) + "Drop Map Wells\n" + kPrintCounts);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "windows 1\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "counts 2\n 1\ncounts 2\n 1\n")) << r.Describe();
}

TEST(TableLeaving, AClosedSourceLeavesItsColumnsTheirValuesAndTheTableAnswers) {
    RunResult r = RunWithCounts(
        "Map From Zones\nBrowse * From Zones\n"
        "Insert Into Wells (Yield, Obj) Values (1, CreatePoint(3.5, 0.5))\nCommit Table Wells\n"
        "Close Table Wells\n"
        "Print \"windows \" & NumWindows()\n" +
        std::string(kPrintCounts) +
        "Select * From Zones Where N = 2 Into Busy\nPrint \"busy \" & TableInfo(Busy, 8)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "windows 2\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "counts 2\n 2\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "busy 2\n")) << r.Describe();
}

// Sheets of a seamless table: two tables of points, and the index of their areas.
const char* kSheets =
    "Set CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)\n"
    "Create Table West (Name Char(10)) File \"West.tab\"\n"
    "Create Map For West CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)\n"
    "Insert Into West (Name, Obj) Values (\"w\", CreatePoint(500, 500))\nCommit Table West\nClose Table "
    "West\n"
    "Create Table East (Name Char(10)) File \"East.tab\"\n"
    "Create Map For East CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)\n"
    "Insert Into East (Name, Obj) Values (\"e\", CreatePoint(1500, 500))\nCommit Table East\nClose Table "
    "East\n"
    "Create Table Sheets (Path Char(100), Description Char(30)) File \"sheets.tab\"\n"
    "Create Map For Sheets CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)\n"
    "Dim s As Object\n"
    "Create Rect Into Variable s (0, 0) (1000, 1000)\n"
    "Insert Into Sheets (Path, Description, Obj) Values (\"West.tab\", \"West\", s)\n"
    "Create Rect Into Variable s (1000, 0) (2000, 1000)\n"
    "Insert Into Sheets (Path, Description, Obj) Values (\"East.tab\", \"East\", s)\n"
    "Commit Table Sheets\n";

TEST(TableLeaving, WindowsOfATableTurnedSeamlessLetItGo) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kSheets +
                                "Map From Sheets\nBrowse * From Sheets\n"
                                "Print \"plain \" & NumWindows() & \" \" & TableInfo(Sheets, 24)\n"
                                "Set Table Sheets Seamless On\n"
                                "Print \"seamless \" & NumWindows() & \" \" & TableInfo(Sheets, 24)\n"
                                "Map From Sheets\nPrint \"mapped \" & NumWindows()\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "plain 2 F\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "seamless 0 T\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "mapped 1\n")) << r.Describe();
}

}  // namespace
