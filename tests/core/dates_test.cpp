/*
 * Checks calendar arithmetic and date reading: day numbers and their inverse, weekdays, two-digit
 * years, text in several orders, and dates packed into integers. Results depend on process-wide
 * settings, namely the year window, the format flag, today's date, the locale and the running
 * program, so the fixture puts known values in place before each test. Failures are judged by the
 * return value, by a cleared date whose month is 0, and in places by message 854 in the error
 * queue. Tests that change a setting midway do so just before the calls that depend on it.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/utils.h"
#include "tests/support/testsupport.h"

namespace {

class Dates : public ::testing::Test {
  protected:
    void SetUp() override {
        ErrClear();
        DateWindowSet(-1);
        DateSetFormatFlag(0);
        // Dates given without a year take it from here, so "12-25" reads as 25 December 2026
        // whenever the test is run.
        DateRec today{2026, 12, 16};
        DateSetTodayForTest(&today);
        LocSetValues('.', ',', 3, '/', 0);
    }
    void TearDown() override {
        // A null pointer removes the fixed date, so later tests outside this fixture are not tied
        // to it.
        DateSetTodayForTest(nullptr);
        DateWindowSet(-1);
        DateSetFormatFlag(0);
        ErrClear();
    }
};

bool Same(const DateRec& d, int y, int m, int day) {
    return d.year == y && d.month == m && d.day == day;
}

// Day 0 is 1 March of year 0, which puts the leap day at the end of each counted year. From there
// to 1 January of year 1 is 306 days, and 29 February 2000 is 730425 + 59 = 730484.
TEST_F(Dates, DayNumbersOfKnownDays) {
    const struct {
        DateRec date;
        std::int32_t days;
    } cases[] = {
        {{1, 1, 1}, 306},        {{1900, 1, 1}, 693901}, {{2000, 1, 1}, 730425},
        {{2000, 2, 29}, 730484}, {{0, 3, 1}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateToDayNumber(c.date), c.days);
        DateRec back{};
        // Day 0 can be produced but not converted back, as DateFromDayNumber refuses it, so that
        // row is checked one way only. Dates without a number give -1, which stays distinct from
        // day 0.
        if (c.days > 0) {
            ASSERT_EQ(DateFromDayNumber(c.days, &back), 1);
            EXPECT_TRUE(Same(back, c.date.year, c.date.month, c.date.day)) << c.days;
        }
    }
    EXPECT_EQ(DateToDayNumber(DateRec{0, 0, 0}), -1);
    EXPECT_EQ(DateToDayNumber(DateRec{-5, 1, 1}), -1);
}

TEST_F(Dates, RoundTripOverTheWholeRange) {
    // Every day from 1 March of year 0 + 1 up to the end of year 9999.
    DateRec last{9999, 12, 31};
    // This is 3652364, so the loop makes over three and a half million passes. ASSERT rather than
    // EXPECT ends it at the first bad day instead of printing a failure for each one.
    std::int32_t end = DateToDayNumber(last);
    DateRec prev{};
    ASSERT_EQ(DateFromDayNumber(1, &prev), 1);
    for (std::int32_t d = 2; d <= end; ++d) {
        DateRec cur{};
        ASSERT_EQ(DateFromDayNumber(d, &cur), 1);
        ASSERT_EQ(DateToDayNumber(cur), d);
        // The round trip alone would not notice two days in the wrong order; comparing neighbours
        // does.
        ASSERT_EQ(DateCompare(prev, cur), -1) << d;
        ASSERT_GE(cur.day, 1);
        ASSERT_LE(cur.day, DateDaysInMonth(cur.month, DateIsLeapYear(cur.year)));
        prev = cur;
    }
}

// A 400-year cycle has 146097 days, one more than four centuries of 36524. On its last day, 146096
// / 36524 gives 4, a fifth century that does not exist, so the conversion has to hold the quotient
// at 3.
TEST_F(Dates, LastDayOfEachFourHundredYearCycle) {
    DateRec d{};
    ASSERT_EQ(DateFromDayNumber(146096, &d), 1);
    EXPECT_TRUE(Same(d, 400, 2, 29));
    ASSERT_EQ(DateFromDayNumber(2 * 146097 + 146096, &d), 1);
    EXPECT_TRUE(Same(d, 1200, 2, 29));
}

TEST_F(Dates, ZeroOrNegativeDayNumberReports854) {
    // Starts from a valid date, so a month of 0 afterwards shows that the failed call cleared it.
    DateRec d{2000, 1, 1};
    EXPECT_EQ(DateFromDayNumber(0, &d), 0);
    EXPECT_EQ(d.month, 0);
    EXPECT_EQ(OrvTestQueuedIds(), "854");
}

TEST_F(Dates, Weekdays) {
    // Days count from Sunday as 1: 1 January 2000 was a Saturday, 1 January 1970 a Thursday.
    EXPECT_EQ(WeekdayFromDayNumber(DateToDayNumber(DateRec{2000, 1, 1})), 7);
    EXPECT_EQ(WeekdayFromDayNumber(DateToDayNumber(DateRec{1970, 1, 1})), 5);
}

TEST_F(Dates, TwoDigitYearWindow) {
    // Two-digit years from the window value upwards belong to the 1900s, those below it to the
    // 2000s.
    DateWindowSet(50);
    DateRec d{};
    ASSERT_NE(DateParseMonthFirst("1/2/49", &d), nullptr);
    EXPECT_TRUE(Same(d, 2049, 1, 2));
    ASSERT_NE(DateParseMonthFirst("1/2/50", &d), nullptr);
    EXPECT_TRUE(Same(d, 1950, 1, 2));
    DateWindowSet(-1);
    ASSERT_NE(DateParseMonthFirst("1/2/49", &d), nullptr);
    EXPECT_TRUE(Same(d, 2049, 1, 2));   // the current century
    EXPECT_EQ(DateWindowSet(120), -1);  // ignored
    // Years above 9999 are turned into 0 rather than kept.
    int y = 10000;
    DateExpandYear(&y);
    EXPECT_EQ(y, 0);
}

TEST_F(Dates, ProgramWindowWinsWhileItRuns) {
    static AppRec program{};
    // With 30 the year 45 is at or above the window and becomes 1945. With the general window of
    // 80 it is below and becomes 2045, so the result tells which one was used.
    program.dateWindow = 30;
    DateWindowSet(80);
    SetRunningApp(&program);
    int y = 45;
    DateExpandYear(&y);
    EXPECT_EQ(y, 1945);
    SetRunningApp(nullptr);
    y = 45;
    DateExpandYear(&y);
    EXPECT_EQ(y, 2045);
}

TEST_F(Dates, MonthFirstReader) {
    const struct {
        const char* text;
        bool ok;
        int y, m, d;
    } cases[] = {
        {"2/29/2000", true, 2000, 2, 29},     {"2/30/2001", false, 0, 0, 0}, {"2/29/1900", false, 0, 0, 0},
        {"12-25", true, 2026, 12, 25},        {"13/1/2000", false, 0, 0, 0}, {"1.2.2000", false, 0, 0, 0},
        {" 3 / 4 / 2001 ", true, 2001, 3, 4}, {"3/4/2001x", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Filled with ones, so that a refused text can be seen to clear the date.
        DateRec d{1, 1, 1};
        DateRec* r = DateParseMonthFirst(c.text, &d);
        EXPECT_EQ(r != nullptr, c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(Same(d, c.y, c.m, c.d)) << c.text;
        } else {
            EXPECT_EQ(d.month, 0) << c.text;
        }
    }
}

TEST_F(Dates, EightDigitsAndLocaleOrder) {
    DateRec d{};
    ASSERT_NE(DateParse("20240229", &d), nullptr);
    EXPECT_TRUE(Same(d, 2024, 2, 29));
    // Month 13 is refused and also queues 854, so eight digits are checked as a date and not just
    // split up.
    EXPECT_EQ(DateParse("20241329", &d), nullptr);
    EXPECT_EQ(OrvTestQueuedIds(), "854");

    LocSetValues('.', ',', 3, '.', 1);
    ASSERT_NE(DateParse("31.12", &d), nullptr);
    EXPECT_TRUE(Same(d, 2026, 12, 31));
    ASSERT_NE(DateParse("1.2.99", &d), nullptr);
    EXPECT_TRUE(Same(d, 2099, 2, 1));

    // As the rows show, 0 reads month-day-year, 1 day-month-year, 2 year-month-day and 5
    // year-day-month. Without a year the other two parts keep their order, so "1/2" is 2 January
    // under 2 and 1 February under 5. The text must also use the locale's separator.
    const struct {
        int order;
        const char* text;
        bool ok;
        int y, m, day;
    } cases[] = {
        {0, "1/2/2003", true, 2003, 1, 2}, {1, "1/2/2003", true, 2003, 2, 1},
        {2, "2003/1/2", true, 2003, 1, 2}, {5, "2003/1/2", true, 2003, 2, 1},
        {2, "1/2", true, 2026, 1, 2},      {5, "1/2", true, 2026, 2, 1},
        {3, "1/2/2003", false, 0, 0, 0},   {0, "1-2-2003", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LocSetValues('.', ',', 3, '/', c.order);
        DateRec r{};
        EXPECT_EQ(DateParse(c.text, &r) != nullptr, c.ok) << c.order << " " << c.text;
        if (c.ok) {
            EXPECT_TRUE(Same(r, c.y, c.m, c.day)) << c.order << " " << c.text;
        }
    }
    // The fixed month-first order ignores the locale.
    LocSetValues('.', ',', 3, '.', 1);
    DateSetFormatFlag(1);
    ASSERT_NE(DateParse("1/2/2003", &d), nullptr);
    EXPECT_TRUE(Same(d, 2003, 1, 2));
}

TEST_F(Dates, NumbersCompareAndArithmetic) {
    DateRec d{};
    // Zero is accepted as the empty date and succeeds, unlike the impossible 29 February 2001,
    // which fails with 854.
    EXPECT_EQ(DateFromNumber(0, &d), 1);
    EXPECT_EQ(d.month, 0);
    EXPECT_EQ(DateFromNumber(20010229, &d), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "854");
    ASSERT_EQ(DateFromNumber(19991231, &d), 1);
    EXPECT_EQ(DateToNumber(d), 19991231);
    ASSERT_EQ(DateAddDays(1, &d), 1);
    EXPECT_TRUE(Same(d, 2000, 1, 1));
    ASSERT_EQ(DateSubDays(365, &d), 1);
    EXPECT_TRUE(Same(d, 1999, 1, 1));
    EXPECT_EQ(DateDiffDays(DateRec{2000, 3, 1}, DateRec{2000, 2, 1}), 29);
    EXPECT_EQ(DateCompare(DateRec{0, 0, 0}, DateRec{0, 0, 0}), 0);
    // An empty date against a real one gives -2, kept apart from the -1 that means earlier.
    EXPECT_EQ(DateCompare(DateRec{0, 0, 0}, DateRec{2000, 1, 1}), -2);
    EXPECT_EQ(DateCompare(DateRec{2000, 1, 2}, DateRec{2000, 1, 1}), 1);
    // Month 14 counts as 14 - 12 = 2, February, with 29 days in a leap year.
    EXPECT_EQ(DateDaysInMonth(14, 1), 29);
    EXPECT_EQ(DateIsNull(-1), 1);
}

}  // namespace
