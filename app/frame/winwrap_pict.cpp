// The picture wrappers and the clipped bitmap copy.
#include <algorithm>

#include "frame/winwrap.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

// The validity test comes first, so pwl_pict_open is not reached for an invalid window.
Flag16 PictureOpen(PwlWindow* window, const PwlRect* rect) {
    return pwl_win_is_valid(window) && pwl_pict_open(window, rect) ? 1 : 0;
}

PwlWindow* PictureOpenOn(PwlWindow* window, const PwlRect* rect) {
    return PictureOpen(window, rect) ? window : nullptr;
}

void* PictureClose(PwlWindow* window) {
    return pwl_win_is_valid(window) ? pwl_pict_close(window) : nullptr;
}

Flag16 PictureDraw(PwlWindow* window, void* picture, const PwlRect* rect) {
    if (!pwl_win_is_valid(window) || !picture) return 0;
    return pwl_pict_draw(window, static_cast<PwlNobj>(picture), rect) ? 1 : 0;
}

void DrawBitmapClipped(PwlWindow* window, void* bitmap, int x, int y, const PwlRect* rect) {
    if (!pwl_win_is_valid(window) || !bitmap || !rect) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    auto* b = static_cast<PwlNobj>(bitmap);
    int bw = 0, bh = 0, bpp = 0;
    if (!d->bitmap_info(b, &bw, &bh, &bpp)) return;
    // Each side is the smaller of the rectangle's side and what the bitmap has left: a rectangle
    // 100 wide over a bitmap 60 wide with x at 10 copies 50.
    const int w = std::min(rect->right - rect->left, bw - x);
    const int h = std::min(rect->bottom - rect->top, bh - y);
    // A negative x or y would make the remainder larger than the bitmap, so it is refused along
    // with the empty cases.
    if (w <= 0 || h <= 0 || x < 0 || y < 0) return;
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    if (!dc) return;
    PwlNdc source = d->memory_dc(dc);
    if (!source) return;
    PwlNobj old = d->select(source, b);
    d->bit_blt(dc, rect->left, rect->top, w, h, source, x, y, 0x00CC0020);
    // The bitmap has to leave the memory context before that context is deleted, so the earlier
    // object is selected back first.
    d->select(source, old);
    d->delete_dc(source);
}
