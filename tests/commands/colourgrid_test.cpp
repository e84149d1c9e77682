// The custom-colour editor: its grid's cells and arrow keys for a table of
// 20 colours, and the editor opened by its command, where OK takes the
// edited copy over and Cancel leaves the colours as they were.
#include "commands/colourgrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "dialogs/colourfile.h"
#include "tests/frame/frame_support.h"

namespace {

ColourGrid TwentyColours() {
    ColourGrid g;
    // The rectangle runs top, left, bottom, right, so the grid spans rows 10 to 60 and columns 20
    // to 340; the sums below rest on that order.
    ColourGridLayout(&g, PwlRect{10, 20, 60, 340}, 20);
    return g;
}

TEST(ColourGridTest, TwentyColoursMakeTwoRowsOfSixteen) {
    const ColourGrid g = TwentyColours();
    EXPECT_EQ(g.total, 35);
    // 318 / 16 gives 19, less 2 is a width of 17; 48 / 2 less 2 gives a height of 22. Cells
    // therefore repeat every 19 across and every 24 down.
    EXPECT_EQ(g.cellWidth, (340 - 20 - 2) / 16 - 2);
    EXPECT_EQ(g.cellHeight, (60 - 10 - 2) / 2 - 2);
    // Cell 19 is 16 + 3, so it sits in the second row, fourth column: top 10 + 24 + 2 = 36, left
    // 20 + 57 + 2 = 79.
    const PwlRect c19 = ColourGridCellRect(g, 19);
    EXPECT_EQ(c19.top, 10 + (g.cellHeight + 2) + 2);
    EXPECT_EQ(c19.left, 20 + 3 * (g.cellWidth + 2) + 2);
    // A point inside a cell finds it; cells past the colours and points
    // outside the grid find none.
    EXPECT_EQ(ColourGridCellAt(g, c19.top + 3, c19.left + 3), 19);
    // Cell 21 still gets a rectangle because the second row has room for it, but only indexes 0 to
    // 19 have colours.
    const PwlRect c21 = ColourGridCellRect(g, 21);
    EXPECT_EQ(ColourGridCellAt(g, c21.top + 3, c21.left + 3), -1);
    EXPECT_EQ(ColourGridCellAt(g, 5, 30), -1);
    EXPECT_EQ(ColourGridCellAt(g, 30, 400), -1);
}

TEST(ColourGridTest, ArrowKeysWrapWithinTheColours) {
    struct Case {
        int from, key, to;
    };
    // Keys 301 and 302 go up and down, 303 and 304 right and left. Column 3 has two cells, so 3
    // and 19 swap; column 5 has one, so 5 stays. The short row wraps from 19 to 16.
    const Case cases[] = {
        {3, 302, 19},  {19, 302, 3},  {3, 301, 19}, {5, 301, 5}, {5, 302, 5},  {15, 303, 0},
        {19, 303, 16}, {16, 304, 19}, {0, 304, 15}, {4, 303, 5}, {17, 301, 1},
    };
    ColourGrid g = TwentyColours();
    for (const Case& c : cases) {
        g.focus = c.from;
        EXPECT_EQ(ColourGridMove(g, c.key), c.to) << "from " << c.from << " key " << c.key;
    }
}

struct ColourEditorRun : ::testing::Test {
    FrameRun* run = nullptr;
    std::vector<std::uint32_t> before;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        ErrClear();
        const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
        CustomColoursReplace(colours.data(), 4);
        // Read back through the getter, as Now() does, so later comparisons set like against like.
        for (int i = 0; i < CustomColourTotal(); ++i) before.push_back(CustomColourGet(i));
    }
    void TearDown() override {
        // A test that stopped early may leave the editor open; it is cancelled while the commands
        // are still running.
        if (PwlWindow* w = ColourEditorWindow()) Press(w, 7);
        ColourFileReset();
        CommandsStop();
        ErrClear();
        delete run;
    }
    static void Press(PwlWindow* w, int id) {
        PwlEvent e{};
        e.kind = kPwlEvControl;
        e.control.id = static_cast<int16_t>(id);
        pwl_win_dispatch_event(w, &e);
    }
    std::vector<std::uint32_t> Now() {
        std::vector<std::uint32_t> now;
        for (int i = 0; i < CustomColourTotal(); ++i) now.push_back(CustomColourGet(i));
        return now;
    }
};

TEST_F(ColourEditorRun, TheCommandOpensOneEditorAndCancelKeepsTheColours) {
    CommandRecord record{617, 0};
    EXPECT_TRUE(DispatchCommand(&record));
    PwlWindow* editor = ColourEditorWindow();
    ASSERT_NE(editor, nullptr);
    // Asked again while open, the command does nothing more.
    EXPECT_TRUE(DispatchCommand(&record));
    EXPECT_EQ(ColourEditorWindow(), editor);
    ColourGrid* g = ColourEditorGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count, 4);
    // This writes to the grid's own colours; were they the table's storage, Now() would show the
    // change after Cancel.
    g->colours[1] = 0xABCDEF;
    Press(editor, 7);
    EXPECT_EQ(ColourEditorWindow(), nullptr);
    EXPECT_EQ(Now(), before);
}

TEST_F(ColourEditorRun, OkTakesTheEditedColoursOver) {
    CommandRecord record{617, 0};
    ASSERT_TRUE(DispatchCommand(&record));
    PwlWindow* editor = ColourEditorWindow();
    ASSERT_NE(editor, nullptr);
    // A click on the third cell focuses it.
    ColourGrid* g = ColourEditorGrid();
    const PwlRect third = ColourGridCellRect(*g, 2);
    PwlEvent up{};
    up.kind = kPwlEvMouseUp;
    up.mouse.v = static_cast<int16_t>(third.top + 2);
    up.mouse.h = static_cast<int16_t>(third.left + 2);
    // The mouse-up alone is enough to move the focus; no mouse-down is sent first.
    pwl_win_dispatch_event(editor, &up);
    EXPECT_EQ(g->focus, 2);
    g->colours[2] = 0xABCDEF;
    Press(editor, 6);
    EXPECT_EQ(ColourEditorWindow(), nullptr);
    std::vector<std::uint32_t> want = before;
    want[2] = 0xABCDEF;
    EXPECT_EQ(Now(), want);
}

}  // namespace
