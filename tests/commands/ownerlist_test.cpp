// The owner-drawn list in a dialog: the mouse messages the list's procedure
// sees (clicks on cells of selected rows, drags with their drop targets,
// cancels), the events it sends its dialog, and the rows it draws, read
// back pixel by pixel from the list's image.
#include "commands/ownerlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "pwlwin/src/pwl_winstate.h"
#include "tests/frame/frame_support.h"

namespace {

constexpr int kListId = 4;
// Cells 12 dialog units apart from 100 on; rows of two cells.
constexpr int kCellOffset = 100, kCellSpacing = 12;

struct ListEvents {
    std::vector<std::string> seen;
    bool drag = false;
};
ListEvents gListEvents;

std::int32_t OwnerListTestProc(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvCreate) {
        PwlWindow* list = pwl_ctl_get(w, kListId);
        OwnerListAttach(list, kCellOffset, kCellSpacing, gListEvents.drag ? 1 : 0);
        for (int i = 0; i < 30; ++i) {
            OwnerListCell cells[2];
            OwnerListCellsInit(cells, 2);
            OwnerListCellSetEnabled(&cells[0], i != 1);
            OwnerListCellSetChecked(&cells[0], i % 2 == 0 || i == 1);
            OwnerListCellSetEnabled(&cells[1], 1);
            OwnerListCellSetChecked(&cells[1], 1);
            OwnerListCellSetPlain(&cells[1], i != 2);
            char item[80];
            OwnerListItemText(item, sizeof item, cells, 2, ("Row " + std::to_string(i)).c_str());
            pwl_list_insert(list, -1, item);
        }
    } else if (e->kind == kPwlEvProgram && e->program.code == kPwlProgramDrawItem) {
        return OwnerListDrawItem(e);
    } else if (e->kind == kPwlEvProgram) {
        gListEvents.seen.push_back(std::to_string(e->program.code));
    } else if (e->kind == kPwlEvControl && e->control.id == kListId) {
        gListEvents.seen.push_back("click");
    } else if (e->kind == kPwlEvClose) {
        OwnerListDetach(pwl_ctl_get(w, kListId));
        pwl_win_destroy(w);
    }
    return 1;
}

struct OwnerListDialog : ::testing::Test {
    FrameRun* run = nullptr;
    PwlWindow* dialog = nullptr;
    PwlWindow* list = nullptr;
    const OwnerListLayout* layout = nullptr;
    void Open(bool drag) {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        gListEvents = ListEvents{};
        gListEvents.drag = drag;
        static const PwlControlDef defs[] = {
            DialogDef(kPwlTypeModeless, 20, 20, 160, 200, "Owner list", 0),
            DialogDef(kPwlCtlListBox, 6, 6, 126, 160, nullptr, kListId, kPwlCtlMultiple | kPwlCtlOwnerDraw),
            DialogDef(kPwlCtlPushButton, 130, 6, 144, 56, "OK", 1, kPwlCtlDefault),
            PwlControlDef{},
        };
        dialog = RunModelessDialog(defs, kDlgEventMask, OwnerListTestProc, 0);
        ASSERT_NE(dialog, nullptr);
        pwl_app_process_pending();
        list = pwl_ctl_get(dialog, kListId);
        ASSERT_NE(list, nullptr);
        layout = OwnerListLayoutOf(list);
        ASSERT_NE(layout, nullptr);
        ASSERT_GT(layout->rowHeight, 0);
    }
    void TearDown() override {
        if (pwl_win_is_valid(dialog)) {
            OwnerListDetach(list);
            pwl_win_destroy(dialog);
        }
        pwl_ws().mods = 0;
        delete run;
    }
    // A mouse message as the list's native window sends it.
    intptr_t Mouse(std::uint32_t msg, int x, int y, std::uint32_t mods = 0) {
        pwl_ws().mods = mods;
        intptr_t lp = (x & 0xFFFF) | ((y & 0xFFFF) << 16);
        intptr_t r = pwl_win_proc(list->native, msg, 0, lp);
        // A message the list's procedure leaves goes on to the list box, as it would.
        if (r == 0 && msg != PWLM_MOUSEMOVE) pwl_list_native_input(list, msg, lp);
        pwl_ws().mods = 0;
        return r;
    }
    // The middle of a row (visible position), its upper or lower quarter.
    int RowY(int visible, int quarter = 2) const {
        return visible * layout->rowHeight + layout->rowHeight * quarter / 4;
    }
    int CellX(int cell) const {
        OwnerListBox b = OwnerListCellBox(*layout, 0, cell);
        return (b.left + b.right) / 2;
    }
    void Select(std::initializer_list<int> rows) {
        pwl_list_select(list, -1, 0);
        for (int r : rows) pwl_list_select(list, r, 1);
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int i = 0; i < pwl_list_count(list); ++i)
            if (pwl_list_is_selected(list, i)) rows.push_back(i);
        return rows;
    }
    std::vector<std::string> Seen() {
        std::vector<std::string> s = gListEvents.seen;
        gListEvents.seen.clear();
        return s;
    }
};

