// Options > Preferences on the virtual desktop: the hub opens a page, what
// is typed there and confirmed is in the preferences file when the program ends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// A point of a dialog given in its own units (its definition's size).
void ClickDialogAt(XDesk* desk, const WindowInfo& dialog, int x, int y, int unitsWide, int unitsHigh) {
    // Where the dialog stands now: the manager may have moved it since it was found.
    Rect at = desk->Info(dialog.id).area;
    if (at.Empty()) at = dialog.area;
    desk->Click(at.x + at.w * x / unitsWide, at.y + at.h * y / unitsHigh);
}

class PreferencesOnDesk : public DeskCase {};

TEST_F(PreferencesOnDesk, ALegendTitleTypedThroughTheHubIsStored) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    // Alt+O opens Objects, the first menu of that letter; Options is three to the right.
    ASSERT_TRUE(desk.Key("alt+o"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no menu";
    for (int i = 0; i < 3; ++i) {
        WaitForMenus(desk, 1);
        ASSERT_TRUE(desk.Key("Right"));
    }
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Options menu";
    ASSERT_TRUE(desk.Key("p"));
    WindowInfo hub = desk.WaitForTitle("Preferences", app.Pid());
    ASSERT_NE(hub.id, 0u) << "no Preferences dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(hub.area), "preferences-hub");
    // The sixth page button, the legend window's, in the hub's 170 by 150 units.
    desk.Activate(hub.id);
    ClickDialogAt(&desk, hub, 85, 82, 170, 150);
    WindowInfo legend = desk.WaitForTitle("Legend Defaults", app.Pid());
    ASSERT_NE(legend.id, 0u) << "the hub did not open the legend page\n" << app.Err();
    desk.WaitForStill(legend.area);
    desk.Activate(legend.id);
    // The title box, in the page's 300 by 166 units.
    ClickDialogAt(&desk, legend, 140, 12, 300, 166);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Parish Legend"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == legend.id; }));
    // The hub has the keyboard again before Return is pressed in it.
    desk.Activate(hub.id);
    WaitUntil([&] { return desk.FocusWindow() == hub.id; }, ScaledMs(3000));
    desk.WaitForStill(hub.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == hub.id; }));
    RunResult ran = app.Close();
    EXPECT_FALSE(ran.timedOut) << ran.Describe();
    std::ifstream in(options.folder + "/config/orvane/orvane.prf", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("Parish Legend"), std::string::npos)
        << "not in the preferences file (" << stored.size() << " bytes)\n"
        << ran.Describe();
}

// Options > Preferences > Styles: the samples of the new objects' styles are
// buttons; a click on the symbol's opens the symbol's style dialog.
TEST_F(PreferencesOnDesk, AStyleSampleOpensItsEditorWhenClicked) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+o"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no menu";
    for (int i = 0; i < 3; ++i) {
        WaitForMenus(desk, 1);
        ASSERT_TRUE(desk.Key("Right"));
    }
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Options menu";
    ASSERT_TRUE(desk.Key("p"));
    WindowInfo hub = desk.WaitForTitle("Preferences", app.Pid());
    ASSERT_NE(hub.id, 0u) << "no Preferences dialog\n" << app.Err();
    desk.WaitForStill(hub.area);
    desk.Activate(hub.id);
    // The ninth page button, the styles', in the hub's 170 by 150 units.
    ClickDialogAt(&desk, hub, 85, 124, 170, 150);
    WindowInfo styles = desk.WaitForTitle("Styles", app.Pid());
    ASSERT_NE(styles.id, 0u) << "the hub did not open the styles page\n" << app.Err();
    KeepShot(desk.WaitForStill(styles.area), "preferences-styles");
    desk.Activate(styles.id);
    // The symbol's sample (126..176 by 30..60 of the page's 260 by 166 units).
    ClickDialogAt(&desk, styles, 151, 45, 260, 166);
    WindowInfo symbol = desk.WaitForTitle("Symbol Style", app.Pid(), ScaledMs(10000));
    ASSERT_NE(symbol.id, 0u) << "the sample opens no symbol dialog\n" << app.Err();
    desk.WaitForStill(symbol.area, 200);
    desk.Activate(symbol.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == symbol.id; }));
    desk.Activate(styles.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == styles.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The map window page lists the grid engine's file formats, the one in use
// chosen; OK keeps its handler in the preferences.
TEST_F(PreferencesOnDesk, TheMapPageListsTheGridFormatsAndKeepsTheChosenOne) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/prefs.kws",
                              std::string(kWorkspaceHeader) + "Run Menu Command 212\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"prefs.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo page = desk.WaitForTitle("Map Window", app.Pid(), ScaledMs(15000));
    ASSERT_NE(page.id, 0u) << "no map window page\n" << app.Err();
    KeepShot(desk.WaitForStill(page.area, 300), "preferences-map-page");
    desk.Activate(page.id);
    WaitUntil([&] { return desk.FocusWindow() == page.id; }, ScaledMs(3000));
    // The list shows the grid engine's one format, chosen; OK keeps it.
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; }, ScaledMs(10000)))
        << app.Err();
    RunResult ran = app.Close();
    EXPECT_FALSE(ran.timedOut) << ran.Describe();
    std::ifstream in(options.folder + "/config/orvane/orvane.prf", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("GTIFF"), std::string::npos)
        << "no grid format in the preferences file (" << stored.size() << " bytes)\n"
        << ran.Describe();
}

}  // namespace
