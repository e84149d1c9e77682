// What the dialogs' shared helpers compute without a dialog: numbers read
// from and written to controls, placement, list positions and button states,
// picker entries, and the statement texts the dialogs build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/browseropts.h"
#include "commands/dlgvalues.h"
#include "commands/listpair.h"
#include "commands/ownerlist.h"
#include "commands/tablefacts.h"
#include "commands/updcol.h"
#include "commands/winpickers.h"
#include "core/messages.h"
#include "kestrel/kwids.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

TEST(DialogValues, NumbersFromText) {
    // Starts at a value that none of the accepted texts gives, so a result left unwritten would
    // show.
    std::int32_t l = -1;
    EXPECT_TRUE(DlgTextToLong("42", &l));
    EXPECT_EQ(l, 42);
    // Blanks on both sides of the number are passed over.
    EXPECT_TRUE(DlgTextToLong(" -7 ", &l));
    EXPECT_EQ(l, -7);
    l = 5;
    EXPECT_FALSE(DlgTextToLong("four", &l));
    EXPECT_EQ(l, 5);  // untouched
    double d = 0;
    EXPECT_TRUE(DlgTextToDouble("2.5", &d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    // Empty text is a failure, not zero.
    EXPECT_FALSE(DlgTextToDouble("", &d));
    std::int16_t s = 0;
    EXPECT_TRUE(DlgTextToShort("300", &s));
    EXPECT_EQ(s, 300);
}

// Checks that the writers produce what the readers accept, without fixing the written form itself.
TEST(DialogValues, NumbersToTextAndBack) {
    for (std::int32_t v : {0, 7, -12, 123456}) {
        std::int32_t back = 0;
        ASSERT_TRUE(DlgTextToLong(DlgIntText(v).c_str(), &back)) << v;
        EXPECT_EQ(back, v);
    }
    for (double v : {0.5, -3.25, 1000.0}) {
        double back = 0;
        ASSERT_TRUE(DlgTextToDouble(DlgDoubleText(v).c_str(), &back)) << v;
        EXPECT_DOUBLE_EQ(back, v);
    }
}

// Both ends belong to the range, and the slack is less than the 0.001 by which the last two miss.
TEST(DialogValues, RangeAllowsRounding) {
    EXPECT_TRUE(DlgDoubleWithin(1.0, 1.0, 2.0));
    EXPECT_TRUE(DlgDoubleWithin(2.0, 1.0, 2.0));
    EXPECT_TRUE(DlgDoubleWithin(2.0 + 1e-17, 1.0, 2.0));
    EXPECT_FALSE(DlgDoubleWithin(2.001, 1.0, 2.0));
    EXPECT_FALSE(DlgDoubleWithin(0.999, 1.0, 2.0));
}

// One cell serves all the conversions, so 0 after "F" shows that the earlier 1 was overwritten.
// Both a whole word and a single letter do for a logical.
TEST(DialogValues, TypedValues) {
    ValueCell cell{};
    ASSERT_TRUE(DlgTextToTypedValue("yes", kValLogical, &cell));
    EXPECT_EQ(cell.logical, 1);
    ASSERT_TRUE(DlgTextToTypedValue("F", kValLogical, &cell));
    EXPECT_EQ(cell.logical, 0);
    ASSERT_TRUE(DlgTextToTypedValue("12", kValInteger, &cell));
    EXPECT_EQ(cell.type, kValInteger);
    EXPECT_EQ(cell.lng, 12);
    EXPECT_FALSE(DlgTextToTypedValue("x", kValFloat, &cell));
}

TEST(DialogValues, CentredOverTheParentAndKeptOnScreen) {
    int left = 0, top = 0;
    // The rectangles are left, top, width, height. Across, half the spare width: 100 + (600 - 200)
    // / 2 = 300. Down, two fifths of the spare height, so the dialog sits a little above the
    // middle: 100 + 200 = 300.
    WinCenterPlace({0, 0, 200, 100}, {100, 100, 600, 600}, 1000, 800, &left, &top);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 100 + 2 * 500 / 5);
    // Off the right and bottom edges: pushed back.
    WinCenterPlace({0, 0, 200, 100}, {900, 750, 200, 100}, 1000, 800, &left, &top);
    // The dialog is as large as its parent and would start at 900, 750; 1000 - 200 and 800 - 100
    // are the last places where it fits.
    EXPECT_EQ(left, 800);
    EXPECT_EQ(top, 700);
    // Wider than the screen: at the left edge.
    WinCenterPlace({0, 0, 1200, 100}, {0, 0, 1000, 800}, 1000, 800, &left, &top);
    // Centring gives (1000 - 1200) / 2 = -100, and fitting the right edge would give -200; the
    // left edge wins, so the dialog's start stays visible.
    EXPECT_EQ(left, 0);
}

TEST(DialogValues, TabStopNumbers) {
    int n[20];
    ASSERT_EQ(DlgTabStopNumbers("10;40;95", n, 20), 3);
    EXPECT_EQ(n[0], 10);
    EXPECT_EQ(n[1], 40);
    EXPECT_EQ(n[2], 95);
    EXPECT_EQ(DlgTabStopNumbers("", n, 20), 0);
    // The last argument is the room in the array: the third number is dropped and the count is of
    // those stored.
    EXPECT_EQ(DlgTabStopNumbers("1;2;3", n, 2), 2);
}

// The position is that of the first larger entry: 2 goes before the 3, at index 1. With none
// larger, or no data at all, -1 means append.
TEST(ListPair, InsertPositionsKeepDataOrder) {
    const std::vector<std::int32_t> data = {1, 3, 5};
    EXPECT_EQ(ListInsertPosOf(data, 0), 0);
    EXPECT_EQ(ListInsertPosOf(data, 2), 1);
    EXPECT_EQ(ListInsertPosOf(data, 4), 2);
    EXPECT_EQ(ListInsertPosOf(data, 6), -1);  // at the end
    EXPECT_EQ(ListInsertPosOf({}, 3), -1);
}

TEST(ListPair, ButtonStates) {
    // Two chosen, the second selected: Up only.
    ListPairEnabled e = ListPairButtonStates(0, 2, 1, 1, 10);
    EXPECT_FALSE(e.add);
    EXPECT_TRUE(e.remove);
    EXPECT_TRUE(e.up);
    EXPECT_FALSE(e.down);
    EXPECT_TRUE(e.source);
    // Room for one more: adding two is refused; a full list greys its source.
    e = ListPairButtonStates(2, 9, 0, -1, 10);
    // 9 + 2 is over the limit of 10, so the whole addition is refused, not cut to one; a single
    // entry just fits. Remove is off because nothing among the chosen is selected.
    EXPECT_FALSE(e.add);
    EXPECT_FALSE(e.remove);
    e = ListPairButtonStates(1, 9, 0, -1, 10);
    EXPECT_TRUE(e.add);
    e = ListPairButtonStates(0, 10, 2, 0, 10);
    EXPECT_FALSE(e.source);
    EXPECT_FALSE(e.up);
    EXPECT_FALSE(e.down);  // two selected
}

TEST(Pickers, ExtrasFollowASeparator) {
    std::vector<std::string> list = {"Towns"};
    PickerAddExtras(&list, kPickAll | kPickExpression);
    // The one table, the separator, then one entry for each of the two flags.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], "(-");
    EXPECT_EQ(list[2], "*");
    EXPECT_EQ(list[3], LoadResString(kStrPickerExpression));
    std::vector<std::string> empty;
    PickerAddExtras(&empty, kPickNoneEntry);
    // With nothing above it the extra entry gets no separator, so a list does not open with a
    // line.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], LoadResString(kStrPickerNone));
    EXPECT_EQ(PickerTopEntry(0), "");
    EXPECT_EQ(PickerTopEntry(kPickTopEntry), LoadResString(kStrPickerNewTable));
}

// The aggregate and relation words are the language's keyword texts.
TEST(UpdateColumn, ValueTexts) {
    // No aggregate gives the bare column. The second column is used by the weighted average, and a
    // count without a column becomes Count(*).
    EXPECT_EQ(UpdColValueText("Pop", "", 0, 0), "Pop");
    EXPECT_EQ(UpdColValueText("Pop", "", kKwSum, 0), "sum(Pop)");
    EXPECT_EQ(UpdColValueText("Income", "Pop", kKwWtavg, 0), "wtavg(Income, Pop)");
    EXPECT_EQ(UpdColValueText("Pop", "", kKwSum, 1), "proportion sum(Pop)");
    EXPECT_EQ(UpdColValueText("", "", kKwCount, 0), "Count(*)");
}

TEST(UpdateColumn, AggregateNames) {
    // The 7 shows that the flag is written for a plain value too, not just when the word
    // Proportion is found.
    std::int16_t proportion = 7;
    EXPECT_EQ(UpdColParseAggregate("Value", &proportion), 0);
    EXPECT_EQ(proportion, 0);
    EXPECT_EQ(UpdColParseAggregate("sum", &proportion), kKwSum);
    EXPECT_EQ(UpdColParseAggregate("Proportion Avg", &proportion), kKwAvg);
    EXPECT_EQ(proportion, 1);
    // An unknown name is -1, kept apart from 0, which stands for the plain value.
    EXPECT_EQ(UpdColParseAggregate("Median", &proportion), -1);
}

TEST(UpdateColumn, AggregateItems) {
    // The second argument lets in the aggregates that need numbers; without it Count is left. The
    // first, when set, drops the plain Value.
    EXPECT_EQ(UpdColAggregateItems(0, 1), "Value;Sum;Min;Max;Avg;Count;WtAvg");
    EXPECT_EQ(UpdColAggregateItems(0, 0), "Value;Count");
    EXPECT_EQ(UpdColAggregateItems(1, 0), "Count");
}

TEST(UpdateColumn, UpdateStatementOfOneTable) {
    UpdateColumnState s;
    std::strcpy(s.targetName, "Towns");
    std::strcpy(s.column, "Density");
    std::strcpy(s.value, "Pop / Area");
    // The value goes in as typed, so an expression will do there; the column has to be a single
    // name.
    EXPECT_EQ(UpdColUpdateText(&s), "Update Towns Set Density = Pop / Area");
    std::strcpy(s.column, "two words");
    EXPECT_EQ(UpdColUpdateText(&s), "");  // not a name statement text can carry
}

TEST(UpdateColumn, AddColumnOfAnExistingColumnByEqualColumns) {
    UpdateColumnState s;
    std::strcpy(s.targetName, "Towns");
    std::strcpy(s.sourceName, "Counties");
    std::strcpy(s.column, "Total");
    std::strcpy(s.value, "Pop");
    s.aggregate = kKwSum;
    s.join.relation = 1;
    // Columns count from 0 here but from 1 in the statement: 1 becomes COL2 and 0 becomes COL1.
    s.join.firstColumn = 1;
    s.join.secondColumn = 0;
    EXPECT_EQ(UpdColAddColumnText(&s),
              "Add Column Towns(Total) From Counties Set To sum(Pop) Where COL2 = COL1");
    // A relation between objects is written as its keyword, and the column numbers still set are
    // ignored.
    s.join.relation = 4;
    EXPECT_EQ(UpdColAddColumnText(&s),
              "Add Column Towns(Total) From Counties Set To sum(Pop) Where intersects");
}

TEST(Statements, BrowserGridAndWorkspaceDocument) {
    EXPECT_EQ(BrowserGridStatement(12, 1), "Set Browse Window 12 Grid On");
    EXPECT_EQ(BrowserGridStatement(3, 0), "Set Browse Window 3 Grid Off");
    // The path is quoted because it may hold blanks. With no windows there is no statement, even
    // when a default and a path are given.
    EXPECT_EQ(OvwWindowsStatement({4, 9}, 9, "/tmp/a b.ovw"),
              "Save OVW Window (4,9) Default 9 As \"/tmp/a b.ovw\"");
    EXPECT_EQ(OvwWindowsStatement({}, 0, "x"), "");
}

}  // namespace

