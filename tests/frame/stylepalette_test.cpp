// The style palettes and samples: the grids' geometry, the custom colour
// slots, the pen width codes and the pictures of the samples.
#include "dialogs/stylepalette.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/colourfile.h"
#include "dialogs/piccontrol.h"
#include "dialogs/pickersample.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "platform/native/native_draw.h"
#include "tests/frame/frame_support.h"

namespace {

// The pixel of a record's bitmap in the program's RGB order.
std::uint32_t PixelOf(const BitmapRec* b, int x, int y) {
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(b->width) * b->height);
    pwl_native_draw_driver()->bitmap_bits(b->bitmap, bits.data(), static_cast<int>(bits.size() * 4));
    return bits[static_cast<std::size_t>(y) * b->width + x] & 0xFFFFFF;
}

long CountOf(const BitmapRec* b, std::uint32_t colour) {
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(b->width) * b->height);
    pwl_native_draw_driver()->bitmap_bits(b->bitmap, bits.data(), static_cast<int>(bits.size() * 4));
    long n = 0;
    for (std::uint32_t p : bits) n += (p & 0xFFFFFF) == colour;
    return n;
}

TEST(StyleSamples, ABrushSampleFillsItsPolygon) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* s = StylePictureBegin(40, 30);
    ASSERT_NE(s, nullptr);
    const PwlRect r{5, 5, 20, 30};
    StyleSampleFillRect(s, &r, 0x0000FF);
    BitmapRec* b = StylePictureEnd(s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PixelOf(b, 10, 10), 0x0000FFu);
    EXPECT_EQ(PixelOf(b, 1, 1), 0xFFFFFFu);
    GdiRecordFree(&b);
}

}  // namespace
