// Query > Calculate Statistics on the virtual desktop: the table and its
// first numeric column chosen, OK shows the results of the scan.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

TEST(ColumnStatisticsOnDesk, TheQueryMenuShowsTheResultsOfAColumn) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/towns.kws",
                              std::string(kWorkspaceHeader) + "Open Table \"towns.tab\" As Towns\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"towns.kws"}, o, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+q"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no Query menu";
    desk.WaitForStill(desk.Popups().front().area, 200);
    ASSERT_TRUE(desk.Key("c"));
    WindowInfo choose = desk.WaitForTitle("Calculate Column Statistics", app.Pid());
    ASSERT_NE(choose.id, 0u) << "no statistics dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(choose.area), "column-statistics-choose");
    desk.Activate(choose.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == choose.id; }));
    WindowInfo results = desk.WaitForTitle("Calculate Column Statistics", app.Pid());
    ASSERT_NE(results.id, 0u) << "no results\n" << app.Err();
    Image shown = desk.WaitForStill(results.area);
    KeepShot(shown, "column-statistics-results");
    // Ten captions on the left, and the values beside them on the right.
    const Rgb ink{0, 0, 0};
    const Rect values{shown.width * 94 / 210, 0, shown.width / 2, shown.height * 146 / 176};
    EXPECT_GT(CountColour(shown, ink, values, 80), 200) << "no values shown";
    desk.Activate(results.id);
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == results.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
