// Add Column filling a column from a second table, with each aggregate and
// with the join guessed from an indexed column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "values/value.h"

namespace {

// Runs Add Column statements against small tables of known content and compares the filled column,
// or the id of the refusal, with values worked out by hand. A fixture creates and commits its
// tables through RunText, a test then changes the target table, and Totals or ColumnTexts fetch
// the rows back from the open table. The statements of a test share the open tables and the queue
// of errors, so the queue is cleared before a refusal's id is looked for. TearDown closes the
// tables, so that the next SetUp can remove and recreate their files.
class AddColumn : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("addcolumn");
        // Clears away files of an earlier run. Both cases of the extensions are tried because a
        // case-sensitive file system keeps ports.tab and ports.TAB apart. Removing a name that
        // does not exist merely fails, and the result is ignored.
        for (const char* t : {"ports", "calls"})
            for (const char* ext : {".tab", ".dat", ".ind", ".TAB", ".DAT", ".IND"})
                std::remove((dir_ + "/" + t + ext).c_str());
        ErrClear();
        // The rows are chosen for the aggregates: port 1 has three calls that are not adjacent,
        // one of them of weight 0, port 2 has two and port 3 has none. Both tables are committed
        // so that a later Rollback undoes what Add Column wrote and leaves these rows in place.
        ASSERT_EQ(
            RunText("Create Table Ports (Id Integer, Name Char(10), Total Float, Label Char(10)) File " +
                    Quote(dir_ + "/ports") +
                    " Create Table Calls (PortId Integer, Tons Float, W Float) File " +
                    Quote(dir_ + "/calls") +
                    " Insert Into Ports Values (1, \"Leith\", 0, \"\")"
                    " Insert Into Ports Values (2, \"Oban\", 0, \"\")"
                    " Insert Into Ports Values (3, \"Wick\", 0, \"\")"
                    " Insert Into Calls Values (1, 10, 1)"
                    " Insert Into Calls Values (1, 30, 3)"
                    " Insert Into Calls Values (2, 5, 1)"
                    " Insert Into Calls Values (2, 7, 1)"
                    " Insert Into Calls Values (1, 20, 0)"
                    " Commit Table Ports Commit Table Calls"),
            1)
            << OrvTestQueuedIds();
    }
    // GoogleTest calls this even after a fatal failure in SetUp or the test body, so the result of
    // Close All is not checked and no table is assumed to be open.
    void TearDown() override {
        RunText("Close All");
        ErrClear();
    }
    // Reads Total by position, as column index 2 of the first base table, once FetchRow has loaded
    // the row into the column cells. A row that cannot be fetched is skipped, which shortens the
    // list and fails the caller's comparison instead of passing as a 0.
    std::vector<double> Totals() {
        std::vector<double> out;
        TableRec* t = OrvTestFindTable("Ports");
        EXPECT_NE(t, nullptr);
        if (!t || !AcquireTable(t)) return out;
        for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
            std::int16_t end = 0;
            if (FetchRow(t, kFetchRow, r, nullptr, nullptr, &end))
                out.push_back(t->bases[0]->columns[2].cell.num);
        }
        // Pairs with the AcquireTable above; the early return leaves before there is anything to
        // release.
        ReleaseTable(t);
        return out;
    }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(AddColumn, EachAggregateOverTheMatchingRows) {
    struct Case {
        const char* value;
        std::vector<double> totals;
    };
    // Port 1 matches Tons 10, 30 and 20 with weights 1, 3 and 0, so WtAvg is (10*1 + 30*3 + 20*0)
    // / 4 = 25 where the plain average is 20. An expression without an aggregate takes the first
    // matching row: 10 * 2 = 20 for port 1 and 5 * 2 = 10 for port 2. Port 3 has no match and
    // stays at 0.
    const Case cases[] = {
        {"Sum(Tons)", {60, 12, 0}}, {"Min(Tons)", {10, 5, 0}}, {"Max(Tons)", {30, 7, 0}},
        {"Avg(Tons)", {20, 6, 0}},  {"Count(*)", {3, 2, 0}},   {"WtAvg(Tons, W)", {25, 6, 0}},
        {"Tons * 2", {20, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ErrClear();
        ASSERT_EQ(RunText(std::string("Add Column Ports (Total) From Calls Set To ") + c.value +
                          " Where Id = PortId"),
                  1)
            << OrvTestQueuedIds();
        EXPECT_EQ(Totals(), c.totals);
        // The values are pending edits of the table.
        ASSERT_EQ(RunText("Rollback Table Ports"), 1);
        // Besides testing the rollback, this makes sure that the next case starts from zeros and
        // cannot pass on totals left by the one before.
        EXPECT_EQ(Totals(), (std::vector<double>{0, 0, 0}));
    }
}

// Runs the same statement twice, before and after the target gets an index on Id, so the index
// alone accounts for the change from refusal to success.
TEST_F(AddColumn, WithoutWhereTheJoinIsGuessedFromAnIndexedColumn) {
    // No index on the target: nothing to match by.
    EXPECT_EQ(RunText("Add Column Ports (Total) From Calls Set To Sum(Tons)"), 0);
    EXPECT_TRUE(ErrIsQueued(351)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(RunText("Create Index On Ports (Id)"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Add Column Ports (Total) From Calls Set To Sum(Tons)"), 1) << OrvTestQueuedIds();
    // The statement never names PortId, yet the totals equal those of Where Id = PortId. A join of
    // Id to W, for instance, would give 10 + 5 + 7 = 22 for port 1.
    EXPECT_EQ(Totals(), (std::vector<double>{60, 12, 0}));
}

TEST_F(AddColumn, RefusalsNameWhatIsWrong) {
    struct Case {
        const char* text;
        MessageId id;
    };
    // The ids tell the causes apart: 418 for an unknown table on either side, 757 for giving a
    // type to a column that exists, 758 for a Values list into an existing column, 978 for a count
    // put into a Char column, and 319 for Obj or RowID as a side of the join.
    const Case cases[] = {
        {"Add Column Nowhere (Total) From Calls Set To Sum(Tons)", 418},
        {"Add Column Ports (Total) From Nowhere Set To Sum(Tons)", 418},
        {"Add Column Ports (Total Float) From Calls Set To Sum(Tons)", 757},
        {"Add Column Ports (Total) Values 1, 2, 3", 758},
        {"Add Column Ports (Label) From Calls Set To Count(*) Where Id = PortId", 978},
        {"Add Column Ports (Total) From Calls Set To Sum(Tons) Where Obj = PortId", 319},
        {"Add Column Ports (Total) From Calls Set To Sum(Tons) Where Id = RowID", 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        // A non-fatal check, so one case that fails does not keep the later ones from running.
        EXPECT_EQ(RunText(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
    // The refused statements left no partial values behind in Total.
    EXPECT_EQ(Totals(), (std::vector<double>{0, 0, 0}));
}

// The values of a table column, as text, row by row.
std::vector<std::string> ColumnTexts(const char* alias, const char* column) {
    std::vector<std::string> out;
    TableRec* t = OrvTestFindTable(alias);
    EXPECT_NE(t, nullptr) << alias;
    // Starts out of range, so a lookup that succeeds without setting the number is caught too. The
    // range check must come before number is used to index TableColumns below.
    int number = -1;
    if (!t || !TableColumnByName(t, column, &number) || number < 0 || number >= t->columnCount) {
        ADD_FAILURE() << "no column " << column;
        return out;
    }
    if (!AcquireTable(t)) return out;
    for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
        std::int16_t end = 0;
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, &end)) continue;
        char text[64] = {};
        // The text is taken while the row is the fetched one, because the column holds the value
        // of the current row only. A Float of 60 comes out as "60", which is why callers compare
        // with short texts.
        QueryColumnText(&TableColumns(t)[number], text, sizeof text);
        out.push_back(text);
    }
    ReleaseTable(t);
    return out;
}

TEST_F(AddColumn, ANewColumnIsAFloatByDefaultAndLastsWhileTheTableIsOpen) {
    // Taken before the statement, so that the definition and data files can be compared byte for
    // byte afterwards.
    const std::string before = ReadFileText(dir_ + "/ports.TAB") + ReadFileText(dir_ + "/ports.DAT");
    ASSERT_EQ(RunText("Add Column Ports (Tonnage) From Calls Set To Sum(Tons) Where Id = PortId"), 1)
        << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("Ports");
    // Four columns from Create Table and the added one. The check is fatal because the next lines
    // index column 4, which exists only if it holds.
    ASSERT_EQ(t->columnCount, 5);
    EXPECT_STREQ(TableColumns(t)[4].name, "Tonnage");
    EXPECT_EQ(TableColumns(t)[4].type, kValFloat);
    EXPECT_EQ(ColumnTexts("Ports", "Tonnage"), (std::vector<std::string>{"60", "12", "0"}));
    // Queries read it like any column.
    ASSERT_EQ(RunText("Select Name From Ports Where Tonnage > 20 Into Busy"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ColumnTexts("Busy", "Name"), (std::vector<std::string>{"Leith"}));
    // The table's files do not change, and no edit is pending.
    EXPECT_FALSE(TableHasPendingEdit(t));
    EXPECT_EQ(ReadFileText(dir_ + "/ports.TAB") + ReadFileText(dir_ + "/ports.DAT"), before);
    // A second column of that name is refused; filling it as an existing column too.
    EXPECT_EQ(RunText("Add Column Ports (Tonnage Float) From Calls Set To Sum(Tons)"), 0);
    EXPECT_TRUE(ErrIsQueued(757)) << OrvTestQueuedIds();
    ErrClear();
    EXPECT_EQ(RunText("Add Column Ports (Tonnage) From Calls Set To Sum(Tons) Where Id = PortId"), 0);
    EXPECT_TRUE(ErrIsQueued(325)) << OrvTestQueuedIds();
    ErrClear();
    // Closed and opened again, the table is as its files say.
    ASSERT_EQ(RunText("Close All Open Table " + Quote(dir_ + "/ports")), 1) << OrvTestQueuedIds();
    // The table is looked up again because t was obtained before Close All.
    EXPECT_EQ(OrvTestFindTable("Ports")->columnCount, 4);
}

TEST_F(AddColumn, ValuesGoIntoTheRowsInTurn) {
    struct Case {
        const char* text;
        const char* column;
        std::vector<std::string> values;
        Flag16 result;
    };
    // Ports has three rows. "cdefg" is cut to the four characters of Char(4), and the number 3 is
    // stored as text. Two values for three rows leave the last at 0. A fourth value has no row to
    // go to: the statement returns 0 with error 979, but the first three values stay in the
    // column.
    const Case cases[] = {
        {"Add Column Ports (Code Char(4)) Values \"ab\", \"cdefg\", 3", "Code", {"ab", "cdef", "3"}, 1},
        {"Add Column Ports (Rank) Values 2.5, 1", "Rank", {"2.5", "1", "0"}, 1},
        {"Add Column Ports (Big SmallInt) Values 1, 2, 3, 4", "Big", {"1", "2", "3"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunText(c.text), c.result) << OrvTestQueuedIds();
        if (!c.result) {
            EXPECT_TRUE(ErrIsQueued(979)) << OrvTestQueuedIds();
        }
        // Checked for the refused case as well, since its column exists and is filled. The cases
        // share one open table, so their column names must differ.
        EXPECT_EQ(ColumnTexts("Ports", c.column), c.values);
    }
    ErrClear();
    ASSERT_EQ(RunText("Add Column Ports (Wide Decimal (30, 40)) Values 1"), 1) << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("Ports");
    // A new column is appended, so it is the last one. The 40 decimals asked for are brought down
    // to 18.
    QueryColumn& wide = TableColumns(t)[t->columnCount - 1];
    EXPECT_EQ(wide.type, kValDecimal);
    EXPECT_EQ(wide.decimals, 18);
}

// Adds two columns from the same expression, differing only in the word Dynamic, so any difference
// after Calls changes comes from that word.
TEST_F(AddColumn, ADynamicColumnFollowsItsSourceAndAStaticOneDoesNot) {
    ASSERT_EQ(RunText("Add Column Ports (Live) From Calls Set To Sum(Tons) Where Id = PortId Dynamic"
                      " Add Column Ports (Fixed) From Calls Set To Sum(Tons) Where Id = PortId"),
              1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Insert Into Calls Values (3, 4, 1) Insert Into Calls Values (1, 1, 1)"), 1)
        << OrvTestQueuedIds();
    // The uncommitted inserts already count: 60 + 1 = 61 for port 1, and port 3 gets its first
    // call, of 4 tons. The static column keeps the sums of the moment it was added.
    EXPECT_EQ(ColumnTexts("Ports", "Live"), (std::vector<std::string>{"61", "12", "4"}));
    EXPECT_EQ(ColumnTexts("Ports", "Fixed"), (std::vector<std::string>{"60", "12", "0"}));
    ASSERT_EQ(RunText("Rollback Table Calls"), 1);
    EXPECT_EQ(ColumnTexts("Ports", "Live"), (std::vector<std::string>{"60", "12", "0"}));
    // Once its source is closed the column keeps its last values.
    ASSERT_EQ(RunText("Insert Into Calls Values (2, 8, 1) Commit Table Calls Close Table Calls"), 1)
        << OrvTestQueuedIds();
    // The call of 8 tons raises port 2 from 12 to 20 before the source is closed, and that value
    // stays.
    EXPECT_EQ(ColumnTexts("Ports", "Live"), (std::vector<std::string>{"60", "20", "0"}));
    // A dynamic column is not made of another one that follows its tables.
    ErrClear();
    ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/calls") +
                      " Add Column Ports (Again) From Calls Set To Sum(Tons) Where Id = PortId Dynamic"),
              1)
        << OrvTestQueuedIds();
    // Again is itself a dynamic column of Ports, so using it in the expression of another dynamic
    // column is what gets refused.
    EXPECT_EQ(
        RunText("Add Column Ports (Chained) From Calls Set To Sum(Tons + Again) Where Id = PortId Dynamic"),
        0);
    EXPECT_TRUE(ErrIsQueued(1295)) << OrvTestQueuedIds();
}

// Fixture for joins by map objects instead of column values. The west zone holds the wells of
// yield 10 and 20, the east zone the one of yield 5, and the well at (9, 9) lies in neither, which
// gives the tests a row without a match. The object variable is undimmed at the end of SetUp, so a
// test can declare the same name again.
class AddColumnSpatial : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("addcolumn_spatial");
        for (const char* t : {"zones", "wells"})
            for (const char* ext : {".TAB", ".DAT", ".MAP", ".ID"})
                std::remove((dir_ + "/" + t + ext).c_str());
        ErrClear();
        // Two squares side by side, and wells in them.
        ASSERT_EQ(RunText("Create Table Zones (Name Char(8)) File " + Quote(dir_ + "/zones") +
                          " Create Map For Zones CoordSys Earth Projection 1, 104"
                          " Create Table Wells (Yield Float) File " +
                          Quote(dir_ + "/wells") +
                          " Create Map For Wells CoordSys Earth Projection 1, 104"
                          " Dim o As Object"
                          " Create Rect Into Variable o (0, 0) (2, 2)"
                          " Insert Into Zones (Name, Obj) Values (\"west\", o)"
                          " Create Rect Into Variable o (2, 0) (4, 2)"
                          " Insert Into Zones (Name, Obj) Values (\"east\", o)"
                          " Insert Into Wells (Yield, Obj) Values (10, CreatePoint(0.5, 0.5))"
                          " Insert Into Wells (Yield, Obj) Values (20, CreatePoint(1.5, 1.5))"
                          " Insert Into Wells (Yield, Obj) Values (5, CreatePoint(3, 1))"
                          " Insert Into Wells (Yield, Obj) Values (7, CreatePoint(9, 9))"
                          " Undim o Commit Table Zones Commit Table Wells"),
                  1)
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        RunText("Close All");
        ErrClear();
    }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(AddColumnSpatial, ObjectsMatchByContainsWithinAndIntersects) {
    // The same pairs are tested from both sides: a zone contains its wells, and a well is within
    // its zone. West therefore sums 10 + 20 = 30, and the well outside both zones gets an empty
    // name.
    ASSERT_EQ(RunText("Add Column Zones (Wells) From Wells Set To Count(*) Where Contains"
                      " Add Column Zones (Total) From Wells Set To Sum(Yield) Where Contains"
                      " Add Column Wells (Zone Char(8)) From Zones Set To Name Where Within"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(ColumnTexts("Zones", "Wells"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(ColumnTexts("Zones", "Total"), (std::vector<std::string>{"30", "5"}));
    EXPECT_EQ(ColumnTexts("Wells", "Zone"), (std::vector<std::string>{"west", "west", "east", ""}));
    // Without a Where clause and no column to match by, the objects decide.
    ASSERT_EQ(RunText("Add Column Zones (Guessed) From Wells Set To Max(Yield)"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ColumnTexts("Zones", "Guessed"), (std::vector<std::string>{"20", "5"}));
    // A rectangle across both zones, weighed by the share of it in each.
    ASSERT_EQ(RunText("Create Table Strips (Pop Float) File " + Quote(dir_ + "/strips") +
                      " Create Map For Strips CoordSys Earth Projection 1, 104"
                      " Dim o As Object Create Rect Into Variable o (1, 0) (3, 2)"
                      " Insert Into Strips (Pop, Obj) Values (100, o) Undim o"
                      " Add Column Zones (Pop) From Strips Set To Proportion Sum(Pop) Where Intersects"
                      " Add Column Zones (Whole) From Strips Set To Sum(Pop) Where Intersects"),
              1)
        << OrvTestQueuedIds();
    std::vector<std::string> pop = ColumnTexts("Zones", "Pop");
    ASSERT_EQ(pop.size(), 2u);
    // The strip runs from x = 1 to x = 3 and the zones meet at x = 2, so half of its 100 falls in
    // each. The share is computed from shapes, so it is compared within a tolerance.
    EXPECT_NEAR(std::atof(pop[0].c_str()), 50, 0.5);
    EXPECT_NEAR(std::atof(pop[1].c_str()), 50, 0.5);
    // Without Proportion a strip counts in full for each zone it touches, so the two zones
    // together show 200 for a population of 100.
    EXPECT_EQ(ColumnTexts("Zones", "Whole"), (std::vector<std::string>{"100", "100"}));
    // A table without objects cannot match by them.
    ErrClear();
    // Plain is created without a Create Map, so its rows can hold no objects.
    ASSERT_EQ(RunText("Create Table Plain (N Integer) File " + Quote(dir_ + "/plain")), 1);
    EXPECT_EQ(RunText("Add Column Zones (X) From Plain Set To Count(*) Where Within"), 0);
    EXPECT_TRUE(ErrIsQueued(683)) << OrvTestQueuedIds();
}

}  // namespace
