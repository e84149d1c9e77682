// Redrawing a window now from its off-screen buffer or by its
// background; the size-box corner; scrolling a window's pixels.
#include <gtest/gtest.h>

#include "draw/bitmap.h"
#include "frame/drawredraw.h"
#include "frame/offscreen.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

int gExtrasCalls = 0;
// The table of the test window's kind.
WinKindOps gGraphOps{};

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
        r.background = static_cast<std::int32_t>(kMidGreen);
        ASSERT_TRUE(WinRegister(&r));
        gExtrasCalls = 0;
        gGraphOps = WinKindOps{};
        gGraphOps.redrawExtras = &Extras;
        before = WinKindGetOps(kWinKindGraph);
        WinKindRegister(kWinKindGraph, &gGraphOps);
    }
    const WinKindOps* before = nullptr;
    void TearDown() override {
        WinKindRegister(kWinKindGraph, before);
        OffscreenRelease(win.w);
        WinUnregister(win.w);
    }
};

TEST_F(Redraw, ModesChooseTheBufferOrTheBackground) {
    struct Case {
        int mode;
        bool buffer;
        int extras;
        std::uint32_t centre, corner;  // pixels at (25, 25) and (2, 2)
    } cases[] = {
        {2, false, 0, kMidGreen, kMidGreen},  // the background
        {1, false, 0, kMidGreen, kMidGreen},  // no valid buffer: as mode 2
        {1, true, 1, kBlue, kWhite},          // from the buffer, then the extras
        {0, false, 0, kWhite, kWhite},        // children only
        {3, false, 0, kWhite, kWhite},        // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " buffer " << c.buffer);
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
        gExtrasCalls = 0;
        WinRedrawKind(win.w, c.mode);
        EXPECT_EQ(c.extras, gExtrasCalls);
        EXPECT_EQ(c.centre, win.px(25, 25));
        EXPECT_EQ(c.corner, win.px(2, 2));
    }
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
    EXPECT_EQ(kWhite, win.px(53, 15));     // left of the uncovered strip
    EXPECT_EQ(kMidGreen, win.px(54, 15));  // the strip takes the background
    EXPECT_EQ(kMidGreen, win.px(63, 47));

    // Without repaint nothing is filled; a rectangle limits what moves.
    win.fill(kWhite);
    RedBox(win.w, 30, 10);
    RedBox(win.w, 30, 30);
    PwlRect top{0, 0, 24, 64};
    WinScrollRect(win.w, &top, 0, 5, 0);
    EXPECT_EQ(kRed, win.px(35, 19));  // the upper box moved down by 5
    EXPECT_EQ(kWhite, win.px(35, 12));
    EXPECT_EQ(kRed, win.px(35, 30));  // the lower box stayed
    EXPECT_EQ(0, win.count(kMidGreen, 64, 48));
}

TEST_F(Redraw, PendingAreaFollowsInvalidationsAndValidations) {
    struct Step {
        bool invalidate;
        bool whole;
        PwlRect rect;
        int pending;  // WinHasUpdateRect after the step
    } steps[] = {
        {false, true, {}, 0},                 // start from nothing pending
        {true, false, {10, 10, 20, 20}, 1},   // one rectangle
        {false, false, {30, 30, 40, 40}, 1},  // validating elsewhere leaves it
        {false, false, {10, 10, 20, 15}, 1},  // half of it
        {false, false, {10, 15, 20, 20}, 0},  // the other half: nothing left
        {true, true, {}, 1},                  // the whole window
        {false, false, {0, 0, 48, 32}, 1},    // the left half
        {false, false, {0, 32, 48, 64}, 0},   // and the right half
        {true, false, {5, 5, 5, 9}, 0},       // an empty rectangle adds nothing
    };
    int i = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(i++);
        const PwlRect* r = st.whole ? nullptr : &st.rect;
        if (st.invalidate)
            pwl_win_invalidate_rect(win.w, r);
        else
            EXPECT_EQ(1, WinValidateRect(win.w, r));
        EXPECT_EQ(st.pending, WinHasUpdateRect(win.w));
    }
    // A paint takes what it painted off the area.
    pwl_win_invalidate_rect(win.w, nullptr);
    pwl_win_update_now(win.w);
    EXPECT_EQ(0, WinHasUpdateRect(win.w));
    EXPECT_EQ(0, WinHasUpdateRect(nullptr));
    EXPECT_EQ(0, WinValidateRect(nullptr, nullptr));
}

