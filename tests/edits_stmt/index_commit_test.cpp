// Commits of tables whose column index was made before the table had rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"

namespace {

// Edits and commits a small table that has an index on Id, then checks that rows and index agree.
// The tests create, close and reopen Towns through RunText, change cells with SetColumn, and read
// the result in two ways: Ids walks the rows in order, while Select statements look up single keys
// and leave their matches in Found. Changes stay pending until Commit Table, so the checks of
// stored results come after it. Two tests also cover the text of the definition file, both as
// written and as read.
class IndexCommit : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("indexcommit");
        for (const char* ext : {".tab", ".dat", ".ind", ".TAB", ".DAT", ".IND"})
            std::remove((dir_ + "/towns" + ext).c_str());
        ErrClear();
    }
    void TearDown() override {
        RunText("Close All");
        ErrClear();
    }
    // The Id column read in row order, and the ids an indexed search finds.
    std::vector<int> Ids() {
        std::vector<int> out;
        TableRec* t = OrvTestFindTable("Towns");
        EXPECT_NE(t, nullptr);
        if (!t || !AcquireTable(t)) return out;
        for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
            std::int16_t end = 0;
            // A deleted row still counts in the row numbering but is not fetched, so it is left
            // out of the list.
            if (FetchRow(t, kFetchRow, r, nullptr, nullptr, &end))
                out.push_back(static_cast<int>(t->bases[0]->columns[0].cell.lng));
        }
        ReleaseTable(t);
        return out;
    }
    // Sets an integer column of one row, as the browser's edit of a cell does.
    bool SetColumn(std::int32_t row, int column, int value) {
        TableRec* t = OrvTestFindTable("Towns");
        if (!t) return false;
        // Zeroed first, so the fields not set here are 0. The type and the lng member of the value
        // must agree, since the type tells which member holds the number.
        ColumnAssignment node{};
        node.column = column;
        node.valueKind = kAssignLiteral;
        node.value.type = kValInteger;
        node.value.lng = value;
        return TableUpdateRows(t, t->bases[0], &node, row, 1, 0) != 0;
    }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(IndexCommit, AnIndexMadeOnAnEmptyTableTakesLaterCommitsAfterAReopen) {
    const std::string path = Quote(dir_ + "/towns");
    ASSERT_EQ(RunText("Create Table Towns (Id Integer, Name Char(10)) File " + path +
                      " Create Index On Towns (Id)"
                      " Insert Into Towns Values (1, \"Ayr\")"
                      " Insert Into Towns Values (2, \"Troon\")"
                      " Insert Into Towns Values (3, \"Irvine\")"
                      " Commit Table Towns Close Table Towns"),
              1)
        << OrvTestQueuedIds();
    // The reopen makes the later edits work on the index as it was stored in the files.
    ASSERT_EQ(RunText("Open Table " + path), 1) << OrvTestQueuedIds();
    ASSERT_TRUE(SetColumn(2, 0, 20)) << OrvTestQueuedIds();
    ASSERT_TRUE(TableDeleteRow(OrvTestFindTable("Towns"), 1, 0, 3)) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Insert Into Towns Values (4, \"Largs\") Commit Table Towns"), 1) << OrvTestQueuedIds();
    // Row 2 was changed to 20, row 1 deleted and 4 inserted, and the remaining rows keep their
    // order.
    EXPECT_EQ(Ids(), (std::vector<int>{20, 3, 4}));
    // The index keeps up: each key is found, the old ones are gone.
    for (int id : {20, 3, 4}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(RunText("Select * From Towns Where Id = " + std::to_string(id) + " Into Found"), 1)
            << OrvTestQueuedIds();
        TableRec* found = OrvTestFindTable("Found");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(TableRowCount(found), 1);
    }
    // Id 1 went with the deleted row and id 2 was overwritten by 20. A key left behind in the
    // index would show here as a row found.
    for (int id : {1, 2}) {
        ASSERT_EQ(RunText("Select * From Towns Where Id = " + std::to_string(id) + " Into Found"), 1);
        EXPECT_EQ(TableRowCount(OrvTestFindTable("Found")), 0);
    }
    // And again after another reopen.
    ASSERT_EQ(RunText("Close All Open Table " + path), 1) << OrvTestQueuedIds();
    // Row 1 is deleted but keeps its number after the reopen, so row 3 is still the town of id 3.
    // Had the rows been renumbered, row 3 would be id 4 and the list below would read 20, 3, 30.
    ASSERT_TRUE(SetColumn(3, 0, 30)) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Commit Table Towns"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Ids(), (std::vector<int>{20, 30, 4}));
    ASSERT_EQ(RunText("Select * From Towns Where Id = 30 Into Found"), 1);
    EXPECT_EQ(TableRowCount(OrvTestFindTable("Found")), 1);
}

