// Lines of a statement file that come again, as the lines of a Fetch walk
// do: a Fetch line met before moves the table its name finds now, and an
// assignment met before sets the variable its name finds now, as parsing them
// would, whatever changed between two of their runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

// Two tables of three rows each: A (1, 2, 3) and B (10, 20, 30).
std::string TwoTables() {
    std::string s =
        "Create Table A (N Integer) File \"a.tab\"\n"
        "Create Table B (N Integer) File \"b.tab\"\n";
    for (int i = 1; i <= 3; ++i) {
        s += "Insert Into A (N) Values (" + std::to_string(i) + ")\n";
        s += "Insert Into B (N) Values (" + std::to_string(10 * i) + ")\n";
    }
    return s + "Commit Table A\nCommit Table B\n";
}

// The same Fetch line, and the same Print line, several times in a row.
std::string Walk(const char* fetch, const char* print, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += std::string(fetch) + "\n" + print + "\n";
    return s;
}

TEST(KeptLines, AFetchLineMetBeforeFollowsWhatItsNameFindsNow) {
    struct Case {
        const char* name;
        std::string body;
        std::string out;
    };
    const Case cases[] = {
        {"a walk to the end and past it",
         "Fetch First From A\nPrint A.N\n" + Walk("Fetch Next From A", "Print A.N + \" \" + EOT(A)", 3),
         "1\n2 F\n3 F\n0 T\n"},
        {"the table closed and another opened under its name",
         "Fetch First From A\n" + Walk("Fetch Next From A", "Print A.N", 2) +
             "Close Table A\nClose Table B\nOpen Table \"b.tab\" As A\nFetch First From A\n" +
             Walk("Fetch Next From A", "Print A.N", 2),
         "2\n3\n20\n30\n"},
        {"a variable named as the table",
         "Fetch First From A\nFetch First From B\n" + Walk("Fetch Next From A", "Print A.N + B.N", 1) +
             "Dim A As String\nA = \"B\"\n" + Walk("Fetch Next From A", "Print B.N", 1) + "Undim A\n" +
             Walk("Fetch Next From A", "Print A.N", 1),
         "12\n20\n3\n"},
        {"a define made for the table's name",
         "Fetch First From A\nFetch First From B\n" + Walk("Fetch Next From A", "Print A.N", 2) +
             "Define A B\n" + Walk("Fetch Next From A", "Print A.N", 2),
         "2\n3\n20\n30\n"},
        {"other directions on lines of their own",
         "Fetch Last From A\n" + Walk("Fetch Prev From A", "Print A.N", 2) +
             Walk("Fetch First From A", "Print A.N", 2) + Walk("Fetch Last From A", "Print A.N", 2),
         "2\n1\n1\n1\n3\n3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + TwoTables() + c.body);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, c.out) << r.Describe();
    }
}

// A Fetch line met before whose table is gone fails with the error and the
// line a parse of it gives.
TEST(KeptLines, AFetchLineMetBeforeFailsAsAParsedOne) {
    const std::string body = "Fetch First From A\n" + Walk("Fetch Next From A", "Print A.N", 2) +
                             "Close Table A\n" + Walk("Fetch Next From A", "Print A.N", 1);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + TwoTables() + body);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "2\n3\n");
    // The header, the table lines (2 + 6 + 2), the walk (1 + 4), the close: the failing Fetch is line 20.
    EXPECT_NE(r.err.find(".kws:20)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Table A is not open"), std::string::npos) << r.err;
}

// Assignments met before, while variables come and go (the others move to
// other places) and a variable comes back as another type.
TEST(KeptLines, AnAssignmentMetBeforeSetsTheVariableItsNameFindsNow) {
    std::string body = "Dim a As Integer\nDim b As Integer\n";
    for (int i = 0; i < 3; ++i) body += "a = a + 1\nb = b + 10\n";
    body += "Print a + \" \" + b\nUndim a\nb = b + 10\nb = b + 10\nPrint b\nDim a As String\n";
    for (int i = 0; i < 2; ++i) body += "a = a + \"x\"\nb = b + 10\n";
    body += "Print a + \" \" + b\na = a + \"x\"\na = a + \"x\"\nPrint a\nUndim b\nb = b + 10\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "3 30\n50\nxx 70\nxxxx\n") << r.Describe();
    // The assignment to the variable no longer there fails on its own line.
    EXPECT_NE(r.err.find(".kws:27) Variable b is not defined"), std::string::npos) << r.err;
}

// An assignment met before whose value goes on in the next line, and the
// same assignment followed by a line that starts a statement.
TEST(KeptLines, AValueThatGoesOnInTheNextLineIsReadThere) {
    std::string body = "Dim s As Integer\n";
    for (int i = 0; i < 3; ++i) body += "s = s + 1\nPrint s\n";
    for (int i = 0; i < 2; ++i) body += "s = s + 1\n+ 10\nPrint s\ns = s + 1\nPrint s\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "1\n2\n3\n14\n15\n26\n27\n");
}

}  // namespace
