// Scrolling a layout in the real program on a virtual desktop: a page larger
// than the window shows scroll bars beside it; a click in the vertical bar's
// trough scrolls the page by nine tenths of the view, and the arrow keys by a
// tenth, and each time the rulers' inch lines stay on the page's inches; a
// drag past the view's edge scrolls the page after the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

// The page is covered by quarter-inch cells, each of its own colour: red
// counts the column, green the row, blue is the mark of a cell.
constexpr int kScrollCols = 30, kScrollRows = 42, kScrollCellBlue = 128;

std::string ScrollCellStatements() {
    std::string s;
    char line[200];
    for (int c = 0; c < kScrollCols; ++c)
        for (int r = 0; r < kScrollRows; ++r) {
            const long colour = (20L + c * 7) * 65536 + (10L + r * 5) * 256 + kScrollCellBlue;
            std::snprintf(line, sizeof line,
                          "Create Rect (%g, %g) (%g, %g) Pen (1, 1, 0) Brush (2, %ld, %ld)\n", 0.5 + c * 0.25,
                          0.25 + r * 0.25, 0.75 + c * 0.25, 0.5 + r * 0.25, colour, colour);
            s += line;
        }
    return s;
}

bool IsCell(const Rgb& p) {
    return p.b == kScrollCellBlue && (p.r - 20) % 7 == 0 && (p.g - 10) % 5 == 0;
}

// Where the page's inch (0, 0) lies in a picture and the size of a cell in
// pixels: a line fitted through the cells' edges along a row and a column of
// the view area.
struct PageGrid {
    double originX = 0, originY = 0, cell = 0;
    bool ok = false;
};

// Fits edge = origin + k * cell over the edges (k, pixel) found by least
// squares; edges more than a pixel and a half off the line (something drawn
// over the cells) are dropped and the line fitted again.
bool FitEdges(std::vector<std::pair<int, int>> edges, double* origin, double* cell) {
    for (int round = 0; round < 2; ++round) {
        if (edges.size() < 4) return false;
        double mk = 0, mp = 0;
        for (const auto& [k, p] : edges) mk += k, mp += p;
        mk /= edges.size();
        mp /= edges.size();
        double cov = 0, var = 0;
        for (const auto& [k, p] : edges) cov += (k - mk) * (p - mp), var += (k - mk) * (k - mk);
        if (var <= 0) return false;
        *cell = cov / var;
        *origin = mp - *cell * mk;
        std::vector<std::pair<int, int>> kept;
        for (const auto& e : edges)
            if (std::fabs(e.second - (*origin + *cell * e.first)) <= 1.5) kept.push_back(e);
        edges.swap(kept);
    }
    return true;
}

PageGrid GridOf(const Image& image, const Rect& view) {
    PageGrid g;
    std::vector<std::pair<int, int>> across, down;
    // Clear of the middle column and the top and bottom rows, where the dragged cell goes.
    const int y = view.y + view.h * 3 / 5, x = view.x + view.w / 4;
    // Cell (col, row) begins at (0.5 + col / 4, 0.25 + row / 4) inches.
    for (int h = view.x + 1; h < view.Right(); ++h) {
        const Rgb a = image.At(h - 1, y), b = image.At(h, y);
        if (IsCell(a) && IsCell(b) && a != b) across.push_back({2 + (b.r - 20) / 7, h});
    }
    for (int v = view.y + 1; v < view.Bottom(); ++v) {
        const Rgb a = image.At(x, v - 1), b = image.At(x, v);
        if (IsCell(a) && IsCell(b) && a != b) down.push_back({1 + (b.g - 10) / 5, v});
    }
    double cellV = 0;
    g.ok = FitEdges(across, &g.originX, &g.cell) && FitEdges(down, &g.originY, &cellV) && g.cell > 4;
    return g;
}

bool ScrollDark(const Rgb& p) {
    return p.r < 60 && p.g < 60 && p.b < 60;
}

// The distance of a to the nearest multiple of `period` away from b.
double OffPeriod(double a, double b, double period) {
    const double d = std::fmod(std::fabs(a - b), period);
    return std::min(d, period - d);
}

// Whether a menu is dropped (the toolkit keeps a tiny popup of its own, which is no menu).
bool MenuDropped(XDesk& desk) {
    for (const WindowInfo& w : desk.Popups())
        if (w.area.w > 40 && w.area.h > 20) return true;
    return false;
}

bool WaitForLayoutMenu(XDesk& desk) {
    return WaitUntil([&] { return MenuDropped(desk); }, ScaledMs(5000));
}

// Chooses the Layout menu's item of a mnemonic and waits for the menu to go.
bool LayoutMenuChoose(XDesk& desk, const char* key) {
    return desk.Key("alt+l") && WaitForLayoutMenu(desk) && desk.Key(key) &&
           WaitUntil([&] { return !MenuDropped(desk); }, ScaledMs(5000));
}

class LayoutScrollOnDesk : public DeskCase {};

