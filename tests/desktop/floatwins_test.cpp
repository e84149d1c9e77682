// The floating Info, theme legend and statistics windows in the shown
// program: the Options menu shows the theme legend (the theme's swatches and
// texts) and the statistics of the selection (its ruled rows), which follow
// a click that selects another row; the window statements open, place and
// close them; the Info tool shows a region's row in the Info window, a value
// typed there is written into the table, and a click on two regions lists both;
// a date shows there in the user's date form, or the neutral one when asked;
// Create Legend puts a framed legend inside the map, which the mouse drags,
// and a saved picture of the map shows it where it was dragged; Save Window
// makes pictures of the Info, legend and statistics windows' content.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/testlocale.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kFloatBlue{0, 0, 255}, kFloatRed{255, 0, 0};

// The squares' map shaded by A: below 10 blue, from 10 to 50 red.
const std::string kRangedSquares =
    "Map From Sq\nSet Map Zoom Entire Layer 1\n"
    "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n";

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
    // the workspace `body` over it, its frame active; id 0 when any of it failed.
    WindowInfo Launch(const std::string& body) {
        RunResult made = RunStatements(std::string(kWorkspaceHeader) + SquaresStatements(), options);
        if (!made.Succeeded()) {
            ADD_FAILURE() << made.Describe();
            return WindowInfo{};
        }
        if (!WriteTextFile(options.workDir + "/sq.kws",
                           std::string(kWorkspaceHeader) + "Open Table \"sq.tab\" As Sq\n" + body)) {
            ADD_FAILURE() << "sq.kws was not written";
            return WindowInfo{};
        }
        WindowInfo frame = LaunchFrame(&app, {"sq.kws"});
        if (frame.id) desk.Activate(frame.id);
        return frame;
    }
    // Launched; the frame, once the map shows its squares.
    WindowInfo Open(const std::string& body) {
        WindowInfo frame = Launch(body);
        if (!frame.id) return frame;
        map = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return CountColour(im, kFloatRed, {}, 30) > 400; }, 15000);
        map = desk.WaitForStill(frame.area);
        KeepShot(map, "floatwins-start");
        return frame;
    }
    // Waits for the blue swatch of a legend in the frame; whether it came,
    // the frame's still picture in `shot`.
    bool WaitForBlueSwatch(const WindowInfo& frame, Image* shot) {
        bool shown = false;
        desk.WaitForPicture(
            frame.area, [&](const Image& i) { return CountColour(i, kFloatBlue, {}, 6) > 40; }, 15000,
            &shown);
        *shot = desk.WaitForStill(frame.area);
        return shown;
    }
    void TearDown() override { KeepShotOfFailure("failed-floatwins-"); }
    DeskProgram app;
    Image map;
};

