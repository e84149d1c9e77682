// A window's own print set-up: page blocks and their defaults from the
// preferences, printer requests of the Set Window statement, and the page
// set-up dialog's answer.
#include <gtest/gtest.h>

#include "core/basics.h"
#include "frame/winprint.h"
#include "pwlwin/src/pwl_print.h"
#include "tests/frame/frame_support.h"
#include "tests/pwlwin/test_print_support.h"

namespace {

struct PrintSetup : ::testing::Test {
    FakePrinterScope printer;
    FrameRun run;
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        PrintRecordReset();
    }
    void TearDown() override { PrintRecordReset(); }
};

TEST_F(PrintSetup, BlocksWithoutStoredOnesComeFromThePreferences) {
    const int offsets[8] = {12, 14, 4, 6, 8, 26, 10, 30};
    for (int i = 0; i < 8; ++i) {
        auto v = static_cast<int16_t>(100 + i);
        PrefsSet(&v, 13, offsets[i], 2);
    }
    PwlWindow* w = FrameRun::window(15);
    WinOptionBlock b{};
    WinOptionBlockGet(w, 2, &b);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.w[i], 100 + i) << i;
    WinOptionBlockGet(w, 1, &b);
    EXPECT_EQ(b.w[2], 1);
    EXPECT_EQ(b.w[5], 1);
    WinOptionBlockGet(w, 3, &b);
    EXPECT_EQ(b.w[2], 1);
    EXPECT_EQ(b.w[7], 1);
    // The current block starts as the type-1 defaults and follows a chosen type.
    EXPECT_EQ(WinOptionWord(w, 2), 1);
    WinOptionBlockDefault(w, 2);
    EXPECT_EQ(WinOptionWord(w, 6), 106);
    int16_t s[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    WinPrintOptionsUpdate(w, s, 0x40 | 0x800);
    WinOptionBlockGet(w, 3, &b);
    EXPECT_EQ(b.w[1], 2);
    EXPECT_EQ(b.w[6], 7);
    EXPECT_EQ(b.w[0], 0);  // offset 22 of section 13 was never set
}

TEST_F(PrintSetup, PrinterRequestsOfTheSetWindowStatement) {
    PwlWindow* w = FrameRun::window(15);
    WinPrinterRequest both{};
    both.flags = 0x4 | 0x8 | 0x10 | 0x2000;
    both.copies = 3;
    both.values[1] = 0.75;
    EXPECT_EQ(WinApplyPrinterRequest(w, &both), 1);
    ASSERT_NE(WinPrinterGet(w), nullptr);
    EXPECT_EQ(WinPrinterGet(w)->dev_mode->orientation, 1);  // portrait is applied last
    EXPECT_EQ(WinPrinterGet(w)->dev_mode->copies, 3);
    EXPECT_EQ(WinOptionDoubleGet(w, 1), 0.75);
    // The window's printer goes into every set-up copy made for it.
    PwlPrintRecord* r = PrintRecordGet(w);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dev_mode->copies, 3);
    PrintRecordFree(r);

    WinPrinterRequest last{};
    last.flags = 0x10000;
    last.lastWord = 42;
    EXPECT_EQ(WinApplyPrinterRequest(w, &last), 1);
    WinOptionBlock b{};
    WinOptionBlockGet(w, 2, &b);
    EXPECT_EQ(b.w[7], 42);

    WinPrinterRequest named{};
    named.flags = 0x2;
    named.printerName = "Nowhere";
    EXPECT_EQ(WinApplyPrinterRequest(w, &named), 0);
    // Without a printer of its own the window takes the default one again.
    EXPECT_STREQ(pwl_print_device_name(WinPrinterGet(w)), "Desk");
    WinFreePrintSetup(w);
    EXPECT_EQ(WinPrinterGet(w), nullptr);
}

TEST_F(PrintSetup, MarginsChangedInThePageDialogCountAsAChange) {
    PwlWindow* w = FrameRun::window(15);
    PwlPrintRecord* r = PrintRecordGet(w);
    ASSERT_NE(r, nullptr);
    PrinterSetupRequest same{r, w, 1, 0, 0};
    EXPECT_EQ(PrinterApplySetup(&same), 1);
    EXPECT_EQ(same.changed, 0);
    PrinterSetupRequest forced{r, w, 1, 0, 1};
    EXPECT_EQ(PrinterApplySetup(&forced), 1);
    EXPECT_EQ(forced.changed, 1);
    // Only the margins change; the printer and its settings stay.
    FakePrinter::get().marginShift = 500;
    PrinterSetupRequest margins{r, w, 1, 0, 0};
    EXPECT_EQ(PrinterApplySetup(&margins), 1);
    EXPECT_EQ(margins.changed, 1);
    PrintRecordFree(r);
    PrinterSetupRequest none{nullptr, w, 1, 0, 0};
    EXPECT_EQ(PrinterApplySetup(&none), 0);
    PrinterSetupRequest bad{PrintRecordGet(w), w, 7, 0, 0};
    EXPECT_EQ(PrinterApplySetup(&bad), 0);
    PrintRecordFree(bad.record);
}

}  // namespace
