// Off-screen drawing: drawing goes to the buffer until the redraw ends, nested
// redraws copy once, the setting turns buffering off, and only the area that
// became invalid is drawn again.
#include "frame/offscreen.h"

#include <gtest/gtest.h>

#include "draw/draw.h"
#include "tests/support/drawwindow.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;

void RedBox(PwlWindow* w, std::int16_t left) {
    DrawSetPenValues(w, 1, 2, kRed);
    DrawBrushRec b{2, kRed, kWhite, 0};
    DrawSetBrushRecord(w, &b);
    PwlRect r{10, left, 20, static_cast<std::int16_t>(left + 10)};
    DrawRectangle(w, &r);
}

TEST(Offscreen, DrawingShowsWhenTheOuterRedrawEnds) {
    DrawTestWindow win(64, 48);
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(WinOffscreenMark(win.w));
    EXPECT_TRUE(WinOffscreenFit(win.w));
    EXPECT_TRUE(WinOffscreenHasDirty(win.w));  // a new buffer is all to be drawn
    ASSERT_TRUE(WinDrawBegin(win.w, 0));
    ASSERT_TRUE(WinDrawBegin(win.w, 0));
    EXPECT_TRUE(WinIsBeingDrawn(win.w));
    RedBox(win.w, 10);
    EXPECT_EQ(kWhite, win.px(15, 15));
    WinDrawEnd(win.w, 1);
    EXPECT_EQ(kWhite, win.px(15, 15));  // the inner end does not copy
    WinDrawEnd(win.w, 1);
    EXPECT_EQ(kRed, win.px(15, 15));
    EXPECT_FALSE(WinIsBeingDrawn(win.w));
    // A covered window repaints from its buffer.
    win.fill(kWhite);
    EXPECT_TRUE(WinOffscreenPaint(win.w));
    EXPECT_EQ(kRed, win.px(15, 15));
    OffscreenRelease(win.w);
}

TEST(Offscreen, OnlyTheInvalidAreaIsDrawnAgain) {
    DrawTestWindow win(64, 48);
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(WinOffscreenMark(win.w));
    WinDrawBegin(win.w, 0);
    WinDrawEnd(win.w, 1);
    std::int16_t box[4] = {32767, 32767, -32768, -32768};
    EXPECT_FALSE(WinDrawDirtyBegin(win.w, box));  // nothing invalid: only a copy
    WinOffscreenScroll(win.w, nullptr, -20, 0);
    ASSERT_TRUE(WinDrawDirtyBegin(win.w, box));
    EXPECT_EQ(44, box[1]);  // the 20-pixel strip at the right edge
    EXPECT_EQ(64, box[3]);
    EXPECT_EQ(0, box[0]);
    EXPECT_EQ(48, box[2]);
    WinDrawDirtyEnd(win.w);
    EXPECT_FALSE(WinOffscreenHasDirty(win.w));
    OffscreenRelease(win.w);
}

TEST(Offscreen, SettingOffDrawsToTheScreen) {
    DrawTestWindow win(64, 48);
    ASSERT_TRUE(win.ok);
    OffscreenSetEnabled(0);
    EXPECT_FALSE(WinOffscreenMark(win.w));
    EXPECT_TRUE(WinDrawBegin(win.w, 0));
    RedBox(win.w, 30);
    EXPECT_EQ(kRed, win.px(35, 15));
    WinDrawEnd(win.w, 1);
    OffscreenSetEnabled(1);
    OffscreenRelease(win.w);
}

}  // namespace
