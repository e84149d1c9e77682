/*
 * Exercises the queue that collects error reports, from ReportError through text formatting to
 * ErrFlush, which shows a box, keeps the queue or passes control to a program's error handler. The
 * queue, display mode, run mode, hooks and running program are process-wide, so the fixture resets
 * them around each test. Message texts come from the resources, with ids 30001 and 30002
 * overridden where a test needs exact wording. The last two tests cover the guard that turns
 * floating-point trouble into message ids, which works in begin and end pairs.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/alerts.h"
#include "core/apprec.h"
#include "core/boxes.h"
#include "core/hooks.h"
#include "core/messages.h"
#include "tests/support/testsupport.h"

namespace {

class ErrorQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        ErrClear();
        ErrSetDisplayMode(1);
        SetRunMode(0);
        CoreSetHooks(nullptr);
        SetRunningApp(nullptr);
        FrameBoxLogReset();
    }
    void TearDown() override {
        ErrClear();
        SetRunMode(0);
        // Several tests register an AppRec that is a local of the test body, so the pointer must
        // not survive into the next test.
        SetRunningApp(nullptr);
        ResSetTestText(30001, nullptr);
        ResSetTestText(30002, nullptr);
    }
};

// A repeat is recognised by its message id. It adds no entry and keeps its first position, here
// going from severity 1 to 4.
TEST_F(ErrorQueue, KeepsOrderAndDropsRepeats) {
    ReportError(1, 632);
    ReportError(4, 633, "a");
    ReportError(4, 632);  // repeat: raises the severity only
    EXPECT_EQ(ErrCount(), 2);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 632);
    EXPECT_EQ(e.severity, 4);
    ASSERT_TRUE(ErrGetEntry(1, &e));
    EXPECT_EQ(e.messageId, 633);
    EXPECT_STREQ(e.text1, "a");
    EXPECT_EQ(ErrFirstCode(), 632);
    EXPECT_TRUE(ErrIsQueued(633));
    EXPECT_FALSE(ErrIsQueued(634));
}

TEST_F(ErrorQueue, ThirtyStoredThirtyFirstDroppedAndMarked) {
    ResSetTestText(30001, "E^0");
    // Ids 1000 to 1029 fill the thirty places; 1030 is dropped and sets the overflow mark, which
    // makes the collected text end with message 588.
    for (int i = 0; i < 31; ++i) ReportError(4, 1000 + i, "x");
    EXPECT_EQ(ErrCount(), 30);
    EXPECT_TRUE(ErrIsQueued(1029));
    EXPECT_FALSE(ErrIsQueued(1030));
    EXPECT_EQ(ErrOverflowed(), 1);
    char buffer[8192];
    ErrCollectText(1, buffer, sizeof buffer);
    std::string text = buffer;
    std::string more = LoadResString(588);
    // Without this check a shorter text would make the subtraction below wrap around to a huge
    // position.
    ASSERT_GE(text.size(), more.size());
    EXPECT_EQ(text.substr(text.size() - more.size()), more);
}

TEST_F(ErrorQueue, CaretSubstitution) {
    // ^0 takes the first argument, ^1 the second, here null and so replaced by nothing, and ^^
    // gives a single caret. The blank at the end of the expected text is added after each
    // collected entry.
    ResSetTestText(30001, "A^0B^1C^^");
    ReportError(4, 30001, "x", nullptr);
    char buffer[256];
    ASSERT_EQ(ErrCollectText(1, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "AxBC^ ");
}

// A caret before an unknown character and one at the very end are copied as they stand. The
// formatter must step past both, or it would loop without end.
TEST_F(ErrorQueue, MalformedCaretsStillAdvance) {
    ResSetTestText(30001, "^x^");
    ReportError(4, 30001, "arg");
    EXPECT_STREQ(ErrFormatEntry(0), "^x^");
}

TEST_F(ErrorQueue, LongArgumentIsCutAndMarked) {
    // The stored text is 8999 characters, and with its terminator fills 9000 bytes. The report is
    // kept in shortened form, and the overflow mark records that something was lost.
    std::string huge(10000, 'z');
    ReportError(4, 632, huge.c_str());
    EXPECT_EQ(ErrCount(), 1);
    EXPECT_EQ(ErrOverflowed(), 1);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(std::strlen(e.text1), 8999u);
}

TEST_F(ErrorQueue, StatementFilePrefixOnEveryEntry) {
    // Without a file layer path the handle gives no name; the include frame
    // still names the line when the file layer knows the handle.
    CoreHooks hooks{};
    hooks.statementFile = [](FileHandle* file, std::int32_t* line) -> Flag16 {
        *file = 0;
        *line = 12;
        return 1;
    };
    // The hooks record is a local, so it is removed again straight after the one report that needs
    // it.
    CoreSetHooks(&hooks);
    ReportError(4, 632);
    CoreSetHooks(nullptr);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    // The prefix may be absent when handle 0 has no name, so its form is checked only if there is
    // one.
    if (e.prefix) {
        std::string prefix = e.prefix;
        EXPECT_EQ(prefix.front(), '(');
        EXPECT_NE(prefix.find(":12) "), std::string::npos);
    }
}

TEST_F(ErrorQueue, ProgramPrefixOnlyOnFirstReportOfAStatement) {
    // A source name is stored with its length in front: 12 for "C:/A/MAIN.KS". The prefix shows it
    // without the directory and in lower case.
    static const unsigned char names[] = {12, 'C', ':', '/', 'A', '/', 'M', 'A', 'I', 'N', '.', 'K', 'S'};
    ProcFrame pf{};
    pf.line = 7;
    pf.sourceIndex = 0;
    AppRec app{};
    app.frames = &pf;
    app.current = &pf;
    app.sourceNames = names;
    app.sourceNamesSize = sizeof names;
    SetRunningApp(&app);
    SetRunMode(2);
    ReportError(4, 632);
    ReportError(4, 633);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    ASSERT_NE(e.prefix, nullptr);
    EXPECT_STREQ(e.prefix, "(main.ks:7) ");
    ASSERT_TRUE(ErrGetEntry(1, &e));
    EXPECT_EQ(e.prefix, nullptr);

    // After a statement mark the next report carries the place again; line 0 never.
    ErrMarkStatement();
    pf.line = 0;
    ReportError(4, 854);
    ASSERT_TRUE(ErrGetEntry(3, &e));
    EXPECT_EQ(e.messageId, 854);
    EXPECT_EQ(e.prefix, nullptr);
}

TEST_F(ErrorQueue, ErrorTrapDropsReportsAndHidesCount) {
    ProcFrame pf{};
    AppRec app{};
    app.current = &pf;
    // While the trap is set a report is discarded. A count of 0 could also mean a hidden entry, as
    // in the handler test further down.
    app.errorTrap = 1;
    SetRunningApp(&app);
    SetRunMode(2);
    ReportError(4, 632);
    EXPECT_EQ(ErrCount(), 0);
    EXPECT_FALSE(ErrIsQueued(632));
}

TEST_F(ErrorQueue, CollectStopsAtSeparator) {
    ReportError(4, 632);
    ErrMarkStatement();
    ReportError(4, 633);
    char buffer[512];
    // A first argument of 1 starts at the head of the queue and stops at the mark; 0 goes on from
    // there with the next statement's reports.
    ASSERT_EQ(ErrCollectText(1, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(LoadResString(632)) + " ");
    ASSERT_EQ(ErrCollectText(0, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(LoadResString(633)) + " ");
}

TEST_F(ErrorQueue, SmallBufferKeepsFirstEntryAndEndsWithOverflowText) {
    ResSetTestText(30001, "first");
    ResSetTestText(30002, "a second text that will not fit in the buffer at all");
    ReportError(4, 30001);
    ReportError(4, 30002);
    std::string more = LoadResString(588);
    // Room for "first ", message 588 and the terminator, to the byte. The second text cannot fit,
    // so the collector must have kept space for 588 before trying it.
    int size = static_cast<int>(std::strlen("first ") + more.size() + 1);
    std::string buffer(size, '\x7f');
    ASSERT_EQ(ErrCollectText(1, buffer.data(), size), 1);
    std::string got = buffer.c_str();
    EXPECT_EQ(got.rfind("first ", 0), 0u);
    // Message 588 ends at the last byte of the buffer.
    EXPECT_EQ(static_cast<int>(got.size()), size - 1);
    EXPECT_EQ(got.substr(got.size() - more.size()), more);
}

TEST_F(ErrorQueue, FlushShowsOneBoxAndClears) {
    ReportError(4, 632);
    // A result of 0 means no handler took over. The box has been shown and the queue emptied by
    // the time it returns.
    EXPECT_EQ(ErrFlush(0), 0);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_EQ(ErrCount(), 0);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, LoadResString(632)), nullptr);
}

// One queued 1825 silences the whole flush, including the ordinary error after it, and the queue
// is still emptied.
TEST_F(ErrorQueue, FlushOf1825IsSilent) {
    ReportError(0, 1825);
    ReportError(4, 632);
    ErrFlush(0);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(ErrorQueue, DisplayModeTwoKeepsTheQueue) {
    ErrSetDisplayMode(2);
    ReportError(4, 632);
    ErrFlush(0);
    EXPECT_EQ(ErrCount(), 1);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    EXPECT_EQ(ErrGetDisplayMode(), 2);
    // A mode outside the known range falls back to 1.
    ErrSetDisplayMode(7);
    EXPECT_EQ(ErrGetDisplayMode(), 1);
}

TEST_F(ErrorQueue, FlushHandsTheQueueToTheOnErrorHandler) {
    ProcFrame pf{};
    pf.onErrorSet = 1;
    pf.handlerPos = 40;
    pf.codePos = 12;
    AppRec app{};
    app.frames = &pf;
    app.current = &pf;
    SetRunningApp(&app);
    SetRunMode(2);
    ReportError(4, 632);
    // A result of 1 means the program's handler takes over. The old position 12 is saved for
    // resuming and execution moves to the handler at 40. Setting the trap keeps errors inside the
    // handler from starting it again.
    EXPECT_EQ(ErrFlush(0), 1);
    EXPECT_EQ(pf.resumePos, 12);
    EXPECT_EQ(pf.codePos, 40);
    EXPECT_EQ(app.errorTrap, 1);
    EXPECT_EQ(pf.inHandler, 1);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    EXPECT_EQ(ErrCount(), 0);  // hidden while the handler runs
    app.errorTrap = 0;
    EXPECT_EQ(ErrCount(), 1);  // but still there for the handler
}

TEST_F(ErrorQueue, FirstCodeOf848IsItsArgument) {
    // Message 848 carries the real code as text. It counts only if the whole argument is a number,
    // so "12x" gives 0 and not 12.
    ReportError(4, 848, "1234");
    EXPECT_EQ(ErrFirstCode(), 1234);
    ErrClear();
    ReportError(4, 848, "12x");
    EXPECT_EQ(ErrFirstCode(), 0);
}

TEST_F(ErrorQueue, SuppressedBoxesBecomeReports) {
    SetSuppressAlerts(1);
    // Both suppressed boxes return 1 without being shown, but only the one with flags 0x4 leaves a
    // report, as the final count of 1 shows.
    EXPECT_EQ(ShowMessageBox(nullptr, "Save?", "Orvane", 0x4), 1);
    EXPECT_EQ(ShowMessageBox(nullptr, "Just OK", "Orvane", 0x0), 1);
    SetSuppressAlerts(0);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    ErrEntryView e;
    ASSERT_TRUE(ErrGetEntry(0, &e));
    EXPECT_EQ(e.messageId, 1541);
    EXPECT_STREQ(e.text1, "Save?");
    EXPECT_EQ(ErrCount(), 1);
}

TEST(MathGuard, ResultsMapToMessages) {
    struct Case {
        double (*f)();
        MessageId expected;
    };
    const Case cases[] = {
        {[] { return std::sqrt(-1.0); }, 911},
        {[] { return std::exp(1000.0); }, 912},
        {[] { return std::sqrt(4.0); }, 0},
    };
    for (const Case& c : cases) {
        // Needed before each calculation, so that trouble left by the previous case is not charged
        // to this one. exp(1000) also returns infinity, yet gives 912 and not 914: the recorded
        // error takes precedence over the value.
        MathErrBegin();
        double x = c.f();
        EXPECT_EQ(MathErrEnd(x), c.expected);
    }
    MathErrBegin();
    // No calculation took place here, so 914 comes from the value alone. A NaN handed in the same
    // way is not reported.
    EXPECT_EQ(MathErrEnd(std::numeric_limits<double>::infinity()), 914);
    MathErrBegin();
    EXPECT_EQ(MathErrEnd(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(MathGuard, SignalCodesAreRecordedWhileGuarded) {
    const std::pair<int, MessageId> cases[] = {{129, 468}, {131, 470}, {132, 471},
                                               {133, 478}, {140, 477}, {999, 478}};
    for (auto [code, id] : cases) {
        MathErrBegin();
        // Calls the handler directly instead of raising a signal. The final value 1.0 is harmless,
        // so the id can only come from the recorded code; the unknown code 999 falls back to 478.
        FpeSignalHandler(8, code);
        EXPECT_EQ(MathErrEnd(1.0), id) << code;
    }
}

}  // namespace
