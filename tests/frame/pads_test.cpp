// Button pads: layout rectangles, the fit searches, the pad statements and
// the button states by command, docking and floating by mouse, the toolbars
// dialog's statements and the saved layout of the standard pads.
#include "frame/pads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/basics.h"
#include "core/errors.h"
#include "draw/bitmap.h"
#include "frame/floatwin.h"
#include "frame/hooks.h"
#include "frame/padsbar.h"
#include "frame_support.h"
#include "kestrel/runtext.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_frame_support.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "res/msgids.h"
#include "tests/frame/dialog_support.h"
#include "tests/support/testsupport.h"

namespace {

// Default arguments give a button of kind 1 with ID 0, which the tests here use for a button
// without an ID. The values are narrowed to 16 bits, as the record's fields hold them.
ButtonRec Btn(int command, int kind = 1, int id = 0) {
    ButtonRec b;
    b.command = static_cast<std::int16_t>(command);
    b.kind = static_cast<std::int16_t>(kind);
    b.id = static_cast<std::int16_t>(id);
    return b;
}

// A separator carries command 0 and is told apart by its kind alone.
ButtonRec Sep() {
    return Btn(0, kPadButtonSeparator);
}

// The order is top, left, bottom, right, so the expected tables can be written in the order
// ExpectRects compares them.
struct Rect {
    int top, left, bottom, right;
};

// The size check must be an ASSERT because the loop indexes both lists by the same number. It
// leaves just this helper, so the calling test goes on after a mismatch.
void ExpectRects(const ButtonPadRec& p, const std::vector<Rect>& want) {
    ASSERT_EQ(p.buttons.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const PwlRect& r = p.buttons[i].rect;
        EXPECT_EQ(r.top, want[i].top) << "item " << i;
        EXPECT_EQ(r.left, want[i].left) << "item " << i;
        EXPECT_EQ(r.bottom, want[i].bottom) << "item " << i;
        EXPECT_EQ(r.right, want[i].right) << "item " << i;
    }
}

// One input row for the layout test: the items and the width offered go in, and the height, the
// width really used and one rectangle per item are expected back. A separator that became a row
// break is expected with an all-zero rectangle but still keeps its place in the list.
struct LayoutCase {
    const char* name;
    std::vector<ButtonRec> items;
    int width;
    int height;        // the content height
    int contentWidth;  // measured
    std::vector<Rect> rects;
};

class PadLayout : public ::testing::TestWithParam<LayoutCase> {};

// Small buttons: cells 24 x 22, separators 5 wide and 3 high, margins 6 and 4.
TEST_P(PadLayout, GoldenRectangles) {
    // ButtonPadLayout takes no metrics argument, so the button size has to be chosen before the
    // first call.
    PadMetricsChoose(0);
    const LayoutCase& c = GetParam();
    ButtonPadRec pad;
    pad.buttons = c.items;
    int width = c.width;
    // The first call does not ask for measuring. It returns the height and sets the rectangles in
    // the pad, which are compared before the second call lays the pad out again.
    EXPECT_EQ(ButtonPadLayout(nullptr, &pad, &width, 0, 0), c.height);
    ExpectRects(pad, c.rects);
    int measured = c.width;
    // With the measure flag set, the width is written back through the pointer: 84 goes in for the
    // first case and 60 comes out. A separate variable keeps the offered width of the case intact.
    EXPECT_EQ(ButtonPadLayout(nullptr, &pad, &measured, 1, 0), c.height);
    EXPECT_EQ(measured, c.contentWidth);
}

// Worked numbers for width 84: two buttons end at 54, and a separator with two more would reach
// 108, past the right margin at 78. So the separator becomes a break, the next row starts at 4 +
// 22 + 3 = 29, and the height is 29 + 22 + 4 = 55. At width 60 the third button wraps to top 26,
// the separator after it breaks again, and the last row starts at 26 + 22 + 3 = 51, giving the
// height 77.
INSTANTIATE_TEST_SUITE_P(
    Pads, PadLayout,
    ::testing::Values(
        // The separator would not leave room for the two buttons after it: a row break.
        LayoutCase{"lookahead_breaks",
                   {Btn(1), Btn(2), Sep(), Btn(3), Btn(4)},
                   84,
                   55,
                   60,
                   {{4, 6, 26, 30}, {4, 30, 26, 54}, {0, 0, 0, 0}, {29, 6, 51, 30}, {29, 30, 51, 54}}},
        // Room enough: the separator is placed in the row.
        LayoutCase{"separator_in_row",
                   {Btn(1), Btn(2), Sep(), Btn(3), Btn(4)},
                   200,
                   30,
                   114,
                   {{4, 6, 26, 30}, {4, 30, 26, 54}, {4, 54, 26, 60}, {4, 60, 26, 84}, {4, 84, 26, 108}}},
        // A wrapped row makes the next separator a row break.
        LayoutCase{"separator_after_wrap",
                   {Btn(1), Btn(2), Btn(3), Sep(), Btn(4)},
                   60,
                   77,
                   60,
                   {{4, 6, 26, 30}, {4, 30, 26, 54}, {26, 6, 48, 30}, {0, 0, 0, 0}, {51, 6, 73, 30}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// Five buttons in one row need 6 + 5 * 24 + 6 = 132 and a height of 4 + 22 + 4 = 30, so the
// offered 200 shrinks to 132. The width is both input and result.
TEST(PadFit, WidthSearchFindsNarrowestWidthOfSameHeight) {
    PadMetricsChoose(0);
    ButtonPadRec pad;
    for (int i = 0; i < 5; ++i) pad.buttons.push_back(Btn(100 + i));
    int width = 200;
    EXPECT_EQ(ButtonPadFitWidth(nullptr, &pad, &width, -1), 30);
    EXPECT_EQ(width, 132);
    // Two rows of three are as high as any width from 84 to 107.
    width = 100;
    // At width 100 three cells fit in a row, so five buttons take two rows: 4 + 2 * 22 + 4 = 52.
    // The narrowest width with three cells is 6 + 3 * 24 + 6 = 84.
    EXPECT_EQ(ButtonPadFitWidth(nullptr, &pad, &width, -1), 52);
    EXPECT_EQ(width, 84);
}

// The height search runs the other way: the height is offered and the width is returned. Height 52
// holds two rows, so five buttons need three columns and a width of 84. The height written back is
// the one really used, which may be larger than the one offered.
TEST(PadFit, HeightSearchWidensUntilTheButtonsFit) {
    PadMetricsChoose(0);
    ButtonPadRec pad;
    for (int i = 0; i < 5; ++i) pad.buttons.push_back(Btn(100 + i));
    int height = 52;
    EXPECT_EQ(ButtonPadFitHeight(nullptr, &pad, &height, -1), 84);
    EXPECT_EQ(height, 52);
    height = 10;  // below one row: one row it is
    EXPECT_EQ(ButtonPadFitHeight(nullptr, &pad, &height, -1), 132);
    EXPECT_EQ(height, 30);
    // Columns are rounded up: (84 - 12) / 24 is exactly 3, while one pixel more already counts as
    // a fourth column.
    EXPECT_EQ(ButtonPadColumns(84), 3);
    EXPECT_EQ(ButtonPadColumns(85), 4);
    // The least width is one cell between its margins: 6 + 24 + 6.
    EXPECT_EQ(ButtonPadMinWidth(), 36);
}

// The expected sums are written out as margins plus cells: one row of height 30 between margins of
// 6, and two cells of 32 between margins of 9.
TEST(PadFit, LargeButtonsUseTheirMetrics) {
    PadMetricsChoose(1);
    ButtonPadRec pad;
    pad.buttons = {Btn(1), Btn(2)};
    int width = 400;
    EXPECT_EQ(ButtonPadLayout(nullptr, &pad, &width, 1, 0), 6 + 30 + 6);
    EXPECT_EQ(width, 9 + 9 + 64);
    // The chosen metrics outlive this test, so the small ones are put back for whatever runs next.
    PadMetricsChoose(0);
}

// ---- with a frame ---------------------------------------------------------------------

struct PadsRun {
    FrameRun run;
    explicit PadsRun(bool full = false) : run(full) {
        ButtonPadsTestReset();
        ButtonPadsInit();
        ButtonPadsSetStartupMode(0);
        MenuCreateRecord(0, "Bar;Open)102;Save)103;(Grey)104;Check)105;");
        MenuEnableCommand(102, 1);
        MenuEnableCommand(103, 1);
        MenuEnableCommand(104, 0);
        MenuEnableCommand(105, 1);
    }
    // The destructor's body runs before the member run is destroyed, so the pads are reset while
    // the frame still exists.
    ~PadsRun() { ButtonPadsTestReset(); }
    // Looks a pad up by title, with -1 in place of an ID. The result is null when no pad has that
    // title, which several tests use to check that a pad is gone.
    static ButtonPadRec* pad(const char* name) { return ButtonPadRecord(name, -1); }
};

// Runs one statement as program text and passes its result on. The message on failure also appears
// for statements a test expects to fail, so such lines in the output do not mean that the test
// failed.
Flag16 Stmt(const char* text) {
    Flag16 ok = RunStatementText(text, 0);
    if (!ok) std::printf("statement failed (%d): %s\n", static_cast<int>(ErrFirstCode()), text);
    return ok;
}

TEST(PadStatements, CreateDefaultsShownFloatingTwoWide) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"P\" As PushButton Calling 102 ID 1 PushButton Calling 103 "
             "PushButton Calling 104"));
    ButtonPadRec* p = PadsRun::pad("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ButtonPadCount(), 1);
    EXPECT_EQ(p->shown, 1);
    EXPECT_EQ(p->fixed, 0);
    // No width was given, so the pad is two buttons wide although it has three buttons.
    EXPECT_EQ(p->width, 2);
    ASSERT_EQ(p->buttons.size(), 3u);
    EXPECT_EQ(p->buttons[0].enabled, 1);
    EXPECT_EQ(p->buttons[2].enabled, 0);  // command 104 is greyed
    EXPECT_TRUE(FloatWinIsShown(p->floating));
    // The search ignores letter case, and for a floating pad it gives the floating window.
    EXPECT_EQ(ButtonPadFindByName("p"), p->floating);
}

TEST(PadStatements, ErrorsAndLimits) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    // Held for the whole test, since the checks below look into the queue of errors. ErrClear
    // between the steps keeps an earlier message from satisfying a later check.
    QueuedErrors q;
    EXPECT_FALSE(Stmt("Create ButtonPad ID 7 As Default"));
    EXPECT_TRUE(ErrIsQueued(kMsgButtonPadIdRange));
    ErrClear();
    EXPECT_FALSE(Stmt("Create ButtonPad \"P\" As Checkbox Calling 102"));
    EXPECT_TRUE(ErrIsQueued(kMsgButtonKindExpected));
    ErrClear();
    ASSERT_TRUE(Stmt("Create ButtonPad \"P\" As PushButton Calling 102 Width 3"));
    // The statement is refused as a whole: the bad width also keeps Hide from taking effect, so
    // both the old width and the shown state are checked.
    EXPECT_FALSE(Stmt("Alter ButtonPad \"P\" Width 0 Hide"));
    EXPECT_TRUE(ErrIsQueued(kMsgPadWidthNotPositive));
    EXPECT_EQ(PadsRun::pad("P")->width, 3);
    EXPECT_EQ(PadsRun::pad("P")->shown, 1);
    ErrClear();
    EXPECT_FALSE(Stmt("Alter ButtonPad \"Nothing\" Hide"));
    EXPECT_TRUE(ErrIsQueued(kMsgButtonPadNotFound));
    EXPECT_EQ(ButtonPadCount(), 1);
    ErrClear();
    EXPECT_FALSE(ButtonPadRemove("Nothing", -1));
    EXPECT_TRUE(ErrIsQueued(kMsgButtonPadNotFound));
    EXPECT_EQ(ButtonPadCount(), 1);
    ErrClear();
}

// The limit is 96 pads, and hidden ones count too. The refused pad must leave no record behind, so
// both the count and the lookup by name are checked.
TEST(PadStatements, NinetySeventhPadIsRefused) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    QueuedErrors q;
    for (int i = 1; i <= 96; ++i) {
        std::string s = "Create ButtonPad \"P" + std::to_string(i) + "\" As PushButton Calling 102 Hide";
        ASSERT_TRUE(Stmt(s.c_str())) << i;
    }
    EXPECT_EQ(ButtonPadCount(), 96);
    EXPECT_FALSE(Stmt("Create ButtonPad \"P97\" As PushButton Calling 102"));
    EXPECT_TRUE(ErrIsQueued(kMsgButtonPadLimit));
    EXPECT_EQ(ButtonPadCount(), 96);
    EXPECT_EQ(PadsRun::pad("P97"), nullptr);
    ErrClear();
}

TEST(PadStatements, AlterOrderShowHideDestroyAndTitle) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(Stmt("Create ButtonPad \"P\" As PushButton Calling 102"));
    // The options are applied from left to right, so the last of Show and Hide decides. The two
    // statements use opposite orders to show that it is the position that counts, not the word.
    ASSERT_TRUE(Stmt("Alter ButtonPad \"P\" Hide Show"));
    EXPECT_EQ(PadsRun::pad("P")->shown, 1);
    ASSERT_TRUE(Stmt("Alter ButtonPad \"P\" Show Hide"));
    EXPECT_EQ(PadsRun::pad("P")->shown, 0);
    // One statement renames, shows and docks the pad. The old title finds nothing afterwards, so
    // the pad has to be looked up again under the new one.
    ASSERT_TRUE(Stmt("Alter ButtonPad \"P\" Title \"Q\" Show Fixed"));
    ASSERT_EQ(PadsRun::pad("P"), nullptr);
    ButtonPadRec* q = PadsRun::pad("Q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->fixed, 1);
    EXPECT_EQ(q->shown, 1);
    EXPECT_TRUE(PadBarHolds(q));
    // Destroy takes effect although Show stands before it in the same statement.
    ASSERT_TRUE(Stmt("Alter ButtonPad \"Q\" Show Destroy"));
    EXPECT_EQ(PadsRun::pad("Q"), nullptr);
    EXPECT_EQ(ButtonPadCount(), 0);
    EXPECT_FALSE(PadBarHolds(q));
}

// The IDs are chosen to collide with a command number: the middle button calls 102 but has the ID
// 101, while the first and last buttons call 101. Removing by ID and removing by command must
// therefore hit different buttons.
TEST(PadStatements, RemoveByCommandOrIdTidiesSeparators) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"P\" As PushButton Calling 101 ID 7 Separator PushButton Calling 102 ID 101 "
             "Separator PushButton Calling 103 PushButton Calling 101 ID 8"));
    ButtonPadRec* p = PadsRun::pad("P");
    ASSERT_EQ(p->buttons.size(), 6u);
    // The middle button between two separators: one separator stays.
    ASSERT_TRUE(Stmt("Alter ButtonPad \"P\" Remove ID 101"));
    // Six items lose the button and one of the two separators that would now touch, which leaves
    // 101, separator, 103, 101.
    ASSERT_EQ(p->buttons.size(), 4u);
    EXPECT_EQ(p->buttons[0].command, 101);
    EXPECT_EQ(p->buttons[1].kind, kPadButtonSeparator);
    EXPECT_EQ(p->buttons[2].command, 103);
    // Every button of command 101: no leading separator is left.
    ASSERT_TRUE(Stmt("Alter ButtonPad \"P\" Remove 101"));
    // Both buttons of command 101 go, and with them the separator that would now come first, so
    // command 103 stands alone.
    ASSERT_EQ(p->buttons.size(), 1u);
    EXPECT_EQ(p->buttons[0].command, 103);
    ASSERT_TRUE(Stmt("Alter ButtonPad \"P\" Add Separator ToggleButton Calling 105 ID 3"));
    // A separator may be added at the end when a button follows it in the same statement: 103,
    // separator, toggle.
    ASSERT_EQ(p->buttons.size(), 3u);
    EXPECT_EQ(p->buttons[2].kind, kPadButtonToggle);
}

