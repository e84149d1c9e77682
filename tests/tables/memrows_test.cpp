// Rows held in memory: row ids, reads and writes of the values, and deleting
// rows whose object stays.
#include "tables/memrows.h"

#include <gtest/gtest.h>

#include "core/memory.h"
#include "tables/tabledriver.h"
#include "tables_testutil.h"
#include "values/value.h"

namespace {

// The column cells are the transfer buffer: Set fills them, an append or write stores what they
// hold, and a read puts the stored values back into them. The rows are freed before the columns.
struct MemTable {
    BaseFileRec file{};
    ColumnDesc* cols = MakeColumns({{"Name", kColChar, 10, 0}, {"Count", kColInteger, 4, 0}});
    MemTable() {
        file.driverType = kDriverMemory;
        file.columnCount = 2;
        // The text cell gets its room for 10 characters here, before the first Set writes into it.
        AllocValueString(10, &cols[0].cell, nullptr);
        EXPECT_TRUE(MemRowsInit(&file));
    }
    ~MemTable() {
        MemRowsFree(&file);
        ColumnDescsFree(cols, 2);
    }
    void Set(const char* name, int count) {
        SetText(cols[0], name);
        cols[1].cell.lng = count;
    }
    MemRowList* list() const { return MemRowsOf(&file); }
};

}  // namespace

TEST(MemRows, NextRowIdFollowsTheLargestAppendedId) {
    MemTable t;
    EXPECT_EQ(t.list()->nextRowId, 0);
    for (int id = 1; id <= 3; ++id) {
        t.Set("row", id);
        ASSERT_TRUE(MemRowAppend(&t.file, id, t.cols));
    }
    EXPECT_EQ(t.list()->nextRowId, 4);
    // Ids may leave gaps: after 10 the next id is 11, although only four rows exist.
    ASSERT_TRUE(MemRowAppend(&t.file, 10, t.cols));
    EXPECT_EQ(t.list()->nextRowId, 11);
    ASSERT_TRUE(MemRowAppend(&t.file, 5, t.cols));
    // The n-th node counts in append order, not by id.
    MemRowNode* node = nullptr;
    ASSERT_TRUE(MemRowNth(t.list(), 4, &node));
    EXPECT_EQ(node->rowId, 10);
    ASSERT_TRUE(MemRowNth(t.list(), 5, &node));
    EXPECT_EQ(node->rowId, 5);
    // Positions run from 1 to the number of nodes, so 6 and 0 both lie outside a list of five.
    EXPECT_FALSE(MemRowNth(t.list(), 6, &node));
    EXPECT_FALSE(MemRowNth(t.list(), 0, &node));
}

TEST(MemRows, FindOnAnEmptyListAnswersNotFound) {
    MemTable t;
    // Starts as a non-null dummy that is never followed, so the null afterwards shows that a
    // failed find clears the result.
    MemRowNode* node = reinterpret_cast<MemRowNode*>(1);
    EXPECT_FALSE(MemRowFind(t.list(), 0, &node));
    EXPECT_EQ(node, nullptr);
    EXPECT_FALSE(MemRowRead(&t.file, 0, t.cols));
    EXPECT_FALSE(MemRowFind(nullptr, 1, &node));
}

TEST(MemRows, ReadWriteKeepACopyOfTheValues) {
    MemTable t;
    t.Set("alpha", 1);
    ASSERT_TRUE(MemRowAppend(&t.file, 7, t.cols));
    t.Set("beta", 2);
    ASSERT_TRUE(MemRowAppend(&t.file, 8, t.cols));
    // Changing the columns afterwards does not change the stored rows.
    t.Set("gamma", 3);
    ASSERT_TRUE(MemRowRead(&t.file, 7, t.cols));
    EXPECT_STREQ(ValueText(&t.cols[0].cell), "alpha");
    EXPECT_EQ(t.cols[1].cell.lng, 1);
    // A successful read also makes the row the current one.
    EXPECT_EQ(t.file.currentRow, 7);

    // Longer than the text stored before, so the write has to cope with a value that grows.
    t.Set("a longer!", 42);
    ASSERT_TRUE(MemRowWrite(&t.file, 8, t.cols));
    // The cells are emptied first, so the values checked next can only come from the row.
    t.Set("", 0);
    ASSERT_TRUE(MemRowRead(&t.file, 8, t.cols));
    EXPECT_STREQ(ValueText(&t.cols[0].cell), "a longer!");
    EXPECT_EQ(t.cols[1].cell.lng, 42);
    // Writing a row that is not there fails and adds none.
    EXPECT_FALSE(MemRowWrite(&t.file, 9, t.cols));
    // Two rows were appended, so a third node would mean that the failed write had added one. The
    // node pointer may be null when just the answer matters.
    EXPECT_FALSE(MemRowNth(t.list(), 3, nullptr));
}

TEST(MemRows, DeleteKeepsANodeThatStillHoldsItsObject) {
    MemTable t;
    t.Set("one", 1);
    ASSERT_TRUE(MemRowAppend(&t.file, 1, t.cols));
    t.Set("two", 2);
    ASSERT_TRUE(MemRowAppend(&t.file, 2, t.cols));
    MemRowNode* node = nullptr;
    ASSERT_TRUE(MemRowFind(t.list(), 1, &node));
    // The kind alone marks the node as holding an object; no geometry is set behind it.
    node->object.kind = kObjPoint;

    ASSERT_TRUE(MemRowDelete(&t.file, 1));
    ASSERT_TRUE(MemRowFind(t.list(), 1, &node));
    // The values are gone but the node stays in the list, so a find succeeds while a read fails.
    EXPECT_EQ(node->values, nullptr);
    EXPECT_EQ(node->object.kind, kObjPoint);
    EXPECT_FALSE(MemRowRead(&t.file, 1, t.cols));

    // Without an object the node goes; a missing row counts as deleted.
    ASSERT_TRUE(MemRowDelete(&t.file, 2));
    EXPECT_FALSE(MemRowFind(t.list(), 2, &node));
    // The removed node was the last one, so the list's end must move back to the remaining node.
    EXPECT_EQ(t.list()->last, t.list()->first);
    EXPECT_TRUE(MemRowDelete(&t.file, 99));
    node = t.list()->first;
    // The hand-set kind is cleared again before the destructor frees the rows, so the free meets
    // no object that was never built.
    node->object.kind = kObjNone;
}

TEST(MemRows, TheDriverSwitchReachesTheMemoryRows) {
    BaseFileRec file{};
    ColumnDesc* cols = MakeColumns({{"N", kColInteger, 4, 0}});
    ASSERT_TRUE(BaseFileCreate(0, nullptr, 0, 1, &file, kDriverMemory, 1, cols, nullptr, 0));
    for (int row = 1; row <= 3; ++row) {
        cols[0].cell.lng = row * 10;
        // The append takes the row by address, so it gets a copy and cannot disturb the loop
        // counter.
        std::int32_t r = row;
        ASSERT_TRUE(BaseFileAppendRow(&file, cols, &r));
    }
    EXPECT_EQ(file.rowCount, 3);
    ASSERT_TRUE(BaseFileDeleteRow(&file, 2));
    // Deleting row 2 does not renumber the others: row 3 is still read under its own id.
    EXPECT_FALSE(BaseFileReadRow(&file, cols, 2, nullptr));
    ASSERT_TRUE(BaseFileReadRow(&file, cols, 3, nullptr));
    EXPECT_EQ(cols[0].cell.lng, 30);
    BaseFileFreeStructure(&file, cols);
    EXPECT_EQ(MemRowsOf(&file), nullptr);
    ColumnDescsFree(cols, 1);
}
