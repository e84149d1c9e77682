// The Objects statements against an editing target that Set Target On made
// from the selection, in a statement file run by the built program: the
// rows and the areas they leave behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/progrun.h"

namespace {

// Three squares of 100 square metres: a (0..10), b (10..20) beside it, and
// c (5..15 each way) over half of both.
const char* kParcels =
    "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
    "Create Table Parcels (Name Char(10)) File \"parcels.tab\"\n"
    "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
    "Dim o As Object\n"
    "Create Region Into Variable o 1 4 (0, 0) (10, 0) (10, 10) (0, 10)\n"
    "Insert Into Parcels (Name, Obj) Values (\"a\", o)\n"
    "Create Region Into Variable o 1 4 (10, 0) (20, 0) (20, 10) (10, 10)\n"
    "Insert Into Parcels (Name, Obj) Values (\"b\", o)\n"
    "Create Region Into Variable o 1 4 (5, 5) (15, 5) (15, 15) (5, 15)\n"
    "Insert Into Parcels (Name, Obj) Values (\"c\", o)\n";

// The live rows of Parcels and their total area, as printed.
const char* kReport =
    "Select Count(*), Sum(Area(Obj, \"sq m\")) From Parcels Into Totals\n"
    "Fetch First From Totals\n"
    "Print \"rows \" & Totals.Col1\n"
    "Print \"area \" & Totals.Col2\n";

struct Outcome {
    bool ran = false;
    int rows = -1;
    double area = -1;
    std::string describe;
};

Outcome RunOnTarget(const std::string& target, const std::string& selection, const std::string& statement) {
    std::string text = std::string(kWorkspaceHeader) + kParcels + "Select * From Parcels Where " + target +
                       "\nSet Target On\n" + "Select * From Parcels Where " + selection + "\n" + statement +
                       "\n" + kReport;
    RunResult r = RunStatements(text);
    Outcome o;
    o.describe = r.Describe();
    o.ran = r.Succeeded();
    std::size_t at = r.out.find("rows ");
    if (at != std::string::npos) o.rows = std::atoi(r.out.c_str() + at + 5);
    at = r.out.find("area ");
    if (at != std::string::npos) o.area = std::atof(r.out.c_str() + at + 5);
    return o;
}

TEST(TargetStatements, EraseCutsTheSelectionOutOfTheTarget) {
    // a - c and b - c, 75 each; c stays.
    Outcome o = RunOnTarget("Name <> \"c\"", "Name = \"c\"", "Objects Erase Into Target");
    ASSERT_TRUE(o.ran) << o.describe;
    EXPECT_EQ(o.rows, 3) << o.describe;
    EXPECT_NEAR(o.area, 250, 0.01) << o.describe;
}

TEST(TargetStatements, SplitCutsTheTargetIntoPiecesInsideAndOutside) {
    // a ^ c and b ^ c (25 each), a - c and b - c (75 each), and c.
    Outcome o = RunOnTarget("Name <> \"c\"", "Name = \"c\"", "Objects Split Into Target");
    ASSERT_TRUE(o.ran) << o.describe;
    EXPECT_EQ(o.rows, 5) << o.describe;
    EXPECT_NEAR(o.area, 300, 0.01) << o.describe;
}

TEST(TargetStatements, EraseOutsideKeepsOnlyWhatLiesInTheSelection) {
    // Objects Intersect: a ^ c and b ^ c, 25 each; c stays.
    Outcome o = RunOnTarget("Name <> \"c\"", "Name = \"c\"", "Objects Intersect Into Target");
    ASSERT_TRUE(o.ran) << o.describe;
    EXPECT_EQ(o.rows, 3) << o.describe;
    EXPECT_NEAR(o.area, 150, 0.01) << o.describe;
}

TEST(TargetStatements, CombineIntoTheTargetJoinsTheSelectionInItsRow) {
    // The target's row holds a u b u c (250): its own object takes part; the
    // selected rows are gone.
    Outcome o = RunOnTarget("Name = \"a\"", "Name <> \"a\"", "Objects Combine Into Target");
    ASSERT_TRUE(o.ran) << o.describe;
    EXPECT_EQ(o.rows, 1) << o.describe;
    EXPECT_NEAR(o.area, 250, 0.01) << o.describe;
}

TEST(TargetStatements, WithoutATargetTheStatementSaysSoAndTheRunFails) {
    std::string text = std::string(kWorkspaceHeader) + kParcels +
                       "Select * From Parcels Where Name = \"c\"\n" + "Objects Erase Into Target\n" + kReport;
    RunResult r = RunStatements(text, {}, "notarget.kws");
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_NE(r.err.find("notarget.kws:"), std::string::npos) << r.Describe();
    EXPECT_EQ(r.out.find("rows "), std::string::npos) << r.Describe();
}

}  // namespace
