// The editing target (Set Target) and Set Table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/stylerec.h"
#include "kestrel/tooltarget.h"
#include "tables/edittarget.h"
#include "tables/hooks.h"
#include "tables/observe.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "tests/support/tablefactory.h"

namespace {

// The name that the selectionAlias hook hands out as the current selection. The hook is a lambda
// without captures, so it can't reach the fixture and reads this variable instead. SetUp points it
// at Sites before each test, and a test may point it elsewhere.
const char* gTargetSelection = nullptr;
int gFrontNotices = 0;
// Counts targetChanged calls that carry code 4 and ignores other codes, so the tests can tell a
// cleared target from a target that merely lost a row.
const TableObserverOps kFrontNoticeObserver = {.targetChanged = [](void*, int code) {
    if (code == 4) ++gFrontNotices;
}};

class Target : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("target");
        // Both spellings are removed because they are different files where the file system heeds
        // case. The result of remove is ignored, so a first run with nothing to delete passes too.
        for (const char* ext : {".tab", ".dat", ".map", ".id", ".TAB", ".DAT", ".MAP", ".ID"})
            std::remove((dir_ + "/sites" + ext).c_str());
        ErrClear();
        // The rows are numbered in order of insertion, and the tests rely on it: 1 is a point, 2 a
        // line, 3 a text named "c", 4 has no object. Changing the order breaks the row numbers
        // used below.
        ASSERT_EQ(RunText("Create Table Sites (Name Char(10)) File " + Quote(dir_ + "/sites") +
                          " Create Map For Sites CoordSys Earth Projection 1, 104 "
                          "Dim o As Object "
                          "Insert Into Sites (Name, Obj) Values (\"a\", CreatePoint(1, 1)) "
                          "Insert Into Sites (Name, Obj) Values (\"b\", CreateLine(0, 0, 2, 2)) "
                          "Create Text Into Variable o \"label\" (0, 0) (2, 1) "
                          "Insert Into Sites (Name, Obj) Values (\"c\", o) "
                          "Insert Into Sites (Name) Values (\"d\") "
                          "Undim o"),
                  1)
            << OrvTestQueuedIds();
        // The hooks are copied by value, one member is replaced and the whole set is installed, so
        // the other hooks go on working and TearDown can put the saved set back.
        savedEngine_ = *TablesGetHooks();
        TablesHooks hooks = savedEngine_;
        hooks.selectionAlias = []() -> const char* { return gTargetSelection; };
        TablesSetHooks(&hooks);
        frontNotices_ = std::make_unique<ScopedTableObserver>(&kFrontNoticeObserver);
        gFrontNotices = 0;
        gTargetSelection = "Sites";
    }
    // The observer goes first, so that clearing the target below is no longer reported to it. A
    // test may have closed Sites already, so the result of the close is ignored and ErrClear drops
    // what it queued.
    void TearDown() override {
        frontNotices_.reset();
        TablesSetHooks(&savedEngine_);
        TargetClear();
        RunText("Close Table Sites");
        ErrClear();
    }
    TableRec* Sites() { return OrvTestFindTable("Sites"); }
    std::string dir_;
    TablesHooks savedEngine_{};
    std::unique_ptr<ScopedTableObserver> frontNotices_;
    QueuedErrors q_;
};