// A command addresses its buttons on every pad, so 102 changes both A and B. An ID addresses the
// button that carries it, here the second one on A.
TEST(PadStatements, AlterButtonByCommandAndById) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"A\" As ToggleButton Calling 102 ID 5 ToggleButton Calling 103 ID 6"));
    ASSERT_TRUE(Stmt("Create ButtonPad \"B\" As ToggleButton Calling 102 ID 9"));
    ButtonPadRec* a = PadsRun::pad("A");
    ButtonPadRec* b = PadsRun::pad("B");
    // Check comes after Uncheck and wins. Disable stands between them and still applies, so the
    // buttons end up checked and disabled at once.
    ASSERT_TRUE(Stmt("Alter Button 102 Uncheck Disable Check"));
    EXPECT_EQ(a->buttons[0].enabled, 0);
    EXPECT_EQ(b->buttons[0].enabled, 0);
    EXPECT_EQ(a->buttons[0].checked, 1);
    EXPECT_EQ(a->buttons[1].checked, 0);
    ASSERT_TRUE(Stmt("Alter Button ID 6 Check"));
    EXPECT_EQ(a->buttons[1].checked, 1);
    EXPECT_EQ(b->buttons[0].checked, 1);  // untouched by the ID
    // Menu states reach the buttons of the command.
    MenuEnableCommand(102, 0);
    MenuEnableCommand(102, 1);
    EXPECT_EQ(a->buttons[0].enabled, 1);
    MenuCheckCommand(103, 0);
    EXPECT_EQ(a->buttons[1].checked, 0);
}

