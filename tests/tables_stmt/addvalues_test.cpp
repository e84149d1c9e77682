// Add Column through the program: a table that cannot take a new column says
// so, and the column it did not get is named after it; the values of added
// columns over many rows, of each type, read back by the rows they belong to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/tables_stmt/textlines.h"

namespace {

// Runs whole scripts and checks that Add Column gives each row its own value or fails with the
// reason first. A join result is refused, while a plain table takes listed values by position. The
// second test fills columns by matching keys in another table, then exports the rows so that line
// i of the text can be compared with row i. A script stops at its first failing statement, so a
// print placed behind it shows how far the run came.
TEST(AddColumnValues, ATableThatCannotTakeTheColumnNamesItAfterItsOwnRefusal) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Create Table Ports (Id Integer) File \"ports.tab\"\n"
                                    "Create Table Calls (PortId Integer) File \"calls.tab\"\n"
                                    "Insert Into Ports (Id) Values (1)\n"
                                    "Insert Into Calls (PortId) Values (1)\n"
                                    "Select * From Ports, Calls Where Ports.Id = Calls.PortId Into Both\n"
                                    "Add Column Both (Rank Integer) Values 7\n"
                                    "Print \"not reached\"\n",
                                {}, "values.kws");
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.Describe();
    const std::size_t refusal = r.err.find("Table Both cannot be changed.");
    const std::size_t named = r.err.find("Column Rank could not be added.");
    EXPECT_NE(refusal, std::string::npos) << r.Describe();
    // This has to stop the test: npos is the largest size, so a missing message would pass the
    // order check below.
    ASSERT_NE(named, std::string::npos) << r.Describe();
    EXPECT_LT(refusal, named) << r.Describe();
    // Add Column is the sixth statement of the body and the header takes three lines before it,
    // which makes 9. A longer header moves this number.
    EXPECT_NE(r.err.find("values.kws:9"), std::string::npos) << r.Describe();

    // A table of its own takes the values, row by row.
    RunResult ok = RunStatements(std::string(kWorkspaceHeader) +
                                     "Create Table Ports (Id Integer) File \"ports.tab\"\n"
                                     "Insert Into Ports (Id) Values (1)\n"
                                     "Insert Into Ports (Id) Values (2)\n"
                                     "Add Column Ports (Rank Integer) Values 7, 9\n"
                                     "Fetch Rec 2 From Ports\n"
                                     "Print Ports.Id & \" \" & Ports.Rank\n",
                                 {}, "ok.kws");
    ASSERT_TRUE(ok.Succeeded()) << ok.Describe();
    EXPECT_EQ(ok.out, "2 9\n");
}

TEST(AddColumnValues, ColumnsFromAnotherTableHoldAValueForEveryRow) {
    constexpr int kRows = 2000;
    // Code 2 is there twice so that the three ways of filling differ: the plain column takes the
    // first match, "two", Sum gives 2.5 + 4 = 6.5 and Count gives 2.
    std::string text = std::string(kWorkspaceHeader) +
                       "Create Table Codes (Code SmallInt, Name Char(12), Weight Float) File \"codes.tab\"\n"
                       "Insert Into Codes Values (1, \"one\", 1.5)\n"
                       "Insert Into Codes Values (2, \"two\", 2.5)\n"
                       "Insert Into Codes Values (2, \"two again\", 4)\n"
                       "Create Table Big (Id Integer, K SmallInt) File \"big.tab\"\n";
    // K runs through 1, 2, 3, 0. Codes has no 3 and no 0, so half of the rows find no match and
    // must get an empty text and zeros.
    for (int i = 1; i <= kRows; ++i)
        text += "Insert Into Big Values (" + std::to_string(i) + ", " + std::to_string(i % 4) + ")\n";
    text +=
        "Commit Table Big\n"
        "Add Column Big (Label Char(12)) From Codes Set To Name Where K = Code\n"
        "Add Column Big (Total Float) From Codes Set To Sum(Weight) Where K = Code\n"
        "Add Column Big (Hits Integer) From Codes Set To Count(*) Where K = Code\n"
        "Select Id, Label, Total, Hits From Big Where Id > 1990 Into Tail\n"
        "Add Column Tail (Rank Integer) Values 1, 2, 3\n"
        "Export Big Into \"all.txt\" Type ASCII Delimiter \",\"\n"
        "Fetch Rec 3 From Tail\n"
        "Print Tail.Id & \" \" & Tail.Rank & \" \" & Tail.Label\n";
    RunResult r = RunStatements(text, {}, "linked.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Tail begins at Id 1991, so its third row is 1993 and takes the third value. 1993 % 4 is 1,
    // hence the label "one", which the Select carried over.
    EXPECT_EQ(r.out, "1993 3 one\n");
    std::string all = ReadTextFile(r.folder + "/work/all.txt");
    std::vector<std::string> lines = TextLines(all);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows));
    // The first four rows cover each value of K once; 1001 and 2000 check that the values still
    // belong to their rows in the middle and at the end.
    for (int i : {1, 2, 3, 4, 1001, kRows}) {
        const int k = i % 4;
        const std::string want = std::to_string(i) + "," + std::to_string(k) + "," +
                                 (k == 1   ? "\"one\",1.5,1"
                                  : k == 2 ? "\"two\",6.5,2"
                                           : "\"\",0,0");
        EXPECT_EQ(lines[static_cast<std::size_t>(i - 1)], want) << "row " << i;
    }
}

}  // namespace
