// Statements at sizes met from outside, run by the built program without a
// display: thousands of copies of one column in a Select or a Graph,
// thousands of theme ranges or values, and numbers far beyond any index. Each
// ends with its result or its error (the sizes would take minutes if the work
// grew faster than the input).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// "Pop, Pop, ..." `count` times, ten to a line (a line holds 2,200 characters).
std::string Copies(const std::string& column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += i % 10 ? ", " : ",\n  ";
        text += column;
    }
    return text;
}

TEST(BulkStatements, ThousandsOfCopiesOfOneColumnGetNamesOfTheirOwn) {
    const std::string copies = Copies("Pop", 3000);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                "Create Table T (Name Char (5), Pop Integer) File \"t.tab\"\n"
                                "Insert Into T (Name, Pop) Values (\"a\", 7)\n"
                                "Select " +
                                copies +
                                "\n  From T Into Q\n"
                                "Print NumCols(Q)\n"
                                "Print ColumnInfo(Q, \"COL2\", 1) + \" \" + ColumnInfo(Q, \"COL3000\", 1)\n"
                                "Fetch First From Q\n"
                                "Print Q.Pop_3000\n"
                                "Graph Name, " +
                                copies +
                                "\n  From T\n"
                                "Print WindowInfo(FrontWindow(), 3)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "3000\nPop_2 Pop_3000\n7\n4\n") << r.Describe();
}

// A number that a statement makes an index of is checked against its range
// first: beyond it, the statement fails with the argument's error (and never
// names a frame or layer of a wrapped-round number).
TEST(BulkStatements, NumbersBeyondAnIndexAreArgumentErrors) {
    const std::string map =
        "Create Table Z (N Float) File \"z.tab\"\n"
        "Create Map For Z CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Insert Into Z (N, Obj) Values (5.5, CreatePoint(1, 1))\n"
        "Map From Z\n"
        "Shade 1 With N Ranges 0 : 10 Brush (2, 255, 0)\n"
        "Dim m As Integer\n"
        "m = FrontWindow()\n"
        "Dim o As Object\n";
    const struct {
        const char* statement;
        const char* error;  // null: it runs
    } cases[] = {
        {"Create Cartographic Legend From Window m Frame From Layer 2147483648",
         "Argument 2147483648 of layer is out of range."},
        {"Create Cartographic Legend From Window m Frame From Layer 3e9",
         "Argument 3000000000 of layer is out of range."},
        {"Create Cartographic Legend From Window m Frame From Layer 1e300",
         "Argument 1e+300 of layer is out of range."},
        {"Create Cartographic Legend From Window m Frame From Layer -2147483648",
         "Argument -2147483648 of layer is out of range."},
        {"Create Cartographic Legend From Window m Frame From Layer 1", nullptr},
        {"Set Map Window m Layer 2147483648 Display Off", "Argument 2147483648 of layer is out of range."},
        {"Set Map Window m Layer -2147483648 Display Off", "Argument -2147483648 of layer is out of range."},
        {"Set Map Window m Layer 0 Editable On", nullptr},
        {"Create PrismMap From Window m 2147483648 With N", "Argument 2147483648 of layer is out of range."},
        {"Register Table \"t.txt\" Type ASCII Delimiter 1e300 Into \"t2.tab\"",
         "Argument 1e+300 of delimiter is out of range."},
        {"Register Table \"t.txt\" Type ASCII Delimiter 4294967340 Into \"t2.tab\"",
         "Argument 4294967340 of delimiter is out of range."},
        {"Create Object As Buffer From Z Into Variable o Width 1 Resolution 1e300",
         "The value must lie between 3 and 100."},
        {"Create Object As Buffer From Z Into Variable o Width 1 Resolution -3e9",
         "The value must lie between 3 and 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/t.txt", "a,b\n1,2\n"));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + map + c.statement + "\nPrint \"after\"\n", o);
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_EQ(r.signal, 0) << r.Describe();
        if (!c.error) {
            EXPECT_TRUE(r.Succeeded()) << r.Describe();
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_EQ(r.out.find("after"), std::string::npos) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, c.error)) << r.Describe();
    }
}

}  // namespace