TEST_F(OwnerListDialog, ClicksOnCellsKeepASelectionOfSeveralRows) {
    Open(false);
    struct Case {
        std::vector<int> selected;
        int row, cell;
        std::uint32_t mods;
        intptr_t down;  // 1: the list keeps the press from the list box
        std::vector<std::string> events;
        std::vector<int> after;
    } cases[] = {
        // A cell of one of several selected rows: the selection stays, the dialog hears the click.
        {{2, 3, 4}, 3, 0, 0, 1, {"click"}, {2, 3, 4}},
        {{2, 3, 4}, 4, 1, 0, 1, {"click"}, {2, 3, 4}},
        // With Shift or Ctrl the list box has the click (and tells its change).
        {{2, 3, 4}, 3, 0, PWLN_MOD_CONTROL, 0, {"click"}, {2, 4}},
        // A cell of an unselected row, or text of a selected one: the list box selects as it does.
        {{2, 3, 4}, 6, 0, 0, 0, {"click"}, {6}},
        {{2, 3, 4}, 3, -1, 0, 0, {"click"}, {3}},
        // A cell of the one selected row: the list box tells no change, so the list tells the click.
        {{5}, 5, 1, 0, 0, {"click"}, {5}},
        // Its text: nothing.
        {{5}, 5, -1, 0, 0, {}, {5}},
    };
    for (const Case& c : cases) {
        Select({});
        for (int r : c.selected) pwl_list_select(list, r, 1);
        pwl_app_process_pending();
        Seen();
        const int x = c.cell < 0 ? 10 : CellX(c.cell);
        EXPECT_EQ(Mouse(PWLM_LBUTTONDOWN, x, RowY(c.row), c.mods), c.down) << c.row << "," << c.cell;
        std::int32_t hit[5] = {};
        ASSERT_TRUE(OwnerListGetHit(list, hit));
        EXPECT_EQ(hit[1], c.row);
        EXPECT_EQ(hit[2], c.cell);
        EXPECT_EQ(hit[4], c.mods ? 1 : 0);
        Mouse(PWLM_LBUTTONUP, x, RowY(c.row), c.mods);
        EXPECT_EQ(Seen(), c.events) << c.row << "," << c.cell;
        EXPECT_EQ(Selected(), c.after) << c.row << "," << c.cell;
    }
    // The cell bytes of a hit: row 2's second cell is enabled, checked and marked.
    Mouse(PWLM_LBUTTONDOWN, CellX(1), RowY(2));
    std::int32_t hit[5] = {};
    OwnerListGetHit(list, hit);
    EXPECT_EQ(hit[3], 1 | (1 << 8) | (2 << 16));
    Mouse(PWLM_LBUTTONUP, CellX(1), RowY(2));
}

