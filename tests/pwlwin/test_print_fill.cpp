// Pattern fills painted by the layer on printers: the scale of a pattern at
// the printer's resolution, the rectangles that cover a pattern's ink, and
// the tiles a filled shape gets at 600 dots per inch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_res.h"
#include "tests/pwlwin/test_print_support.h"
#include "tests/pwlwin/win_support.h"

namespace {

// Pattern bitmap 1 (brush pattern 11): one horizontal line in row 0.
// Pattern bitmap 2 (brush pattern 12): a 2 x 2 block at the top left of each 8 x 8 cell.
int32_t patterns(int kind, int id, const char*, void* buffer, size_t size) {
    if (kind != kPwlResBitmap || (id != 1 && id != 2)) return -1;
    uint8_t rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = 0xff;  // 1 bits are the background
    if (id == 1) rows[0] = 0x00;
    if (id == 2) rows[0] = rows[1] = 0x3f;
    if (!buffer) return 8;
    if (size < 8) return -1;
    std::memcpy(buffer, rows, 8);
    return 8;
}

TEST(PrintFillScale, NinetySixToSixHundredGivesTilesOfFifty) {
    PwlPatternScale s{};
    pwl_print_scale(600, 96, 8, &s);
    EXPECT_EQ(s.tile, 50);
    const int32_t want[9] = {0, 6, 13, 19, 25, 31, 38, 44, 50};
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(s.bounds[i], want[i]) << i;
    pwl_print_scale(96, 96, 8, &s);
    EXPECT_EQ(s.tile, 8);
    EXPECT_EQ(s.bounds[3], 3);
}

TEST(PrintFillRects, LargestFirstWithSpanFlags) {
    // Full rows 0 and 4, and a lone cell.
    uint8_t ink[64] = {};
    for (int x = 0; x < 8; ++x) ink[0 * 8 + x] = ink[4 * 8 + x] = 1;
    ink[2 * 8 + 5] = 1;
    PwlPatternRect r[64];
    int n = pwl_print_pattern_rects(ink, 8, 8, r);
    ASSERT_EQ(n, 3);
    EXPECT_EQ((std::vector<int>{r[0].left, r[0].top, r[0].right, r[0].bottom}),
              (std::vector<int>{0, 0, 8, 1}));
    EXPECT_EQ((std::vector<int>{r[1].left, r[1].top, r[1].right, r[1].bottom}),
              (std::vector<int>{0, 4, 8, 5}));
    EXPECT_EQ((std::vector<int>{r[2].left, r[2].top, r[2].right, r[2].bottom}),
              (std::vector<int>{5, 2, 6, 3}));
    // A half row whose other half is also ink in the first matrix spans the width.
    uint8_t two[64] = {};
    for (int x = 0; x < 8; ++x) two[x] = 1;
    for (int y = 0; y < 3; ++y) two[y * 8 + 7] = 1;
    n = pwl_print_pattern_rects(two, 8, 8, r);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(r[0].right - r[0].left, 8);  // the full row first
    EXPECT_EQ(r[1].left, 7);               // then the column below it
    EXPECT_EQ(r[1].spans_height, 0);
    EXPECT_EQ(pwl_print_pattern_rects(two, 33, 8, r), 0);  // larger than the cell matrix
}

struct FillRun {
    PwlPrintRecord* record;
    int brush;
    int shape;  // 0 rectangle, 1 ellipse, 2 polygon
    int done = 0;
};

int32_t fillProc(intptr_t arg) {
    auto* f = reinterpret_cast<FillRun*>(arg);
    PwlWindow* pw = pwl_print_begin_doc(f->record, "Fill");
    if (!pw) return 0;
    pwl_print_begin_page(f->record);
    while (pwl_print_next_band()) {
        PwlBrush brush{f->brush, 0x00FF0000};
        pwl_dctx_set_brush(pw, &brush);
        PwlPen pen{1, kPwlPatHollow, 0, kPwlBlack};
        pwl_dctx_set_pen(pw, &pen);
        PwlRect r{20, 30, 220, 330};  // top, left, bottom, right
        if (f->shape == 0) pwl_draw_rect(pw, &r);
        if (f->shape == 1) pwl_draw_oval(pw, &r);
        if (f->shape == 2) {
            PwlPoint pts[3] = {pwl_point_make(30, 20), pwl_point_make(330, 20), pwl_point_make(30, 220)};
            pwl_draw_polygon(pw, pts, 3);
        }
    }
    pwl_print_end_page(f->record);
    return pwl_print_end_doc(pw, f->record);
}

struct PrintFill : ::testing::Test {
    FakePrinterScope printer;
    WinLayer layer;
    PwlResProvider previous = nullptr;
    void SetUp() override {
        previous = pwl_res_set_provider(&patterns);
        pwl_attr_set_privileged(nullptr, kPwlAttrDpiX, 96);
        pwl_attr_set_privileged(nullptr, kPwlAttrDpiY, 96);
        pwl_attr_set(nullptr, 10043, 1);
        pwl_attr_set(nullptr, 105, 1);
    }
    void TearDown() override {
        pwl_attr_set(nullptr, 10043, 0);
        pwl_attr_set(nullptr, 105, 0);
        pwl_res_set_provider(previous);
    }
    std::vector<uint32_t> print(int brush, int shape) {
        FillRun f{pwl_print_new_record(), brush, shape};
        pwl_print_run(&fillProc, reinterpret_cast<intptr_t>(&f));
        pwl_print_free_record(f.record);
        EXPECT_EQ(FakePrinter::get().pages.size(), 1u);
        std::vector<uint32_t> page =
            FakePrinter::get().pages.empty() ? std::vector<uint32_t>{} : FakePrinter::get().pages[0];
        FakePrinter::get().pages.clear();
        return page;
    }
};

constexpr uint32_t kRed = 0xff0000;  // page images hold 0x00RRGGBB

uint32_t at(const std::vector<uint32_t>& page, int x, int y) {
    return page.at(static_cast<size_t>(y) * 400 + x) & 0xffffff;
}

TEST_F(PrintFill, LinePatternPrintsOneBandPerTileRowAnchoredAtTheOrigin) {
    std::vector<uint32_t> page = print(11, 0);
    ASSERT_FALSE(page.empty());
    // Row 0 of each 50-dot tile is ink over dots 0..5; tiles start at multiples of 50 from the page origin.
    for (int y : {50, 55, 100, 105, 150, 155, 200, 205}) EXPECT_EQ(at(page, 100, y), kRed) << y;
    for (int y : {49, 56, 99, 106, 120}) EXPECT_EQ(at(page, 100, y), 0xffffffu) << y;
    // The band runs the width of the shape and stops at its edges.
    EXPECT_EQ(at(page, 31, 50), kRed);
    EXPECT_EQ(at(page, 328, 50), kRed);
    EXPECT_EQ(at(page, 25, 50), 0xffffffu);
    EXPECT_EQ(at(page, 335, 50), 0xffffffu);
    // Above the shape's top (row 20) nothing: the tile row at 0 is cut away.
    EXPECT_EQ(at(page, 100, 2), 0xffffffu);
}

TEST_F(PrintFill, BlockPatternTilesCellsOfSixAndSevenDots) {
    std::vector<uint32_t> page = print(12, 0);
    ASSERT_FALSE(page.empty());
    // The 2 x 2 block covers dots 0..12 of each tile in both directions.
    EXPECT_EQ(at(page, 100, 100), kRed);
    EXPECT_EQ(at(page, 112, 112), kRed);
    EXPECT_EQ(at(page, 113, 100), 0xffffffu);
    EXPECT_EQ(at(page, 100, 113), 0xffffffu);
    EXPECT_EQ(at(page, 150, 150), kRed);
    EXPECT_EQ(at(page, 140, 140), 0xffffffu);
}

TEST_F(PrintFill, CurvedAndSlantedShapesKeepTheirInkInside) {
    std::vector<uint32_t> oval = print(12, 1);
    ASSERT_FALSE(oval.empty());
    EXPECT_EQ(at(oval, 150, 100), kRed);       // a block near the centre
    EXPECT_EQ(at(oval, 50, 50), 0xffffffu);    // tile corner outside the ellipse
    EXPECT_EQ(at(oval, 300, 200), 0xffffffu);  // likewise
    std::vector<uint32_t> tri = print(12, 2);
    ASSERT_FALSE(tri.empty());
    EXPECT_EQ(at(tri, 50, 50), kRed);         // near the right angle
    EXPECT_EQ(at(tri, 250, 150), 0xffffffu);  // beyond the slanted side
    EXPECT_EQ(at(tri, 250, 100), 0xffffffu);  // beyond the slanted side too
}

TEST_F(PrintFill, WithoutTheBrushFlagTheShapeIsDrawnTheOrdinaryWay) {
    pwl_attr_set(nullptr, 105, 0);
    std::vector<uint32_t> page = print(12, 0);
    ASSERT_FALSE(page.empty());
    // The ordinary brush repeats every 8 dots, not every 50.
    EXPECT_EQ(at(page, 136, 136), kRed);
    EXPECT_NE(at(page, 108, 108), kRed);
}

}  // namespace
