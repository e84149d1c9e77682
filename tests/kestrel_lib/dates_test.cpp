// Dates and times.
#include "core/dates.h"

#include <gtest/gtest.h>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/utils.h"
#include "kestrel_lib/builtins.h"
#include "kestrel_lib/fntime.h"
#include "tests/kestrel_lib/fntest.h"

namespace {

// Sets the locale and formats the date texts below depend on, and afterwards clears the clock and
// date that single tests pin.
class DateFunctions : public ::testing::Test {
  protected:
    void SetUp() override {
        savedWindow = DateWindowGet();
        // The cases write dates with slashes and the month first, so the separators are set here
        // and not taken from the machine.
        LocSetValues('.', ',', 3, '/', 0);
        DateSetFormatFlag(1);
    }
    void TearDown() override {
        DateWindowSet(savedWindow);
        DateSetFormatFlag(0);
        // An hour of -1 and a null date stand for no pinned value, so the next test does not
        // inherit this one's time.
        FnSetTimeOfDayForTest(-1, 0, 0);
        DateSetTodayForTest(nullptr);
    }
    std::int16_t savedWindow = -1;
};

// The weekday count starts at Sunday, so Thursday 2024-02-29 gives 5. Both leap days check that 29
// February is taken as a real date.
TEST_F(DateFunctions, PartsOfDates) {
    struct Case {
        const char* name;
        int y, m, d;
        int expected;
    };
    const Case cases[] = {
        {"Day", 2007, 12, 31, 31},    {"Month", 2007, 12, 31, 12},
        {"Year", 2007, 12, 31, 2007}, {"Weekday", 2007, 12, 31, 2},  // a Monday; Sunday is 1
        {"Weekday", 2024, 2, 29, 5},  {"Day", 2000, 2, 29, 29},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn(c.name, {D(c.y, c.m, c.d)});
        ASSERT_TRUE(r.ok) << c.name << r.error;
        EXPECT_EQ(r.result.type, kValSmallInt);
        EXPECT_EQ(r.result.shrt, c.expected) << c.name << " " << c.y << "-" << c.m << "-" << c.d;
    }
    FnOutcome bad = CallFn("Weekday", {T("no date")});
    EXPECT_FALSE(bad.ok);
    // Looks only for the argument number after the colon, so the message id is left open.
    EXPECT_NE(bad.error.find(":1"), std::string::npos) << bad.error;
}

// The number is read as year, month and day digits: 20071231 is 2007 * 10000 + 12 * 100 + 31.
// Integer and float cells are both taken, while the same digits as text are refused.
TEST_F(DateFunctions, NumberToDateTakesOnlyNumbers) {
    FnOutcome d = CallFn("NumberToDate", {I(20071231)});
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.result.type, kValDate);
    EXPECT_EQ(d.result.date.year, 2007);
    EXPECT_EQ(d.result.date.month, 12);
    EXPECT_EQ(d.result.date.day, 31);
    FnOutcome f = CallFn("NumberToDate", {N(20071231)});
    ASSERT_TRUE(f.ok);
    FnOutcome t = CallFn("NumberToDate", {T("20071231")});
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.error, "305:1");
    // Both rows of the table behave the same.
    ValueCell stack[2]{};
    stack[0] = I(20071231);
    // The stack top points one past the last argument, hence stack + 1 for a single one; the
    // result replaces it in stack[0].
    ValueCell* top = stack + 1;
    // Called by index because a lookup by name returns one row only.
    ASSERT_TRUE(BuiltinCall(139, &top));
    EXPECT_EQ(stack[0].date.day, 31);
}