TEST_F(Redraw, ClipToUpdateDrawsOnlyWhereRepaintIsAwaited) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNobj red = d->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(kRed), nullptr);
    ASSERT_NE(nullptr, red);
    WinValidateRect(win.w, nullptr);
    PwlRect a{10, 10, 20, 20}, b{30, 40, 40, 50};
    pwl_win_invalidate_rect(win.w, &a);
    pwl_win_invalidate_rect(win.w, &b);
    win.fill(kWhite);
    PwlNdc dc = WinClipToUpdate(win.w);
    ASSERT_NE(nullptr, dc);
    d->fill_rect(dc, 0, 0, 64, 48, red);
    d->delete_dc(dc);
    EXPECT_EQ(kRed, win.px(10, 10));
    EXPECT_EQ(kRed, win.px(19, 19));
    EXPECT_EQ(kRed, win.px(45, 35));
    EXPECT_EQ(kWhite, win.px(20, 15));  // right of the first rectangle
    EXPECT_EQ(kWhite, win.px(30, 15));  // between the two: not their bounding box
    EXPECT_EQ(200, win.count(kRed, 64, 48));

    // Nothing awaiting repaint: the context draws nowhere.
    WinValidateRect(win.w, nullptr);
    win.fill(kWhite);
    dc = WinClipToUpdate(win.w);
    ASSERT_NE(nullptr, dc);
    d->fill_rect(dc, 0, 0, 64, 48, red);
    d->delete_dc(dc);
    EXPECT_EQ(0, win.count(kRed, 64, 48));
    d->delete_object(red);
    EXPECT_EQ(nullptr, WinClipToUpdate(nullptr));
}

int gOverlayCalls = 0;
PwlRect gOverlayClient{};
void Overlay(PwlWindow*, const PwlRect* client) {
    ++gOverlayCalls;
    gOverlayClient = *client;
}

TEST_F(Redraw, ScrollAndUpdateMovesTheBufferAndErasesWhenAsked) {
    gGraphOps.redrawExtras = nullptr;
    gGraphOps.overlayRedraw = &Overlay;
    ASSERT_TRUE(WinOffscreenMark(win.w));
    WinOffscreenFit(win.w);
    for (int erase : {0, 1}) {
        SCOPED_TRACE(erase);
        WinGetRecord(win.w)->eraseAfterScroll = static_cast<std::int16_t>(erase);
        ASSERT_TRUE(WinDrawBegin(win.w, 0));
        WinDrawEnd(win.w, 1);
        gOverlayCalls = 0;
        WinValidateRect(win.w, nullptr);
        PwlRect waiting{5, 5, 15, 15};
        pwl_win_invalidate_rect(win.w, &waiting);
        win.fill(kWhite);
        WinScrollAndUpdate(win.w, nullptr, -20, 0);
        // What awaited repaint is erased only when the record asks; it still awaits.
        EXPECT_EQ(erase ? kMidGreen : kWhite, win.px(5, 5));
        EXPECT_EQ(erase ? kMidGreen : kWhite, win.px(14, 14));
        EXPECT_EQ(kWhite, win.px(15, 15));
        EXPECT_EQ(erase ? 100 : 0, win.count(kMidGreen, 64, 48));
        EXPECT_EQ(1, WinHasUpdateRect(win.w));
        // The buffer moved: the strip it uncovered at the right edge is to draw.
        std::int16_t box[4] = {32767, 32767, -32768, -32768};
        ASSERT_TRUE(WinDrawDirtyBegin(win.w, box));
        EXPECT_EQ(44, box[1]);
        EXPECT_EQ(64, box[3]);
        WinDrawDirtyEnd(win.w);
        EXPECT_EQ(1, gOverlayCalls);
        EXPECT_EQ(64, gOverlayClient.right);
        EXPECT_EQ(48, gOverlayClient.bottom);
    }
}

}  // namespace
