// The districts browser as a person sees it: the order chosen for the
// session is the order of its rows (alphabetical, as made), and a district
// that is added, by statement or from the Redistrict menu, is scrolled into
// view when it lands outside the rows shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docwins/redistrictcase.h"
#include "tests/support/busrun.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The bands of the browser's grid: the pictures between its horizontal
// lines (long runs of black in the left part of the frame, where the
// browser stands), from the top.
bool Dark(Rgb c) {
    return c.r < 60 && c.g < 60 && c.b < 60;
}

// The browser grid's horizontal lines, from the top.
std::vector<int> GridLines(const Image& shot) {
    std::vector<int> lines;
    for (int y = 40; y < shot.height; ++y) {
        int dark = 0;
        for (int x = 20; x < 200 && x < shot.width; ++x)
            if (Dark(shot.At(x, y))) ++dark;
        if (dark >= 150 && (lines.empty() || y > lines.back() + 1)) lines.push_back(y);
    }
    return lines;
}

std::vector<Image> GridBands(const Image& shot) {
    const std::vector<int> lines = GridLines(shot);
    std::vector<Image> bands;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int top = lines[i - 1] + 2, bottom = lines[i] - 1;
        if (bottom - top >= 8) bands.push_back(shot.Crop(Rect{20, top, 180, bottom - top}));
    }
    return bands;
}

bool SameBand(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    return CountDiffering(a, b, a.Bounds(), 30) <= 3;
}

// Where each band of `now` stood in `before` (-1: nowhere).
std::vector<int> BandPlaces(const std::vector<Image>& before, const std::vector<Image>& now) {
    std::vector<int> places;
    for (const Image& band : now) {
        int at = -1;
        for (std::size_t i = 0; i < before.size() && at < 0; ++i)
            if (SameBand(band, before[i])) at = static_cast<int>(i);
        places.push_back(at);
    }
    return places;
}

std::string Describe(const std::vector<int>& places) {
    std::ostringstream out;
    for (int p : places) out << p << " ";
    return out.str();
}

class RedistrictBrowserDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
        ASSERT_TRUE(session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        frame = desk.WaitForTitle("Orvane", session->Program().Pid());
        ASSERT_NE(frame.id, 0u) << session->Program().Err();
        std::istringstream lines(WardsStatements("Char(8)", false));
        for (std::string line; std::getline(lines, line);)
            ASSERT_TRUE(session->Do(line).ok) << line << "\n" << session->Program().Err();
    }
    void TearDown() override {
        if (session) session->Finish();
    }
    void Run(const std::string& statement) {
        ASSERT_TRUE(session->Do(statement).ok) << statement << "\n" << session->Program().Err();
    }
    // The frame's picture once it holds still after a change to the browser's side.
    Image AfterChange(const Image& before) {
        const Rect side{0, 40, 340, frame.area.h - 80};
        desk.WaitForPicture(
            frame.area, [&](const Image& im) { return CountDiffering(im, before, side, 30) > 20; },
            ScaledMs(10000));
        return desk.WaitForStill(frame.area, 300);
    }
    XDesk desk;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
    WindowInfo frame;
};

