// The Create Table statement: the files it writes, the table it opens, and
// what it refuses.
#include "kestrel/createtable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "kestrel/runstate.h"
#include "kestrel_test_util.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

// What a column should look like once the table is open. ExpectAllTypes compares the width for
// character and decimal columns only.
struct ColumnExpect {
    const char* name;
    int type, width, decimals;
};
// Same columns in the same order as kAllTypesList, because the check goes by position; a change to
// one needs the same change in the other, and in the count of 7 below.
const ColumnExpect kAllTypes[] = {
    {"Name", kColChar, 12, 0},      {"Pop", kColInteger, 4, 0},    {"Small", kColSmallInt, 2, 0},
    {"Ratio", kColFloat, 8, 0},     {"Amount", kColDecimal, 8, 2}, {"Founded", kColDate, 4, 0},
    {"Capital", kColLogical, 1, 0},
};
const char* kAllTypesList =
    "(Name Char(12), Pop Integer, Small SmallInt, Ratio Float, Amount Decimal(8, 2), Founded Date, "
    "Capital Logical)";

// Shared by the tests that create, reopen and copy the full set of columns. It returns void
// because the ASSERT macros need that, and a failed ASSERT leaves this helper only, not the test
// that called it.
void ExpectAllTypes(TableRec* t) {
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->baseCount, 1);
    BaseTableRec* b = t->bases[0];
    ASSERT_EQ(b->columnCount, 7);
    for (int i = 0; i < 7; ++i) {
        const ColumnExpect& e = kAllTypes[i];
        EXPECT_STREQ(b->columns[i].name, e.name) << i;
        EXPECT_EQ(b->columns[i].cell.type, e.type) << e.name;
        if (e.type == kColChar || e.type == kColDecimal) {
            EXPECT_EQ(b->columns[i].width, e.width) << e.name;
        }
        EXPECT_EQ(b->columns[i].decimals, e.decimals) << e.name;
    }
}

}  // namespace

TEST(CreateTable, EveryColumnTypeSurvivesCloseAndReopen) {
    std::string dir = OrvTestFolder("ct_types");
    QueuedErrors q;
    std::string tab = dir + "/towns.tab";
    // The File path ends in a lower-case ".tab", which is why the data file is expected as ".dat";
    // paths given without an extension get ".TAB" and ".DAT" in the tests below.
    ASSERT_EQ(RunText(std::string("Create Table Towns ") + kAllTypesList + " File \"" + tab +
                      "\" Description \"Market towns\""),
              1)
        << OrvTestQueuedIds();
    EXPECT_TRUE(OrvTestFileExists(tab));
    EXPECT_TRUE(std::ifstream(dir + "/towns.dat").good());  // exactly that name
    TableRec* t = OrvTestFindTable("Towns");
    ExpectAllTypes(t);
    EXPECT_EQ(LastOpenedTable(), t);
    EXPECT_EQ(t->hidden, 0);
    // The definition keeps the name as written; its data file follows its case.
    std::string text = OrvTestReadFile(tab);
    EXPECT_NE(text.find("Description \"Market towns\""), std::string::npos) << text;
    // The statement said Decimal(8, 2) without a space, so this text is the definition's own
    // spelling of the type and not a copy of the statement.
    EXPECT_NE(text.find("Amount Decimal (8, 2)"), std::string::npos) << text;

    // Closing first makes the second check depend on what the files hold, not on the record still
    // in memory.
    ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(OrvTestFindTable("Towns"), nullptr);
    ASSERT_TRUE(OpenTableDefinition({.path = tab.c_str()})) << OrvTestQueuedIds();
    ExpectAllTypes(OrvTestFindTable("Towns"));
    EXPECT_TRUE(CloseTableByName("Towns", 0));
}