namespace {

TEST(OwnerList, ItemTextCarriesItsCells) {
    OwnerListCell cells[2];
    OwnerListCellsInit(cells, 2);
    OwnerListCellSetEnabled(&cells[0], 1);
    OwnerListCellSetChecked(&cells[0], 1);
    OwnerListCellSetPlain(&cells[1], 0);
    char item[64];
    OwnerListItemText(item, sizeof item, cells, 2, "Towns\tVisible");
    // The item opens with a byte for the number of cells, followed by three bytes a cell and then
    // the text. That strlen reaches the end shows that no cell byte is zero, which would cut the
    // item short as a C string.
    EXPECT_EQ(item[0], 2);
    EXPECT_EQ(std::strlen(item), 1u + 6u + std::strlen("Towns\tVisible"));
    OwnerListCell back[4];
    std::string text;
    ASSERT_EQ(OwnerListParseItem(item, back, 4, &text), 2);
    EXPECT_TRUE(OwnerListCellEnabled(&back[0]));
    EXPECT_EQ(back[0].checked, 1);
    EXPECT_FALSE(OwnerListCellEnabled(&back[1]));
    // The plain value set as 0 comes back as 2, so do not compare it with what was set.
    EXPECT_EQ(back[1].plain, 2);
    EXPECT_EQ(text, "Towns\tVisible");
    // A short buffer keeps the cells that fit and cuts the text.
    char small[8];
    // 1 + 2 * 3 bytes fill seven of the eight and the terminator takes the last, so nothing of the
    // text is left.
    OwnerListItemText(small, sizeof small, cells, 2, "Towns");
    EXPECT_EQ(small[0], 2);
    EXPECT_EQ(small[7], '\0');
    // An item without a leading count is all text: the P is not read as a number of cells.
    EXPECT_EQ(OwnerListParseItem("Plain", back, 4, &text), 0);
    EXPECT_EQ(text, "Plain");
}

TEST(OwnerList, CellsAndHits) {
    OwnerListLayout l;
    l.rowHeight = 16;
    l.cellOffset = 100;  // dialog units: 200 pixels at 8 per 4
    l.cellSpacing = 20;
    l.charWidth = 8;
    EXPECT_EQ(OwnerListTextEnd(l), 200);
    OwnerListBox b = OwnerListCellBox(l, 1, 0);
    // Row 1 spans 16 to 32, and the box keeps one pixel free above and below: 17 to 31.
    EXPECT_EQ(b.bottom - b.top, 14);
    EXPECT_EQ(b.top, 17);
    // The first cell's centre lies half a spacing past the offset, (100 + 10) dialog units, at two
    // pixels each.
    EXPECT_EQ((b.left + b.right) / 2, (10 + 100) * 2);
    // After the point come the first row in view, the number of rows and the number of cells.
    // Visible row 1 with row 5 on top is row 6.
    OwnerListHit hit = OwnerListHitTest(l, (b.left + b.right) / 2, b.top + 3, 5, 20, 2);
    EXPECT_EQ(hit.visibleRow, 1);
    EXPECT_EQ(hit.row, 6);
    EXPECT_EQ(hit.cell, 0);
    hit = OwnerListHitTest(l, 20, 20, 5, 20, 2);
    EXPECT_EQ(hit.row, 6);
    // Left of the cells, over the text: the row is hit but no cell.
    EXPECT_EQ(hit.cell, -1);
    // This point is on visible row 30, past the 20 rows there are.
    EXPECT_EQ(OwnerListHitTest(l, 20, 16 * 30, 0, 20, 2).row, -1);  // below the last row
}

TEST(OwnerList, DropTargets) {
    OwnerListLayout l;
    l.rowHeight = 10;
    std::vector<bool> none(8, false);
    // Upper half of row 2: after row 1; lower half: after row 2.
    EXPECT_EQ(OwnerListDropTarget(l, 22, 80, 0, none).target, 1);
    EXPECT_EQ(OwnerListDropTarget(l, 27, 80, 0, none).target, 2);
    EXPECT_EQ(OwnerListDropTarget(l, 27, 80, 0, none).lineY, 30);
    // Above the list the target is -1, before the first row, with the line at the very top.
    EXPECT_EQ(OwnerListDropTarget(l, -3, 80, 0, none).target, -1);
    EXPECT_EQ(OwnerListDropTarget(l, -3, 80, 0, none).lineY, 0);
    // Inside a selected block of rows 2..6: to its nearer end.
    std::vector<bool> block = {false, false, true, true, true, true, true, false};
    // Both answers are places where the block already lies, so a drop inside it moves nothing.
    EXPECT_EQ(OwnerListDropTarget(l, 37, 80, 0, block).target, 1);  // after row 3: two above, three below
    EXPECT_EQ(OwnerListDropTarget(l, 57, 80, 0, block).target, 6);  // after row 5: four above, one below
}

}  // namespace
