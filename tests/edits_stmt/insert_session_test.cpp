// Insert from other tables and joins, Update, and the session statements
// (Save File, Set Drag, Set Date Window, Set Format, Set Handler, Run, Terminate).
#include <gtest/gtest.h>

#include <string>

#include "core/dates.h"
#include "core/errors.h"
#include "kestrel/sessionstmts.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "values/value.h"

namespace {

// Drives the statement interpreter with whole statement texts and judges each by its result (1
// done, 0 refused), the ids left in the error queue and the state it leaves behind. The first
// fixture builds three small tables, and its tests insert into Copy and read it back through
// CopyRows. The second needs no tables: it works on text files in its own folder and on session
// settings read back through their getters. The error queue is shared by the statements, so it is
// cleared around tests and between refused cases.
class Insert : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("insert");
        // Files of an earlier run are removed first; the results are ignored, so a file that is
        // not there does no harm.
        for (const char* t : {"ports", "depths", "copy"})
            for (const char* ext : {".tab", ".dat", ".map", ".id"})
                std::remove((dir_ + "/" + t + ext).c_str());
        ErrClear();
        // One call runs all the statements in order. Depths lists its ids as 2, 1 and has none for
        // Wick, so a join has to match by Id rather than by position and drops one port.
        ASSERT_EQ(RunText("Create Table Ports (Id Integer, Name Char(10)) File " + Quote(dir_ + "/ports") +
                          " Create Table Depths (Id Integer, Depth Float) File " + Quote(dir_ + "/depths") +
                          " Create Table Copy (Name Char(12), Depth Float) File " + Quote(dir_ + "/copy") +
                          " Insert Into Ports Values (1, \"Leith\")"
                          " Insert Into Ports Values (2, \"Oban\")"
                          " Insert Into Ports Values (3, \"Wick\")"
                          " Insert Into Depths Values (2, 7.5)"
                          " Insert Into Depths Values (1, 4)"),
                  1)
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        // Closing comes before clearing, so errors that closing queues do not reach the next test
        // either.
        RunText("Close All");
        ErrClear();
    }
    // Name and depth of every row of Copy, in order.
    std::vector<std::pair<std::string, double>> CopyRows() {
        std::vector<std::pair<std::string, double>> rows;
        TableRec* t = OrvTestFindTable("Copy");
        EXPECT_NE(t, nullptr);
        // EXPECT_NE does not end the function, so the null test is needed here as well. Both early
        // exits lie before a successful acquire, which keeps AcquireTable and ReleaseTable paired.
        if (!t || !AcquireTable(t)) return rows;
        BaseTableRec* b = t->bases[0];
        // Row numbers run from 1 to the count inclusive. Each fetch refills the cells of the base
        // table, so the values are copied out before the next one; a row that cannot be fetched is
        // skipped.
        for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
            std::int16_t end = 0;
            if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, &end)) continue;
            const char* name = ValueText(&b->columns[0].cell);
            rows.emplace_back(name ? name : "", b->columns[1].cell.num);
        }
        ReleaseTable(t);
        return rows;
    }
    std::string dir_;
    QueuedErrors q_;
};

using Rows = std::vector<std::pair<std::string, double>>;

TEST_F(Insert, SelectFromAnotherTableComputesEachValueFromItsRow) {
    ASSERT_EQ(RunText("Insert Into Copy (Name, Depth) Select Name + \"!\", Id * 1.5 From Ports"), 1)
        << OrvTestQueuedIds();
    // Ids 1, 2 and 3 times 1.5 give 1.5, 3 and 4.5, all exact in binary, so comparing doubles for
    // equality holds.
    EXPECT_EQ(CopyRows(), (Rows{{"Leith!", 1.5}, {"Oban!", 3}, {"Wick!", 4.5}}));
}

