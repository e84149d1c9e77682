// The arithmetic of window printing: the usable area of a page, the output
// rectangle, the page of a run without printer, copies split between the
// driver and the program, margins that must fit the paper, and the scale
// services drawing code uses while printing.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/utils.h"
#include "frame/winprint.h"
#include "pwlwin/src/pwl_print.h"
#include "res/msgids.h"
#include "tests/frame/frame_support.h"
#include "tests/pwlwin/test_print_support.h"

namespace {

PrintSettings page(int16_t w, int16_t h, int32_t l, int32_t t, int32_t r, int32_t b) {
    PrintSettings s{};
    s.pageWidth = w;
    s.pageHeight = h;
    s.pageLeft = l;
    s.pageTop = t;
    s.pageRight = r;
    s.pageBottom = b;
    return s;
}

struct AreaCase {
    const char* name;
    PrintSettings s;
    int32_t marginL, marginR, marginT, marginB;
    int32_t width, height, left, top;
};

TEST(PrintPageRect, UsableAreaTable) {
    const AreaCase cases[] = {
        // Sheet equal to the printable area: 5 dots kept free on each side.
        {"no offsets", page(2400, 3000, 0, 0, 2400, 3000), 0, 0, 0, 0, 2390, 2990, 5, 5},
        // A sheet that reaches 50 dots beyond the printable area: 60 dots from its edge.
        {"offset sheet", page(2400, 3000, -50, -40, 2450, 3040), 0, 0, 0, 0, 2390, 2990, 10, 10},
        // Margins larger than the free border win.
        {"margins", page(2400, 3000, 0, 0, 2400, 3000), 300, 200, 100, 400, 1900, 2500, 300, 100},
        // Margins that eat the page leave one dot.
        {"margins too large", page(100, 100, 0, 0, 100, 100), 80, 80, 0, 0, 1, 90, 80, 5},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettings s = c.s;
        s.marginLeft = c.marginL, s.marginRight = c.marginR, s.marginTop = c.marginT,
        s.marginBottom = c.marginB;
        int32_t w, h, l, t;
        PrintPageRect(&s, &w, &h, &l, &t);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(t, c.top);
    }
}

TEST(PrintOutputRect, CentredWhenItFitsElseWholeAreaWithoutMargins) {
    PrintSettings s = page(2400, 3000, 0, 0, 2400, 3000);
    s.marginLeft = s.marginRight = s.marginTop = s.marginBottom = 100;
    s.wantWidth = 1000;
    s.wantHeight = 800;
    PrintRect r{};
    PrintOutputRect(&s, &r);
    // Usable 2200 x 2800 from (100, 100).
    EXPECT_EQ(r.left, 100 + 600);
    EXPECT_EQ(r.top, 100 + 1000);
    EXPECT_EQ(r.right - r.left, 1000);
    EXPECT_EQ(r.bottom - r.top, 800);
    EXPECT_EQ(s.outLeft, r.left);
    EXPECT_EQ(s.marginLeft, 100);

    s.wantWidth = 2300;  // wider than the usable area
    PrintOutputRect(&s, &r);
    EXPECT_EQ(s.marginLeft, 0);
    EXPECT_EQ(s.marginRight, 0);
    EXPECT_EQ(s.marginTop, 0);
    EXPECT_EQ(s.marginBottom, 0);
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int32_t>{5, 5, 2395, 2995}));
}

TEST(PrinterCopies, SplitBetweenDriverAndProgram) {
    struct Case {
        int32_t wanted, driverMax;
        Flag16 split;
        int32_t driver, passes;
    };
    const Case cases[] = {{12, 10, 1, 6, 2}, {12, 9, 1, 4, 3}, {12, 12, 1, 12, 1}, {12, 20, 1, 12, 1},
                          {7, 5, 0, 0, 0},   {1, 10, 0, 0, 0}, {5, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        int32_t d = 0, p = 0;
        EXPECT_EQ(PrinterSplitCopies(c.wanted, c.driverMax, &d, &p), c.split)
            << c.wanted << " " << c.driverMax;
        EXPECT_EQ(d, c.driver);
        EXPECT_EQ(p, c.passes);
    }
}

TEST(PrinterMargins, MustLeaveRoomOnThePaper) {
    // 4 and 4.5 inches on 8.5 inches of paper (2,159 tenths of a millimetre) do not fit.
    EXPECT_EQ(PrinterMarginsFit(400, 450, 100, 2159), 0);
    EXPECT_EQ(PrinterMarginsFit(400, 400, 100, 2159), 1);
    EXPECT_EQ(PrinterMarginsFit(100, 100, 100, 0), 1);  // paper size unknown
}

struct PrintFrame : ::testing::Test {
    FakePrinterScope printer;
    FrameRun run;
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        PrintRecordReset();
    }
    void TearDown() override {
        PrintToFileSet(nullptr, nullptr);
        PrintRecordReset();
    }
};