TEST_F(RedistrictBrowserDesk, TheBrowserShowsTheOrderChosenAndScrollsToANewDistrict) {
    Run("Map From Wards Position (3.7, 0.1) Width 3.5 Height 3.5");
    Run("Create Redistricter Wards By Ward With Count, Sum(Pop) Order \"Unordered\" "
        "Position (0.1, 0.1) Width 3.2 Height 1.9");
    Image made = desk.WaitForStill(frame.area, 300);
    KeepShot(made, "redistrict-unordered");
    // As made: A, B, C, then the unassigned district the session added.
    const std::vector<Image> asMade = GridBands(made);
    ASSERT_GE(asMade.size(), 4u) << "no browser grid\n" << session->Program().Err();

    // Alphabetical: the unassigned district (the empty text) comes first.
    Run("Set Redistricter Districts Order \"Alpha\"");
    Image alpha = AfterChange(made);
    KeepShot(alpha, "redistrict-alpha");
    const std::vector<Image> sorted = GridBands(alpha);
    // The bands above the rows (the column titles) are the same in both.
    int off = 0;
    while (off < static_cast<int>(std::min(asMade.size(), sorted.size())) &&
           SameBand(asMade[static_cast<std::size_t>(off)], sorted[static_cast<std::size_t>(off)]))
        ++off;
    const std::vector<int> places = BandPlaces(asMade, sorted);
    ASSERT_GE(places.size(), off + 4u) << Describe(places);
    // The rows of made positions 4, 1, 2 and 3.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(places[off + k], off + (k + 3) % 4) << "row " << k << ": " << Describe(places);

    // Back to the made order: the rows return to their places.
    Run("Set Redistricter Districts Order \"Unordered\"");
    Image back = AfterChange(alpha);
    const std::vector<int> again = BandPlaces(asMade, GridBands(back));
    ASSERT_GE(again.size(), off + 4u) << Describe(again);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(again[off + k], off + k) << Describe(again);

    // Districts added below the rows shown: the browser follows the last
    // one, so the first district row is no longer in view.
    const std::vector<Image> top = GridBands(back);
    Run("Set Redistricter Districts Add \"P1\", Add \"P2\", Add \"P3\", Add \"P4\", Add \"P5\", Add \"P6\"");
    Image added = AfterChange(back);
    KeepShot(added, "redistrict-added");
    const std::vector<int> scrolled = BandPlaces(top, GridBands(added));
    ASSERT_GE(scrolled.size(), 3u) << Describe(scrolled);
    EXPECT_NE(scrolled[off], off) << "the browser did not follow the new districts: " << Describe(scrolled);

    // Redistrict > Add District: the new district comes last, one row below
    // the rows shown, and the browser scrolls on to it.
    const std::vector<Image> bottom = GridBands(added);
    std::vector<Rect> menu = DropFrameMenu(desk, frame, added, 7);
    ASSERT_GE(menu.size(), 5u) << "no Redistrict menu\n" << session->Program().Err();
    desk.Click(menu[2].CenterX(), menu[2].CenterY());
    Image more = AfterChange(added);
    KeepShot(more, "redistrict-menu-added");
    const std::vector<int> moved = BandPlaces(bottom, GridBands(more));
    ASSERT_GE(moved.size(), 3u) << Describe(moved);
    EXPECT_GE(moved[off], off + 1) << "the browser did not scroll to the new district: " << Describe(moved);
    EXPECT_EQ(moved.back(), -1) << "the new district is not in view: " << Describe(moved);
}

// A session that hides the unassigned district has no row for it, and the
// order chosen in Redistrict > Options puts the rows shown in that order.
TEST_F(RedistrictBrowserDesk, HiddenUnassignedHasNoRowAndTheOptionsOrderTheRows) {
    Run("Map From Wards Position (3.7, 0.1) Width 3.5 Height 3.5");
    Run("Create Redistricter Wards By Ward With Count, Sum(Pop) Hide Unassigned Order \"Unordered\" "
        "Position (0.1, 0.1) Width 3.2 Height 1.9");
    // As made: A, B, C, then 0A (the unassigned district has no row).
    Run("Set Redistricter Districts Add \"0A\"");
    // The column titles and the four rows.
    desk.WaitForPicture(
        frame.area, [](const Image& im) { return GridBands(im).size() >= 5; }, ScaledMs(20000));
    Image made = desk.WaitForStill(frame.area, 300);
    KeepShot(made, "redistrict-hidden-unordered");
    const std::vector<Image> asMade = GridBands(made);
    ASSERT_GE(asMade.size(), 5u) << "no browser grid\n" << session->Program().Err();

    // Redistrict > Options..., the alphabetical order, OK.
    std::vector<Rect> menu = DropFrameMenu(desk, frame, made, 7);
    ASSERT_GE(menu.size(), 5u) << "no Redistrict menu\n" << session->Program().Err();
    desk.Click(menu[4].CenterX(), menu[4].CenterY());
    WindowInfo options = desk.WaitForTitle("Browser Options", session->Program().Pid(), ScaledMs(10000));
    ASSERT_NE(options.id, 0u) << "no options dialog\n" << session->Program().Err();
    desk.WaitForStill(options.area, 300);
    desk.Activate(options.id);
    // The second order (8..210 by 20..30 of 220 by 110 units).
    desk.Click(options.area.x + options.area.w * 30 / 220, options.area.y + options.area.h * 25 / 110);
    KeepShot(desk.WaitForStill(options.area, 200), "redistrict-options-alpha");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == options.id; }))
        << session->Program().Err();
    // The browser painted again under the closed dialog, its rows in another order.
    auto reordered = [&](const Image& im) {
        const std::vector<int> p = BandPlaces(asMade, GridBands(im));
        if (p.size() < asMade.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] != static_cast<int>(i)) return true;
        return false;
    };
    desk.WaitForPicture(frame.area, reordered, ScaledMs(20000));
    Image alpha = desk.WaitForStill(frame.area, 300);
    KeepShot(alpha, "redistrict-hidden-alpha");
    const std::vector<Image> sorted = GridBands(alpha);
    int off = 0;
    while (off < static_cast<int>(std::min(asMade.size(), sorted.size())) &&
           SameBand(asMade[static_cast<std::size_t>(off)], sorted[static_cast<std::size_t>(off)]))
        ++off;
    const std::vector<int> places = BandPlaces(asMade, sorted);
    ASSERT_GE(places.size(), off + 4u) << Describe(places);
    // 0A, A, B, C: the rows of made positions 4, 1, 2 and 3; a row of the
    // unassigned district would come first.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(places[off + k], off + (k + 3) % 4) << "row " << k << ": " << Describe(places);
}