TEST_F(FloatWinsOnDesk, TheOptionsMenuShowsTheThemeLegendAndTheStatistics) {
    if (DeskNotReady()) return;
    WindowInfo frame =
        Open(kRangedSquares +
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
        WaitForMenus(desk, 1);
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
    EXPECT_GT(CountColour(legend, kFloatBlue, box, 30), 40);
    EXPECT_GT(CountColour(legend, kFloatRed, box, 30), 40);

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
    const Rect first = BoxOf(map, kFloatBlue, Rect{0, 60, map.width / 3, map.height / 2});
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
        kRangedSquares +
        "Set Window Info Position (0.5, 5.2) Units \"in\" Width 3.5 Units \"in\" Height 2.2 Units \"in\"\n"
        "Run Menu Command 1707\n");
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> titles = MenuBarTitles(map, MenuBarBand(map));
    auto X = [&](int x) { return frame.area.x + x; };
    auto Y = [&](int y) { return frame.area.y + y; };
    // The third square (s2): its row, a line per column with an edit box each.
    const Rect reds = BoxOf(map, kFloatRed, Rect{0, 60, map.width, map.height / 2});
    const Rect blues = BoxOf(map, kFloatBlue, Rect{0, 60, map.width, map.height / 2});
    ASSERT_FALSE(reds.Empty());
    ASSERT_FALSE(blues.Empty());
    desk.Click(X(reds.x + 6), Y(reds.y + 6));
    bool shown = false;
    Image row = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return InfoEditBoxes(im, Changed(map, im)).size() >= 3; }, 5000,
        &shown);
    row = desk.WaitForStill(frame.area);
    KeepShot(row, "floatwins-info-row");
    ASSERT_TRUE(shown) << "no row in the Info window\n" << app.Err();
    const Rect info = Changed(map, row);
    const std::vector<Rect> boxes = InfoEditBoxes(row, info);
    ASSERT_EQ(boxes.size(), 3u) << "Name, A and B";
    const Rect name = boxes[0];
    EXPECT_GT(CountDiffering(row, map, name, 40), 10) << "the name box shows no text";

    // A new name typed into the box is written into the row when the window loses the focus.
    desk.Click(X(name.CenterX()), Y(name.CenterY()));
    desk.Key("a", kModCtrl);
    desk.Type("Zed");
    Image typed = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, row, name, 40) > 10; }, 5000, &shown);
    typed = desk.WaitForStill(frame.area);
    ASSERT_TRUE(shown) << "the typing does not show\n" << app.Err();
    desk.Click(X(reds.Right() + 20), Y(reds.y - 30));
    desk.WaitForStill(frame.area);
    // Shown again from the table, the row has the new name.
    desk.Click(X(reds.x + 6), Y(reds.y + 6));
    Image again = desk.WaitForStill(frame.area);
    KeepShot(again, "floatwins-info-written");
    EXPECT_GT(CountDiffering(again, row, Rect{name.x + 2, name.y + 2, name.w - 4, name.h - 4}, 40), 10)
        << "the row still holds its old name";

    // Two regions under the click: a line for each, and a click on the second shows its row.
    desk.Click(X(blues.x + 6), Y(blues.y + 6));
    Image list = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return InfoEditBoxes(im, info).empty(); }, 5000, &shown);
    list = desk.WaitForStill(frame.area);
    KeepShot(list, "floatwins-info-list");
    ASSERT_TRUE(shown) << "no list of the two regions\n" << app.Err();
    const std::vector<int> inked =
        RowsWithContent(list, Rect{name.x - 40, name.y + 1, name.w, 3 * name.h}, 60);
    int lines = 0;
    for (std::size_t i = 0; i < inked.size(); ++i)
        if (i == 0 || inked[i] > inked[i - 1] + 5) ++lines;  // a colon's dots stay one line
    std::string rows;
    for (int y : inked) rows += std::to_string(y) + " ";
    EXPECT_EQ(lines, 2) << "two hit lines: " << rows << " box " << name.y << "," << name.h;
    desk.Click(X(name.x + 10), Y(name.y + name.h + name.h / 2));
    Image second = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return InfoEditBoxes(im, info).size() >= 3; }, 5000, &shown);
    KeepShot(second, "floatwins-info-second");
    EXPECT_TRUE(shown) << "the second hit's row is not shown\n" << app.Err();

    // What the table holds, read by a run of its own once the program wrote and closed it.
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    for (const char* line : {"Commit Table Sq", "Close Table Sq"}) {
        desk.Key("Return", kModCtrl);
        desk.Type(line);
        desk.Key("Return");
    }
    std::string names;
    ASSERT_TRUE(WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"sq.tab\" As S\nFetch Rec 3 From S\nPrint S.Name\n",
                                        options);
            names = r.out;
            return r.Succeeded() && names.find("Zed") != std::string::npos;
        },
        ScaledMs(10000)))
        << names << "\n"
        << app.Err();
}

// The dark pixels inside an edit box, cropped to their box: two boxes that
// show one text in one font give equal pictures, whatever their widths.
Image InfoBoxInk(const Image& im, const Rect& box) {
    const Rect inside{box.x + 4, box.y + 4, box.w - 8, box.h - 8};
    int x1 = inside.Right(), y1 = inside.Bottom(), x2 = -1, y2 = -1;
    for (int y = inside.y; y < inside.Bottom(); ++y)
        for (int x = inside.x; x < inside.Right(); ++x) {
            const Rgb c = im.At(x, y);
            if (c.r < 100 && c.g < 100 && c.b < 100) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
        }
    return x2 < 0 ? Image{} : im.Crop(Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1});
}

