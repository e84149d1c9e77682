// Deleting the selected rows or their objects, and the passes over many rows.
#include "tables/rowpass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "tables/hooks.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"

namespace {

// Deletes rows or their objects, through a selection and by row range, and lists what remains. The
// fixture replaces one table hook with a function that returns this global, so a test chooses the
// selection by assigning the name of a query table, or none with null. Rows then fetches Sites row
// by row, marking rows that have lost their object.
const char* gSelection = nullptr;

class RowPass : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("rowpass");
        for (const char* ext : {".TAB", ".DAT", ".MAP", ".ID"}) std::remove((dir_ + "/sites" + ext).c_str());
        ErrClear();
        std::string rows;
        // N equals the row number, so an expected list of N values shows directly which rows are
        // gone.
        for (int i = 1; i <= 6; ++i)
            rows += " Insert Into Sites (N, Obj) Values (" + std::to_string(i) + ", CreatePoint(" +
                    std::to_string(i) + ", 1))";
        ASSERT_EQ(RunText("Create Table Sites (N Integer) File " + Quote(dir_ + "/sites") +
                          " Create Map For Sites CoordSys Earth Projection 1, 104" + rows +
                          " Commit Table Sites Create Table Plain (N Integer) File " +
                          Quote(dir_ + "/plain") + " Insert Into Plain (N) Values (1)"),
                  1)
            << OrvTestQueuedIds();
        // The old hooks are copied before the change, and only the selection is replaced. The
        // lambda captures nothing, which lets it serve as a plain function pointer.
        savedEngine_ = *TablesGetHooks();
        TablesHooks hooks = savedEngine_;
        hooks.selectionAlias = []() -> const char* { return gSelection; };
        TablesSetHooks(&hooks);
        gSelection = nullptr;
    }
    void TearDown() override {
        TablesSetHooks(&savedEngine_);
        RunText("Close All");
        ErrClear();
    }
    // "n" for a row with its object, "n-" without, per row that is there.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        TableRec* t = OrvTestFindTable("Sites");
        if (!t || !AcquireTable(t)) return out;
        for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
            std::int16_t end = 0;
            // The row has to be fetched first: both the object test and the cell read below refer
            // to the current row.
            if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, &end)) continue;
            char kind[32] = {};
            bool object = ObjectRefValid(t->bases[0], kind, sizeof kind, nullptr);
            out.push_back(std::to_string(t->bases[0]->columns[0].cell.lng) + (object ? "" : "-"));
        }
        ReleaseTable(t);
        return out;
    }
    std::string dir_;
    TablesHooks savedEngine_{};
    QueuedErrors q_;
};

}  // namespace

TEST_F(RowPass, WithoutASelectionNothingIsDeleted) {
    // Having no selection counts as success, not as an error.
    EXPECT_EQ(TableDeleteSelectedRows(0), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(RowPass, TheSelectedRowsOrTheirObjectsGoAsOneChange) {
    ASSERT_EQ(RunText("Select * From Sites Where N In (2, 5) Into Picked"), 1) << OrvTestQueuedIds();
    gSelection = "Picked";
    // With 1 only the objects of rows 2 and 5 go and the rows stay; the call with 0 then takes the
    // rows, using the same selection.
    ASSERT_EQ(TableDeleteSelectedRows(1), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1", "2-", "3", "4", "5-", "6"}));
    ASSERT_EQ(TableDeleteSelectedRows(0), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1", "3", "4", "6"}));
    // Pending edits of the table: a rollback brings every row back.
    EXPECT_TRUE(TableHasPendingEdit(OrvTestFindTable("Sites")));
    ASSERT_EQ(RunText("Rollback Table Sites"), 1);
    // The rows return with their objects, "2" and not "2-", so the rollback undoes both steps.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(RowPass, ObjectsOfATableWithoutThemAndReadOnlyTablesAreRefused) {
    ASSERT_EQ(RunText("Select * From Plain Into PlainPick"), 1) << OrvTestQueuedIds();
    gSelection = "PlainPick";
    EXPECT_EQ(TableDeleteSelectedRows(1), 0);
    EXPECT_TRUE(ErrIsQueued(500)) << OrvTestQueuedIds();
    ErrClear();
    BaseTableRec* sites = OrvTestFindTable("Sites")->bases[0];
    // The flag is set on the open table itself and cleared again, since the deletions below need
    // it writable.
    sites->readOnly = 1;
    EXPECT_EQ(TableDeleteRows(sites, 0, 3), 0);
    EXPECT_TRUE(ErrIsQueued(438)) << OrvTestQueuedIds();
    sites->readOnly = 0;
    ErrClear();
    // Equal bounds delete a single row.
    ASSERT_EQ(TableDeleteRows(sites, 3, 3), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1", "2", "4", "5", "6"}));
    // A first row of 0 means the whole table: the 3 sets no limit, and rows 4 to 6 go too.
    ASSERT_EQ(TableDeleteRows(sites, 0, 3), 1) << OrvTestQueuedIds();
    EXPECT_TRUE(Rows().empty());
}
