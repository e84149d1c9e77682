// Register Table for dBASE and delimited text, and the refresh of a
// registered table whose file has changed.
#include "tables/register.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/registry.h"
#include "tables/hooks.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"

namespace {

// Registers data files in a test folder and compares the .TAB definition written beside them, byte
// for byte where the whole text matters. Files come from MakeDbf, from plain text or from a sample
// workbook; Age then sets their times so that the refresh on opening depends on a known order, not
// on the clock. The refresh tests therefore finish writing files before they age them, and age
// them before the open. The workbook tests also change a registry setting and the table hooks, and
// put them back at the end.
class Register : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("register");
        ErrClear();
    }
    void TearDown() override { ErrClear(); }
    std::string Path(const char* name) { return dir_ + "/" + name; }
    // Makes a dBASE file through Create Table and forgets its definition.
    void MakeDbf(const char* name, const std::string& columns) {
        // Both spellings go because the tests name the same files now in lower, now in upper case.
        for (const char* ext : {".tab", ".dbf", ".TAB", ".DBF"}) std::remove((Path(name) + ext).c_str());
        // A fatal assertion leaves only this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(RunText("Create Table Made (" + columns + ") File " + Quote(Path(name)) + " Type DBF"), 1)
            << OrvTestQueuedIds();
        // The row is committed before the table closes, so that the file alone holds it once the
        // definition is deleted.
        ASSERT_EQ(RunText("Insert Into Made (Name) Values (\"Leith\") Commit Table Made Close Table Made"), 1)
            << OrvTestQueuedIds();
        std::remove((Path(name) + ".tab").c_str());
        std::remove((Path(name) + ".TAB").c_str());
    }
    // Sets a file's modification time, seconds after an old reference time.
    static void Age(const std::string& path, long seconds) {
        struct utimbuf t {};
        // Access and modification time are set alike. Age(path, 10) gives 1600000010, ten seconds
        // later than Age(path, 0), so two files can be put in either order.
        t.actime = t.modtime = 1600000000 + seconds;
        ASSERT_EQ(utime(path.c_str(), &t), 0) << path;
    }
    std::string dir_;
    QueuedErrors q_;
};

// The definition expected for the columns Name Char(10), Pop Integer. The integer comes back as
// Decimal (11, 0) because the types are read from the dBASE file, not from the statement that made
// it. One test also writes this text by hand as an outdated definition.
constexpr const char* kDbfDefinition =
    "!table\r\n!version 300\r\n!charset WindowsLatin1\r\n\r\nDefinition Table\r\n"
    "  Type DBF Charset \"WindowsLatin1\"\r\n  Fields 2\r\n    Name Char (10) ;\r\n    Pop Decimal (11, 0) "
    ";\r\n";

}  // namespace

