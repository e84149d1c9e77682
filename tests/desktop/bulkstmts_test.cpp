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
                                "Select " + copies + "\n  From T Into Q\n"
                                "Print NumCols(Q)\n"
                                "Print ColumnInfo(Q, \"COL2\", 1) + \" \" + ColumnInfo(Q, \"COL3000\", 1)\n"
                                "Fetch First From Q\n"
                                "Print Q.Pop_3000\n"
                                "Graph Name, " + copies + "\n  From T\n"
                                "Print WindowInfo(FrontWindow(), 3)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "3000\nPop_2 Pop_3000\n7\n4\n") << r.Describe();
}

}  // namespace
