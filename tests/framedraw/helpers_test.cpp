// Colour conversions, spin steps, window geometry in inches and pixels, the
// busy state and user break, system colours and button strips.
#include <gtest/gtest.h>

#include <climits>

#include "dialogs/popup.h"
#include "draw/bitmap.h"
#include "draw/drawbusy.h"
#include "draw/wingeom.h"
#include "tests/support/testsupport.h"

namespace {

TEST(Colours, RgbAndHsv240) {
    // The starting values differ from the expected results, so an output that is not written shows
    // up.
    std::int32_t s = -1, h = 77, v = -1;
    RgbToHsv240(0xFF0000, &s, &h, &v);
    EXPECT_EQ(240, s);
    EXPECT_EQ(0, h);
    EXPECT_EQ(240, v);
    struct Case {
        std::uint32_t rgb;
        std::int32_t hue;
    };
    // The hue circle has 240 steps, so each sixth of it is 40: yellow at 60 degrees gives 40, blue
    // at 240 degrees gives 160.
    for (Case c : {Case{0xFFFF00, 40}, Case{0x00FF00, 80}, Case{0x00FFFF, 120}, Case{0x0000FF, 160},
                   Case{0xFF00FF, 200}}) {
        RgbToHsv240(c.rgb, &s, &h, &v);
        EXPECT_EQ(c.hue, h) << std::hex << c.rgb;
    }
    // The loop left 200 in h, so it is set to a value that no conversion here yields.
    h = 77;
    RgbToHsv240(0x808080, &s, &h, &v);  // grey keeps the previous hue
    EXPECT_EQ(0, s);
    EXPECT_EQ(77, h);
    RgbToHsv240(0, &s, &h, &v);
    EXPECT_EQ(0, s);
    EXPECT_EQ(77, h);
    std::int32_t r = 0, g = 0, b = 0;
    // The hue sits above bit 16 with saturation and value in the two bytes below. The outputs come
    // in the order blue, red, green.
    HsvToRgb240((0u << 16) | (240u << 8) | 240u, &b, &r, &g);
    EXPECT_EQ(255, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(0, b);
    HsvToRgb240((160u << 16) | (240u << 8) | 240u, &b, &r, &g);
    EXPECT_EQ(255, b);
    EXPECT_EQ(0, r);
}

// Step code 1 goes up, 2 goes down and 5 takes the given position. With the last argument 1 the
// value wraps, 239 to 0 and back; with 0 it stops at the maximum and the call returns false.
TEST(Colours, SpinSteps) {
    std::int32_t v = 239;
    EXPECT_TRUE(SpinStep(1, 0, &v, 239, 1));
    EXPECT_EQ(0, v);
    EXPECT_TRUE(SpinStep(2, 0, &v, 239, 1));
    EXPECT_EQ(239, v);
    v = 255;
    EXPECT_FALSE(SpinStep(1, 0, &v, 255, 0));
    EXPECT_EQ(255, v);
    EXPECT_TRUE(SpinStep(5, 17, &v, 255, 0));
    EXPECT_EQ(17, v);
}

TEST(WinGeom, InchesToPixelsSaturateAndRoundHalvesAway) {
    ScreenTransform t{1920, 1080, 96, 96};
    // The third point is half a pixel at 96 per inch: 0.5 becomes 1 and -0.5 becomes -1. The
    // second is far outside 16 bits and ends at the limits.
    DPoint in[3] = {{1.0, 2.0}, {1e9, -1e9}, {0.5 / 96, -0.5 / 96}};
    PwlPoint out[3];
    EXPECT_EQ(3, XformToDevicePoints(&t, in, out, 3));
    EXPECT_EQ(96, out[0].h);
    EXPECT_EQ(192, out[0].v);
    EXPECT_EQ(32767, out[1].h);
    EXPECT_EQ(-32768, out[1].v);
    EXPECT_EQ(1, out[2].h);
    EXPECT_EQ(-1, out[2].v);
    DPoint back[1];
    XformFromDevicePoints(&t, out, back, 1);
    EXPECT_DOUBLE_EQ(1.0, back[0].x);
    // h gains 4 and still fits, while v is held at 32767 instead of wrapping to a negative number.
    PwlPoint p{32760, 32760};
    WinFrameOffset(&p, 0);
    EXPECT_EQ(32767, p.v);
    EXPECT_EQ(32764, p.h);
    PwlRect r{100, 100, 300, 400};
    ClientRectToOuter(&r, 0);
    OuterRectToClient(&r, 0);
    EXPECT_EQ(100, r.top);
    EXPECT_EQ(400, r.right);
    PwlRect m{0, 32000, 100, 32100};
    // The width becomes 1000. 32000 + 1000 would put the right edge at 33000, so it is held at
    // 32767 and the left edge goes back to 31767.
    WinMoveResizeRect(&m, nullptr, 1000, 0);
    EXPECT_EQ(32767, m.right);  // the width is kept, the window moves left
    EXPECT_EQ(31767, m.left);
}

// These are globals because the service lambdas capture nothing.
int gKeyTests = 0;
int gEnabled = 1;
int gDialogs = 0;

TEST(Busy, NestedSectionsDisableOnceAndSuppressionStopsThem) {
    BusyServices s{[](int on) { gEnabled = on; }, [](int) { return ++gKeyTests, 1; },
                   [] { return gDialogs; }};
    BusySetServices(&s);
    FrameBusy(1);
    FrameBusy(1);
    EXPECT_EQ(0, gEnabled);
    FrameBusy(0);
    EXPECT_EQ(0, gEnabled);
    FrameBusy(0);
    EXPECT_EQ(1, gEnabled);
    BusySuppressAdjust(1);
    // A section begun under suppression is not counted, so it needs no matching end and the depth
    // stays 0.
    FrameBusy(1);
    EXPECT_EQ(1, gEnabled);
    EXPECT_EQ(0, FrameBusyDepth());
    BusySuppressAdjust(0);
    gDialogs = 1;  // a modal dialog keeps the frame disabled at the end
    FrameBusy(1);
    FrameBusy(0);
    EXPECT_EQ(0, gEnabled);
    gDialogs = 0;
    gEnabled = 1;
    BusySetServices(nullptr);
}

TEST(Busy, UserBreakTestsTheKeyAtMostEvery200Ms) {
    BusyServices s{nullptr, [](int which) { return ++gKeyTests, which == 0 ? 1 : 0; }, nullptr};
    BusySetServices(&s);
    gKeyTests = 0;
    // Both calls fall into one interval, so at most one key test runs. None runs if an earlier
    // check has already used the interval, hence the third alternative below.
    int first = UserBreakCheck(), second = UserBreakCheck();
    EXPECT_LE(gKeyTests, 1);
    EXPECT_TRUE(first || second || gKeyTests == 0);
    EXPECT_EQ(0, UserBreakPending(1));
    OutputDrawingAdjust(1);
    EXPECT_EQ(0, UserBreakCheck());  // never while printing
    OutputDrawingAdjust(0);
    BusySetServices(nullptr);
}

TEST(SysColours, ResolveAndStrips) {
    SysColoursLoad();
    EXPECT_EQ(0xFFFFFFu, SysColourResolve(-1));
    EXPECT_EQ(0xC0C0C0u, SysColourResolve(-3));
    EXPECT_EQ(0x123456u, SysColourResolve(0x123456));
    EXPECT_EQ(0u, SysColourGet(24));
    // The widths fit cells two pixels wider than the height: 180 / 18 and 260 / 26 both give 10.
    // Below, 234 / 26 gives 9, the strips disagree and the result is 0.
    EXPECT_EQ(10, ButtonStripsCheck(0, "100", 180, 16, "101", 260, 24));
    {
        QueuedErrors q;
        EXPECT_EQ(0, ButtonStripsCheck(0, "100", 180, 16, "101", 234, 24));
        EXPECT_EQ("1274", OrvTestQueuedIds());
    }
    {
        QueuedErrors q;
        // Here the first strip's height is 17 instead of 16, which is reported under a different
        // id than a differing count.
        EXPECT_EQ(0, ButtonStripsCheck(1, "a.bmp", 180, 17, "b.bmp", 260, 24));
        EXPECT_EQ("1273", OrvTestQueuedIds());
    }
}

}  // namespace
