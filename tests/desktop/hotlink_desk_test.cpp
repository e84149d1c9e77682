// The hotlink tool on a map in the shown program: chosen by its command, it
// shows another pointer over an object whose row names a target, and a
// click on the object opens the row's target (here
// a workspace beside the table, which keeps what the program published of
// the hotlink before opening it).
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/hotlinkfollow.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class HotlinkOnDesk : public DeskCase {};

TEST_F(HotlinkOnDesk, AClickOnAnObjectOpensItsRowsTarget) {
    const std::string wd = options.workDir;
    ASSERT_TRUE(WriteHotlinkFollowWorkspace(wd));
    ASSERT_TRUE(
        WriteTextFile(wd + "/hot.kws", std::string(kWorkspaceHeader) + RegionStatements(wd) +
                                           "Update Patch Set Name = \"follow.kws\"\nCommit Table Patch\n" +
                                           HotlinkPickedTable(wd) +
                                           "Map From Patch\n"
                                           "Set Map Layer 1 Activate Using Name On Objects\n"
                                           "Run Menu Command 1736\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {wd + "/hot.kws"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, ScaledMs(15000),
        &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    const Image shot = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(shot, kMagenta, {}, 8);
    // Over the square the status bar shows the target and the pointer takes
    // its second shape; beside it neither. The status bar tells when the
    // program has taken each move.
    ASSERT_NE(desk.PointerPicture(), 0u) << "the server shows no pointer picture";
    const Rect band{frame.area.x, frame.area.Bottom() - 30, frame.area.w, 30};
    auto moveTo = [&](int x, int y, const Image& from) {
        desk.MouseMove(frame.area.x + x, frame.area.y + y);
        bool seen = false;
        const Image now = desk.WaitForPicture(
            band, [&](const Image& im) { return CountDiffering(im, from, {}, 40) > 30; }, ScaledMs(5000),
            &seen);
        EXPECT_TRUE(seen) << "the status bar did not follow the pointer to " << x << ", " << y << "\n"
                          << app.Err();
        return now;
    };
    desk.MouseMove(frame.area.x + square.x - 6, frame.area.y + square.CenterY());
    const Image plainBand = desk.WaitForStill(band);
    const Image targetBand = moveTo(square.CenterX(), square.CenterY(), plainBand);
    const unsigned long over = desk.PointerPicture();
    KeepShot(targetBand, "hotlink-map-status");
    moveTo(square.x - 6, square.CenterY() + 4, targetBand);
    EXPECT_NE(over, desk.PointerPicture()) << "the pointer does not show the hotlink";
    const std::string before = ReadTextFile(wd + "/picked.dat");
    desk.Click(frame.area.x + square.CenterX(), frame.area.y + square.CenterY());
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(wd + "/picked.dat") != before; }, ScaledMs(15000)))
        << "the target was not opened\n"
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
    // The target from the table's folder, the row, the table and the layer's place.
    RunResult r = HotlinkPickedRows(wd, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ("1\n" + wd + "/follow.kws|1|Patch|1\n", r.out);
}

}  // namespace
