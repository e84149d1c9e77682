// A map window on the screen draws smoothly: a slanted line's edges blend
// with the white around it in greys, a filled square stays pure inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class SmoothOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("smooth-"); }
};

constexpr Rgb kSmoothRed{255, 0, 0};

TEST_F(SmoothOnDesk, AMapWindowDrawsASlantedLineWithSmoothEdges) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/smooth.kws",
                      std::string(kWorkspaceHeader) +
                          "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Create Table Shapes (N Integer) File \"shapes.tab\"\n"
                          "Create Map For Shapes CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Dim o As Object\n"
                          "Create Line Into Variable o (5, 20) (45, 80) Pen (2, 2, 0)\n"
                          "Insert Into Shapes (N, Obj) Values (1, o)\n"
                          "Create Region Into Variable o 1 4 (55, 30) (95, 30) (95, 70) (55, 70) "
                          "Pen (1, 2, 16711680) Brush (2, 16711680, 16711680)\n"
                          "Insert Into Shapes (N, Obj) Values (2, o)\n"
                          "Commit Table Shapes\nMap From Shapes\n"
                          "Set Map Center (50, 50) Zoom 110 Units \"m\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"smooth.kws"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image im = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, kSmoothRed, {}, 0) > 2000; }, 15000,
        &shown);
    ASSERT_TRUE(shown) << "no map on screen\n" << app.Err();
    im = desk.WaitForStill(frame.area, 300);
    // The line lies left of the square, as far as the square is wide, and
    // crosses the square's rows (the map's white all around it).
    const Rect square = BoxOf(im, kSmoothRed, {}, 0);
    ASSERT_FALSE(square.Empty());
    const Rect band{std::max(0, square.x - square.w * 5 / 4), square.y, square.w * 5 / 4 - 4, square.h};
    long black = 0, greys = 0;
    for (int y = band.y; y < band.Bottom() && y < im.height; ++y)
        for (int x = band.x; x < band.Right() && x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            if (std::abs(p.r - p.g) >= 8 || std::abs(p.g - p.b) >= 8) continue;
            if (p.r < 24) ++black;
            if (p.r > 40 && p.r < 215) ++greys;
        }
    EXPECT_GT(black, 30) << "no line left of the square";
    EXPECT_GT(greys, 30) << "the line's edges are not smoothed";
    // Inside, the square is all one red.
    const Rect inside{square.x + 2, square.y + 2, square.w - 4, square.h - 4};
    EXPECT_EQ(CountColour(im, kSmoothRed, inside, 0), static_cast<long>(inside.w) * inside.h);
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
