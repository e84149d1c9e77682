/*
 * Calculates with, reads and prints dates held as year, month and day, where a zero month or day
 * means empty. Arithmetic goes through a count of days from 1 March of year 0, which puts the leap
 * day at the end of each counted year. Parsing tries eight packed digits first, then either the
 * month-first form or the locale's order, and completes short years. The window and format flag
 * kept here are the session's; a running program's own values take precedence when dates are read.
 */
#include "core/dates.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/utils.h"
#include "res/msgids.h"

namespace {
// Days from the start of a four-year cycle (1 March of a year divisible by 4)
// to the first of each month; the cycle's fourth year ends with 29 February.
const std::int16_t kCumulative[48] = {
    0,    31,   61,   92,   122,  153,  184,  214,  245,  275,  306,  337,   //
    365,  396,  426,  457,  487,  518,  549,  579,  610,  640,  671,  702,   //
    730,  761,  791,  822,  852,  883,  914,  944,  975,  1005, 1036, 1067,  //
    1095, 1126, 1156, 1187, 1217, 1248, 1279, 1309, 1340, 1370, 1401, 1432};
const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The first two-digit year that belongs to the 1900s, or -1 for no window.
std::int16_t gWindow = -1;
std::int16_t gFormatFlag = 0;
bool gTodayPinned = false;
DateRec gPinnedToday{};

// A running compiled program reads dates by its own settings; the session's
// apply to statements outside programs.
std::int16_t WindowInForce() {
    if (const AppRec* app = RunningApp()) return app->dateWindow;
    return gWindow;
}
std::int16_t FormatFlagInForce() {
    if (const AppRec* app = RunningApp()) return app->neutralDates;
    return gFormatFlag;
}

void SetEmpty(DateRec* date) {
    if (date) *date = DateRec{0, 0, 0};
}

// Optionally signed decimal integer with leading blanks.
bool ReadNumber(const char*& p, long& out) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        // Puts the position back, so a lone sign isn't consumed.
        p = start;
        return false;
    }
    char* end = nullptr;
    out = std::strtol(start, &end, 10);
    p = end;
    return true;
}

void SkipBlanks(const char*& p) {
    while (*p == ' ' || *p == '\t') ++p;
}

bool DayValid(long year, long month, long day) {
    // Has to come first, because DateDaysInMonth wraps month 13 round to January instead of
    // refusing it.
    if (month < 1 || month > 12) return false;
    return day >= 1 &&
           day <= DateDaysInMonth(static_cast<int>(month), DateIsLeapYear(static_cast<int>(year)));
}
}  // namespace

bool DateIsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 1 is Sunday and 7 is Saturday: day 730485, 1 March 2000, gives 4, a Wednesday. Meant for day
// numbers that aren't negative.
int WeekdayFromDayNumber(std::int32_t days) {
    return static_cast<int>((days + 3) % 7) + 1;
}

// Peels off 400-year, 100-year and 4-year spans, then looks up the month. Day 730791 leaves 306
// after five spans of 146097 days, which is entry 10 of the table: 1 January 2001.
Flag16 DateFromDayNumber(std::int32_t days, DateRec* date) {
    if (days <= 0) {
        SetEmpty(date);
        ReportError(kSevError, kMsgCannotConvert);
        return 0;
    }
    std::int32_t year = (days / 146097) * 400;
    std::int32_t r = days % 146097;
    // The last day of a 400-year span is the extra 29 February. The division by 36524 below would
    // count a fifth century for it and give 1 March; day 730484 is 29 February 2000.
    if (r == 146096) {
        date->year = static_cast<std::int16_t>(year + 400);
        date->month = 2;
        date->day = 29;
        return 1;
    }
    year += (r / 36524) * 100;
    r %= 36524;
    year += (r / 1461) * 4;
    r %= 1461;
    int i = 47;
    while (i > 0 && kCumulative[i] > r) --i;
    // Entry 0 is March, so entries 10 and 11 of each twelve are January and February of the next
    // calendar year.
    year += (i + 2) / 12;
    date->year = static_cast<std::int16_t>(year);
    date->month = static_cast<std::uint8_t>((i + 2) % 12 + 1);
    date->day = static_cast<std::uint8_t>(r - kCumulative[i] + 1);
    return 1;
}

// Gives -1 for an empty date and for dates before 1 March of year 0. The day isn't checked against
// the month's length; a day too many simply counts on into the next month.
std::int32_t DateToDayNumber(const DateRec& date) {
    if (date.month == 0 || date.day == 0 || date.year < 0) return -1;
    std::int32_t y = date.year;
    std::int32_t m = date.month;
    // January and February count as months 13 and 14 of the year before, to match the table's
    // start in March.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    if (y < 0) return -1;
    return (y / 400) * 146097 + ((y % 400) / 100) * 36524 + ((y % 100) / 4) * 1461 +
           kCumulative[(m + 12 * ((y % 100) % 4) + 45) % 48] + date.day - 1;
}

