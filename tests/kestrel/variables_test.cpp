// Interactive variables: Dim, Undim, assignment, Note and Print of values.
#include "kestrel/variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/boxes.h"
#include "tables/opentables.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/tablefactory.h"
#include "values/value.h"

namespace {
// Runs statement texts that declare, assign, print and remove interactive variables, then looks at
// the variable table, the captured output or the queued error ids. The variables live in one table
// that outlasts a RunStatements call, so a Dim in one call is seen by the next. For that reason
// FreshVariables empties the table at both ends of a test. The last tests use the same route for
// WFS and coordinate system statements on tables.
struct FreshVariables {
    FreshVariables() { InteractiveVarsClear(); }
    ~FreshVariables() { InteractiveVarsClear(); }
};
std::string VarText(const char* name) {
    int i = InteractiveVarFind(name);
    if (i < 0) return "<none>";
    char text[256];
    ValueToPlainText(&InteractiveVarCells()[i], text, sizeof text, -1);
    return text;
}
}  // namespace

TEST(Variables, DimAssignAndPrint) {
    QueuedErrors q;
    FreshVariables v;
    PrintCapture out;
    EXPECT_EQ(RunStatements("Dim n As Integer, s As String, f As Float, b As Logical "
                            "n = 6 * 7 s = \"x\" & n f = 1.5 b = 1 < 2 "
                            "Print n Print s Print f Print b",
                            0, 0, nullptr),
              1)
        << OrvTestQueuedIds();
    // n is 6 * 7 = 42, and & joins its text to "x". The comparison gives a logical, printed as T.
    std::vector<std::string> want = {"42", "x42", "1.5", "T"};
    EXPECT_EQ(PrintCapture::Lines(), want);
    // Declared as n but looked up as N: names match whatever their case.
    EXPECT_EQ(InteractiveVarCells()[InteractiveVarFind("N")].type, kValInteger);
}

TEST(Variables, FixedStringKeepsItsWidth) {
    QueuedErrors q;
    FreshVariables v;
    // The number becomes text and is cut to three characters, not rounded.
    EXPECT_EQ(RunStatements("Dim c As String * 3 c = 3.75", 0, 0, nullptr), 1) << OrvTestQueuedIds();
    EXPECT_EQ(VarText("c"), "3.7");
    EXPECT_EQ(RunStatements("Dim w As String * 40000", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "471");
}

TEST(Variables, DimErrors) {
    struct Case {
        const char* text;
        const char* ids;
        int declared;  // variables that exist afterwards
    };
    const Case cases[] = {
        {"Dim a As Integer, a As Float", "579", 1},  // the first is declared, the second fails
        {"Dim a As Gizmo", "684", 0},
        {"Dim a(5) As Integer", "301", 0},
        {"Dim a Integer", "615", 0},
    };
    for (const Case& c : cases) {
        // Made anew for each case; otherwise the variable a left by the first case would spoil the
        // counts of the later ones.
        QueuedErrors q;
        FreshVariables v;
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 0) << c.text;
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
        EXPECT_EQ(InteractiveVarCount(), c.declared) << c.text;
    }
}

TEST(Variables, UndimMovesTheLastIntoTheGap) {
    QueuedErrors q;
    FreshVariables v;
    ASSERT_EQ(RunStatements("Dim a As Integer, b As Integer, c As Integer c = 3", 0, 0, nullptr), 1);
    EXPECT_EQ(RunStatements("Undim a", 0, 0, nullptr), 1);
    EXPECT_EQ(InteractiveVarCount(), 2);
    // a, b and c stood at 0, 1 and 2. Removing a moves c to 0 and leaves b at 1, so an index taken
    // before an Undim must be looked up again.
    EXPECT_EQ(InteractiveVarFind("c"), 0);
    EXPECT_EQ(VarText("c"), "3");
    EXPECT_EQ(RunStatements("Undim a", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "580");
    EXPECT_EQ(RunStatements("Undim b Undim c", 0, 0, nullptr), 1);
    EXPECT_EQ(InteractiveVarCount(), 0);
    // Removing the last variable gives up the array as well, so the cells pointer becomes null;
    // the Dim that follows has to start from nothing.
    EXPECT_EQ(InteractiveVarCells(), nullptr);
    EXPECT_EQ(RunStatements("Dim d As Date", 0, 0, nullptr), 1);
    EXPECT_EQ(InteractiveVarCount(), 1);
}

TEST(Variables, AssignmentErrors) {
    QueuedErrors q;
    FreshVariables v;
    ASSERT_EQ(RunStatements("Dim n As Integer", 0, 0, nullptr), 1);
    EXPECT_EQ(RunStatements("n 5", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "896");
    EXPECT_EQ(RunStatements("n = \"abc\"", 0, 0, nullptr), 0);
    // Only 854 is listed, because reading the ids after the first error also emptied the queue.
    EXPECT_EQ(OrvTestQueuedIds(), "854");
}

TEST(Variables, ReDimOnlyInPrograms) {
    QueuedErrors q;
    EXPECT_EQ(RunStatements("ReDim a(3)", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "592");
}

TEST(Variables, NoteShowsThePlainText) {
    QueuedErrors q;
    // The box log is shared, so it is reset to make the count of 1 belong to this Note.
    FrameBoxLogReset();
    EXPECT_EQ(RunStatements("Note 1 < 2", 0, 0, nullptr), 1);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_STREQ(FrameBoxLog()->lastText, "T");
}

TEST(Variables, WfsRefreshTable) {
    struct Case {
        const char* text;
        const char* ids;
    };
    const Case cases[] = {
        {"WFS Refresh Table nosuch", "311"},
        {"WFS Reload Table nosuch", "812"},  // fails without a message of its own
        {"WFS Refresh nosuch", "615"},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 0) << c.text;
        EXPECT_EQ(OrvTestQueuedIds(), c.ids) << c.text;
    }
}

TEST(Variables, WfsRefreshOfAnOrdinaryTable) {
    QueuedErrors q;
    TableRec* t = MinTableOpen("Roads", 0, nullptr, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    // The table is open, so the statement gets past the 311 given for an unknown name and fails
    // with 767 instead.
    EXPECT_EQ(RunStatements("WFS Refresh Table Roads", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "767");
    EXPECT_EQ(RunStatements("Set CoordSys Table Roads", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "683");
    MinTableClose(t);
}