// The Info window writes a value as its column's text: a Date column as the
// browser does, in the user's date form (day, month and year between dots in
// the locale of the run), or month, day and year between slashes after Set
// Format Date "Neutral"; a Float column with 14 significant digits. The Char
// column beside it holds that text, and both boxes must show it alike.
class InfoValuesOnDesk : public FloatWinsOnDesk {
  protected:
    void ExpectShownAs(const std::string& setting, const std::string& type, const std::string& value,
                       const std::string& shown) {
        if (DeskNotReady()) return;
        ASSERT_TRUE(UseDottedDates(&options));
        RunResult made =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                              "Create Table Vals (Val " +
                              type +
                              ", Shown Char(12)) File \"vals.tab\"\n"
                              "Create Map For Vals CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                              "Dim o As Object\n"
                              "Create Region Into Variable o 1 4 (5, 30) (45, 30) (45, 50) (5, 50) Brush (2, "
                              "255, 16777215)\n"
                              "Insert Into Vals (Val, Shown, Obj) Values (" +
                              value + ", \"" + shown + "\", o)\nCommit Table Vals\n",
                          options);
        ASSERT_TRUE(made.Succeeded()) << made.Describe();
        ASSERT_TRUE(
            WriteTextFile(options.workDir + "/vals.kws",
                          std::string(kWorkspaceHeader) + "Open Table \"vals.tab\" As Vals\n" + setting +
                              "Map From Vals\nSet Map Zoom Entire Layer 1\n"
                              "Set Window Info Position (0.5, 5.2) Units \"in\" Width 3.5 Units \"in\" "
                              "Height 2.2 Units \"in\"\n"
                              "Run Menu Command 1707\n"));
        WindowInfo frame = LaunchFrame(&app, {"vals.kws"});
        ASSERT_NE(frame.id, 0u);
        desk.Activate(frame.id);
        map = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return CountColour(im, kFloatBlue, {}, 30) > 400; }, 15000);
        map = desk.WaitForStill(frame.area);
        const Rect region = BoxOf(map, kFloatBlue, Rect{0, 60, map.width, map.height / 2});
        ASSERT_FALSE(region.Empty()) << app.Err();
        desk.Click(frame.area.x + region.x + 6, frame.area.y + region.y + 6);
        bool found = false;
        Image row = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return InfoEditBoxes(im, Changed(map, im)).size() >= 2; },
            5000, &found);
        row = desk.WaitForStill(frame.area);
        KeepShot(row, "floatwins-info-value");
        ASSERT_TRUE(found) << "no row in the Info window\n" << app.Err();
        const std::vector<Rect> boxes = InfoEditBoxes(row, Changed(map, row));
        ASSERT_EQ(boxes.size(), 2u) << "Val and Shown";
        const Image val = InfoBoxInk(row, boxes[0]), text = InfoBoxInk(row, boxes[1]);
        ASSERT_FALSE(text.Empty()) << "the Shown box shows no text";
        EXPECT_TRUE(!val.Empty() && CountDiffering(val, text, {}, 60) == 0)
            << "the Val box shows no " << shown << " (" << val.width << " by " << val.height << " against "
            << text.width << " by " << text.height << ")";
    }
};

TEST_F(InfoValuesOnDesk, ADateShowsInTheLocalesForm) {
    ExpectShownAs("", "Date", "NumberToDate(20261220)", "20.12.2026");
}

TEST_F(InfoValuesOnDesk, ADateShowsInTheNeutralFormAfterSetFormatDate) {
    ExpectShownAs("Set Format Date \"Neutral\"\n", "Date", "NumberToDate(20261220)", "12/20/2026");
}

// Str$ writes this value as 3.14159.
TEST_F(InfoValuesOnDesk, AFloatShowsFourteenSignificantDigits) {
    ExpectShownAs("", "Float", "3.14159265", "3.14159265");
}