TEST(PadStates, FreezeHoldsEnabledStatesUntilItEnds) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(Stmt("Create ButtonPad \"P\" As PushButton Calling 104"));
    ButtonPadRec* p = PadsRun::pad("P");
    EXPECT_EQ(p->buttons[0].enabled, 0);
    // While updates are deferred the button keeps its old state, although the menu command is
    // already enabled. Ending the deferral brings the button up to date without another call for
    // the command.
    MenuDeferUpdates(1);
    MenuEnableCommand(104, 1);
    EXPECT_EQ(p->buttons[0].enabled, 0);
    MenuDeferUpdates(0);
    EXPECT_EQ(p->buttons[0].enabled, 1);
}

// Toggles with the same plain ID change together, even when their commands differ. The ID 32773 is
// 0x8005, that is 5 with the top bit set: two buttons share it as well, yet pressing one leaves
// the other alone. ButtonPress returns the command of the pressed button in both cases.
TEST(PadStates, TogglesSwitchTogetherUnlessAlone) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"P\" As ToggleButton Calling 102 ID 5 ToggleButton Calling 103 ID 5 "
             "ToggleButton Calling 102 ID 32773 ToggleButton Calling 103 ID 32773"));
    ButtonPadRec* p = PadsRun::pad("P");
    EXPECT_EQ(ButtonPress(p, 0), 102);
    EXPECT_EQ(p->buttons[0].checked, 1);
    EXPECT_EQ(p->buttons[1].checked, 1);
    EXPECT_EQ(ButtonPress(p, 2), 102);
    EXPECT_EQ(p->buttons[2].checked, 1);
    EXPECT_EQ(p->buttons[3].checked, 0);
}

