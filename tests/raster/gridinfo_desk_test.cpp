// The Info tool on a grid in the shown program: a click on a cell shows the
// grid's line with the cell's value in the Info window; a cell of other
// values shows another line, the first cell again shows the first line again,
// and a click beside the grid leaves the Info window with nothing to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const char* const kInfoGridUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Points of 0 (west) and 100 (east) made into a grid of 100 m cells, shown
// in a window twice as wide as the grid, with the Info tool chosen.
std::string InfoGridStatements() {
    std::string s = "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " +
                    std::string(kInfoGridUtm) + "\nSet " + kInfoGridUtm + "\n";
    const double points[][3] = {
        {500000, 5000000, 0}, {502000, 5000000, 100}, {500000, 4998000, 0}, {502000, 4998000, 100}};
    for (const auto& p : points)
        s += "Insert Into Pts (V, Obj) Values (" + std::to_string(p[2]) + ", CreatePoint(" +
             std::to_string(p[0]) + ", " + std::to_string(p[1]) + "))\n";
    return s +
           "Commit Table Pts\n"
           "Create Grid From Pts With V Into \"cells.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : "
           "100 Cell Size 100 Units \"m\" Interpolate With \"idw\" Version \"100\" Using 1 \"Exponent\" : "
           "\"2\"\n"
           "Map From cells\nSet Window FrontWindow() Width 5 Height 2.5 Units \"in\"\n"
           "Run Menu Command 1707\n";
}

// The smallest rectangle of `area` holding every pixel that differs there.
Rect ChangedIn(const Image& a, const Image& b, const Rect& area) {
    int left = area.Right(), top = area.Bottom(), right = -1, bottom = -1;
    for (int y = std::max(0, area.y); y < area.Bottom() && y < a.height && y < b.height; ++y)
        for (int x = std::max(0, area.x); x < area.Right() && x < a.width && x < b.width; ++x)
            if (!a.At(x, y).Near(b.At(x, y), 8)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

class GridInfoOnDesk : public DeskCase {};

TEST_F(GridInfoOnDesk, TheInfoToolShowsTheValueOfTheCellUnderTheClick) {
    if (DeskNotReady()) return;
    const std::string dir = options.workDir;
    ASSERT_TRUE(WriteTextFile(dir + "/cells.kws", std::string(kWorkspaceHeader) + InfoGridStatements()));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {dir + "/cells.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};
    bool drawn = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, kBlue, {}, 40) > 100 && CountColour(im, kRed, {}, 40) > 100;
        },
        ScaledMs(20000), &drawn);
    ASSERT_TRUE(drawn) << "the grid is not shown\n" << app.Err();
    const Image still = desk.WaitForStill(frame.area, 500);
    const Rect blue = BoxOf(still, kBlue, {}, 40), red = BoxOf(still, kRed, {}, 40);
    ASSERT_FALSE(blue.Empty() || red.Empty());
    // The grid runs from its blue west to its red east.
    const int gridTop = std::min(blue.y, red.y), gridBottom = std::max(blue.Bottom(), red.Bottom());
    const Rect grid{blue.x, gridTop, red.Right() - blue.x, gridBottom - gridTop};
    // A cell of the lowest values, near the grid's west edge.
    int lowX = -1, lowY = -1;
    for (int y = blue.y; y < blue.Bottom() && lowX < 0; ++y)
        for (int x = blue.x; x < blue.Right() && lowX < 0; ++x)
            if (still.At(x, y).Near(kBlue, 20) && still.At(x + 2, y + 2).Near(kBlue, 20))
                lowX = x + 1, lowY = y + 1;
    ASSERT_GE(lowX, 0);

    auto clickAndWait = [&](int x, int y, const Image& from, const Rect& area) {
        desk.Click(frame.area.x + x, frame.area.y + y);
        bool changed = false;
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return CountDiffering(now, from, area, 40) > 20; },
            ScaledMs(5000), &changed);
        Image now = desk.WaitForStill(frame.area, 300);
        return std::make_pair(changed, now);
    };

    // The low cell: the Info window opens on the grid's line.
    auto [opened, shownFirst] = clickAndWait(lowX, lowY, still, Rect{});
    ASSERT_TRUE(opened) << "no Info window\n" << app.Err();
    // The Info window opens below the map's window (whose title bar changes too).
    const Rect below{0, grid.Bottom() + 30, still.width, still.height - grid.Bottom() - 30};
    const Rect info = ChangedIn(still, shownFirst, below);
    ASSERT_FALSE(info.Empty()) << "no Info window below the map\n" << app.Err();
    EXPECT_GT(CountColour(shownFirst, Rgb{0, 0, 0}, info, 60), 20) << "no text in the Info window";
    // The same cell again, the map now in front of the Info window: the picture of the low value.
    desk.Click(frame.area.x + lowX, frame.area.y + lowY);
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, shownFirst, info, 40) > 0; },
        ScaledMs(2000));
    const Image low = desk.WaitForStill(frame.area, 300);
    KeepShot(low, "gridinfo-low");

    // A cell of the highest values, where the Info window leaves the grid
    // seen: the line tells another value.
    int highX = -1, highY = -1;
    for (int y = red.Bottom() - 1; y >= red.y && highX < 0; --y)
        for (int x = red.Right() - 1; x >= red.x && highX < 0; --x)
            if (!info.Contains(x, y) && low.At(x, y).Near(kRed, 40) && low.At(x - 2, y - 2).Near(kRed, 40))
                highX = x - 1, highY = y - 1;
    ASSERT_GE(highX, 0) << "the Info window covers the grid's east";
    auto [shownHigh, high] = clickAndWait(highX, highY, low, info);
    KeepShot(high, "gridinfo-high");
    EXPECT_TRUE(shownHigh) << "the Info window shows the same for 0 and 100\n" << app.Err();
    EXPECT_GT(CountColour(high, Rgb{0, 0, 0}, info, 60), 20);

    // The low cell again: its line as before.
    desk.Click(frame.area.x + lowX, frame.area.y + lowY);
    bool same = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, low, info, 40) <= 4; }, ScaledMs(5000),
        &same);
    EXPECT_TRUE(same) << "one cell shows two texts\n" << app.Err();

    // Beside the grid, in the map: nothing to show.
    const int besideX = grid.x - 30, besideY = grid.y + grid.h / 2;
    ASSERT_TRUE(besideX > 0 && still.At(besideX, besideY).Near(Rgb{255, 255, 255}, 8))
        << "no white map beside the grid";
    ASSERT_FALSE(info.Contains(besideX, besideY));
    auto [emptied, beside] = clickAndWait(besideX, besideY, low, info);
    KeepShot(beside, "gridinfo-beside");
    EXPECT_TRUE(emptied) << "a click beside the grid keeps the cell's line\n" << app.Err();
    EXPECT_GT(CountDiffering(beside, high, info, 40), 20);
    EXPECT_TRUE(app.Running()) << app.Err();
    KeepShotOfFailure("gridinfo-");
}

}  // namespace