TEST_F(PrintFrame, WithoutPrinterTheLayoutIsALetterPageAtScreenResolution) {
    FakePrinter::get().hasPrinter = false;
    PrintRecordReset();
    PwlWindow* w = FrameRun::window(15);
    PrintSettings s;
    PrintSettingsInit(15, &s, w);
    EXPECT_EQ(s.copies, 1);
    EXPECT_EQ(s.firstPage, 1);
    EXPECT_EQ(s.lastPage, kPrintLastPageAll);
    PrintComputeLayout(&s, nullptr, w, 1);
    auto dx = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    auto dy = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    EXPECT_EQ(s.dpiX, dx);
    EXPECT_EQ(s.pageWidth, dx * 17 / 2);
    EXPECT_EQ(s.pageHeight, dy * 11);
    EXPECT_EQ((std::vector<int32_t>{s.pageLeft, s.pageTop, s.pageRight, s.pageBottom}),
              (std::vector<int32_t>{0, 0, dx * 17 / 2, dy * 11}));
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    EXPECT_EQ(s.winWidth, client.right);  // the window's client at the same resolution
    // Asking for the printer reports that there is none.
    ErrClear();
    EXPECT_EQ(PrintRecordGet(w), nullptr);
    EXPECT_TRUE(ErrIsQueued(kMsgNoPrinterSetUp));
    ErrClear();
}

TEST_F(PrintFrame, LayoutTakesThePrintersPageAndTheWindowsMargins) {
    PwlWindow* w = FrameRun::window(15);
    WinOptionDoubleSet(w, 0, 0.5);
    WinOptionDoubleSet(w, 3, 0.25);
    PrintSettings s;
    PrintSettingsInit(15, &s, w);
    PrintComputeLayout(&s, nullptr, w, 1);
    EXPECT_EQ(s.pageWidth, 400);
    EXPECT_EQ(s.pageHeight, 300);
    EXPECT_EQ(s.dpiX, 600);
    EXPECT_EQ(s.marginLeft, 300);
    EXPECT_EQ(s.marginBottom, 150);
    auto sx = pwl_attr_get(nullptr, kPwlAttrDpiX);
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    EXPECT_EQ(s.winWidth, RoundToInt(client.right * 600.0 / sx));
}

TEST_F(PrintFrame, PointsBecomePixelsAtTheResolutionInUse) {
    auto dx = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    EXPECT_EQ(PointsToPixelsX(72), dx);
    PwlWindow* w = FrameRun::window(15);
    PrintJobBegin(w);
    EXPECT_TRUE(PrintJobActive());
    EXPECT_EQ(PointsToPixelsX(72), 600);
    EXPECT_EQ(PointsToPixelsY(36), 300);
    EXPECT_NE(pwl_attr_get(nullptr, 10029), 0);
    PrintJobEnd(w);
    EXPECT_FALSE(PrintJobActive());
    EXPECT_EQ(pwl_attr_get(nullptr, 10029), 0);
    EXPECT_EQ(pwl_print_dc_count(), 0);
    EXPECT_EQ(PointsToPixelsX(72), dx);
    PrintSetScale(600, 300);
    EXPECT_EQ(PrintScaleFactor(), RoundToInt(300.0 / pwl_attr_get(nullptr, kPwlAttrDpiY)));
    PrintClearScale();
    EXPECT_EQ(PrintScaleFactor(), 0);
}

}  // namespace
