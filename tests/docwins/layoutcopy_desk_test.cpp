// A layout frame that shows its map just as the map window does (the window's
// scale and view at zoom 100, the frame as many pixels as the window's client
// area) takes the window's picture instead of drawing the map again, and the
// layout looks the same either way: once the map shows a selection, which a
// frame does not highlight, the frame draws its map itself, pixel for pixel
// as the copy showed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

bool CopyFrameDrewSince(const std::string& log, std::size_t mark) {
    const std::vector<CopyDrawLine> lines = CopyDrawLines(log);
    for (std::size_t i = mark; i < lines.size(); ++i)
        if (lines[i].kind == 3) return true;
    return false;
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

TEST(LayoutFrameCopy, AFrameShowingTheMapAsItsWindowDoesLooksTheSameCopiedOrDrawn) {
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
    // copied from the wrong place, or drawn at another scale, would not match.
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
    // The window's client size: its own latest draw, once the window shows
    // what the last statements made of it. A loaded machine draws the map
    // between the statements too, at the size it opened with before Set
    // Window: the square, 300 m across a view 1200 m wide, is a quarter of
    // the client's width once the window has its size and zoom.
    CopyDrawLine own;
    Image mapShown;
    Rect inWindow;
    auto drawnAsSet = [&] {
        own = CopyDrawLine{};
        for (const CopyDrawLine& l : CopyDrawLines(log))
            if (l.kind == 0 && l.width > 100 && l.height > 100) own = l;
        if (own.width == 0) return false;
        inWindow = CopyColourBox(mapShown, Rgb{255, 0, 255}, Rect{0, 0, mapShown.width, mapShown.height});
        return !inWindow.Empty() && std::abs(inWindow.w - own.width / 4) <= 3 &&
               std::abs(inWindow.h - own.width / 4) <= 3;
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            mapShown = desk.Shot(frame.area);
            return drawnAsSet();
        },
        ScaledMs(15000)))
        << "the map window did not show its square at its size and zoom: last draw " << own.width << " by "
        << own.height << ", square " << inWindow.Describe() << "\n"
        << s.Program().Err();
    mapShown = desk.WaitForStill(frame.area, 400);
    ASSERT_TRUE(drawnAsSet()) << "no square in the map window " << inWindow.Describe();
    // Layout inches to pixels at zoom 100: a first layout's 2-inch square frame.
    ASSERT_TRUE(must("Layout Position (3.5, 0.1) Width 7 Height 6 Units \"in\""));
    ASSERT_TRUE(must("Set CoordSys Layout Units \"in\""));
    ASSERT_TRUE(must("Set Layout Zoom 100 Center (3.5, 3) Frame Contents On"));
    std::size_t mark = CopyDrawLines(log).size();
    ASSERT_TRUE(must("Create Frame (0.5, 0.5) (2.5, 2.5) Title WindowInfo(m, 1) FillFrame On"));
    int square = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<CopyDrawLine> lines = CopyDrawLines(log);
            for (std::size_t i = mark; i < lines.size(); ++i)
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

    // A frame of the window's client size in pixels at zoom 100.
    ASSERT_TRUE(must("Layout Position (3.5, 0.1) Width 7 Height 6 Units \"in\""));
    ASSERT_TRUE(must("Set CoordSys Layout Units \"in\""));
    ASSERT_TRUE(must("Set Layout Zoom 100 Center (3.5, 3) Frame Contents On"));
    mark = CopyDrawLines(log).size();
    char corner[160];
    std::snprintf(corner, sizeof corner, "Create Frame (0.5, 0.5) (%.6f, %.6f)", 0.5 + own.width / ppi,
                  0.5 + own.height / ppi);
    ASSERT_TRUE(must(std::string(corner) +
                     " Pen (1, 2, 0) Brush (2, 16777215, 16777215) Title WindowInfo(m, 1) FillFrame Off"));
    // The layout lies right of the map window: only its frame shows a square there.
    const int layoutLeft = inWindow.x + static_cast<int>(2.6 * ppi);
    const Rect onLayout = Rect{layoutLeft, frame.area.y, frame.area.Right() - layoutLeft, frame.area.h};
    bool shown = false;
    desk.WaitForPicture(
        onLayout,
        [&](const Image& i) {
            return CountColour(i, Rgb{255, 0, 255}, {}, 8) > 500;
        },
        ScaledMs(15000), &shown);
    ASSERT_TRUE(shown) << "the frame shows no map\n" << s.Program().Err();
    const Image copied = desk.WaitForStill(frame.area, 400);
    KeepShot(copied, "layout-frame-copied");
    EXPECT_FALSE(CopyFrameDrewSince(log, mark))
        << "the frame drew its map instead of taking the window's picture";
    const Rect square1 = CopyColourBox(copied, Rgb{255, 0, 255}, onLayout);
    ASSERT_FALSE(square1.Empty());
    // The window's scale: the square as large as in the window.
    EXPECT_EQ(square1.w, inWindow.w);
    EXPECT_EQ(square1.h, inWindow.h);

    // A selection in the map: the window's picture holds its highlight, so
    // the frame, drawn again, draws the map itself.
    ASSERT_TRUE(must("Select * From Plots Where Name = \"a\""));
    mark = CopyDrawLines(log).size();
    ASSERT_TRUE(must("Set Layout Pagebreaks Off"));
    EXPECT_TRUE(WaitUntil([&] { return CopyFrameDrewSince(log, mark); }, ScaledMs(15000)))
        << "the frame kept the window's highlighted picture\n"
        << s.Program().Err();
    const Image drawn = desk.WaitForStill(frame.area, 400);
    KeepShot(drawn, "layout-frame-drawn");
    const Rect square2 = CopyColourBox(drawn, Rgb{255, 0, 255}, onLayout);
    ASSERT_FALSE(square2.Empty());
    EXPECT_EQ(square2.x, square1.x);
    EXPECT_EQ(square2.y, square1.y);
    EXPECT_EQ(square2.w, square1.w);
    EXPECT_EQ(square2.h, square1.h);
    // The frame's whole area, the square and the bar with it, pixel for pixel.
    const Rect around =
        Rect{square1.x - 60, square1.y - 60, own.width + 120, own.height + 120}.Intersect(onLayout);
    long differing = 0;
    for (int y = around.y; y < around.Bottom(); ++y)
        for (int x = around.x; x < around.Right(); ++x)
            if (!copied.At(x, y).Near(drawn.At(x, y), 2)) ++differing;
    EXPECT_EQ(differing, 0) << "the drawn frame differs from the copied one";
    EXPECT_GT(CountColour(drawn, Rgb{0, 255, 0}, around, 8), 100) << "no bar in the frame";
    // Hidden again, the program ends when its last client lets go.
    s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false));
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

}  // namespace