TEST_F(FloatWinsOnDesk, ALegendMadeInsideTheMapIsFramedAndDraggedWithTheMouse) {
    if (DeskNotReady()) return;
    // The squares are panned out of sight: the only colours in the map are the legend's swatches.
    WindowInfo frame =
        Launch(kRangedSquares +
               "Set Map Center (5000, 5000)\n"
               "Set Next Document Parent WindowInfo(FrontWindow(), 12) Style 1\nCreate Legend\n");
    ASSERT_NE(frame.id, 0u);
    Image first;
    bool shown = WaitForBlueSwatch(frame, &first);
    KeepShot(first, "floatwins-attached");
    ASSERT_TRUE(shown) << "no legend inside the map\n" << app.Err();
    const Rect blue = BoxOf(first, kFloatBlue), red = BoxOf(first, kFloatRed);
    ASSERT_FALSE(blue.Empty());
    ASSERT_FALSE(red.Empty());
    // One legend: the two swatches one above the other, close together.
    EXPECT_LT(std::abs(blue.x - red.x), 4);
    EXPECT_LT(std::abs(blue.y - red.y), 60);
    // The frame: past the swatch's own outline, white, then a dark edge.
    const int row = blue.CenterY();
    auto dark = [&](int x) {
        const Rgb c = first.At(x, row);
        return c.r < 80 && c.g < 80 && c.b < 80;
    };
    int x = blue.x - 1;
    while (x > 0 && dark(x)) --x;
    const int white = x;
    while (x > blue.x - 40 && x > 0 && !dark(x)) --x;
    EXPECT_TRUE(dark(x)) << "no frame left of the swatches";
    EXPECT_GT(white - x, 1) << "no white between the frame and the swatches";

    // Dragged by the mouse: the legend and its swatches move with it.
    const int dx = 90, dy = 70;
    desk.Drag(frame.area.x + blue.CenterX(), frame.area.y + blue.CenterY(),
              frame.area.x + blue.CenterX() + dx, frame.area.y + blue.CenterY() + dy);
    Image moved = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            const Rect b = BoxOf(im, kFloatBlue);
            return !b.Empty() && b.x > blue.x + dx / 2;
        },
        ScaledMs(5000), &shown);
    moved = desk.WaitForStill(frame.area);
    KeepShot(moved, "floatwins-attached-dragged");
    ASSERT_TRUE(shown) << "the legend did not follow the mouse\n" << app.Err();
    const Rect after = BoxOf(moved, kFloatBlue);
    EXPECT_NEAR(after.x - blue.x, dx, 3);
    EXPECT_NEAR(after.y - blue.y, dy, 3);
    EXPECT_EQ(after.w, blue.w);

    // Saved as pictures, the map holds the legend where it was dragged: at its
    // share of the picture's width, at its own size.
    const std::vector<Rect> titles = MenuBarTitles(moved, MenuBarBand(moved));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    for (const char* line : {"Save Window WindowID(1) As \"legend1.png\" Type \"PNG\"",
                             "Save Window WindowID(1) As \"legend2.png\" Type \"PNG\" Width "
                             "WindowInfo(WindowID(1), 4) * 2 Units "
                             "\"in\" Height WindowInfo(WindowID(1), 5) Units \"in\""}) {
        desk.Key("Return", kModCtrl);
        desk.Type(line);
        desk.Key("Return");
    }
    Image one, two;
    ASSERT_TRUE(WaitUntil([&] { return two.LoadPng(options.workDir + "/legend2.png"); }, ScaledMs(15000)))
        << app.Err();
    ASSERT_TRUE(one.LoadPng(options.workDir + "/legend1.png")) << app.Err();
    ASSERT_GT(two.width, one.width * 3 / 2);
    const Rect blue1 = BoxOf(one, kFloatBlue), blue2 = BoxOf(two, kFloatBlue);
    ASSERT_FALSE(blue1.Empty()) << "no legend in the saved map";
    ASSERT_FALSE(blue2.Empty()) << "no legend in the wider picture";
    auto frameLeft = [&](const Image& im, const Rect& swatch) {
        int x = swatch.x - 1;
        auto darkAt = [&](int at) {
            const Rgb c = im.At(at, swatch.CenterY());
            return c.r < 80 && c.g < 80 && c.b < 80;
        };
        while (x > 0 && darkAt(x)) --x;   // the swatch's own outline
        while (x > 0 && !darkAt(x)) --x;  // white up to the frame
        return x;
    };
    const int left1 = frameLeft(one, blue1), left2 = frameLeft(two, blue2);
    EXPECT_GT(left1, dx / 2) << "the legend is not where it was dragged";
    EXPECT_NEAR(left2, left1 * two.width / one.width, 2);
    EXPECT_EQ(blue2.w, blue1.w);
    EXPECT_EQ(blue2.h, blue1.h);
    EXPECT_EQ(blue2.x - left2, blue1.x - left1);
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Create Legend without a parent: a window of its own in the document area,
// away from the map, with the map's swatches; Hide keeps one out of sight, and
// the legend closes with its map.
TEST_F(FloatWinsOnDesk, ALegendOfItsOwnShowsTheMapsThemesAndHideKeepsOneOutOfSight) {
    if (DeskNotReady()) return;
    WindowInfo frame = Launch(kRangedSquares +
                              "Set Map Center (5000, 5000)\n"
                              "Create Legend From Window FrontWindow()\nCreate Legend Hide\n");
    ASSERT_NE(frame.id, 0u);
    Image im;
    bool shown = WaitForBlueSwatch(frame, &im);
    KeepShot(im, "floatwins-own-legend");
    ASSERT_TRUE(shown) << "no legend window\n" << app.Err();
    // One swatch of each colour: every blue pixel lies in one small box.
    const Rect blue = BoxOf(im, kFloatBlue), red = BoxOf(im, kFloatRed);
    ASSERT_FALSE(red.Empty());
    EXPECT_LT(blue.w, 40);
    EXPECT_LT(blue.h, 40);
    EXPECT_GE(CountColour(im, kFloatBlue, {}, 6), blue.w * blue.h / 2);
    EXPECT_LT(std::abs(blue.x - red.x), 4);
    // Its own window, placed where the floating windows go: the lower right of the document area.
    EXPECT_GT(blue.x, im.width / 2);
    EXPECT_GT(blue.y, im.height / 2);

    // The table closed, its map goes, and the legend window with it.
    std::vector<Rect> titles = MenuBarTitles(im, MenuBarBand(im));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    desk.Key("Return", kModCtrl);
    desk.Type("Close Table Sq");
    desk.Key("Return");
    const Rect corner{im.width / 2, im.height / 2, im.width - im.width / 2, im.height - im.height / 2};
    Image gone = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return CountColour(i, kFloatBlue, corner, 6) == 0; }, 10000,
        &shown);
    KeepShot(gone, "floatwins-own-legend-gone");
    EXPECT_TRUE(shown) << "the legend stayed after its map closed\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A double-click on a legend window of a map without themes: a box says