// A district's Brush cell shows its fill; a click on it opens the fill
// dialog, and the colour picked there is the district's on the map and in
// the cell.
TEST_F(RedistrictBrowserDesk, ABrushCellOpensTheFillOfItsDistrict) {
    Run("Map From Wards Position (5.4, 0.1) Width 3.5 Height 3.5");
    Run("Create Redistricter Wards By Ward With Count, Brush Order \"Unordered\" "
        "Position (0.1, 0.1) Width 5 Height 1.9");
    desk.WaitForPicture(
        frame.area, [](const Image& im) { return GridLines(im).size() >= 6; }, ScaledMs(20000));
    Image made = desk.WaitForStill(frame.area, 300);
    KeepShot(made, "redistrict-brush-made");
    const Rect mapSide{frame.area.w / 2, 40, frame.area.w / 2, frame.area.h - 80};

    // The rows as made: the titles, A, B, C, then the unassigned district; C's
    // row is the one before the last.
    const std::vector<int> lines = GridLines(made);
    const int top = lines[lines.size() - 3] + 1, bottom = lines[lines.size() - 2] - 1;
    ASSERT_GE(bottom - top, 8);
    // The column edges: dark from the top of the row to its bottom, in the
    // browser (5 inches wide), left of the map and its squares.
    std::vector<int> edges;
    for (int x = 0; x < std::min(made.width / 2, 5 * 96); ++x) {
        bool line = true;
        for (int y = top; y <= bottom && line; ++y) line = Dark(made.At(x, y));
        if (line && (edges.empty() || x > edges.back() + 1)) edges.push_back(x);
    }
    // Ward, Count, Brush: the Brush cell is the last one, next to its right edge.
    int right = -1;
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (edges[i] - edges[i - 1] >= 20 && edges[i] - edges[i - 1] < 150) right = static_cast<int>(i);
    ASSERT_GE(right, 3) << "no Brush column\n" << session->Program().Err();
    const int cellX =
        (edges[static_cast<std::size_t>(right - 1)] + edges[static_cast<std::size_t>(right)]) / 2;
    desk.Click(frame.area.x + cellX, frame.area.y + (top + bottom) / 2);
    WindowInfo dialog = desk.WaitForTitle("Fill Style", session->Program().Pid(), ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no fill dialog\n" << session->Program().Err();
    desk.WaitForStill(dialog.area, 300);

    // The foreground's grid drops down (the control at 62..112 by 31..45 of
    // 250 by 94 units); a cell of its first row in a colour the map does not
    // show yet is clicked.
    desk.Activate(dialog.id);
    desk.Click(dialog.area.x + dialog.area.w * 87 / 250, dialog.area.y + dialog.area.h * 38 / 94);
    WindowInfo grid = desk.WaitForWindow(
        [](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 100; }, ScaledMs(5000));
    ASSERT_NE(grid.id, 0u) << "no colour grid\n" << session->Program().Err();
    Image cells = desk.WaitForStill(grid.area, 200);
    int rx = -1;
    Rgb red{};
    const int ry = cells.height / 4;
    for (int x = 0, run = 0; x < cells.width && rx < 0; ++x) {
        const Rgb c = cells.At(x, ry);
        const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        run = hi - lo >= 120 && (run == 0 || c.Near(red, 10)) ? run + 1 : 0;
        if (run == 1) red = c;
        if (run == 6 && CountColour(made, red, mapSide, 10) < 50) rx = x - 3;
    }
    ASSERT_GE(rx, 0) << "no cell in a new colour";
    desk.Click(grid.area.x + rx, grid.area.y + ry);
    desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return CountColour(now, red, {}, 30) > 300; }, ScaledMs(5000));
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));

    // C's ten squares take the colour on the map.
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, red, mapSide, 10) > 2000; },
        ScaledMs(15000));
    KeepShot(after, "redistrict-brush-red");
    EXPECT_GT(CountColour(after, red, mapSide, 10), 2000) << "the district did not take the colour\n"
                                                          << session->Program().Err();
    // Its Brush cell shows the new colour as its sample.
    const Rect cell{edges[static_cast<std::size_t>(right - 1)] + 1, top,
                    edges[static_cast<std::size_t>(right)] - edges[static_cast<std::size_t>(right - 1)] - 1,
                    bottom - top};
    Image sampled = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, red, cell, 10) > cell.w * cell.h / 3; },
        ScaledMs(10000));
    EXPECT_GT(CountColour(sampled, red, cell, 10), cell.w * cell.h / 3) << "no sample in the cell";
}

}  // namespace