// Holds the last tool number handed to the hook, so that a test can compare it after a press.
int gSelectedTool = 0;
void ToolSelectSpy(int, int tool) {
    gSelectedTool = tool;
}

TEST(PadStates, PressingACheckedToolGivesNoCommand) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    // The current hooks are copied and one entry is changed, so the other hooks stay in force
    // during the test.
    FrameHooks hooks = *FrameGetHooks();
    hooks.padToolSelect = ToolSelectSpy;
    FrameSetHooks(&hooks);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"P\" As ToolButton Calling 102 ID 1 ToolButton Calling 103 ID 1 DrawMode 21 "
             "ToolButton Calling 105 ID 2 DrawMode 21"));
    ButtonPadRec* p = PadsRun::pad("P");
    EXPECT_EQ(ButtonPress(p, 0), 102);
    EXPECT_EQ(gSelectedTool, 1721);
    EXPECT_EQ(ButtonCurrentTool(), p->buttons[0].tool);
    EXPECT_EQ(ButtonCurrentWord(), 102);
    // The second press finds the tool already checked and returns 0 in place of the command.
    EXPECT_EQ(ButtonPress(p, 0), 0);
    // The same ID checked the second tool too: pressing it gives nothing either.
    EXPECT_EQ(p->buttons[1].checked, 1);
    EXPECT_EQ(ButtonPress(p, 1), 0);
    // This button has another ID, so the press is a real change of tool. Both buttons of ID 1 have
    // to be released, not just the one that was pressed.
    EXPECT_EQ(ButtonPress(p, 2), 105);
    EXPECT_EQ(gSelectedTool, 1720);
    // The tool chosen before lets go, with the button of its ID.
    EXPECT_EQ(p->buttons[0].checked, 0);
    EXPECT_EQ(p->buttons[1].checked, 0);
    // The spy is taken out again, so later tests do not call it.
    hooks.padToolSelect = nullptr;
    FrameSetHooks(&hooks);
}

// Buttons with ID 0 do not form a group: a tool releases the other tool, but toggles neither
// follow each other nor affect the tools. The fourth button calls the greyed command 104 and still
// toggles, because ButtonPress does not look at the enabled state. The click test below shows the
// mouse path holding such a button back.
TEST(PadStates, ToolsWithoutAnIdAreChosenOneAtATime) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"P\" As ToolButton Calling 102 ToolButton Calling 103 "
             "ToolButton Calling 105 ToggleButton Calling 104 ToggleButton Calling 106"));
    ButtonPadRec* p = PadsRun::pad("P");
    // One press and the checked state of all five buttons after it. The steps build on each other,
    // so their order matters: the toggle set in the third step is still set in the fourth and is
    // cleared by the fifth.
    struct Step {
        int press;
        int checked[5];
    };
    const Step steps[] = {{0, {1, 0, 0, 0, 0}},
                          {2, {0, 0, 1, 0, 0}},
                          {3, {0, 0, 1, 1, 0}},
                          {1, {0, 1, 0, 1, 0}},
                          {3, {0, 1, 0, 0, 0}}};
    for (const Step& step : steps) {
        ButtonPress(p, step.press);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p->buttons[static_cast<std::size_t>(i)].checked, step.checked[i])
                << "button " << i << " after pressing " << step.press;
    }
}

// ---- docking and floating by mouse -----------------------------------------------------

void Mouse(PwlWindow* w, int kind, PwlPoint frameAt) {
    PwlPoint local = frameAt;
    pwl_win_translate_points(FrameRun::frame(), w, &local, 1);
    PwlEvent e{};
    e.kind = kind;
    e.mouse.h = pwl_point_h(local);
    e.mouse.v = pwl_point_v(local);
    DispatchWindowEvent(w, &e);
}

// Maps the window's own (0, 0) into the frame. Adding a point inside the window to the result
// gives the frame coordinates that Mouse expects.
PwlPoint FrameOrigin(PwlWindow* w) {
    PwlPoint o = pwl_point_make(0, 0);
    pwl_win_translate_points(w, FrameRun::frame(), &o, 1);
    return o;
}

// The band's four side windows frame its rectangle (frame coordinates),
// each as thick as a window frame.
void ExpectBandEdges(const PwlRect& band) {
    const int t = 4;
    // The top and bottom edges span the full width, and the left and right ones fit between them,
    // so the corners are covered once. A band from top 10, left 20 to bottom 60, right 120 gives a
    // top edge of 10, 20, 14, 120 and a left edge of 14, 20, 56, 24.
    const Rect want[4] = {{band.top, band.left, band.top + t, band.right},
                          {band.bottom - t, band.left, band.bottom, band.right},
                          {band.top + t, band.left, band.bottom - t, band.left + t},
                          {band.top + t, band.right - t, band.bottom - t, band.right}};
    for (int side = 0; side < 4; ++side) {
        PwlWindow* e = ButtonPadBandEdge(side);
        ASSERT_NE(e, nullptr) << side;
        EXPECT_TRUE(WindowShown(e)) << side;
        PwlPoint o = FrameOrigin(e);
        PwlRect c{};
        pwl_win_get_client_rect(e, &c);
        EXPECT_EQ(pwl_point_v(o), want[side].top) << side;
        EXPECT_EQ(pwl_point_h(o), want[side].left) << side;
        // The narrow left and right sides are placed, but the offscreen
        // platform keeps such thin top-level windows at a size of its own.
        if (side >= 2) continue;
        EXPECT_EQ(c.bottom, want[side].bottom - want[side].top) << side;
        EXPECT_EQ(c.right, want[side].right - want[side].left) << side;
    }
}

