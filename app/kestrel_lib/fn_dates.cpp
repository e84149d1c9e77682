// Dates and times.
#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/dates.h"
#include "core/errors.h"
#include "core/utils.h"
#include "kestrel_lib/apprec.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fntime.h"
#include "res/msgids.h"

namespace {

// Null means the real clock; otherwise it points at gTimeForTestValue. Only LocalNow reads it, so
// a fixed time changes FnTimeText but not FnTimerSeconds, which asks the system clock itself.
const std::tm* gTimeForTest = nullptr;
std::tm gTimeForTestValue{};

bool LocalNow(std::tm* out) {
    if (gTimeForTest) {
        *out = *gTimeForTest;
        return true;
    }
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

}  // namespace

// Negative hours return to the real clock, whatever the other two arguments hold. Otherwise the
// three values are stored as given and the date fields stay zero.
void FnSetTimeOfDayForTest(int hours, int minutes, int seconds) {
    if (hours < 0) {
        gTimeForTest = nullptr;
        return;
    }
    gTimeForTestValue = std::tm{};
    gTimeForTestValue.tm_hour = hours;
    gTimeForTestValue.tm_min = minutes;
    gTimeForTestValue.tm_sec = seconds;
    gTimeForTest = &gTimeForTestValue;
}

// Any mode but 24 gives the 12-hour clock, with no morning or afternoon mark. If the local time
// cannot be had, h, m and s keep their zeros and the text is 00:00:00.
void FnTimeText(int hoursMode, char* out, std::size_t size) {
    std::tm t{};
    unsigned h = 0, m = 0, s = 0;
    if (LocalNow(&t)) {
        h = static_cast<unsigned>(t.tm_hour);
        m = static_cast<unsigned>(t.tm_min);
        s = static_cast<unsigned>(t.tm_sec);
        if (hoursMode != 24) {
            // Hour 13 becomes 1 and hour 12 stays; hour 0 becomes 12, so 00:05 reads 12:05.
            if (h > 12) h -= 12;
            if (h == 0) h = 12;
        }
    }
    std::snprintf(out, size, "%2.2u:%2.2u:%2.2u", h, m, s);
}

std::int32_t FnTimerSeconds() {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    std::time_t now = tv.tv_sec;
    std::tm local{};
    // Without a local time there is no offset to add, so the plain UTC seconds go back.
    if (!localtime_r(&now, &local)) return static_cast<std::int32_t>(now);
    // Seconds of the local wall clock since 1 January 1970 00:00 local time.
    double secs = static_cast<double>(now) + static_cast<double>(local.tm_gmtoff) + tv.tv_usec / 1e6;
    // Rounds to the nearest second, halves away from zero: 4600.5 gives 4601 and -1.5 gives -2.
    double r = secs < 0 ? std::ceil(secs - 0.5) : std::floor(secs + 0.5);
    // The cap comes before the cast, because converting a double beyond the 32-bit range is
    // undefined.
    if (r > 2147483647.0) r = 2147483647.0;
    return static_cast<std::int32_t>(r);
}

Flag16 BiCurDate(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    DateRec today{};
    DateToday(&today);
    ValueCell* cell = call.Result();
    *cell = ValueCell{};
    return MakeValue(cell, kValDate, &today);
}

// Id 263 turns a number into a date; the other ids take a date and give back one part of it as a
// small integer.
Flag16 BiDateParts(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell* cell = call.Result();
    DateRec date{};
    if (call.Id() == 263) {
        // Only numbers: a text of digits is no date number.
        if (cell->type != kValDecimal && cell->type != kValInteger && cell->type != kValSmallInt &&
            cell->type != kValFloat)
            return FnBadArg(call, 1);
        if (!ValueToDate(cell, &date)) return FnBadArg(call, 1);
        return FnSetDate(cell, date);
    }
    if (!FnArgDate(call, 1, &date)) return 0;
    switch (call.Id()) {
        case 258:
            return FnSetSmallInt(cell, date.day);
        case 259:
            return FnSetSmallInt(cell, date.month);
        case 260:
            return FnSetSmallInt(cell, date.year);
        case 262:
            // A weekday needs a complete date, so a zero month or day is refused here, while the
            // ids above return such a zero as it stands.
            if (date.month == 0 || date.day == 0) return FnBadArg(call, 1);
            return FnSetSmallInt(cell,
                                 static_cast<std::int16_t>(WeekdayFromDayNumber(DateToDayNumber(date))));
    }
    return FnNotAvailable(call);
}

Flag16 BiFormatDate(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    DateRec date{};
    if (!FnArgDate(call, 1, &date)) return 0;
    char pattern[128];
    if (!LocGetDatePattern(pattern, sizeof pattern, 0)) {
        ReportError(kSevError, kMsgSystemSettingUnreadable, call.Name());
        return 0;
    }
    char out[256];
    out[0] = 0;
    // A date with month 0 skips the formatting and gives the empty text prepared above.
    if (date.month != 0 && !FormatDateLocale(out, sizeof out, date, pattern)) {
        ReportError(kSevError, kMsgSystemSettingUnreadable, call.Name());
        return 0;
    }
    return FnSetText(call.Result(), out);
}

Flag16 BiDateWindow(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t which = 0;
    if (!FnArgSmallInt(call, 1, &which)) return 0;
    if (which == 1) return FnSetSmallInt(call.Result(), DateWindowGet());
    if (which == 2) {
        // Choice 2 asks for the running application's own window and falls back to the current
        // setting when no application runs.
        AppRec* app = RunningApp();
        return FnSetSmallInt(call.Result(), app ? app->dateWindow : DateWindowGet());
    }
    return FnOutOfRange(call, 1);
}