TEST_F(LayoutScrollOnDesk, TheBarsArrowKeysAndDragsScrollThePageAndItsRulersTogether) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/cells.wor", std::string(kWorkspaceHeader) +
                                                       "Layout Position (0.3, 0.3) Width 6 Height 5\n"
                                                       "Set CoordSys Layout Units \"in\"\n" +
                                                       ScrollCellStatements() +
                                                       "Set Layout Zoom 100 Center (4.25, 3)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/cells.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area,
        [](const Image& i) {
            long cells = 0;
            for (int y = 0; y < i.height; y += 7)
                for (int x = 0; x < i.width; x += 7) cells += IsCell(i.At(x, y));
            return cells > 1500;
        },
        30000, &shown);
    ASSERT_TRUE(shown) << "no cells on the page\n" << app.Err();
    shot = desk.WaitForStill(frame.area, 400);
    KeepShot(shot, "layout-scroll-start");
    // The cells' middle: the view area.
    Rect cells{};
    {
        int x1 = shot.width, y1 = shot.height, x2 = -1, y2 = -1;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (IsCell(shot.At(x, y))) {
                    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
                }
        ASSERT_GT(x2, x1);
        cells = Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    }
    const int cx = cells.CenterX(), cy = cells.CenterY();
    // The rulers' edge lines: the vertical ruler's right edge left of the
    // cells, the horizontal ruler's bottom edge above them.
    int rulerX = -1, rulerY = -1;
    for (int x = cells.x; x > 0 && rulerX < 0; --x) {
        int dark = 0;
        for (int y = cy - 60; y < cy + 60; ++y) dark += ScrollDark(shot.At(x, y));
        if (dark >= 118) rulerX = x;
    }
    for (int y = cells.y; y > 0 && rulerY < 0; --y) {
        int dark = 0;
        for (int x = cx - 60; x < cx + 60; ++x) dark += ScrollDark(shot.At(x, y));
        if (dark >= 118) rulerY = y;
    }
    ASSERT_GT(rulerX, 0) << "no vertical ruler";
    ASSERT_GT(rulerY, 0) << "no horizontal ruler";
    // The horizontal ruler's edge runs to the view area's right edge, where
    // the vertical scroll bar begins; the vertical ruler's to its bottom.
    int right = cx, bottom = cy;
    while (right + 1 < shot.width && ScrollDark(shot.At(right + 1, rulerY))) ++right;
    while (bottom + 1 < shot.height && ScrollDark(shot.At(rulerX, bottom + 1))) ++bottom;
    // The view area: the cells reach its right and bottom edges, the bars lie beyond.
    EXPECT_NEAR(cells.Right() - 1, right, 3);
    EXPECT_NEAR(cells.Bottom() - 1, bottom, 3);
    for (const auto& [x1, y1, x2, y2, what] :
         {std::tuple<int, int, int, int, const char*>{right + 2, rulerY + 2, right + 12, bottom, "vertical"},
          {rulerX + 2, bottom + 2, right, bottom + 12, "horizontal"}}) {
        long page = 0;
        Rgb first = shot.At(x1, y1);
        long differ = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                page += IsCell(shot.At(x, y));
                differ += !shot.At(x, y).Near(first, 4);
            }
        EXPECT_EQ(page, 0) << "the page runs on where the " << what << " bar should be";
        EXPECT_GT(differ, 0) << "nothing drawn where the " << what << " bar should be";
    }
    const int viewW = right - rulerX, viewH = bottom - rulerY;

    // The rulers' whole-inch lines, across the whole band, lie on the page's inches.
    auto checkRulers = [&](const Image& image, const PageGrid& g, const char* when) {
        const double inch = g.cell * 4;
        int lines = 0;
        for (int y = rulerY + 30; y < bottom - 4; ++y) {
            bool across = true;
            for (int x = rulerX - 18; x < rulerX - 2 && across; ++x) across = ScrollDark(image.At(x, y));
            if (!across) continue;
            ++lines;
            EXPECT_LE(OffPeriod(y, g.originY, inch), 2.5) << when << ": vertical ruler line at " << y;
            ++y;  // a line may be two pixels thick
        }
        EXPECT_GT(lines, 1) << when << ": no inch lines on the vertical ruler";
        lines = 0;
        for (int x = rulerX + 30; x < right - 4; ++x) {
            bool across = true;
            for (int y = rulerY - 18; y < rulerY - 2 && across; ++y) across = ScrollDark(image.At(x, y));
            if (!across) continue;
            ++lines;
            EXPECT_LE(OffPeriod(x, g.originX, inch), 2.5) << when << ": horizontal ruler line at " << x;
            ++x;
        }
        EXPECT_GT(lines, 1) << when << ": no inch lines on the horizontal ruler";
    };
    const Rect view{rulerX + 1, rulerY + 1, viewW, viewH};
    const PageGrid start = GridOf(shot, view);
    ASSERT_TRUE(start.ok) << "the cells cannot be read";
    checkRulers(shot, start, "at the start");

    // A click in the vertical bar's trough, below its thumb: a page down.
    desk.Click(frame.area.x + right + 8, frame.area.y + bottom - 40);
    PageGrid after;
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            after = GridOf(i, view);
            return after.ok && after.originY < start.originY - 20;
        },
        10000, &shown);
    ASSERT_TRUE(shown) << "the trough click did not scroll\n" << app.Err();
    shot = desk.WaitForStill(frame.area, 400);
    KeepShot(shot, "layout-scroll-paged");
    after = GridOf(shot, view);
    ASSERT_TRUE(after.ok);
    EXPECT_NEAR(after.originY - start.originY, -(viewH - viewH / 10), 3);
    EXPECT_NEAR(after.originX, start.originX, 1);
    checkRulers(shot, after, "after the page down");

    // The arrow keys scroll a tenth: right shows what lies right, up what
    // lies above; so does the wheel turned down with Ctrl held ("wheel").
    for (const auto& [key, dx, dy] : {std::tuple<const char*, int, int>{"Right", -(viewW / 10), 0},
                                      {"Up", 0, viewH / 10},
                                      {"wheel", 0, -(viewH / 10)}}) {
        const PageGrid before = GridOf(shot, view);
        ASSERT_TRUE(before.ok);
        if (std::string(key) == "wheel") {
            ASSERT_TRUE(desk.KeyDown("Control_L"));
            // Held until the page has moved: the program reads Ctrl when it takes the turn.
            desk.Wheel(frame.area.x + view.CenterX(), frame.area.y + view.CenterY(), -1);
        } else {
            ASSERT_TRUE(desk.Key(key));
        }
        PageGrid moved;
        shot = desk.WaitForPicture(
            frame.area,
            [&](const Image& i) {
                moved = GridOf(i, view);
                return moved.ok && (std::fabs(moved.originX - before.originX) > 3 ||
                                    std::fabs(moved.originY - before.originY) > 3);
            },
            10000, &shown);
        if (std::string(key) == "wheel") {
            ASSERT_TRUE(desk.KeyUp("Control_L"));
        }
        ASSERT_TRUE(shown) << key << " did not scroll\n" << app.Err();
        shot = desk.WaitForStill(frame.area, 400);
        moved = GridOf(shot, view);
        ASSERT_TRUE(moved.ok);
        EXPECT_NEAR(moved.originX - before.originX, dx, 3) << key;
        EXPECT_NEAR(moved.originY - before.originY, dy, 3) << key;
        checkRulers(shot, moved, key);
    }

    // A cell dragged with the select tool past the view's bottom edge: the
    // page scrolls up a step toward the mouse, the cell lands where the mouse
    // left it on the scrolled page, and Previous View returns to the view
    // before the drag.
    const int pressX = view.CenterX(), pickY = view.y + 40;
    const Rgb dragged = shot.At(pressX, pickY);
    ASSERT_TRUE(IsCell(dragged));
    desk.Click(frame.area.x + pressX, frame.area.y + pickY);
    desk.WaitForStill(frame.area, 300);
    // Brought to the front, so that no later cell covers it where it lands.
    ASSERT_TRUE(LayoutMenuChoose(desk, "f")) << "no Layout menu";
    shot = desk.WaitForStill(frame.area, 400);
    const PageGrid held = GridOf(shot, view);
    ASSERT_TRUE(held.ok);
    const Rect from = BoxOf(shot, dragged, {}, 0);
    ASSERT_FALSE(from.Empty());
    // Held by its bottom edge, the cell shows above the mouse when it lands.
    const int pressY = from.Bottom() - 3, releaseY = bottom + 4;
    desk.Drag(frame.area.x + pressX, frame.area.y + pressY, frame.area.x + pressX, frame.area.y + releaseY, 1,
              30);
    PageGrid dropped;
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            dropped = GridOf(i, view);
            return dropped.ok && dropped.originY < held.originY - 3;
        },
        10000, &shown);
    KeepShot(shot, "layout-scroll-autoscrolled");
    ASSERT_TRUE(shown) << "the drag did not scroll the page\n" << app.Err();
    shot = desk.WaitForStill(frame.area, 400);
    dropped = GridOf(shot, view);
    ASSERT_TRUE(dropped.ok);
    // At least a step of a 25th of the view's height, toward the mouse.
    const double stepped = held.originY - dropped.originY;
    EXPECT_GE(stepped, viewH / 25 - 1.5) << "from " << held.originY << " to " << dropped.originY;
    EXPECT_NEAR(dropped.originX, held.originX, 1);
    const Rect landed = BoxOf(shot, dragged, view, 0);
    ASSERT_FALSE(landed.Empty()) << "the dragged cell is not above the mouse";
    EXPECT_NEAR(landed.x, from.x, 2);
    EXPECT_NEAR(landed.y, releaseY - (pressY - from.y), 3);

    ASSERT_TRUE(LayoutMenuChoose(desk, "p")) << "no Layout menu";
    PageGrid back;
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            back = GridOf(i, view);
            return back.ok && std::fabs(back.originY - held.originY) <= 1.5;
        },
        10000, &shown);
    KeepShot(shot, "layout-scroll-previous");
    ASSERT_TRUE(shown) << "Previous View did not return to the view before the drag\n" << app.Err();
}

}  // namespace
