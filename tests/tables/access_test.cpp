// The Access engine layer: OLE dates, version codes, a database's version and
// tables, the engine's errors, and the driver read directly.
#include "tables/access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/utils.h"
#include "platform/mdb/mdbdb.h"
#include "tests/support/jetwriter.h"
#include "tests/support/testsupport.h"

namespace {

std::string Db(const std::string& name) {
    return OrvTestFolder("access") + "/" + name;
}

// A table with one row and a primary key on its first column, K. Its flags keep their default, so
// it counts as a user table unless the caller changes them.
JetTable Small(const std::string& name) {
    JetTable t;
    t.name = name;
    t.columns = {{"K", kJetLong, 0, true}, {"V", kJetText, 8}};
    t.indexes.push_back({"PrimaryKey", {0}, true, true});
    t.rows = {{JetNumber(1), JetText("a")}};
    return t;
}

// The first argument of the first queued report.
std::string FirstText() {
    ErrEntryView v{};
    // An empty queue and a report without text both give an empty string, so a search in the
    // result simply fails.
    if (!ErrGetEntry(0, &v) || !v.text1) return "";
    return v.text1;
}

}  // namespace

TEST(AccessDates, OleDatesCountFromTheEndOf1899) {
    // The fields follow the argument order of OleDateFromParts, which is day, year, month.
    struct Case {
        int day, year, month, hour, minute, second;
        double date;
    };
    // Day 0 is 30 December 1899, so 1 January 1900 is 2 and noon on that day is 2.5. Before day 0
    // the fraction still runs forward from midnight: 6:00 on 29 December is day -1 with a quarter
    // added to its size, hence -1.25. Year 0 gives the same date as 1900.
    const Case cases[] = {
        {30, 1899, 12, 0, 0, 0, 0},       {1, 1900, 1, 0, 0, 0, 2},       {1, 1900, 1, 12, 0, 0, 2.5},
        {1, 2000, 1, 0, 0, 0, 36526},     {29, 1899, 12, 6, 0, 0, -1.25}, {1, 0, 1, 0, 0, 0, 2},
        {31, 9999, 12, 0, 0, 0, 2958465}, {1, 100, 1, 0, 0, 0, -657434},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // No case expects -99, so a call that reports success without storing a date is noticed.
        double d = -99;
        ASSERT_EQ(OleDateFromParts(c.day, c.year, c.month, c.hour, c.minute, c.second, &d), 1);
        EXPECT_DOUBLE_EQ(d, c.date);
        OleDateParts p{};
        ASSERT_EQ(OleDateToParts(d, &p), 1);
        // The short year 0 comes back as 1900, while year 100 is already a full year and stays
        // 100.
        EXPECT_EQ(p.year, c.year < 100 ? c.year + 1900 : c.year);
        EXPECT_EQ(p.month, c.month);
        EXPECT_EQ(p.day, c.day);
        EXPECT_EQ(p.hour, c.hour);
    }
    // Refused parts: 1900 was no leap year, and the usual bounds.
    const int bad[][6] = {{29, 1900, 2, 0, 0, 0}, {31, 2001, 4, 0, 0, 0}, {1, 2001, 13, 0, 0, 0},
                          {0, 2001, 1, 0, 0, 0},  {1, 10000, 1, 0, 0, 0}, {1, 2001, 1, 24, 0, 0},
                          {1, 2001, 1, 0, 60, 0}, {1, 2001, 1, 0, 0, 60}};
    for (const auto& b : bad) {
        double d = 0;
        EXPECT_EQ(OleDateFromParts(b[0], b[1], b[2], b[3], b[4], b[5], &d), 0)
            << b[0] << "/" << b[2] << "/" << b[1];
    }
    double leap = 0;
    EXPECT_EQ(OleDateFromParts(29, 2000, 2, 0, 0, 0, &leap), 1);
    OleDateParts p{};
    // These are one day beyond each end of the range: 31 December 9999 is 2958465 and 1 January
    // 100 is -657434.
    EXPECT_EQ(OleDateToParts(2958466, &p), 0);
    EXPECT_EQ(OleDateToParts(-657435, &p), 0);
    // Half a second rounds up; 30 December 1899 was a Saturday.
    ASSERT_EQ(OleDateToParts(1.0 - 0.4 / 86400.0, &p), 1);
    // The value lies 0.4 seconds before midnight, so rounding must carry through the hour into the
    // day, from 30 to 31 December.
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 0);
    ASSERT_EQ(OleDateToParts(0, &p), 1);
    // Weekdays count from Sunday as 1. Days of the year count from 1 too, so 30 December of a
    // common year is 364.
    EXPECT_EQ(p.weekday, 7);
    EXPECT_EQ(p.yearDay, 364);
}

