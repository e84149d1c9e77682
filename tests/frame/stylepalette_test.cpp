// The style palettes and samples: the grids' geometry, the custom colour
// slots, the pen width codes and the pictures of the samples.
#include "dialogs/stylepalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dialogs/colourfile.h"
#include "dialogs/fontstyledlg.h"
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

TEST(StylePalettes, LayoutNumbers) {
    // A colour file of 40 colours gives 55 and a grid of 4 rows; the extra cell is 55.
    int w = 0, h = 0, rows = 0;
    PaletteColourGridSize(55, 10, 10, &w, &h, &rows);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(w, 16 * 10 + 19);
    EXPECT_EQ(h, 4 * 11 + 3);
    // The cell sizes, small and large.
    const int cells[][5] = {{kPaletteColour, 10, 10, 15, 15},
                            {kPaletteLinePattern, 70, 10, 105, 15},
                            {kPaletteFillPattern, 32, 32, 32, 32},
                            {kPaletteSymbol, 24, 24, 36, 36}};
    for (const auto& c : cells) {
        int sw = 0, sh = 0, lw = 0, lh = 0;
        PaletteCellSize(c[0], 0, &sw, &sh);
        PaletteCellSize(c[0], 1, &lw, &lh);
        EXPECT_EQ(sw, c[1]);
        EXPECT_EQ(sh, c[2]);
        EXPECT_EQ(lw, c[3]);
        EXPECT_EQ(lh, c[4]);
    }
    // Fill-pattern cells and back.
    const std::uint32_t patterns[][2] = {{0, 1}, {1, 2}, {7, 8}, {8, 12}, {10, 14}};
    for (const auto& p : patterns) EXPECT_EQ(FillPatternOfCell(static_cast<int>(p[0])), p[1]);
    EXPECT_EQ(FillPatternCellOf(1), 0);
    EXPECT_EQ(FillPatternCellOf(5), 4);
    EXPECT_EQ(FillPatternCellOf(10), 1);  // patterns 9 to 11 are never offered
    // Pixel widths of the width grid's rows.
    EXPECT_EQ(PixelWidthOfCell(0), 1);
    EXPECT_EQ(PixelWidthOfCell(6), 7);
    EXPECT_EQ(PixelWidthOfCell(9), 1);
}

TEST(StylePalettes, PenWidthCodes) {
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // Below 10 a width in pixels, from 10 (code - 10) / 10 points.
    const Case cases[] = {{1, "1"}, {7, "7"}, {12, "0.2"}, {25, "1.5"}, {70, "6"}, {2047, "203.7"}};
    for (const Case& c : cases) {
        char text[32];
        FormatPenWidth(c.code, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.code;
    }
    EXPECT_EQ(PointWidthCode(0), 12);
    EXPECT_EQ(PointWidthCode(kPointWidthCount - 1), 70);
}

TEST(StylePalettes, CustomSlotsTakeNewColoursOldestFirst) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    ColourFileReset();
    StylePickersFree();
    StylePickersInit();
    const int total = CustomColourTotal();
    ASSERT_EQ(total, 31);  // the 16 built-in colours and 15 slots
    PickerResetAges();
    // A colour of the table is found where it is and copied nowhere.
    EXPECT_EQ(PaletteIndexOfColour(0xFF0000), 4);
    // Sixteen new colours in a row: the sixteenth reuses the slot used least recently.
    std::int32_t first = -1, sixteenth = -1;
    for (int i = 0; i < 16; ++i) {
        const std::int32_t cell = PaletteIndexOfColour(0x101010u + static_cast<std::uint32_t>(i));
        EXPECT_GE(cell, total - 15);
        if (i == 0) first = cell;
        if (i == 15) sixteenth = cell;
    }
    EXPECT_EQ(sixteenth, first);
    // A colour found again in its slot is used again: it is not the next to go.
    const std::int32_t again = PaletteIndexOfColour(0x101011u);
    EXPECT_EQ(PaletteIndexOfColour(0x202020u) == again, false);
    StylePickersFree();
}

TEST(StyleSamples, TheFontSampleClampsItsSizeAndLeavesTheStyle) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(kWinKindBrowser);
    PwlRect r{5, 5, 60, 205};
    ASSERT_NE(pwl_ctl_create(kPwlCtlBitmapView, &r, "", w, 0, 0, 12), nullptr);
    FontStyle big{};
    std::strcpy(big.faceName, "Arial");
    big.pointSize = 30;
    FontStyle capped = big;
    capped.pointSize = 18;
    BitmapRec* a = StyleSampleFont(w, 12, &big);
    BitmapRec* b = StyleSampleFont(w, 12, &capped);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(big.pointSize, 30);
    // Sampled at 18 points: the same picture as the 18-point font's.
    EXPECT_EQ(CountOf(a, 0x000000), CountOf(b, 0x000000));
    EXPECT_GT(CountOf(a, 0x000000), 20);
    GdiRecordFree(&a);
    GdiRecordFree(&b);
    // The picture of the font dialog's sample: the text over its background, centred.
    PwlRect area{0, 0, 40, 200};
    BitmapRec* s = FontSamplePicture("Wy", &capped, &area, 0x00FF00);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PixelOf(s, 1, 1), 0x00FF00u);
    EXPECT_GT(CountOf(s, 0x000000), 10);
    GdiRecordFree(&s);
    // A pen whose pattern is interleaved is drawn once a sub-line; both draw a cross.
    PenStyle pen{2, 2, 0, 0x0000FF};
    BitmapRec* p = StyleSamplePen(w, 12, &pen);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(CountOf(p, 0x0000FF), 100);
    GdiRecordFree(&p);
    // A brush of pattern 1 leaves its polygon unfilled, outlined in the border pen.
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.brush = BrushStyle{1, 0x00FF00, 0xFFFFFF, 0};
    rec.borderPen = PenStyle{1, 2, 0, 0xFF0000};
    BitmapRec* hollow = StyleSampleBrush(w, 12, &rec);
    ASSERT_NE(hollow, nullptr);
    EXPECT_EQ(CountOf(hollow, 0x00FF00), 0);
    EXPECT_GT(CountOf(hollow, 0xFF0000), 50);
    GdiRecordFree(&hollow);
}

}  // namespace
