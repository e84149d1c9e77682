// Tool feedback and scrolling: every rubber band drawn twice leaves the
// picture as it was, byte for byte; Shift's constraint of drawn shapes; the
// circle about a centre; the crosshair lines only where and when they may
// be drawn; scroll steps of a tenth and nine tenths of the view, the
// previous view, and autoscroll's edge two pixels inside the window.
#include "maptools/feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/dispatch.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "maptools/scrolling.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tests/maptools/mapcase.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

std::vector<std::int64_t> PixelsOf(const DrawTestWindow& win, int size) {
    std::vector<std::int64_t> p;
    for (int v = 0; v < size; ++v)
        for (int h = 0; h < size; ++h) p.push_back(win.px(h, v));
    return p;
}

TEST(ToolFeedback, EveryRubberBandDrawnTwiceRestoresThePicture) {
    DrawTestWindow win{80, 80};
    ASSERT_TRUE(win.ok);
    PwlWindow* w = win.w;
    const IntPoint p{12, 15}, q{61, 52}, far{200, -40};
    struct Case {
        const char* name;
        void (*draw)(PwlWindow*, const IntPoint*, const IntPoint*);
    };
    const Case cases[] = {
        {"ruler segment",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { DrawRulerSegment(x, a, b); }},
        {"dotted rect",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { DrawFeedbackRect(x, a, b); }},
        {"point box", [](PwlWindow* x, const IntPoint* a, const IntPoint*) { DrawRulerPointBox(x, a); }},
        {"circle", [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { DrawFeedbackCircle(x, a, b); }},
        {"line kind", [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ToolRubberBand(2, a, b, x); }},
        {"arc kind", [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ToolRubberBand(3, a, b, x); }},
        {"rect kind", [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ToolRubberBand(6, a, b, x); }},
        {"round rect",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ToolRubberBand(8, a, b, x); }},
        {"ellipse", [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ToolRubberBand(9, a, b, x); }},
        {"point kind",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ToolRubberBand(1, a, b, x); }},
        {"script line",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ScriptToolRubberBand(33, a, b, x); }},
        {"script ellipse",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ScriptToolRubberBand(31, a, b, x); }},
        {"script rect",
         [](PwlWindow* x, const IntPoint* a, const IntPoint* b) { ScriptToolRubberBand(32, a, b, x); }},
    };
    for (std::uint32_t ground : {kWhite, kMidGreen, kBlack}) {
        for (const Case& c : cases) {
            for (const IntPoint* end : {&q, &far}) {
                SCOPED_TRACE(std::string(c.name) + (end == &far ? " reaching outside" : ""));
                win.fill(ground);
                const std::vector<std::int64_t> before = PixelsOf(win, 80);
                c.draw(w, &p, end);
                if (end == &q) {
                    EXPECT_NE(before, PixelsOf(win, 80)) << "nothing drawn";
                }
                c.draw(w, &p, end);
                EXPECT_EQ(before, PixelsOf(win, 80));
            }
        }
    }
    // Kinds without a rubber band draw nothing.
    win.fill(kWhite);
    const std::vector<std::int64_t> before = PixelsOf(win, 80);
    ToolRubberBand(0, &p, &q, w);
    ToolRubberBand(11, &p, &q, w);
    ScriptToolRubberBand(35, &p, &q, w);
    EXPECT_EQ(before, PixelsOf(win, 80));
}

