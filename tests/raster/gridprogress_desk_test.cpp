// A long Create Grid on the desktop: the interpolation runs under the
// progress dialog, and closing that dialog cancels it, leaving no grid file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class GridProgressOnDesk : public DeskCase {};

TEST_F(GridProgressOnDesk, ClosingTheProgressDialogCancelsTheInterpolation) {
    if (DeskNotReady()) return;
    const char* const utm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";
    std::string ws = std::string(kWorkspaceHeader) +
                     "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " + utm + "\nSet " +
                     utm + "\n";
    // Thousands of points over many cells: an interpolation of a good many seconds.
    for (int i = 0; i < 3000; ++i)
        ws += "Insert Into Pts (V, Obj) Values (" + std::to_string(i % 97) + ", CreatePoint(" +
              std::to_string(500000 + (i * 7919) % 20000) + ", " +
              std::to_string(5000000 + (i * 104729) % 20000) + "))\n";
    ws +=
        "Commit Table Pts\n"
        "Create Grid From Pts With V Into \"big.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 100 "
        "Cell Min 1200 Interpolate With \"IDW\" Using 1 \"Exponent\" : \"2\"\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/big.kws", ws));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"big.kws"});
    ASSERT_NE(frame.id, 0u);
    // The progress dialog: a window of the program's besides the frame, titled as the frame is.
    WindowInfo progress;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const WindowInfo& w : desk.Windows())
                if (w.pid == app.Pid() && w.id != frame.id && w.title == "Orvane") {
                    progress = w;
                    return true;
                }
            return false;
        },
        ScaledMs(60000)))
        << "no progress dialog\n"
        << app.Err();
    // The dialog's bar moves while the run goes on: one picture, not a still one,
    // so the close comes while the interpolation runs.
    KeepShot(desk.Shot(progress.area), "gridprogress-dialog");
    desk.CloseWindow(progress.id);
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == progress.id; }, ScaledMs(20000)))
        << app.Err();
    // The run ends without the grid: no file under its name, and the program goes on.
    EXPECT_TRUE(WaitUntil([&] { return !desk.Windows().empty(); }, ScaledMs(5000)));
    EXPECT_FALSE(std::filesystem::exists(options.workDir + "/big.tif"));
    EXPECT_FALSE(std::filesystem::exists(options.workDir + "/big.tab"));
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
