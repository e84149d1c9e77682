// Redrawing a window now by its kind, from its off-screen buffer or by its
// background; the size-box corner; scrolling a window's pixels.
#include <gtest/gtest.h>

#include "frame/bitmap.h"
#include "frame/drawredraw.h"
#include "frame/layer.h"
#include "frame/offscreen.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/support/drawwindow.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00C000, kWhite = 0xFFFFFF, kBlue = 0x0000FF;

int gDrawCalls = 0;
int gExtrasCalls = 0;

// A filled 10 x 10 square in one colour.
void Box(PwlWindow* w, std::int16_t left, std::int16_t top, std::int16_t side, std::uint32_t colour) {
    PwlPen pen{1, kPwlPatSolid, 0, colour};
    pwl_dctx_set_pen(w, &pen);
    PwlBrush brush{kPwlPatSolid, colour};
    pwl_dctx_set_brush(w, &brush);
    PwlRect r{top, left, static_cast<std::int16_t>(top + side), static_cast<std::int16_t>(left + side)};
    pwl_draw_rect(w, &r);
}

void RedBox(PwlWindow* w, std::int16_t left, std::int16_t top) {
    Box(w, left, top, 10, kRed);
}

void KindDraw(PwlWindow* w, const PwlRect*) {
    ++gDrawCalls;
    RedBox(w, 20, 20);
}

void Extras(PwlWindow*) {
    ++gExtrasCalls;
}

struct Redraw : ::testing::Test {
    DrawTestWindow win{64, 48};
    void SetUp() override {
        ASSERT_TRUE(win.ok);
        WindowRec r{};
        r.window = win.w;
        r.kind = kWinKindGraph;
        r.background = static_cast<std::int32_t>(kGreen);
        ASSERT_TRUE(WinRegister(&r));
        gDrawCalls = gExtrasCalls = 0;
        FrameHooks h{};
        h.redrawExtras = &Extras;
        FrameSetHooks(&h);
    }
    void TearDown() override {
        FrameSetHooks(nullptr);
        FrameSetKindDrawer(kWinKindGraph, nullptr);
        OffscreenRelease(win.w);
        WinUnregister(win.w);
    }
};

TEST_F(Redraw, ModesChooseTheKindTheBufferOrTheBackground) {
    struct Case {
        int mode;
        bool drawer, buffer;
        int draws, extras;
        std::uint32_t centre, corner;  // pixels at (25, 25) and (2, 2)
    } cases[] = {
        {2, true, false, 1, 0, kRed, kWhite},     // the kind's routine
        {2, false, false, 0, 0, kGreen, kGreen},  // no routine: the background
        {1, true, false, 1, 0, kRed, kWhite},     // no valid buffer: as mode 2
        {1, true, true, 0, 1, kBlue, kWhite},     // from the buffer, then the extras
        {0, true, false, 0, 0, kWhite, kWhite},   // children only
        {3, true, false, 0, 0, kWhite, kWhite},   // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " buffer " << c.buffer);
        FrameSetKindDrawer(kWinKindGraph, c.drawer ? &KindDraw : nullptr);
        OffscreenRelease(win.w);
        if (c.buffer) {
            ASSERT_TRUE(WinOffscreenMark(win.w));
            WinOffscreenFit(win.w);
            ASSERT_TRUE(WinDrawBegin(win.w, 0));
            Box(win.w, 0, 0, 64, kWhite);
            Box(win.w, 20, 20, 10, kBlue);
            WinDrawEnd(win.w, 1);
        }
        win.fill(kWhite);
        gDrawCalls = gExtrasCalls = 0;
        WinRedrawKind(win.w, c.mode);
        EXPECT_EQ(c.draws, gDrawCalls);
        EXPECT_EQ(c.extras, gExtrasCalls);
        EXPECT_EQ(c.centre, win.px(25, 25));
        EXPECT_EQ(c.corner, win.px(2, 2));
    }
}

TEST_F(Redraw, HoldingTheMouseFillsTheBackgroundInstead) {
    FrameSetKindDrawer(kWinKindGraph, &KindDraw);
    pwl_mouse_capture(win.w);
    win.fill(kWhite);
    WinRedrawKind(win.w, 2);
    pwl_mouse_release();
    EXPECT_EQ(0, gDrawCalls);
    EXPECT_EQ(kGreen, win.px(25, 25));
}

TEST_F(Redraw, SizeBoxOnlyWithBothBarsShown) {
    struct Case {
        std::uint32_t flags;
        bool painted;
    } cases[] = {
        {kWinRecHBar | kWinRecVBar, true},
        {kWinRecHBar, false},
        {kWinRecHBar | kWinRecVBar | kWinRecHBarHidden, false},
        {kWinRecHBar | kWinRecVBar | kWinRecVBarHidden, false},
    };
    const std::uint32_t face = SysColourGet(16);
    ASSERT_NE(kWhite, face);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        WindowRec* r = WinGetRecord(win.w);
        r->flags = c.flags;
        r->hBarHeight = 10;
        r->vBarWidth = 12;
        win.fill(kWhite);
        WinPaintSizeBox(win.w);
        EXPECT_EQ(c.painted ? face : kWhite, win.px(52, 38));  // the corner's first pixel
        EXPECT_EQ(c.painted ? face : kWhite, win.px(63, 47));
        EXPECT_EQ(kWhite, win.px(51, 38));  // left of it
        EXPECT_EQ(kWhite, win.px(52, 37));  // above it
    }
}

TEST_F(Redraw, ScrollMovesPixelsAndFillsWhatItUncovered) {
    win.fill(kWhite);
    RedBox(win.w, 30, 10);
    WinScrollRect(win.w, nullptr, -10, 0, 1);
    EXPECT_EQ(kRed, win.px(20, 15));
    EXPECT_EQ(kRed, win.px(29, 15));
    EXPECT_EQ(kWhite, win.px(31, 15));
    EXPECT_EQ(kWhite, win.px(53, 15));  // left of the uncovered strip
    EXPECT_EQ(kGreen, win.px(54, 15));  // the strip takes the background
    EXPECT_EQ(kGreen, win.px(63, 47));

    // Without repaint nothing is filled; a rectangle limits what moves.
    win.fill(kWhite);
    RedBox(win.w, 30, 10);
    RedBox(win.w, 30, 30);
    PwlRect top{0, 0, 24, 64};
    WinScrollRect(win.w, &top, 0, 5, 0);
    EXPECT_EQ(kRed, win.px(35, 19));  // the upper box moved down by 5
    EXPECT_EQ(kWhite, win.px(35, 12));
    EXPECT_EQ(kRed, win.px(35, 30));  // the lower box stayed
    EXPECT_EQ(0, win.count(kGreen, 64, 48));
}

}  // namespace