TEST_F(Target, SetTargetOnTakesTheSelectedShapesButNotTextsOrRowsWithoutObjects) {
    ASSERT_EQ(RunText("Set Target On"), 1) << OrvTestQueuedIds();
    ASSERT_TRUE(TargetIsSet());
    // The target is kept against the base table, while TargetOwnerTable gives the table record
    // that was selected; the row tests below take the latter.
    EXPECT_EQ(TargetTable(), Sites()->bases[0]);
    EXPECT_EQ(TargetOwnerTable(), Sites());
    EXPECT_EQ(TargetRowCount(), 2);
    EXPECT_TRUE(TargetHasRow(Sites(), 1));
    EXPECT_TRUE(TargetHasRow(Sites(), 2));
    EXPECT_FALSE(TargetHasRow(Sites(), 3));
    EXPECT_FALSE(TargetHasRow(Sites(), 4));
    std::int32_t count = 0;
    // The count comes back through the pointer and the return value is something else: with two
    // rows held, a first argument of 0 returns 0 and a first argument of 1 returns 1.
    EXPECT_EQ(TargetCountCheck(0, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TargetCountCheck(1, &count), 1);
    ASSERT_EQ(RunText("Set Target Off"), 1) << OrvTestQueuedIds();
    EXPECT_FALSE(TargetIsSet());
    EXPECT_FALSE(TargetHasRow(Sites(), 1));
}

TEST_F(Target, ASelectionOfTextsOnlyIsNoTarget) {
    ASSERT_EQ(RunText("Select * From Sites Where Name = \"c\" Into OnlyText"), 1) << OrvTestQueuedIds();
    // The hook is asked when Set Target On runs, so switching the name here is enough to make the
    // query table the selection.
    gTargetSelection = "OnlyText";
    EXPECT_EQ(RunText("Set Target On"), 0);
    EXPECT_TRUE(ErrIsQueued(984)) << OrvTestQueuedIds();
    EXPECT_FALSE(TargetIsSet());
    RunText("Close Table OnlyText");
}

TEST_F(Target, ATargetTakenFromTheSelectionClearsItAndLoadsTheDrawStyles) {
    // The callbacks below have no captures and can reach only static variables. These outlive one
    // run of the test, so they are set to zero by hand in case it is repeated in the same process.
    static int cleared = 0, told = 0;
    static std::int32_t toldCount = 0;
    cleared = told = 0;
    // Starts from the hooks SetUp installed, not from the saved ones, so selectionAlias stays in
    // force beside the new selectionClear.
    TablesHooks th = *TablesGetHooks();
    th.selectionClear = [] { ++cleared; };
    TablesSetHooks(&th);
    static const TableObserverOps kTold = {.targetRowsChanged = [](void*, TableRec*, const IdSet* ids) {
        ++told;
        toldCount = IdSetCount(ids);
    }};
    ScopedTableObserver observer(&kTold);
    // The styles of target objects as the preferences keep them.
    PenStyle pen{3, 2, 0, 0xFF0000};
    BrushStyle brush{5, 0x00FF00, 0xFFFFFF, 0};
    BrushStyle colour{2, 0x0000FF, 0xFFFFFF, 0};
    // A packed pen takes six bytes and a packed brush eight, the same lengths that PrefsSet is
    // given below. The records must be stored before Set Target On, whose success loads the styles
    // checked at the end.
    unsigned char p[6], b[8], c[8];
    PackPenRecord(&pen, p);
    PackBrushRecord(&brush, b);
    PackBrushRecord(&colour, c);
    ASSERT_TRUE(PrefsSet(p, 4, 24, 6) && PrefsSet(b, 4, 30, 8) && PrefsSet(c, 4, 330, 8));
    // No qualifying object: the selection stays.
    ASSERT_EQ(RunText("Select * From Sites Where Name = \"c\" Into OnlyText"), 1) << OrvTestQueuedIds();
    gTargetSelection = "OnlyText";
    EXPECT_EQ(RunText("Set Target On"), 0);
    EXPECT_EQ(cleared, 0);
    ErrClear();
    gTargetSelection = "Sites";
    ASSERT_EQ(RunText("Set Target On"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldCount, 2);
    const TargetDrawStyles* s = TargetCurrentDrawStyles();
    EXPECT_EQ(s->pen.width, 3);
    EXPECT_EQ(s->pen.pattern, 2u);
    EXPECT_EQ(s->pen.colour, 0xFF0000u);
    // No border was among the three records stored, so width 0 and pattern 1 are what it has
    // without one. The plain colour checked last is the foreground of the third brush; its pattern
    // 2 is not looked at.
    EXPECT_EQ(s->border.width, 0);
    EXPECT_EQ(s->border.pattern, 1u);
    EXPECT_EQ(s->brush.pattern, 5u);
    EXPECT_EQ(s->brush.foreColour, 0x00FF00u);
    EXPECT_EQ(s->colour, 0x0000FFu);
    PrefsReset();
    RunText("Close Table OnlyText");
}

TEST_F(Target, DeletedRowsLeaveTheTargetAndTheLastOneClearsIt) {
    ASSERT_EQ(RunText("Set Target On"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(TargetRowCount(), 2);
    ASSERT_TRUE(TableDeleteRow(Sites(), 1, 0, 3)) << OrvTestQueuedIds();
    EXPECT_EQ(TargetRowCount(), 1);
    EXPECT_FALSE(TargetHasRow(Sites(), 1));
    EXPECT_EQ(gFrontNotices, 0);
    // Deleting only the objects keeps the rows in the target.
    ASSERT_TRUE(TableDeleteRowsOrObjects(1, Sites(), 3, 3)) << OrvTestQueuedIds();
    EXPECT_EQ(TargetRowCount(), 1);
    // Row 2 is the last one held: removing it takes the count from 1 to none, which unsets the
    // target and sends the single notice with code 4.
    ASSERT_TRUE(TableDeleteRow(Sites(), 2, 0, 3)) << OrvTestQueuedIds();
    EXPECT_FALSE(TargetIsSet());
    EXPECT_EQ(gFrontNotices, 1);
    // Takes back the pending deletions, so that TearDown closes a table without open edits.
    TableRollback(Sites()->bases[0]);
}

TEST_F(Target, TheTargetNeverSpansTwoTablesAndGoesWithItsTable) {
    ASSERT_EQ(RunText("Set Target On"), 1) << OrvTestQueuedIds();
    IdSet other = nullptr;
    ASSERT_TRUE(IdSetCreate(&other));
    ASSERT_TRUE(IdSetAdd(&other, 4));
    BaseTableRec stranger{};
    // Adding rows of another table returns true although nothing is added, so the return value
    // doesn't tell whether rows were taken. The count of 2 and the unchanged table do.
    EXPECT_TRUE(TargetAddRows(&stranger, &other));
    EXPECT_EQ(TargetRowCount(), 2);
    EXPECT_EQ(TargetTable(), Sites()->bases[0]);
    TargetRemoveRows(&stranger, &other);
    EXPECT_EQ(TargetRowCount(), 2);
    FreeHandle(&other);
    ASSERT_EQ(RunText("Close Table Sites"), 1) << OrvTestQueuedIds();
    EXPECT_FALSE(TargetIsSet());
}

class SetTable : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("settable");
        for (const char* ext : {".tab", ".dat", ".TAB", ".DAT"}) std::remove((dir_ + "/ports" + ext).c_str());
        ErrClear();
        ASSERT_EQ(RunText("Create Table Ports (Name Char(10), Depth Float) File " + Quote(dir_ + "/ports")),
                  1)
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        // Some tests end with an inserted row not yet saved, so the edits are rolled back before
        // the table is closed.
        RunText("Rollback Table Ports");
        RunText("Close Table Ports");
        ErrClear();
    }
    TableRec* Ports() { return OrvTestFindTable("Ports"); }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(SetTable, WithoutAClauseTheFollowingTokenIsNamed) {
    EXPECT_EQ(RunText("Set Table Ports Print 1"), 0);
    EXPECT_TRUE(ErrIsQueued(1236)) << OrvTestQueuedIds();
    ErrClear();
    EXPECT_EQ(RunText("Set Table Nowhere FastEdit On"), 0);
    EXPECT_TRUE(ErrIsQueued(311)) << OrvTestQueuedIds();
}

TEST_F(SetTable, ReadOnlyRefusesInserts) {
    ASSERT_EQ(RunText("Set Table Ports ReadOnly"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->readOnlyBits, 255);
    EXPECT_EQ(RunText("Insert Into Ports (Name) Values (\"x\")"), 0);
    EXPECT_TRUE(ErrIsQueued(891)) << OrvTestQueuedIds();
}

TEST_F(SetTable, FastEditAndUndoFollowTheirClausesButNotWhileEditsArePending) {
    ASSERT_EQ(RunText("Set Table Ports FastEdit On Undo Off"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->bases[0]->editInPlace, 1);
    // The field holds the opposite of the clause: Undo Off sets noUndo to 1. A bare Undo, as in
    // the next statement, counts as On and sets it back to 0.
    EXPECT_EQ(Ports()->bases[0]->noUndo, 1);
    ASSERT_EQ(RunText("Set Table Ports FastEdit Off Undo"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->bases[0]->editInPlace, 0);
    EXPECT_EQ(Ports()->bases[0]->noUndo, 0);
    // This insert stays pending, and that alone makes the two statements below fail with 968. The
    // flags are read again afterwards to show that a refused statement changed nothing.
    ASSERT_EQ(RunText("Insert Into Ports (Name) Values (\"x\")"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(RunText("Set Table Ports FastEdit On"), 0);
    EXPECT_TRUE(ErrIsQueued(968)) << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->bases[0]->editInPlace, 0);
    ErrClear();
    EXPECT_EQ(RunText("Set Table Ports UserEdit Off"), 0);
    EXPECT_TRUE(ErrIsQueued(968)) << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->userOff[kUserEdit], 0);
}

TEST_F(SetTable, UserSwitchesAndSeamless) {
    // Clauses apply from left to right, so UserEdit Off followed by UserEdit On ends as on.
    // userOff stores 1 for off, a bare UserMap means on, and UserClose, which is not named, keeps
    // its 0.
    ASSERT_EQ(RunText("Set Table Ports UserEdit Off UserEdit On UserBrowse Off UserMap"), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->userOff[kUserEdit], 0);
    EXPECT_EQ(Ports()->userOff[kUserBrowse], 1);
    EXPECT_EQ(Ports()->userOff[kUserMap], 0);
    EXPECT_EQ(Ports()->userOff[kUserClose], 0);
    // A table of tables needs its members, which this table has not.
    EXPECT_EQ(RunText("Set Table Ports Seamless On"), 0);
    EXPECT_TRUE(ErrIsQueued(1332)) << OrvTestQueuedIds();
    EXPECT_EQ(Ports()->specialKind, 0);
    ErrClear();
    EXPECT_EQ(RunText("Set Autopost On"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(RunText("Set Autopost"), 1) << OrvTestQueuedIds();
}

}  // namespace
