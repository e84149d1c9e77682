// Query > Calculate Statistics on the virtual desktop: the table and its
// first numeric column chosen, OK shows the results of the scan.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class ColumnStatisticsOnDesk : public DeskCase {};

TEST_F(ColumnStatisticsOnDesk, TheQueryMenuShowsTheResultsOfAColumn) {
    ASSERT_TRUE(WriteExampleWorkspace("towns.kws", "Open Table \"towns.tab\" As Towns\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"towns.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+q"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Query menu";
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
