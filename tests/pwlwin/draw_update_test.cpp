// Updates, clipping and scrolling.
#include "tests/pwlwin/draw_support.h"

TEST(DrawUpdate, ClipGetAndSet) {
    DrawWin dw(300, 200);
    PwlRect out{};
    // Without a clip of its own the window answers its clip rectangle (the whole rectangle).
    pwl_win_get_clip(dw.w, &out);
    EXPECT_EQ(out.bottom, 30000);
    PwlRect r{10, 20, 110, 220};
    pwl_win_set_clip(dw.w, &r);
    pwl_win_get_clip(dw.w, &out);
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.left, 20);
    EXPECT_EQ(out.bottom, 110);
    EXPECT_EQ(out.right, 220);

    // Drawing stays inside.
    dw.fill(0xffffff);
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, kPwlBlack);
    PwlRect all{0, 0, 200, 300};
    pwl_draw_rect(dw.w, &all);
    EXPECT_EQ(dw.px(20, 10), 0);
    EXPECT_EQ(dw.px(219, 109), 0);
    EXPECT_EQ(dw.px(220, 50), 0xffffff);
    EXPECT_EQ(dw.px(50, 9), 0xffffff);

    // A second rectangle narrows the clip that is there.
    PwlRect narrower{0, 0, 50, 50};
    pwl_win_set_clip(dw.w, &narrower);
    pwl_win_get_clip(dw.w, &out);
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.left, 20);
    EXPECT_EQ(out.bottom, 50);
    EXPECT_EQ(out.right, 50);

    // Null replaces it by the whole rectangle.
    pwl_win_set_clip(dw.w, nullptr);
    pwl_win_get_clip(dw.w, &out);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 30000);
    dw.fill(0xffffff);
    pwl_draw_rect(dw.w, &all);
    EXPECT_EQ(dw.px(250, 150), 0);
    EXPECT_TRUE(WinLog::takeCodes().empty());

    PwlWindow* bad = reinterpret_cast<PwlWindow*>(&dw);
    pwl_win_get_clip(bad, &out);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{31201});
    EXPECT_EQ(pwl_win_get_clip(dw.w, nullptr), nullptr);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{31202});
    pwl_win_set_clip(bad, &r);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{31200});
}

TEST(DrawUpdate, SetClipWithNullAfterARegionClipTakesTheWholeRectangle) {
    DrawWin dw;
    PwlNobj region = pwl_gdi_drv()->create_rect_region(0, 0, 10, 10);
    pwl_gdi_clip_to_region(dw.w, region);
    PwlRect r{0, 0, 40, 40};
    pwl_win_set_clip(dw.w, &r);  // narrows the region clip
    dw.fill(0xffffff);
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, kPwlBlack);
    PwlRect all{0, 0, 48, 64};
    pwl_draw_rect(dw.w, &all);
    EXPECT_EQ(dw.px(9, 9), 0);
    EXPECT_EQ(dw.px(20, 20), 0xffffff);
    pwl_win_set_clip(dw.w, nullptr);
    pwl_draw_rect(dw.w, &all);
    EXPECT_EQ(dw.px(20, 20), 0);
    pwl_gdi_unclip_region(dw.w);
    pwl_gdi_delete_object(region);
}

TEST(DrawUpdate, NeedsUpdateOutsideAndInsideAPaint) {
    DrawWin dw;
    PwlRect small{0, 0, 10, 10}, empty{5, 5, 5, 5}, far{100, 100, 110, 110};
    EXPECT_EQ(pwl_win_needs_update(dw.w, &small), 1);
    EXPECT_EQ(pwl_win_needs_update(dw.w, &empty), 0);
    PwlRect paint{0, 0, 20, 20};
    PwlNdc dc = pwl_gdi_begin_paint(pwl_app_get_instance(), dw.w, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dw.w->dc, dc);
    EXPECT_EQ(dw.w->paint_nesting, 1);
    EXPECT_NE(pwl_attr_get(nullptr, kPwlAttrUpdateRegion), 0);
    EXPECT_EQ(pwl_win_needs_update(dw.w, &small), 1);
    EXPECT_EQ(pwl_win_needs_update(dw.w, &far), 0);
    // Drawing in the paint lands only in its area.
    dw.fill(0x00ff00);
    EXPECT_EQ(dw.px(5, 5), 0x00ff00);
    pwl_gdi_end_paint(pwl_app_get_instance(), dw.w);
    EXPECT_EQ(dw.w->paint_nesting, 0);
    EXPECT_EQ(dw.w->dc, nullptr);
    EXPECT_EQ(dw.px(30, 30), 0xffffff);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrUpdateRegion), 0);
    EXPECT_EQ(pwl_win_needs_update(dw.w, &far), 1);
}