// Follows one pad through both directions and checks after each release which of its two windows
// is in use. The window that is not in use is kept: p->floating is still valid while the pad is
// docked, and the search by name returns the docked window then.
TEST(PadDocking, DragIntoTheBarDocksAndOutFloats) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"P\" As PushButton Calling 102 PushButton Calling 103 Position (3, 2)"));
    ButtonPadRec* p = PadsRun::pad("P");
    ASSERT_NE(p->floating, nullptr);
    // The origins are read from the windows just before they are used, since docking and floating
    // decide where a pad stands.
    PwlPoint o = FrameOrigin(p->floating);
    // A press on the margin (no button), a move outside the bar, then into it.
    Mouse(p->floating, kPwlEvMouseDown, pwl_point_make(pwl_point_h(o) + 1, pwl_point_v(o) + 1));
    Mouse(p->floating, kPwlEvMouseMove, pwl_point_make(250, 250));
    EXPECT_TRUE(ButtonPadBandShown());
    ExpectBandEdges(ButtonPadBandRect());
    // The point (40, 4) lies inside the bar. It is the place of the release that decides between
    // docked and floating, not the path of the drag.
    Mouse(p->floating, kPwlEvMouseMove, pwl_point_make(40, 4));
    Mouse(p->floating, kPwlEvMouseUp, pwl_point_make(40, 4));
    EXPECT_FALSE(ButtonPadBandShown());
    for (int side = 0; side < 4; ++side) EXPECT_FALSE(WindowShown(ButtonPadBandEdge(side))) << side;
    EXPECT_EQ(p->fixed, 1);
    EXPECT_TRUE(PadBarHolds(p));
    EXPECT_EQ(p->dockRow, 0);
    EXPECT_FALSE(FloatWinIsShown(p->floating));
    EXPECT_EQ(ButtonPadFindByName("P"), p->docked);
    // Released inside its own bar rectangle: nothing changes.
    PwlPoint d = FrameOrigin(p->docked);
    PwlRect dc{};
    pwl_win_get_client_rect(p->docked, &dc);
    // Two pixels in from the right edge and one below the top lies within the margins, so the
    // press starts a drag and does not hit a button.
    PwlPoint empty = pwl_point_make(pwl_point_h(d) + dc.right - 2, pwl_point_v(d) + 1);
    Mouse(p->docked, kPwlEvMouseDown, empty);
    Mouse(p->docked, kPwlEvMouseUp, empty);
    EXPECT_EQ(p->fixed, 1);
    // Out of the bar: floating again where the band was.
    Mouse(p->docked, kPwlEvMouseDown, empty);
    Mouse(p->docked, kPwlEvMouseMove, pwl_point_make(300, 200));
    Mouse(p->docked, kPwlEvMouseUp, pwl_point_make(300, 200));
    EXPECT_EQ(p->fixed, 0);
    EXPECT_FALSE(PadBarHolds(p));
    EXPECT_TRUE(FloatWinIsShown(p->floating));
    EXPECT_EQ(ButtonPadFindByName("P"), p->floating);
    PwlPoint f = FrameOrigin(p->floating);
    // The window is expected near the release point, not exactly on it, so each direction has a
    // tolerance of 40 pixels.
    EXPECT_LT(std::abs(pwl_point_h(f) - 300), 40);
    EXPECT_LT(std::abs(pwl_point_v(f) - 200), 40);
}

int gCommands = 0;
// Counts the calls and ignores which command came, because the test is about how often one is
// sent.
void CountCommands(PwlWindow*, int32_t) {
    ++gCommands;
}

TEST(PadDocking, ClickOnAButtonSendsItsCommandOnce) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    gCommands = 0;
    FrameSetCommandHandler(CountCommands);
    ASSERT_TRUE(Stmt("Create ButtonPad \"P\" As PushButton Calling 102 ID 4 PushButton Calling 104"));
    ButtonPadRec* p = PadsRun::pad("P");
    PwlPoint o = FrameOrigin(p->floating);
    const PwlRect& b = p->buttons[0].rect;
    // Button rectangles are relative to the pad's window, so its origin is added. Three pixels
    // more put the point safely inside the button and off its edge.
    PwlPoint at = pwl_point_make(pwl_point_h(o) + b.left + 3, pwl_point_v(o) + b.top + 3);
    Mouse(p->floating, kPwlEvMouseDown, at);
    Mouse(p->floating, kPwlEvMouseUp, at);
    EXPECT_EQ(gCommands, 1);
    // A greyed button does not press.
    const PwlRect& g = p->buttons[1].rect;
    at = pwl_point_make(pwl_point_h(o) + g.left + 3, pwl_point_v(o) + g.top + 3);
    Mouse(p->floating, kPwlEvMouseDown, at);
    Mouse(p->floating, kPwlEvMouseUp, at);
    EXPECT_EQ(gCommands, 1);
    // The clicks must not have been taken for a drag, so the pad is still floating.
    EXPECT_EQ(p->fixed, 0);
    FrameSetCommandHandler(nullptr);
}

// ---- the toolbars dialog ---------------------------------------------------------------

TEST(ToolbarsDialog, ChangedRowsBecomeStatements) {
    std::vector<ToolbarRow> rows(3);
    std::snprintf(rows[0].name, sizeof rows[0].name, "Main");
    // The values after the name are shown, fixed and changed, so this row asks for a shown,
    // floating pad.
    rows[0] = {"Main", 1, 0, 1};
    std::snprintf(rows[1].name, sizeof rows[1].name, "Say \"hi\"");
    rows[1].shown = 0;
    rows[1].fixed = 1;
    rows[1].changed = 1;
    std::snprintf(rows[2].name, sizeof rows[2].name, "Same");
    rows[2].changed = 0;
    std::vector<std::string> s = ToolbarStatements(rows);
    // Three rows give two statements, because the row not marked as changed is left out.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "Alter ButtonPad \"Main\" Show Float");
    // The title has quotes of its own, and they are doubled inside the statement's string so that
    // it does not end early.
    EXPECT_EQ(s[1], "Alter ButtonPad \"Say \"\"hi\"\"\" Hide Fixed");
}

// Takes the place of the dialog: it edits the rows as a user would and returns 1 for OK. Despite
// the name, the first row is set to shown and fixed. At least one row must be there.
Flag16 HideFirstAndDock(std::vector<ToolbarRow>* rows, ToolbarSettings* s) {
    (*rows)[0].shown = 1;
    (*rows)[0].fixed = 1;
    (*rows)[0].changed = 1;
    s->tooltips = 1;
    return 1;
}

TEST(ToolbarsDialog, OkRunsTheStatementsAndStoresTheSettings) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    QueuedErrors q;
    ToolbarsDialogSetRunner(HideFirstAndDock);
    ToolbarsDialogCmd();  // no pads: a message and nothing else
    EXPECT_TRUE(ErrIsQueued(kMsgNoButtonPads));
    ErrClear();
    ASSERT_TRUE(Stmt("Create ButtonPad \"P\" As PushButton Calling 102"));
    // The rows are built from the pads as they are now, so the new pad appears as its own row and
    // as shown.
    std::vector<ToolbarRow> rows = ToolbarRowsBuild();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].name, "P");
    EXPECT_EQ(rows[0].shown, 1);
    ToolbarsDialogCmd();
    EXPECT_EQ(PadsRun::pad("P")->fixed, 1);
    std::int16_t tips = 0;
    // The setting is read back as two bytes, the size of the variable, to see that the value set
    // by the runner was stored.
    PrefsGet(&tips, 0, 108, 2);
    EXPECT_EQ(tips, 1);
    // Takes the runner out again, so it does not answer for the dialog in later tests.
    ToolbarsDialogSetRunner(nullptr);
}

