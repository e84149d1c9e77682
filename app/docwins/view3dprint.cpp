// Drawing a 3D or prism map window's scene into another window's surface:
// an export's picture, a layout frame, a print page (the picture at the
// window's printed size, tiled over the pages it needs).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "docwins/view3d.h"
#include "draw/scratchdc.h"
#include "frame/winprint.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// The render stays within what an off-screen render window takes.
constexpr std::int32_t kView3DPrintMaxSide = 2000;

// The picture at its printed size, tiled over as many pages as it takes,
// left to right and then down, centred on the sheet of pages.
struct View3DPrintJob {
    std::int32_t pageW = 1, pageH = 1, left = 0, top = 0;
    std::int32_t width = 1, height = 1;
    std::int32_t across = 1, down = 1, page = 0;
};

Flag16 View3DPrintSetPage(PwlWindow*, void** data, PrintSettings* s, int first) {
    if (!View3DFromWindow(s->window)) return 0;
    auto* job = static_cast<View3DPrintJob*>(*data);
    if (first) {
        if (!job) {
            job = new (std::nothrow) View3DPrintJob;
            if (!job) return 0;
            *data = job;
        }
        PrintPageRect(s, &job->pageW, &job->pageH, &job->left, &job->top);
        job->pageW = std::max<std::int32_t>(1, job->pageW);
        job->pageH = std::max<std::int32_t>(1, job->pageH);
        job->width = std::max<std::int32_t>(1, s->wantWidth > 0 ? s->wantWidth : s->winWidth);
        job->height = std::max<std::int32_t>(1, s->wantHeight > 0 ? s->wantHeight : s->winHeight);
        job->across = (job->width + job->pageW - 1) / job->pageW;
        job->down = (job->height + job->pageH - 1) / job->pageH;
        job->page = 0;
        return 1;
    }
    if (!job || job->page + 1 >= job->across * job->down) return 0;
    ++job->page;
    return 1;
}

}  // namespace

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
    const Flag16 drawn = pwl_pict_draw(target, bitmap, &dest) ? 1 : 0;
    GdiDeleteObject(bitmap);
    return drawn;
}

Flag16 View3DExportImage(PwlWindow* window, PwlWindow* target, const IntRect& rect) {
    if (!View3DFromWindow(window) || !target || rect.x2 <= rect.x1 || rect.y2 <= rect.y1) return 0;
    auto c16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    const PwlRect dest{c16(rect.y1), c16(rect.x1), c16(rect.y2), c16(rect.x2)};
    return View3DDrawInto(target, window, dest);
}

namespace {

void View3DPrintPage(PwlWindow* printWindow, void* data, PrintSettings* s) {
    auto* job = static_cast<View3DPrintJob*>(data);
    if (!job || !View3DFromWindow(s->window)) return;
    // What the last column and row of pages leave over is split on both sides.
    const std::int32_t column = job->page % job->across, row = job->page / job->across;
    const std::int32_t x = job->left + (job->across * job->pageW - job->width) / 2 - column * job->pageW;
    const std::int32_t y = job->top + (job->down * job->pageH - job->height) / 2 - row * job->pageH;
    View3DExportImage(s->window, printWindow, IntRect{x, y, x + job->width, y + job->height});
}

void View3DPrintFinish(void* data) {
    delete static_cast<View3DPrintJob*>(data);
}

const WinPrintKindOps kView3DPrintOps{&View3DPrintSetPage, nullptr, &View3DPrintPage, nullptr,
                                      &View3DPrintFinish};

}  // namespace

Flag16 View3DPrint(PwlWindow* window, View3DRec* rec) {
    if (!window || !rec) return 0;
    PrintSettings s;
    // A 3D window prints by rendering its scene for each page (print mode 1).
    PrintSettingsInit(kView3DKind, &s, window);
    return PrintWithCallback(&s, window, nullptr, &View3DPrintPage, nullptr, &View3DPrintSetPage);
}

const WinPrintKindOps* View3DPrintKindOps() {
    return &kView3DPrintOps;
}