// there is nothing to modify.
TEST_F(FloatWinsOnDesk, ADoubleClickOnALegendWithoutThemesSaysSo) {
    if (DeskNotReady()) return;
    WindowInfo frame = Launch(
        "Map From Sq\nSet Map Zoom Entire Layer 1\n"
        "Set Map Center (5000, 5000)\nCreate Legend\n");
    ASSERT_NE(frame.id, 0u);
    // The lower right of the document area, above the status bar.
    const Rect corner{frame.area.w / 2, frame.area.h / 2, frame.area.w - frame.area.w / 2,
                      frame.area.h - frame.area.h / 2 - 60};
    const Rgb white{255, 255, 255};
    bool shown = false;
    Image im = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return CountColour(i, white, corner, 3) > 5000; }, 15000, &shown);
    im = desk.WaitForStill(frame.area);
    KeepShot(im, "floatwins-legend-none");
    ASSERT_TRUE(shown) << "no legend window\n" << app.Err();
    const Rect client = BoxOf(im, white, corner, 3);
    // It says there is no legend: dark text in its white.
    EXPECT_GT(CountColour(im, Rgb{0, 0, 0}, client, 90), 20);
    desk.DoubleClick(frame.area.x + client.CenterX(), frame.area.y + client.CenterY());
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && !w.overrideRedirect && w.pid == app.Pid() && w.id != frame.id;
        },
        ScaledMs(10000));
    ASSERT_NE(box.id, 0u) << "no box\n" << app.Err();
    KeepShot(desk.WaitForStill(box.area, 200), "floatwins-legend-none-box");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, ScaledMs(10000)))
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A double-click on a theme's legend in a legend window opens that theme's
// settings; changed there, the map and the legend follow.
TEST_F(FloatWinsOnDesk, ADoubleClickOnAThemesLegendOpensItsSettings) {
    if (DeskNotReady()) return;
    WindowInfo frame =
        Launch(kRangedSquares + "Set Map Center (5000, 5000)\nCreate Legend From Window FrontWindow()\n");
    ASSERT_NE(frame.id, 0u);
    Image im;
    bool shown = WaitForBlueSwatch(frame, &im);
    ASSERT_TRUE(shown) << "no legend window\n" << app.Err();
    const Rect blue = BoxOf(im, kFloatBlue);
    desk.DoubleClick(frame.area.x + blue.CenterX(), frame.area.y + blue.CenterY());
    WindowInfo dialog = desk.WaitForTitle("Modify Thematic Map", app.Pid(), ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no theme settings\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 200), "floatwins-legend-theme-settings");
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, 3000);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// What a workspace keeps of each floating window, asked of the program while
// it runs (WindowInfo 14: the window's workspace text) and kept in a table
// that a run of its own reads back once it is closed.
const char* kWindowTextChecks =
    "Create Table Seen (InfoSet Integer, InfoFont Integer, InfoOpen Integer, LegendOpen Integer, "
    "StatsSize Integer, LegendShown Logical) File \"seen.tab\"\n"
    "Insert Into Seen (InfoSet, InfoFont, InfoOpen, LegendOpen, StatsSize, LegendShown) Values ("
    "InStr(1, WindowInfo(1008, 14), \"Set Window Info\"), InStr(1, WindowInfo(1008, 14), \"Font (\"), "
    "InStr(1, WindowInfo(1008, 14), \"Open Window Info\"), InStr(1, WindowInfo(1009, 14), \"Open Window\"), "
    "InStr(1, WindowInfo(1010, 14), \"Height\"), WindowInfo(1009, 11))\n"
    "Commit Table Seen\nClose Table Seen\n";

