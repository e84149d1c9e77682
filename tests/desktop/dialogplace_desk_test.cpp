// Where dialogs open: centred over the window that owns them (the frame, or
// the dialog they were opened from), whatever corner their layout names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

class DialogPlaceOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-dialogplace-"); }
};

TEST_F(DialogPlaceOnDesk, DialogsOpenCentredOverTheirOwner) {
    ASSERT_TRUE(WriteExampleWorkspace("towns.kws", "Open Table \"" + options.workDir + "/towns.tab\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.kws"});
    ASSERT_NE(frame.id, 0u);
    struct Case {
        const char* what;
        int menu;           // the menu's title in the bar (negative: from the end)
        const char* key;    // the item's letter
        const char* title;  // the dialog's
    };
    const Case cases[] = {
        {"Query > Select", 4, "s", "Select"},
        {"Help > About", -1, "a", "About Orvane"},
    };
    desk.Activate(frame.id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame = desk.Info(frame.id);
        const std::vector<Rect> lines =
            DropFrameMenu(desk, frame, desk.WaitForStill(frame.area, 150), c.menu);
        ASSERT_FALSE(lines.empty()) << "no menu";
        ASSERT_TRUE(desk.Key(c.key));
        WindowInfo dialog = desk.WaitForWindow(
            [&](const WindowInfo& w) { return w.pid == app.Pid() && w.title == c.title; }, ScaledMs(10000));
        ASSERT_NE(dialog.id, 0u) << "no dialog\n" << app.Err();
        desk.WaitForStill(dialog.area, 150);
        dialog = desk.Info(dialog.id);
        // Its middle is the frame's (within a caption's height, which the
        // manager adds above the dialog's own area).
        EXPECT_LE(std::abs(dialog.frame.CenterX() - frame.frame.CenterX()), 30)
            << "dialog at " << dialog.frame.x << "," << dialog.frame.y << " over a frame at " << frame.frame.x
            << "," << frame.frame.y << " " << frame.frame.w << "x" << frame.frame.h;
        EXPECT_LE(std::abs(dialog.frame.CenterY() - frame.frame.CenterY()), 30)
            << "dialog at " << dialog.frame.x << "," << dialog.frame.y;
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }))
            << "the dialog stayed";
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
