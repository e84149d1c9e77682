// The zoom tools, the grabber and the ruler on a map window: the click or
// drag threshold, zoom factors about the clicked point, the zoom to a dragged
// rectangle, a grabber release at its press that changes nothing, and the
// ruler's lengths on longitude/latitude against geodesic references.
#include "maptools/viewtools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "kestrel/runstate.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/ruler.h"
#include "tests/maptools/mapcase.h"

namespace {

// Drives the view tools with made-up mouse and key events handed straight to the tool handlers,
// then checks the map's view, zoom and saved view, or the ruler's record. Open runs a short script
// that makes one table and its map, and stores the window and record the other helpers use, so it
// has to run before them. A test then sets a view, picks a tool by command number, turns map
// points into pixels and sends presses, moves and releases. The current tool and the ruler window
// are shared by the whole program, so TearDown puts both back.
struct ViewToolCase {
    int dx, dy, dpi;
    bool click;
};

TEST(ZoomThreshold, ADragWithinATenthOfAnInchIsAClick) {
    // Each axis is held against a tenth of its dpi on its own: at 96 dpi the limit is 9.6 pixels,
    // so (9, 9) is a click although its diagonal is longer. Reaching the limit is already a drag,
    // as 12 pixels at 120 dpi shows.
    const ViewToolCase cases[] = {
        {0, 0, 96, true},    {9, 9, 96, true},   {-9, 5, 96, true},   {10, 0, 96, false},
        {0, -10, 96, false}, {11, 0, 120, true}, {12, 0, 120, false}, {30, 2, 96, false},
    };
    for (const ViewToolCase& c : cases)
        EXPECT_EQ(ZoomDragIsClick(c.dx, c.dy, c.dpi, c.dpi), c.click ? 1 : 0)
            << c.dx << "," << c.dy << " at " << c.dpi;
}

struct ViewTools : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string name;
    void Open(const std::string& coordSys, const std::string& rows) {
        ASSERT_TRUE(StartMapTools());
        // The counter outlives the fixture, so each Open in a run gets a table name and file of
        // its own.
        static int round = 0;
        name = "Views" + std::to_string(++round);
        std::string text = "Create Table " + name + " (A Integer) File \"" + name + ".tab\"\n" +
                           "Create Map For " + name + " CoordSys " + coordSys + "\n" + "Set CoordSys " +
                           coordSys + "\n" + rows + "Map From " + name + "\n";
        ASSERT_TRUE(RunMapText(text));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
    }
    // Tests that expect no ruler at their start rely on the one from the test before being
    // destroyed here.
    void TearDown() override {
        ToolSelect(1701);
        RunMapText("Close All\n");
        RulerWindowDestroy();
        StopMapTools();
    }
    void Send(int kind, int h, int v) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kind, h, v);
        MapUiSetEventButtons(e, 0, 0, 0);
        ToolMouseEvent(w, e);
    }
    void Key(int key) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeKeyEvent(e, key);
        ToolKeyEvent(w, e);
    }
    // The release repeats the last move's position, and one move goes through the midpoint, so a
    // tool sees motion before the end point: (100, 100) to (160, 140) passes (130, 120).
    void Drag(int h0, int v0, int h1, int v1) {
        Send(kMapUiMouseDown, h0, v0);
        Send(kMapUiMouseMove, (h0 + h1) / 2, (v0 + v1) / 2);
        Send(kMapUiMouseMove, h1, v1);
        Send(kMapUiMouseUp, h1, v1);
    }
    // Rounds to the nearest pixel, so the pixel can stand for a map point up to half a pixel away
    // on each axis. Tests that need the exact point turn the pixel back with MapWinPixelToMap.
    void Pixel(double x, double y, int* h, int* v) {
        DPoint d{x, y};
        double fh = 0, fv = 0;
        MapWinMapToPixel(rec->content, &d, &fh, &fv);
        *h = static_cast<int>(std::lround(fh));
        *v = static_cast<int>(std::lround(fv));
    }
    DPoint Centre() const {
        return DPoint{(rec->content->view.x1 + rec->content->view.x2) / 2,
                      (rec->content->view.y1 + rec->content->view.y2) / 2};
    }
    double Width() const { return rec->content->view.x2 - rec->content->view.x1; }
};

