// Set Window Position near the end of the window coordinates: the window
// keeps the size it was given and moves back to stay within the range,
// instead of its far edge wrapping round to the other end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

TEST(WindowMoveStatement, APositionPastTheRangeKeepsTheSizeAndMovesBack) {
    struct Case {
        double x;     // asked, in inches
        double left;  // the place it takes (96 pixels an inch, 5 inches wide)
    };
    const Case cases[] = {
        {1, 1},
        {330, 330},
        // 338 inches plus the width would pass 32767 pixels: the client area's right
        // edge stops there, and the position is its corner less the frame's 4-pixel border.
        {338, (32767 - 480 - 4) / 96.0},
    };
    std::string body =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Sq (A Float) File \"sq.tab\"\n"
        "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Map From Sq\n"
        "Set Window FrontWindow() Width 5 Units \"in\" Height 3 Units \"in\"\n";
    for (const Case& c : cases)
        body += "Set Window FrontWindow() Position (" + std::to_string(c.x) +
                ", 1) Units \"in\"\n"
                "Print WindowInfo(FrontWindow(), 6) & \" \" & WindowInfo(FrontWindow(), 4) & \" \" & "
                "WindowInfo(FrontWindow(), 5)\n";
    const RunResult run = RunStatements(std::string(kWorkspaceHeader) + body);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    std::istringstream lines(run.out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        double left = 0, width = 0, height = 0;
        ASSERT_TRUE(static_cast<bool>(lines >> left >> width >> height)) << run.out;
        EXPECT_NEAR(left, c.left, 0.02);
        // The size stays (the window layer may give up a frame edge at the very end).
        EXPECT_NEAR(width, 5, 0.05);
        EXPECT_NEAR(height, 3, 0.01);
    }
}
