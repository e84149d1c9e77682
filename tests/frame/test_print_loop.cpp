// The print loop: the order of the page callbacks for a page range and
// several copies, and a document window printed to PDF, read back with
// pdftoppm and compared with the window's own drawing at the same resolution.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/errors.h"
#include "core/utils.h"
#include "frame/winprint.h"
#include "kestrel/windows.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_print.h"
#include "res/msgids.h"
#include "tests/frame/frame_support.h"
#include "tests/pwlwin/test_print_support.h"
#include "winkinds/winkind.h"

namespace {

constexpr int kTestKind = 15;  // a kind of the tests' own

std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

Flag16 logStep(PwlWindow*, void**, PrintSettings*, int first) {
    calls().push_back(first ? "step1" : "step0");
    return 1;
}
Flag16 logPrepare(PwlWindow*, void*, PrintSettings*) {
    calls().push_back("prepare");
    return 1;
}
void logBand(PwlWindow* pw, void*, PrintSettings*) {
    calls().push_back("band" + std::to_string(pwl_print_page_number(pw)));
    // Exit waits while a print runs.
    if (!PrintBusy() || !PrintFlagGet()) calls().push_back("not busy");
}

const WinPrintKindOps kLogOps = {logStep, logPrepare, logBand, nullptr, nullptr};

struct PrintLoop : ::testing::Test {
    FakePrinterScope printer;
    FrameRun run;
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        calls().clear();
        PrintRecordReset();
        PrintSetNonInteractive(0);
    }
    void TearDown() override {
        TestKindOps(kTestKind).print = nullptr;
        PrintToFileSet(nullptr, nullptr);
        PrintRecordReset();
    }
};

TEST_F(PrintLoop, PagesThreeToFourInTwoCopies) {
    TestKindOps(kTestKind).print = &kLogOps;
    PwlWindow* w = FrameRun::window(kTestKind);
    PrintSettings s;
    PrintSettingsInit(kTestKind, &s, w);
    s.firstPage = 3;
    s.lastPage = 4;
    s.copies = 2;
    EXPECT_EQ(PrintWithCallback(&s, w, nullptr, logBand, logPrepare, logStep), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"step1", "step0", "step0", "prepare", "band1", "band2",
                                                 "step0", "prepare", "band3", "band4", "step0"}));
    EXPECT_EQ(FakePrinter::get().pages.size(), 4u);
    EXPECT_EQ(FakePrinter::get().lastTitle, "W");
    EXPECT_FALSE(PrintBusy());
    EXPECT_FALSE(PrintFlagGet());
    EXPECT_EQ(PrintActiveSettings(), nullptr);
    EXPECT_EQ(PrintScaleFactor(), 0);
    EXPECT_EQ(pwl_print_dc_count(), 0);
}

TEST_F(PrintLoop, AFailedPageEndsThePrintAfterItsCopies) {
    TestKindOps(kTestKind).print = &kLogOps;
    FakePrinter::get().failPage = 1;
    PwlWindow* w = FrameRun::window(kTestKind);
    PrintSettings s;
    PrintSettingsInit(kTestKind, &s, w);
    s.copies = 2;
    s.lastPage = 3;
    EXPECT_EQ(PrintWithCallback(&s, w, nullptr, logBand, logPrepare, logStep), 0);
    // The second copy of the failed page is neither begun nor drawn; nothing more is printed.
    EXPECT_EQ(calls(), (std::vector<std::string>{"step1", "prepare", "band1"}));
    EXPECT_EQ(FakePrinter::get().calls.back(), "abort");
    ErrClear();
}

TEST_F(PrintLoop, SuppressedAlertsRefuseThePrint) {
    TestKindOps(kTestKind).print = &kLogOps;
    PwlWindow* w = FrameRun::window(kTestKind);
    SetSuppressAlerts(1);
    ErrClear();
    EXPECT_EQ(PrintWindow(w), 0);
    SetSuppressAlerts(0);
    EXPECT_TRUE(ErrIsQueued(kMsgDialogWhileSuppressed));
    EXPECT_TRUE(calls().empty());
    ErrClear();
}

// The test kind's picture: shapes in a 300 x 200 window, drawn at a scale
// and from an origin.
void drawPicture(PwlWindow* w, int k, int ox, int oy) {
    auto R = [&](int l, int t, int r, int b) {
        return PwlRect{static_cast<int16_t>(oy + t * k), static_cast<int16_t>(ox + l * k),
                       static_cast<int16_t>(oy + b * k), static_cast<int16_t>(ox + r * k)};
    };
    PwlPen pen{static_cast<int32_t>(2 * k), kPwlPatSolid, 0, 0x000000FF};
    pwl_dctx_set_pen(w, &pen);
    PwlBrush brush{kPwlPatSolid, 0x00FFCC00};
    pwl_dctx_set_brush(w, &brush);
    PwlRect a = R(20, 20, 140, 100);
    pwl_draw_rect(w, &a);
    PwlBrush green{kPwlPatSolid, 0x0000A040};
    pwl_dctx_set_brush(w, &green);
    PwlRect b = R(160, 40, 280, 180);
    pwl_draw_oval(w, &b);
    PwlPen line{static_cast<int32_t>(3 * k), kPwlPatSolid, 0, 0x00800080};
    pwl_dctx_set_pen(w, &line);
    pwl_draw_move_to(w,
                     pwl_point_make(static_cast<int16_t>(ox + 10 * k), static_cast<int16_t>(oy + 190 * k)));
    pwl_draw_line_to(w,
                     pwl_point_make(static_cast<int16_t>(ox + 290 * k), static_cast<int16_t>(oy + 120 * k)));
}

