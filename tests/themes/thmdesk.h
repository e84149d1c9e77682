#pragma once
// What the theme area's desktop tests share: Map > Modify Thematic Map over a
// map with one theme layer, which goes straight to its settings, and the
// settings' Styles button.
#include <gtest/gtest.h>

#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

// The settings and the styles dialog `title` they open (Alt+S), each given the
// keyboard; a failed assertion leaves the ids that did not come at 0.
inline void ThemeDeskOpenStyles(XDesk& desk, DeskProgram& app, const char* title, WindowInfo* settings,
                                WindowInfo* dialog) {
    *settings = WindowInfo{};
    *dialog = WindowInfo{};
    ASSERT_TRUE(desk.Key("alt+m"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
    ASSERT_TRUE(desk.Key("m"));  // Modify Thematic Map: one theme layer, its settings
    *settings = desk.WaitForTitle("Modify Thematic Map", app.Pid());
    ASSERT_NE(settings->id, 0u) << app.Err();
    desk.WaitForStill(settings->area, 200);
    desk.Activate(settings->id);
    ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == settings->id; }, ScaledMs(5000)));
    ASSERT_TRUE(desk.Key("alt+s"));
    *dialog = desk.WaitForTitle(title, app.Pid());
    ASSERT_NE(dialog->id, 0u) << "no styles dialog\n" << app.Err();
    desk.Activate(dialog->id);
    ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == dialog->id; }, ScaledMs(5000)));
}