constexpr const char* kViewPlane = "NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";

TEST_F(ViewTools, AZoomClickHalvesOrDoublesTheWidthAboutThePoint) {
    Open(kViewPlane, "");
    DRect v{0, 0, 1000, 1000};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    const double zoom = rec->content->zoom, width = Width();
    int h = 0, vv = 0;
    Pixel(250, 300, &h, &vv);
    DPoint clicked{};
    // Read before the click, because the zoom changes what this pixel stands for.
    MapWinPixelToMap(rec->content, h, vv, &clicked);
    ToolSelect(1705);
    Send(kMapUiMouseDown, h, vv);
    Send(kMapUiMouseUp, h + 3, vv - 2);  // within a tenth of an inch: a click
    EXPECT_NEAR(rec->content->zoom, zoom / 2, zoom * 1e-9);
    EXPECT_NEAR(Width(), width / 2, width * 1e-9);
    // The new centre is the point under the press, not the one under the release 3 pixels further
    // on.
    EXPECT_NEAR(Centre().x, clicked.x, 1e-6);
    EXPECT_NEAR(Centre().y, clicked.y, 1e-6);
    ToolSelect(1706);
    Pixel(200, 400, &h, &vv);
    MapWinPixelToMap(rec->content, h, vv, &clicked);
    Send(kMapUiMouseDown, h, vv);
    Send(kMapUiMouseUp, h, vv);
    // Half the width doubled again gives the first zoom, now about a different centre.
    EXPECT_NEAR(rec->content->zoom, zoom, zoom * 1e-9);
    EXPECT_NEAR(Centre().x, clicked.x, 1e-6);
    EXPECT_NEAR(Centre().y, clicked.y, 1e-6);
    // The view before the last zoom is the previous view.
    ASSERT_TRUE(MapWinPreviousView(rec));
    EXPECT_NEAR(rec->content->zoom, zoom / 2, zoom * 1e-9);
}

TEST_F(ViewTools, AZoomDragGoesToTheDraggedRectangle) {
    Open(kViewPlane, "");
    DRect v{0, 0, 1000, 1000};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    ToolSelect(1705);
    int h0 = 0, v0 = 0, h1 = 0, v1 = 0;
    // Map y grows upward, so (200, 600) is the top left corner on screen and (400, 400) the bottom
    // right.
    Pixel(200, 600, &h0, &v0);
    Pixel(400, 400, &h1, &v1);
    Drag(h0, v0, h1, v1);
    // No drag rectangle may be left in progress after the release.
    EXPECT_EQ(nullptr, ZoomDragWindow());
    // The rectangle lies inside the new view and fills it along one axis.
    EXPECT_LE(rec->content->view.x1, 200 + 2);
    EXPECT_GE(rec->content->view.x2, 400 - 2);
    EXPECT_LE(rec->content->view.y1, 400 + 2);
    EXPECT_GE(rec->content->view.y2, 600 - 2);
    // The window's shape need not match the square, so only the tighter axis is filled: a view 300
    // wide and 200 high gives 0.67 and 1, and the larger counts. The slack here and above covers
    // corners rounded to pixels.
    const double fill = std::max(200 / Width(), 200 / (rec->content->view.y2 - rec->content->view.y1));
    EXPECT_NEAR(fill, 1.0, 0.02);
    EXPECT_NEAR(Centre().x, 300, 3);
    EXPECT_NEAR(Centre().y, 500, 3);
    // Zoom out by a drag: the old view shrinks into the rectangle.
    const double before = Width();
    ToolSelect(1706);
    int width = 0, height = 0;
    MapUiClientSize(w, &width, &height);
    // The box runs from a quarter to three quarters of each side, half the window, so fitting the
    // old view into it doubles the width.
    Drag(width / 4, height / 4, width * 3 / 4, height * 3 / 4);
    EXPECT_NEAR(Width(), before * 2, before * 0.02);
}