TEST(AccessEngine, VersionCodesAndNames) {
    EXPECT_EQ(AccessVersionCode(3.5), 4);
    EXPECT_EQ(AccessVersionCode(3.0), 4);
    EXPECT_EQ(AccessVersionCode(4.0), 5);
    EXPECT_EQ(AccessVersionCode(1.1), 2);
    EXPECT_EQ(AccessVersionCode(12.0), 0);
    // Names are looked up by version code, not by version number: 4.0 has code 5, and code 5 is
    // the 2000 release.
    EXPECT_STREQ(AccessVersionName(5), "Microsoft Access 2000");
    EXPECT_STREQ(AccessVersionName(4), "Microsoft Access '95/'97");
    EXPECT_STREQ(AccessVersionName(9), "Unknown");
}

TEST(AccessEngine, DatabaseVersionAndUserTables) {
    QueuedErrors q;
    for (int jet : {3, 4}) {
        std::string path = Db("v" + std::to_string(jet) + ".mdb");
        JetTable hidden = Small("MSysHidden");
        hidden.flags = 0x80000002u;
        // The tables are stored out of order with the flagged one between them, so the list below
        // must be both filtered and sorted.
        ASSERT_TRUE(JetWriteDatabase(path, jet, {Small("Zeta"), hidden, Small("Alpha")}));
        int version = -1, accepted = -1;
        ASSERT_EQ(AccessDatabaseVersion(path.c_str(), nullptr, &version, &accepted), 1) << OrvTestQueuedIds();
        EXPECT_EQ(version, jet == 3 ? 4 : 5);
        EXPECT_EQ(accepted, 1);
        MemHandle list = nullptr;
        int count = 0;
        ASSERT_EQ(AccessListTables(path.c_str(), nullptr, &list, &count), 1) << OrvTestQueuedIds();
        ASSERT_EQ(count, 2);
        char name[64];
        ASSERT_EQ(KeyListGetNth(list, 0, name, sizeof name, nullptr, 0), 1);
        EXPECT_STREQ(name, "Alpha");
        ASSERT_EQ(KeyListGetNth(list, 1, name, sizeof name, nullptr, 0), 1);
        EXPECT_STREQ(name, "Zeta");
        FreeHandle(&list);
    }
    // No tables at all fails; so does a file that is no database, with the engine's words.
    ASSERT_TRUE(JetWriteDatabase(Db("none.mdb"), 4, {}));
    MemHandle list = nullptr;
    // The 7 shows that a failing call sets the count to zero itself.
    int count = 7;
    EXPECT_EQ(AccessListTables(Db("none.mdb").c_str(), nullptr, &list, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    int version = 0, accepted = 0;
    EXPECT_EQ(AccessDatabaseVersion(Db("nothing.mdb").c_str(), nullptr, &version, &accepted), 0);
    EXPECT_TRUE(ErrIsQueued(1342));
    ErrClear();
    // Each use of the engine must have been given back, also by the calls that failed.
    EXPECT_EQ(AccessEngineUses(), 0);
}

TEST(AccessEngine, ErrorsAreJoinedBelowTheLimit) {
    QueuedErrors q;
    MdbDatabase* db = nullptr;
    // The failed open leaves its text with the driver, and AccessReportErrors then queues it as
    // report 1342. The queue is cleared between steps because FirstText reads just the first
    // entry.
    EXPECT_EQ(MdbOpen(Db("absent.mdb").c_str(), &db), kMdbErrFileNotFound);
    AccessReportErrors();
    ASSERT_TRUE(ErrIsQueued(1342));
    EXPECT_NE(FirstText().find("absent.mdb"), std::string::npos) << FirstText();
    ErrClear();
    // Nothing to tell: the engine failed without words.
    MdbClearErrors();
    AccessReportErrors();
    EXPECT_TRUE(ErrIsQueued(1343));
    ErrClear();
    // A creation in a format the writer has not names why it cannot be done.
    EXPECT_NE(AccessCreateDatabase(Db("new.mdb").c_str(), 3, &db), kMdbOk);
    EXPECT_EQ(db, nullptr);
    AccessReportErrors();
    EXPECT_NE(FirstText().find("Microsoft Access 2.0"), std::string::npos) << FirstText();
    ErrClear();
    // The path refused for code 3 works for code 4, whose files carry version text 3.0.
    EXPECT_EQ(AccessCreateDatabase(Db("new.mdb").c_str(), 4, &db), kMdbOk);
    ASSERT_NE(db, nullptr);
    EXPECT_STREQ(MdbVersionText(db), "3.0");
    AccessCloseDatabase(&db);
}
