// The statement window: the lines Enter runs, the echo of the statements the
// menus run, and typed statements whose errors go to the message window.
#include "frame/stmtwin.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "frame/msgwin.h"
#include "kestrel/runtext.h"
#include "tests/frame/frame_support.h"

namespace {

TEST(StatementLines, TheCaretsLine) {
    const std::string text = "Dim a\nPrint a\nNote 1\n";
    EXPECT_EQ(StatementLinesAt(text, 0, 0), "Dim a");
    EXPECT_EQ(StatementLinesAt(text, 8, 8), "Print a");
    EXPECT_EQ(StatementLinesAt(text, 6, 6), "Print a");    // at a line's start
    EXPECT_EQ(StatementLinesAt(text, 13, 13), "Print a");  // at a line's end
}

TEST(StatementLines, TheLinesASelectionTouches) {
    const std::string text = "Dim a\nPrint a\nNote 1\n";
    EXPECT_EQ(StatementLinesAt(text, 2, 9), "Dim a\nPrint a");
    EXPECT_EQ(StatementLinesAt(text, 9, 2), "Dim a\nPrint a");
    // A selection ending at the start of a line leaves that line out.
    EXPECT_EQ(StatementLinesAt(text, 0, 14), "Dim a\nPrint a");
    EXPECT_EQ(StatementLinesAt(text, 0, -1), "Dim a\nPrint a\nNote 1");
}

TEST(StatementLines, OutOfRangeAndEmpty) {
    EXPECT_EQ(StatementLinesAt("", 0, 0), "");
    EXPECT_EQ(StatementLinesAt("Print 1", 50, 60), "Print 1");
    EXPECT_EQ(StatementLinesAt("a\n\nb", 2, 2), "");
}

// Where Enter leaves the caret: on the empty line after the lines it ran,
// else on a new line put in after them.
TEST(StatementLines, TheCaretGoesToANewLineAfterTheLinesRun) {
    struct Case {
        const char* text;
        std::int32_t first, last;
        std::int32_t at;
        bool insert;
    } cases[] = {
        {"Print 1", 3, 3, 7, true},                 // the last line: a line goes in at its end
        {"Print 1\n", 0, 0, 8, false},              // the empty last line is the new line
        {"Dim a\nPrint a\nNote 1", 2, 2, 5, true},  // an earlier line: a line goes in below it
        {"Dim a\n\nPrint a", 0, 0, 6, false},       // an empty line below is taken
        {"Dim a\nPrint a\nNote 1", 2, 9, 13, true},
    };
    for (const Case& c : cases) {
        std::int32_t end = -1;
        StatementLinesAt(c.text, c.first, c.last, &end);
        bool insert = !c.insert;
        EXPECT_EQ(StatementLineAfter(c.text, end, &insert), c.at) << c.text;
        EXPECT_EQ(insert, c.insert) << c.text;
    }
}

struct StatementWindowRun : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        ErrClear();
    }
    void TearDown() override {
        CommandsStop();
        ErrClear();
        delete run;
    }
};

TEST_F(StatementWindowRun, MenuStatementsAreEchoed) {
    ASSERT_NE(StatementWindowEnsure(), nullptr);
    StatementWindowSetText("");
    EXPECT_TRUE(RunStatementText("Dim echoed As Integer", 1));
    EXPECT_NE(StatementWindowText().find("Dim echoed As Integer"), std::string::npos);
    // Statements run on the language's own behalf are not.
    EXPECT_TRUE(ExecStatementText("Dim quiet As Integer", 0));
    EXPECT_EQ(StatementWindowText().find("quiet"), std::string::npos);
}

TEST_F(StatementWindowRun, TypedStatementsRunAndAreNotEchoedAgain) {
    ASSERT_NE(StatementWindowEnsure(), nullptr);
    StatementWindowSetText("Dim typed As Integer\ntyped = 41 + 1\n");
    StatementWindowSelect(0, -1);
    EXPECT_TRUE(StatementWindowRunSelection());
    EXPECT_EQ(StatementWindowText(), "Dim typed As Integer\ntyped = 41 + 1\n");
    StatementWindowSetText("Print typed");
    StatementWindowSelect(0, 0);
    EXPECT_TRUE(StatementWindowRunSelection());
    // The caret is on a new line after it: what is typed next is a line of its own.
    EXPECT_EQ(StatementWindowText(), "Print typed\n");
    ASSERT_NE(MessageWindowRecord(), nullptr);
    EXPECT_NE(std::string(MessageWindowRecord()->text).find("42"), std::string::npos);
}

TEST_F(StatementWindowRun, ErrorsOfTypedStatementsGoToTheMessageWindow) {
    ASSERT_NE(StatementWindowEnsure(), nullptr);
    ASSERT_TRUE(StatementWindowShow(1));
    EXPECT_FALSE(StatementTextRunTyped("Frobnicate the tables"));
    EXPECT_EQ(ErrCount(), 0);  // reported, not left queued
    ASSERT_NE(MessageWindowRecord(), nullptr);
    EXPECT_NE(std::string(MessageWindowRecord()->text), "");
    EXPECT_TRUE(StatementWindowIsShown());
}

TEST_F(StatementWindowRun, BlankTextRunsNothing) {
    EXPECT_TRUE(StatementTextRunTyped("  \n\t"));
    EXPECT_EQ(ErrCount(), 0);
}

}  // namespace
