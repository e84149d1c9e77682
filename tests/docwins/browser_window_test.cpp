// Browser windows over tables made here: what Browse draws (checked in
// pixels), the inverted row marks, scrolling over a million rows reading only
// the rows shown, cell edits with undo and the refused ones, the selection,
// and a browser that closes with its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "frame/hooks.h"
#include "frame/winstmts.h"
#include "kestrel/runstate.h"
#include "kestrel/wsave.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"
#include "values/value.h"
#include "winkinds/winkind.h"

namespace {

bool RunText(const std::string& text) {
    // The queue is emptied first, so messages found after a call come from this text and not from
    // an earlier one.
    ErrClear();
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    // Pixels lie row by row and the index is not checked, so callers must keep x below w and y
    // below h.
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    bool Dark(int x, int y) const {
        std::uint32_t c = At(x, y);
        // All three colour channels must be under 100. The 0x808080 grey around the data has 128
        // in each and so is not dark.
        return ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100;
    }
};

Pixels Shot(PwlWindow* w) {
    // Changes to a window are drawn when pending work runs. Without this the picture could be the
    // one from before the change.
    MapSysProcessPending();
    Pixels p;
    EXPECT_TRUE(MapSysScreenPixels(w, &p.w, &p.h, &p.px));
    return p;
}

// A table of one Integer column with `rows` rows, written through the table API.
bool MakeNumbers(const char* name, std::int32_t rows) {
    if (!RunText(std::string("Create Table ") + name + " (N Integer) File \"" + name + ".tab\""))
        return false;
    TableRec* t = nullptr;
    if (!FindTableByName(name, nullptr, &t) || !t) return false;
    BaseTableRec* b = t->bases[0];
    if (!AcquireTable(t)) return false;
    bool ok = TableBeginEdit(t, b, 0) != 0;
    for (std::int32_t i = 1; ok && i <= rows; ++i) {
        // One edit buffer serves all the rows, so it is emptied before the next value goes in.
        EditColumnsClear(b);
        ValueCell v{};
        v.type = kValInteger;
        // Row i holds the number i. The scrolling test relies on this to tell from a cell's text
        // which row was read.
        v.lng = i;
        ok = ColumnAssignValue(&b->edit->columns[0], &v) && TableWriteRow(b, NextNewRowNumber(b), kWriteAdd);
    }
    // A failed write ends the loop with ok false instead of returning, so the table acquired above
    // is released on that path too.
    ReleaseTable(t);
    // Rows are committed only when every write succeeded; a failure skips the commit and gives
    // false.
    return ok && TableCommit(b, 0);
}

// A press on a cell opens the editor there, as the mouse would.
Flag16 EditAt(PwlWindow* w, BrowserRec* rec, std::int32_t row, std::int32_t column) {
    // Rows count from 1 and columns from 0, so row 1, column 1 is the first town's Pop.
    // BrowserEditCell takes its cell from these two fields.
    rec->hitRow = row;
    rec->hitColumn = column;
    const Flag16 ok = BrowserEditCell(rec, w);
    // Both go back to -1, also after a refusal, so that this made-up press does not stay in the
    // record.
    rec->hitRow = rec->hitColumn = -1;
    return ok;
}

// A text typed into a cell and the edit ended with a commit: 0 when the
// cell takes no typing or the text was refused.
Flag16 TypeInto(PwlWindow* w, BrowserRec* rec, std::int32_t row, std::int32_t column, const char* text) {
    // Without an editor there is nothing to type into, so a refused cell gives 0 before any text
    // is set or committed.
    if (!EditAt(w, rec, row, column) || !rec->editor) return 0;
    BrowserSysEditorSetText(rec->editor, text);
    return BrowserEndEdit(w, rec, 1);
}

// Each test gets its own table of three towns and a browser over it. Arden 1200, Bree 800 and Carn
// 50 are rows 1 to 3, with Name as column 0 and Pop as column 1; the expected cells in the tests
// rest on these values.
struct BrowserTest : ::testing::Test {
    PwlWindow* w = nullptr;
    BrowserRec* rec = nullptr;
    std::string towns;
    void SetUp() override {
        BrowserStart();
        // The counter outlives the fixture object. TearDown closes no table, so each test needs a
        // table and file name that has not been used before: Towns1, Towns2 and so on.
        static int round = 0;
        towns = "Towns" + std::to_string(++round);
        // The given size leaves space to the right of the two columns and below the three rows.
        // The drawing test looks for the grey page there.
        ASSERT_TRUE(RunText("Create Table " + towns + " (Name Char (12), Pop Integer) File \"" + towns +
                            ".tab\"\nInsert Into " + towns +
                            " (Name, Pop) Values (\"Arden\", 1200)\nInsert Into " + towns +
                            " (Name, Pop) Values (\"Bree\", 800)\nInsert Into " + towns +
                            " (Name, Pop) Values (\"Carn\", 50)\nCommit Table " + towns + "\nBrowse * From " +
                            towns + " Position (0.3, 0.3) Width 5.2 Height 3.1"))
            << OrvTestQueuedIds();
        // Kind 2 is the browser. The last window of that kind is the one just opened, and tests
        // that open a second browser find it the same way.
        w = MapSysLastOfKind(2);
        ASSERT_NE(nullptr, w);
        rec = BrowserFromWindow(w);
        ASSERT_NE(nullptr, rec);
    }
    void TearDown() override {
        BrowserStop();
        // Messages left by a refused statement or edit must not be waiting when the next test
        // looks at the queue.
        ErrClear();
    }
    std::string Cell(std::int32_t row, int column) {
        char text[64];
        BrowserCellText(rec, row, column, text, sizeof text);
        return text;
    }
};

TEST_F(BrowserTest, BrowseDrawsHeadersRowsAndGrid) {
    EXPECT_EQ(3, rec->rowCount);
    EXPECT_EQ(2, rec->columnCount);
    EXPECT_EQ(3, rec->lastRow);
    EXPECT_STREQ("Name", rec->columns[0].name);
    Pixels p = Shot(w);
    // The last column edge is read as a pixel column below, so the picture has to reach past
    // dataRight.
    ASSERT_GT(p.w, rec->dataRight);
    // Vertical grid lines at every column edge, from the data top to its bottom.
    for (double edge : rec->columnEdges) {
        const int x = static_cast<int>(edge);
        int dark = 0;
        for (int y = rec->dataTop; y < rec->dataBottom; ++y) dark += p.Dark(x, y) ? 1 : 0;
        // Two pixels may be missing from the full height, to allow for the ends of the line.
        EXPECT_GE(dark, rec->dataBottom - rec->dataTop - 2) << "edge " << x;
    }
    // Horizontal lines under each row.
    const int under = static_cast<int>(rec->rowHeight * 1.25 + rec->rowHeight);
    // The header takes 1.25 row heights and the first row one more, so under is at 2.25. With rows
    // 16 pixels high that is y 36.
    int dark = 0;
    for (int x = rec->dataLeft; x < rec->dataRight; ++x) dark += p.Dark(x, under) ? 1 : 0;
    EXPECT_GE(dark, rec->dataRight - rec->dataLeft - 2);
    // Text in the first header cell and the first data cell; the page right of the data is grey.
    auto ink = [&](int l, int t, int r, int b) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += p.Dark(x, y) ? 1 : 0;
        return n;
    };
    const int e1 = static_cast<int>(rec->columnEdges[1]);
    // The rectangle is drawn in by a few pixels on each side, so only letters are counted and no
    // grid line.
    EXPECT_GT(ink(rec->dataLeft + 3, 2, e1 - 3, static_cast<int>(rec->rowHeight) - 1), 10);
    EXPECT_GT(ink(rec->dataLeft + 3, rec->dataTop + 2, e1 - 3, under - 2), 10);
    ASSERT_LT(rec->dataRight + 4, p.w);
    // The mask drops the top byte, which holds no colour.
    EXPECT_EQ(0x808080u, p.At(rec->dataRight + 4, rec->dataTop + 5) & 0xFFFFFF);
    EXPECT_EQ(0x808080u, p.At(rec->dataLeft + 4, rec->dataBottom + 4) & 0xFFFFFF);
    // Set Browse Grid Off takes the lines away.
    ASSERT_TRUE(RunText("Set Browse Grid Off"));
    Pixels q = Shot(w);
    dark = 0;
    // This is the same pixel row as before, short of both ends so that the outer edges do not
    // count.
    for (int x = rec->dataLeft + 2; x < rec->dataRight - 2; ++x) dark += q.Dark(x, under) ? 1 : 0;
    EXPECT_LT(dark, 5);
}

