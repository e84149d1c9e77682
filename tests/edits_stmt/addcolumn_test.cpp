// Add Column filling a column from a second table, with each aggregate and
// with the join guessed from an indexed column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "values/value.h"

namespace {

class AddColumn : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("addcolumn");
        for (const char* t : {"ports", "calls"})
            for (const char* ext : {".tab", ".dat", ".ind", ".TAB", ".DAT", ".IND"})
                std::remove((dir_ + "/" + t + ext).c_str());
        ErrClear();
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
    void TearDown() override {
        RunText("Close All");
        ErrClear();
    }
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
        ReleaseTable(t);
        return out;
    }
    std::string dir_;
    QueuedErrors q_;
};

}  // namespace

TEST_F(AddColumn, EachAggregateOverTheMatchingRows) {
    struct Case {
        const char* value;
        std::vector<double> totals;
    };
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
        EXPECT_EQ(Totals(), (std::vector<double>{0, 0, 0}));
    }
}

TEST_F(AddColumn, WithoutWhereTheJoinIsGuessedFromAnIndexedColumn) {
    // No index on the target: nothing to match by.
    EXPECT_EQ(RunText("Add Column Ports (Total) From Calls Set To Sum(Tons)"), 0);
    EXPECT_TRUE(ErrIsQueued(351)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(RunText("Create Index On Ports (Id)"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Add Column Ports (Total) From Calls Set To Sum(Tons)"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Totals(), (std::vector<double>{60, 12, 0}));
}

TEST_F(AddColumn, RefusalsNameWhatIsWrong) {
    struct Case {
        const char* text;
        MessageId id;
    };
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
        EXPECT_EQ(RunText(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
    EXPECT_EQ(Totals(), (std::vector<double>{0, 0, 0}));
}
