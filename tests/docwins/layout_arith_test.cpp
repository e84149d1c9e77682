// The layout's page arithmetic, frame boxes, alignment and distribution, the
// print's sheets and the export dialog's sizes, as tables of cases.
#include <gtest/gtest.h>

#include <vector>

#include "coordsys/units.h"
#include "docwins/layout.h"
#include "docwins/layoutdlgs.h"
#include "docwins/winexport.h"

namespace {

// A letter page of 8.5 by 11 inches with half-inch margins all round.
LayoutRec LetterWithMargins() {
    LayoutRec l;
    l.paper = LayoutPaperFromPixels(-150, -150, 2400, 3150, 2250, 3000, 300, 300);
    LayoutUpdateExtent(nullptr, &l);
    return l;
}

TEST(LayoutPaper, ThePrintersPixelsBecomeTwips) {
    const LayoutPaper p = LayoutPaperFromPixels(-150, -150, 2400, 3150, 2250, 3000, 300, 300);
    EXPECT_EQ(p.paperWidth, 12240);  // 8.5 inches
    EXPECT_EQ(p.paperHeight, 15840);
    EXPECT_EQ(p.leftMargin, 720);
    EXPECT_EQ(p.topMargin, 720);
    EXPECT_EQ(p.printableWidth, 10800);
    EXPECT_EQ(p.printableHeight, 14400);
    // A fraction of a twip is cut, never rounded up.
    EXPECT_EQ(LayoutPaperFromPixels(0, 0, 100, 100, 100, 100, 7, 7).paperWidth, 20571);
    // No printable pixel still leaves one twip.
    EXPECT_EQ(LayoutPaperFromPixels(0, 0, 10, 10, 0, 0, 96, 96).printableWidth, 1);
}

TEST(LayoutPaper, OnePageIsThePaperAndMorePagesAddPrintableAreas) {
    LayoutRec l = LetterWithMargins();
    EXPECT_EQ(l.totalWidth, 12240);
    EXPECT_EQ(l.totalHeight, 15840);
    EXPECT_DOUBLE_EQ(l.whole.x2, 8.5);
    EXPECT_DOUBLE_EQ(l.whole.y2, 11);
    struct Case {
        std::int32_t across, down, wantAcross, wantDown, width, height;
    } cases[] = {
        {0, 0, 1, 1, 12240, 15840},
        {2, 1, 2, 1, 12240 + 10800, 15840},
        {3, 2, 3, 2, 12240 + 2 * 10800, 15840 + 14400},
        // At most 3,600 inches either way.
        {100000, 1, 5184000 / 12240, 1, 12240 + (5184000 / 12240 - 1) * 10800, 15840},
    };
    for (const Case& c : cases) {
        l.pagesAcross = c.across;
        l.pagesDown = c.down;
        LayoutUpdateExtent(nullptr, &l);
        EXPECT_EQ(l.pagesAcross, c.wantAcross) << c.across;
        EXPECT_EQ(l.pagesDown, c.wantDown) << c.down;
        EXPECT_EQ(l.totalWidth, c.width) << c.across;
        EXPECT_EQ(l.totalHeight, c.height) << c.down;
    }
}

TEST(LayoutPaper, ObjectsPastThePaperAddPages) {
    const LayoutRec l = LetterWithMargins();
    struct Case {
        std::int32_t right, bottom, across, down;
    } cases[] = {
        {0, 0, 1, 1},
        {12240, 15840, 1, 1},          // within the paper, margins included
        {12241, 100, 2, 1},            // a twip past the first page's paper width
        {12240 + 10800, 15841, 2, 2},  // the second page's edge, one twip down
        {12240 + 10801, 0, 3, 1},
    };
    for (const Case& c : cases) {
        std::int32_t across = 0, down = 0;
        LayoutPagesForExtent(&l, c.right, c.bottom, &across, &down);
        EXPECT_EQ(across, c.across) << c.right;
        EXPECT_EQ(down, c.down) << c.bottom;
    }
}

TEST(LayoutRuler, LabelsNeverComeCloserThanTwentyPixels) {
    struct Case {
        double pixelsPerUnit;
        int increment;
        double step, pixels;
    } cases[] = {
        {96, 5, 1, 96},     // an inch at zoom 1: every inch
        {19, 5, 5, 95},     // under 20 pixels an inch: 5, 10, 15 ...
        {3, 5, 10, 30},     // 5 is 15 pixels: the next step is 10
        {1.5, 10, 20, 30},  // centimetres at a small zoom
    };
    for (const Case& c : cases) {
        double step = 0, pixels = 0;
        LayoutRulerLabelStep(c.pixelsPerUnit, c.increment, &step, &pixels);
        EXPECT_EQ(step, c.step) << c.pixelsPerUnit;
        EXPECT_EQ(pixels, c.pixels) << c.pixelsPerUnit;
    }
}

TEST(LayoutPrint, SheetsRunRowByRowAndTheOuterOnesCarryTheMargins) {
    LayoutRec l = LetterWithMargins();
    l.pagesAcross = 2;
    l.pagesDown = 2;
    LayoutUpdateExtent(nullptr, &l);
    std::vector<LayoutPrintPage> pages;
    LayoutPrintPages(&l, 300, 300, -150, -150, &pages);
    ASSERT_EQ(pages.size(), 4u);
    // Top-left: the paper from its corner; the left and top margins on it.
    EXPECT_EQ(pages[0].page.x1, 0);
    EXPECT_EQ(pages[0].page.y1, 0);
    EXPECT_EQ(pages[0].page.x2, 150 + 2250);
    EXPECT_EQ(pages[0].sheet.x1, -150);
    // Top-right: the next printable area, widened by the right margin.
    EXPECT_EQ(pages[1].page.x1, 2400);
    EXPECT_EQ(pages[1].page.x2, 2400 + 2250 + 155);
    EXPECT_EQ(pages[1].sheet.x1, 0);
    EXPECT_EQ(pages[1].page.y1, 0);
    // The second row starts at the left again, one printable height down.
    EXPECT_EQ(pages[2].page.x1, 0);
    EXPECT_EQ(pages[2].page.y1, 150 + 3000);
    EXPECT_EQ(pages[2].sheet.y1, 0);
    EXPECT_EQ(pages[3].page.x1, 2400);
    EXPECT_EQ(pages[3].page.y2, 3150 + 3000 + 155);
    // One page: one sheet.
    l.pagesAcross = l.pagesDown = 1;
    LayoutUpdateExtent(nullptr, &l);
    LayoutPrintPages(&l, 300, 300, -150, -150, &pages);
    EXPECT_EQ(pages.size(), 1u);
}

IntRect R(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return IntRect{x1, y1, x2, y2};
}

TEST(LayoutAlign, EveryTypeAgainstTheSelectionBox) {
    const std::vector<IntRect> rects = {R(100, 100, 200, 150), R(300, 400, 500, 450), R(50, 200, 80, 300)};
    const IntRect box = R(50, 100, 500, 450);
    struct Case {
        LayoutAlignSpec spec;
        std::vector<IntPoint> offsets;
    } cases[] = {
        // Left sides meet the leftmost left side.
        {{1, 0, 0, 0}, {{-50, 0}, {-250, 0}, {0, 0}}},   {{3, 0, 0, 0}, {{300, 0}, {0, 0}, {420, 0}}},
        {{2, 0, 0, 0}, {{125, 0}, {-125, 0}, {210, 0}}}, {{0, 0, 1, 0}, {{0, 0}, {0, -300}, {0, -100}}},
        {{0, 0, 3, 0}, {{0, 300}, {0, 0}, {0, 150}}},    {{1, 0, 3, 0}, {{-50, 300}, {-250, 0}, {0, 150}}},
    };
    for (const Case& c : cases) {
        std::vector<IntPoint> out;
        LayoutAlignOffsets(c.spec, box, rects, &out);
        ASSERT_EQ(out.size(), rects.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].x, c.offsets[i].x) << c.spec.hType << "/" << c.spec.vType << " object " << i;
            EXPECT_EQ(out[i].y, c.offsets[i].y) << c.spec.hType << "/" << c.spec.vType << " object " << i;
        }
    }
}