TEST_F(ViewTools, TheGrabberMovesTheViewWithThePointerAndAReleaseAtThePressChangesNothing) {
    Open(kViewPlane, "");
    DRect v{0, 0, 1000, 1000};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    DRect other{100, 100, 600, 600};
    ASSERT_TRUE(MapWinSetView(rec, &other, 0, 1));  // the previous view is now 0..1000
    // Copies, since the drags below change the record itself.
    const DRect view = rec->content->view, saved = rec->content->savedView;
    ToolSelect(1702);
    Send(kMapUiMouseDown, 100, 100);
    Send(kMapUiMouseMove, 140, 130);
    int dx = 0, dy = 0;
    // Returns 1 and the distance from the press while the button is held, here 140 - 100 and 130 -
    // 100, and 0 once it is released.
    EXPECT_EQ(ToolDragOffset(w, &dx, &dy), 1);
    EXPECT_EQ(dx, 40);
    EXPECT_EQ(dy, 30);
    Send(kMapUiMouseMove, 100, 100);
    Send(kMapUiMouseUp, 100, 100);
    EXPECT_EQ(ToolDragOffset(w, &dx, &dy), 0);
    EXPECT_EQ(rec->content->view.x1, view.x1);
    EXPECT_EQ(rec->content->view.y2, view.y2);
    // A pan that ends where it began must not store a new previous view, or going back would lead
    // to the same place.
    EXPECT_EQ(rec->content->savedView.x1, saved.x1);
    EXPECT_EQ(rec->content->savedView.x2, saved.x2);
    // A drag to the right and down: what was under the press is under the release.
    DPoint under{};
    MapWinPixelToMap(rec->content, 100, 100, &under);
    Drag(100, 100, 160, 140);
    DPoint now{};
    MapWinPixelToMap(rec->content, 160, 140, &now);
    EXPECT_NEAR(now.x, under.x, 1e-6);
    EXPECT_NEAR(now.y, under.y, 1e-6);
    EXPECT_NEAR(Width(), view.x2 - view.x1, 1e-6);
    // A real move does store one: the view from before the drag replaces the older 0..1000.
    EXPECT_EQ(rec->content->savedView.x1, view.x1);
}

TEST_F(ViewTools, TheHotlinkToolRunsTheWorkspaceItsObjectNamesOnRelease) {
    const std::string here = std::filesystem::current_path().string();
    {
        // Running this workspace creates linked.tab, so that file on disk is the sign that the
        // link was followed.
        std::ofstream out(here + "/linked.kws");
        out << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
               "Create Table Linked (A Integer) File \""
            << here << "/linked.tab\"\n";
    }
    Open(kViewPlane, "");
    DRect v{0, 0, 1000, 1000};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    ASSERT_TRUE(
        RunMapText("Dim oLinked As Object\nCreate Region Into Variable oLinked 1 4 (100, 100) (300, 100) "
                   "(300, 300) (100, 300)\nInsert Into " +
                   name + " (A, Obj) Values (1, oLinked)\n"));
    LayerRec* layer = rec->content->layers.first;
    ASSERT_NE(nullptr, layer);
    // The expression is a quoted literal, so it yields the same path whichever object is clicked.
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, ("\"" + here + "/linked.kws\"").c_str()));
    int h = 0, vv = 0;
    Pixel(200, 200, &h, &vv);
    ToolSelect(1736);
    // The press opens nothing; the release does.
    Send(kMapUiMouseDown, h, vv);
    EXPECT_FALSE(std::filesystem::exists(here + "/linked.tab"));
    Send(kMapUiMouseUp, h, vv);
    EXPECT_TRUE(std::filesystem::exists(here + "/linked.tab"));
    RunMapText("Close Table Linked\n");
    // Empty ground names nothing.
    ErrClear();
    Pixel(800, 800, &h, &vv);
    Send(kMapUiMouseDown, h, vv);
    Send(kMapUiMouseUp, h, vv);
    EXPECT_EQ(ErrCount(), 0);
}

