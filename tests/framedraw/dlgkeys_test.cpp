// The dialog key filter (tab stops, groups, help, Esc and close as the cancel
// control) and the list-box wrappers, on real controls of the native layer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dialogs/drawbusy_dlg.h"
#include "frame/dispatch.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/support/drawwindow.h"

namespace {

// One row of the fixture's control table. SetUp adds the visible bit to each row, so the style
// here holds the focus bits alone.
struct Ctl {
    const char* name;
    std::uint32_t style;
    bool enabled;
};

// The handles lie in c in the order of the table, so c[0] is A and c[5] is F, and the tests
// address controls by that index. The controls are made by the native driver, without a PwlWindow
// of their own.
struct DlgKeys : ::testing::Test {
    DrawTestWindow win{200, 200};
    std::vector<PwlNwnd> c;
    void SetUp() override {
        ASSERT_TRUE(win.ok);
        // Two groups: A..D and E..F; B is no tab stop, C is disabled.
        const Ctl defs[] = {
            {"A", PWLN_CS_TABSTOP | PWLN_CS_GROUP, true},
            {"B", 0, true},
            {"C", PWLN_CS_TABSTOP, false},
            {"D", PWLN_CS_TABSTOP, true},
            {"E", PWLN_CS_TABSTOP | PWLN_CS_GROUP, true},
            {"F", PWLN_CS_TABSTOP, true},
        };
        int y = 0;
        for (const Ctl& d : defs) {
            // The id is taken before the push, so A gets 1 and F gets 6. Rows of 20 pixels every
            // 25 end at 145, which leaves id 7 and the space below free for the cancel button of a
            // later test.
            PwlNativeControl nc{"Button", d.name,        d.style | PWLN_CS_VISIBLE,     0, y, 60,
                                20,       win.w->native, static_cast<int>(c.size()) + 1};
            PwlNwnd n = pwl_native_driver()->create_control(&nc);
            ASSERT_NE(nullptr, n);
            if (!d.enabled) pwl_native_driver()->enable_window(n, 0);
            c.push_back(n);
            y += 25;
        }
    }
};

TEST_F(DlgKeys, TabStopsAndGroupsSkipWhatCannotTakeTheFocus) {
    // The enumerators must follow the order of the fixture's table, as they index c both for the
    // starting control and for the expected one.
    enum { A, B, C, D, E, F };
    struct Case {
        int from;
        bool group, previous;
        int want;
    } cases[] = {
        {A, false, false, D},  // B is no tab stop, C is disabled
        {A, false, true, F},   // backwards runs round
        {F, false, false, A}, {D, false, true, A},
        {A, true, false, B},  // within the group any reachable control
        {A, true, true, D},   // round within A..D, C skipped
        {D, true, false, A},  {E, true, false, F},
        {F, true, false, E},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.from << (k.group ? " group" : " tab") << (k.previous ? " back" : ""));
        // Tab steps look only at tab stops and cross groups; group steps also take plain controls
        // such as B but stay between one group start and the next. So A steps to D by tab but to B
        // within the group.
        PwlNwnd got =
            k.group ? DlgNextGroupItem(c[k.from], k.previous) : DlgNextTabItem(c[k.from], k.previous);
        EXPECT_EQ(c[k.want], got);
    }
    EXPECT_EQ(nullptr, DlgNextTabItem(nullptr, 0));
}

TEST_F(DlgKeys, TabMovesTheFocusForwardAndArrowsOnlyWithGroupKeys) {
    // DlgKeyNavigate is given no control, so the step starts from whichever one holds the focus.
    // It has to be set before the first key.
    pwl_native_driver()->set_focus(c[0]);
    ASSERT_EQ(c[0], pwl_native_driver()->get_focus());
    PwlEvent e{};
    e.kind = kPwlEvChar;
    e.key.key = kDlgKeyTab;
    EXPECT_TRUE(DlgKeyNavigate(win.w, &e, 600, 2, 0));
    EXPECT_EQ(c[3], pwl_native_driver()->get_focus());
    e.key.key = kDlgKeyBackTab;
    EXPECT_TRUE(DlgKeyNavigate(win.w, &e, 600, 2, 0));
    EXPECT_EQ(c[0], pwl_native_driver()->get_focus());
    // The same event is sent twice and only the last argument differs. With 0 the arrow is left
    // alone and the focus stays on A; with 1 it moves to B, which Tab passes over.
    e.key.key = kDlgKeyDown;
    EXPECT_FALSE(DlgKeyNavigate(win.w, &e, 600, 2, 0));  // no group keys: not handled
    EXPECT_EQ(c[0], pwl_native_driver()->get_focus());
    EXPECT_TRUE(DlgKeyNavigate(win.w, &e, 600, 2, 1));
    EXPECT_EQ(c[1], pwl_native_driver()->get_focus());
    EXPECT_EQ(kPwlEvChar, e.kind);  // a handled key stays what it was
}