TEST_F(IndexCommit, AReopenedTableKeepsTheFormOfItsDefinition) {
    const std::string path = Quote(dir_ + "/towns");
    ASSERT_EQ(
        RunText("Create Table Towns (Id Integer, Name Char(10)) File " + path +
                " Close Table Towns Open Table " + path + " Create Index On Towns (Id) Close Table Towns"),
        1)
        << OrvTestQueuedIds();
    // Opened in binary mode so the carriage returns arrive unchanged. The two lines take 8 + 14 =
    // 22 bytes, and a shorter file would leave zeros in head and fail the comparison.
    std::FILE* f = std::fopen((dir_ + "/towns.TAB").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char head[32] = {};
    std::fread(head, 1, 22, f);
    std::fclose(f);
    EXPECT_EQ(std::string(head, 22), "!table\r\n!version 300\r\n");
}

TEST_F(IndexCommit, AnOldFormDefinitionBindsItsIndexToTheIndexFile) {
    const std::string path = Quote(dir_ + "/towns");
    // Builds the data and index files in the usual way, so that only the definition has to be
    // replaced by hand once the table is closed.
    ASSERT_EQ(RunText("Create Table Towns (Id Integer, Name Char(10)) File " + path +
                      " Create Index On Towns (Id)"
                      " Insert Into Towns Values (1, \"Ayr\") Insert Into Towns Values (2, \"Troon\")"
                      " Commit Table Towns Close Table Towns"),
              1)
        << OrvTestQueuedIds();
    // The same table described in the older form.
    WriteFile(dir_ + "/towns.TAB",
              "!table\n!version 100\nFORMAT: NATIVE Charset ANSI\nFIELDS: 2\n"
              "    Id Integer Index 1\n    Name Char (10)\n");
    ASSERT_EQ(RunText("Open Table " + path), 1) << OrvTestQueuedIds();
    ASSERT_TRUE(SetColumn(1, 0, 10)) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Insert Into Towns Values (3, \"Irvine\") Commit Table Towns"), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Ids(), (std::vector<int>{10, 2, 3}));
    for (int id : {10, 2, 3}) {
        SCOPED_TRACE(id);
        // Key 10 replaced 1 and key 3 is new, so finding both shows that the commit wrote to the
        // index named by Index 1 in the older definition.
        ASSERT_EQ(RunText("Select * From Towns Where Id = " + std::to_string(id) + " Into Found"), 1);
        EXPECT_EQ(TableRowCount(OrvTestFindTable("Found")), 1);
    }
    // An index number the index file does not have is refused at the open.
    RunText("Close All");
    // Only one index was created, so number 7 has no counterpart in the index file. The table was
    // closed first, so the open below reads this new text.
    WriteFile(dir_ + "/towns.TAB",
              "!table\n!version 100\nFORMAT: NATIVE Charset ANSI\nFIELDS: 2\n"
              "    Id Integer Index 7\n    Name Char (10)\n");
    ErrClear();
    EXPECT_EQ(RunText("Open Table " + path), 0);
    EXPECT_TRUE(ErrIsQueued(501)) << OrvTestQueuedIds();
}

}  // namespace
