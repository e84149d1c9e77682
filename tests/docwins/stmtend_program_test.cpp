// Statements whose clauses run until the next statement end where an
// assignment begins: a statement file may follow any of them with "name = ..."
// on the next line, while a clause the statement does not know is still a
// syntax error reported at its own line.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

bool StmtEndHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A map m of Parks (two regions, a number column A); body line 1 is file line 18.
std::string StmtEndMap() {
    return std::string(kWorkspaceHeader) +
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Table Parks (Name Char(10), A Integer) File \"parks.tab\"\n"
           "Create Map For Parks CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Dim o As Object\n"
           "Create Region Into Variable o 1 4 (10, 10) (40, 10) (40, 40) (10, 40) Brush (2, 65280, "
           "16777215)\n"
           "Insert Into Parks (Name, A, Obj) Values (\"a\", 5, o)\n"
           "Create Region Into Variable o 1 4 (50, 50) (90, 50) (90, 90) (50, 90) Brush (2, 255, 16777215)\n"
           "Insert Into Parks (Name, A, Obj) Values (\"b\", 20, o)\n"
           "Commit Table Parks\n"
           "Map From Parks\n"
           "Dim m As Integer\n"
           "Dim w As Integer\n"
           "Dim n As Integer\n"
           "m = FrontWindow()\n";
}

constexpr int kStmtEndFirstLine = 18;

struct StmtEndCase {
    const char* name;
    const char* statements;  // the statement under test is the last line
};

const StmtEndCase kStmtEndCases[] = {
    {"Set Map", "Set Map Window m Zoom 50 Units \"m\""},
    {"Set Map Layer", "Set Map Layer 1 Label With Name Auto On"},
    {"Add Map Layer", "Add Map Window m Layer Parks"},
    {"Remove Map Layer", "Remove Map Window m Layer 1"},
    {"Autolabel", "Autolabel Window m Layer 1"},
    {"Shade", "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)"},
    {"Set Legend",
     "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
     "Set Legend Layer 1 Title \"parks\""},
    {"Create Cartographic Legend", "Create Cartographic Legend From Window m Frame From Layer 1"},
    {"Set Cartographic Legend",
     "Create Cartographic Legend From Window m Frame From Layer 1\nw = FrontWindow()\n"
     "Set Cartographic Legend Window w Refresh"},
    {"Alter Cartographic Frame",
     "Create Cartographic Legend From Window m Frame From Layer 1\nw = FrontWindow()\n"
     "Alter Cartographic Frame Window w Id 1 Title \"parks\""},
    {"Create Legend", "Create Legend From Window m"},
    {"Layout", "Layout"},
    {"Create Frame", "Layout\nCreate Frame (1, 1) (5, 5) From Window m"},
    {"Set Layout", "Layout\nSet Layout Zoom 50"},
    {"Graph", "Graph Name, A From Parks"},
    {"Set Graph", "Graph Name, A From Parks\nSet Graph Title \"t\""},
    {"Browse", "Browse * From Parks"},
    {"Set Browse", "Browse * From Parks\nSet Browse Grid Off"},
    {"Set Window", "Set Window m Width 4 Units \"in\""},
    {"Save Window", "Save Window m As \"m.png\" Type \"PNG\""},
    {"PrintWin", "PrintWin Window m File \"m.pdf\""},
};

TEST(StatementEnd, AnAssignmentOnTheNextLineEndsTheStatement) {
    for (const StmtEndCase& c : kStmtEndCases) {
        SCOPED_TRACE(c.name);
        // A variable, and an element of one that does not exist: the second
        // is reported as the assignment it is, at its own line.
        RunResult r = RunStatements(StmtEndMap() + c.statements +
                                    "\nn = 7\nPrint \"n=\" + n\na(2) = 1\nPrint \"not reached\"\n");
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_TRUE(StmtEndHas(r.out, "n=7\n")) << r.Describe();
        EXPECT_FALSE(StmtEndHas(r.out, "not reached")) << r.Describe();
        int line = kStmtEndFirstLine;
        for (const char* p = c.statements; *p; ++p) line += *p == '\n';
        EXPECT_TRUE(StmtEndHas(r.err, "test.kws:" + std::to_string(line + 3) + ") Variable a is not defined"))
            << r.Describe();
        EXPECT_FALSE(StmtEndHas(r.err, "Syntax error")) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << r.Describe();
    }
}

struct StmtEndErrorCase {
    const char* name;
    const char* statements;
    int line;  // the reported line: the bad statement's first
};

TEST(StatementEnd, AClauseTheStatementDoesNotKnowIsStillASyntaxError) {
    const StmtEndErrorCase cases[] = {
        {"Set Map", "Set Map Window m Zoom 50 Units \"m\" Bogus", kStmtEndFirstLine},
        {"Create Cartographic Legend", "Create Cartographic Legend From Window m Frame From Layer 1 Bogus",
         kStmtEndFirstLine},
        {"Layout", "Layout Bogus", kStmtEndFirstLine},
        {"Set Graph", "Graph Name, A From Parks\nSet Graph Bogus", kStmtEndFirstLine + 1},
        {"Browse", "Browse * From Parks Bogus", kStmtEndFirstLine},
        {"Save Window", "Save Window m As \"m.png\" Bogus", kStmtEndFirstLine},
        // A name without "=" after it on the next line goes on with the statement.
        {"next line", "Create Cartographic Legend From Window m Frame From Layer 1\nBogus",
         kStmtEndFirstLine},
    };
    for (const StmtEndErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = RunStatements(StmtEndMap() + c.statements + "\nn = 7\nPrint \"n=\" + n\n");
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_FALSE(StmtEndHas(r.out, "n=7")) << r.Describe();
        EXPECT_TRUE(StmtEndHas(r.err, "test.kws:" + std::to_string(c.line) + ") Syntax error at Bogus"))
            << r.Describe();
    }
}

// An expression of a statement may compare with "=": only where a statement
// may end does a name and "=" start the next one.
TEST(StatementEnd, AnEqualsInsideAClauseStaysTheStatements) {
    RunResult r = RunStatements(StmtEndMap() +
                                "Set Map Layer 1 Label With A = 5 Auto On\n"
                                "n = 7\n"
                                "Print \"label \" + LayerInfo(m, 1, 15)\n"
                                "Print \"n=\" + n\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(StmtEndHas(r.out, "label A=5\n")) << r.Describe();
    EXPECT_TRUE(StmtEndHas(r.out, "n=7\n")) << r.Describe();
}

}  // namespace