// ---- the saved layout of pads 1 to 5 -------------------------------------------------------

TEST(PadLayoutPrefs, SavedAndRestoredThroughThePreferences) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    std::int16_t zero = 0;
    // Both words are cleared before the pads are made, so values left from an earlier run cannot
    // affect the test.
    PrefsSet(&zero, 0, 64, 2);
    PrefsSet(&zero, 0, 96, 2);
    for (int id = 1; id <= 6; ++id) {
        std::string s = "Create ButtonPad ID " + std::to_string(id) +
                        " As PushButton Calling 102 PushButton " +
                        "Calling 103 PushButton Calling 105 Title \"Pad" + std::to_string(id) + "\"";
        ASSERT_TRUE(Stmt(s.c_str())) << s;
    }
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 2 Fixed"));
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 3 Hide"));
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 4 Width 3 Position (1, 1.5)"));
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 5 Fixed ToolbarPosition (0, 1)"));
    ButtonPadRec* p4 = ButtonPadRecord(nullptr, 4);
    // A copy, not a reference: the record's rectangle changes when the pad is moved further down,
    // and the saved one is still needed for comparison.
    PwlRect r4 = p4->floatRect;
    ButtonPadsSaveLayout();
    std::int16_t shown = 0, fixed = 0, w4 = 0;
    PrefsGet(&shown, 0, 64, 2);
    PrefsGet(&fixed, 0, 96, 2);
    PrefsGet(&w4, 0, 78, 2);
    // The pad with ID n has bit n - 1. Pads 1, 2, 4 and 5 are shown, so 0x1B is set and 0x4 for
    // the hidden pad 3 is missing. The bit 0x4000 marks that a layout was saved. Pad 6 would be
    // 0x20 and does not appear.
    EXPECT_EQ(shown, 0x4000 | 0x1 | 0x2 | 0x8 | 0x10);
    EXPECT_EQ(fixed, 0x2 | 0x10);
    // The saved width counts columns and is derived from the width of the floating rectangle.
    EXPECT_EQ(w4, ButtonPadColumns(r4.right - r4.left));
    PwlRect saved4{};
    PrefsGet(&saved4, 0, 56, 8);
    EXPECT_EQ(saved4.top, r4.top);
    EXPECT_EQ(saved4.left, r4.left);
    // Change everything, then restore.
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 2 Float"));
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 3 Show"));
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 4 Width 1 Position (0.2, 0.2)"));
    ASSERT_TRUE(Stmt("Alter ButtonPad ID 6 Hide"));
    ButtonPadsRestoreLayout();
    EXPECT_EQ(ButtonPadRecord(nullptr, 2)->fixed, 1);
    EXPECT_TRUE(PadBarHolds(ButtonPadRecord(nullptr, 2)));
    EXPECT_EQ(ButtonPadRecord(nullptr, 3)->shown, 0);
    EXPECT_EQ(ButtonPadRecord(nullptr, 4)->floatRect.top, r4.top);
    EXPECT_EQ(ButtonPadRecord(nullptr, 4)->floatRect.left, r4.left);
    EXPECT_EQ(ButtonPadRecord(nullptr, 4)->width, w4);
    // The column comes from ToolbarPosition (0, 1), which was given before the layout was saved.
    EXPECT_EQ(ButtonPadRecord(nullptr, 5)->dockCol, 1);
    // Pad 6 is not saved: it keeps what its definition gave (shown).
    EXPECT_EQ(ButtonPadRecord(nullptr, 6)->shown, 1);
}

// A zero word lacks the bit 0x4000, so there is no saved layout to follow. The pads then keep what
// their definitions gave, and the fixed ones take the places of the first row in the order of
// their creation: A at column 0, B at column 1.
TEST(PadLayoutPrefs, WithoutTheMarkShownFixedPadsDockInGridOrder) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    std::int16_t zero = 0;
    PrefsSet(&zero, 0, 64, 2);
    ASSERT_TRUE(Stmt("Create ButtonPad \"A\" As PushButton Calling 102 Fixed"));
    ASSERT_TRUE(Stmt("Create ButtonPad \"B\" As PushButton Calling 102 Fixed"));
    ASSERT_TRUE(Stmt("Create ButtonPad \"C\" As PushButton Calling 102 Hide"));
    ButtonPadsRestoreLayout();
    EXPECT_EQ(PadsRun::pad("A")->dockRow, 0);
    EXPECT_EQ(PadsRun::pad("A")->dockCol, 0);
    EXPECT_EQ(PadsRun::pad("B")->dockRow, 0);
    EXPECT_EQ(PadsRun::pad("B")->dockCol, 1);
    EXPECT_TRUE(PadBarHolds(PadsRun::pad("A")));
    EXPECT_EQ(PadsRun::pad("C")->shown, 0);
}

// ---- floating windows and scrolling -------------------------------------------------------

TEST(FloatWin, ToggleAndHideAll) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(Stmt("Create ButtonPad \"F\" As PushButton Calling 102"));
    ASSERT_TRUE(Stmt("Create ButtonPad \"D\" As PushButton Calling 102 Fixed"));
    ASSERT_TRUE(Stmt("Create ButtonPad \"H\" As PushButton Calling 102 Hide"));
    ButtonPadRec* f = PadsRun::pad("F");
    // The state -1 switches to the opposite: the shown window is hidden first and shown again by
    // the second call.
    EXPECT_TRUE(FloatWinShow(f->floating, -1, nullptr));
    EXPECT_FALSE(FloatWinIsShown(f->floating));
    EXPECT_TRUE(FloatWinShow(f->floating, -1, nullptr));
    EXPECT_TRUE(FloatWinIsShown(f->floating));
    FloatWinsHideAll(0);
    EXPECT_FALSE(FloatWinIsShown(f->floating));
    // Showing again brings back the window that the call before had hidden. The pad that was
    // hidden by its own statement stays hidden, and the docked one is not affected.
    FloatWinsHideAll(1);
    EXPECT_TRUE(FloatWinIsShown(f->floating));
    EXPECT_FALSE(FloatWinIsShown(PadsRun::pad("H")->floating));
    EXPECT_EQ(PadsRun::pad("D")->fixed, 1);
    EXPECT_TRUE(PadBarHolds(PadsRun::pad("D")));
}