TEST_F(OwnerListDialog, ADragTellsItsStartMovesAndDropTarget) {
    Open(true);
    struct Step {
        std::uint32_t msg;
        int row, quarter;  // the pointer's row and quarter of it
        std::vector<std::string> events;
        int target, lineRows;  // the drop target after the step, the line in rows from the top
    } steps[] = {
        {PWLM_LBUTTONDOWN, 3, 2, {}, -1, 0},
        // Still over the row the drag began on: no drag yet.
        {PWLM_MOUSEMOVE, 3, 3, {}, -1, 0},
        // Into the lower half of row 7: after row 7.
        {PWLM_MOUSEMOVE, 7, 3, {"108"}, 7, 8},
        // The upper half of row 7: after row 6.
        {PWLM_MOUSEMOVE, 7, 1, {"109"}, 6, 7},
        // Inside the selected block 2..4, nearer its top: before it.
        {PWLM_MOUSEMOVE, 3, 1, {"109"}, 1, 2},
        // Nearer its end: after it.
        {PWLM_MOUSEMOVE, 4, 1, {"109"}, 4, 5},
        {PWLM_LBUTTONUP, 9, 3, {"110"}, 9, 10},
    };
    Select({2, 3, 4});
    Seen();
    for (const Step& s : steps) {
        Mouse(s.msg, 10, RowY(s.row, s.quarter));
        EXPECT_EQ(Seen(), s.events) << s.row << "/" << s.quarter;
        std::int32_t drop[4] = {};
        ASSERT_TRUE(OwnerListGetDrop(list, drop));
        if (s.target >= 0 || !s.events.empty()) {
            EXPECT_EQ(drop[2], s.target) << s.row << "/" << s.quarter;
            EXPECT_EQ(drop[3], s.lineRows * layout->rowHeight) << s.row << "/" << s.quarter;
        }
    }
    // The selection the drag began with is kept for the dialog to move.
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
}

TEST_F(OwnerListDialog, TheSpaceBarOrTheCancelFlagCancelsADrag) {
    Open(true);
    Select({3});
    Seen();
    Mouse(PWLM_LBUTTONDOWN, 10, RowY(3));
    Mouse(PWLM_MOUSEMOVE, 10, RowY(6));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"108"}));
    EXPECT_EQ(pwl_win_proc(list->native, PWLM_KEYDOWN, PWLK_SPACE, 1), 1);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"111"}));
    // Nothing is dropped after a cancel.
    Mouse(PWLM_MOUSEMOVE, 10, RowY(8));
    Mouse(PWLM_LBUTTONUP, 10, RowY(8));
    EXPECT_EQ(Seen(), (std::vector<std::string>{}));
    // With the cancel flag a drag ends as it begins.
    OwnerListSetDragCancel(list, 1);
    Mouse(PWLM_LBUTTONDOWN, 10, RowY(3));
    Mouse(PWLM_MOUSEMOVE, 10, RowY(6));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"108", "111"}));
    Mouse(PWLM_LBUTTONUP, 10, RowY(6));
    EXPECT_EQ(Seen(), (std::vector<std::string>{}));
}

TEST_F(OwnerListDialog, ADragAboveTheListScrollsItOneRowAtATime) {
    Open(true);
    ASSERT_TRUE(pwl_list_set_top_index(list, 5));
    ASSERT_EQ(pwl_list_top_index(list), 5);
    Select({8});
    Mouse(PWLM_LBUTTONDOWN, 10, RowY(3));
    Mouse(PWLM_MOUSEMOVE, 10, RowY(5));
    Mouse(PWLM_MOUSEMOVE, 10, -4);
    EXPECT_EQ(pwl_list_top_index(list), 4);
    std::int32_t drop[4] = {};
    OwnerListGetDrop(list, drop);
    EXPECT_EQ(drop[2], 4);  // the row before the top row when the pointer left the list
    EXPECT_EQ(drop[3], 0);
    Mouse(PWLM_LBUTTONUP, 10, -4);
    // Replacing a row's text keeps its selection and the scrolling.
    pwl_list_select(list, 6, 1);
    EXPECT_TRUE(OwnerListRedrawItem(list, 6, "\x01\x01\x01\x01New text"));
    char text[40] = {};
    pwl_list_get_text(list, 6, text, sizeof text);
    EXPECT_STREQ(text, "\x01\x01\x01\x01New text");
    EXPECT_TRUE(pwl_list_is_selected(list, 6));
    EXPECT_EQ(pwl_list_top_index(list), 4);
}