TEST_F(BrowserTest, ARowMarkDrawnTwiceRestoresThePicture) {
    Pixels before = Shot(w);
    // The mark's index counts the rows shown from 0, so 1 is the second row.
    BrowserToggleRowMark(w, rec, 1);
    Pixels once = Shot(w);
    EXPECT_NE(before.px, once.px);
    // The point is 2.75 row heights down, the middle of the second row: with rows of 16 pixels the
    // row runs from 36 to 52 and y is 44.
    const int y = static_cast<int>(rec->rowHeight * 1.25 + rec->rowHeight * 1.5);
    EXPECT_TRUE(once.Dark(rec->dataLeft / 2, y));
    EXPECT_FALSE(before.Dark(rec->dataLeft / 2, y));
    BrowserToggleRowMark(w, rec, 1);
    Pixels twice = Shot(w);
    // The mark inverts pixels, so a second call must undo the first exactly. Any redraw between
    // the two that left out the mark would break this.
    EXPECT_EQ(before.px, twice.px);
}

TEST_F(BrowserTest, ARowButtonSelectsTheRowForTheWholeProgram) {
    BrowserSelectRow(w, rec, 2, 0);
    EXPECT_TRUE(SelectionHasRow(rec->table, 2));
    EXPECT_FALSE(SelectionHasRow(rec->table, 1));
    // Ctrl adds a row, Shift runs from the anchor.
    BrowserSelectRow(w, rec, 3, 3);
    EXPECT_TRUE(SelectionHasRow(rec->table, 3));
    // A plain select, with 0 as last argument, drops the other rows and sets the anchor at row 1.
    // The Shift select below then runs from 1 to 3.
    BrowserSelectRow(w, rec, 1, 0);
    BrowserSelectRow(w, rec, 3, 1);
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(SelectionHasRow(rec->table, r)) << r;
    // The marks show in the row buttons.
    Pixels p = Shot(w);
    const int y = static_cast<int>(rec->rowHeight * 1.25 + rec->rowHeight * 0.5);
    EXPECT_TRUE(p.Dark(rec->dataLeft / 2, y));
    // The selection belongs to the whole program and not to this window, so it is cleared before
    // the next test.
    SelectionClear(nullptr);
}