TEST(FloatWin, ScrollSteps) {
    EXPECT_EQ(ScrollStepPosition(2, 0, 0, 100, 50), 0);  // content smaller than the view
    // With a view of 100, code 4 moves 90, so a strip of 10 from the old view stays visible. Code
    // 2 moves 20.
    EXPECT_EQ(ScrollStepPosition(4, 0, 0, 100, 500), 90);
    EXPECT_EQ(ScrollStepPosition(2, 0, 0, 100, 500), 20);
    // The step back from 50 stops at 0 and does not go negative.
    EXPECT_EQ(ScrollStepPosition(3, 50, 0, 100, 500), 0);
    // Code 5 takes the position from the third argument and limits it to the content less the
    // view: 500 - 100 = 400.
    EXPECT_EQ(ScrollStepPosition(5, 0, 999, 100, 500), 400);
}

// ---- button icons from image files ---------------------------------------------------------

// An icon file of 32-bit images, each of one colour with a see-through top-left pixel.
struct IcoImage {
    int w, h;
    std::uint32_t colour;
};
// Low byte first, as the icon format stores its numbers, whatever the byte order of the machine.
void Put16(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so a colour written as 0xFFRRGGBB lands in the file as blue, green,
// red, alpha.
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, static_cast<int>(v & 0xFFFF));
    Put16(s, static_cast<int>(v >> 16));
}
// Writes a complete icon file and returns its path. The image bodies are built first, because the
// directory in front of them needs their sizes and offsets. The directory and the bodies must keep
// the same order, or the offsets would point to the wrong image.
std::string WriteIco(const std::string& name, const std::vector<IcoImage>& images) {
    std::vector<std::string> bodies;
    for (const IcoImage& im : images) {
        std::string b;
        Put32(b, 40);
        Put32(b, static_cast<std::uint32_t>(im.w));
        // The header gives twice the height, since an icon's body holds the colour rows followed
        // by the mask rows.
        Put32(b, static_cast<std::uint32_t>(2 * im.h));
        Put16(b, 1);
        Put16(b, 32);
        // Six zero fields complete the header: 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes, the size written
        // at its start.
        for (int i = 0; i < 6; ++i) Put32(b, 0);
        for (int y = im.h - 1; y >= 0; --y)  // bottom-up
            for (int x = 0; x < im.w; ++x) Put32(b, x == 0 && y == 0 ? 0 : (0xFF000000u | im.colour));
        // The mask has one bit per pixel, with rows padded to four bytes: a width of 16 gives (16
        // + 31) / 32 * 4 = 4. The value 0x80 sets the bit of the leftmost pixel, in the top row
        // alone, to match the pixel with alpha 0.
        const int maskRow = (im.w + 31) / 32 * 4;
        for (int y = im.h - 1; y >= 0; --y)
            for (int i = 0; i < maskRow; ++i) b += static_cast<char>(i == 0 && y == 0 ? 0x80 : 0);
        bodies.push_back(b);
    }
    std::string f;
    Put16(f, 0);
    Put16(f, 1);
    Put16(f, static_cast<int>(images.size()));
    // The bodies start after the 6-byte header and 16 bytes per entry. With images of 16 and 24
    // pixels the first starts at 38. It takes 40 + 1024 + 64 = 1128 bytes, so the second starts at
    // 1166.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        f += static_cast<char>(images[i].w & 0xFF);
        f += static_cast<char>(images[i].h & 0xFF);
        f += '\0';
        f += '\0';
        Put16(f, 1);
        Put16(f, 32);
        Put32(f, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(f, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const std::string& b : bodies) f += b;
    std::string path = OrvTestTempDir() + "/" + name;
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before anyone reads it.
    std::ofstream(path, std::ios::binary) << f;
    return path;
}

TEST(PadIcons, AnImageOfAnIconFileBecomesTheButtonsPicture) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    std::string ico = WriteIco("two.ico", {{16, 16, 0xFF0000}, {24, 24, 0x0000FF}});
    ASSERT_EQ(pwl_image_count(ico.c_str()), 2);
    int before = ButtonPadImages()->total;
    std::string s = "Create ButtonPad \"I\" As PushButton Calling 102 Icon 1 File \"" + ico + "\"";
    ASSERT_TRUE(Stmt(s.c_str()));
    const ButtonImageSet* set = ButtonPadImages();
    // One icon grows the total by one, although the file supplied two images: the chosen one for
    // the small picture and the next one for the large. The button's icon number is the total
    // before the addition.
    ASSERT_EQ(set->total, before + 1);
    EXPECT_EQ(PadsRun::pad("I")->buttons[0].icon, before);
    const ButtonImages* strip = set->strips.back();
    ASSERT_NE(strip->smallSource, nullptr);
    ASSERT_NE(strip->largeSource, nullptr);
    // Centred in the 18 x 16 and 26 x 24 cells; the see-through pixel shows the face.
    EXPECT_EQ(strip->smallSource->at(9, 8), 0xFF0000u);
    EXPECT_EQ(strip->smallSource->at(1, 0), 0xC0C0C0u);
    EXPECT_EQ(strip->smallSource->at(0, 8), 0xC0C0C0u);
    EXPECT_EQ(strip->largeSource->at(13, 12), 0x0000FFu);
    EXPECT_EQ(strip->largeSource->at(1, 0), 0xC0C0C0u);
    // The last image of a file is also its own large picture, centred in the larger cell.
    std::string one = WriteIco("single.ico", {{16, 16, 0x00FF00}});
    s = "Create ButtonPad \"J\" As PushButton Calling 102 Icon 1 File \"" + one + "\"";
    ASSERT_TRUE(Stmt(s.c_str()));
    EXPECT_EQ(PadsRun::pad("J")->buttons[0].icon, before + 1);
    const ButtonImages* single = ButtonPadImages()->strips.back();
    // In the 26 x 24 cell the 16 x 16 image starts at (26 - 16) / 2 = 5 and (24 - 16) / 2 = 4. The
    // point (6, 5) is just inside it, and (4, 12) is just left of it.
    EXPECT_EQ(single->largeSource->at(6, 5), 0x00FF00u);
    EXPECT_EQ(single->largeSource->at(5, 4), 0xC0C0C0u);  // the see-through corner
    EXPECT_EQ(single->largeSource->at(4, 12), 0xC0C0C0u);
}

