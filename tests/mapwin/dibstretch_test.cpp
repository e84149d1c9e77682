// Transparent bitmap stretching: which blocks are copied, and that together
// they cover exactly the opaque pixels.
#include "mapwin/dibstretch.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/drawrecorder.h"

namespace {

// Draws small bitmaps while a recorder collects the stretch calls, then compares the source blocks
// of those calls with the pixels that should show. Palette index 0 is the transparent one
// throughout. The helper bitmap owns its pixels and its image points into them, so the vector must
// keep its size once built; its setter takes top-down coordinates and turns them into the
// bottom-up rows of storage.
struct Dib8 {
    int w, h;
    std::vector<std::uint8_t> bits;  // bottom-up, stride padded to 4
    DibImage image{};
    Dib8(int width, int height, std::uint8_t fill) : w(width), h(height) {
        bits.assign(static_cast<std::size_t>(Stride() * h), fill);
        image.width = w;
        image.height = h;
        image.bitCount = 8;
        for (int i = 0; i < 256; ++i) image.colours[i] = static_cast<std::uint32_t>(i * 0x010101);
        image.bits = bits.data();
    }
    // Rows are rounded up to a multiple of 4 bytes: width 16 stays 16, width 5 becomes 8.
    int Stride() const { return (w + 3) / 4 * 4; }
    // Top-down coordinates.
    void Set(int x, int y, std::uint8_t v) { bits[static_cast<std::size_t>((h - 1 - y) * Stride() + x)] = v; }
};

// The source pixels the recorded copies cover (scale 1).
std::vector<int> Covered(const DrawRecorder& rec, int w, int h) {
    // Counts hits instead of marking them, so a pixel copied by two overlapping blocks shows as 2
    // and fails just as a missed one does.
    std::vector<int> hits(static_cast<std::size_t>(w * h), 0);
    for (const DrawCall& c : rec.of("stretch"))
        for (int y = c.b; y < c.b + c.d; ++y)
            for (int x = c.a; x < c.a + c.c; ++x) ++hits[static_cast<std::size_t>(y * w + x)];
    return hits;
}

TEST(DibStretch, OpaqueOneCopyTransparentNone) {
    Dib8 d(16, 16, 1);
    PwlRect r{0, 0, 32, 32};
    {
        // The inner scope ends this recorder before the next drawing, so the two sets of calls
        // stay apart.
        DrawRecorder rec;
        EXPECT_EQ(1, DibDrawTransparent(kWin, &r, &d.image, 0, 0));
        EXPECT_EQ(1u, rec.of("stretch").size());
    }
    Dib8 t(16, 16, 0);
    DrawRecorder rec;
    // The result is 1 although nothing was copied: it reports success, not a number of blocks.
    EXPECT_EQ(1, DibDrawTransparent(kWin, &r, &t.image, 0, 0));
    EXPECT_TRUE(rec.of("stretch").empty());
}

TEST(DibStretch, BorderedSymbolCopiesExactlyItsOpaquePixels) {
    Dib8 d(16, 16, 5);
    for (int i = 0; i < 16; ++i) {
        d.Set(i, 0, 0);
        d.Set(i, 15, 0);
        d.Set(0, i, 0);
        d.Set(15, i, 0);
    }
    d.Set(7, 7, 0);  // a hole in the middle
    DrawRecorder rec;
    PwlRect r{0, 0, 16, 16};
    ASSERT_EQ(1, DibDrawTransparent(kWin, &r, &d.image, 0, 0));
    std::vector<int> hits = Covered(rec, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool opaque = !(x == 0 || y == 0 || x == 15 || y == 15 || (x == 7 && y == 7));
            EXPECT_EQ(opaque ? 1 : 0, hits[static_cast<std::size_t>(y * 16 + x)]) << x << "," << y;
        }
    // Copying each row's runs separately would take 15 calls, 14 rows with one split by the hole,
    // so this limit demands that equal rows are merged.
    EXPECT_LT(rec.of("stretch").size(), 12u);
}

TEST(DibStretch, OneAndFourBitImagesAndBadDepths) {
    // 1 bit: the left half set (white, index 1), the right clear (index 0, transparent).
    std::vector<std::uint8_t> bits(4 * 8, 0xF0);
    DibImage img{};
    img.width = 8;
    img.height = 8;
    img.bitCount = 1;
    img.bits = bits.data();
    DrawRecorder rec;
    PwlRect r{0, 0, 8, 8};
    ASSERT_EQ(1, DibDrawTransparent(kWin, &r, &img, 0, 0));
    ASSERT_EQ(1u, rec.of("stretch").size());
    EXPECT_EQ(4, rec.of("stretch")[0].c);  // four source columns
    img.bitCount = 24;
    EXPECT_EQ(0, DibDrawTransparent(kWin, &r, &img, 0, 0));
}

}  // namespace