TEST(ToolFeedback, OutlinesAndMoveFeedbackDrawnTwiceRestoreThePicture) {
    DrawTestWindow win{80, 80};
    ASSERT_TRUE(win.ok);
    MapObject* rect = nullptr;
    MemHandle h = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &rect, kObjRect, 0));
    rect->bounds = IntRect{15, 20, 65, 60};
    MapObject point;
    InitMapObject(&point, kObjPoint);
    point.u.point.x = 40;
    point.u.point.y = 40;
    point.u.point.symbol = CurrentStyles.symbol;
    point.u.point.symbol.size = 12;
    const IntPoint pairs[4] = {{5, 5}, {70, 30}, {10, 70}, {60, 75}};
    for (int dotted : {0, 1}) {
        for (const MapObject* o :
             {static_cast<const MapObject*>(rect), static_cast<const MapObject*>(&point)}) {
            SCOPED_TRACE(static_cast<int>(o->kind));
            win.fill(kMidGreen);
            const std::vector<std::int64_t> before = PixelsOf(win, 80);
            ToolDrawObjectOutline(win.w, o, dotted);
            EXPECT_NE(before, PixelsOf(win, 80));
            ToolDrawObjectOutline(win.w, o, dotted);
            EXPECT_EQ(before, PixelsOf(win, 80));
            ToolDrawMoveFeedback(pairs, o, win.w, 4);
            EXPECT_NE(before, PixelsOf(win, 80));
            ToolDrawMoveFeedback(pairs, o, win.w, 4);
            EXPECT_EQ(before, PixelsOf(win, 80));
        }
    }
    // The outline is hollow: the middle of the rectangle keeps its colour.
    win.fill(kWhite);
    ToolDrawObjectOutline(win.w, rect, 0);
    EXPECT_EQ(kWhite, win.px(40, 40));
    EXPECT_NE(kWhite, win.px(15, 40));
    ObjFreeData(&point);
    FreeMapObject(&h);
}

TEST(ToolFeedback, ThePointBoxIsFiveByFiveAboutItsPixel) {
    DrawTestWindow win{40, 40};
    ASSERT_TRUE(win.ok);
    win.fill(kWhite);
    const IntPoint p{20, 20};
    DrawRulerPointBox(win.w, &p);
    EXPECT_NE(kWhite, win.px(18, 18));
    EXPECT_NE(kWhite, win.px(22, 22));
    EXPECT_EQ(kWhite, win.px(20, 20));  // hollow
    EXPECT_EQ(kWhite, win.px(17, 20));
    EXPECT_EQ(kWhite, win.px(23, 20));
}

TEST(ToolFeedback, ShiftSnapsLinesAndSquaresShapes) {
    // Square pixels at the default resolution: the inch extents are the pixel extents.
    ScreenMetrics* m = FrameScreenMetrics();
    const ScreenMetrics saved = *m;
    m->ppiX = m->ppiY = 96;
    const IntPoint s{100, 100};
    struct Case {
        int kind;
        IntPoint point, want;
    };
    const Case cases[] = {
        {2, {200, 150}, {200, 200}},  // exactly half as high as wide: the diagonal, the larger extent
        {2, {200, 149}, {200, 100}},  // just below half: horizontal
        {4, {50, 300}, {100, 300}},   // more than twice as high: vertical
        {5, {100, 40}, {100, 40}},    // no horizontal extent: vertical
        {2, {20, 180}, {20, 180}},    // the diagonal down and left keeps its signs
        {6, {130, 180}, {180, 180}},  // a rectangle becomes a square
        {9, {40, 90}, {40, 40}},      // an ellipse a circle, up and left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const IntPoint got = ToolConstrainPoint(c.kind, &s, &c.point);
        EXPECT_EQ(c.want.x, got.x);
        EXPECT_EQ(c.want.y, got.y);
    }
    // A circle about a centre on pixels twice as high as wide is half as high in pixels.
    IntRect r{};
    const IntPoint centre{50, 50}, edge{80, 50};
    CircleRectFromCentre(&r, &centre, &edge);
    EXPECT_EQ(20, r.x1);
    EXPECT_EQ(80, r.x2);
    EXPECT_EQ(20, r.y1);
    m->ppiY = 48;
    CircleRectFromCentre(&r, &centre, &edge);
    EXPECT_EQ(20, r.x1);
    EXPECT_EQ(35, r.y1);
    EXPECT_EQ(65, r.y2);
    *m = saved;
}

