#pragma once
// Calendar dates (proleptic Gregorian), day numbers and date texts.
#include "core/types.h"

struct DateRec {
    std::int16_t year;
    std::uint8_t month;  // 1..12; 0 marks the empty date
    std::uint8_t day;    // 1..31; 0 marks the empty date
};

int WeekdayFromDayNumber(std::int32_t days);
Flag16 DateFromDayNumber(std::int32_t days, DateRec* date);
std::int32_t DateToDayNumber(const DateRec& date);
void DateToday(DateRec* date);
int DateDaysInMonth(int month, int leap);
bool DateIsLeapYear(int year);
Flag16 DateIsNull(std::int16_t value);
Flag16 DateWindowIsValid(std::int16_t value);
// The session's two-digit-year window. DateExpandYear uses the running
// compiled program's own window (AppRec::dateWindow) instead while one runs.
std::int16_t DateWindowGet();
std::int16_t DateWindowSet(std::int16_t value);
void DateExpandYear(int* year);
Flag16 DateAddDays(std::int32_t n, DateRec* date);
Flag16 DateSubDays(std::int32_t n, DateRec* date);
std::int32_t DateDiffDays(const DateRec& a, const DateRec& b);
int DateCompare(const DateRec& a, const DateRec& b);
std::int32_t DateToNumber(const DateRec& date);
Flag16 DateFromNumber(std::int32_t number, DateRec* date);
DateRec* DateParseDigits(const char* text, int length, DateRec* date);
DateRec* DateParseMonthFirst(const char* text, DateRec* date);
DateRec* DateParse(const char* text, DateRec* date);
// The date as digits in an order (0 month, day, year; 1 day, month, year;
// 2 year, month, day; 5 year, day, month; any other writes nothing), with the
// separator between the parts, or none for 0. buffer: at least 16 bytes.
void FormatDateDigits(char* buffer, const DateRec& date, int order, char separator);

// The session's neutral-date flag (nonzero: dates are written month, day,
// year between slashes and read month first, whatever the locale's form).
void DateSetFormatFlag(std::int16_t flag);
std::int16_t DateGetFormatFlag();
// Whether neutral dates are in force: the running program's flag, else the
// session's.
Flag16 DateNeutralInForce();

// Test hook: pins "today" (null restores the clock).
void DateSetTodayForTest(const DateRec* date);