TEST_F(OwnerListDialog, RowsAreDrawnWithTheirCellsAndTicks) {
    Open(false);
    Select({0});
    const int h = layout->rowHeight;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    int width = 0, height = 0;
    pwl_native_driver()->get_client_size(list->native, &width, &height);
    ASSERT_GT(width, OwnerListTextEnd(*layout));
    auto draw = [&](int row, std::uint32_t state) {
        PwlDrawItem item{list, kListId, row, state,
                         PwlRect{static_cast<std::int16_t>(row * h), 0,
                                 static_cast<std::int16_t>(row * h + h), static_cast<std::int16_t>(width)}};
        PwlEvent e{};
        e.kind = kPwlEvProgram;
        e.program.code = kPwlProgramDrawItem;
        e.program.data = &item;
        return pwl_win_dispatch_event(dialog, &e);
    };
    for (int row = 0; row < 3; ++row) ASSERT_TRUE(draw(row, row == 0 ? kPwlDrawSelected : 0u));
    PwlNdc dc = d->window_dc(list->native);
    ASSERT_NE(dc, nullptr);
    auto pixel = [&](int x, int y) { return static_cast<std::uint32_t>(d->get_pixel(dc, x, y)) & 0xFFFFFF; };
    auto count = [&](const OwnerListBox& b, std::uint32_t colour) {
        int n = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) n += pixel(x, y) == colour;
        return n;
    };
    auto inner = [&](int row, int cell) {
        OwnerListBox b = OwnerListCellBox(*layout, row, cell);
        return OwnerListBox{b.left + 3, b.top + 3, b.right - 3, b.bottom - 3};
    };
    struct Case {
        int row, cell;
        std::uint32_t face, tick;  // the box's fill and the tick's colour
        bool ticked;
    } cases[] = {
        {0, 0, 0xFFFFFF, 0x000000, true},   // enabled and checked: black
        {1, 0, 0xC0C0C0, 0x808080, true},   // disabled and checked: grey on grey
        {1, 1, 0xFFFFFF, 0x000000, true},   // plain
        {2, 1, 0xFFFFFF, 0xFF00FF, true},   // marked: magenta
        {3, 0, 0xFFFFFF, 0x000000, false},  // not checked: an empty box
    };
    for (const Case& c : cases) {
        draw(c.row, 0u);
        const OwnerListBox b = inner(c.row, c.cell);
        ASSERT_GT(b.bottom - b.top, 2);
        EXPECT_GT(count(b, c.face), 0) << c.row << "," << c.cell;
        if (c.ticked)
            EXPECT_GE(count(b, c.tick), (b.bottom - b.top) / 3) << c.row << "," << c.cell;
        else
            EXPECT_EQ(count(b, c.tick), 0) << c.row << "," << c.cell;
        // The sunken bevel: dark grey above and to the left of the box, black inside it.
        const OwnerListBox whole = OwnerListCellBox(*layout, c.row, c.cell);
        EXPECT_EQ(pixel(whole.left + 2, whole.top), 0x808080u) << c.row << "," << c.cell;
        EXPECT_EQ(pixel(whole.left + 2, whole.top + 1), 0x000000u) << c.row << "," << c.cell;
    }
    draw(0, kPwlDrawSelected);
    // A selected row's text part has the highlight; an unselected one the window colour.
    EXPECT_EQ(pixel(1, 1), 0x800000u);
    EXPECT_EQ(pixel(1, h + 1), 0xFFFFFFu);
    // Some text was drawn on row 1.
    int ink = 0;
    for (int y = h; y < 2 * h; ++y)
        for (int x = 0; x < OwnerListTextEnd(*layout); ++x) ink += pixel(x, y) == 0x000000;
    EXPECT_GT(ink, 10);
    d->delete_dc(dc);
}

TEST(OwnerList, DropTargetsCases) {
    OwnerListLayout l;
    l.rowHeight = 10;
    struct Case {
        int y, top;
        std::vector<bool> selected;
        int target, line;
    } cases[] = {
        {-3, 4, std::vector<bool>(20, false), 3, 0},     // above: the row before the top
        {-3, 0, std::vector<bool>(20, false), -1, 0},    // above the first row: before it
        {26, 0, std::vector<bool>(20, false), 2, 30},    // lower half of visible row 2
        {22, 0, std::vector<bool>(20, false), 1, 20},    // upper half: after the row before
        {500, 0, std::vector<bool>(20, false), 9, 100},  // below every visible row of a page of ten
        {56, 0, {false, false, true, true, true, true, true, false}, 6, 70},  // nearer the block's end
        {32, 0, {false, false, true, true, true, true, true, false}, 1, 20},  // nearer its top
        {26, 0, std::vector<bool>(3, false), 2, 30},                          // the last row of a short list
    };
    for (const Case& c : cases) {
        OwnerListDrop d = OwnerListDropTarget(l, c.y, 100, c.top, c.selected);
        EXPECT_EQ(d.target, c.target) << c.y;
        EXPECT_EQ(d.lineY, c.line) << c.y;
    }
}

}  // namespace