TEST(CreateTable, WithoutFileTheDefinitionIsNamedAfterTheTableInTheCurrentFolder) {
    std::string dir = OrvTestFolder("ct_nofile");
    QueuedErrors q;
    {
        // Lives to the end of the block, so both statements run with this current folder, while
        // the checks after it name the files through dir.
        InFolder in(dir);
        ASSERT_EQ(RunText("Create Table T (A Char(10)) Type DBF"), 1) << OrvTestQueuedIds();
        // A relative File path resolves against the current folder too.
        FolderCreateTree((dir + "/sub").c_str());
        ASSERT_EQ(RunText("Create Table Rel (B Integer) File \"sub/rel\" Hide"), 1) << OrvTestQueuedIds();
    }
    EXPECT_TRUE(OrvTestFileExists(dir + "/T.TAB"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/T.DBF"));
    // Type DBF puts the rows in a .DBF file, so no .DAT file may appear next to it.
    EXPECT_FALSE(OrvTestFileExists(dir + "/T.DAT"));
    TableRec* t = OrvTestFindTable("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->bases[0]->file.driverType, kDriverDbase);
    EXPECT_TRUE(OrvTestFileExists(dir + "/sub/rel.TAB"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/sub/rel.DAT"));
    TableRec* rel = OrvTestFindTable("Rel");
    ASSERT_NE(rel, nullptr);
    // Set by the Hide clause; the first test expects 0 without it.
    EXPECT_EQ(rel->hidden, 1);
    EXPECT_TRUE(CloseTableByName("T", 0));
    EXPECT_TRUE(CloseTableByName("Rel", 0));
}

TEST(CreateTable, VersionClauseSetsTheDefinitionVersion) {
    std::string dir = OrvTestFolder("ct_version");
    QueuedErrors q;
    for (int version : {100, 450}) {
        std::string name = "V" + std::to_string(version);
        ASSERT_EQ(RunText("Create Table " + name + " (A Char(5), N Integer) File \"" + dir + "/" + name +
                          "\" Version " + std::to_string(version)),
                  1)
            << OrvTestQueuedIds();
        // Read before the table is closed and reopened, so that a failed reopen can print the
        // definition it choked on.
        std::string text = OrvTestReadFile(dir + "/" + name + ".TAB");
        EXPECT_NE(text.find("!version " + std::to_string(version)), std::string::npos) << text;
        EXPECT_TRUE(CloseTableByName(name.c_str(), 0));
        // The joined path is a temporary that lives until the whole call has finished, so the
        // pointer is valid throughout the call.
        ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/" + name + ".TAB").c_str()}))
            << version << ": " << OrvTestQueuedIds() << "\n"
            << text;
        TableRec* t = OrvTestFindTable(name.c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->bases[0]->columnCount, 2);
        EXPECT_TRUE(CloseTableByName(name.c_str(), 0));
    }
}

TEST(CreateTable, UsingCopiesTheColumnsOfAnOpenTable) {
    std::string dir = OrvTestFolder("ct_using");
    QueuedErrors q;
    ASSERT_EQ(RunText(std::string("Create Table Src ") + kAllTypesList + " File \"" + dir + "/src\""), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Create Table Copy Using Src File \"" + dir + "/copy\""), 1) << OrvTestQueuedIds();
    // The copy must match the full list although its statement names no columns.
    ExpectAllTypes(OrvTestFindTable("Copy"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/copy.DAT"));
    // Empties the queue so that the 311 checked below can only come from the next statement.
    ErrClear();
    EXPECT_EQ(RunText("Create Table Copy2 Using NotOpen File \"" + dir + "/copy2\""), 0);
    EXPECT_TRUE(ErrIsQueued(311)) << OrvTestQueuedIds();
    EXPECT_FALSE(OrvTestFileExists(dir + "/copy2.TAB"));
    EXPECT_TRUE(CloseTableByName("Src", 0));
    EXPECT_TRUE(CloseTableByName("Copy", 0));
}

TEST(CreateTable, AHeldDataFileFailsWith432AndCreatesNothing) {
    std::string dir = OrvTestFolder("ct_busy");
    QueuedErrors q;
    std::string data = dir + "/busy.DAT";
    { std::ofstream(data) << "someone else's rows"; }
    // Held until the end of the test, so the data file is in use while the statement runs.
    FileHandle holder = FileNewHandleAny(data.c_str(), kFileKindAnyName);
    ASSERT_GT(holder, 0);
    // A path in ".tab" asks for ".dat", as in the first test, yet the held file is busy.DAT: the
    // two must count as the same file despite the difference in case.
    EXPECT_EQ(RunText("Create Table Busy (A Integer) File \"" + dir + "/busy.tab\""), 0);
    EXPECT_TRUE(ErrIsQueued(432)) << OrvTestQueuedIds();
    EXPECT_FALSE(OrvTestFileExists(dir + "/busy.tab"));
    // The rows must be unchanged, so the failure has to come before anything is written to the
    // data file.
    EXPECT_EQ(OrvTestReadFile(data), "someone else's rows");
    EXPECT_EQ(OrvTestFindTable("Busy"), nullptr);
    FileRelease(holder);
}

TEST(CreateTable, RefusedStatementsLeaveNoFiles) {
    std::string dir = OrvTestFolder("ct_refused");
    QueuedErrors q;
    // Stays open through all the cases: the first case collides with its definition file, the
    // second with its table name under a different file.
    ASSERT_EQ(RunText("Create Table Open1 (A Integer) File \"" + dir + "/open1\""), 1) << OrvTestQueuedIds();
    // One refused statement with the report it should queue. In the Dup case the columns A and a
    // differ only in case and still count as duplicates.
    struct Case {
        std::string text;
        MessageId message;  // 0: any report
        const char* file;   // must not exist afterwards
    } cases[] = {
        // The definition file of an open table.
        {"Create Table Other (A Integer) File \"" + dir + "/open1.tab\"", 362, nullptr},
        // A name an open table has.
        {"Create Table Open1 (A Integer) File \"" + dir + "/second\"", 362, "second.TAB"},
        {"Create Table Selection (A Integer) File \"" + dir + "/sel\"", 3043, "sel.TAB"},
        {"Create Table Dup (A Integer, a Char(3)) File \"" + dir + "/dup\"", 348, "dup.TAB"},
        {"Create Table Bad (Object Integer) File \"" + dir + "/bad\"", 675, "bad.TAB"},
        {"Create Table NoType (A) File \"" + dir + "/notype\"", 0, "notype.TAB"},
        {"Create Table NoCols File \"" + dir + "/nocols\"", 0, "nocols.TAB"},
        {"Create Table Empty () File \"" + dir + "/empty\"", 0, "empty.TAB"},
        {"Create Table \"../../escape\" (A Integer)", 0, nullptr},
        {"Create Table V (A Integer) File \"" + dir + "/v\" Version -3", 854, "v.TAB"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty queue, otherwise a report left by the case before could
        // satisfy the checks.
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0) << c.text;
        if (c.message) {
            EXPECT_TRUE(ErrIsQueued(c.message)) << c.text << ": " << OrvTestQueuedIds();
        }
        // For cases with message 0 this is the only check that the refusal was reported at all.
        EXPECT_GT(ErrCount(), 0) << c.text;
        // Null where there is no file to look for: in the first case open1 belongs to the open
        // table and has to stay.
        if (c.file) {
            EXPECT_FALSE(OrvTestFileExists(dir + "/" + c.file)) << c.text;
        }
    }
    // The refused statements that reused its name or file must not have closed the table.
    EXPECT_NE(OrvTestFindTable("Open1"), nullptr);
    EXPECT_TRUE(CloseTableByName("Open1", 0));
}
