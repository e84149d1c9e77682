// The grid picker's rules: validation of a definition, the frame box and the
// cell under a point, where the popup opens, and what each key does; then a
// registered grid with its popup, driven by keys and the mouse, telling its
// dialog of the choice.
#include "frame/gridpicker.h"

#include <gtest/gtest.h>

#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "tests/frame/frame_support.h"

namespace {

PickerRec Grid(int rows, int columns, int last, int margin = 1, int gap = 1) {
    PickerRec r;
    r.rows = rows;
    r.columns = columns;
    r.lastIndex = last;
    r.cellWidth = 10;
    r.cellHeight = 8;
    r.margin = margin;
    r.gap = gap;
    PickerValidate(&r, 1);
    return r;
}

TEST(GridPickerRules, ValidationOfADefinition) {
    // Last index 0 (or beyond the cells) is the last cell; a bad selection is 0.
    PickerRec r = Grid(3, 4, 0);
    EXPECT_EQ(r.lastIndex, 11);
    r = Grid(3, 4, 99);
    EXPECT_EQ(r.lastIndex, 11);
    PickerRec s;
    s.rows = 2;
    s.columns = 2;
    s.lastIndex = 3;
    s.selected = 7;
    PickerValidate(&s, 1);
    EXPECT_EQ(s.selected, 0);
    // A scrolling grid with a margin, or without visible rows, does not scroll.
    PickerRec m;
    m.rows = 20;
    m.columns = 2;
    m.margin = 1;
    m.scrolling = 1;
    m.visibleRows = 5;
    PickerValidate(&m, 1);
    EXPECT_EQ(m.scrolling, 0);
    PickerRec v;
    v.rows = 20;
    v.columns = 2;
    v.scrolling = 1;
    v.visibleRows = 0;
    PickerValidate(&v, 1);
    EXPECT_EQ(v.scrolling, 0);
}

TEST(GridPickerRules, FrameBoxesAndTheCellUnderAPoint) {
    PickerRec r = Grid(3, 4, 11);
    PwlRect f = PickerCellFrame(r, 5);  // column 1, row 1
    EXPECT_EQ(f.left, 1 + 1 * 11);
    EXPECT_EQ(f.top, 1 + 1 * 9);
    EXPECT_EQ(f.right - f.left, 12);
    EXPECT_EQ(f.bottom - f.top, 10);
    EXPECT_EQ(PickerCellAt(r, 1 + 11 + 3, 1 + 9 + 3), 5);
    EXPECT_EQ(PickerCellAt(r, 0, 5), -1);           // in the margin
    EXPECT_EQ(PickerCellAt(r, 5, 1 + 3 * 9), -1);   // below the last row
    EXPECT_EQ(PickerCellAt(r, 1 + 4 * 11, 5), -1);  // right of the last column
    // Scrolled two rows down, the top row shown is row 2.
    PickerRec s = Grid(10, 2, 19, 0);
    s.scrolling = 1;
    s.visibleRows = 4;
    s.topRow = 2;
    EXPECT_EQ(PickerCellAt(s, 3, 3), 4);
    EXPECT_EQ(PickerCellFrame(s, 4).top, 0);
}

TEST(GridPickerRules, ThePopupOpensBelowOrAboveItsControl) {
    PickerRec r = Grid(3, 4, 11);
    const PwlRect control{100, 50, 120, 150};
    PwlRect below = PickerPopupRect(r, control, 768, 16);
    EXPECT_EQ(below.top, 120);
    EXPECT_EQ(below.left, 51);
    EXPECT_EQ(below.bottom - below.top, 1 + 3 * 9 + 2);
    EXPECT_EQ(below.right - below.left, 1 + 4 * 11 + 2 + 1);
    // Near the screen's foot it opens above.
    PwlRect above = PickerPopupRect(r, PwlRect{750, 50, 760, 150}, 768, 16);
    EXPECT_EQ(above.bottom, 750);
    // A scrolling grid shows its visible rows and a scroll bar.
    PickerRec s = Grid(20, 2, 39, 0);
    s.scrolling = 1;
    s.visibleRows = 5;
    PickerValidate(&s, 0);
    PwlRect tall = PickerPopupRect(s, control, 768, 16);
    EXPECT_EQ(tall.bottom - tall.top, 1 + 5 * 9);
    EXPECT_EQ(tall.right - tall.left, 15 + 1 + 2 * 11 + 1);
}

TEST(GridPickerRules, Keys) {
    // Seven cells in three columns.
    PickerRec r = Grid(3, 3, 6);
    struct Case {
        int from, key, result, to;
    };
    const Case cases[] = {
        {5, 302, 0, 5},  // Down: index 8 does not exist
        {6, 303, 0, 6},  // Right: index 7 does not exist
        {2, 303, 0, 2},  // Right in the last column
        {3, 304, 0, 3},  // Left in the first column
        {4, 301, 1, 1}, {1, 301, 0, 1}, {1, 302, 1, 4}, {4, 304, 1, 3},  {3, 310, 1, 6},
        {6, 309, 1, 0}, {0, 13, 2, 0},  {0, 27, 3, 0},  {0, 305, -1, 0},  // Page Up: scrolling grids only
        {0, 65, -1, 0},
    };
    for (const Case& c : cases) {
        r.selected = c.from;
        EXPECT_EQ(PickerKeyApply(&r, c.key), c.result) << c.from << " " << c.key;
        EXPECT_EQ(r.selected, c.to) << c.from << " " << c.key;
    }
    // Paging a scrolling grid: the top row moves by the visible rows less one.
    PickerRec s = Grid(20, 2, 39, 0);
    s.scrolling = 1;
    s.visibleRows = 5;
    PickerValidate(&s, 0);
    s.selected = 1;
    EXPECT_EQ(PickerKeyApply(&s, 306), 1);
    EXPECT_EQ(s.selected, 9);  // row 4, the last visible row
    EXPECT_EQ(PickerKeyApply(&s, 306), 1);
    EXPECT_EQ(s.selected, 17);  // row 8
    EXPECT_EQ(s.topRow, 4);
    EXPECT_EQ(PickerKeyApply(&s, 305), 1);
    EXPECT_EQ(s.selected, 9);  // the top row, 4
    EXPECT_EQ(PickerKeyApply(&s, 310), 1);
    EXPECT_EQ(s.selected, 39);
    EXPECT_EQ(s.topRow, 15);
}

// The control events the dialog window saw for control 12.
int Notices(PwlWindow* w) {
    int n = 0;
    for (const KindCall& c : KindLog::of(w))
        if (c.kind == kPwlEvControl) ++n;
    return n;
}

TEST(GridPickerPopup, KeysAndClicksChooseACellAndTellTheDialog) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKindBrowser);
    PwlRect r{40, 5, 80, 125};
    ASSERT_NE(pwl_ctl_create(kPwlCtlBitmapView, &r, "", w, 0, 0, 12), nullptr);
    PickerParams p{};
    p.dialog = w;
    p.id = 12;
    p.rows = 3;
    p.columns = 3;
    p.lastItem = 6;
    p.cellWidth = 10;
    p.cellHeight = 10;
    p.margin = 1;
    p.gap = 1;
    p.selected = 2;
    ASSERT_TRUE(PickerCreateFromPicture(&p));
    EXPECT_FALSE(PickerCreateFromPicture(&p));  // one record a key
    EXPECT_EQ(PickerGetSelection(w, 12), 2);
    ASSERT_TRUE(PickerShowPopup(w, 12));
    EXPECT_TRUE(PickerIsShown(w, 12));
    PickerRec* rec = ToolbarFindButton(w, 12);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->popup, nullptr);
    const int before = Notices(w);
    PickerForwardKey(w, 12, 302, 0);  // Down: cell 5
    EXPECT_EQ(PickerGetSelection(w, 12), 5);
    EXPECT_EQ(Notices(w), before + 1);
    PickerForwardKey(w, 12, 302, 1);  // with Ctrl: nothing but a beep
    EXPECT_EQ(PickerGetSelection(w, 12), 5);
    // A click on cell 1 of the popup: chosen, the popup hidden, the dialog told.
    PwlEvent down{}, up{};
    down.kind = kPwlEvMouseDown;
    const PwlRect cell = PickerCellFrame(*rec, 1);
    down.mouse.h = static_cast<std::int16_t>(cell.left + 4);
    down.mouse.v = static_cast<std::int16_t>(cell.top + 4);
    up = down;
    up.kind = kPwlEvMouseUp;
    MatrixPickerEventHandler(rec->popup, &down);
    MatrixPickerEventHandler(rec->popup, &up);
    EXPECT_EQ(PickerGetSelection(w, 12), 1);
    EXPECT_FALSE(PickerIsShown(w, 12));
    EXPECT_GE(Notices(w), before + 2);
    // Enter closes and tells; the record goes with its control.
    PickerShowPopup(w, 12);
    PickerForwardKey(w, 12, 13, 0);
    EXPECT_FALSE(PickerIsShown(w, 12));
    PickerRemove(w, 12);
    EXPECT_EQ(PickerGetSelection(w, 12), -1);
}

}  // namespace
