// Access databases: the engine's uses, opening databases, their versions and
// tables, the engine's errors, and OLE dates.
#include "tables/access.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/utils.h"
#include "platform/mdb/jetwrite.h"
#include "platform/mdb/mdbdb.h"
#include "res/msgids.h"

namespace {

// Counts the takes not yet released; the functions below pair each take with a release on every
// path.
int gEngineUses = 0;

constexpr std::size_t kErrorTextLimit = 2048;

// Days from 1 March of year 0 in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // January and February count with the year before, which puts a leap day at the very end of
    // the counted year.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1, not 0, so the year within the era stays
    // between 0 and 399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    // Month starts counted from March: April gives (153 * 1 + 2) / 5 = 31, the length of March.
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

void CivilFromDays(std::int64_t z, int* year, int* month, int* day) {
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. Day 1460, the leap day
    // closing the first four years, gives 1459 / 365 = 3 and so stays in year 3.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(y + (*month <= 2));
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, as it indexes the array directly.
int MonthLength(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Day 0 of OLE dates, 30 December 1899, on the scale of DaysFromCivil.
const std::int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

void AccessEngineTake() {
    ++gEngineUses;
}

void AccessEngineRelease() {
    if (gEngineUses > 0) --gEngineUses;
}

int AccessEngineUses() {
    return gEngineUses;
}

void AccessReportErrors() {
    const std::vector<MdbError>& errors = MdbErrors();
    if (errors.empty()) {
        ReportError(kSevError, kMsgAccessNoEngineErrors);
        return;
    }
    std::string text;
    for (const MdbError& e : errors) {
        // Descriptions are taken whole, and the first that would bring the text to the limit ends
        // the list.
        if (text.size() + e.description.size() >= kErrorTextLimit) break;
        text += e.description;
    }
    ReportError(kSevError, kMsgAccessEngineErrors, text.c_str());
    // Cleared after reporting, so that a later report does not repeat these errors.
    MdbClearErrors();
}

namespace {

// A new database of a version code (4 Jet 3, 5 Jet 4), with its password.
int CreateDatabaseWith(const char* path, int version, const char* password, MdbDatabase** database) {
    *database = nullptr;
    MdbClearErrors();
    if (version != 4 && version != 5)
        return MdbFail(kMdbErrBadVersion, std::string("Databases of the format of ") +
                                              AccessVersionName(version) + " cannot be made here.");
    JetDatabase* db = nullptr;
    int rc = JetCreateDatabase(path, version == 4 ? 3 : 4, password, &db);
    // Closed on success and failure alike, then opened again through MdbOpen, since callers work
    // with an MdbDatabase.
    JetCloseDatabase(db);
    if (rc != kMdbOk) return rc;
    return MdbOpen(path, database);
}

}  // namespace

int AccessOpenDatabaseFile(int version, int, int, const char* path, const char* password,
                           MdbDatabase** database) {
    *database = nullptr;
    MdbClearErrors();
    // The password first: the reader would open the file without one.
    int rc = JetCheckPassword(path, password && password[0] ? password : nullptr);
    if (rc == kMdbOk) rc = MdbOpen(path, database);
    // Version -1 means open only. With any other version a missing file is created, and the error
    // it left is cleared first.
    if (rc == kMdbErrFileNotFound && version != -1) {
        MdbClearErrors();
        return CreateDatabaseWith(path, version, password, database);
    }
    return rc;
}

int AccessCreateDatabase(const char* path, int version, MdbDatabase** database) {
    return CreateDatabaseWith(path, version, nullptr, database);
}

void AccessCloseDatabase(MdbDatabase** database) {
    if (!database || !*database) return;
    MdbClose(*database);
    *database = nullptr;
}

// A wrong password is an answer, not a failure: the result is 1 with version 0 and
// passwordAccepted 0, and nothing is reported.
Flag16 AccessDatabaseVersion(const char* path, const char* password, int* version, int* passwordAccepted) {
    *version = 0;
    *passwordAccepted = 0;
    AccessEngineTake();
    MdbDatabase* db = nullptr;
    int rc = AccessOpenDatabaseFile(-1, 0, 1, path, password, &db);
    Flag16 ok = 1;
    if (rc == kMdbErrBadPassword) {
        MdbClearErrors();
    } else if (rc != kMdbOk) {
        AccessReportErrors();
        ok = 0;
    } else {
        *version = AccessVersionCode(std::strtod(MdbVersionText(db), nullptr));
        *passwordAccepted = 1;
    }
    AccessCloseDatabase(&db);
    AccessEngineRelease();
    return ok;
}

Flag16 AccessListTables(const char* path, const char* password, MemHandle* list, int* count) {
    *count = 0;
    AccessEngineTake();
    MdbDatabase* db = nullptr;
    std::vector<std::string> names;
    bool ok = AccessOpenDatabaseFile(-1, 0, 1, path, password, &db) == kMdbOk &&
              MdbTableNames(db, &names) == kMdbOk;
    if (!ok) AccessReportErrors();
    for (std::size_t i = 0; ok && i < names.size(); ++i) {
        if (!KeyListPut(list, names[i].c_str(), nullptr, 0, 1)) {
            ok = false;
            break;
        }
        ++*count;
    }
    // A database without tables counts as a failure, though no error is reported for it.
    if (ok && *count == 0) ok = false;
    if (!ok) {
        // Frees the caller's whole list, including names put in before the failure.
        FreeHandle(list);
        *count = 0;
    }
    AccessCloseDatabase(&db);
    AccessEngineRelease();
    return ok ? 1 : 0;
}

Flag16 OleDateFromParts(int day, int year, int month, int hour, int minute, int second, double* date) {
    // Two-digit years belong to the 1900s: 5 becomes 1905 and 99 becomes 1999.
    if (year < 100) year += 1900;
    if (year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthLength(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute >= 60 || second < 0 || second >= 60)
        return 0;
    // Before day 0 the time is subtracted, because the fraction of an OLE date counts away from
    // zero: 29 December 1899 at 06:00 is -1.25.
    double days = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpoch);
    double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    *date = days >= 0 ? days + time : days - time;
    return 1;
}

Flag16 OleDateToParts(double date, OleDateParts* p) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(date >= -657434.0 && date <= 2958465.0)) return 0;
    // Half a second, moved away from zero, so that cutting to whole seconds below rounds to the
    // nearest one.
    date += (date >= 0 ? 1.0 : -1.0) / 172800.0;
    double whole = std::trunc(date);
    // The fraction is taken without its sign: -1.25 is day -1 at 06:00.
    double fraction = std::fabs(date - whole);
    auto days = static_cast<std::int64_t>(whole);
    CivilFromDays(days + kOleEpoch, &p->year, &p->month, &p->day);
    auto seconds = static_cast<int>(fraction * 86400.0);
    if (seconds > 86399) seconds = 86399;
    p->hour = seconds / 3600;
    p->minute = seconds / 60 % 60;
    p->second = seconds % 60;
    // Day 0 was a Saturday.
    p->weekday = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    // Counted from 1, so 1 January is day 1.
    p->yearDay =
        static_cast<int>(DaysFromCivil(p->year, p->month, p->day) - DaysFromCivil(p->year, 1, 1)) + 1;
    return 1;
}

int AccessVersionCode(double n) {
    if (n == 1.0) return 1;
    if (n == 1.1) return 2;
    if (n == 2.0) return 3;
    if (n == 3.0 || n == 3.5) return 4;
    if (n == 4.0) return 5;
    return 0;
}

const char* AccessVersionName(int code) {
    switch (code) {
        case 1:
            return "Microsoft Access 1.0";
        case 2:
            return "Microsoft Access 1.1";
        case 3:
            return "Microsoft Access 2.0";
        case 4:
            return "Microsoft Access '95/'97";
        case 5:
            return "Microsoft Access 2000";
        default:
            return "Unknown";
    }
}

// Nanoseconds since the epoch: 2 seconds and 5 nanoseconds give 2000000005. A null path or a
// failed stat gives 0.
std::int64_t AccessFileTime(const char* path) {
    struct stat st {};
    if (!path || PathStat(path, &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
