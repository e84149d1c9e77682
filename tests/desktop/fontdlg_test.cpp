// The text style dialog on the virtual desktop: its sample shows the text in
// the font as it is chosen: a typed size makes its letters grow, and checking
// Bold thickens them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class FontDialogOnDesk : public DeskCase {};

TEST_F(FontDialogOnDesk, TheSampleIsDrawnInTheChosenFont) {
    ASSERT_TRUE(WriteExampleWorkspace("font.kws", "Run Menu Command 504\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"font.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo dialog = desk.WaitForTitle("Text Style", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no text style dialog\n" << app.Err();
    const Image before = desk.WaitForStill(dialog.area, 300);
    KeepShot(before, "font-dialog");
    // The sample, in the dialog's 250 by 176 units.
    const Rect sample{before.width * 14 / 250, before.height * 130 / 176, before.width * 222 / 250,
                      before.height * 16 / 176};
    const Rgb ink{0, 0, 0};
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
    // A size typed: the sample's letters grow at once.
    const long small = CountColour(before, ink, sample, 90);
    desk.Click(dialog.area.x + dialog.area.w * 80 / 250, dialog.area.y + dialog.area.h * 28 / 176);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("24"));
    bool grown = false;
    Image sized = desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return CountColour(now, ink, sample, 90) > small + 60; },
        ScaledMs(8000), &grown);
    ASSERT_TRUE(grown) << "the sample did not follow the size: " << CountColour(sized, ink, sample, 90);
    sized = desk.WaitForStill(dialog.area, 300);
    const long plain = CountColour(sized, ink, sample, 90);
    // The Bold box.
    desk.Click(dialog.area.x + dialog.area.w * 20 / 250, dialog.area.y + dialog.area.h * 55 / 176);
    bool thicker = false;
    const Image after = desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return CountColour(now, ink, sample, 90) > plain * 6 / 5; },
        ScaledMs(8000), &thicker);
    KeepShot(after, "font-dialog-bold");
    EXPECT_TRUE(thicker) << "sample ink " << plain << " then " << CountColour(after, ink, sample, 90);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
}

}  // namespace