TEST(DrawUpdate, UpdateEventsDrawIntoTheWindowImage) {
    DrawWin dw;
    int updates = 0;
    WinLog::hook() = [&](PwlWindow* w, PwlEvent* e) {
        if (w != dw.w || e->kind != kPwlEvUpdate) return;
        ++updates;
        EXPECT_EQ(w->paint_nesting, 1);
        dw.pen(1, kPwlPatHollow, 0, 0);
        dw.brush(2, 0x000000FF);
        PwlRect r{0, 0, 8, 8};
        pwl_draw_rect(w, &r);
    };
    pwl_win_invalidate_rect(dw.w, nullptr);
    pwl_win_update_now(dw.w);
    WinLayer::pump();
    WinLog::hook() = nullptr;
    if (updates == 0) GTEST_SKIP() << "no paint delivered on this platform";
    EXPECT_EQ(dw.px(3, 3), 0xff0000);
    EXPECT_EQ(dw.w->paint_nesting, 0);
}

// Drawing on a window outside its paint reaches the screen by itself: the
// paint that shows it does not ask the program to draw again, while an
// invalidation still does.
TEST(DrawUpdate, DrawingOutsideAPaintIsShownWithoutAnotherUpdateEvent) {
    DrawWin dw;
    int updates = 0;
    WinLog::hook() = [&](PwlWindow* w, PwlEvent* e) {
        if (w == dw.w && e->kind == kPwlEvUpdate) ++updates;
    };
    pwl_win_invalidate_rect(dw.w, nullptr);
    pwl_win_update_now(dw.w);
    WinLayer::pump();
    if (updates == 0) {
        WinLog::hook() = nullptr;
        GTEST_SKIP() << "no paint delivered on this platform";
    }
    updates = 0;
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(2, 0x000000FF);
    PwlRect r{0, 0, 8, 8};
    pwl_draw_rect(dw.w, &r);
    WinLayer::pump();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(dw.px(3, 3), 0xff0000);
    // What was invalidated is drawn by the program, drawn-on or not.
    pwl_draw_rect(dw.w, &r);
    PwlRect part{0, 0, 4, 4};
    pwl_win_invalidate_rect(dw.w, &part);
    pwl_win_update_now(dw.w);
    WinLayer::pump();
    EXPECT_EQ(updates, 1);
    WinLog::hook() = nullptr;
}

TEST(DrawUpdate, ScrollStaysInsideTheClientArea) {
    DrawWin dw(40, 30);
    dw.fill(0xffffff);
    ASSERT_TRUE(pwl_gdi_drv()->set_pixel(dw.dc(), 5, 5, 0x0000ff));
    ASSERT_TRUE(pwl_gdi_drv()->set_pixel(dw.dc(), 38, 5, 0x00ff00));
    PwlRect r{0, 0, 500, 500};  // far past the client area
    EXPECT_EQ(pwl_win_scroll_rect(dw.w, &r, 3, 2), 1);
    EXPECT_EQ(dw.px(8, 7), 0x0000ff);
    EXPECT_EQ(dw.px(5, 5), 0xffffff);
    // What scrolls past the edge is gone, nothing lands outside.
    int w = 0, h = 0;
    dw.size(&w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(dw.px(41, 7), -1);
    // A part of the window scrolls alone.
    dw.fill(0xffffff);
    pwl_gdi_drv()->set_pixel(dw.dc(), 2, 2, 0x0000ff);
    pwl_gdi_drv()->set_pixel(dw.dc(), 25, 2, 0x00ff00);
    PwlRect left{0, 0, 20, 30};
    pwl_win_scroll_rect(dw.w, &left, 5, 0);
    EXPECT_EQ(dw.px(7, 2), 0x0000ff);
    EXPECT_EQ(dw.px(25, 2), 0xffffff);
    EXPECT_EQ(dw.px(30, 2), 0xffffff);  // the green pixel would have left the area: clipped away

    EXPECT_EQ(pwl_win_scroll_rect(dw.w, nullptr, 1, 1), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{31130});
    EXPECT_EQ(pwl_win_scroll_rect(nullptr, &r, 1, 1), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{31131});
}
