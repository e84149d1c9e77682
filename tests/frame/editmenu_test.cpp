// The Edit menu follows the native edit control that has the focus, and
// hands the commands back to the front document window when the focus leaves.
#include <gtest/gtest.h>

#include "dialogs/customctl.h"
#include "frame/menus.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

TEST(EditMenuState, FollowsTheFocusedEditControl) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    for (int32_t c = 201; c <= 205; ++c) ASSERT_GE(MenuSlotOfCommand(c), 0) << c;
    PwlWindow* w = FrameRun::window(kWinKindBrowser);
    ASSERT_TRUE(w);
    PwlRect er{5, 5, 25, 200}, tr{30, 5, 50, 200};
    PwlWindow* edit = pwl_ctl_create(kPwlCtlEdit, &er, "hello", w, 0, 0, 11);
    PwlWindow* text = pwl_ctl_create(kPwlCtlText, &tr, "label", w, 0, 0, 12);
    ASSERT_TRUE(edit && text);
    EXPECT_TRUE(FocusIsEditControlNative(edit->native));
    EXPECT_FALSE(FocusIsEditControlNative(text->native));
    EXPECT_FALSE(FocusIsEditControlNative(nullptr));

    PwlNativeDriver* d = pwl_native_driver();
    d->set_focus(edit->native);
    ASSERT_EQ(d->get_focus(), edit->native);
    // Nothing selected: Cut, Copy and Clear are greyed.
    d->control_op(edit->native, PWLN_CT_TEXT_SELECT, 2, 2, nullptr, 0);
    EditMenuStateUpdate();
    EXPECT_TRUE(EditMenuHasEditFocus());
    EXPECT_FALSE(CommandIsEnabled(202));
    EXPECT_FALSE(CommandIsEnabled(203));
    EXPECT_FALSE(CommandIsEnabled(205));
    EXPECT_EQ(CommandIsEnabled(204), pwl_clip_has_format(0, nullptr) ? 1 : 0);
    EXPECT_EQ(CommandIsEnabled(201), d->control_op(edit->native, PWLN_CT_CAN_UNDO, 0, 0, nullptr, 0) > 0);
    // A selection enables them.
    d->control_op(edit->native, PWLN_CT_TEXT_SELECT, 1, 4, nullptr, 0);
    EditMenuStateUpdate();
    EXPECT_TRUE(CommandIsEnabled(202));
    EXPECT_TRUE(CommandIsEnabled(203));
    EXPECT_TRUE(CommandIsEnabled(205));

    // The focus leaves: the front window is told to set the commands itself.
    KindLog::calls().clear();
    d->set_focus(w->native);
    EditMenuStateUpdate();
    EXPECT_FALSE(EditMenuHasEditFocus());
    EXPECT_EQ(KindLog::notifications(GetFrontWindow(), 4), 1);
    // And only once.
    EditMenuStateUpdate();
    EXPECT_EQ(KindLog::notifications(GetFrontWindow(), 4), 1);
}

TEST(CustomCtlWindows, CloseGreyedAndCursorsOfAnotherModule) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKindMap);
    ASSERT_TRUE(w);
    EXPECT_TRUE(WinCloseBoxState(w));
    SysMenuDisableClose(w);
    EXPECT_FALSE(WinCloseBoxState(w));
    SysMenuDisableClose(nullptr);  // nothing to grey

    CursorSetWithOwner(w, 1, nullptr);
    EXPECT_EQ(w->cursor_id, 1);
    // The owner is a loaded module: the resource library itself will do.
    const PwlAttrValue module = pwl_attr_get(nullptr, kPwlAttrResourceModule);
    ASSERT_TRUE(module);
    CursorSetWithOwner(w, 4, reinterpret_cast<void*>(module));
    EXPECT_EQ(w->cursor_id, 4);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrResourceModule), module);  // put back
}

}  // namespace