TEST_F(FloatWinsOnDesk, TheWindowStatementsOpenPlaceAndCloseTheFloatingWindows) {
    if (DeskNotReady()) return;
    WindowInfo frame = Open(
        std::string(
            "Map From Sq\nSet Map Zoom Entire Layer 1\n"
            "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
            "Select * From Sq Where A > 4\n"
            "Set Window Info Position (0.2, 4.9) Units \"in\" Width 2.8 Units \"in\" Height 1.7 Units "
            "\"in\"\n"
            "  Font (\"Arial\", 1, 10, 0)\n"
            "Set Window Legend Position (3.3, 4.9) Units \"in\" Width 2.4 Units \"in\" Height 1.7 Units "
            "\"in\"\n"
            "Set Window Statistics Position (6.0, 4.9) Units \"in\" Width 3.4 Units \"in\" Height 1.7 Units "
            "\"in\"\n"
            "Set Window Info Table Sq Rec 4\n"
            "Open Window Legend\nOpen Window Statistics\n") +
        kWindowTextChecks + "Close Window Legend\n");
    ASSERT_NE(frame.id, 0u);
    Image shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return RuleCount(im, Rect{0, im.height / 3, im.width, im.height}, 80) >= 5;
        },
        10000);
    shot = desk.WaitForStill(frame.area);
    KeepShot(shot, "floatwins-statements");
    const Rect lower{0, shot.height / 3, shot.width, shot.height - shot.height / 3};
    // The Info window on row 4 (Name, A and B in boxes), the statistics ruled
    // under it; the legend was closed again, so no swatch shows below the map.
    EXPECT_EQ(InfoEditBoxes(shot, Rect{0, lower.y, shot.width / 3, lower.h}).size(), 3u) << app.Err();
    EXPECT_GE(RuleCount(shot, lower, 80), 5) << app.Err();
    EXPECT_EQ(CountColour(shot, kFloatRed, lower, 30), 0) << "the legend window stayed open";
    std::string seen;
    ASSERT_TRUE(WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"seen.tab\" As S\nFetch First From S\n"
                                            "Print (S.InfoSet > 0) + \" \" + (S.InfoFont > 0) + \" \" + "
                                            "(S.InfoOpen > 0) + \" \" + (S.LegendOpen > 0) + \" \" + "
                                            "(S.StatsSize > 0) + \" \" + S.LegendShown\n",
                                        options);
            seen = r.out;
            return r.Succeeded();
        },
        ScaledMs(10000)))
        << app.Err();
    EXPECT_EQ(seen, "T T T T T T\n") << "what a workspace keeps of the windows";
}

