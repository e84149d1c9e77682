// A long Create Grid on the desktop: the interpolation runs under the
// progress dialog, and closing that dialog cancels it, leaving no grid file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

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
    std::string why;
    ASSERT_TRUE(desk.Launch(&app, {"big.kws"}, options, &why)) << why;
    // The frame and the progress dialog, both titled "Orvane": the dialog is
    // the smaller. Not waited for through the frame's painted menus: a busy
    // frame may paint them only once the interpolation is over.
    WindowInfo frame, progress;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::vector<WindowInfo> titled;
            for (const WindowInfo& w : desk.Windows())
                if (w.pid == app.Pid() && w.viewable && w.title == "Orvane") titled.push_back(w);
            if (titled.size() < 2) return false;
            std::sort(titled.begin(), titled.end(), [](const WindowInfo& a, const WindowInfo& b) {
                return static_cast<long>(a.area.w) * a.area.h > static_cast<long>(b.area.w) * b.area.h;
            });
            frame = titled[0];
            progress = titled[1];
            return true;
        },
        60000))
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
    EXPECT_TRUE(WaitUntil([&] { return desk.Info(frame.id).viewable; }, 5000));
    // The table's file is named in whatever case the program chose.
    for (const auto& entry : std::filesystem::directory_iterator(options.workDir)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_NE(name, "big.tif");
        EXPECT_NE(name, "big.tab");
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