// A longitude/latitude map at the equator with exactly 0.01 degree per
// pixel, so that the clicked points are the points given.
struct RulerOnEarth : ViewTools {
    void SetUp() override {
        Open("Earth Projection 1, 104", "");
        int width = 0, height = 0;
        MapUiClientSize(w, &width, &height);
        // An even size puts the view's centre, 0 degrees, on a whole pixel: a width of 640 gives
        // -3.2 to 3.2, with longitude -1.0 at pixel 220.
        width -= width % 2;
        height -= height % 2;
        DRect v{-width * 0.005, -height * 0.005, width * 0.005, height * 0.005};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
        // More than 300 by 200 pixels reaches past 1.5 degrees of longitude and 1 of latitude on
        // each side, enough for the points clicked below.
        ASSERT_GT(width, 300);
        ASSERT_GT(height, 200);
        rec->content->distanceUnits.unit = 1;  // kilometres
        ToolSelect(1710);
    }
    void ClickAt(double lon, double lat) {
        int h = 0, v = 0;
        Pixel(lon, lat, &h, &v);
        DPoint back{};
        MapWinPixelToMap(rec->content, h, v, &back);
        // Half a pixel, 0.005 degree, is about 0.56 km on the ground, far beyond the tolerance on
        // the lengths, so the pixel has to map back to the very point asked for.
        ASSERT_NEAR(back.x, lon, 1e-9);
        ASSERT_NEAR(back.y, lat, 1e-9);
        Send(kMapUiMouseDown, h, v);
        Send(kMapUiMouseUp, h, v);
    }
};

TEST_F(RulerOnEarth, TheRulerMeasuresAlongTheClickedPoints) {
    EXPECT_EQ(nullptr, RulerWindow());
    ClickAt(-1.0, 0.5);
    ASSERT_NE(nullptr, RulerWindow());  // opened by the first click
    RulerRec* r = RulerRecord();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r->boundWindow, w);
    EXPECT_EQ(RulerSegmentCount(), 1);
    ClickAt(0.5, -0.25);
    ClickAt(1.2, 1.0);
    // The count goes up with each clicked point, not with each finished leg: three clicks make two
    // legs but count 3.
    EXPECT_EQ(RulerSegmentCount(), 3);
    // geod +a=6370997 +b=6370997 -I +units=m: 186478.053 and 159302.310
    // for the two legs (the map measures on the program's sphere).
    EXPECT_NEAR(r->pathLength, 186.478053 + 159.302310, 2e-6);
    // Backspace takes the last point and its length away.
    Key(8);
    EXPECT_EQ(RulerSegmentCount(), 2);
    // Only the first leg is left, between the first two points.
    EXPECT_NEAR(r->pathLength, 186.478053, 1e-6);
    // A double click ends the measurement.
    int h = 0, v = 0;
    Pixel(1.0, 1.0, &h, &v);
    Send(kMapUiMouseDown, h, v);
    Send(kMapUiMouseUp, h, v);
    // The double click arrives after an ordinary press and release at the same spot, so the tool
    // has already taken that click when the end comes.
    Send(kMapUiMouseDouble, h, v);
    EXPECT_EQ(RulerTracking(), 0);
    EXPECT_EQ(RulerSegmentCount(), 0);
}

TEST_F(RulerOnEarth, OtherToolsRunNoRulerStepWhileItIsClosed) {
    // SetUp left the ruler tool current, so the switch has to come before the first click.
    ToolSelect(1705);
    ClickAt(0.2, 0.2);
    EXPECT_EQ(nullptr, RulerWindow());
    EXPECT_EQ(RulerTracking(), 0);
}

}  // namespace