int scaleOf(const PrintSettings* s) {
    return std::max(1, RoundToInt(static_cast<double>(s->dpiX) / pwl_attr_get(nullptr, kPwlAttrDpiX)));
}

void pictureLayout(PrintSettings* s) {
    s->wantWidth = 300 * scaleOf(s);
    s->wantHeight = 200 * scaleOf(s);
}
Flag16 onePage(PwlWindow*, void**, PrintSettings*, int first) {
    return first ? 1 : 0;
}
void pictureBand(PwlWindow* pw, void*, PrintSettings* s) {
    drawPicture(pw, PrintScaleFactor(), s->outLeft, s->outTop);
}
const WinPrintKindOps kPictureOps = {onePage, nullptr, pictureBand, pictureLayout, nullptr};

struct Ppm {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool readPpm(const std::string& path, Ppm* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out->width >> out->height >> maxval;
    if (magic != "P6" || maxval != 255) return false;
    in.get();
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
    in.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
    return static_cast<bool>(in);
}

TEST_F(PrintLoop, WindowPrintedToPdfMatchesItsDrawingAtTheSameResolution) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    // The real printers: none is needed to print into a file.
    pwl_native_print_set_driver(nullptr);
    PrintRecordReset();
    TestKindOps(kTestKind).print = &kPictureOps;
    PwlWindow* w = FrameRun::window(kTestKind);
    ASSERT_EQ(PrintToFileSet(w, "window.pdf"), 1);
    ErrClear();
    Flag16 printed = PrintWindow(w);
    char text[400] = {};
    ErrCollectText(1, text, sizeof text);
    ASSERT_EQ(printed, 1) << text;

    ASSERT_EQ(std::system("pdftoppm -r 300 -singlefile window.pdf page >/dev/null 2>&1"), 0);
    Ppm page;
    ASSERT_TRUE(readPpm("page.ppm", &page));
    EXPECT_EQ(page.width, 2550);
    EXPECT_EQ(page.height, 3300);

    // The same picture on screen at the printer's resolution: a window three times the size.
    auto dpi = static_cast<int>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    int k = std::max(1, RoundToInt(300.0 / dpi));
    PwlRect big{0, 0, static_cast<int16_t>(200 * k + 80), static_cast<int16_t>(300 * k + 80)};
    PwlWindow* ref = pwl_win_create(kPwlTypeDocument, &big, "ref", 0, FrameRun::frame(), 0x83, 0, nullptr, 0);
    ASSERT_NE(ref, nullptr);
    drawPicture(ref, k, 0, 0);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), ref);
    int cw = 0, ch = 0;
    pwl_gdi_drv()->surface_size(dc, &cw, &ch);
    ASSERT_GE(cw, 300 * k);
    ASSERT_GE(ch, 200 * k);

    // The picture is centred on the usable area of the page.
    int usableW = 2550 - 10, usableH = 3300 - 10;
    int left = 5 + (usableW - 300 * k) / 2, top = 5 + (usableH - 200 * k) / 2;
    // A page pixel matches when each channel lies within the range of the
    // reference's 2 x 2 block ending at it: the PDF's image may sit a fraction
    // of a dot off, which blends the first dot of an edge.
    auto want = [&](int x, int y) {
        return static_cast<uint32_t>(pwl_gdi_drv()->get_pixel(dc, std::max(0, x), std::max(0, y)));
    };
    long differ = 0, inked = 0;
    for (int y = 0; y < 200 * k; ++y)
        for (int x = 0; x < 300 * k; ++x) {
            const unsigned char* p = &page.rgb[(static_cast<size_t>(top + y) * page.width + left + x) * 3];
            uint32_t block[4] = {want(x, y), want(x - 1, y), want(x, y - 1), want(x - 1, y - 1)};
            if (block[0] != 0xffffff) ++inked;
            bool ok = true;
            for (int c = 0; c < 3; ++c) {
                int lo = 255, hi = 0;
                for (uint32_t v : block) {
                    int ch = static_cast<int>((v >> (8 * c)) & 0xff);
                    lo = std::min(lo, ch);
                    hi = std::max(hi, ch);
                }
                if (p[c] < lo - 24 || p[c] > hi + 24) ok = false;
            }
            if (!ok) ++differ;
        }
    EXPECT_GT(inked, 20000);
    // A wrong place, size or colour would change most inked dots; edges may differ by a dot.
    EXPECT_LT(differ, inked / 50) << differ << " of " << inked << " inked dots differ";
    // Outside the picture the page is blank.
    const unsigned char* corner = &page.rgb[(static_cast<size_t>(50) * page.width + 50) * 3];
    EXPECT_GT(corner[0] + corner[1] + corner[2], 3 * 245);
    pwl_win_destroy(ref);
}

}  // namespace