// A map window over a square of 1000 metres shown 1000 metres wide.
struct MapScroll : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        static int round = 0;
        const std::string name = "Scrolled" + std::to_string(++round);
        ASSERT_TRUE(RunMapText(SquareTableAndMap(name) + "Insert Into " + name +
                               " (A, Obj) Values (1, CreatePoint(500, 500))\n" + "Map From " + name + "\n"));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
    }
    void TearDown() override {
        SelectionClear(nullptr);
        RunMapText("Close All\n");
        StopMapTools();
    }
    // The pixels of the client area and the map units of one pixel.
    void Size(int* width, int* height, double* unitsPerPixel) {
        MapUiClientSize(w, width, height);
        DPoint a{}, b{};
        MapWinPixelToMap(rec->content, 0, 0, &a);
        MapWinPixelToMap(rec->content, 1, 0, &b);
        *unitsPerPixel = b.x - a.x;
    }
    Flag16 Scroll(int kind, int code) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeScrollEvent(e, kind, code, 0);
        Flag16 scrolled = 0;
        WinHandleScroll(w, e, rec, &scrolled);
        return scrolled;
    }
    Flag16 Key(int key) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeKeyEvent(e, key);
        return ToolKeyEvent(w, e);
    }
};

TEST_F(MapScroll, ALineIsATenthOfTheViewAndAPageNineTenths) {
    int width = 0, height = 0;
    double unit = 0;
    Size(&width, &height, &unit);
    ASSERT_GT(width, 20);
    const DRect start = rec->content->view;
    // Line left: the view moves west by a tenth of the client width.
    ASSERT_EQ(1, Scroll(12, 1));
    EXPECT_NEAR(rec->content->view.x1, start.x1 - (width / 10) * unit, unit / 2);
    EXPECT_NEAR(rec->content->view.y1, start.y1, unit / 2);
    // The view before the scroll is the previous view.
    EXPECT_NEAR(rec->content->savedView.x1, start.x1, 1e-6);
    ASSERT_EQ(1, Scroll(12, 2));
    EXPECT_NEAR(rec->content->view.x1, start.x1, unit / 2);
    // Page up: north by nine tenths of the client height.
    ASSERT_EQ(1, Scroll(11, 3));
    EXPECT_NEAR(rec->content->view.y1, start.y1 + (height - height / 10) * unit, unit);
    // An unknown code scrolls nothing and keeps the previous view.
    const DRect previous = rec->content->savedView;
    EXPECT_EQ(0, Scroll(11, 9));
    EXPECT_NEAR(rec->content->savedView.y1, previous.y1, 1e-9);
}

TEST_F(MapScroll, ArrowKeysScrollTheMap) {
    int width = 0, height = 0;
    double unit = 0;
    Size(&width, &height, &unit);
    const DRect start = rec->content->view;
    EXPECT_EQ(1, Key(301));  // up: north
    EXPECT_NEAR(rec->content->view.y1, start.y1 + (height / 10) * unit, unit);
    EXPECT_EQ(1, Key(302));
    EXPECT_EQ(1, Key(303));  // right: east
    EXPECT_NEAR(rec->content->view.x1, start.x1 + (width / 10) * unit, unit);
    EXPECT_EQ(1, Key(313));  // Ctrl+Left: back west
    EXPECT_NEAR(rec->content->view.x1, start.x1, unit);
    EXPECT_EQ(0, Key('q'));  // not a tool key
}

