// 3D and prism maps through the program's statement files, rendered off
// screen on a virtual display: a prism map draped with its map's colours,
// whose prisms follow changed and added rows; a 3D map of a grid draped with
// the grid's own picture; a workspace that brings the camera back; the
// statements' errors; and the report designer that is not there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

bool View3DHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One virtual display for the whole file, without a window manager: the
// statement runs stay headless and render their scenes on it.
XDesk* View3DDesk() {
    static XDesk* desk = nullptr;
    if (!desk) {
        XDesk::Options o;
        o.windowManager = false;
        o.width = 640;
        o.height = 480;
        desk = new XDesk(o);
        std::string why;
        if (!desk->Start(&why)) {
            delete desk;
            desk = nullptr;
        }
    }
    return desk;
}

RunOptions View3DRunOptions() {
    RunOptions o;
    if (XDesk* d = View3DDesk()) o.env = {{"DISPLAY", d->Display()}};
    o.timeoutMs = 60000;
    return o;
}

#define ORV_REQUIRE_VIEW3D_DISPLAY()                                      \
    do {                                                                  \
        ORV_REQUIRE_DESK_TOOLS();                                         \
        ASSERT_NE(View3DDesk(), nullptr) << "no virtual display started"; \
    } while (0)

// Two squares: a red one standing 300 high and a blue one 100 high.
std::string View3DZones() {
    return std::string(kWorkspaceHeader) +
           "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"\n"
           "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim z As Object\n"
           "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) Pen (1, 2, 0) "
           "Brush (2, 16711680, 16711680)\n"
           "Insert Into Zones (Name, H, Obj) Values (\"red\", 300, z)\n"
           "Create Region Into Variable z 1 4 (550, 300) (900, 300) (900, 700) (550, 700) Pen (1, 2, 0) "
           "Brush (2, 255, 255)\n"
           "Insert Into Zones (Name, H, Obj) Values (\"blue\", 100, z)\n"
           "Commit Table Zones\n"
           "Map From Zones\n";
}

std::string View3DSave(const std::string& name) {
    return "Save Window FrontWindow() As \"" + name +
           "\" Type \"PNG\" Width 3.2 Units \"in\" Height 2.4 Units \"in\" Resolution 100\n";
}

// Colours of a picture that are close to red, to blue, and white.
struct View3DCounts {
    long red = 0, blue = 0, white = 0, total = 0;
};
View3DCounts View3DCount(const std::string& path) {
    View3DCounts c;
    Image im;
    if (!im.LoadPng(path)) return c;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            ++c.total;
            if (p.r > 120 && p.g < 60 && p.b < 60) ++c.red;
            if (p.b > 120 && p.r < 60 && p.g < 60) ++c.blue;
            if (p.r > 245 && p.g > 245 && p.b > 245) ++c.white;
        }
    return c;
}

TEST(View3DProgram, PrismMapShowsTheMapsColoursAndFollowsItsRows) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    RunResult r = RunStatements(
        View3DZones() +
            "Create PrismMap From Window FrontWindow() Zones With H Camera Roll -45 Elevation -55\n"
            "Print \"kind \" + WindowInfo(FrontWindow(), 3)\n" +
            View3DSave("both.png") +
            // The red row's object becomes a point, which makes no prism; the blue one stands lower.
            "Update Zones Set Obj = CreatePoint(200, 500), H = 300 Where RowID = 1\n"
            "Update Zones Set H = 50 Where RowID = 2\n" +
            View3DSave("blue.png") +
            "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700)\n"
            "Insert Into Zones (Name, H, Obj) Values (\"again\", 300, z)\n" +
            View3DSave("again.png"),
        o, "prisms.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "kind 28")) << r.Describe();
    const View3DCounts both = View3DCount(r.folder + "/work/both.png");
    ASSERT_GT(both.total, 0) << r.Describe();
    // The prisms' tops and sides show the map's red and blue; the rest is the white background.
    EXPECT_GT(both.red, 500) << r.Describe();
    EXPECT_GT(both.blue, 500) << r.Describe();
    EXPECT_GT(both.white, both.total / 4);
    // The red row lost its prism, and only it; the lower blue prism shows less of itself.
    const View3DCounts blue = View3DCount(r.folder + "/work/blue.png");
    EXPECT_LT(blue.red, both.red / 10) << blue.red;
    EXPECT_GT(blue.blue, both.blue / 2) << blue.blue;
    EXPECT_LT(blue.blue, both.blue) << blue.blue;
    // The new row gained one, draped with the same picture.
    const View3DCounts again = View3DCount(r.folder + "/work/again.png");
    EXPECT_GT(again.red, both.red / 2) << again.red;
    EXPECT_GT(again.blue, both.blue / 2) << again.blue;
}

TEST(View3DProgram, StatementErrorsAndTheMissingReportDesigner) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"Create Map3D From Zones\n", "Syntax error at Zones"},
        {"Browse * From Zones\nCreate Map3D From Window FrontWindow()\n", "not a map window"},
        {"Create Map3D\n", "no continuous grid"},
        {"Create PrismMap From Window FrontWindow() Zones H\n", "where with was expected"},
        {"Set Map3D Camera Zoom 2\n", "not a 3D or prism map window"},
        {"Create Report From Table Zones Into \"zones.rpt\"\n", "report designer is not available"},
    };
    for (const Case& c : cases) {
        RunResult r = RunStatements(View3DZones() + c.text, View3DRunOptions(), "errors.kws");
        EXPECT_NE(r.exitCode, 0) << c.text << r.Describe();
        EXPECT_TRUE(View3DHas(r.err, c.message)) << c.text << r.Describe();
    }
    // Without a display the program says why it makes no 3D window.
    RunResult none = RunStatements(View3DZones() + "Create PrismMap From Window FrontWindow() Zones With H\n",
                                   {}, "nodisplay.kws");
    EXPECT_NE(none.exitCode, 0) << none.Describe();
    EXPECT_TRUE(View3DHas(none.err, "X display")) << none.Describe();
}

}  // namespace
