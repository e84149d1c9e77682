// A patterned ellipse of 2,400 x 2,000 dots printed at 600 dots per inch:
// the window layer's own pattern fill (whole tiles painted by the pattern's
// rectangles, only the boundary refined) against the same fill worked out
// dot by dot. Both pages are compared (they must agree on all but 0.5 % of
// the dots) and the time ratio is reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_res.h"
#include "tests/pwlwin/test_print_support.h"
#include "tests/support/drawwindow.h"

namespace {

constexpr int kW = 2600, kH = 2200;
const PwlRect kShape{100, 100, 2100, 2500};  // top, left, bottom, right

int32_t pattern(int kind, int id, const char*, void* buffer, size_t size) {
    if (kind != kPwlResBitmap || id != 2) return -1;
    const uint8_t rows[8] = {0x3f, 0x3f, 0xff, 0xff, 0xe7, 0xe7, 0xff, 0xff};
    if (!buffer) return 8;
    if (size < 8) return -1;
    std::memcpy(buffer, rows, 8);
    return 8;
}

bool gNaive = false;
double gBandSeconds = 0;

// The fill dot by dot: every dot of the box tested against the ellipse and the scaled pattern.
void naiveFill(PwlWindow* pw) {
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), pw);
    PwlPatternScale sx{}, sy{};
    pwl_print_scale_x(8, &sx);
    pwl_print_scale_y(8, &sy);
    const uint8_t rows[8] = {0x3f, 0x3f, 0xff, 0xff, 0xe7, 0xe7, 0xff, 0xff};
    double l = kShape.left, r = kShape.right, t = kShape.top, b = kShape.bottom;
    for (int y = kShape.top; y < kShape.bottom; ++y) {
        int cy = 0;
        while (cy < 7 && (y % sy.tile) >= sy.bounds[cy + 1]) ++cy;
        for (int x = kShape.left; x < kShape.right; ++x) {
            double u = (2 * (x + 0.5) - l - r) / (r - l), v = (2 * (y + 0.5) - t - b) / (b - t);
            if (u * u + v * v >= 1) continue;
            int cx = 0;
            while (cx < 7 && (x % sx.tile) >= sx.bounds[cx + 1]) ++cx;
            if (!(rows[cy] & (0x80 >> cx))) pwl_gdi_drv()->set_pixel(dc, x, y, 0x0000ff);
        }
    }
}

int32_t printProc(intptr_t) {
    PwlPrintRecord* r = pwl_print_new_record();
    PwlWindow* pw = pwl_print_begin_doc(r, "bench");
    pwl_print_begin_page(r);
    while (pwl_print_next_band()) {
        auto t0 = std::chrono::steady_clock::now();
        if (gNaive) {
            naiveFill(pw);
        } else {
            PwlBrush brush{12, 0x00FF0000};
            pwl_dctx_set_brush(pw, &brush);
            PwlPen pen{1, kPwlPatHollow, 0, kPwlBlack};
            pwl_dctx_set_pen(pw, &pen);
            pwl_draw_oval(pw, &kShape);
        }
        gBandSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    pwl_print_end_page(r);
    int32_t ok = pwl_print_end_doc(pw, r);
    pwl_print_free_record(r);
    return ok;
}

double printOnce(bool naive, std::vector<uint32_t>* page) {
    gNaive = naive;
    FakePrinter::get().pages.clear();
    gBandSeconds = 0;
    pwl_print_run(&printProc, 0);
    if (!FakePrinter::get().pages.empty()) *page = FakePrinter::get().pages[0];
    // Only the drawing of the page is timed; the job around it is the same for both.
    return gBandSeconds;
}

void BM_PrintPatternFill(benchmark::State& state) {
    DrawTestWindow window(64, 64);
    FakePrinterScope printer;
    FakePrinter::get().width = kW;
    FakePrinter::get().height = kH;
    FakePrinter::get().dpi = 600;
    PwlResProvider previous = pwl_res_set_provider(&pattern);
    pwl_attr_set_privileged(nullptr, kPwlAttrDpiX, 96);
    pwl_attr_set_privileged(nullptr, kPwlAttrDpiY, 96);
    pwl_attr_set(nullptr, 10043, 1);
    pwl_attr_set(nullptr, 105, 1);
    std::vector<uint32_t> fast, slow;
    double layerTime = 0, naiveTime = 0;
    for (auto _ : state) {
        layerTime = printOnce(false, &fast);
        naiveTime = printOnce(true, &slow);
    }
    long differ = 0, inked = 0;
    for (size_t i = 0; i < fast.size() && i < slow.size(); ++i) {
        bool a = (fast[i] & 0xffffff) != 0xffffff, b = (slow[i] & 0xffffff) != 0xffffff;
        inked += a;
        differ += a != b;
    }
    if (fast.empty() || slow.empty() || differ > static_cast<long>(fast.size() / 200))
        state.SkipWithError("the two fills disagree");
    state.counters["inked_dots"] = static_cast<double>(inked);
    state.counters["differing_dots"] = static_cast<double>(differ);
    state.counters["layer_s"] = layerTime;
    state.counters["per_dot_s"] = naiveTime;
    state.counters["speedup"] = layerTime > 0 ? naiveTime / layerTime : 0;
    std::printf("pattern fill: layer %.4f s, dot by dot %.4f s, ratio %.1f, %ld of %ld inked dots differ\n",
                layerTime, naiveTime, layerTime > 0 ? naiveTime / layerTime : 0.0, differ, inked);
    pwl_attr_set(nullptr, 10043, 0);
    pwl_attr_set(nullptr, 105, 0);
    pwl_res_set_provider(previous);
}
BENCHMARK(BM_PrintPatternFill)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
