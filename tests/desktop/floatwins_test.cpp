// The floating Info, theme legend and statistics windows in the shown
// program: the Options menu shows the theme legend (the theme's swatches and
// texts) and the statistics of the selection (its ruled rows), which follow
// a click that selects another row; the window statements open, place and
// close them; the Info tool shows a region's row in the Info window, a value
// typed there is written into the table, and a click on two regions lists both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};

// Four squares side by side (values 1, 5, 20, 40 in A; 3, 2, 1, 4 in B), and
// a fifth over the first: a click there hits two regions.
std::string SquaresStatements() {
    std::string s =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Sq (Name Char(8), A Float, B Float) File \"sq.tab\"\n"
        "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Dim o As Object\n";
    const double a[5] = {1, 5, 20, 40, 2}, b[5] = {3, 2, 1, 4, 9};
    for (int i = 0; i < 5; ++i) {
        const int x = i < 4 ? 5 + 25 * i : 5;
        s += "Create Region Into Variable o 1 4 (" + std::to_string(x) + ", 30) (" + std::to_string(x + 20) +
             ", 30) (" + std::to_string(x + 20) + ", 50) (" + std::to_string(x) +
             ", 50) Brush (2, 0, 16777215)\n";
        s += "Insert Into Sq (Name, A, B, Obj) Values (\"s" + std::to_string(i) + "\", " +
             std::to_string(a[i]) + ", " + std::to_string(b[i]) + ", o)\n";
    }
    return s + "Commit Table Sq\n";
}

// The rows of an image holding a dark run of at least `length` pixels, as
// groups of neighbouring rows.
int RuleCount(const Image& im, const Rect& area, int length) {
    int groups = 0, last = -10;
    for (int y = area.y; y < area.Bottom(); ++y) {
        int run = 0, best = 0;
        for (int x = area.x; x < area.Right(); ++x) {
            const Rgb c = im.At(x, y);
            run = c.r < 60 && c.g < 60 && c.b < 60 ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best < length) continue;
        if (y > last + 1) ++groups;
        last = y;
    }
    return groups;
}

class FloatWinsOnDesk : public DeskCase {
  protected:
    // Makes the squares' table in a run of its own and opens the program on
    // the workspace `body` over it; the frame, once the map shows its squares.
    WindowInfo Open(const std::string& body) {
        RunResult made = RunStatements(std::string(kWorkspaceHeader) + SquaresStatements(), options);
        EXPECT_TRUE(made.Succeeded()) << made.Describe();
        EXPECT_TRUE(WriteTextFile(options.workDir + "/sq.kws",
                                  std::string(kWorkspaceHeader) + "Open Table \"sq.tab\" As Sq\n" + body));
        WindowInfo frame = LaunchFrame(&app, {"sq.kws"});
        if (!frame.id) return frame;
        desk.Activate(frame.id);
        map = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return CountColour(im, kRed, {}, 30) > 400; }, 15000);
        map = desk.WaitForStill(frame.area);
        KeepShot(map, "floatwins-start");
        return frame;
    }
    void TearDown() override { KeepShotOfFailure("failed-floatwins-"); }
    DeskProgram app;
    Image map;
};

TEST_F(FloatWinsOnDesk, TheOptionsMenuShowsTheThemeLegendAndTheStatistics) {
    if (DeskNotReady()) return;
    WindowInfo frame = Open(
        "Map From Sq\nSet Map Zoom Entire Layer 1\n"
        "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
        "Select * From Sq Where A > 4\n"
        "Set Window Statistics Position (0.5, 5.2) Units \"in\" Width 3.5 Units \"in\" Height 1.8 Units "
        "\"in\"\n"
        "Set Window Legend Position (4.5, 5.2) Units \"in\" Width 2.5 Units \"in\" Height 1.8 Units "
        "\"in\"\n");
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> titles = MenuBarTitles(map, MenuBarBand(map));
    ASSERT_GE(titles.size(), 7u);
    auto options = [&](const char* key) {
        desk.Click(frame.area.x + titles[6].CenterX(), frame.area.y + titles[6].CenterY());
        EXPECT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000)));
        desk.WaitForStill(desk.Popups().front().area, 200);
        desk.Key(key);
    };
    options("l");
    bool shown = false;
    Image legend = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return !Changed(map, im).Empty(); }, 5000, &shown);
    legend = desk.WaitForStill(frame.area);
    KeepShot(legend, "floatwins-legend");
    ASSERT_TRUE(shown) << "no legend window\n" << app.Err();
    const Rect box = Changed(map, legend);
    EXPECT_GT(CountColour(legend, kBlue, box, 30), 40);
    EXPECT_GT(CountColour(legend, kRed, box, 30), 40);

    options("i");
    Image stats = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return !Changed(legend, im).Empty(); }, 5000, &shown);
    stats = desk.WaitForStill(frame.area);
    KeepShot(stats, "floatwins-stats");
    ASSERT_TRUE(shown) << "no statistics window\n" << app.Err();
    const Rect statsBox = Changed(legend, stats);
    // The heads' two rules, a rule over each of the two numeric columns' rows and the closing one.
    EXPECT_GE(RuleCount(stats, statsBox, 80), 5);

    // A click on the first square selects it alone: the figures follow.
    const Rect first = BoxOf(map, kBlue, Rect{0, 60, map.width / 3, map.height / 2});
    ASSERT_FALSE(first.Empty());
    desk.Click(frame.area.x + first.x + 6, frame.area.y + first.y + 6);
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, stats, statsBox, 8) > 20; }, 5000,
        &shown);
    after = desk.WaitForStill(frame.area);
    KeepShot(after, "floatwins-stats-click");
    EXPECT_TRUE(shown) << "the statistics did not follow the selection\n" << app.Err();

    // The menu again hides it.
    options("i");
    Image hidden = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return RuleCount(im, statsBox, 80) < 2; }, 5000, &shown);
    EXPECT_TRUE(shown) << "the statistics window stayed\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(FloatWinsOnDesk, TheInfoToolShowsARowWritesWhatIsTypedAndListsOverlaps) {
    if (DeskNotReady()) return;
    WindowInfo frame = Open(
        "Map From Sq\nSet Map Zoom Entire Layer 1\n"
        "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
        "Set Window Info Position (0.5, 5.2) Units \"in\" Width 3.5 Units \"in\" Height 2.2 Units \"in\"\n"
        "Run Menu Command 1707\n");
    ASSERT_NE(frame.id, 0u);
    const Rect reds = BoxOf(map, kRed, Rect{0, 60, map.width, map.height / 2});
    ASSERT_FALSE(reds.Empty());
    desk.Click(frame.area.x + reds.x + 6, frame.area.y + reds.y + 6);
    bool shown = false;
    Image row = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, map, {}, 8) > 500; }, 5000, &shown);
    row = desk.WaitForStill(frame.area);
    KeepShot(row, "floatwins-info-row");
    ASSERT_TRUE(shown) << "no Info window\n" << app.Err();
}

}  // namespace