TEST(LayoutAlign, DistributingKeepsTheOuterEdgesOrLeavesEqualGapsOnThePage) {
    // Two objects against their own box: the outer edges stay.
    {
        const std::vector<IntRect> rects = {R(0, 0, 100, 10), R(900, 0, 1000, 10)};
        std::vector<IntPoint> out;
        LayoutAlignOffsets({4, 0, 0, 0}, R(0, 0, 1000, 10), rects, &out);
        EXPECT_EQ(out[0].x, 0);
        EXPECT_EQ(out[1].x, 0);
    }
    // Three objects in any order: sorted by their centres, equal gaps between.
    {
        const std::vector<IntRect> rects = {R(800, 0, 1000, 10), R(0, 0, 100, 10), R(150, 0, 250, 10)};
        std::vector<IntPoint> out;
        LayoutAlignOffsets({4, 0, 0, 0}, R(0, 0, 1000, 10), rects, &out);
        // Free space 600 over two gaps: 0..100, 400..500, 800..1000.
        EXPECT_EQ(out[1].x, 0);
        EXPECT_EQ(out[2].x, 250);
        EXPECT_EQ(out[0].x, 0);
    }
    // Four objects against the layout: five equal gaps, both ends too.
    {
        const std::vector<IntRect> rects = {R(0, 0, 100, 10), R(100, 0, 200, 10), R(200, 0, 300, 10),
                                            R(300, 0, 400, 10)};
        std::vector<IntPoint> out;
        LayoutAlignOffsets({4, 1, 0, 0}, R(0, 0, 1000, 10), rects, &out);
        // Gaps of 120: the objects start at 120, 340, 560 and 780.
        EXPECT_EQ(out[0].x, 120);
        EXPECT_EQ(out[1].x, 240);
        EXPECT_EQ(out[2].x, 360);
        EXPECT_EQ(out[3].x, 480);
    }
    // Down the page the same, sorted by the vertical centres.
    {
        const std::vector<IntRect> rects = {R(0, 500, 10, 600), R(0, 0, 10, 100), R(0, 100, 10, 200)};
        std::vector<IntPoint> out;
        LayoutAlignOffsets({0, 0, 4, 0}, R(0, 0, 10, 600), rects, &out);
        EXPECT_EQ(out[1].y, 0);
        EXPECT_EQ(out[2].y, 150);
        EXPECT_EQ(out[0].y, 0);
    }
}