TEST_F(Register, ADbaseFileGetsItsDefinitionBesideIt) {
    ASSERT_NO_FATAL_FAILURE(MakeDbf("cities", "Name Char(10), Pop Integer"));
    ASSERT_EQ(RunText("Register Table " + Quote(Path("cities.dbf")) + " Type DBF"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(Path("cities.TAB")), kDbfDefinition);
    // The table opens through it, with its row.
    ASSERT_EQ(RunText("Open Table " + Quote(Path("cities.TAB"))), 1) << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("cities");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TableRowCount(t), 1);
    // An open file is not registered again.
    EXPECT_EQ(RunText("Register Table " + Quote(Path("cities.dbf")) + " Type DBF"), 0);
    EXPECT_TRUE(ErrIsQueued(420)) << OrvTestQueuedIds();
    ErrClear();
    // Here the data file is another one, but the definition it would write belongs to the open
    // table, and that is refused with the same id.
    EXPECT_EQ(
        RunText("Register Table " + Quote(Path("other.dbf")) + " Type DBF Into " + Quote(Path("cities.TAB"))),
        0);
    EXPECT_TRUE(ErrIsQueued(420)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(RunText("Close Table cities"), 1) << OrvTestQueuedIds();
}

TEST_F(Register, DelimitedTextWithTitlesAndAnotherDefinitionPath) {
    // The first line supplies the column names and does not count as a row, which leaves two. The
    // longest name, Leith, has five letters and gives Char (5); 12 and 3 fit a SmallInt.
    WriteFile(Path("ports.txt"), "Name;Berths\nLeith;12\nOban;3\n");
    // Removed so that the definition read below can only be the one this registration writes.
    std::remove(Path("harbours.TAB").c_str());
    ASSERT_EQ(
        RunText("Register Table " + Quote(Path("ports.txt")) + " Type ASCII Delimiter \";\" Titles Charset " +
                "\"WindowsLatin1\" Into " + Quote(Path("harbours"))),
        1)
        << OrvTestQueuedIds();
    // The path after Into has no extension, and the definition gets .TAB. Its name differs from
    // that of the data file, so it carries a File line, which kDbfDefinition does without; the
    // data file is named there without its folder.
    EXPECT_EQ(OrvTestReadFile(Path("harbours.TAB")),
              "!table\r\n!version 300\r\n!charset WindowsLatin1\r\n\r\nDefinition Table\r\n"
              "  File \"ports.txt\"\r\n"
              "  Type ASCII Delimiter \";\" Titles Charset \"WindowsLatin1\"\r\n  Fields 2\r\n"
              "    Name Char (5) ;\r\n    Berths SmallInt ;\r\n");
    ASSERT_EQ(RunText("Open Table " + Quote(Path("harbours.TAB"))), 1) << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("harbours");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TableRowCount(t), 2);
    ASSERT_EQ(RunText("Close Table harbours"), 1) << OrvTestQueuedIds();
}

TEST_F(Register, AFileThatCannotBeReadLeavesNoDefinitionAndKeepsAnOldOne) {
    // A definition left by an earlier run would make the check for its absence fail.
    std::remove(Path("missing.TAB").c_str());
    EXPECT_EQ(RunText("Register Table " + Quote(Path("missing.dbf")) + " Type DBF"), 0);
    EXPECT_TRUE(ErrIsQueued(755)) << OrvTestQueuedIds();
    EXPECT_FALSE(OrvTestFileExists(Path("missing.TAB")));
    ErrClear();
    // Plain text under a .dbf name fails with the same id as a missing file. The definition
    // already there must survive, so it may not be replaced before the data file has been read.
    WriteFile(Path("broken.dbf"), "not a dBASE file");
    WriteFile(Path("broken.TAB"), "old definition");
    EXPECT_EQ(RunText("Register Table " + Quote(Path("broken.dbf")) + " Type DBF"), 0);
    EXPECT_TRUE(ErrIsQueued(755)) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(Path("broken.TAB")), "old definition");
    ErrClear();
    // Raster kinds belong to the raster engine.
    EXPECT_EQ(RunText("Register Table " + Quote(Path("image.tif")) + " Type \"raster\""), 0);
    EXPECT_TRUE(ErrIsQueued(9600)) << OrvTestQueuedIds();
}