TEST_F(MapScroll, PlusAndMinusHalveAndDoubleTheViewAboutItsCentre) {
    const double width = rec->content->view.x2 - rec->content->view.x1;
    const double cx = (rec->content->view.x1 + rec->content->view.x2) / 2,
                 cy = (rec->content->view.y1 + rec->content->view.y2) / 2;
    EXPECT_EQ(1, Key('+'));
    EXPECT_NEAR(rec->content->view.x2 - rec->content->view.x1, width / 2, width * 1e-6);
    EXPECT_NEAR((rec->content->view.x1 + rec->content->view.x2) / 2, cx, width * 1e-3);
    EXPECT_NEAR((rec->content->view.y1 + rec->content->view.y2) / 2, cy, width * 1e-3);
    EXPECT_EQ(1, Key('-'));
    EXPECT_EQ(1, Key('-'));
    EXPECT_NEAR(rec->content->view.x2 - rec->content->view.x1, width * 2, width * 1e-6);
    EXPECT_EQ(ToolCommandOf(ToolGetCurrent()), 1701) << "the select tool stays current";
}

TEST_F(MapScroll, AutoscrollStartsOnePixelInsideTheEdge) {
    int width = 0, height = 0;
    double unit = 0;
    Size(&width, &height, &unit);
    const DRect start = rec->content->view;
    alignas(8) unsigned char bytes[kMapUiEventBytes];
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    WinSetAutoscroll(w, 0);
    AutoscrollBegin(w, rec);
    MapUiMakeMouseEvent(e, kMapUiMouseMove, 1, 100);
    EXPECT_EQ(0, AutoscrollNeeded(w, e)) << "autoscroll is off";
    WinSetAutoscroll(w, 1);
    EXPECT_EQ(1, WinAutoscrollOn(w));
    AutoscrollBegin(w, rec);
    MapUiMakeMouseEvent(e, kMapUiMouseMove, 2, 100);
    EXPECT_EQ(0, AutoscrollNeeded(w, e));
    MapUiMakeMouseEvent(e, kMapUiMouseMove, 1, 100);
    ASSERT_EQ(1, AutoscrollNeeded(w, e));
    int dh = 0, dv = 0;
    ASSERT_EQ(1, AutoscrollDo(w, rec, e, &dh, &dv));
    EXPECT_EQ(width / 25, dh);
    EXPECT_EQ(0, dv);
    EXPECT_LT(rec->content->view.x1, start.x1);
    // The previous view is where the drag began.
    EXPECT_EQ(1, AutoscrollEnd(w, rec, 1));
    EXPECT_NEAR(rec->content->savedView.x1, start.x1, 1e-9);
    EXPECT_EQ(0, AutoscrollEnd(w, rec, 1));
    // Offsets beyond 16 bits are clamped.
    const DRect here = rec->content->view;
    ASSERT_TRUE(MapWinScrollTo(w, rec, nullptr, 100000, 0, 0));
    EXPECT_NEAR(rec->content->view.x1, here.x1 - 32767 * unit, unit * 2);
}

TEST_F(MapScroll, TheCrosshairFollowsOnlyWhereAndWhenItMayBeDrawn) {
    int width = 0, height = 0;
    double unit = 0;
    Size(&width, &height, &unit);
    const IntPoint inside{width / 2, height / 2}, outside{width + 5, 3};
    CrosshairTrack(w, &inside);
    EXPECT_EQ(0, WinCrosshairShown(w)) << "the switch is off at start";
    CrosshairSetEnabled(1);
    ToolSelect(ToolCommandOf(19));  // the grabber draws none
    CrosshairTrack(w, &inside);
    EXPECT_EQ(0, WinCrosshairShown(w));
    ToolSelect(ToolCommandOf(0));
    CrosshairTrack(w, &inside);
    IntPoint at{};
    ASSERT_EQ(1, CrosshairPosition(w, &at));
    EXPECT_EQ(inside.x, at.x);
    CrosshairTrack(w, &outside);
    ASSERT_EQ(1, CrosshairPosition(w, &at));
    EXPECT_EQ(outside.x, at.x);
    CrosshairSetEnabled(0);
    EXPECT_EQ(0, WinCrosshairShown(w));
    EXPECT_EQ(0, CrosshairEnabled());
}

}  // namespace