// The statistics window follows the selection into another table: a
// selection of a table with three numeric columns rules three rows where the
// squares' two were.
TEST_F(FloatWinsOnDesk, TheStatisticsFollowTheSelectionIntoAnotherTable) {
    if (DeskNotReady()) return;
    WindowInfo frame = Open(
        "Create Table Nums (P Float, Q Float, R Float) File \"nums.tab\"\n"
        "Insert Into Nums (P, Q, R) Values (1, 2, 3)\nInsert Into Nums (P, Q, R) Values (4, 5, 6)\n"
        "Commit Table Nums\n"
        "Map From Sq\nSet Map Zoom Entire Layer 1\n"
        "Select * From Sq Where A > 4\n"
        "Set Window Statistics Position (4.0, 4.2) Units \"in\" Width 3.4 Units \"in\" Height 2.6 Units "
        "\"in\"\n"
        "Open Window Statistics\n");
    ASSERT_NE(frame.id, 0u);
    const Rect lower{0, map.height / 3, map.width, map.height - map.height / 3};
    Image two = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return RuleCount(im, lower, 80) >= 5; }, ScaledMs(10000));
    two = desk.WaitForStill(frame.area);
    KeepShot(two, "floatwins-stats-two");
    // The heads' two rules, one over each of the two columns' rows and the closing one.
    const int rules = RuleCount(two, lower, 80);
    ASSERT_GE(rules, 5) << app.Err();

    const std::vector<Rect> titles = MenuBarTitles(two, MenuBarBand(two));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    desk.Key("Return", kModCtrl);
    desk.Type("Select * From Nums");
    desk.Key("Return");
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    bool shown = false;
    Image three = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return RuleCount(im, lower, 80) == rules + 1; }, ScaledMs(10000),
        &shown);
    three = desk.WaitForStill(frame.area);
    KeepShot(three, "floatwins-stats-three");
    EXPECT_TRUE(shown) << "the statistics stayed with the squares\n" << app.Err();
    EXPECT_EQ(RuleCount(three, lower, 80), rules + 1) << app.Err();
}

// The groups of neighbouring rows of an image that hold a dark pixel: its lines of text.
int TextBands(const Image& im) {
    int bands = 0, last = -10;
    for (int y = 0; y < im.height; ++y) {
        bool dark = false;
        for (int x = 0; x < im.width && !dark; ++x) {
            const Rgb c = im.At(x, y);
            dark = c.r < 100 && c.g < 100 && c.b < 100;
        }
        if (!dark) continue;
        if (y > last + 1) ++bands;
        last = y;
    }
    return bands;
}

