// The scratch contexts of bitmap drawing, the strip copy between contexts
// and the deletion of drawing objects.
#include "draw/scratchdc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/bitmap.h"
#include "draw/drawdither.h"
#include "pwlwin/src/pwl_draw.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

// A bitmap whose every column has a colour of its own.
PwlNobj ScratchTestColumns(int width, int height) {
    // Column x gets x % 251 in the third byte and x / 251 in the lowest, a pair no other column of
    // the bitmap shares. Column 250 is 0xFA0000, 251 is 0x000001 and 2599 is 0x59000A, so a copy
    // shifted by even one column is noticed.
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[static_cast<std::size_t>(y * width + x)] = 0x010000u * (x % 251) + x / 251;
    return pwl_gdi_drv()->create_bitmap(width, height, 32, bits.data(), width * 4);
}

std::vector<std::uint32_t> ScratchTestBits(PwlNobj bitmap, int width, int height) {
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The buffer length is passed in bytes, four for each pixel. Callers compare only the low 24
    // bits of what comes back.
    pwl_gdi_drv()->bitmap_bits(bitmap, bits.data(), static_cast<int>(bits.size() * 4));
    return bits;
}

TEST(ScratchDcs, MadeOnceWithTheDitherBrushAndMadeAgainAfterDeletion) {
    DrawTestWindow win(8, 8);  // the window layer runs
    ASSERT_TRUE(win.ok);
    ASSERT_EQ(ScratchDcsCreate(), 1);
    PwlNdc kept[kScratchDcCount];
    for (int i = 0; i < kScratchDcCount; ++i) {
        kept[i] = ScratchDcGet(i);
        ASSERT_NE(kept[i], nullptr);
        EXPECT_TRUE(pwl_gdi_drv()->is_dc(kept[i]));
        // Each context must differ from all earlier ones, or two users of different indices would
        // draw over each other.
        for (int j = 0; j < i; ++j) EXPECT_NE(kept[i], kept[j]);
    }
    EXPECT_EQ(ScratchDcGet(-1), nullptr);
    EXPECT_EQ(ScratchDcGet(kScratchDcCount), nullptr);
    // The dither brush of the disabled images is made with them and kept.
    void* brush = DitherBrushGet(SysColourGet(0), 0xFFFFFF);
    // A second create succeeds without replacing anything, so contexts and brush fetched earlier
    // stay valid.
    ASSERT_EQ(ScratchDcsCreate(), 1);
    EXPECT_EQ(ScratchDcGet(2), kept[2]);
    EXPECT_EQ(DitherBrushGet(SysColourGet(0), 0xFFFFFF), brush);

    ScratchDcsDelete();
    for (PwlNdc dc : kept) EXPECT_FALSE(pwl_gdi_drv()->is_dc(dc));
    // Get makes the contexts again by itself after a deletion, which is why the tests below call
    // it without ScratchDcsCreate.
    PwlNdc again = ScratchDcGet(0);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(pwl_gdi_drv()->is_dc(again));
    ScratchDcsDelete();
}

TEST(ScratchDcs, StripCopyTakesEveryColumnOfAWideBitmap) {
    DrawTestWindow win(8, 8);
    ASSERT_TRUE(win.ok);
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Wider than two strips, with a short last one; copied from x 3 to x 5.
    const int width = 2600, height = 3, copied = 2590;
    PwlNobj from = ScratchTestColumns(width, height);
    PwlNobj into = d->create_bitmap(width, height, 32, nullptr, 0);
    ASSERT_TRUE(from && into);
    PwlNdc source = ScratchDcGet(0), target = ScratchDcGet(1);
    ASSERT_TRUE(source && target);
    PwlNobj oldSource = d->select(source, from), oldTarget = d->select(target, into);
    // Source columns 3 to 2592 land in target columns 5 to 2594, so both ends stay inside the 2600
    // wide bitmaps.
    EXPECT_EQ(BitBltStrips(copied, 5, target, 0, height, source, 3, 0, 0x00CC0020), 1);
    const std::vector<std::uint32_t> want = ScratchTestBits(from, width, height);
    const std::vector<std::uint32_t> got = ScratchTestBits(into, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            // Target column x holds source column x - 2, from the shift of 3 to 5. Columns 0 to 4
            // and 2595 to 2599 lie outside the copy and keep the white of a bitmap made without
            // bits.
            const std::uint32_t expected =
                x >= 5 && x < 5 + copied ? want[static_cast<std::size_t>(y * width + x - 2)] : kWhite;
            ASSERT_EQ(got[at] & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
        }
    // A destination that is gone fails the copy; nothing to copy succeeds.
    PwlNdc gone = d->memory_dc(nullptr);
    d->delete_dc(gone);
    EXPECT_EQ(BitBltStrips(2000, 0, gone, 0, height, source, 0, 0, 0x00CC0020), 0);
    EXPECT_EQ(BitBltStrips(0, 0, target, 0, height, source, 0, 0, 0x00CC0020), 1);
    // The old bitmaps must go back in first, because GdiDeleteObject returns 0 for one that is
    // still selected.
    d->select(source, oldSource);
    d->select(target, oldTarget);
    EXPECT_EQ(GdiDeleteObject(from), 1);
    EXPECT_EQ(GdiDeleteObject(into), 1);
    ScratchDcsDelete();
}

TEST(ScratchDcs, ObjectDeletionKeepsWhatIsStillSelected) {
    DrawTestWindow win(8, 8);
    ASSERT_TRUE(win.ok);
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    EXPECT_EQ(GdiDeleteObject(nullptr), 0);
    PwlNobj bitmap = d->create_bitmap(4, 4, 32, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    PwlNdc dc = ScratchDcGet(3);
    PwlNobj old = d->select(dc, bitmap);
    // The refused deletion leaves the bitmap alive, as its nonzero kind shows. Once the old object
    // is selected again, the same call succeeds and the kind becomes 0.
    EXPECT_EQ(GdiDeleteObject(bitmap), 0);
    EXPECT_NE(d->object_kind(bitmap), 0);
    d->select(dc, old);
    EXPECT_EQ(GdiDeleteObject(bitmap), 1);
    EXPECT_EQ(d->object_kind(bitmap), 0);
    ScratchDcsDelete();
}

}  // namespace
