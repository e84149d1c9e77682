// A layout frame that shows exactly what its map window shows (the whole
// view at the window's size, zoom 100) takes the window's picture instead of
// drawing the map again: the program draws the map for no frame, and the
// frame's pixels are the window's. Once the map shows a selection, which a
// frame does not highlight, the frame draws its map for itself again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

struct CopyDrawLine {
    int kind = 0, width = 0, height = 0;
};

// The draws of maps the program noted, in order ("KIND WIDTH HEIGHT").
std::vector<CopyDrawLine> CopyDrawLines(const std::string& log) {
    std::vector<CopyDrawLine> out;
    std::istringstream in(ReadTextFile(log));
    CopyDrawLine l;
    while (in >> l.kind >> l.width >> l.height) out.push_back(l);
    return out;
}

// The smallest box of the pixels near `colour` inside `area`.
Rect CopyColourBox(const Image& i, Rgb colour, const Rect& area) {
    int x1 = area.Right(), y1 = area.Bottom(), x2 = -1, y2 = -1;
    for (int y = area.y; y < area.Bottom(); ++y)
        for (int x = area.x; x < area.Right(); ++x)
            if (i.At(x, y).Near(colour, 8)) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

TEST(LayoutFrameCopy, AFrameOfTheWholeViewAtTheWindowsSizeTakesTheWindowsPicture) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    o.display = desk.Display();
    const std::string log = o.folder + "/draws.log";
    o.env.push_back({"ORVANE_TEST_DRAW_LOG", log});
    AutomationSession s(o);
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    WindowInfo frame = desk.WaitForTitle("Orvane", s.Program().Pid());
    ASSERT_NE(frame.id, 0u) << s.Program().Err();
    auto must = [&](const std::string& statement) {
        BusAnswer a = s.Do(statement);
        EXPECT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << s.Program().Err();
        return a.ok;
    };
    // A magenta square and a green bar, off the centre, so that a picture
    // copied from the wrong place would not match.
    const char* const setup[] = {
        "Create Table Plots (Name Char(10)) File \"plots.tab\"",
        "Create Map For Plots CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
        "Set CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
        "Dim o As Object",
        "Create Region Into Variable o 1 4 (-300, -100) (0, -100) (0, 200) (-300, 200) "
        "Brush (2, 16711935, 16711935) Pen (1, 2, 0)",
        "Insert Into Plots (Name, Obj) Values (\"a\", o)",
        "Create Region Into Variable o 1 4 (100, -250) (450, -250) (450, -150) (100, -150) "
        "Brush (2, 65280, 65280) Pen (1, 2, 0)",
        "Insert Into Plots (Name, Obj) Values (\"b\", o)",
        "Commit Table Plots",
        "Map From Plots",
        "Dim m As Integer",
        "m = FrontWindow()",
        "Set Window m Position (0.1, 0.1) Width 3 Height 2.4 Units \"in\"",
        "Set Map Center (0, 0) Zoom 1200 Units \"m\"",
    };
    for (const char* line : setup) ASSERT_TRUE(must(line));
    // The window's client size: its own latest draw.
    CopyDrawLine own;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const CopyDrawLine& l : CopyDrawLines(log))
                if (l.kind == 0 && l.width > 100 && l.height > 100) own = l;
            return own.width > 0;
        },
        ScaledMs(15000)))
        << "the map window drew nothing\n"
        << s.Program().Err();
    const Image mapShown = desk.WaitForStill(frame.area, 400);
    // Layout inches to pixels at zoom 100: a first layout's 2-inch square frame.
    ASSERT_TRUE(must("Layout Position (3.5, 0.1) Width 7 Height 6 Units \"in\""));
    ASSERT_TRUE(must("Set CoordSys Layout Units \"in\""));
    ASSERT_TRUE(must("Set Layout Zoom 100 Center (3.5, 3)"));
    const std::size_t before = CopyDrawLines(log).size();
    ASSERT_TRUE(must("Create Frame (0.5, 0.5) (2.5, 2.5) Title WindowInfo(m, 1) FillFrame On"));
    int square = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<CopyDrawLine> lines = CopyDrawLines(log);
            for (std::size_t i = before; i < lines.size(); ++i)
                if (lines[i].kind == 3) square = lines[i].width;
            return square > 0;
        },
        ScaledMs(15000)))
        << "the measuring frame drew nothing\n"
        << s.Program().Err();
    const double ppi = square / 2.0;
    ASSERT_TRUE(must("Close Window FrontWindow()"));
    ASSERT_TRUE(must("Set Window m Front"));
    desk.WaitForStill(frame.area, 400);

    // The frame a little under the window's size, so that its rounding to
    // pixels gives the window's size or a pixel less.
    const std::size_t mark = CopyDrawLines(log).size();
    ASSERT_TRUE(must("Layout Position (3.5, 0.1) Width 7 Height 6 Units \"in\""));
    ASSERT_TRUE(must("Set CoordSys Layout Units \"in\""));
    ASSERT_TRUE(must("Set Layout Zoom 100 Center (3.5, 3)"));
    char corner[160];
    std::snprintf(corner, sizeof corner, "Create Frame (0.5, 0.5) (%.6f, %.6f)",
                  0.5 + (own.width - 0.4) / ppi, 0.5 + (own.height - 0.4) / ppi);
    ASSERT_TRUE(must(std::string(corner) +
                     " Pen (1, 2, 0) Brush (2, 16777215, 16777215) Title WindowInfo(m, 1) FillFrame Off"));
    // Both the window and the frame show the square: two magenta boxes of one size.
    bool shown = false;
    const Image laid = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            const long all = CountColour(i, Rgb{255, 0, 255}, {}, 8);
            const long inMap = CountColour(mapShown, Rgb{255, 0, 255}, {}, 8);
            return inMap > 500 && all > inMap * 3 / 2;
        },
        ScaledMs(15000), &shown);
    KeepShot(laid, "layout-frame-copied");
    ASSERT_TRUE(shown) << "the frame shows no map\n" << s.Program().Err();
    const Image still = desk.WaitForStill(frame.area, 400);
    for (std::size_t i = mark; i < CopyDrawLines(log).size(); ++i)
        EXPECT_NE(CopyDrawLines(log)[i].kind, 3) << "the frame drew its map again";
    // The frame's pixels are the window's: the square and the bar at the
    // same places relative to each other, pixel for pixel.
    const Rect whole{0, 0, still.width, still.height};
    const Rect inWindow = CopyColourBox(mapShown, Rgb{255, 0, 255}, whole);
    ASSERT_FALSE(inWindow.Empty());
    Rect inFrame{};
    {
        Image rest = still;
        for (int y = inWindow.y; y < inWindow.Bottom(); ++y)
            for (int x = inWindow.x; x < inWindow.Right(); ++x) rest.Set(x, y, Rgb{0, 0, 0});
        inFrame = CopyColourBox(rest, Rgb{255, 0, 255}, whole);
    }
    ASSERT_FALSE(inFrame.Empty()) << "no square in the frame";
    EXPECT_EQ(inFrame.w, inWindow.w);
    EXPECT_EQ(inFrame.h, inWindow.h);
    const Rect barWindow =
        CopyColourBox(mapShown, Rgb{0, 255, 0}, Rect{inWindow.x, inWindow.y, 400, 400}.Intersect(whole));
    ASSERT_FALSE(barWindow.Empty());
    const int dx = inFrame.x - inWindow.x, dy = inFrame.y - inWindow.y;
    long differing = 0;
    const Rect both{inWindow.x, inWindow.y, barWindow.Right() - inWindow.x, barWindow.Bottom() - inWindow.y};
    for (int y = both.y; y < both.Bottom(); ++y)
        for (int x = both.x; x < both.Right(); ++x)
            if (x + dx < still.width && y + dy < still.height &&
                !mapShown.At(x, y).Near(still.At(x + dx, y + dy), 2))
                ++differing;
    EXPECT_EQ(differing, 0) << "the frame's map differs from the window's";

    // A selection in the map: the window's picture holds its highlight, so
    // the frame, drawn again when the layout's view moves, draws the map for itself.
    ASSERT_TRUE(must("Select * From Plots Where Name = \"a\""));
    desk.WaitForStill(frame.area, 400);
    const std::size_t selected = CopyDrawLines(log).size();
    ASSERT_TRUE(must("Set Layout Center (3.4, 3)"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<CopyDrawLine> lines = CopyDrawLines(log);
            for (std::size_t i = selected; i < lines.size(); ++i)
                if (lines[i].kind == 3) return true;
            return false;
        },
        ScaledMs(15000)))
        << "the frame kept the window's highlighted picture\n"
        << s.Program().Err();
    // Hidden again, the program ends when its last client lets go.
    s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false));
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

}  // namespace
