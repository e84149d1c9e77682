// The dither brush: its checkerboard of two colours on the window's pixels,
// and the one brush kept while the colours stay the same.
#include <gtest/gtest.h>

#include "draw/drawdither.h"
#include "pwlwin/src/pwl_draw.h"
#include "tests/support/drawwindow.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(DitherBrush, AlternatesTheTwoColoursPixelByPixel) {
    DrawTestWindow win(32, 32);
    ASSERT_TRUE(win.ok);
    auto* brush = static_cast<PwlNobj>(DitherBrushGet(kRed, kBlue));
    ASSERT_NE(nullptr, brush);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), win.w);
    ASSERT_NE(nullptr, dc);
    ASSERT_TRUE(pwl_gdi_drv()->fill_rect(dc, 0, 0, 16, 16, brush));
    int red = 0, blue = 0;
    for (int v = 0; v < 16; ++v)
        for (int h = 0; h < 16; ++h) {
            std::uint32_t want = ((h + v) & 1) ? kBlue : kRed;
            ASSERT_EQ(want, win.px(h, v)) << h << "," << v;
            (want == kRed ? red : blue)++;
        }
    EXPECT_EQ(red, blue);
    EXPECT_EQ(kWhite, win.px(16, 0));  // nothing past the rectangle
    DitherBrushFree();
}

TEST(DitherBrush, KeptWhileTheColoursStay) {
    DrawTestWindow win(8, 8);  // the window layer runs
    ASSERT_TRUE(win.ok);
    void* first = DitherBrushGet(kRed, kBlue);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, DitherBrushGet(kRed, kBlue));
    EXPECT_EQ(first, DitherBrushGet(kRed | 0xFF000000u, kBlue));  // the index byte is no colour
    // Other colours: a brush of those colours answers.
    auto* other = static_cast<PwlNobj>(DitherBrushGet(kWhite, 0));
    ASSERT_NE(nullptr, other);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), win.w);
    ASSERT_TRUE(pwl_gdi_drv()->fill_rect(dc, 0, 0, 2, 1, other));
    EXPECT_EQ(kWhite, win.px(0, 0));
    EXPECT_EQ(0u, win.px(1, 0));
    DitherBrushFree();
}

}  // namespace