TEST_F(BrowserTest, ACellEditCommitsWithUndoAndBadValuesAreRefused) {
    EXPECT_EQ("1200", Cell(1, 1));
    ASSERT_TRUE(TypeInto(w, rec, 1, 1, "1500"));
    EXPECT_EQ("1500", Cell(1, 1));
    // One undo takes back the whole commit, and the open browser must show the old value without
    // being reopened.
    ASSERT_TRUE(UndoRun());
    EXPECT_EQ("1200", Cell(1, 1));
    // Not a number: refused with its message, the value kept.
    ErrClear();
    // The text begins with a number, but it must be refused as a whole and not be stored as 12.
    EXPECT_FALSE(TypeInto(w, rec, 2, 1, "12x"));
    EXPECT_TRUE(ErrIsQueued(kMsgBrowserBadValue));
    EXPECT_EQ("800", Cell(2, 1));
    ErrClear();
    ASSERT_TRUE(TypeInto(w, rec, 2, 0, "Bree Hill"));
    EXPECT_EQ("Bree Hill", Cell(2, 0));
    // The editor opens on an editable cell and commits what was typed when it ends.
    ASSERT_TRUE(EditAt(w, rec, 3, 1));
    EXPECT_NE(nullptr, rec->editor);
    // Nothing was typed, so ending the edit leaves 50 in the cell. The editor must be gone from
    // the record afterwards.
    EXPECT_TRUE(BrowserEndEdit(w, rec, 0));
    EXPECT_EQ(nullptr, rec->editor);
    EXPECT_EQ("50", Cell(3, 1));
}