TEST_F(Register, OpeningRefreshesTheDefinitionOnlyWhenTheFileIsNewer) {
    ASSERT_NO_FATAL_FAILURE(MakeDbf("towns", "Name Char(10), Pop Integer"));
    ASSERT_EQ(RunText("Register Table " + Quote(Path("towns.dbf")) + " Type DBF"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(OrvTestReadFile(Path("towns.TAB")), kDbfDefinition);
    // Older than its definition: the definition is left as it is, time and all.
    Age(Path("towns.DBF"), 0);
    Age(Path("towns.TAB"), 10);
    ASSERT_EQ(RunText("Open Table " + Quote(Path("towns.TAB")) + " Close Table towns"), 1)
        << OrvTestQueuedIds();
    struct stat st {};
    ASSERT_EQ(stat(Path("towns.TAB").c_str(), &st), 0);
    // Still the time set by Age, so the file was not even rewritten with the same text.
    EXPECT_EQ(st.st_mtime, 1600000010);
    // The file gets another column and a later time: the open registers it again.
    std::remove(Path("towns.TAB").c_str());
    ASSERT_NO_FATAL_FAILURE(MakeDbf("towns", "Name Char(10), Pop Integer, Area Float"));
    // MakeDbf deleted the definition, so the one with two columns is put back. A third column
    // after the open can then come only from the dBASE file.
    WriteFile(Path("towns.TAB"), kDbfDefinition);
    Age(Path("towns.TAB"), 0);
    Age(Path("towns.DBF"), 10);
    ASSERT_EQ(RunText("Open Table " + Quote(Path("towns.TAB"))), 1) << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("towns");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->bases[0]->columnCount, 3);
    EXPECT_STREQ(t->bases[0]->columns[2].name, "Area");
    ASSERT_EQ(RunText("Close Table towns"), 1) << OrvTestQueuedIds();
    const std::string now = OrvTestReadFile(Path("towns.TAB"));
    EXPECT_NE(now.find("  Fields 3\r\n"), std::string::npos) << now;
    // The Float column is stored in the dBASE file as a decimal number, and the refreshed
    // definition states it in that form.
    EXPECT_NE(now.find("    Area Decimal (19, 9) ;\r\n"), std::string::npos) << now;
    EXPECT_FALSE(OrvTestFileExists(Path("towns.TAB~new")));
}

namespace {

// Sets whether a later workbook time causes a new registration. The value stays until it is set
// again, so the test that uses it ends by writing 0. The assertion returns only from here, hence
// the wrapped calls.
void SetExcelRefresh(int on) {
    PrepareRegistryWrite(kRegRootLocalMachine, kRegCommonKey, nullptr, on, "ExcelRegisterOnTimestampChange",
                         kRegWriteNumber);
    ASSERT_TRUE(WriteRegistrySettings());
}

// Builds the expected text for a workbook with titles. `fields` has to bring the Fields line and
// the columns with their own line ends; `range` is put between the quotes as it is.
std::string SheetDefinition(const char* range, const char* fields) {
    return std::string(
               "!table\r\n!version 300\r\n!charset WindowsLatin1\r\n\r\nDefinition Table\r\n"
               "  Type XLS Titles Range \"") +
           range + "\"\r\n" + fields;
}

}  // namespace

TEST_F(Register, AWorkbookIsRegisteredAgainOnALaterTimeOnlyWhenTheSettingSaysSo) {
    // The workbook is copied into the test folder, so that Age changes the time of the copy and
    // not of the shared test data.
    const std::string book = OrvTestReadFile(OrvTestData("tables_stmt/towns.xls"));
    ASSERT_FALSE(book.empty());
    WriteFile(Path("towns.xls"), book);
    std::remove(Path("towns.TAB").c_str());
    ASSERT_EQ(
        RunText("Register Table " + Quote(Path("towns.xls")) + " Type XLS Titles Range \"Towns!A2:F4\""), 1)
        << OrvTestQueuedIds();
    // Kept for the loop below: opening must leave this very text whether or not the definition is
    // written again.
    const std::string registered = OrvTestReadFile(Path("towns.TAB"));
    EXPECT_EQ(registered,
              SheetDefinition("Towns!A2:F4",
                              "  Fields 6\r\n    Name Char (12) ;\r\n    People Float ;\r\n"
                              "    Founded Date ;\r\n    Coastal Logical ;\r\n    Code Char (6) ;\r\n"
                              "    Area Float ;\r\n"));
    // The definition is older than the workbook: it is written again (and
    // gets a new time) only with the setting on.
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        ASSERT_NO_FATAL_FAILURE(SetExcelRefresh(setting));
        Age(Path("towns.TAB"), 0);
        Age(Path("towns.xls"), 10);
        ASSERT_EQ(RunText("Open Table " + Quote(Path("towns.TAB"))), 1) << OrvTestQueuedIds();
        TableRec* t = OrvTestFindTable("towns");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->bases[0]->columnCount, 6);
        ASSERT_EQ(RunText("Close Table towns"), 1);
        struct stat st {};
        ASSERT_EQ(stat(Path("towns.TAB").c_str(), &st), 0);
        // A new registration yields the same text, so the time is the only sign of it: it stays at
        // the aged value with setting 0 and moves on with setting 1.
        EXPECT_EQ(st.st_mtime == 1600000000, setting == 0);
        EXPECT_EQ(OrvTestReadFile(Path("towns.TAB")), registered);
    }
    // A range the workbook no longer has: the open fails and the definition stays.
    const std::string gone = SheetDefinition("Harbours", "  Fields 1\r\n    Name Char (12) ;\r\n");
    // The loop ended with the setting on, and the workbook is again ten seconds the newer, so the
    // open tries to register the missing range.
    WriteFile(Path("towns.TAB"), gone);
    Age(Path("towns.TAB"), 0);
    Age(Path("towns.xls"), 10);
    ErrClear();
    EXPECT_EQ(RunText("Open Table " + Quote(Path("towns.TAB"))), 0);
    EXPECT_GT(ErrCount(), 0);
    EXPECT_EQ(OrvTestReadFile(Path("towns.TAB")), gone);
    ASSERT_NO_FATAL_FAILURE(SetExcelRefresh(0));
}

