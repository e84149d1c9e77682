// Printing a 3D or prism map window: the scene rendered again for the page,
// centred on it at the window's printed size (or smaller, to fit).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "docwins/view3d.h"
#include "frame/winprint.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// The render stays within what an off-screen render window takes.
constexpr std::int32_t kView3DPrintMaxSide = 2000;

struct View3DPrintJob {
    std::int32_t pageW = 1, pageH = 1, left = 0, top = 0;
    std::int32_t width = 1, height = 1;
};

Flag16 View3DPrintSetPage(PwlWindow*, void** data, PrintSettings* s, int first) {
    if (!first || !View3DFromWindow(s->window)) return 0;
    auto* job = static_cast<View3DPrintJob*>(*data);
    if (!job) {
        job = new (std::nothrow) View3DPrintJob;
        if (!job) return 0;
        *data = job;
    }
    PrintPageRect(s, &job->pageW, &job->pageH, &job->left, &job->top);
    double w = std::max<std::int32_t>(1, s->wantWidth > 0 ? s->wantWidth : s->winWidth);
    double h = std::max<std::int32_t>(1, s->wantHeight > 0 ? s->wantHeight : s->winHeight);
    const double fit = std::min({1.0, job->pageW / w, job->pageH / h});
    job->width = std::max<std::int32_t>(1, static_cast<std::int32_t>(w * fit));
    job->height = std::max<std::int32_t>(1, static_cast<std::int32_t>(h * fit));
    return 1;
}

// The scene of `window` rendered at most 2000 pixels a side and drawn into
// a rectangle of another window's surface (a print page); 0 when it could
// not be rendered or drawn.
Flag16 View3DDrawInto(PwlWindow* target, PwlWindow* window, const PwlRect& dest) {
    const std::int32_t width = std::max(1, dest.right - dest.left),
                       height = std::max(1, dest.bottom - dest.top);
    const double shrink = std::min(1.0, static_cast<double>(kView3DPrintMaxSide) / std::max(width, height));
    const auto rw = std::max<std::int32_t>(1, static_cast<std::int32_t>(width * shrink));
    const auto rh = std::max<std::int32_t>(1, static_cast<std::int32_t>(height * shrink));
    std::vector<std::uint32_t> pixels;
    if (!View3DRenderPixels(window, rw, rh, &pixels)) return 0;
    std::vector<std::uint8_t> image(sizeof(PwlBitmapDesc) + pixels.size() * 4);
    const PwlBitmapDesc desc{0, rw, rh, rw * 4, 1, 32, 0};
    std::memcpy(image.data(), &desc, sizeof desc);
    std::memcpy(image.data() + sizeof desc, pixels.data(), pixels.size() * 4);
    PwlNobj bitmap = pwl_bitmap_from_memory(image.data(), image.size());
    if (!bitmap) return 0;
    pwl_pict_draw(target, bitmap, &dest);
    pwl_gdi_delete_object(bitmap);
    return 1;
}

void View3DPrintPage(PwlWindow* printWindow, void* data, PrintSettings* s) {
    auto* job = static_cast<View3DPrintJob*>(data);
    if (!job || !View3DFromWindow(s->window)) return;
    auto c16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    const std::int32_t x = job->left + (job->pageW - job->width) / 2,
                       y = job->top + (job->pageH - job->height) / 2;
    const PwlRect dest{c16(y), c16(x), c16(y + job->height), c16(x + job->width)};
    View3DDrawInto(printWindow, s->window, dest);
}

void View3DPrintFinish(void* data) {
    delete static_cast<View3DPrintJob*>(data);
}

const WinPrintKindOps kView3DPrintOps{&View3DPrintSetPage, nullptr, &View3DPrintPage, nullptr,
                                      &View3DPrintFinish};

}  // namespace

void View3DPrintInstall(int on) {
    WinPrintSetKindOps(kView3DKind, on ? &kView3DPrintOps : nullptr);
}
