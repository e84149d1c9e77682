// The statement runner: runs, failures, nesting and the statements that end
// or steer a run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel/variables.h"
#include "tests/kestrel/kestrel_test_util.h"

// Text without a statement counts as a success: the result is 1, nothing is printed and no error
// id is queued, for the empty string as for blanks with a newline and a tab.
TEST(Runner, EmptyTextSucceedsWithoutDispatching) {
    QueuedErrors q;
    PrintCapture out;
    EXPECT_EQ(RunStatements("", 0, 0, nullptr), 1);
    EXPECT_EQ(RunStatements("   \n\t ", 0, 0, nullptr), 1);
    EXPECT_TRUE(PrintCapture::Lines().empty());
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

// The statements stand on one line without a separator. A failure makes the whole run return 0,
// but what ran before it keeps its effect, so "one" stays printed.
TEST(Runner, SecondOfThreeStatementsFailsAndThirdNeverRuns) {
    QueuedErrors q;
    PrintCapture out;
    EXPECT_EQ(RunStatements("Print \"one\" Delete From t Print \"three\"", 0, 0, nullptr), 0);
    ASSERT_EQ(PrintCapture::Lines().size(), 1u);
    EXPECT_EQ(PrintCapture::Lines()[0], "one");
    EXPECT_EQ(OrvTestQueuedIds(), "1652");
}

// With no QueuedErrors here, the failed run shows its error in one box and leaves the error list
// empty.
TEST(Runner, FailedStatementIsShownWhenErrorsAreNotKept) {
    ErrClear();
    // Display mode 1 is a precondition: the box count below depends on it.
    ASSERT_EQ(ErrGetDisplayMode(), 1);
    FrameBoxLogReset();
    PrintCapture out;
    EXPECT_EQ(RunStatements("Print 1 Delete From t Print 3", 0, 0, nullptr), 0);
    EXPECT_EQ(PrintCapture::Lines().size(), 1u);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "delete"), nullptr);
    EXPECT_EQ(ErrCount(), 0);
}

namespace {
// Raised around the inner run, so the inner run's own prints, which pass through the same sink,
// cannot start a further run. It is back at 0 afterwards and the sink can be used by another test.
int gNestDepth = 0;
// NestingSink writes this and the version below once its inner run has returned; the test checks
// them after the outer run is over.
std::uint8_t gInnerMode = 99;
std::int16_t gInnerVersion = 0;
// The text is stored before the inner run starts, which is why "a" comes ahead of "inner" in the
// expected lines.
void NestingSink(const char* text) {
    PrintCapture::Lines().push_back(text);
    if (gNestDepth == 0 && std::string(text) == "a") {
        ++gNestDepth;
        // A nested run from inside a statement, with a language version of its own.
        SetPendingSyntaxVersion(150);
        EXPECT_EQ(RunStatements("Print \"inner\" Print \"inner2\"", 0, 0, nullptr), 1);
        // Read while the outer Print "a" is still being executed, so these are the values the
        // inner run handed back to it.
        gInnerMode = GetRunMode();
        gInnerVersion = SyntaxVersion();
        --gNestDepth;
    }
}
}  // namespace