TEST_F(DlgKeys, EscAndCloseBecomeTheCancelControlsEvent) {
    PwlRect r{170, 100, 190, 160};
    // This control comes from pwl_ctl_create because the rewritten event must carry a PwlWindow
    // pointer, and that is what the test compares. Its id is the one passed to DlgKeyNavigate as
    // the cancel id.
    PwlWindow* cancel = pwl_ctl_create(kPwlCtlPushButton, &r, "Cancel", win.w, 0, 0, 7);
    ASSERT_NE(nullptr, cancel);
    for (int kind : {static_cast<int>(kPwlEvChar), static_cast<int>(kPwlEvClose)}) {
        // A new event is needed in each pass, since the call overwrites its kind and its contents.
        PwlEvent e{};
        e.kind = kind;
        e.key.key = kDlgKeyEsc;
        // The result is false although the event was changed: the caller is meant to go on and
        // treat it as a press of the cancel button.
        EXPECT_FALSE(DlgKeyNavigate(win.w, &e, 600, 7, 0));
        EXPECT_EQ(kPwlEvControl, e.kind);
        EXPECT_EQ(7, e.control.id);
        EXPECT_EQ(cancel, e.control.control);
        EXPECT_EQ(kPwlCtlPushButton, e.control.type);
    }
    // Another key passes unchanged and unhandled.
    PwlEvent other{};
    other.kind = kPwlEvChar;
    other.key.key = 'x';
    EXPECT_FALSE(DlgKeyNavigate(win.w, &other, 600, 7, 0));
    EXPECT_EQ(kPwlEvChar, other.kind);
    pwl_win_destroy(cancel);
}

TEST_F(DlgKeys, HelpKeysAndCommandsAreHandled) {
    for (int key : {static_cast<int>(kDlgKeyHelp), static_cast<int>(kDlgKeyF1)}) {
        pwl_native_driver()->set_focus(c[0]);
        PwlEvent e{};
        e.kind = kPwlEvChar;
        e.key.key = static_cast<std::int16_t>(key);
        EXPECT_TRUE(DlgKeyNavigate(win.w, &e, 600, 2, 0));
    }
    for (std::int32_t command : {1206, 1207, 1208}) {
        // The call takes an address, so it gets a copy and the loop value stays available for the
        // expectation.
        std::int32_t number = command;
        PwlEvent e{};
        EventMakeCommand(&e, &number);
        // 1206 and 1207 must report exactly 1, and the neighbouring 1208 must not be taken.
        EXPECT_EQ(command != 1208, DlgKeyNavigate(win.w, &e, 600, 2, 0) == 1) << command;
    }
}

TEST(ListBoxWrappers, AppendSelectAndReadBack) {
    DrawTestWindow win(200, 200);
    ASSERT_TRUE(win.ok);
    PwlRect r{10, 10, 100, 120};
    // The third argument is the visibility: 1 here, 0 for the hidden box at the end.
    PwlWindow* list = ListBoxCreate(&r, win.w, 1, 41);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(41, pwl_ctl_get_id(list->native));
    EXPECT_EQ(0, ListBoxAppend(list, "alpha"));
    EXPECT_EQ(1, ListBoxAppend(list, "beta"));
    char out[32];
    // The buffer starts uninitialised, so the empty string read next shows that the wrapper
    // terminates it even when it returns -1.
    EXPECT_EQ(-1, ListBoxGetSelText(list, out, sizeof out));  // nothing selected
    EXPECT_STREQ("", out);
    EXPECT_TRUE(ListBoxSelect(list, 1, 1));
    EXPECT_EQ(1, ListBoxGetSelText(list, out, sizeof out));
    EXPECT_STREQ("beta", out);
    // A size of 3 leaves two characters and the terminator. The result is still the item's index,
    // not a length or an error.
    EXPECT_EQ(1, ListBoxGetSelText(list, out, 3));  // cut to the size, terminated
    EXPECT_STREQ("be", out);
    EXPECT_FALSE(ListBoxSelect(list, 5, 1));  // no such item: the selection stays
    EXPECT_EQ(1, ListBoxGetSelText(list, out, sizeof out));
    // A last argument of 0 removes the selection instead of setting it, and this counts as
    // success.
    EXPECT_TRUE(ListBoxSelect(list, 0, 0));  // none
    EXPECT_EQ(-1, ListBoxGetSelText(list, out, sizeof out));
    ListBoxClear(list);
    EXPECT_EQ(0, pwl_list_count(list));
    // Null controls are ignored.
    ListBoxClear(nullptr);
    EXPECT_EQ(-1, ListBoxAppend(nullptr, "x"));
    EXPECT_FALSE(ListBoxSelect(nullptr, 0, 1));
    EXPECT_EQ(-1, ListBoxGetSelText(nullptr, out, sizeof out));
    pwl_win_destroy(list);

    // A list box made hidden stays hidden.
    PwlWindow* hidden = ListBoxCreate(&r, win.w, 0, 42);
    ASSERT_NE(nullptr, hidden);
    EXPECT_FALSE(pwl_native_driver()->is_visible(hidden->native));
    pwl_win_destroy(hidden);
}

}  // namespace