// A null pointer goes back to the real clock.
void DateSetTodayForTest(const DateRec* date) {
    gTodayPinned = date != nullptr;
    if (date) gPinnedToday = *date;
}

void DateToday(DateRec* date) {
    if (gTodayPinned) {
        *date = gPinnedToday;
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // If the clock can't be read or converted, callers still get a valid date.
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &tm)) {
        *date = DateRec{2038, 1, 19};
        return;
    }
    date->year = static_cast<std::int16_t>(tm.tm_year + 1900);
    date->month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    date->day = static_cast<std::uint8_t>(tm.tm_mday);
}

int DateDaysInMonth(int month, int leap) {
    // Wraps any month into the year, so 0 means December and 13 means January.
    int m = ((month - 1) % 12 + 12) % 12;
    if (m == 1 && leap) return 29;
    return kMonthLength[m];
}

Flag16 DateIsNull(std::int16_t value) {
    return value == -1 ? 1 : 0;
}
Flag16 DateWindowIsValid(std::int16_t value) {
    return value >= 0 && value <= 99 ? 1 : 0;
}
std::int16_t DateWindowGet() {
    return gWindow;
}
std::int16_t DateWindowSet(std::int16_t value) {
    // A value outside -1 to 99 changes nothing; the result tells the caller which window is set.
    if (value == -1 || DateWindowIsValid(value)) gWindow = value;
    return gWindow;
}
void DateSetFormatFlag(std::int16_t flag) {
    gFormatFlag = flag;
}
// Returns the session's flag even while a program runs; DateNeutralInForce gives the one that
// applies.
std::int16_t DateGetFormatFlag() {
    return gFormatFlag;
}
Flag16 DateNeutralInForce() {
    return FormatFlagInForce() ? 1 : 0;
}

// With a window of 30, 29 becomes 2029 and 30 becomes 1930; without one the current century is
// used. Years from 100 to 9999 stay, and others become 0, which the parsers refuse.
void DateExpandYear(int* year) {
    int y = *year;
    if (y >= 0 && y <= 99) {
        std::int16_t w = WindowInForce();
        if (w == -1) {
            DateRec today;
            DateToday(&today);
            y += (today.year / 100) * 100;
        } else {
            y += y < w ? 2000 : 1900;
        }
    } else if (y < 0 || y > 9999) {
        y = 0;
    }
    *year = y;
}

// Month and year ends need no care here: 28 February 2000 is day 730483, and two days more give 1
// March. A result of day 0 or earlier empties the date and reports an error.
Flag16 DateAddDays(std::int32_t n, DateRec* date) {
    std::int32_t d = DateToDayNumber(*date);
    return DateFromDayNumber(d + n, date);
}
Flag16 DateSubDays(std::int32_t n, DateRec* date) {
    std::int32_t d = DateToDayNumber(*date);
    return DateFromDayNumber(d - n, date);
}
std::int32_t DateDiffDays(const DateRec& a, const DateRec& b) {
    return DateToDayNumber(a) - DateToDayNumber(b);
}

