// A workspace saved on the desktop with its floating windows and the
// statement window open runs again under -server, where there are no
// windows: the lines that put those windows back change nothing there, and
// every line after them runs. The map's own legend window is made again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskws.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

const char* kWindowedSession =
    "Create Table Sites (Name Char(10)) File \"sites.tab\"\n"
    "Create Map For Sites CoordSys Earth Projection 1, 0\n"
    "Insert Into Sites (Name, Obj) Values (\"a\", CreatePoint(2, 2))\n"
    "Commit Table Sites\n"
    "Map From Sites\n"
    "Create Legend From Window FrontWindow() Hide\n"
    "Set Window WindowID(0) Position (5, 0.5) Units \"in\" Show\n"
    "Print \"shown in the message window\"\n"
    "Open Window Info\n"
    "Open Window Statistics\n"
    "Open Window Kestrel\n"
    "Save Window FrontWindow() As \"ready.png\" Type \"PNG\" Width 2 Units \"in\" Height 2 Units \"in\"\n";

using WindowlessRerun = DeskCase;

TEST_F(WindowlessRerun, AWorkspaceSavedWithItsFloatingWindowsRunsUnderServer) {
    if (DeskNotReady()) return;
    const std::string saved = options.workDir + "/windows.kws";
    std::string why;
    {
        ASSERT_TRUE(
            WriteTextFile(options.workDir + "/first.kws", std::string(kWorkspaceHeader) + kWindowedSession));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {"first.kws"});
        ASSERT_NE(frame.id, 0u);
        ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(options.workDir + "/ready.png").empty(); }, 15000))
            << app.Err();
        ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, saved, &why)) << why;
        ASSERT_TRUE(ExitByMenu(desk, frame));
        app.Finish(ScaledMs(10000));
        KeepShotOfFailure("wswindowless-");
    }
    const std::string text = ReadTextFile(saved);
    for (const char* line :
         {"Set Window Message\n", "Open Window Message\n", "Set Window Info\n", "Open Window Info\n",
          "Open Window Statistics\n", "Open Window Kestrel\n",
          // The map's own legend window, made again and placed.
          "Create Legend From Window _current_map_or_graph Hide\nSet Window WindowID(0)\n  "
          "Position ("})
        EXPECT_TRUE(TextHas(text, line)) << line << "\n" << text;
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/rerun.kws",
        text + "Print \"reopened \" & WindowInfo(FrontWindow(), 3) & \" \" & TableInfo(1, 1) & \" \" & "
               "NumAllWindows()\n"));
    // No display and no platform named: a window made there would end the run.
    RunOptions headless = options;
    headless.env = {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}};
    RunResult r = RunProgram({"-server", options.workDir + "/rerun.kws"}, headless);
    ASSERT_TRUE(r.Succeeded()) << r.Describe() << "\n" << text;
    // The map and its legend window.
    EXPECT_TRUE(TextHas(r.out, "reopened 1 Sites 2\n")) << r.Describe();
    EXPECT_FALSE(TextHas(r.err, "Warning")) << r.Describe();
}

}  // namespace