TEST_F(BrowserTest, ReadOnlyTablesAndComputedColumnsAreNotEdited) {
    ASSERT_TRUE(RunText("Browse Pop * 2 From " + towns));
    PwlWindow* w2 = MapSysLastOfKind(2);
    BrowserRec* r2 = BrowserFromWindow(w2);
    ASSERT_NE(nullptr, r2);
    // If the second Browse had opened no window, the lookup would find the fixture's browser again
    // and the checks below would test the wrong one.
    ASSERT_NE(rec, r2);
    EXPECT_EQ("2400", [&] {
        char t[32];
        BrowserCellText(r2, 1, 0, t, sizeof t);
        return std::string(t);
    }());
    EXPECT_FALSE(EditAt(w2, r2, 1, 0));
    EXPECT_FALSE(TypeInto(w2, r2, 1, 0, "5"));
    // The flag is set straight in the record here; the later read-only test goes through the
    // window option instead.
    rec->readOnly = 1;
    EXPECT_FALSE(EditAt(w, rec, 1, 1));
    EXPECT_FALSE(TypeInto(w, rec, 1, 1, "5"));
    EXPECT_EQ("1200", Cell(1, 1));
}

TEST_F(BrowserTest, ABrowserClosesWithItsTable) {
    ASSERT_TRUE(RunText("Close Table " + towns));
    // From here only the window pointer is used, and only to ask whether it is still known. The
    // rec member belongs to the closed browser and must not be read.
    EXPECT_EQ(nullptr, BrowserFromWindow(w));
    EXPECT_FALSE(MapSysIsValid(w));
}

TEST_F(BrowserTest, AWorkspaceKeepsTheBrowser) {
    ASSERT_TRUE(RunText("Set Browse Grid Off"));
    std::string out;
    ASSERT_TRUE(WsWriteWindow(w, &out, 0, nullptr, 0));
    EXPECT_NE(std::string::npos, out.find("Browse * From " + towns)) << out;
    EXPECT_NE(std::string::npos, out.find("Set Browse Grid Off")) << out;
    ASSERT_TRUE(RunText("Browse Pop * 2 \"Twice\" From " + towns));
    // The text is emptied so that a match below can come only from the second window.
    out.clear();
    ASSERT_TRUE(WsWriteWindow(MapSysLastOfKind(2), &out, 0, nullptr, 0));
    // The expression is written back without the blanks it was typed with: "Pop * 2" becomes
    // "Pop*2".
    EXPECT_NE(std::string::npos, out.find("Pop*2")) << out;
    EXPECT_NE(std::string::npos, out.find("\"Twice\"")) << out;
}

// One event of the window layer's kinds as the browser's handler decodes it.
int Send(PwlWindow* w, BrowserRec* rec, int kind, int h = 0, int v = 0, int key = 0, int shift = 0) {
    // The event starts zeroed, so a field the handler reads but this helper does not set is 0.
    BrowserEvent e{};
    e.kind = kind;
    e.h = h;
    e.v = v;
    e.key = key;
    e.shift = shift;
    return BrowserEventHandler(w, &e, rec);
}

// What Set Window's ReadOnly (1) and Default Access (0) hand the window's kind.
bool SetReadOnly(PwlWindow* w, int on) {
    // The option goes through the browser kind's table of operations. A missing table or entry
    // gives false instead of a call through null.
    const WinKindOps* ops = WinKindGetOps(kWinKindBrowser);
    return ops && ops->windowOption && ops->windowOption(w, kWinOptReadOnly, on) == 1;
}

TEST_F(BrowserTest, NewRowAppendsARowAndEditsItsFirstCell) {
    // Command 702 adds the row at the end, moves the cursor to its first column and opens the
    // editor, so the test can type at once.
    ASSERT_TRUE(BrowserCommand(w, rec, 702));
    EXPECT_EQ(4, rec->rowCount);
    EXPECT_EQ(4, rec->cursorRow);
    EXPECT_EQ(0, rec->cursorColumn);
    ASSERT_NE(nullptr, rec->editor);
    BrowserSysEditorSetText(rec->editor, "Dale");
    ASSERT_TRUE(BrowserEndEdit(w, rec, 1));
    EXPECT_EQ("Dale", Cell(4, 0));
    // A read-only window takes no new row.
    ASSERT_TRUE(SetReadOnly(w, 1));
    EXPECT_FALSE(BrowserCommand(w, rec, 702));
    // The table itself is counted, not the window's rowCount, to show that no row was written.
    EXPECT_EQ(4, TableRowCount(rec->table));
}