namespace {
// The column list as a user answers it: renames the first column and makes
// the second an integer, or cancels.
int gListCalls = 0;
bool gListCancels = false;
// Returns 1 to accept and 0 to cancel, and edits the columns in place. The count is tested before
// the second column is touched, and the call is counted even when it cancels.
Flag16 AnswerColumnList(ColumnDesc* columns, int count) {
    ++gListCalls;
    if (gListCancels || count < 2) return 0;
    std::snprintf(columns[0].name, sizeof columns[0].name, "Town");
    columns[1].cell.type = kColInteger;
    return 1;
}
}  // namespace

TEST_F(Register, AnInteractiveWorkbookTakesTheColumnsAsTheUserLeftThem) {
    WriteFile(Path("towns.xls"), OrvTestReadFile(OrvTestData("tables_stmt/towns.xls")));
    // The whole set of hooks is copied by value, so that the other hooks keep working in `h` and
    // the old set can be restored.
    const TablesHooks saved = *TablesGetHooks();
    TablesHooks h = saved;
    h.columnListBuild = AnswerColumnList;
    TablesSetHooks(&h);
    const std::string statement =
        "Register Table " + Quote(Path("towns.xls")) + " Type XLS Titles Range \"Towns!A2:F4\" Interactive";
    struct Case {
        bool cancel;
        bool interactive;
        int result;
        int calls;
    } cases[] = {{false, true, 1, 1}, {true, true, 0, 1}, {true, false, 1, 0}};
    for (const Case& c : cases) {
        // Numbers the cases in a failure message: 1 for accepted, 3 for cancelled, 2 for not
        // interactive.
        SCOPED_TRACE(c.cancel * 2 + c.interactive);
        std::remove(Path("towns.TAB").c_str());
        gListCalls = 0;
        gListCancels = c.cancel;
        ErrClear();
        std::string text = statement;
        if (!c.interactive) text.resize(text.size() - std::strlen(" Interactive"));
        EXPECT_EQ(RunText(text), c.result) << OrvTestQueuedIds();
        EXPECT_EQ(gListCalls, c.calls);
        std::string written = OrvTestReadFile(Path("towns.TAB"));
        if (c.result && c.interactive) {
            // The two edits of AnswerColumnList reach the file: Name has become Town with its
            // width kept, and People is Integer instead of Float.
            EXPECT_NE(written.find("    Town Char (12) ;\r\n    People Integer ;\r\n"), std::string::npos)
                << written;
        } else if (c.result) {
            EXPECT_NE(written.find("    Name Char (12) ;\r\n    People Float ;\r\n"), std::string::npos)
                << written;
        } else {
            // A cancelled list writes nothing and tells of nothing but the stop.
            EXPECT_TRUE(written.empty()) << written;
            EXPECT_EQ(ErrFirstCode(), 1825) << OrvTestQueuedIds();
        }
    }
    // The loop uses only EXPECT checks, so a failed case cannot skip this and leave the hook in
    // place for later tests.
    TablesSetHooks(&saved);
    gListCancels = false;
}