TEST(PadIcons, BadFilesMissingAndOversizedImagesAreReported) {
    PadsRun r;
    ASSERT_TRUE(r.run.ok);
    QueuedErrors q;
    std::string junk = OrvTestTempDir() + "/junk.ico";
    std::ofstream(junk, std::ios::binary) << "not an icon at all";
    std::string one = WriteIco("one.ico", {{16, 16, 0x00FF00}});
    std::string big = WriteIco("big.ico", {{32, 32, 0x00FF00}});
    // The expected code is the first one queued, which names the exact cause. The general
    // kMsgIconFileLoad must be in the queue as well.
    struct Case {
        std::string file;
        int number;
        MessageId first;
    };
    // Image numbers count from 1, so for a file with one image both 0 and 2 name no image. The 32
    // x 32 image is larger than even the 26 x 24 cell.
    const Case cases[] = {{junk, 1, kMsgIconFileUnreadable},
                          {OrvTestTempDir() + "/none.ico", 1, kMsgIconFileUnreadable},
                          {one, 2, kMsgIconFileNoImage},
                          {one, 0, kMsgIconFileNoImage},
                          {big, 1, kMsgIconImageTooLarge}};
    int before = ButtonPadImages()->total;
    for (const Case& c : cases) {
        ErrClear();
        std::string s = "Create ButtonPad \"E\" As PushButton Calling 102 Icon " + std::to_string(c.number) +
                        " File \"" + c.file + "\"";
        EXPECT_FALSE(Stmt(s.c_str())) << c.file;
        EXPECT_EQ(ErrFirstCode(), c.first) << c.file;
        EXPECT_TRUE(ErrIsQueued(kMsgIconFileLoad)) << c.file;
        EXPECT_EQ(PadsRun::pad("E"), nullptr);
    }
    ErrClear();
    // None of the failures may leave an image behind, or the icon numbers of later buttons would
    // shift.
    EXPECT_EQ(ButtonPadImages()->total, before);
}

// ---- the frame with its pads, as a picture ---------------------------------------------------

// The frame's picture (rows top-down) and where the frame's client area starts in it.
struct Shot {
    int w = 0, h = 0, dx = 0, dy = 0;
    std::vector<std::uint32_t> px;
    // The index is calculated in size_t, so a large picture does not overflow an int. The caller
    // must keep x and y inside the picture, as ColoursIn does.
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// The number of colours inside a window's client rectangle in the picture.
int ColoursIn(const Shot& s, PwlWindow* w) {
    PwlPoint o = FrameOrigin(w);
    PwlRect c{};
    pwl_win_get_client_rect(w, &c);
    std::vector<std::uint32_t> seen;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) {
            int ix = s.dx + pwl_point_h(o) + x, iy = s.dy + pwl_point_v(o) + y;
            // A window that reaches past the picture gives -1, which fails the caller's check for
            // more than three colours instead of counting just the visible part.
            if (ix < 0 || iy < 0 || ix >= s.w || iy >= s.h) return -1;
            std::uint32_t p = s.at(ix, iy);
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
    return static_cast<int>(seen.size());
}

TEST(PadPicture, TheFrameShowsOnePadDockedAndOneFloating) {
    PadsRun r(true);
    ASSERT_TRUE(r.run.ok);
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"Docked\" As PushButton Calling 102 Icon 1 PushButton Calling 103 "
             "Icon 2 Fixed"));
    ASSERT_TRUE(
        Stmt("Create ButtonPad \"Floating\" As PushButton Calling 102 Icon 3 PushButton Calling 105 "
             "Icon 4 Position (3, 2)"));
    ButtonPadRec* d = PadsRun::pad("Docked");
    ButtonPadRec* f = PadsRun::pad("Floating");
    ASSERT_TRUE(PadBarHolds(d));
    ASSERT_TRUE(FloatWinIsShown(f->floating));
    FrameRun::pump();
    // ORV_SHOT_DIR keeps the picture for a look (a run under xvfb-run, say).
    const char* keep = std::getenv("ORV_SHOT_DIR");
    std::string png = (keep ? std::string(keep) : OrvTestTempDir()) + "/frame_pads.png";
    int menuItems = 0;
    ASSERT_GT(pwl_frame_grab_window("Orvane", png.c_str(), &menuItems), 2);
    std::printf("frame picture: %s\n", png.c_str());
    Shot s;
    // The first read passes no buffer and fetches the size alone. The pixels are allocated from
    // it, and the second read fills them.
    ASSERT_TRUE(pwl_image_read(png.c_str(), &s.w, &s.h, nullptr, 0));
    s.px.resize(static_cast<std::size_t>(s.w) * s.h);
    ASSERT_TRUE(pwl_image_read(png.c_str(), &s.w, &s.h, s.px.data(), static_cast<int>(s.px.size())));
    // The picture's top left is the frame's outer corner.
    int ox = 0, oy = 0, ow = 0, oh = 0, cx = 0, cy = 0;
    pwl_native_driver()->get_outer_rect(FrameRun::frame()->native, &ox, &oy, &ow, &oh);
    pwl_native_driver()->client_origin(FrameRun::frame()->native, &cx, &cy);
    // The distance from the outer corner to the client area is the shift ColoursIn adds to get
    // from frame coordinates to picture coordinates.
    s.dx = cx - ox;
    s.dy = cy - oy;
    // Button frames and pictures: many colours in each pad, where a blank area has one.
    EXPECT_GT(ColoursIn(s, d->docked), 3);
    EXPECT_GT(ColoursIn(s, f->floating), 3);
}

}  // namespace

namespace {

// Parsing resolves ".." and drops the trailing slash, so both spellings give equal lists and the
// same path back.
TEST(ShellFolders, IdListsOfPaths) {
    ShellIdList a{}, b{};
    ASSERT_TRUE(ShellParsePath("/tmp/x/../y/", &a));
    ASSERT_TRUE(ShellParsePath("/tmp/y", &b));
    EXPECT_TRUE(ShellIdListsEqual(&a, &b));
    char small[100] = "untouched";
    // The result would fit into 100 bytes, yet the call is refused: it is the size of the buffer
    // that counts, not the length of the path. A refused call leaves the buffer as it was.
    EXPECT_FALSE(ShellPathFromIdList(&a, small, 100));
    EXPECT_STREQ(small, "untouched");
    char out[260];
    ASSERT_TRUE(ShellPathFromIdList(&a, out, 260));
    EXPECT_STREQ(out, "/tmp/y");
    EXPECT_FALSE(ShellParsePath("", &a));
}

}  // namespace
