// Column statistics over a real table: the population forms, and an empty
// table's zeros.
#include "commands/colstats.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/tablefacts.h"
#include "core/errors.h"
#include "tables/opentables.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

struct ColumnStatsTable : ::testing::Test {
    std::string name;
    void SetUp() override {
        ErrClear();
        // The counter outlives the fixture object, so each test gets its own table and file name,
        // Cst1 and then Cst2.
        static int round = 0;
        name = "Cst" + std::to_string(++round);
        ASSERT_TRUE(
            RunText("Create Table " + name + " (Label Char(4), Value Float) File \"" + name + ".tab\"\n"))
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        RunText("Close All\n");
        ErrClear();
    }
    TableRec* Table() { return FindTableByName(name.c_str()); }
};

TEST_F(ColumnStatsTable, PopulationMeanVarianceAndDeviation) {
    std::string text;
    // The sum is 40 and the mean 5. The squared distances 9, 1, 1, 1, 0, 0, 4 and 16 add up to 32;
    // divided by 8 that is 4, whose root is 2. Dividing by 7, as a sample form does, would fail
    // here.
    for (int v : {2, 4, 4, 4, 5, 5, 7, 9})
        text += "Insert Into " + name + " (Label, Value) Values (\"r\", " + std::to_string(v) + ")\n";
    ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
    ColumnStats s;
    ASSERT_TRUE(ColumnStatsScan(Table(), PickerColumnIndex(Table(), "Value"), &s));
    EXPECT_EQ(8, s.count);
    EXPECT_DOUBLE_EQ(2, s.minimum);
    EXPECT_DOUBLE_EQ(9, s.maximum);
    EXPECT_DOUBLE_EQ(40, s.sum);
    EXPECT_DOUBLE_EQ(5, ColumnStatsMean(s));
    EXPECT_DOUBLE_EQ(4, ColumnStatsVariance(s));
    EXPECT_DOUBLE_EQ(2, ColumnStatsDeviation(s));
}

TEST_F(ColumnStatsTable, AnEmptyTableGivesZeros) {
    ColumnStats s;
    // Having no rows is not a failure: the scan returns true, and the mean of a zero count is 0
    // instead of a division by zero.
    ASSERT_TRUE(ColumnStatsScan(Table(), PickerColumnIndex(Table(), "Value"), &s));
    EXPECT_EQ(0, s.count);
    EXPECT_EQ(0, s.minimum);
    EXPECT_EQ(0, s.maximum);
    EXPECT_EQ(0, s.sum);
    EXPECT_EQ(0, ColumnStatsMean(s));
}

TEST_F(ColumnStatsTable, ANumberOutsideTheColumnsIsRefused) {
    ColumnStats s;
    // The table has columns 0 and 1 only, so 7 is past the end; a null table is refused the same
    // way.
    EXPECT_FALSE(ColumnStatsScan(Table(), 7, &s));
    EXPECT_FALSE(ColumnStatsScan(nullptr, 0, &s));
}

}  // namespace