TEST(Runner, NestedRunRestoresTheOuterState) {
    QueuedErrors q;
    PrintCapture out;
    SetPrintOutput(NestingSink);
    EXPECT_EQ(RunStatements("Print \"a\" Print \"b\"", 0, 0, nullptr), 1);
    SetPrintOutput(nullptr);
    std::vector<std::string> want = {"a", "inner", "inner2", "b"};
    EXPECT_EQ(PrintCapture::Lines(), want);
    EXPECT_EQ(gInnerMode, kRunText);
    EXPECT_EQ(gInnerVersion, kSyntaxUnrestricted);  // the outer run's version is back
    // The inner run used up the pending version 150, so it cannot apply to a later run.
    EXPECT_EQ(PendingSyntaxVersion(), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

TEST(Runner, SaveClearsAndRestoreBringsBackTheState) {
    InterpreterContext outer;
    // Puts aside the state this test was entered with. The last line restores it, so that the
    // half-read text and version 150 do not reach later tests.
    SaveInterpreterContext(&outer);
    LexBeginText("Print 1");
    AdvanceToken();
    SetSyntaxVersion(150);
    SetRunMode(kRunText);

    InterpreterContext saved;
    // Saving also resets: the token, version 150 and the include frame are gone until the restore.
    SaveInterpreterContext(&saved);
    EXPECT_FALSE(HaveToken());
    EXPECT_EQ(SyntaxVersion(), kSyntaxUnrestricted);
    EXPECT_EQ(ProgramRunState(), kProgramRunning);
    EXPECT_EQ(CurrentIncludeFrame(), nullptr);
    RestoreInterpreterContext(&saved);
    EXPECT_TRUE(HaveToken());
    EXPECT_EQ(SyntaxVersion(), 150);
    RestoreInterpreterContext(&outer);
}

TEST(Runner, ErrorStatementReportsItsNumber) {
    QueuedErrors q;
    // The two numbers must differ in this way: 301 has a message text and is queued as itself,
    // 5000 has none and is queued as 848.
    ASSERT_TRUE(ResStringExists(301));
    ASSERT_FALSE(ResStringExists(5000));
    EXPECT_EQ(RunStatements("Error 301", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "301");
    EXPECT_EQ(RunStatements("Error 5000", 0, 0, nullptr), 0);
    // The program's error handler sees the number itself.
    EXPECT_EQ(ErrFirstCode(), 5000);
    EXPECT_EQ(OrvTestQueuedIds(), "848");
}

TEST(Runner, EventStatement) {
    QueuedErrors q;
    EXPECT_EQ(RunStatements("Event Clear", 0, 0, nullptr), 1);
    EXPECT_EQ(HandlerDisposition(), kDispositionNone);  // no effect outside a program
    EXPECT_EQ(RunStatements("Event Pass", 0, 0, nullptr), 1);
    EXPECT_EQ(RunStatements("Event Bogus", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "692");
}

TEST(Runner, SetEventProcessingParsesOutsidePrograms) {
    QueuedErrors q;
    EXPECT_EQ(RunStatements("Set Event Processing Off", 0, 0, nullptr), 1);
    // The statement is accepted outside a program but does not change the flag.
    EXPECT_EQ(EventProcessingOff(), 0);
    EXPECT_EQ(RunStatements("Set Event Bogus", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "615");
}

TEST(Runner, EndOrvaneStopsAHeadlessRun) {
    QueuedErrors q;
    PrintCapture out;
    // The exit request outlives a run, so it is cleared before each check that depends on it.
    ClearAppExitRequest();
    EXPECT_EQ(RunStatements("Print \"a\" End Orvane Print \"b\"", 0, 0, nullptr), 1);
    EXPECT_EQ(PrintCapture::Lines().size(), 1u);
    EXPECT_TRUE(AppExitRequested());
    ClearAppExitRequest();
    EXPECT_EQ(RunStatements("End Program", 0, 0, nullptr), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "615");
    EXPECT_FALSE(AppExitRequested());
}

TEST(Runner, NestedTextRunInsideAFileKeepsTheFilePosition) {
    QueuedErrors q;
    PrintCapture out;
    SetPrintOutput(NestingSink);
#ifdef ORV_TEST_DATA_DIR
    std::string path = std::string(ORV_TEST_DATA_DIR) + "/kestrel/nested.kws";
#else
    std::string path = OrvTestData("kestrel/nested.kws");
#endif
    EXPECT_EQ(RunFileByHeader(path.c_str(), 0, nullptr, 0), 0);
    SetPrintOutput(nullptr);
    std::vector<std::string> want = {"a", "inner", "inner2", "b"};
    EXPECT_EQ(PrintCapture::Lines(), want);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 599);
    ASSERT_NE(e.prefix, nullptr);
    EXPECT_NE(std::strstr(e.prefix, "nested.kws:5)"), nullptr) << e.prefix;
    EXPECT_EQ(CurrentIncludeFrame(), nullptr);
}

TEST(Runner, MalformedTextFailsCleanly) {
    const char* texts[] = {
        "Print \"unterminated",
        "= = =",
        ")",
        "Set",
        "Set Command Info",
        "Dim",
        "Dim x As",
        "Error",
        "Note",
        "Print (((1",
        "Set CoordSys",
        "Set CoordSys Earth Projection",
        "Undim",
        "WFS",
        ",,,,",
        "Print 1 +",
        "?",
        "End",
        "Event",
    };
    // A text may succeed or fail, but the result and the queue must agree: success leaves no id,
    // failure leaves at least one. The run state must be back at its defaults either way.
    for (const char* text : texts) {
        QueuedErrors q;
        PrintCapture out;
        Flag16 r = RunStatements(text, 0, 0, nullptr);
        std::string ids = OrvTestQueuedIds();
        if (r) {
            EXPECT_EQ(ids, "") << text;
        } else {
            EXPECT_FALSE(ids.empty()) << text;
        }
        EXPECT_EQ(CurrentIncludeFrame(), nullptr) << text;
        EXPECT_EQ(GetRunMode(), kRunText) << text;
        EXPECT_EQ(SyntaxVersion(), kSyntaxUnrestricted) << text;
    }
    // Drops interactive variables that the Dim texts may have left behind.
    InteractiveVarsClear();
}