TEST_F(Insert, SelectOverAJoinTakesOneRowPerJoinedRow) {
    ASSERT_EQ(RunText("Select Ports.Name, Depths.Depth From Ports, Depths Where Ports.Id = Depths.Id "
                      "Into Joined"),
              1)
        << OrvTestQueuedIds();
    // Without a column list the values fill Copy's columns in order. Leith has depth 4 and five
    // letters, 4 * 2 + 5 = 13; Oban has 7.5 and four letters, 7.5 * 2 + 4 = 19.
    ASSERT_EQ(RunText("Insert Into Copy Select Name, Depth * 2 + Len(Name) From Joined"), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(CopyRows(), (Rows{{"Leith", 13}, {"Oban", 19}}));
    // A join itself takes no rows.
    ASSERT_EQ(RunText("Select * From Ports, Depths Where Ports.Id = Depths.Id Into Both"), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(RunText("Insert Into Both (Name) Values (\"x\")"), 0);
    EXPECT_TRUE(ErrIsQueued(323)) << OrvTestQueuedIds();
}

TEST_F(Insert, CountsAndNamesAreCheckedBeforeAnyRowIsWritten) {
    struct Case {
        const char* text;
        MessageId id;
    };
    // The first two give one value for two columns. RowID is refused with the same id as a column
    // that does not exist.
    const Case cases[] = {
        {"Insert Into Copy (Name, Depth) Values (\"a\")", 326},
        {"Insert Into Copy (Name, Depth) Select Name From Ports", 326},
        {"Insert Into Copy (Name) Select Name From Nowhere", 311},
        {"Insert Into Copy (Nothing) Values (1)", 319},
        {"Insert Into Copy (RowID) Values (1)", 319},
        {"Update Copy Set Nothing = 1", 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Several cases expect the same id, so one left from the case before would let the next
        // pass wrongly.
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
    EXPECT_TRUE(CopyRows().empty());
}

class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("session");
        ErrClear();
    }
    void TearDown() override {
        // -1 is what the getter reports for Off; setting it keeps a window chosen in one test from
        // reaching the next.
        DateWindowSet(-1);
        ErrClear();
    }
    std::string Path(const char* name) { return dir_ + "/" + name; }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(Session, SaveFileCopiesOrAppendsAndRefusesFilesInUse) {
    WriteFile(Path("from.txt"), "abc\n");
    WriteFile(Path("to.txt"), "old\n");
    ASSERT_EQ(RunText("Save File " + Quote(Path("from.txt")) + " As " + Quote(Path("to.txt"))), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(Path("to.txt")), "abc\n");
    EXPECT_FALSE(OrvTestFileExists(Path("to.txt~new")));
    // The target already holds the copied line, so appending the same source must double it rather
    // than replace it.
    ASSERT_EQ(RunText("Save File " + Quote(Path("from.txt")) + " As " + Quote(Path("to.txt")) + " Append"), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(Path("to.txt")), "abc\nabc\n");
    // Onto itself the file would be lost.
    EXPECT_EQ(RunText("Save File " + Quote(Path("from.txt")) + " As " + Quote(Path("from.txt"))), 0);
    EXPECT_EQ(OrvTestReadFile(Path("from.txt")), "abc\n");
    ErrClear();
    // A missing source leaves the target as it was.
    EXPECT_EQ(RunText("Save File " + Quote(Path("none.txt")) + " As " + Quote(Path("to.txt"))), 0);
    EXPECT_EQ(OrvTestReadFile(Path("to.txt")), "abc\nabc\n");
    ErrClear();
    EXPECT_EQ(RunText("Save Workspace"), 0);
    EXPECT_TRUE(ErrIsQueued(1652)) << OrvTestQueuedIds();
}

TEST_F(Session, SettingsAreClampedOrRefused) {
    // The getter gives the statement's value times 100, held between 0 and 200: 0.5 reads as 50, 5
    // would be 500 and stops at 200, and -1 stops at 0. An out-of-range threshold still succeeds,
    // unlike the date window of 100 below.
    ASSERT_EQ(RunText("Set Drag Threshold 5"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(DragThreshold(), 200);
    ASSERT_EQ(RunText("Set Drag Threshold -1"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(DragThreshold(), 0);
    ASSERT_EQ(RunText("Set Drag Threshold 0.5"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(DragThreshold(), 50);
    ASSERT_EQ(RunText("Set Date Window 30"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(DateWindowGet(), 30);
    ASSERT_EQ(RunText("Set Date Window Off"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(DateWindowGet(), -1);
    // Blanks after the word do not matter: "Local  " sets the number flag just as "Local" sets the
    // date flag.
    ASSERT_EQ(RunText("Set Format Date \"Local\" Set Format Number \"Local  \""), 1) << OrvTestQueuedIds();
    EXPECT_EQ(SessionDateFormatFlag(), 1);
    EXPECT_EQ(SessionNumberFormatFlag(), 1);
    ASSERT_EQ(RunText("Set Format Number \"Neutral\""), 1) << OrvTestQueuedIds();
    EXPECT_EQ(SessionNumberFormatFlag(), 0);
    struct Case {
        const char* text;
        MessageId id;
    };
    const Case cases[] = {
        {"Set Date Window 100", 1307},
        {"Set Date Something", 301},
        {"Set Format Time \"x\"", 1320},
        {"Set Format Date \"Mine\"", 1321},
        {"Set Format Number \"Mine\"", 1322},
        {"Set Handler NoSuchHandler", 1325},
        {"Run Something", 851},
        {"Set Resolution 1", 869},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
}

TEST_F(Session, RunCommandAndTerminate) {
    ASSERT_EQ(RunText("Run Command \"Dim runVar As Integer runVar = 4\""), 1) << OrvTestQueuedIds();
    // Undim succeeds only if the variable outlives the command that declared it, which also shows
    // that the command text was run.
    ASSERT_EQ(RunText("Undim runVar"), 1) << OrvTestQueuedIds();
    // No application runs from that file: no error.
    EXPECT_EQ(RunText("Terminate Application \"/nowhere/prog.kbx\""), 1) << OrvTestQueuedIds();
    // Only the last part of the path counts, and without regard to case: different folders still
    // match, while two names in one folder do not.
    EXPECT_TRUE(SamePath("/a/b/Prog.KBX", "/c/prog.kbx"));
    EXPECT_FALSE(SamePath("/a/b/one.kbx", "/a/b/two.kbx"));
}

}  // namespace
