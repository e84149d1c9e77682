// The GML library's date settings and date parsing.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/utils.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "res/lexids.h"

namespace {
std::mutex gDateSettingsLock;
char gDateSeparator = '/';
// 0 is month-day-year, 1 day-month-year and 2 year-month-day, as the switch in UtilParseDate reads
// them.
int gDateOrderCode = 0;

// A decimal number with its blanks after it; false without digits.
bool ReadNumber(const char** p, long* value) {
    const char* s = *p;
    // On failure neither the position nor the value is touched. A leading blank fails too, so "1
    // /2" can be read but "1/ 2" cannot.
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        // Further digits are skipped once the value has six, so long input cannot overflow; 999999
        // is the largest result and is still refused as a year, month or day.
        if (v < 100000) v = v * 10 + (*s - '0');
        ++s;
    }
    while (*s == ' ') ++s;
    *value = v;
    *p = s;
    return true;
}
}  // namespace

bool UtilDateLocaleInit() {
    int order = 0;
    char separator = '/';
    // Unlike the program, the library does not start without the locale's settings.
    if (!LocQueryDateFormat(&order, &separator)) return false;
    // Both settings are stored together, and only after the query succeeded, so a failure leaves
    // the earlier pair in place.
    std::lock_guard<std::mutex> guard(gDateSettingsLock);
    gDateOrderCode = order;
    gDateSeparator = separator;
    return true;
}

int UtilDateOrder() {
    return gDateOrderCode;
}

char UtilDateSeparatorChar() {
    return gDateSeparator;
}

void UtilToday(UtilDate* date) {
    DateToday(date);
}

int UtilDateCompare(const UtilDate& a, const UtilDate& b) {
    return DateCompare(a, b);
}

std::int32_t UtilDateToNumber(const UtilDate& date) {
    return DateToNumber(date);
}

std::int32_t UtilDateToDayNumber(const UtilDate& date) {
    return UtilDateIsEmpty(date) ? -1 : DateToDayNumber(date);
}

void UtilFormatDate(char* out, const UtilDate& date, int order, char separator) {
    FormatDateDigits(out, date, order, separator);
}

int UtilDaysInMonth(int month, bool leap) {
    return DateDaysInMonth(month, leap ? 1 : 0);
}

// The year is not looked at; a value-initialised date counts as empty.
bool UtilDateIsEmpty(const UtilDate& date) {
    return date.month == 0 || date.day == 0;
}

// Years 0 to 99 fall in the current century: when today is in 2024, 5 gives 2005 and 99 gives
// 2099. The result 0 means the year is not usable.
int UtilExpandYear(int year) {
    if (year >= 0 && year <= 99) {
        UtilDate today{};
        UtilToday(&today);
        return today.year / 100 * 100 + year;
    }
    return year >= 100 && year <= 9999 ? year : 0;
}

bool UtilNumberToDate(std::int32_t n, UtilDate* date) {
    if (!date) return false;
    *date = UtilDate{};
    if (n == 0) return true;
    // Splits a number of the form yyyymmdd: 20240229 gives 2024, 2 and 29.
    int year = n / 10000, month = n / 100 % 100, day = n % 100;
    // The month is tested before it is passed to UtilDaysInMonth, and the upper limit keeps the
    // year within its 16-bit field.
    if (year >= 0 && month >= 1 && month <= 12 && day >= 1 &&
        day <= UtilDaysInMonth(month, DateIsLeapYear(year)) && year <= 32767) {
        date->year = static_cast<std::int16_t>(year);
        date->month = static_cast<std::uint8_t>(month);
        date->day = static_cast<std::uint8_t>(day);
        return true;
    }
    UtilErrorFromResource(4, 3, kLexInvalidDate, nullptr, nullptr);
    return false;
}

bool UtilDateFromDigits(int length, const char* text, UtilDate* date) {
    if (!text || length != 8) return false;
    for (int i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // The copy supplies the terminator atoi needs, since the text may run on after the eight
    // digits.
    return UtilNumberToDate(std::atoi(std::string(text, 8).c_str()), date);
}

// Returns the given date on success and null on failure, in which case a date that was passed in
// is left empty.
UtilDate* UtilParseDate(const char* text, UtilDate* date) {
    if (!date) return nullptr;
    *date = UtilDate{};
    if (!text) return nullptr;
    // Eight characters need not be eight digits: "1/2/2024" fails the digit test and is read by
    // its separators below.
    if (std::strlen(text) == 8 && UtilDateFromDigits(8, text, date)) return date;
    *date = UtilDate{};
    const char separator = UtilDateSeparatorChar();
    const char* p = text;
    long a = 0, b = 0, c = 0;
    if (!ReadNumber(&p, &a) || *p != separator) return nullptr;
    ++p;
    if (!ReadNumber(&p, &b)) return nullptr;
    bool three = false;
    if (*p) {
        if (*p != separator) return nullptr;
        ++p;
        if (!ReadNumber(&p, &c) || *p) return nullptr;
        three = true;
    }
    long year, month, day;
    switch (UtilDateOrder()) {
        case 0:
            month = a, day = b, year = c;
            break;
        case 1:
            day = a, month = b, year = c;
            break;
        case 2:
            // With only two numbers this order has no year in front, so "3/15" is still month and
            // day.
            if (three)
                year = a, month = b, day = c;
            else
                month = a, day = b, year = 0;
            break;
        default:
            return nullptr;
    }
    if (!three) {
        UtilDate today{};
        UtilToday(&today);
        year = today.year;
    }
    if (month < 1 || month > 12) return nullptr;
    // Must come before the day check, because whether 29 February exists depends on the full year.
    year = UtilExpandYear(static_cast<int>(year));
    if (year == 0) return nullptr;
    if (day < 1 || day > UtilDaysInMonth(static_cast<int>(month), DateIsLeapYear(static_cast<int>(year))))
        return nullptr;
    date->year = static_cast<std::int16_t>(year);
    date->month = static_cast<std::uint8_t>(month);
    date->day = static_cast<std::uint8_t>(day);
    return date;
}