int DateCompare(const DateRec& a, const DateRec& b) {
    bool ae = a.month == 0 || a.day == 0;
    bool be = b.month == 0 || b.day == 0;
    if (ae && be) return 0;
    // -2 means that just one date is empty and there is no order. A caller testing only for a
    // negative result would take it as earlier.
    if (ae || be) return -2;
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

std::int32_t DateToNumber(const DateRec& date) {
    if (date.month == 0 || date.day == 0) return 0;
    return date.year * 10000 + date.month * 100 + date.day;
}

// Reads the form that DateToNumber writes, such as 20240315, and takes 0 as the empty date, with
// success.
Flag16 DateFromNumber(std::int32_t number, DateRec* date) {
    if (number == 0) {
        SetEmpty(date);
        return 1;
    }
    std::int32_t year = number / 10000;
    std::int32_t month = (number / 100) % 100;
    std::int32_t day = number % 100;
    // The fields are stored before the check, so a refused number such as 20240230 still leaves
    // its parts in the record.
    date->year = static_cast<std::int16_t>(year);
    date->month = static_cast<std::uint8_t>(month < 0 ? 0 : month);
    date->day = static_cast<std::uint8_t>(day < 0 ? 0 : day);
    if (year >= 0 && year <= 32767 && DayValid(year, month, day)) return 1;
    ReportError(kSevError, kMsgCannotConvert);
    return 0;
}

// Needs exactly eight digits, year first. Eight zeros succeed with an empty date.
DateRec* DateParseDigits(const char* text, int length, DateRec* date) {
    if (!text || length != 8) return nullptr;
    for (int i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return nullptr;
    char digits[9];
    std::memcpy(digits, text, 8);
    digits[8] = '\0';
    std::int32_t number = std::atoi(digits);
    if (!DateFromNumber(number, date)) return nullptr;
    return date;
}

DateRec* DateParseMonthFirst(const char* text, DateRec* date) {
    DateRec today;
    DateToday(&today);
    const char* p = text;
    // A text without a year, such as 3/15, takes this year.
    long month = 0, day = 0, year = today.year;
    bool ok = ReadNumber(p, month);
    SkipBlanks(p);
    char sep = ok ? *p : 0;
    ok = ok && month >= 1 && month <= 12 && (sep == '-' || sep == '/');
    if (ok) {
        ++p;
        ok = ReadNumber(p, day);
        SkipBlanks(p);
    }
    // The second separator has to repeat the first, so 3/15-24 is refused.
    if (ok && *p == sep) {
        ++p;
        ok = ReadNumber(p, year);
        SkipBlanks(p);
        if (ok) {
            int y = static_cast<int>(year);
            DateExpandYear(&y);
            year = y;
        }
    }
    ok = ok && *p == '\0' && year != 0 && DayValid(year, month, day);
    if (!ok) {
        SetEmpty(date);
        return nullptr;
    }
    date->year = static_cast<std::int16_t>(year);
    date->month = static_cast<std::uint8_t>(month);
    date->day = static_cast<std::uint8_t>(day);
    return date;
}

// On failure the date is emptied and null returned. The eight-digit form works under any setting;
// the other forms depend on the format flag and the locale.
DateRec* DateParse(const char* text, DateRec* date) {
    if (!text) {
        SetEmpty(date);
        return nullptr;
    }
    if (DateParseDigits(text, static_cast<int>(std::strlen(text)), date)) return date;
    if (FormatFlagInForce()) return DateParseMonthFirst(text, date);
    int order = 0;
    char sep = '/';
    LocGetDateFormat(1, &order, &sep);

    DateRec today;
    DateToday(&today);
    const char* p = text;
    long a = 0, b = 0, c = 0;
    bool three = false;
    bool ok = ReadNumber(p, a);
    SkipBlanks(p);
    ok = ok && *p == sep;
    if (ok) {
        ++p;
        ok = ReadNumber(p, b);
        SkipBlanks(p);
    }
    // Two numbers are enough; a third has to follow the same separator and end the text.
    if (ok && *p != '\0') {
        ok = *p == sep;
        if (ok) {
            ++p;
            ok = ReadNumber(p, c);
            SkipBlanks(p);
            ok = ok && *p == '\0';
            three = true;
        }
    }
    long year = today.year, month = 0, day = 0;
    bool yearFromText = three;
    if (ok) {
        // The order codes are 0 for month-day-year, 1 for day-month-year, 2 for year-month-day and
        // 5 for year-day-month. With two numbers the year is dropped and the other two keep their
        // order.
        switch (order) {
            case 0:
                month = a;
                day = b;
                if (three) year = c;
                break;
            case 1:
                day = a;
                month = b;
                if (three) year = c;
                break;
            case 2:
                if (three) {
                    year = a;
                    month = b;
                    day = c;
                } else {
                    month = a;
                    day = b;
                }
                break;
            case 5:
                if (three) {
                    year = a;
                    day = b;
                    month = c;
                } else {
                    day = a;
                    month = b;
                }
                break;
            default:
                ok = false;
                break;
        }
    }
    if (ok) ok = month >= 1 && month <= 12;
    // Only a year from the text is completed; today's already has its century.
    if (ok && yearFromText) {
        int y = static_cast<int>(year);
        DateExpandYear(&y);
        year = y;
    }
    ok = ok && year != 0 && DayValid(year, month, day);
    if (!ok) {
        SetEmpty(date);
        return nullptr;
    }
    date->year = static_cast<std::int16_t>(year);
    date->month = static_cast<std::uint8_t>(month);
    date->day = static_cast<std::uint8_t>(day);
    return date;
}

// Uses the order codes of DateParse, and needs room for 16 characters. A zero separator packs the
// digits, and an unknown order leaves an empty string. 5 March 2024 in order 1 with a dot gives
// 05.03.2024.
void FormatDateDigits(char* buffer, const DateRec& d, int order, char separator) {
    if (!buffer) return;
    buffer[0] = '\0';
    int y = d.year, m = d.month, day = d.day;
    switch (order) {
        case 0:
            if (separator)
                std::snprintf(buffer, 16, "%02d%c%02d%c%04d", m, separator, day, separator, y);
            else
                std::snprintf(buffer, 16, "%02d%02d%04d", m, day, y);
            break;
        case 1:
            if (separator)
                std::snprintf(buffer, 16, "%02d%c%02d%c%04d", day, separator, m, separator, y);
            else
                std::snprintf(buffer, 16, "%02d%02d%04d", day, m, y);
            break;
        case 2:
            if (separator)
                std::snprintf(buffer, 16, "%04d%c%02d%c%02d", y, separator, m, separator, day);
            else
                std::snprintf(buffer, 16, "%04d%02d%02d", y, m, day);
            break;
        case 5:
            if (separator)
                std::snprintf(buffer, 16, "%04d%c%02d%c%02d", y, separator, day, separator, m);
            else
                std::snprintf(buffer, 16, "%04d%02d%02d", y, day, m);
            break;
        default:
            break;
    }
}
