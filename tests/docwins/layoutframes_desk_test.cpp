// Layout frames of the Info and statistics windows in the real program: each
// shows the window's content (the Info window's lines for its row, the
// statistics' sums for the selection) at the size the window's own picture
// has, the frame (FillFrame Off) shrinking to it, as a saved page shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

bool FramesDark(const Rgb& c) {
    return c.r < 90 && c.g < 90 && c.b < 90;
}

long FramesInk(const Image& im, const Rect& area) {
    long n = 0;
    const Rect a = area.Intersect(im.Bounds());
    for (int y = a.y; y < a.Bottom(); ++y)
        for (int x = a.x; x < a.Right(); ++x) n += FramesDark(im.At(x, y)) ? 1 : 0;
    return n;
}

// The column near `from` (scanning right to left down to `to`) that is dark
// over most of the rows y1..y2: a frame's right border.
int FramesBorderColumn(const Image& im, int from, int to, int y1, int y2) {
    for (int x = from; x >= to; --x) {
        int n = 0;
        for (int y = y1; y < y2; ++y) n += FramesDark(im.At(x, y)) ? 1 : 0;
        if (n > (y2 - y1) * 3 / 4) return x;
    }
    return -1;
}

class LayoutFramesOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-layoutframes-"); }
    DeskProgram app;
};

TEST_F(LayoutFramesOnDesk, InfoAndStatisticsFramesShowTheWindowsContentAtItsOwnSize) {
    if (DeskNotReady()) return;
    RunResult made =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Create Table Sq (Name Char(8), A Float, B Float) File \"sq.tab\"\n"
                          "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Dim o As Object\n"
                          "Create Region Into Variable o 1 4 (5, 30) (25, 30) (25, 50) (5, 50)\n"
                          "Insert Into Sq (Name, A, B, Obj) Values (\"s0\", 1, 3, o)\n"
                          "Create Region Into Variable o 1 4 (30, 30) (50, 30) (50, 50) (30, 50)\n"
                          "Insert Into Sq (Name, A, B, Obj) Values (\"s1\", 20, 4, o)\n"
                          "Commit Table Sq\n",
                      options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_TRUE(WriteTextFile(options.workDir + "/frames.kws",
                              std::string(kWorkspaceHeader) +
                                  "Open Table \"sq.tab\" As Sq\n"
                                  "Map From Sq\n"
                                  "Select * From Sq\n"
                                  "Set Window Info Table Sq Rec 2\nOpen Window Info\n"
                                  "Save Window Info As \"info.png\" Type \"PNG\"\n"
                                  "Save Window Statistics As \"stats.png\" Type \"PNG\"\n"
                                  "Layout\n"
                                  "Set CoordSys Layout Units \"in\"\n"
                                  "Create Frame (1, 1) (7, 4) Pen (1, 2, 0) Brush (2, 16777215, 16777215) "
                                  "Title WindowInfo(1008, 1) FillFrame Off\n"
                                  "Create Frame (1, 5) (7, 9) Pen (1, 2, 0) Brush (2, 16777215, 16777215) "
                                  "Title WindowInfo(1010, 1) FillFrame Off\n"
                                  "Save Window FrontWindow() As \"page.png\" Type \"PNG\" Resolution 96\n"));
    WindowInfo frame = LaunchFrame(&app, {"frames.kws"});
    ASSERT_NE(frame.id, 0u);
    Image page, info, stats;
    ASSERT_TRUE(WaitUntil([&] { return page.LoadPng(options.workDir + "/page.png"); }, ScaledMs(20000)))
        << app.Err();
    ASSERT_TRUE(info.LoadPng(options.workDir + "/info.png")) << app.Err();
    ASSERT_TRUE(stats.LoadPng(options.workDir + "/stats.png")) << app.Err();
    KeepShot(page, "layoutframes-page");
    ASSERT_GT(info.width, 20);
    ASSERT_GT(stats.width, 20);
    // Each frame's corner is at a whole inch of the page, 96 pixels an inch.
    struct Case {
        const char* what;
        const Image& own;
        int top;
    } cases[] = {{"Info", info, 96}, {"statistics", stats, 5 * 96}};
    for (const Case& c : cases) {
        // The border closes round the content and its 6-pixel margin, not round the frame's 6 inches.
        const int right = FramesBorderColumn(page, 96 + c.own.width + 12, 96 + c.own.width / 2, c.top + 4,
                                             c.top + c.own.height);
        EXPECT_NEAR(right, 96 + c.own.width + 6, 3) << c.what << ": no border at the content's right edge";
        EXPECT_EQ(FramesInk(page, Rect{96 + c.own.width + 14, c.top - 4, 6 * 96, 3 * 96}), 0)
            << c.what << ": the frame kept its six inches";
        // The window's lines inside: as much ink as its own picture holds.
        const long own = FramesInk(c.own, c.own.Bounds());
        const long shown = FramesInk(page, Rect{96 + 2, c.top + 2, c.own.width + 2, c.own.height + 2});
        EXPECT_GT(own, 50) << c.what;
        EXPECT_GT(shown, own * 4 / 5) << c.what << ": the frame does not show the window's content";
        EXPECT_LT(shown, own * 5 / 4 + 4 * (c.own.width + c.own.height)) << c.what;
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