// Save Window of the Info, theme legend and statistics windows: each picture
// holds the window's content at the size it measures (twice as wide at twice
// the resolution); the statistics window, never shown, sums the selection
// first, so its picture is ruled as its table is, not its empty message.
TEST_F(FloatWinsOnDesk, SaveWindowMakesPicturesOfTheInfoLegendAndStatisticsWindows) {
    if (DeskNotReady()) return;
    WindowInfo frame = Open(kRangedSquares +
                            "Select * From Sq Where A > 4\n"
                            "Set Window Info Table Sq Rec 4\nOpen Window Info\nOpen Window Legend\n"
                            "Save Window Info As \"info.png\" Type \"PNG\"\n"
                            "Save Window Info As \"info2.png\" Type \"PNG\" Resolution 192\n"
                            "Save Window Legend As \"legend.png\" Type \"PNG\"\n"
                            "Save Window Statistics As \"stats.png\" Type \"PNG\"\n");
    ASSERT_NE(frame.id, 0u);
    Image info, info2, legend, stats;
    ASSERT_TRUE(WaitUntil([&] { return stats.LoadPng(options.workDir + "/stats.png"); }, ScaledMs(15000)))
        << app.Err();
    ASSERT_TRUE(info.LoadPng(options.workDir + "/info.png")) << app.Err();
    ASSERT_TRUE(info2.LoadPng(options.workDir + "/info2.png")) << app.Err();
    ASSERT_TRUE(legend.LoadPng(options.workDir + "/legend.png")) << app.Err();
    KeepShot(info, "floatwins-saved-info");
    KeepShot(stats, "floatwins-saved-stats");
    // Row 4: a line each for Name, A and B, without the window's buttons or status line.
    EXPECT_EQ(TextBands(info), 3) << info.width << "x" << info.height;
    EXPECT_EQ(TextBands(info2), 3);
    EXPECT_NEAR(static_cast<double>(info2.width) / info.width, 2.0, 0.25);
    EXPECT_NEAR(static_cast<double>(info2.height) / info.height, 2.0, 0.25);
    EXPECT_GT(CountColour(legend, kFloatBlue, {}, 30), 40);
    EXPECT_GT(CountColour(legend, kFloatRed, {}, 30), 40);
    // The heads' two rules, the two columns' rows and the closing rule.
    EXPECT_GE(RuleCount(stats, stats.Bounds(), stats.width * 3 / 4), 5) << stats.width << "x" << stats.height;
    EXPECT_TRUE(app.Running()) << app.Err();
}

// What a run keeps of the tool windows and the document windows, in the table `name`.
std::string FloatWinsStates(const std::string& name) {
    return "Create Table " + name + " (I Logical, L Logical, S Logical, N Integer) File \"" + name +
           ".tab\"\nInsert Into " + name +
           " (I, L, S, N) Values (WindowInfo(1008, 11), WindowInfo(1009, 11), WindowInfo(1010, 11), "
           "NumWindows())\nCommit Table " +
           name + "\nClose Table " + name + "\n";
}

// Close All puts the Info, legend and statistics windows away with the
// tables they showed, and closes the layout, which shows no table.
TEST_F(FloatWinsOnDesk, CloseAllPutsAwayTheToolWindowsAndTheLayout) {
    if (DeskNotReady()) return;
    WindowInfo frame =
        Open(kRangedSquares +
             "Select * From Sq Where A > 4\n"
             "Set Window Info Table Sq Rec 4\nOpen Window Info\nOpen Window Legend\nOpen Window Statistics\n"
             "Layout\n" +
             FloatWinsStates("Before") + "Close All\n" + FloatWinsStates("After"));
    ASSERT_NE(frame.id, 0u);
    std::string seen;
    ASSERT_TRUE(WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"Before.tab\" As B\nFetch First From B\n"
                                            "Open Table \"After.tab\" As A\nFetch First From A\n"
                                            "Print B.I + \" \" + B.L + \" \" + B.S + \" \" + B.N + \" / \" + "
                                            "A.I + \" \" + A.L + \" \" + A.S + \" \" + A.N\n",
                                        options);
            seen = r.out;
            return r.Succeeded();
        },
        ScaledMs(15000)))
        << app.Err();
    EXPECT_EQ(seen, "T T T 2 / F F F 0\n") << "shown before and after Close All";
    // What a person sees: the frame's area empty, none of the map's red or the windows' white left.
    const Image shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, kFloatRed, {}, 30) == 0 &&
                   CountColour(im, Rgb{255, 255, 255}, Rect{0, im.height / 4, im.width, im.height / 2}, 4) <
                       500;
        },
        10000);
    KeepShot(shot, "floatwins-closeall");
    EXPECT_EQ(CountColour(shot, kFloatRed, {}, 30), 0) << "a map or legend stayed";
    EXPECT_LT(CountColour(shot, Rgb{255, 255, 255}, Rect{0, shot.height / 4, shot.width, shot.height / 2}, 4),
              500)
        << "a window stayed open";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
