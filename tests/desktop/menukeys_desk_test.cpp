// The menu bar's keyboard mode: Alt and a title's letter drop its menu, and
// Escape closes it with the title still held, so that the arrows move along
// the bar. A second Escape leaves the bar, and a key with Ctrl leaves it too
// and does what it does in the window: Ctrl+P prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

class MenuKeysOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-menukeys-"); }

    // A map of the towns in front; false when it did not come.
    bool ShowMap() {
        if (!WriteExampleWorkspace("towns.kws",
                                   "Open Table \"" + options.workDir + "/towns.tab\"\nMap From towns\n"))
            return false;
        frame = LaunchFrame(&app, {options.workDir + "/towns.kws"});
        if (!frame.id) return false;
        const bool drawn = WaitForTownsDrawn(frame);
        desk.WaitForStill(frame.area, 300);
        return drawn;
    }
    // Alt+F drops the File menu, Escape closes it.
    void DropAndCloseFileMenu() {
        // The frame has the keyboard again once a dialog closed.
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(5000)))
            << "the frame did not get the keyboard back";
        ASSERT_TRUE(desk.Key("alt+f"));
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)))
            << "the menu stayed after Escape";
    }
    // Ctrl+P brings the print dialog and drops no menu; the dialog is cancelled.
    void CtrlPPrints(const std::string& when) {
        ASSERT_TRUE(desk.Key("ctrl+p"));
        WindowInfo dialog = app.WaitForTitle("Print", 10000);
        ASSERT_NE(dialog.id, 0u) << "no print dialog " << when << "\n" << app.Err();
        EXPECT_TRUE(DroppedMenus(desk).empty()) << "a menu dropped " << when;
        desk.WaitForStill(dialog.area, 200);
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }))
            << "the print dialog stayed";
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(5000)))
            << "the frame did not get the keyboard back";
    }

    DeskProgram app;
    WindowInfo frame;
};

// One Escape keeps the bar: Down drops the menu of the title it holds.
TEST_F(MenuKeysOnDesk, AfterOneEscapeTheBarHoldsItsTitle) {
    ASSERT_TRUE(ShowMap()) << "no map\n" << app.Err();
    DropAndCloseFileMenu();
    ASSERT_TRUE(desk.Key("Down"));
    EXPECT_TRUE(WaitForMenus(desk, 1)) << "Down dropped no menu";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// What leaves the bar once the menu closed; afterwards Down is the window's
// again (it drops no menu) and Ctrl+P prints once more.
TEST_F(MenuKeysOnDesk, ASecondEscapeOrACtrlKeyLeavesTheBar) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"Ctrl+P at once", {}},
        {"a second Escape", {"Escape", "Down"}},
    };
    ASSERT_TRUE(ShowMap()) << "no map\n" << app.Err();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropAndCloseFileMenu();
        for (const std::string& k : c.keys) ASSERT_TRUE(desk.Key(k));
        CtrlPPrints(std::string("after ") + c.what);
        ASSERT_TRUE(desk.Key("Down"));
        CtrlPPrints(std::string("after Down, once ") + c.what + " left the bar");
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Every title of the bar has a letter of its own: Alt and each letter drops
// a different menu, under its title from left to right.
TEST_F(MenuKeysOnDesk, EveryTitleOfTheBarHasItsOwnLetter) {
    ASSERT_TRUE(ShowMap()) << "no map\n" << app.Err();
    // File, Edit, Tools, Objects, Query, Table, Options, Map, Window, Help.
    const std::string letters = "fetoqapmwh";
    std::vector<int> lefts;
    for (char letter : letters) {
        SCOPED_TRACE(std::string("Alt+") + letter);
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(5000)))
            << "the frame did not get the keyboard back";
        ASSERT_TRUE(desk.Key(std::string("alt+") + letter));
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no menu dropped";
        lefts.push_back(DroppedMenus(desk).back().area.x);
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)))
            << "the menu stayed after Escape";
    }
    for (std::size_t i = 1; i < lefts.size(); ++i)
        EXPECT_GT(lefts[i], lefts[i - 1])
            << "Alt+" << letters[i] << " dropped the menu of Alt+" << letters[i - 1] << " or one before it";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
