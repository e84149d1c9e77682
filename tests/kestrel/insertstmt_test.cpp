// The Insert, Update, Commit Table and Rollback Table statements on a native
// table with a map file.
#include "kestrel/insertstmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/fileos.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "tables/mappart.h"
#include "tables/opentables.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/tables_testutil.h"

namespace {

// Runs statement text against a three-column native table named Docks and checks its rows, map
// objects, pending edits and queued error numbers. The fixture writes the data and definition
// files, opens the table and keeps table_ and base_ for the tests. Inserted rows stay pending in
// base_->edit until Commit Table or Rollback Table clears it, and RowText and ObjectKind read them
// back in either state. A test that closes the table must null table_ and call Open() again before
// reading, since both pointers belong to the earlier opening.
const char* kDefinition =
    "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  Type NATIVE Charset "
    "\"WindowsLatin1\"\n"
    "  Fields 3\n    Name Char (10) ;\n    Depth Decimal (8, 2) ;\n    Berths SmallInt ;\n";

class InsertStmt : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            OrvTestTempDir() + "/insert_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FolderCreateTree(dir_.c_str());
        // The folder may survive an earlier run, so its data files are removed first. docks.tab
        // needs no removal, because opening the stream below truncates it.
        for (const char* ext : {"dat", "map", "id"}) std::remove((dir_ + "/docks." + ext).c_str());
        ASSERT_NO_FATAL_FAILURE(MakeNativeDataFile(
            dir_ + "/docks.dat",
            {{"Name", kColChar, 10, 0}, {"Depth", kColDecimal, 8, 2}, {"Berths", kColSmallInt, 2, 0}}));
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the definition before Open() reads it.
        std::ofstream(dir_ + "/docks.tab", std::ios::binary) << kDefinition;
        Open();
        CoordSysRec cs;
        CSysDefaultLonLat(&cs);
        // Without map storage the Obj values would have no place to go, so a map part in the
        // default longitude/latitude system is attached. Tests that reopen the table call Open()
        // alone, so the objects they then find come from the files.
        if (base_->mapPart.storageKind == 0) {
            ASSERT_TRUE(MapPartInit(&base_->mapPart, kStorageMapFile, base_, -1, &cs, 0, 1))
                << OrvTestQueuedIds();
            TableSetObjectBase(base_, 1);
        }
    }
    // A null table_ means the test closed the table itself or it never opened. Otherwise pending
    // edits are rolled back before the close, and the error queue is emptied for the next test.
    void TearDown() override {
        if (table_) {
            if (base_->edit) TableRollback(base_);
            CloseTableByName("Docks", 0);
        }
        ErrClear();
    }
    void Open() {
        // A failed ASSERT returns from this helper only, so the calling test carries on with
        // whatever table_ held before. That is why callers null it first.
        ASSERT_EQ(Run("Open Table \"" + dir_ + "/docks.tab\""), 1) << OrvTestQueuedIds();
        ASSERT_TRUE(FindTableByName("Docks", nullptr, &table_));
        base_ = table_->bases[0];
    }
    // Takes one statement or a whole program separated by line ends. The result is 1 when it ran
    // through and 0 when a statement failed.
    Flag16 Run(const std::string& text) { return RunStatements(text.c_str(), 0, 0, nullptr); }
    // "name depth berths" of a row, or "-" when it cannot be read.
    std::string RowText(std::int32_t row) {
        // The fetch leaves the row's values in the table's own column cells, so the text is built
        // before the table is released. With %g a depth of 2.50 gives "2.5" and an unset one "0".
        EXPECT_TRUE(AcquireTable(table_));
        std::string out = "-";
        if (FetchRow(table_, kFetchRow, row, nullptr, nullptr, nullptr)) {
            char text[64];
            const char* name = ValueText(&base_->columns[0].cell);
            std::snprintf(text, sizeof text, "%s %g %d", name ? name : "", base_->columns[1].cell.num,
                          base_->columns[2].cell.shrt);
            out = text;
        }
        ReleaseTable(table_);
        return out;
    }
    int ObjectKind(std::int32_t row) {
        SearchCursor c;
        MapObject o;
        // Initialised before the cursor is opened, because ObjFreeData below runs even when the
        // open or the fetch fails. The result is 0 for those failures as well as for a row without
        // an object.
        InitMapObject(&o, kObjNone);
        int kind = 0;
        if (SearchCursorOpen(&c, table_) && SearchCursorFetch(&c, row, 0, &o, nullptr)) kind = o.kind;
        ObjFreeData(&o);
        SearchCursorClose(&c);
        return kind;
    }
    std::string dir_;
    TableRec* table_ = nullptr;
    BaseTableRec* base_ = nullptr;
};