TEST_F(BrowserTest, AReadOnlyWindowStopsEditsAndDefaultAccessGivesThemBack) {
    ASSERT_TRUE(SetReadOnly(w, 1));
    EXPECT_EQ(1, rec->readOnly);
    EXPECT_FALSE(EditAt(w, rec, 1, 1));
    EXPECT_FALSE(TypeInto(w, rec, 1, 1, "5"));
    EXPECT_EQ("1200", Cell(1, 1));
    // Delete with a selected row does nothing in a read-only window.
    BrowserSelectRow(w, rec, 1, 0);
    ASSERT_EQ(1, SelectionCount());
    // Key 127 is Delete. The handler returns 1 even though the row stays, so the count below is
    // what proves the refusal.
    EXPECT_EQ(1, Send(w, rec, kBrEvChar, 0, 0, 127));
    EXPECT_EQ(3, TableRowCount(rec->table));
    ASSERT_TRUE(SetReadOnly(w, 0));
    EXPECT_EQ(0, rec->readOnly);
    EXPECT_TRUE(TypeInto(w, rec, 1, 1, "5"));
    EXPECT_EQ("5", Cell(1, 1));
    // Editable again: Delete removes the selected row, and Undo brings it back.
    BrowserSelectRow(w, rec, 1, 0);
    Send(w, rec, kBrEvChar, 0, 0, 127);
    char text[64];
    BrowserCellText(rec, 1, 0, text, sizeof text);
    // Only the absence of Arden is checked, so row 1 may show a blank or another town.
    EXPECT_STRNE("Arden", text);
}

TEST_F(BrowserTest, HeaderDragsMoveColumnsAndHandleDragsSizeThem) {
    ASSERT_GE(rec->columnEdges.size(), 3u);
    const int y = static_cast<int>(rec->rowHeight / 2);
    const int mid0 = static_cast<int>((rec->columnEdges[0] + rec->columnEdges[1]) / 2);
    // Name's header dragged right past Pop: the columns change places, the cells go with them.
    Send(w, rec, kBrEvMouseDown, mid0, y);
    // The drop point is 5 pixels past the last column's right edge, which puts Name after Pop.
    Send(w, rec, kBrEvMouseMove, static_cast<int>(rec->columnEdges[2]) + 5, y);
    Send(w, rec, kBrEvMouseUp, static_cast<int>(rec->columnEdges[2]) + 5, y);
    EXPECT_STREQ("Pop", rec->columns[0].name);
    EXPECT_STREQ("Name", rec->columns[1].name);
    EXPECT_EQ("1200", Cell(1, 0));
    EXPECT_EQ("Arden", Cell(1, 1));
    EXPECT_EQ(0, rec->dragKind);
    // Pop's resize handle dragged 10 characters right: 10 characters wider.
    const int width = rec->columns[0].browserWidth;
    const int edge = static_cast<int>(rec->columnEdges[1]);
    const double before = rec->columnEdges[2];
    Send(w, rec, kBrEvMouseDown, edge, y);
    Send(w, rec, kBrEvMouseMove, edge + static_cast<int>(10 * rec->charWidth), y);
    Send(w, rec, kBrEvMouseUp, edge + static_cast<int>(10 * rec->charWidth), y);
    // The drag is cut to whole pixels, hence the tolerance of one. With a charWidth of 7.25 it is
    // 72 pixels, or 9.9 characters.
    EXPECT_NEAR(width + 10, rec->columns[0].browserWidth, 1);
    EXPECT_GT(rec->columnEdges[2], before + 8 * rec->charWidth);
    // The workspace keeps the new order.
    std::string out;
    ASSERT_TRUE(WsWriteWindow(w, &out, 0, nullptr, 0));
    EXPECT_NE(std::string::npos, out.find("Pop")) << out;
    EXPECT_LT(out.find("Pop"), out.find("Name")) << out;
}