// A two-digit year below the window falls in the 2000s, and one at or above it in the 1900s: with
// 50, 49 becomes 2049 and 50 becomes 1950. With window 0, 99 stays 1999. Four-digit years ignore
// the window.
TEST_F(DateFunctions, TwoDigitYearWindow) {
    struct Case {
        int window;
        const char* text;
        int year;
    };
    const Case cases[] = {
        {50, "12/31/49", 2049}, {50, "12/31/50", 1950}, {50, "1/1/00", 2000},     {30, "6/15/29", 2029},
        {30, "6/15/30", 1930},  {0, "6/15/99", 1999},   {50, "12/31/1949", 1949},
    };
    for (const Case& c : cases) {
        DateWindowSet(static_cast<std::int16_t>(c.window));
        // Year converts the text itself, so it must agree with the explicit StringToDate call
        // below.
        FnOutcome r = CallFn("Year", {T(c.text)});
        ASSERT_TRUE(r.ok) << c.text << " " << r.error;
        EXPECT_EQ(r.result.shrt, c.year) << c.text << " window " << c.window;
        FnOutcome s = CallFn("StringToDate", {T(c.text)});
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.result.date.year, c.year);
    }
    // A 45 can be neither a month nor a day, so this is refused rather than carried over into a
    // later date.
    FnOutcome bad = CallFn("StringToDate", {T("13/45/2000")});
    EXPECT_FALSE(bad.ok);
}

// Argument 1 asks for the session's window and 2 for the running program's. The values 40 and 75
// differ so that a mix-up shows.
TEST_F(DateFunctions, DateWindowOfSessionAndProgram) {
    DateWindowSet(40);
    FnOutcome one = CallFn("DateWindow", {S(1)});
    FnOutcome two = CallFn("DateWindow", {S(2)});
    ASSERT_TRUE(one.ok && two.ok);
    EXPECT_EQ(one.result.shrt, 40);
    EXPECT_EQ(two.result.shrt, 40);  // no program runs: the session's
    AppRec app{};
    app.dateWindow = 75;
    SetRunningApp(&app);
    FnOutcome inApp = CallFn("DateWindow", {S(2)});
    FnOutcome session = CallFn("DateWindow", {S(1)});
    // The app record lives on this stack frame, so it is detached before the checks and before the
    // frame ends.
    SetRunningApp(nullptr);
    EXPECT_EQ(inApp.result.shrt, 75);
    EXPECT_EQ(session.result.shrt, 40);
    FnOutcome bad = CallFn("DateWindow", {S(3)});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "644:1");
}

// On the 12-hour dial hour 0 shows as 12, 12 stays 12 and 13 becomes 01, with no morning or
// afternoon mark. Dial 0 behaves as 12: 23:59:59 gives 11:59:59.
TEST_F(DateFunctions, TimeOfDayOnBothDials) {
    struct Case {
        int h, m, s, dial;
        const char* text;
    };
    const Case cases[] = {
        {0, 5, 9, 12, "12:05:09"},  {0, 5, 9, 24, "00:05:09"},   {13, 0, 0, 12, "01:00:00"},
        {13, 0, 0, 24, "13:00:00"}, {12, 30, 0, 12, "12:30:00"}, {23, 59, 59, 0, "11:59:59"},
    };
    for (const Case& c : cases) {
        FnSetTimeOfDayForTest(c.h, c.m, c.s);
        FnOutcome r = CallFn("Time", {S(c.dial)});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.Text(), c.text);
    }
    FnOutcome bad = CallFn("Time", {T("x")});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "305:1");
}

TEST_F(DateFunctions, TodayAndTimer) {
    DateRec pinned{2026, 3, 14};
    DateSetTodayForTest(&pinned);
    FnOutcome today = CallFn("CurDate", {});
    ASSERT_TRUE(today.ok);
    EXPECT_EQ(today.result.type, kValDate);
    EXPECT_EQ(today.result.date.year, 2026);
    EXPECT_EQ(today.result.date.day, 14);
    FnOutcome timer = CallFn("Timer", {});
    ASSERT_TRUE(timer.ok);
    EXPECT_EQ(timer.result.type, kValInteger);
    // Timer follows the real clock, not the date pinned above, so only a lower bound can be
    // checked.
    EXPECT_GT(timer.result.lng, 1700000000);
}

// Searches for the year and the day alone, leaving the order and the separators of the text open.
TEST_F(DateFunctions, FormatDate) {
    FnOutcome r = CallFn("FormatDate$", {D(2007, 12, 31)});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.Text().find("2007"), std::string::npos) << r.Text();
    EXPECT_NE(r.Text().find("31"), std::string::npos) << r.Text();
    FnOutcome bad = CallFn("FormatDate$", {T("not a date")});
    EXPECT_FALSE(bad.ok);
}

}  // namespace