TEST_F(InsertStmt, ValuesPairWithTheNamedColumnsOrWithAllColumnsInOrder) {
    QueuedErrors q;
    // The list is in a different order from the table and leaves out Depth, so 3 must land in
    // Berths, "Hull" in Name, and Depth reads as 0: "Hull 0 3".
    ASSERT_EQ(Run("Insert Into Docks (Berths, Name) Values (3, \"Hull\")"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(Run("Insert Into Docks Values (\"Oban\", 2.5, 1)"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(TableRowCount(table_), 2);
    EXPECT_EQ(RowText(1), "Hull 0 3");
    EXPECT_EQ(RowText(2), "Oban 2.5 1");
    // The table is positioned on the new row.
    EXPECT_EQ(table_->currentRow, 2);
}

TEST_F(InsertStmt, RowsWithObjectsAreKeptByCommitTable) {
    QueuedErrors q;
    // Obj here and Object in the next statement both name the object column.
    ASSERT_EQ(Run("Insert Into Docks (Name, Obj) Values (\"Hull\", CreatePoint(-0.33, 53.74))"), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(Run("Insert Into Docks (Name, Object) Values (\"Humber\", CreateLine(-0.5, 53.6, 0.1, 53.7))"),
              1)
        << OrvTestQueuedIds();
    ASSERT_EQ(Run("Insert Into Docks (Name) Values (\"Bare\")"), 1) << OrvTestQueuedIds();
    // Nothing is committed yet, so these reads must find the objects among the pending edits.
    EXPECT_EQ(ObjectKind(1), kObjPoint);
    EXPECT_EQ(ObjectKind(2), kObjLine);
    EXPECT_EQ(ObjectKind(3), 0);
    ASSERT_EQ(Run("Commit Table Docks"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(base_->edit, nullptr);
    ASSERT_EQ(Run("Close Table Docks"), 1) << OrvTestQueuedIds();
    // Cleared before Open(), so that TearDown does not touch the closed table if the reopening
    // fails.
    table_ = nullptr;
    Open();
    EXPECT_EQ(TableRowCount(table_), 3);
    EXPECT_EQ(RowText(1), "Hull 0 0");
    EXPECT_EQ(RowText(3), "Bare 0 0");
    EXPECT_EQ(ObjectKind(1), kObjPoint);
    EXPECT_EQ(ObjectKind(2), kObjLine);
}

// The row was only pending, so the rollback brings the count back to 0 and drops the edit state.
// The two statements after it then run with no edits at all.
TEST_F(InsertStmt, RollbackTableThrowsTheRowsAway) {
    QueuedErrors q;
    ASSERT_EQ(Run("Insert Into Docks Values (\"Oban\", 2, 1)"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(Run("Rollback Table Docks"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(base_->edit, nullptr);
    EXPECT_EQ(TableRowCount(table_), 0);
    // A table without edits commits and rolls back without complaint.
    EXPECT_EQ(Run("Commit Table Docks Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Run("Rollback Table Docks"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0);
}

// Each case fails with its own message: 323 for a table joined from two bases, 326 when values and
// columns differ in number (too few, too many, or two values for all three columns), 311 for an
// unknown table, 319 for a column that cannot be set, and 355 for a number given as an object.
TEST_F(InsertStmt, StatementErrors) {
    TableRec* join = TableMinNew("Joined", kTableJoin);
    BaseTableRec* a = BaseTableMinNew("JoinA");
    BaseTableRec* b = BaseTableMinNew("JoinB");
    TableMinAddBase(join, a);
    TableMinAddBase(join, b);
    struct Case {
        const char* text;
        const char* ids;
    };
    const Case cases[] = {
        {"Insert Into Joined Values (1)", "323"},
        {"Insert Into Docks (Name, Depth) Values (\"Hull\")", "326"},
        {"Insert Into Docks (Name) Values (\"Hull\", 2)", "326"},
        {"Insert Into Docks Values (\"Hull\", 2)", "326"},
        {"Insert Into Nowhere Values (1)", "311"},
        {"Insert Into Docks (Harbour) Values (1)", "319"},
        {"Insert Into Docks (RowID) Values (1)", "319"},
        {"Insert Into Docks (Name) Select Name From Nowhere", "311"},
        {"Insert Into Docks (Obj) Values (3)", "355"},
        {"Update Docks Set Harbour = \"x\"", "319"},
        {"Update Nowhere Set Name = \"x\"", "311"},
        {"Commit Table Nowhere", "311"},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        EXPECT_EQ(Run(c.text), 0) << c.text;
        // Asks only whether the id is among those queued, so a case may queue other messages too.
        EXPECT_TRUE(ErrIsQueued(static_cast<MessageId>(std::stoi(c.ids))))
            << c.text << ": " << OrvTestQueuedIds();
    }
    // None of them changed a row.
    EXPECT_EQ(TableRowCount(table_), 0);
    {
        QueuedErrors q;
        Run("Update Docks Set Harbour = \"x\"");
        ErrEntryView e;
        ASSERT_TRUE(ErrGetEntry(0, &e));
        // The message carries the name of the unknown column as its first text.
        EXPECT_STREQ(e.text1, "Harbour");
    }
    // The join refers to both base records, so it is freed before them.
    TableMinFree(join);
    BaseTableMinFree(a);
    BaseTableMinFree(b);
}

TEST_F(InsertStmt, ACommitThatFailsKeepsTheEditsForALaterCommit) {
    QueuedErrors q;
    ASSERT_EQ(Run("Insert Into Docks Values (\"Oban\", 2, 1)"), 1) << OrvTestQueuedIds();
    // Set directly on the record to make the commit fail. The insert has to come first, as it is
    // the commit that is under test here.
    base_->readOnly = 1;
    EXPECT_EQ(Run("Commit Table Docks"), 0);
    EXPECT_TRUE(ErrIsQueued(893)) << OrvTestQueuedIds();
    ErrClear();
    // The failed commit must leave the edit state in place, since the second commit has no other
    // source for the row.
    ASSERT_NE(base_->edit, nullptr);
    base_->readOnly = 0;
    ASSERT_EQ(Run("Commit Table Docks"), 1) << OrvTestQueuedIds();
    // Reads the row count of the data file itself, which shows that the row was written and is no
    // longer just pending.
    EXPECT_EQ(base_->file.rowCount, 1);
}

TEST_F(InsertStmt, TheObjectColumnReadsTheCurrentRowsObjectWhilePendingAndCommitted) {
    QueuedErrors q;
    ASSERT_EQ(Run("Insert Into Docks (Name, Obj) Values (\"Hull\", CreatePoint(-0.33, 53.74))"), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(Run("Insert Into Docks (Name) Values (\"Bare\")"), 1) << OrvTestQueuedIds();
    // Positions the table on the row, then compiles, binds and evaluates Docks.Obj as a statement
    // would. The value and the code are freed while the table is still held.
    auto objectKindAt = [&](std::int32_t row) {
        EXPECT_TRUE(AcquireTable(table_));
        EXPECT_TRUE(FetchRow(table_, kFetchRow, row, nullptr, nullptr, nullptr));
        ExprCode code = nullptr;
        EXPECT_TRUE(CompileExpressionText("Docks.Obj", &code, nullptr)) << OrvTestQueuedIds();
        EXPECT_TRUE(BindExpressionNames(0, nullptr, &code)) << OrvTestQueuedIds();
        ValueCell v{};
        EXPECT_TRUE(EvaluateExpression(code, &v)) << OrvTestQueuedIds();
        // The evaluation may give a reference instead of an object, and finishing it turns it into
        // one. Whatever is still not an object, or has no pointer, counts as kind 0.
        if (v.type == kValObjectRef) ObjectValueFinish(&v);
        int kind = v.type == kValObject && v.ptr ? static_cast<MapObject*>(v.ptr)->kind : 0;
        FreeValue(&v);
        FreeExprCode(&code);
        ReleaseTable(table_);
        return kind;
    };
    EXPECT_EQ(objectKindAt(1), kObjPoint);
    EXPECT_EQ(objectKindAt(2), 0);
    ASSERT_EQ(Run("Commit Table Docks"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(objectKindAt(1), kObjPoint);
    EXPECT_EQ(objectKindAt(2), 0);
}

// The program inserts from object variables, commits and closes within a single run, so the checks
// after Open() depend on what reached the files.
TEST_F(InsertStmt, AProgramStoresObjectVariablesInRowsAndKeepsThem) {
    QueuedErrors q;
    const char* program =
        "Dim harbour As Object\n"
        "Dim channel As Object\n"
        "Create Point Into Variable harbour (-0.33, 53.74)\n"
        "Create Line Into Variable channel (-0.5, 53.6) (0.1, 53.7)\n"
        "Insert Into Docks (Name, Depth, Obj) Values (\"Hull\", 11.5, harbour)\n"
        "Insert Into Docks (Name, Obj) Values (\"Humber\", channel)\n"
        "Commit Table Docks\n"
        "Close Table Docks\n";
    ASSERT_EQ(Run(program), 1) << OrvTestQueuedIds();
    table_ = nullptr;
    Open();
    EXPECT_EQ(TableRowCount(table_), 2);
    EXPECT_EQ(RowText(1), "Hull 11.5 0");
    EXPECT_EQ(RowText(2), "Humber 0 0");
    EXPECT_EQ(ObjectKind(1), kObjPoint);
    EXPECT_EQ(ObjectKind(2), kObjLine);
}

// Counts the calls that open, close, lock and look at files.
struct OsCounts {
    int opens = 0, closes = 0, locks = 0, stats = 0;
} gOsCounts;
FileOsVfs CountingOs() {
    // Starts as a copy of the default table, so calls not replaced here go straight through. Those
    // replaced count in gOsCounts and then pass on to the default; stat and fstat share one
    // counter.
    FileOsVfs v = *FileOsDefault();
    v.open = [](const char* p, int f, int m) {
        ++gOsCounts.opens;
        return FileOsDefault()->open(p, f, m);
    };
    v.close = [](int fd) {
        ++gOsCounts.closes;
        return FileOsDefault()->close(fd);
    };
    v.lock = [](int fd, int op) {
        ++gOsCounts.locks;
        return FileOsDefault()->lock(fd, op);
    };
    v.fstat = [](int fd, struct stat* st) {
        ++gOsCounts.stats;
        return FileOsDefault()->fstat(fd, st);
    };
    v.stat = [](const char* p, struct stat* st) {
        ++gOsCounts.stats;
        return FileOsDefault()->stat(p, st);
    };
    return v;
}
TEST_F(InsertStmt, InsertsFindTheEditFilesOpen) {
    QueuedErrors q;
    // This first insert runs before counting starts, so any files opened to begin the edits are
    // not counted.
    ASSERT_EQ(Run("Insert Into Docks Values (\"Oban\", 2, 1)"), 1) << OrvTestQueuedIds();
    // Static, so the pointer handed to FileOsSet stays valid beyond this block.
    static const FileOsVfs kCounting = CountingOs();
    gOsCounts = OsCounts();
    FileOsSet(&kCounting);
    // The loop records failure in ok instead of asserting, because an ASSERT would return with the
    // counting table still installed. FileOsSet(nullptr) therefore runs first.
    bool ok = true;
    for (int i = 0; ok && i < 50; ++i)
        ok = Run("Insert Into Docks Values (\"Row" + std::to_string(i) + "\", " + std::to_string(i) +
                 ", 1)") == 1;
    FileOsSet(nullptr);
    ASSERT_TRUE(ok) << OrvTestQueuedIds();
    EXPECT_EQ(gOsCounts.opens, 0);
    EXPECT_EQ(gOsCounts.closes, 0);
    EXPECT_EQ(gOsCounts.locks, 0);
    EXPECT_EQ(gOsCounts.stats, 0);
    ASSERT_EQ(Run("Commit Table Docks"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(Run("Close Table Docks"), 1) << OrvTestQueuedIds();
    table_ = nullptr;
    Open();
    // One row from before the counting and 50 from the loop. The last has i = 49, hence "Row49 49
    // 1" in row 51.
    EXPECT_EQ(TableRowCount(table_), 51);
    EXPECT_EQ(RowText(1), "Oban 2 1");
    EXPECT_EQ(RowText(51), "Row49 49 1");
}

}  // namespace