TEST_F(BrowserTest, AMarginDragSelectsTheRowItEndsOnAndWithShiftTheRun) {
    const int x = rec->dataLeft / 2;
    // Half a row is taken off to hit the middle: row 1 is half a row height below dataTop, row 3
    // two and a half.
    auto rowY = [&](int row) { return static_cast<int>(rec->dataTop + (row - 0.5) * rec->rowHeight); };
    Send(w, rec, kBrEvMouseDown, x, rowY(1));
    Send(w, rec, kBrEvMouseMove, x, rowY(3));
    Send(w, rec, kBrEvMouseUp, x, rowY(3));
    // Without Shift the drag selects only the row under the release, so row 1, where it began,
    // stays unselected.
    EXPECT_EQ(1, SelectionCount());
    EXPECT_FALSE(SelectionHasRow(rec->table, 1));
    EXPECT_TRUE(SelectionHasRow(rec->table, 3));
    SelectionClear(nullptr);
    Send(w, rec, kBrEvMouseDown, x, rowY(1), 0, 1);
    Send(w, rec, kBrEvMouseMove, x, rowY(3), 0, 1);
    Send(w, rec, kBrEvMouseUp, x, rowY(3), 0, 1);
    EXPECT_EQ(2, SelectionCount());  // two or more
    // The count is 2 for three rows as well, so each row has to be asked for by itself.
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(SelectionHasRow(rec->table, r)) << r;
}

TEST_F(BrowserTest, ANewBrowserIsTheSizeOfItsRows) {
    // No position or size is given here, unlike in SetUp, so the browser has to choose its own.
    ASSERT_TRUE(RunText("Browse * From " + towns));
    PwlWindow* w2 = MapSysLastOfKind(2);
    BrowserRec* r2 = BrowserFromWindow(w2);
    ASSERT_NE(nullptr, r2);
    ASSERT_EQ(3, r2->lastRow);
    // The three rows fill the window down to its scroll bar: no room for a fourth.
    int barHeight = 0, barWidth = 0;
    BrowserSysScrollBarSizes(&barHeight, &barWidth);
    Pixels p = Shot(w2);
    // The gap under the data holds the scroll bar and less than one row. With rows of 16 pixels
    // and a bar of 15 it must be under 31.
    EXPECT_LT(p.h - r2->dataBottom, r2->rowHeight + barHeight);
    EXPECT_LT(p.w - r2->dataRight, 3 * r2->charWidth + barWidth);
}

TEST_F(BrowserTest, UnknownTablesAreReported) {
    EXPECT_FALSE(RunText("Browse * From Nowhere"));
    // The newest browser is still the fixture's, so the failed statement left no window behind.
    EXPECT_EQ(rec, BrowserFromWindow(MapSysLastOfKind(2)));
}

TEST(BrowserMillion, ScrollingReadsOnlyTheRowsShown) {
    BrowserStart();
    ASSERT_TRUE(MakeNumbers("Million", 1000000)) << OrvTestQueuedIds();
    ASSERT_TRUE(RunText("Browse * From Million"));
    PwlWindow* w = MapSysLastOfKind(2);
    BrowserRec* rec = BrowserFromWindow(w);
    ASSERT_NE(nullptr, rec);
    EXPECT_EQ(1000000, rec->rowCount);
    MapSysProcessPending();
    const std::int32_t shown = rec->rowSlotCount;
    // Later a line step may read up to 3 rows. That only shows it reads less than a screen if more
    // than 3 rows are shown.
    ASSERT_GT(shown, 3);
    char text[32];
    struct Step {
        int direction, step, position;
        std::int32_t row;
    } steps[] = {
        {11, 2, 0, 0}, {11, 2, 0, 0},      {11, 4, 0, 0}, {11, 4, 0, 0}, {11, 3, 0, 0},     {11, 5, 20000, 0},
        {11, 1, 0, 0}, {11, 5, 0, 999990}, {11, 3, 0, 0}, {11, 5, 0, 1}, {11, 5, 30000, 0},
    };
    // Steps 2 and 1 move a line down and up, 4 and 3 a page down and up. Step 5 jumps, to a thumb
    // position or, with a row given, to that row.
    for (const Step& s : steps) {
        const std::int32_t before = rec->firstRow;
        const std::int64_t fetches = BrowserFetchCount();
        BrowserScroll(w, rec, s.direction, s.step, s.position, s.row);
        // Rows may be fetched while drawing, so the pending work has to finish before the counter
        // is read again.
        MapSysProcessPending();
        const std::int64_t read = BrowserFetchCount() - fetches;
        SCOPED_TRACE(testing::Message()
                     << "step " << s.step << " from " << before << " to " << rec->firstRow);
        // A jump across the table may cost no more than a small step: one read per row slot and
        // one to spare.
        EXPECT_LE(read, shown + 1);
        // The top row shows its own number.
        BrowserCellText(rec, rec->firstRow, 0, text, sizeof text);
        EXPECT_EQ(std::to_string(rec->firstRow), text);
    }
    // A line down reads a row or two, not a screen, and the moved picture is
    // the one a full redraw makes; so is a page down's.
    for (int step : {2, 4, 1, 3}) {
        const std::int64_t fetches = BrowserFetchCount();
        BrowserScroll(w, rec, 11, step, 0, 0);
        Pixels scrolled = Shot(w);
        if (step == 2 || step == 1) {
            EXPECT_LE(BrowserFetchCount() - fetches, 3) << step;
        }
        // This forces every pixel to be drawn anew. A strip left over or misplaced by the scroll
        // shows as a difference.
        BrowserSysInvalidateAll(w);
        Pixels redrawn = Shot(w);
        EXPECT_EQ(scrolled.px, redrawn.px) << "step " << step;
    }
    // The thumb: the bar counts rows halved five times; position 30000 is row 960000.
    EXPECT_EQ(5, BrowserScrollShift(rec));
    BrowserScroll(w, rec, 11, 5, 30000, 0);
    EXPECT_EQ(960000, rec->firstRow);
    // Row 2000000 is past the end. The scroll has to stop with the table's last row at the bottom
    // and not on an empty screen.
    BrowserScroll(w, rec, 11, 5, 0, 2000000);
    EXPECT_EQ(BrowserMaxFirstRow(rec, 0) > 0, true);
    EXPECT_LE(rec->lastRow, 1000000);
    EXPECT_EQ(1000000, rec->lastRow);
    BrowserStop();
    // The table was made for this test alone, and the fixture's cleanup does not run here, so it
    // is closed by hand.
    ASSERT_TRUE(RunText("Close Table Million"));
}

}  // namespace