TEST(LayoutAlign, TheLayoutsSpansAreThePrintableAreaOrTheWholePage) {
    LayoutRec l = LetterWithMargins();
    l.pagesAcross = 2;
    LayoutUpdateExtent(nullptr, &l);
    const IntRect selection = R(1000, 1000, 2000, 2000);
    IntRect t = LayoutAlignTarget(&l, {1, 1, 1, 1}, selection);
    EXPECT_EQ(t.x1, 720);
    EXPECT_EQ(t.x2, l.totalWidth - 12240 + 10800 + 720);
    EXPECT_EQ(t.y1, 720);
    EXPECT_EQ(t.y2, 15840 - 720);
    t = LayoutAlignTarget(&l, {2, 1, 2, 0}, selection);
    EXPECT_EQ(t.x1, 0);
    EXPECT_EQ(t.x2, l.totalWidth);
    EXPECT_EQ(t.y1, 1000);
    EXPECT_EQ(t.y2, 2000);
}

TEST(LayoutOptions, PageCountsAreWholeNumbersWithinTheLimit) {
    struct Case {
        const char* text;
        std::int32_t limit;
        Flag16 ok;
        std::int32_t value;
    } cases[] = {{"1", 10, 1, 1},   {" 7 ", 10, 1, 7}, {"0", 10, 0, 0}, {"11", 10, 0, 0},
                 {"2.5", 10, 0, 0}, {"", 10, 0, 0},    {"x", 10, 0, 0}};
    for (const Case& c : cases) {
        std::int32_t v = 0;
        EXPECT_EQ(LayoutDlgReadCount(c.text, c.limit, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ExportOptions, SizesPixelsAndResolutionFollowEachOther) {
    ExportOptions o;
    o.baseWidth = 400;
    o.baseHeight = 300;
    o.unit = kUnitInch;
    o.resolution = 300;
    o.decimals = ExportDlgDecimals(kUnitInch, 300);
    EXPECT_EQ(o.decimals, 2);
    EXPECT_EQ(ExportDlgDecimals(kUnitInch, 96), 2);
    EXPECT_EQ(ExportDlgDecimals(5, 96), 1);  // millimetres
    o.width = 4.2049;
    ExportDlgPixelsFromSize(&o);
    // The width rounded to two decimals first: 4.2 inches at 300 per inch.
    EXPECT_EQ(o.widthPixels, 1260);
    EXPECT_EQ(o.heightPixels, 945);
    o.widthPixels = 600;
    o.heightPixels = 450;
    ExportDlgSizeFromPixels(&o);
    EXPECT_DOUBLE_EQ(o.width, 2);
    EXPECT_DOUBLE_EQ(o.height, 1.5);
    // A resolution that would make 40000 pixels comes down by twenties.
    o.resolution = 2000;
    o.width = 20;
    ExportDlgPixelsFromSize(&o);
    EXPECT_EQ(o.widthPixels, 40000);
    EXPECT_EQ(ExportDlgFitPixels(&o), 1);
    EXPECT_EQ(o.resolution, 1000);
    EXPECT_EQ(o.widthPixels, 20000);
    // Nothing fits a picture of 10,000 inches.
    o.width = 10000;
    o.resolution = 60;
    ExportDlgPixelsFromSize(&o);
    EXPECT_EQ(ExportDlgFitPixels(&o), 0);
}

TEST(ExportOptions, TypeNamesAndExtensions) {
    EXPECT_EQ(ExportKindOfName("png"), 64);
    EXPECT_EQ(ExportKindOfName("JPEG"), 54);
    EXPECT_EQ(ExportKindOfName("Tiff"), 48);
    EXPECT_EQ(ExportKindOfName("wmf"), 35);
    EXPECT_EQ(ExportKindOfName("EMF"), 72);
    EXPECT_EQ(ExportKindOfName("gif"), 47);
    EXPECT_EQ(ExportKindOfName("bmp"), 31);
    EXPECT_EQ(ExportKindOfName("PSD"), -1);
    EXPECT_EQ(ExportKindOfPath("a/b.PNG"), 64);
    EXPECT_EQ(ExportKindOfPath("a/b"), -1);
}

}  // namespace