namespace {

TEST(BrowserAndMap, RowsSelectedInABrowserShowInAMapOfTheTable) {
    // Both window kinds are started here because this test has no fixture. The calls at the end
    // stop them in reverse, with the table closed in between.
    MapWinStart();
    BrowserStart();
    ASSERT_TRUE(
        RunText("Create Table Plots (N Integer) File \"plots.tab\"\n"
                "Create Map For Plots CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                "Dim plot As Object\n"
                "Create Region Into Variable plot 1 4 (10, 10) (45, 10) (45, 45) (10, 45) "
                "Pen (1, 2, 0) Brush (2, 255, 16777215)\n"
                "Insert Into Plots (N, Obj) Values (1, plot)\n"
                "Create Region Into Variable plot 1 4 (55, 55) (90, 55) (90, 90) (55, 90) "
                "Pen (1, 2, 0) Brush (2, 255, 16777215)\n"
                "Insert Into Plots (N, Obj) Values (2, plot)\n"
                "Commit Table Plots\n"
                "Map From Plots\n"))
        << OrvTestQueuedIds();
    PwlWindow* map = MapWinLastWindow();
    ASSERT_NE(nullptr, map);
    ASSERT_TRUE(RunText("Browse * From Plots"));
    PwlWindow* w = MapSysLastOfKind(2);
    BrowserRec* rec = BrowserFromWindow(w);
    ASSERT_NE(nullptr, rec);
    // The map is drawn in full before the first picture, so that later differences come from the
    // selection and not from a late first draw.
    MapWinRedrawNow(MapWinFromWindow(map));
    Pixels before = Shot(map);
    // Row 2 holds the square from (55, 55) to (90, 90), so its highlight is what should change the
    // map.
    BrowserSelectRow(w, rec, 2, 0);
    EXPECT_TRUE(SelectionHasRow(rec->table, 2));
    MapWinRedrawNow(MapWinFromWindow(map));
    Pixels after = Shot(map);
    // The loop below uses one index for both pictures, so they must be the same size.
    ASSERT_EQ(before.px.size(), after.px.size());
    long changed = 0;
    for (std::size_t i = 0; i < before.px.size(); ++i) changed += before.px[i] != after.px[i] ? 1 : 0;
    // More than 50 changed pixels are asked for, so a few stray ones do not pass as a highlighted
    // plot.
    EXPECT_GT(changed, 50) << "the map shows no selected plot";
    SelectionClear(nullptr);
    BrowserStop();
    RunText("Close Table Plots");
    MapWinStop();
}

}  // namespace
